#include "platform/serial/ui/ComSelectForm.h"

#include "platform/base/Centring.h"
#include "platform/serial/port/SerialDevices.h"

#include <QComboBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include <utility>

namespace {
TComSelectForm::Responder& responder()
{
    static TComSelectForm::Responder r;
    return r;
}
} // namespace

TComSelectForm::TComSelectForm(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("ComSelectForm"));
    setWindowTitle(QStringLiteral("Select Port"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);

    Label1 = new QLabel(QStringLiteral("The configured serial port is not valid."), this);
    Label2 = new QLabel(QStringLiteral("Please choose another port."), this);
    PortsComboBox = new QComboBox(this);
    PortsComboBox->setObjectName(QStringLiteral("PortsComboBox"));
    PortsComboBox->setAccessibleName(QStringLiteral("Ports"));
    PortsComboBox->setEditable(false);
    PortsComboBox->setMinimumWidth(220);
    OKBtn = new QPushButton(QStringLiteral("OK"), this);
    OKBtn->setDefault(true);
    CancelBtn = new QPushButton(QStringLiteral("Cancel"), this);
    connect(OKBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(OKBtn);
    buttons->addWidget(CancelBtn);
    buttons->addStretch(1);
    auto* column = new QVBoxLayout(this);
    column->addWidget(Label1);
    column->addWidget(Label2);
    column->addSpacing(6);
    column->addWidget(PortsComboBox);
    column->addSpacing(6);
    column->addLayout(buttons);
    setFixedSize(sizeHint());
}

void TComSelectForm::FillPorts()
{
    PortsComboBox->clear();
    const TPortDevices devices = TPortDevices::Read();
    for (int n = 1; n <= kMaxPortNumber; ++n)
        if (devices.Present(n))
            PortsComboBox->addItem(devices.DisplayName(n), n);
    if (PortsComboBox->count() > 0)
        PortsComboBox->setCurrentIndex(0);
    setFixedSize(sizeHint());
}

int TComSelectForm::SelectedPort() const
{
    // The number is read back from the entry's text: the digits after "COM".
    const QString text = PortsComboBox->currentText();
    if (!text.startsWith(QStringLiteral("COM")))
        return 0;
    qsizetype end = 3;
    while (end < text.size() && text.at(end).isDigit())
        ++end;
    return text.mid(3, end - 3).toInt();
}

int TComSelectForm::Prompt()
{
    TComSelectForm form;
    form.FillPorts();
    int result = 0;
    if (responder()) {
        result = responder()(form);
    } else {
        if (const QScreen* screen = QGuiApplication::primaryScreen())
            form.move(CentredOver(screen->availableGeometry(), form.size()));
        result = form.exec();
    }
    return result == QDialog::Accepted ? form.SelectedPort() : 0;
}

TComSelectForm::Responder TComSelectForm::SetResponder(Responder r) { return std::exchange(responder(), std::move(r)); }

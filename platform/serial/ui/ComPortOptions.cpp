#include "platform/serial/ui/ComPortOptions.h"

#include "platform/base/Centring.h"
#include "platform/base/IntegerText.h"
#include "platform/serial/port/ApdComPort.h"
#include "platform/serial/port/SerialDevices.h"

#include <QAbstractItemView>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <algorithm>

// ---------------------------------------------------------------------------

TRadioGroup::TRadioGroup(const QString& caption, const QStringList& items, int columns, QWidget* parent)
    : QGroupBox(caption, parent), buttons_(new QButtonGroup(this))
{
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(8, 2, 4, 2);
    grid->setSpacing(0);
    const int rows = (items.size() + columns - 1) / columns;
    for (int i = 0; i < items.size(); ++i) {
        auto* button = new QRadioButton(items[i], this);
        buttons_->addButton(button, i);
        grid->addWidget(button, i % rows, i / rows);
    }
}

int TRadioGroup::Count() const { return buttons_->buttons().size(); }

int TRadioGroup::ItemIndex() const { return buttons_->checkedId(); }

void TRadioGroup::SetItemIndex(int index)
{
    if (QAbstractButton* button = buttons_->button(index)) {
        button->setChecked(true);
        return;
    }
    // An exclusive group will not let its last checked button go.
    buttons_->setExclusive(false);
    for (QAbstractButton* b : buttons_->buttons())
        b->setChecked(false);
    buttons_->setExclusive(true);
}

QString TRadioGroup::Item(int index) const
{
    const QAbstractButton* button = buttons_->button(index);
    return button ? button->text() : QString();
}

// ---------------------------------------------------------------------------

namespace {
constexpr int kClientWidth = 512;
constexpr int kClientHeight = 234;
const QString kEntryPrefix = QStringLiteral("Direct to ");
// An entry's data: its port number, and whether it is a network port.
constexpr int kNetworkRole = Qt::UserRole + 1;
} // namespace

const QList<int> TComPortOptions::BaudRates = {300, 600, 1200, 2400, 4800, 9600, 19200, 38400, 57600, 115200};

TComPortOptions::TComPortOptions(QWidget* owner)
    : QDialog(owner,
              Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                  Qt::WindowCloseButtonHint),
      comPort_(new TApdComPort(this))
{
    setObjectName(QStringLiteral("ComPortOptions"));
    setWindowTitle(QStringLiteral("Com Port Options"));
    QFont f = font();
    f.setFamilies({QStringLiteral("MS Sans Serif"), QStringLiteral("Liberation Sans"), QStringLiteral("DejaVu Sans")});
    f.setPixelSize(11);
    setFont(f);
    setFixedSize(kClientWidth, kClientHeight);
    CreateControls();
}

TComPortOptions::~TComPortOptions() = default;

void TComPortOptions::CreateControls()
{
    // Three columns: the speeds; the character format; the port, flow
    // control and the buttons.
    QStringList rates;
    for (int rate : BaudRates)
        rates << QString::number(rate);
    Bauds = new TRadioGroup(QStringLiteral("&Baud rates:"), rates, 2, this);
    Bauds->setObjectName(QStringLiteral("Bauds"));
    Bauds->setGeometry(8, 4, 152, 222);

    Paritys = new TRadioGroup(QStringLiteral("&Parity:"),
                              {QStringLiteral("None"), QStringLiteral("Odd"), QStringLiteral("Even"),
                               QStringLiteral("Mark"), QStringLiteral("Space")},
                              2, this);
    Paritys->setObjectName(QStringLiteral("Paritys"));
    Paritys->setGeometry(166, 4, 152, 90);
    Databits =
        new TRadioGroup(QStringLiteral("&Data bits:"),
                        {QStringLiteral("8"), QStringLiteral("7"), QStringLiteral("6"), QStringLiteral("5")}, 2, this);
    Databits->setObjectName(QStringLiteral("Databits"));
    Databits->setGeometry(166, 98, 152, 66);
    Stopbits = new TRadioGroup(QStringLiteral("&Stop bits:"), {QStringLiteral("1"), QStringLiteral("2")}, 2, this);
    Stopbits->setObjectName(QStringLiteral("Stopbits"));
    Stopbits->setGeometry(166, 168, 152, 58);

    Comports = new QGroupBox(QStringLiteral("ComPorts"), this);
    Comports->setObjectName(QStringLiteral("Comports"));
    Comports->setGeometry(324, 4, 180, 52);
    auto* portRow = new QVBoxLayout(Comports);
    portRow->setContentsMargins(8, 2, 8, 6);
    PortComboBox = new QComboBox(Comports);
    PortComboBox->setObjectName(QStringLiteral("PortComboBox"));
    portRow->addWidget(PortComboBox);
    connect(PortComboBox, &QComboBox::activated, this, &TComPortOptions::PortComboBoxChange);
    connect(PortComboBox, &QComboBox::currentIndexChanged, this, &TComPortOptions::ShowWhatTheEntryUses);
    // A long device path does not fit the box; the tip shows it whole.
    connect(PortComboBox, &QComboBox::currentTextChanged, PortComboBox, &QWidget::setToolTip);

    FlowControlBox = new QGroupBox(QStringLiteral("&Flow control:"), this);
    FlowControlBox->setObjectName(QStringLiteral("FlowControlBox"));
    FlowControlBox->setGeometry(324, 60, 180, 136);
    auto* flow = new QGridLayout(FlowControlBox);
    flow->setContentsMargins(8, 2, 8, 4);
    flow->setVerticalSpacing(1);
    const auto addCheck = [&](QCheckBox*& box, const char* name, const QString& caption, int row, int column,
                              int span) {
        box = new QCheckBox(caption, FlowControlBox);
        box->setObjectName(QString::fromLatin1(name));
        flow->addWidget(box, row, column, 1, span);
    };
    addCheck(DTRRTS, "DTRRTS", QStringLiteral("DTR/DSR"), 0, 0, 1);
    addCheck(RTSCTS, "RTSCTS", QStringLiteral("RTS/CTS"), 0, 1, 1);
    addCheck(SoftwareXmit, "SoftwareXmit", QStringLiteral("Software transmit"), 1, 0, 2);
    addCheck(SoftwareRcv, "SoftwareRcv", QStringLiteral("Software receive"), 2, 0, 2);
    const auto addEdit = [&](QLineEdit*& edit, const char* name, const QString& caption, int row) {
        edit = new QLineEdit(FlowControlBox);
        edit->setObjectName(QString::fromLatin1(name));
        edit->setMaxLength(11);
        auto* label = new QLabel(caption, FlowControlBox);
        label->setBuddy(edit);
        flow->addWidget(label, row, 0);
        flow->addWidget(edit, row, 1);
    };
    addEdit(Edit1, "Edit1", QStringLiteral("Xon char:"), 3);
    addEdit(Edit2, "Edit2", QStringLiteral("Xoff char:"), 4);

    OK = new QPushButton(QStringLiteral("OK"), this);
    OK->setObjectName(QStringLiteral("OK"));
    OK->setGeometry(340, 202, 78, 24);
    OK->setDefault(true);
    connect(OK, &QPushButton::clicked, this, &QDialog::accept);
    Cancel = new QPushButton(QStringLiteral("Cancel"), this);
    Cancel->setObjectName(QStringLiteral("Cancel"));
    Cancel->setGeometry(426, 202, 78, 24);
    connect(Cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TComPortOptions::CenterOver(const QWidget* w) { move(CentredOver(w->frameGeometry(), size())); }

void TComPortOptions::FillPortList()
{
    PortComboBox->clear();
    const TPortDevices devices = TPortDevices::Read();
    for (int n = 1; n <= kMaxPortNumber; ++n) {
        if (devices.Present(n)) {
            PortComboBox->addItem(kEntryPrefix + devices.DisplayName(n), n);
            PortComboBox->setItemData(PortComboBox->count() - 1, qstrcmp(devices.Kind(n)->name, "network") == 0,
                                      kNetworkRole);
        }
        QCoreApplication::processEvents();
    }
    // The entries carry device paths; let the list show them whole.
    int widest = 0;
    for (int i = 0; i < PortComboBox->count(); ++i)
        widest = std::max(widest, PortComboBox->fontMetrics().horizontalAdvance(PortComboBox->itemText(i)));
    PortComboBox->view()->setMinimumWidth(widest + 24);
}

// A network port has no speed, character format or flow control: those
// controls are greyed while one is chosen, and keep their values for the
// serial ports.
void TComPortOptions::ShowWhatTheEntryUses()
{
    const bool network = PortComboBox->currentData(kNetworkRole).toBool();
    const QString why = network
        ? QStringLiteral("A network port has no speed, character format or flow control; these are kept for "
                         "the serial ports.")
        : QString();
    for (QWidget* serialOnly : std::initializer_list<QWidget*>{Bauds, Paritys, Databits, Stopbits, FlowControlBox}) {
        serialOnly->setEnabled(!network);
        serialOnly->setToolTip(why);
    }
}

void TComPortOptions::PortComboBoxChange(int index)
{
    if (index >= 0)
        comPort_->SetComNumber(static_cast<uint16_t>(PortComboBox->itemData(index).toInt()));
}

void TComPortOptions::LoadControls()
{
    FillPortList();
    const TPortConfig& c = comPort_->Config();
    PortComboBox->setCurrentIndex(PortComboBox->findData(int(c.ComNumber)));

    const int rate = BaudRates.indexOf(c.Baud);
    Bauds->SetItemIndex(rate >= 0 ? rate : BaudRates.indexOf(DefaultBaud));
    Paritys->SetItemIndex(c.Parity);
    Databits->SetItemIndex(8 - c.DataBits);
    Stopbits->SetItemIndex(c.StopBits - 1);

    DTRRTS->setChecked(c.HWFlowOptions & hwfUseDTR);
    RTSCTS->setChecked(c.HWFlowOptions & hwfUseRTS);
    SoftwareXmit->setChecked(TransmitHalf(c.SWFlowOptions));
    SoftwareRcv->setChecked(ReceiveHalf(c.SWFlowOptions));
    Edit1->setText(QString::number(c.XOnChar));
    Edit2->setText(QString::number(c.XOffChar));
}

void TComPortOptions::ApplyControls()
{
    // The port number is the list's: choosing an entry sets it at once.
    TPortConfig c = comPort_->Config();
    if (Bauds->ItemIndex() >= 0)
        c.Baud = BaudRates[Bauds->ItemIndex()];
    if (Paritys->ItemIndex() >= 0)
        c.Parity = static_cast<TParity>(Paritys->ItemIndex());
    if (Databits->ItemIndex() >= 0)
        c.DataBits = static_cast<uint16_t>(8 - Databits->ItemIndex());
    if (Stopbits->ItemIndex() >= 0)
        c.StopBits = static_cast<uint16_t>(Stopbits->ItemIndex() + 1);

    c.HWFlowOptions = (DTRRTS->isChecked() ? kDtrDsrPair : 0) | (RTSCTS->isChecked() ? kRtsCtsPair : 0);
    c.SWFlowOptions = SWFlowOptionsOf(SoftwareXmit->isChecked(), SoftwareRcv->isChecked());

    // Character codes are bytes: a larger number keeps its low 8 bits.
    if (const auto xon = ParseInteger(Edit1->text()))
        c.XOnChar = static_cast<uint8_t>(*xon);
    if (const auto xoff = ParseInteger(Edit2->text()))
        c.XOffChar = static_cast<uint8_t>(*xoff);
    comPort_->SetConfig(c);
}

int TComPortOptions::exec()
{
    LoadControls();
    const int result = QDialog::exec();
    if (result == QDialog::Accepted)
        ApplyControls();
    return result;
}

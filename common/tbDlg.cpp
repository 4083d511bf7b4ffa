#include "common/tbDlg.h"

#include "platform/base/Centring.h"
#include "platform/window/MainForm.h"

#include <QApplication>
#include <QDialog>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QValidator>

#include <cstdint>

int MulDiv(int a, int b, int c)
{
    if (c == 0)
        return -1;
    const std::int64_t product = std::int64_t(a) * b;
    std::int64_t quotient = product / c;
    const std::int64_t remainder = product % c;
    // Round halves away from zero: compare twice the remainder with the divisor.
    if (2 * (remainder < 0 ? -remainder : remainder) >= (c < 0 ? -std::int64_t(c) : c))
        quotient += ((product < 0) == (c < 0)) ? 1 : -1;
    return int(quotient);
}

TInputQueryLayout InputQueryLayout(int baseWidth, int baseHeight)
{
    // Dialog units: a quarter of the average character width across, an
    // eighth of the character height down.
    auto x = [baseWidth](int units) { return MulDiv(units, baseWidth, 4); };
    auto y = [baseHeight](int units) { return MulDiv(units, baseHeight, 8); };
    TInputQueryLayout l;
    l.client = QSize(x(180), y(63));
    l.label = QPoint(x(8), y(8));
    l.field = QPoint(l.label.x(), y(19));
    l.fieldWidth = x(164);
    l.button = QSize(x(50), y(14));
    l.buttonTop = y(41);
    l.okLeft = x(38);
    l.cancelLeft = x(92);
    return l;
}

QSize CharacterBase(const QFont& font)
{
    static const QString alphabet = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
    const QFontMetrics metrics(font);
    return QSize(metrics.horizontalAdvance(alphabet) / 52, metrics.height());
}

QFont DialogFont()
{
    QFont font(QStringLiteral("Liberation Sans"));
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(11);
    return font;
}

QPoint InputQueryPosition(int x, int y, const QRect& ownerFrame, const QSize& dialogSize)
{
    if (x >= 0 && y >= 0)
        return QPoint(x, y);
    const QPoint centred = CentredOver(ownerFrame, dialogSize);
    return QPoint(qMax(centred.x(), 0), qMax(centred.y(), 0));
}

namespace {
// A typing limit that, like a Windows edit control's text limit, refuses
// what would grow the text past the limit but never cuts text that was
// longer to begin with. Text inserted past the limit is cut back to fit.
class TTypingLimit : public QValidator {
public:
    TTypingLimit(int limit, QLineEdit* edit) : QValidator(edit), limit_(limit)
    {
        connect(edit, &QLineEdit::textChanged, this, [this](const QString& t) { current_ = int(t.length()); });
    }
    // The length the field may keep: the limit, or more when it holds more already.
    void SetCurrentLength(int n) { current_ = n; }

    State validate(QString& input, int& pos) const override
    {
        const int allowed = qMax(limit_, current_);
        const int excess = int(input.length()) - allowed;
        if (excess > 0) {
            // The insertion ends at the cursor: drop its tail.
            const int from = qMax(0, pos - excess);
            input.remove(from, excess);
            pos = from;
        }
        return Acceptable;
    }

private:
    int limit_;
    int current_ = 0;
};

QRect MainFormFrame(const QSize& fallbackSize)
{
    if (const QWidget* main = MainForm())
        return main->frameGeometry();
    // No main window yet: centre on the primary screen instead.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        return screen->geometry();
    return QRect(QPoint(0, 0), fallbackSize);
}
} // namespace

bool InputQueryDlg(const QString& caption, const QString& prompt, int x, int y, QString& value)
{
    // Built on the stack so that it goes on every path, errors included.
    QDialog form(nullptr,
                 Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                     Qt::WindowCloseButtonHint | Qt::WindowStaysOnTopHint | Qt::MSWindowsFixedSizeDialogHint);
    form.setObjectName(QStringLiteral("InputQueryDlg"));
    form.setWindowModality(Qt::ApplicationModal);
    form.setFont(DialogFont());
    const QSize base = CharacterBase(form.font());
    const TInputQueryLayout l = InputQueryLayout(base.width(), base.height());

    form.setWindowTitle(caption);
    form.setFixedSize(l.client);
    form.move(InputQueryPosition(x, y, MainFormFrame(l.client), form.frameGeometry().size()));

    auto* label = new QLabel(prompt, &form);
    label->setObjectName(QStringLiteral("Prompt"));
    label->move(l.label);
    label->adjustSize();

    auto* edit = new QLineEdit(&form);
    edit->setObjectName(QStringLiteral("Edit"));
    edit->setMaxLength(32767); // the typing limit below does the limiting
    auto* limit = new TTypingLimit(255, edit);
    limit->SetCurrentLength(int(value.length()));
    edit->setValidator(limit);
    edit->setText(value);
    edit->setGeometry(QRect(l.field, QSize(l.fieldWidth, edit->sizeHint().height())));
    edit->selectAll();
    label->setBuddy(edit);

    auto* ok = new QPushButton(QStringLiteral("OK"), &form);
    ok->setObjectName(QStringLiteral("OK"));
    ok->setGeometry(QRect(QPoint(l.okLeft, l.buttonTop), l.button));
    ok->setDefault(true);
    QObject::connect(ok, &QPushButton::clicked, &form, &QDialog::accept);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), &form);
    cancel->setObjectName(QStringLiteral("Cancel"));
    cancel->setGeometry(QRect(QPoint(l.cancelLeft, l.buttonTop), l.button));
    QObject::connect(cancel, &QPushButton::clicked, &form, &QDialog::reject);
    edit->setFocus();

    if (form.exec() != QDialog::Accepted)
        return false;
    value = edit->text();
    return true;
}

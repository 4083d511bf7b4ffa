// The input query dialog: dialog units, layout, placement, keys and the
// typing limit.
#include "app/rdsMain.h"
#include "common/tbDlg.h"

#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QtTest>
#include <functional>

namespace {
// Runs fn on the dialog once it is shown, then lets InputQueryDlg return.
class OnShow : public QObject {
public:
    explicit OnShow(std::function<void(QDialog*)> fn) : fn_(std::move(fn)) { qApp->installEventFilter(this); }
    ~OnShow() override { qApp->removeEventFilter(this); }
    int shows = 0;

protected:
    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (e->type() == QEvent::Show && o->objectName() == QLatin1String("InputQueryDlg")) {
            ++shows;
            QMetaObject::invokeMethod(
                this,
                [this, d = QPointer<QDialog>(static_cast<QDialog*>(o))] {
                    if (d)
                        fn_(d);
                },
                Qt::QueuedConnection);
        }
        return false;
    }

private:
    std::function<void(QDialog*)> fn_;
};

QLineEdit* editOf(QDialog* d) { return d->findChild<QLineEdit*>(QStringLiteral("Edit")); }

bool noDialogLeft()
{
    for (QWidget* w : QApplication::allWidgets())
        if (w->objectName() == QLatin1String("InputQueryDlg"))
            return false;
    return true;
}
} // namespace

class TestInputQuery : public QObject {
    Q_OBJECT
private slots:
    void mulDivRoundsHalvesAwayFromZero_data()
    {
        QTest::addColumn<int>("a");
        QTest::addColumn<int>("b");
        QTest::addColumn<int>("c");
        QTest::addColumn<int>("result");
        QTest::newRow("exact") << 180 << 6 << 4 << 270;
        QTest::newRow("half up") << 63 << 13 << 8 << 102;        // 102.375
        QTest::newRow("a half") << 1 << 1 << 2 << 1;             // 0.5 -> 1
        QTest::newRow("below a half") << 1 << 2 << 5 << 0;       // 0.4
        QTest::newRow("negative half") << -1 << 1 << 2 << -1;    // -0.5 -> -1
        QTest::newRow("negative divisor") << 3 << 1 << -2 << -2; // -1.5 -> -2
        QTest::newRow("no overflow") << 2000000000 << 3 << 4 << 1500000000;
        QTest::newRow("zero divisor") << 5 << 5 << 0 << -1;
    }
    void mulDivRoundsHalvesAwayFromZero()
    {
        QFETCH(int, a);
        QFETCH(int, b);
        QFETCH(int, c);
        QFETCH(int, result);
        QCOMPARE(MulDiv(a, b, c), result);
    }

    void layoutOfTheWorkedExample()
    {
        const TInputQueryLayout l = InputQueryLayout(6, 13);
        QCOMPARE(l.client, QSize(270, 102));
        QCOMPARE(l.label, QPoint(12, 13));
        QCOMPARE(l.field, QPoint(12, 31));
        QCOMPARE(l.fieldWidth, 246);
        QCOMPARE(l.button, QSize(75, 23));
        QCOMPARE(l.buttonTop, 67);
        QCOMPARE(l.okLeft, 57);
        QCOMPARE(l.cancelLeft, 138);
    }

    void layoutOfALargerBase()
    {
        const TInputQueryLayout l = InputQueryLayout(7, 15); // 8.5 px across per 4 units rounds up
        QCOMPARE(l.client, QSize(315, 118));                 // 63 * 15 / 8 = 118.125
        QCOMPARE(l.label, QPoint(14, 15));
        QCOMPARE(l.button, QSize(88, 26)); // 87.5 -> 88, 26.25 -> 26
        QCOMPARE(l.okLeft, 67);            // 66.5 -> 67
    }

    void characterBaseOfTheDialogFont()
    {
        // Liberation Sans at the pixel height of 8-point MS Sans Serif
        // measures like it: 6 x 13.
        const QFont font = DialogFont();
        QCOMPARE(font.pixelSize(), 11);
        const QSize base = CharacterBase(font);
        const QFontMetrics m(font);
        QCOMPARE(base.width(),
                 m.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz")) / 52);
        QCOMPARE(base.height(), m.height());
        // It stands in for MS Sans Serif's 6 x 13; FreeType rounds the
        // cell of this font to 12 rows.
        QCOMPARE(base.width(), 6);
        QVERIFY(base.height() == 12 || base.height() == 13);
    }

    void placement_data()
    {
        QTest::addColumn<int>("x");
        QTest::addColumn<int>("y");
        QTest::addColumn<QRect>("owner");
        QTest::addColumn<QPoint>("expected");
        const QRect main(218, 154, 610, 480);
        QTest::newRow("given corner") << 40 << 60 << main << QPoint(40, 60);
        QTest::newRow("screen corner") << 0 << 0 << main << QPoint(0, 0);
        QTest::newRow("both -1: centred") << -1 << -1 << main << QPoint(218 + 170, 154 + 189);
        QTest::newRow("x -1 alone: centred, y ignored") << -1 << 100 << main << QPoint(388, 343);
        QTest::newRow("y -1 alone: centred, x ignored") << 100 << -1 << main << QPoint(388, 343);
        QTest::newRow("owner off the left and top: raised to 0")
            << -1 << -1 << QRect(-500, -400, 610, 480) << QPoint(0, 0);
        QTest::newRow("odd difference truncates") << -1 << -1 << QRect(0, 0, 271, 103) << QPoint(0, 0);
        QTest::newRow("owner smaller than the dialog") << -1 << -1 << QRect(300, 300, 100, 50) << QPoint(215, 274);
    }
    void placement()
    {
        QFETCH(int, x);
        QFETCH(int, y);
        QFETCH(QRect, owner);
        QFETCH(QPoint, expected);
        QCOMPARE(InputQueryPosition(x, y, owner, QSize(270, 102)), expected);
    }

    void dialogIsBuiltFromItsFontAndCentredOverTheMainWindow()
    {
        TfrmMain main;
        main.move(300, 200);
        QRect geometry;
        QString prompt, caption, fieldText, selected;
        Qt::WindowFlags flags;
        QRect label, field, ok, cancel;
        bool okDefault = false, modal = false;
        OnShow script([&](QDialog* d) {
            geometry = QRect(d->pos(), d->size()); // the outer corner, as the window is placed
            caption = d->windowTitle();
            flags = d->windowFlags();
            modal = d->isModal();
            auto* l = d->findChild<QLabel*>(QStringLiteral("Prompt"));
            prompt = l->text();
            label = l->geometry();
            field = editOf(d)->geometry();
            fieldText = editOf(d)->text();
            selected = editOf(d)->selectedText();
            auto* okButton = d->findChild<QPushButton*>(QStringLiteral("OK"));
            ok = okButton->geometry();
            okDefault = okButton->isDefault();
            cancel = d->findChild<QPushButton*>(QStringLiteral("Cancel"))->geometry();
            d->reject();
        });
        QString value = QStringLiteral("104.7");
        QVERIFY(!InputQueryDlg(QStringLiteral("Update Frequency"), QStringLiteral("Enter maximum 5 characters:"), -1,
                               100, value));
        QCOMPARE(script.shows, 1);
        const QSize base = CharacterBase(DialogFont());
        const TInputQueryLayout l = InputQueryLayout(base.width(), base.height());
        QCOMPARE(geometry.size(), l.client);
        QCOMPARE(geometry.topLeft(), InputQueryPosition(-1, -1, main.frameGeometry(), l.client));
        QCOMPARE(caption, QStringLiteral("Update Frequency"));
        QCOMPARE(prompt, QStringLiteral("Enter maximum 5 characters:"));
        QCOMPARE(label.topLeft(), l.label);
        QCOMPARE(field.topLeft(), l.field);
        QCOMPARE(field.width(), l.fieldWidth);
        QCOMPARE(fieldText, QStringLiteral("104.7"));
        QCOMPARE(selected, QStringLiteral("104.7"));
        QCOMPARE(ok, QRect(QPoint(l.okLeft, l.buttonTop), l.button));
        QCOMPARE(cancel, QRect(QPoint(l.cancelLeft, l.buttonTop), l.button));
        QVERIFY(okDefault);
        QVERIFY(modal);
        QVERIFY(flags & Qt::WindowStaysOnTopHint);
        QVERIFY(!(flags & Qt::WindowMaximizeButtonHint));
        QVERIFY(!(flags & Qt::WindowMinimizeButtonHint));
        QCOMPARE(value, QStringLiteral("104.7"));
        QVERIFY(noDialogLeft());
    }

    void dialogAtGivenCoordinates()
    {
        QPoint at;
        OnShow script([&](QDialog* d) {
            at = d->pos();
            d->reject();
        });
        QString value;
        InputQueryDlg(QStringLiteral("c"), QStringLiteral("p"), 0, 0, value);
        QCOMPARE(at, QPoint(0, 0));
    }

    // How the dialog ends: the result, the value afterwards.
    void endings_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("result");
        QTest::addColumn<QString>("value");
        QTest::newRow("Enter in the field is OK") << "enter" << true << "98.4";
        QTest::newRow("OK button") << "ok" << true << "98.4";
        QTest::newRow("OK with an empty field") << "ok-empty" << true << "";
        QTest::newRow("Escape") << "escape" << false << "104.7";
        QTest::newRow("Cancel button") << "cancel" << false << "104.7";
        QTest::newRow("close box") << "close" << false << "104.7";
    }
    void endings()
    {
        QFETCH(QString, how);
        QFETCH(bool, result);
        QFETCH(QString, value);
        OnShow script([&](QDialog* d) {
            QLineEdit* edit = editOf(d);
            QTest::keyClick(edit, Qt::Key_Delete); // the whole text is selected
            QTest::keyClicks(edit, how == QLatin1String("ok-empty") ? QString() : QStringLiteral("98.4"));
            if (how == QLatin1String("enter"))
                QTest::keyClick(edit, Qt::Key_Return);
            else if (how.startsWith(QLatin1String("ok")))
                QTest::mouseClick(d->findChild<QPushButton*>(QStringLiteral("OK")), Qt::LeftButton);
            else if (how == QLatin1String("escape"))
                QTest::keyClick(edit, Qt::Key_Escape);
            else if (how == QLatin1String("cancel"))
                QTest::mouseClick(d->findChild<QPushButton*>(QStringLiteral("Cancel")), Qt::LeftButton);
            else
                d->close();
        });
        QString v = QStringLiteral("104.7");
        QCOMPARE(InputQueryDlg(QStringLiteral("c"), QStringLiteral("p"), 10, 10, v), result);
        QCOMPARE(v, value);
        QVERIFY(noDialogLeft());
    }

    void longerValueIsShownAndReturnedWhole()
    {
        const QString longValue(300, u'x');
        int shownLength = 0;
        OnShow script([&](QDialog* d) {
            shownLength = int(editOf(d)->text().length());
            QTest::keyClick(editOf(d), Qt::Key_Return);
        });
        QString v = longValue;
        QVERIFY(InputQueryDlg(QStringLiteral("c"), QStringLiteral("p"), 0, 0, v));
        QCOMPARE(shownLength, 300);
        QCOMPARE(v, longValue);
    }

    void longerValueCannotGrowButCanShrink()
    {
        int afterTyping = 0, afterBackspace = 0, afterRetyping = 0;
        OnShow script([&](QDialog* d) {
            QLineEdit* edit = editOf(d);
            edit->end(false);
            QTest::keyClicks(edit, QStringLiteral("yz"));
            afterTyping = int(edit->text().length());
            QTest::keyClick(edit, Qt::Key_Backspace);
            afterBackspace = int(edit->text().length());
            QTest::keyClicks(edit, QStringLiteral("y"));
            afterRetyping = int(edit->text().length());
            QTest::keyClick(edit, Qt::Key_Return);
        });
        QString v(300, u'x');
        QVERIFY(InputQueryDlg(QStringLiteral("c"), QStringLiteral("p"), 0, 0, v));
        QCOMPARE(afterTyping, 300);
        QCOMPARE(afterBackspace, 299);
        QCOMPARE(afterRetyping, 299); // still over the limit: no room for more
        QCOMPARE(v, QString(299, u'x'));
    }

    void typingStopsAt255()
    {
        OnShow script([&](QDialog* d) {
            QLineEdit* edit = editOf(d);
            edit->end(false);
            QTest::keyClicks(edit, QString(20, u'b'));
            QTest::keyClick(edit, Qt::Key_Return);
        });
        QString v(250, u'a');
        QVERIFY(InputQueryDlg(QStringLiteral("c"), QStringLiteral("p"), 0, 0, v));
        QCOMPARE(v, QString(250, u'a') + QString(5, u'b'));
    }

    void pasteIsCutToTheLimit()
    {
        OnShow script([&](QDialog* d) {
            QLineEdit* edit = editOf(d);
            edit->end(false);
            edit->insert(QString(10, u'b')); // as a paste does
            QTest::keyClick(edit, Qt::Key_Return);
        });
        QString v(250, u'a');
        QVERIFY(InputQueryDlg(QStringLiteral("c"), QStringLiteral("p"), 0, 0, v));
        QCOMPARE(v, QString(250, u'a') + QString(5, u'b'));
    }
};

QTEST_MAIN(TestInputQuery)
#include "test_inputquery.moc"

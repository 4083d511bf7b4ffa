// The error handler's message box: a long value without blanks wraps
// inside the box instead of running off it.
#include "platform/base/Errors.h"
#include "platform/window/ErrorBox.h"

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QScreen>
#include <QTimer>
#include <QtTest>

namespace {
// Zero-width space: the invisible break that WithBreaks inserts. The tests print it as "|" or
// remove it to get back the original text.
constexpr QChar kBreak(0x200B);
}

class TestErrorBox : public QObject {
    Q_OBJECT
private slots:
    // "|" stands for the invisible break.
    void longWordsGetPlacesToBreak_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("longest");
        QTest::addColumn<QString>("broken");
        // Runs are counted between blanks, slashes, hyphens and line ends. Here no run exceeds 40,
        // so no break is added.
        QTest::newRow("short words stay whole") << "Port: COM33 (/dev/ttyUSB0)" << 40 << "Port: COM33 (/dev/ttyUSB0)";
        QTest::newRow("a long path breaks after its slashes")
            << "at /dev/serial/by-id/usb-FTDI_A1B2 now" << 10 << "at /|dev/|serial/|by-id/|usb-FTDI_|A1B2 now";
        QTest::newRow("at the latest after the longest run") << "x ABCDEFGHIJ" << 4 << "x ABCD|EFGH|IJ";
        // Counting restarts after the hyphen: "DEFG" reaches 4, so the break falls between G and
        // H.
        QTest::newRow("a hyphen is a break already") << "ABC-DEFGHIJ" << 4 << "ABC-DEFG|HIJ";
        // "EFGH" is exactly 4 long and ends at the line break, so no break is added there.
        QTest::newRow("nothing after the last character") << "ABCDEFGH\nABCD" << 4 << "ABCD|EFGH\nABCD";
        QTest::newRow("line breaks and blanks stay") << "a\n\n  b  " << 4 << "a\n\n  b  ";
        QTest::newRow("empty") << "" << 4 << "";
    }
    void longWordsGetPlacesToBreak()
    {
        QFETCH(QString, text);
        QFETCH(int, longest);
        QFETCH(QString, broken);
        const QString got = WithBreaks(text, longest);
        // Two checks: the breaks stand where expected, and removing them gives back the input
        // unchanged.
        QCOMPARE(QString(got).replace(kBreak, u'|'), broken);
        QCOMPARE(QString(got).remove(kBreak), text);
    }

    // A device path by id far wider than the screen: the box stays within
    // the screen, and shows the whole message on more lines.
    void aLongValueWrapsInsideTheBox()
    {
        InstallErrorBox();
        const QString path = QStringLiteral("/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_") + QString(150, u'A') +
            QStringLiteral("-if00-port0");
        const QString message =
            QStringLiteral("ie_BadId - Specified comport doesn't exist\nPort: COM33 (%1)").arg(path);
        QSize box, screen;
        QString shown;
        int lineHeight = 0, labelHeight = 0;
        // Queued before Report, so it runs once the message box is up. It reads the box, screen
        // and label sizes, then accepts the box so Report can return.
        QTimer::singleShot(0, [&] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* b = qobject_cast<QMessageBox*>(w); b && b->isVisible()) {
                    box = b->frameGeometry().size();
                    screen = b->screen()->availableGeometry().size();
                    for (QLabel* label : b->findChildren<QLabel*>())
                        if (label->text().contains(u"Port: ")) {
                            shown = label->text();
                            labelHeight = label->height();
                            lineHeight = label->fontMetrics().lineSpacing();
                        }
                    b->accept();
                }
        });
        ErrorHandler::Report(message);
        ErrorHandler::SetPresenter({});
        // The label must hold the whole message, with only invisible breaks added.
        QCOMPARE(QString(shown).remove(kBreak), message);
        QVERIFY2(box.width() < screen.width() * 3 / 4,
                 qPrintable(QStringLiteral("%1 of %2").arg(box.width()).arg(screen.width())));
        // The message has two lines, so at least four lines of label height means the long path
        // wrapped onto two or more lines.
        QVERIFY2(labelHeight >= 4 * lineHeight,
                 qPrintable(QStringLiteral("%1 px, lines of %2").arg(labelHeight).arg(lineHeight)));
    }
};

QTEST_MAIN(TestErrorBox)
#include "test_errorbox.moc"

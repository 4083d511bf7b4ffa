#include "display/MMLedLabel.h"

#include <QTimer>
#include <QtTest>

namespace {
const QRgb kAqua = qRgb(0, 255, 255);
const QRgb kNavy = qRgb(0, 0, 128);
const QRgb kBlack = qRgb(0, 0, 0);

// The frame a field should show, as text (blank cells as spaces).
QByteArray cells(const char* text) { return QByteArray(text); }

QByteArray blanks(int n) { return QByteArray(n, ' '); }
} // namespace

class TestLedLabel : public QObject {
    Q_OBJECT
private slots:
    void sizeFollowsTheCells()
    {
        TMMLEDLABEL led;
        for (int n : {8, 25, 5}) {
            led.SetNumChars(n);
            QCOMPARE(led.size(), QSize(4 + 11 * n, 17));
            QCOMPARE(led.minimumSize(), led.maximumSize());
        }
    }

    void captionIsHeldUpToItsNul()
    {
        TMMLEDLABEL led;
        led.SetCaption(QByteArray("AB\0CD", 5));
        QCOMPARE(led.Caption(), QByteArray("AB"));
        QCOMPARE(led.Frame(), cells("AB      "));
    }

    void layout_data()
    {
        QTest::addColumn<int>("numChars");
        QTest::addColumn<int>("alignment");
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<int>("step");
        QTest::addColumn<QByteArray>("frame");
        QTest::newRow("static PS of 10 shows 8")
            << 8 << int(taLeftJustify) << QByteArray("ABCDEFGHIJ") << 0 << cells("ABCDEFGH");
        QTest::newRow("short text blank filled")
            << 8 << int(taLeftJustify) << QByteArray("RADIO 1") << 0 << cells("RADIO 1 ");
        QTest::newRow("left from step") << 8 << int(taLeftJustify) << QByteArray("ABCDEFGHIJ") << 3
                                        << cells("DEFGHIJ ");
        QTest::newRow("step at end all blank") << 8 << int(taLeftJustify) << QByteArray("ABC") << 3 << blanks(8);
        QTest::newRow("empty") << 8 << int(taLeftJustify) << QByteArray() << 0 << blanks(8);
        QTest::newRow("right 98.5") << 5 << int(taRightJustify) << QByteArray("98.5") << 0 << cells(" 98.5");
        QTest::newRow("right last 5") << 5 << int(taRightJustify) << QByteArray("1234567") << 0 << cells("34567");
        QTest::newRow("right ignores step") << 5 << int(taRightJustify) << QByteArray("104.7") << 2 << cells("104.7");
        QTest::newRow("umlaut and blanks")
            << 4 << int(taLeftJustify) << QByteArray("\xc4\xe9\x01\xdf") << 0 << QByteArray("\x87  \x95");
    }
    void layout()
    {
        QFETCH(int, numChars);
        QFETCH(int, alignment);
        QFETCH(QByteArray, text);
        QFETCH(int, step);
        QFETCH(QByteArray, frame);
        TMMLEDLABEL led;
        led.SetNumChars(numChars);
        led.SetAlignment(TLEDAlignment(alignment));
        led.SetCaption(text);
        led.SetCurrentStep(step);
        QCOMPARE(led.Frame(), frame);
    }

    void stepIsAcceptedOnlyWithinTheText_data()
    {
        QTest::addColumn<int>("step");
        QTest::addColumn<int>("expected");
        QTest::newRow("inside") << 2 << 2;
        QTest::newRow("equal to length") << 3 << 3;
        QTest::newRow("beyond length") << 4 << 1;
        QTest::newRow("negative") << -1 << 1;
    }
    void stepIsAcceptedOnlyWithinTheText()
    {
        QFETCH(int, step);
        QFETCH(int, expected);
        TMMLEDLABEL led;
        led.SetCaption("ABC");
        led.SetCurrentStep(1);
        led.SetCurrentStep(step);
        QCOMPARE(led.CurrentStep(), expected);
    }

    void newTextKeepsTheStep()
    {
        TMMLEDLABEL led;
        led.SetCaption("ABCDEFGHIJ");
        led.SetCurrentStep(5);
        led.SetCaption("XY");
        QCOMPARE(led.CurrentStep(), 5);
        QCOMPARE(led.Frame(), blanks(8));
    }

    // A text of length L set at step 0 cycles through steps 1..L-1, then one
    // all-blank frame, then step 1 again.
    void steppingCycle_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QList<QByteArray>>("frames");
        QTest::newRow("blank and three") << QByteArray(" ABC")
                                         << QList<QByteArray>{cells("ABC     "), cells("BC      "), cells("C       "),
                                                              blanks(8),         cells("ABC     "), cells("BC      ")};
        QTest::newRow("blank and one alternate")
            << QByteArray(" X") << QList<QByteArray>{cells("X       "), blanks(8), cells("X       "), blanks(8)};
        QTest::newRow("empty stays blank") << QByteArray() << QList<QByteArray>{blanks(8), blanks(8), blanks(8)};
        QTest::newRow("longer than the field")
            << QByteArray(" ABCDEFGHI")
            << QList<QByteArray>{cells("ABCDEFGH"), cells("BCDEFGHI"), cells("CDEFGHI "), cells("DEFGHI  "),
                                 cells("EFGHI   "), cells("FGHI    "), cells("GHI     "), cells("HI      "),
                                 cells("I       "), blanks(8),         cells("ABCDEFGH")};
    }
    void steppingCycle()
    {
        QFETCH(QByteArray, text);
        QFETCH(QList<QByteArray>, frames);
        QWidget window;
        auto* led = new TMMLEDLABEL(&window);
        window.show();
        led->SetAutoScroll(true);
        led->SetCaption(text);
        led->SetCurrentStep(0);
        QCOMPARE(led->Frame(), text.leftJustified(8, ' ', true));
        for (const QByteArray& expected : frames) {
            led->Step();
            QCOMPARE(led->Frame(), expected);
            QVERIFY(led->CurrentStep() < qMax<qsizetype>(1, text.size()));
        }
    }

    void hiddenFieldStepsWithoutDrawing()
    {
        QWidget window;
        auto* led = new TMMLEDLABEL(&window);
        window.show();
        led->SetAutoScroll(true);
        led->SetCaption(" ABCDEFGHIJ");
        led->hide();
        led->Step();
        led->Step();
        led->Step();
        QCOMPARE(led->CurrentStep(), 3);
        QCOMPARE(led->Frame(), cells(" ABCDEFG")); // still the last frame drawn
        led->SetCaption(" KLMNOPQRST");            // taken while hidden
        led->show();
        QCOMPARE(led->Frame(), cells("MNOPQRST")); // resumes at the step reached
    }

    void switchingAutoScroll()
    {
        TMMLEDLABEL led;
        led.SetNumChars(5);
        led.SetAlignment(taRightJustify);
        led.SetScrollSpeed(500);
        led.SetCaption("ABCDEFGH");
        led.SetCurrentStep(7);
        led.SetCaption("AB"); // step 7 now lies beyond the text
        led.SetAutoScroll(true);
        QCOMPARE(led.CurrentStep(), 0);
        QCOMPARE(led.Alignment(), taLeftJustify);
        QCOMPARE(led.Frame(), cells("AB   "));
        QVERIFY(led.StepTimer()->isActive());
        QCOMPARE(led.StepTimer()->interval(), 500);
        led.SetCurrentStep(1);
        led.SetAutoScroll(false);
        QVERIFY(!led.StepTimer()->isActive());
        QCOMPARE(led.CurrentStep(), 1); // switching off leaves the step
    }

    void periodRules()
    {
        TMMLEDLABEL led;
        led.SetScrollSpeed(1000);
        QVERIFY(!led.StepTimer()->isActive()); // not scrolling yet
        led.SetAutoScroll(true);
        QCOMPARE(led.StepTimer()->interval(), 1000);
        led.SetScrollSpeed(0);
        QVERIFY(!led.StepTimer()->isActive());
        led.SetScrollSpeed(250);
        QVERIFY(led.StepTimer()->isActive());
        QCOMPARE(led.StepTimer()->interval(), 250);
        led.SetScrollSpeed(-5);
        QVERIFY(!led.StepTimer()->isActive());
    }

    // The phase survives new texts and steps; a new period starts afresh.
    // A short pause (far below the period) makes the running phase visible.
    void phaseIsKeptUntilThePeriodChanges()
    {
        TMMLEDLABEL led;
        led.SetScrollSpeed(60000);
        led.SetAutoScroll(true);
        QTest::qSleep(50);
        led.SetCaption("NEW TEXT");
        led.SetCurrentStep(3);
        led.SetCurrentStep(0);
        led.SetScrollSpeed(60000); // equal: ignored
        QVERIFY2(led.StepTimer()->remainingTime() <= 60000 - 40,
                 qPrintable(QString::number(led.StepTimer()->remainingTime())));
        led.SetScrollSpeed(50000);
        QVERIFY(led.StepTimer()->remainingTime() > 50000 - 40);
    }

    void timerDrivesTheSteps()
    {
        QWidget window;
        auto* led = new TMMLEDLABEL(&window);
        window.show();
        led->SetCaption(" ABC");
        led->SetScrollSpeed(5);
        led->SetAutoScroll(true);
        QTRY_COMPARE(led->Frame(), cells("ABC     "));
    }

    void repaintsAreCoalesced()
    {
        QWidget window;
        auto* led = new TMMLEDLABEL(&window);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QCoreApplication::processEvents();
        const int before = led->PaintCount();
        for (int i = 0; i < 1000; ++i)
            led->SetCaption(QByteArray::number(i));
        QCoreApplication::processEvents();
        QCOMPARE(led->PaintCount(), before + 1);
        led->SetCaption("999"); // the text it holds: nothing to redraw
        QCoreApplication::processEvents();
        QCOMPARE(led->PaintCount(), before + 1);
    }

    void pixelsAtScaleOne_data()
    {
        QTest::addColumn<int>("font");
        QTest::newRow("regular") << int(fs11x13);
        QTest::newRow("bold") << int(fs11x13_bold);
    }
    void pixelsAtScaleOne()
    {
        QFETCH(int, font);
        const bool bold = font == fs11x13_bold;
        QWidget window;
        auto* led = new TMMLEDLABEL(&window);
        led->SetNumChars(2);
        led->SetFontSize(TLEDFontSize(font));
        led->SetCaption("T"); // second cell blank
        window.show();
        const QImage image = led->grab().toImage().convertToFormat(QImage::Format_RGB32);
        QCOMPARE(image.size(), QSize(26, 17));
        QCOMPARE(image, led->Render(1.0));
        for (int y = 0; y < 17; ++y)
            for (int x = 0; x < 26; ++x)
                if (x < 2 || y < 2 || x >= 24 || y >= 15)
                    QCOMPARE(image.pixel(x, y), kBlack); // border
        // 'T': top dot row lit, the middle column lit below it.
        for (int c = 0; c < 5; ++c) {
            QCOMPARE(image.pixel(3 + 2 * c, 2), kAqua);
            QCOMPARE(image.pixel(4 + 2 * c, 2), bold ? kAqua : kBlack);
        }
        for (int r = 1; r < 7; ++r) {
            QCOMPARE(image.pixel(3, 2 + 2 * r), kNavy);
            QCOMPARE(image.pixel(4, 2 + 2 * r), kBlack);
            QCOMPARE(image.pixel(7, 2 + 2 * r), kAqua);
            QCOMPARE(image.pixel(7, 3 + 2 * r - 2), kBlack); // between dot rows
        }
        // The blank cell at x 13..23: unlit dots on the grid, black between.
        for (int y = 2; y < 15; ++y)
            for (int x = 13; x < 24; ++x) {
                const bool dot = (y - 2) % 2 == 0 && x >= 14 && x <= 22 && (x - 14) % 2 == 0;
                QCOMPARE(image.pixel(x, y), dot ? kNavy : kBlack);
            }
    }

    void coloursAndInactiveDots()
    {
        TMMLEDLABEL led;
        led.SetNumChars(1);
        led.SetCaption("T");
        led.SetLEDColor(Qt::red);
        led.SetInactiveColor(Qt::darkRed);
        led.SetBackgroundColor(Qt::blue);
        QImage image = led.Render(1.0);
        QCOMPARE(image.pixel(3, 2), qRgb(255, 0, 0));
        QCOMPARE(image.pixel(3, 4), QColor(Qt::darkRed).rgb());
        QCOMPARE(image.pixel(4, 4), qRgb(0, 0, 255));
        QCOMPARE(image.pixel(0, 0), kBlack); // the border stays black
        led.SetDrawInactive(false);
        image = led.Render(1.0);
        QCOMPARE(image.pixel(3, 4), qRgb(0, 0, 255));
    }

    void crispAtScaleTwo()
    {
        TMMLEDLABEL led;
        led.SetNumChars(8);
        led.SetFontSize(fs11x13_bold);
        led.SetCaption("Hi \xc4\xd6\xdc\xdf!");
        const QImage one = led.Render(1.0);
        const QImage two = led.Render(2.0);
        QCOMPARE(two.devicePixelRatio(), 2.0);
        QCOMPARE(two.size(), one.size() * 2);
        for (int y = 0; y < two.height(); ++y)
            for (int x = 0; x < two.width(); ++x)
                QCOMPARE(two.pixel(x, y), one.pixel(x / 2, y / 2)); // whole dots, no blending
    }
};

QTEST_MAIN(TestLedLabel)
#include "test_ledlabel.moc"

// The window's repaints while a stream of changes goes on: one a frame,
// and the last at once when the stream stops.
#include "platform/widgets/FramePacer.h"

#include <QElapsedTimer>
#include <QtTest>

namespace {
// A widget that counts its paints.
class TCounted : public QWidget {
public:
    using QWidget::QWidget;
    int paints = 0;

protected:
    void paintEvent(QPaintEvent*) override { ++paints; }
};

struct TWindow {
    QWidget window;
    TCounted* part = new TCounted(&window);
    TFramePacer* pacer = new TFramePacer(&window);

    TWindow()
    {
        window.resize(200, 100);
        part->setGeometry(10, 10, 50, 20);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTRY_VERIFY(part->paints > 0);
    }
};
} // namespace

class TestFramePacer : public QObject {
    Q_OBJECT
private slots:
    // A change after a quiet frame is drawn at the next turn of the loop.
    void aSingleChangeIsDrawnAtOnce()
    {
        TWindow w;
        QTest::qWait(2 * TFramePacer::kFrameMs); // the clock passes a frame with nothing drawn
        const int paints = w.part->paints;
        w.part->update();
        QCoreApplication::processEvents();
        QCOMPARE(w.part->paints, paints + 1);
    }

    // Changes every turn of the loop while the stream stirs: the window is
    // drawn once a frame, not once a turn; when the stream stops, its last
    // change is drawn without waiting for the frame's end.
    void aStreamIsDrawnOnceAFrameAndItsEndAtOnce()
    {
        TWindow w;
        const int paints = w.part->paints;
        const int frames = w.pacer->Frames();
        QElapsedTimer streaming;
        streaming.start();
        int turns = 0;
        while (streaming.elapsed() < 10 * TFramePacer::kFrameMs) {
            w.part->update();
            w.pacer->Stir();
            QCoreApplication::processEvents();
            ++turns;
        }
        const qint64 elapsed = streaming.elapsed();
        const int drawn = w.part->paints - paints;
        QVERIFY2(turns > 100, qPrintable(QString::number(turns)));
        QVERIFY2(drawn >= 2 && drawn <= elapsed / TFramePacer::kFrameMs + 2,
                 qPrintable(QStringLiteral("%1 paints in %2 ms").arg(drawn).arg(elapsed)));
        QCOMPARE(w.pacer->Frames() - frames, drawn);

        // The last change, with nothing stirring after it.
        const int before = w.part->paints;
        w.part->update();
        QTRY_VERIFY(w.part->paints > before);
        QCOMPARE(w.part->paints, before + 1);
    }

    // A repaint asked for at once (repaint()) while one is held is drawn at
    // once, and the held one with it.
    void aRepaintAskedForAtOnceIsNotHeld()
    {
        TWindow w;
        int paints = 0;
        do { // until a change is held
            paints = w.part->paints;
            w.part->update();
            w.pacer->Stir();
            QCoreApplication::processEvents();
        } while (w.part->paints != paints);
        w.part->repaint();
        QCOMPARE(w.part->paints, paints + 1);
    }
};

QTEST_MAIN(TestFramePacer)
#include "test_framepacer.moc"

// The receive road with no display at all: a pseudo-terminal, the port, its
// framer and the hand-over of each line as a TWM_DATAPKTMSG through the
// queue, under QCoreApplication, in an executable that links neither Qt Gui
// nor Qt Widgets. A mode without a window runs exactly this road.
#include "handover/DataPacket.h"
#include "platform/base/Errors.h"
#include "platform/serial/port/ApdComPort.h"
#include "platform/serial/port/ApdDataPacket.h"
#include "support/SerialTestKit.h"

#include <QFile>
#include <QSignalSpy>
#include <QtTest>

#include <cstdio>
#include <memory>
#include <unistd.h>

namespace {
constexpr int kPort = 49;

// Stands where the window stands: takes each WM_DATAPKT, frees its record
// and keeps its line.
class TLineReceiver : public QObject {
public:
    QList<QByteArray> lines;

protected:
    bool event(QEvent* e) override
    {
        if (e->type() != WM_DATAPKT)
            return QObject::event(e);
        const std::unique_ptr<TWM_DATAPKTMSG> record(static_cast<TDataPacketEvent*>(e)->TakeRecord());
        lines << record->Data;
        return true;
    }
};

// The port and its framer wired as the window wires them: each line posted
// as one record, a timeout re-armed by its handler.
struct TRoad {
    TSerialTestSetup setup;
    TPtyPair pty;
    TApdComPort port;
    TApdDataPacket framer;
    TLineReceiver receiver;
    TDataPacketQueue queue{&receiver};
    std::function<void(const QByteArray&)> onLine = [this](const QByteArray& line) {
        queue.Post(new TWM_DATAPKTMSG{line});
    };

    TRoad()
    {
        setup.Map(kPort, pty.SlavePath());
        port.SetComNumber(kPort);
        framer.SetComPort(&port);
        QObject::connect(&framer, &TApdDataPacket::StringPacket, &receiver,
                         [this](TApdDataPacket*, const QByteArray& line) { onLine(line); });
        QObject::connect(&framer, &TApdDataPacket::Timeout, &receiver, [this] { framer.SetEnabled(true); });
    }
};

// What the process writes on standard error while it lives.
class TStandardErrorCapture {
public:
    TStandardErrorCapture() : saved_(::dup(STDERR_FILENO))
    {
        QVERIFY(file_.open());
        fflush(stderr);
        ::dup2(file_.handle(), STDERR_FILENO);
    }
    ~TStandardErrorCapture() { Restore(); }
    QByteArray Text()
    {
        Restore();
        file_.seek(0);
        return file_.readAll();
    }

private:
    void Restore()
    {
        if (saved_ < 0)
            return;
        fflush(stderr);
        ::dup2(saved_, STDERR_FILENO);
        ::close(saved_);
        saved_ = -1;
    }
    QTemporaryFile file_;
    int saved_;
};
} // namespace

class TestHeadlessRoad : public QObject {
    Q_OBJECT
private slots:
    void noWindowSystemIsLoaded()
    {
        QVERIFY(!QCoreApplication::instance()->inherits("QGuiApplication"));
        QFile maps(QStringLiteral("/proc/self/maps"));
        QVERIFY(maps.open(QIODevice::ReadOnly));
        const QByteArray mapped = maps.readAll();
        QVERIFY(mapped.contains("libQt6Core"));
        QVERIFY(!mapped.contains("libQt6Gui"));
        QVERIFY(!mapped.contains("libQt6Widgets"));
    }

    void linesArriveWholeAndInOrder_data()
    {
        QTest::addColumn<QList<QByteArray>>("chunks");
        QTest::addColumn<QList<QByteArray>>("lines");
        const QByteArray longLine(9000, 'L');
        QTest::newRow("lines") << QList<QByteArray>{"PS RADIO 1\rRT Hello\r"}
                               << QList<QByteArray>{"PS RADIO 1", "RT Hello"};
        QTest::newRow("CR LF sender") << QList<QByteArray>{"one\r\n", "two\r\n"} << QList<QByteArray>{"one", "\ntwo"};
        QTest::newRow("A CR CR") << QList<QByteArray>{"A\r\r"} << QList<QByteArray>{"A", ""};
        QTest::newRow("NUL bytes") << QList<QByteArray>{QByteArray("R\0T\0\r", 5)}
                                   << QList<QByteArray>{QByteArray("R\0T\0", 4)};
        QTest::newRow("over 8192 bytes, in pieces")
            << QList<QByteArray>{longLine.left(5000), longLine.mid(5000) + "\rnext\r"}
            << QList<QByteArray>{longLine, "next"};
    }
    void linesArriveWholeAndInOrder()
    {
        QFETCH(QList<QByteArray>, chunks);
        QFETCH(QList<QByteArray>, lines);
        TRoad road;
        road.port.SetOpen(true);
        for (const QByteArray& chunk : chunks)
            road.pty.Send(chunk);
        QTRY_COMPARE(road.receiver.lines.size(), lines.size());
        QCOMPARE(road.receiver.lines, lines);
        QCOMPARE(road.queue.Pending(), 0);
    }

    void aTimedOutLineIsDroppedAndTheNextOneArrives()
    {
        TRoad road;
        road.framer.SetTimeoutTicks(25); // 50 ms
        QSignalSpy timeouts(&road.framer, &TApdDataPacket::Timeout);
        road.port.SetOpen(true);
        road.pty.Send("PS partial");
        QVERIFY(timeouts.wait(5000));
        QVERIFY(road.framer.Enabled());
        road.pty.Send("PS whole\r");
        QTRY_COMPARE(road.receiver.lines, QList<QByteArray>{"PS whole"});
    }

    // With no window to show a box, a failing handler's error is written on
    // standard error, and the link goes on.
    void anErrorInAHandlerIsSaidOnStandardError()
    {
        TRoad road;
        road.onLine = [&road](const QByteArray& line) {
            if (line == "bad")
                throw EComPort(QStringLiteral("the handler failed on a line"));
            road.queue.Post(new TWM_DATAPKTMSG{line});
        };
        TStandardErrorCapture standardError;
        road.port.SetOpen(true);
        road.pty.Send("bad\rgood\r");
        QTRY_COMPARE(road.receiver.lines, QList<QByteArray>{"good"});
        QCOMPARE(standardError.Text(), QByteArray("dialmira: the handler failed on a line\n"));
    }
};

QTEST_GUILESS_MAIN(TestHeadlessRoad)
#include "test_headlessroad.moc"

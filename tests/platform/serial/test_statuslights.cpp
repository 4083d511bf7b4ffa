// The status lamps' timings: Break and Error dark 36 ticks after their
// event, Ring 8 ticks after the change that lit it, CTS, DSR and DCD
// following their lines, RX dark at the first quiet look. The port stands on
// a scripted device, as a pseudo-terminal has no such lines, and the test
// steps the controller's ticks itself.
#include "support/ScriptedDevice.h"
#include "support/SerialTestKit.h"

#include "platform/serial/port/ApdComPort.h"
#include "platform/serial/ui/ApdStatusLight.h"

#include <QtTest>

namespace {
constexpr int kPort = 49;
// An hour: the controller's own tick timer never fires within a test.
constexpr int kTickNeverMs = 3600 * 1000;

enum TLamp { Break, CTS, DCD, DSR, Error, Ring, RX, TX };

// A port on a scripted device, its controller and the eight lamps.
struct TLampRig {
    TSerialTestSetup setup{kTickNeverMs};
    std::shared_ptr<TLineScript> script = std::make_shared<TLineScript>();
    TApdComPort port;
    TApdStatusLight lamps[8];
    TApdSLController lights;

    TLampRig()
    {
        setup.Map(kPort, QStringLiteral("scripted"));
        port.SetComNumber(kPort);
        port.SetDeviceOpener(TScriptedDevice::Opener(script));
        lights.Lights = {&lamps[Break], &lamps[CTS],  &lamps[DCD], &lamps[DSR],
                         &lamps[Error], &lamps[Ring], &lamps[RX],  &lamps[TX]};
        lights.SetComPort(&port);
    }
    void Open()
    {
        port.SetOpen(true);
        lights.SetMonitoring(true);
    }
    void Ticks(int n)
    {
        for (int i = 0; i < n; ++i)
            lights.Tick();
    }
    bool Lit(TLamp lamp) const { return lamps[lamp].Lit(); }
    QList<TLamp> LitLamps() const
    {
        QList<TLamp> lit;
        for (int i = 0; i < 8; ++i)
            if (lamps[i].Lit())
                lit << TLamp(i);
        return lit;
    }

    // One event of a kind: a break, a line error, or a change of the input
    // lines that finds the ring indicator on.
    void Event(const QString& kind)
    {
        if (kind == QLatin1String("break"))
            script->Break();
        else if (kind == QLatin1String("error"))
            script->LineError();
        else
            script->lines = (*script->lines ^ mlDSR) | mlRing;
    }
};
} // namespace

class TestStatusLights : public QObject {
    Q_OBJECT
private slots:
    void offDelays_data()
    {
        QTest::addColumn<QString>("event");
        QTest::addColumn<int>("lamp");
        QTest::addColumn<int>("offTicks");
        QTest::newRow("Break") << "break" << int(Break) << 36;
        QTest::newRow("Error") << "error" << int(Error) << 36;
        QTest::newRow("Ring") << "ring" << int(Ring) << 8;
    }
    void offDelays()
    {
        QFETCH(QString, event);
        QFETCH(int, lamp);
        QFETCH(int, offTicks);
        TLampRig rig;
        rig.Open();
        rig.Event(event);
        QVERIFY(!rig.Lit(TLamp(lamp))); // seen at the next look
        rig.Ticks(1);
        QVERIFY(rig.Lit(TLamp(lamp)));
        rig.Ticks(offTicks - 1);
        QVERIFY(rig.Lit(TLamp(lamp)));
        rig.Ticks(1);
        QVERIFY(!rig.Lit(TLamp(lamp)));
        // Nothing new since: it stays dark (a ring indicator that stays on
        // lights nothing without a change).
        rig.Ticks(2 * offTicks);
        QVERIFY(!rig.Lit(TLamp(lamp)));
    }

    void aRepeatRestartsTheDelay_data() { offDelays_data(); }
    void aRepeatRestartsTheDelay()
    {
        QFETCH(QString, event);
        QFETCH(int, lamp);
        QFETCH(int, offTicks);
        TLampRig rig;
        rig.Open();
        rig.Event(event);
        rig.Ticks(offTicks - 1);
        rig.Event(event);
        rig.Ticks(offTicks);
        QVERIFY(rig.Lit(TLamp(lamp)));
        rig.Ticks(1);
        QVERIFY(!rig.Lit(TLamp(lamp)));
    }

    void inputLinesFollowTheirLines_data()
    {
        QTest::addColumn<int>("line");
        QTest::addColumn<int>("lamp");
        QTest::newRow("CTS") << int(mlCTS) << int(CTS);
        QTest::newRow("DSR") << int(mlDSR) << int(DSR);
        QTest::newRow("DCD") << int(mlDCD) << int(DCD);
    }
    void inputLinesFollowTheirLines()
    {
        QFETCH(int, line);
        QFETCH(int, lamp);
        TLampRig rig;
        rig.Open();
        rig.script->lines = line;
        QVERIFY(rig.LitLamps().isEmpty());
        rig.Ticks(1);
        QCOMPARE(rig.LitLamps(), QList<TLamp>{TLamp(lamp)});
        rig.Ticks(100); // no off-delay: lit as long as the line is
        QCOMPARE(rig.LitLamps(), QList<TLamp>{TLamp(lamp)});
        rig.script->lines = 0;
        rig.Ticks(1);
        QVERIFY(rig.LitLamps().isEmpty());
    }

    void monitoringStartsFromTheLinesAsTheyAre()
    {
        TLampRig rig;
        rig.script->lines = mlCTS | mlDCD | mlRing;
        rig.lamps[Error].SetLit(true); // whatever it showed before
        rig.Open();
        // Lit at once, without a tick; a ring indicator already on is no
        // change, so Ring stays dark.
        QCOMPARE(rig.LitLamps(), (QList<TLamp>{CTS, DCD}));
        rig.Ticks(1);
        QCOMPARE(rig.LitLamps(), (QList<TLamp>{CTS, DCD}));

        rig.script->Break();
        rig.Ticks(1);
        QVERIFY(rig.Lit(Break));
        rig.lights.SetMonitoring(false);
        QVERIFY(rig.LitLamps().isEmpty());
        rig.script->lines = mlDSR;
        rig.Ticks(5); // not monitoring: no look at the port
        QVERIFY(rig.LitLamps().isEmpty());
        rig.lights.SetMonitoring(true);
        QCOMPARE(rig.LitLamps(), QList<TLamp>{DSR});
    }

    void monitoringSwitchedOnWhileClosedWaitsForTheOpening()
    {
        TLampRig rig;
        rig.script->lines = mlCTS;
        rig.lights.SetMonitoring(true);
        QVERIFY(!rig.lights.Watching());
        QVERIFY(rig.LitLamps().isEmpty());
        rig.port.SetOpen(true);
        QVERIFY(rig.lights.Watching());
        QCOMPARE(rig.LitLamps(), QList<TLamp>{CTS});
        rig.port.SetOpen(false);
        QVERIFY(!rig.lights.Watching());
        QVERIFY(rig.LitLamps().isEmpty());
    }

    void linesTheDeviceCannotReportStayDark()
    {
        TLampRig rig;
        rig.script->lines.reset();
        rig.script->events.reset();
        rig.Open();
        rig.Ticks(3);
        QVERIFY(rig.LitLamps().isEmpty());
    }

    void rxGoesDarkAtTheFirstQuietLook()
    {
        TLampRig rig;
        rig.Open();
        rig.script->Send("PS=RADIO\r");
        QTRY_VERIFY(rig.Lit(RX)); // lit as the bytes are read
        rig.Ticks(1);             // bytes came since the last look
        QVERIFY(rig.Lit(RX));
        rig.Ticks(1);
        QVERIFY(!rig.Lit(RX));
        QVERIFY(!rig.Lit(TX)); // nothing is ever sent
    }
};

QTEST_MAIN(TestStatusLights)
#include "test_statuslights.moc"

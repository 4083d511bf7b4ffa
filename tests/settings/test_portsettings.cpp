#include "PortConfig.h"
#include "SettingsFile.h"
#include "support/SerialTestKit.h"

#include "app/rdsMain.h"
#include "platform/base/Errors.h"
#include "platform/serial/port/ApdComPort.h"
#include "support/TestHooks.h"

#include <QSignalSpy>
#include <QtTest>
#include <memory>

namespace {

using PortConfig::Config;

const Config kStart{0, 9600, pNone, 8, 1, 0, swfNone, 17, 19};
// A configuration unlike the start one, so that "unchanged" shows.
const Config kBefore{4, 4800, pEven, 7, 2, 0, swfNone, 5, 6};

} // namespace

class TestPortSettings : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init() { SettingsFile::Remove(); }
    void cleanupTestCase() { SettingsFile::Remove(); }

    void loadsKeyByKey_data();
    void loadsKeyByKey();
    void startConfigurationIsWrittenInOrder();
    void saveThenLoadGivesBackEveryParameter_data();
    void saveThenLoadGivesBackEveryParameter();
    void saveKeepsTheRestOfTheFile();
    void refusedSaveStopsAtPort();
    void openPortIsClosedForTheLoadAndReopened_data();
    void openPortIsClosedForTheLoadAndReopened();
    void failedReopenLeavesThePortClosedWithTheNewValues();

private:
    std::optional<TScopedHook> sink_;
    std::unique_ptr<TfrmMain> w_;
};

void TestPortSettings::initTestCase()
{
    SettingsFile::Remove();
    sink_.emplace(Hooks::ErrorSink([](const QString& m) { qWarning("error reported: %s", qPrintable(m)); }));
    w_ = std::make_unique<TfrmMain>();
    QCOMPARE(PortConfig::Of(*w_->ApdComPortMain), kStart); // no file: the start configuration
}

void TestPortSettings::loadsKeyByKey_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<Config>("expected");

    QTest::newRow("no file") << QByteArray() << kBefore;
    QTest::newRow("header without keys counts as no section")
        << QByteArray("[Port Settings]\n; nothing here\n\n[Application]\nLeft=1\n") << kBefore;
    QTest::newRow("only Port: both hardware pairs default on")
        << QByteArray("[Port Settings]\nPort=3\n") << Config{3, 4800, pEven, 7, 2, 15, swfNone, 5, 6};
    QTest::newRow("mixed case, hex, cut to width")
        << QByteArray("[port SETTINGS]\r\n"
                      "PORT = 65537\r\n"
                      "baudrate=0x2580\r\n"
                      "parity=$4\r\n"
                      "DATA BITS=5\r\n"
                      "stop bits=1\r\n"
                      "dtr/dsr=2\r\n"
                      "trs/cts=0\r\n"
                      "software transmit=1\r\n"
                      "SOFTWARE RECEIVE=0\r\n"
                      "xon char=273\r\n"
                      "XOFF CHAR=0X13\r\n")
        << Config{1, 9600, pSpace, 5, 1, hwfUseDTR | hwfRequireDSR, swfTransmit, 17, 19};
    QTest::newRow("values that are not integers")
        << QByteArray("[Port Settings]\nPort=abc\nBaudRate=\nParity=abc\nData Bits=x\nStop Bits=1.5\n"
                      "DTR/DSR=yes\nTRS/CTS=\nSoftware Transmit=on\nSoftware Receive=2\nXon Char=abc\nXoff Char=z\n")
        << Config{4, 4800, pEven, 7, 2, 15, swfReceive, 17, 19};
    QTest::newRow("the dialog's RTS/CTS spelling is not the key")
        << QByteArray("[Port Settings]\nRTS/CTS=0\nDTR/DSR=0\n") << Config{4, 4800, pEven, 7, 2, 10, swfNone, 5, 6};
    QTest::newRow("out of range values are stored as cut")
        << QByteArray("[Port Settings]\nBaudRate=-5\nParity=258\nData Bits=-1\nStop Bits=65538\nXoff Char=-1\n")
        << Config{4, -5, pEven, 65535, 2, 15, swfNone, 5, 255};
    QTest::newRow("beyond 32 bits gives the default")
        << QByteArray("[Port Settings]\nPort=4294967296\nBaudRate=99999999999\n")
        << Config{4, 4800, pEven, 7, 2, 15, swfNone, 5, 6};
    QTest::newRow("junk, comments, other sections")
        << QByteArray("; settings\n[Devices]\nCOM1=/dev/ttyS0\nPort=8\n[Port Settings]\njunk line\n# Port=9\n"
                      "Port=6\nSoftware Transmit=1\nSoftware Receive=1\n[Application]\nPort=7\n")
        << Config{6, 4800, pEven, 7, 2, 15, swfBoth, 5, 6};
}

void TestPortSettings::loadsKeyByKey()
{
    QFETCH(QByteArray, file);
    QFETCH(Config, expected);
    if (!file.isNull())
        SettingsFile::Write(file);
    TApdComPort port;
    PortConfig::Apply(port, kBefore);
    w_->LoadPortSettings(&port);
    QCOMPARE(PortConfig::Of(port), expected);
    QCOMPARE(SettingsFile::Read(), file); // reading changes nothing
}

void TestPortSettings::startConfigurationIsWrittenInOrder()
{
    TApdComPort port;
    w_->SavePortSettings(&port);
    QCOMPARE(SettingsFile::Read(),
             QByteArray("[Port Settings]\nPort=0\nBaudRate=9600\nParity=0\nData Bits=8\n"
                        "Stop Bits=1\nDTR/DSR=0\nTRS/CTS=0\nSoftware Transmit=0\n"
                        "Software Receive=0\nXon Char=17\nXoff Char=19\n"));
}

void TestPortSettings::saveThenLoadGivesBackEveryParameter_data()
{
    QTest::addColumn<Config>("config");
    QTest::newRow("start") << kStart;
    QTest::newRow("all on") << Config{50, 115200, pSpace, 5, 2, 15, swfBoth, 0, 255};
    QTest::newRow("DTR/DSR, transmit") << Config{1, 300, pOdd, 6, 1, 5, swfTransmit, 1, 2};
    QTest::newRow("RTS/CTS, receive") << Config{65535, 14400, pMark, 7, 2, 10, swfReceive, 19, 17};
}

void TestPortSettings::saveThenLoadGivesBackEveryParameter()
{
    QFETCH(Config, config);
    TApdComPort saved;
    PortConfig::Apply(saved, config);
    w_->SavePortSettings(&saved);
    TApdComPort loaded;
    PortConfig::Apply(loaded, kBefore);
    w_->LoadPortSettings(&loaded);
    QCOMPARE(PortConfig::Of(loaded), config);
}

void TestPortSettings::saveKeepsTheRestOfTheFile()
{
    const QByteArray before = "; my bench\r\n"
                              "[Devices]\r\n"
                              "COM7=/dev/ttyUSB0\r\n"
                              "\r\n"
                              "[PORT SETTINGS]\r\n"
                              "xoff char = 1\r\n"
                              "Comment=kept\r\n"
                              "port=2\r\n"
                              "\r\n"
                              "[Application]\r\n"
                              "StnFreq=98.5\r\n";
    SettingsFile::Write(before);
    TApdComPort port;
    port.SetComNumber(7);
    w_->SavePortSettings(&port);
    QCOMPARE(SettingsFile::Read(),
             QByteArray("; my bench\r\n"
                        "[Devices]\r\n"
                        "COM7=/dev/ttyUSB0\r\n"
                        "\r\n"
                        "[PORT SETTINGS]\r\n"
                        "xoff char = 19\r\n"
                        "Comment=kept\r\n"
                        "port=7\r\n"
                        "BaudRate=9600\r\n"
                        "Parity=0\r\n"
                        "Data Bits=8\r\n"
                        "Stop Bits=1\r\n"
                        "DTR/DSR=0\r\n"
                        "TRS/CTS=0\r\n"
                        "Software Transmit=0\r\n"
                        "Software Receive=0\r\n"
                        "Xon Char=17\r\n"
                        "\r\n"
                        "[Application]\r\n"
                        "StnFreq=98.5\r\n"));
}

void TestPortSettings::refusedSaveStopsAtPort()
{
    SettingsFile::MakeUnwritable();
    TApdComPort port;
    try {
        w_->SavePortSettings(&port);
        QFAIL("the save was not refused");
    } catch (const EIniFileException& e) {
        QCOMPARE(e.Message(), "Unable to write to " + SettingsFilePath());
    }
    // Loading from what is not a file leaves the port as it is.
    PortConfig::Apply(port, kBefore);
    w_->LoadPortSettings(&port);
    QCOMPARE(PortConfig::Of(port), kBefore);
    SettingsFile::Remove();
}

void TestPortSettings::openPortIsClosedForTheLoadAndReopened_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<int>("baud");
    QTest::newRow("values read while closed") << QByteArray("[Port Settings]\nPort=9\nBaudRate=19200\n") << 19200;
    QTest::newRow("no section: reopened all the same") << QByteArray("[Application]\nLeft=1\n") << 9600;
}

void TestPortSettings::openPortIsClosedForTheLoadAndReopened()
{
    QFETCH(QByteArray, file);
    QFETCH(int, baud);
    TSerialTestSetup devices;
    TPtyPair pty;
    devices.Map(9, pty.SlavePath());
    SettingsFile::Write(file);
    TApdComPort port;
    port.SetComNumber(9);
    port.SetOpen(true);
    QSignalSpy changes(&port, &TApdComPort::OpenChanged);
    w_->LoadPortSettings(&port);
    QVERIFY(port.Open());
    QCOMPARE(port.Baud(), baud);
    QCOMPARE(changes.size(), 2);
    QCOMPARE(changes[0][0].toBool(), false);
    QCOMPARE(changes[1][0].toBool(), true);
}

void TestPortSettings::failedReopenLeavesThePortClosedWithTheNewValues()
{
    TSerialTestSetup devices;
    TPtyPair pty;
    devices.Map(9, pty.SlavePath());
    SettingsFile::Write("[Port Settings]\nPort=50\nBaudRate=1200\n"); // 50 names no device here
    TApdComPort port;
    port.SetComNumber(9);
    port.SetOpen(true);
    QVERIFY_THROWS_EXCEPTION(EComPort, w_->LoadPortSettings(&port));
    QVERIFY(!port.Open());
    QCOMPARE(port.ComNumber(), uint16_t(50));
    QCOMPARE(port.Baud(), 1200);
}

QTEST_MAIN(TestPortSettings)
#include "test_portsettings.moc"

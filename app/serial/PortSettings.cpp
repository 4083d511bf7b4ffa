// The "Port Settings" section of the settings file.
#include "app/rdsMain.h"
#include "platform/base/AppPaths.h"
#include "platform/base/IniFile.h"
#include "platform/serial/port/ApdComPort.h"
#include "platform/serial/port/TickWait.h"

#include <optional>

namespace {

const QString kSection = QStringLiteral("Port Settings");

// One key of the section: the number written for it, and how a number read
// goes back into the parameters. Every value is an integer in the file;
// the flags are 0 and 1, any other number reading as 1.
struct TPortKey {
    const char* name;
    bool onlyWhenPresent; // a missing key leaves the parameter alone
    // For a missing value or one that is not a number: the parameter's own
    // value when there is none.
    std::optional<int> fallback;
    int (*get)(const TPortConfig&);
    void (*set)(TPortConfig&, int);
};

// The keys in the order they are written and read. Values are not checked
// for range: whatever the file says is cut to the parameter's width and
// stored; a value the device refuses shows up as an error at the next
// opening. Hardware flow control is kept in pairs: a key reports only the
// pair's first flag and sets both (both keys are always read, so the set
// read replaces the old one as a whole). The RTS/CTS key has always been
// spelled "TRS/CTS" in this file.
const TPortKey kPortKeys[] = {
    {"Port", false, std::nullopt, [](const TPortConfig& c) { return int(c.ComNumber); },
     [](TPortConfig& c, int v) { c.ComNumber = uint16_t(v); }},
    {"BaudRate", false, std::nullopt, [](const TPortConfig& c) { return int(c.Baud); },
     [](TPortConfig& c, int v) { c.Baud = v; }},
    {"Parity", true, std::nullopt, [](const TPortConfig& c) { return int(c.Parity); },
     [](TPortConfig& c, int v) { c.Parity = TParity(uint8_t(v)); }},
    {"Data Bits", false, std::nullopt, [](const TPortConfig& c) { return int(c.DataBits); },
     [](TPortConfig& c, int v) { c.DataBits = uint16_t(v); }},
    {"Stop Bits", false, std::nullopt, [](const TPortConfig& c) { return int(c.StopBits); },
     [](TPortConfig& c, int v) { c.StopBits = uint16_t(v); }},
    {"DTR/DSR", false, 1, [](const TPortConfig& c) { return int(bool(c.HWFlowOptions & hwfUseDTR)); },
     [](TPortConfig& c, int v) {
         c.HWFlowOptions = THWFlowOptionSet((c.HWFlowOptions & kRtsCtsPair) | (v ? kDtrDsrPair : 0));
     }},
    {"TRS/CTS", false, 1, [](const TPortConfig& c) { return int(bool(c.HWFlowOptions & hwfUseRTS)); },
     [](TPortConfig& c, int v) {
         c.HWFlowOptions = THWFlowOptionSet((c.HWFlowOptions & kDtrDsrPair) | (v ? kRtsCtsPair : 0));
     }},
    {"Software Transmit", false, 0, [](const TPortConfig& c) { return int(TransmitHalf(c.SWFlowOptions)); },
     [](TPortConfig& c, int v) { c.SWFlowOptions = SWFlowOptionsOf(v != 0, ReceiveHalf(c.SWFlowOptions)); }},
    {"Software Receive", false, 0, [](const TPortConfig& c) { return int(ReceiveHalf(c.SWFlowOptions)); },
     [](TPortConfig& c, int v) { c.SWFlowOptions = SWFlowOptionsOf(TransmitHalf(c.SWFlowOptions), v != 0); }},
    {"Xon Char", true, 17, [](const TPortConfig& c) { return int(c.XOnChar); },
     [](TPortConfig& c, int v) { c.XOnChar = uint8_t(v); }},
    {"Xoff Char", true, 19, [](const TPortConfig& c) { return int(c.XOffChar); },
     [](TPortConfig& c, int v) { c.XOffChar = uint8_t(v); }},
};

void readPortSection(const TIniFile& ini, TApdComPort& port)
{
    if (!ini.SectionExists(kSection))
        return;
    TPortConfig config = port.Config();
    for (const TPortKey& key : kPortKeys) {
        const QString name = QString::fromLatin1(key.name);
        if (key.onlyWhenPresent && !ini.ValueExists(kSection, name))
            continue;
        key.set(config, ini.ReadInteger(kSection, name, key.fallback.value_or(key.get(config))));
    }
    port.SetConfig(config);
}

} // namespace

void TfrmMain::LoadPortSettings(TApdComPort* port)
{
    // The parameters are only stored while the port is closed, so an open
    // port is closed for the load and opened again afterwards - a bare
    // reopen, without the lamps, flush and menu work of OpenPort.
    const bool wasOpen = port->Open();
    if (wasOpen) {
        port->SetOpen(false);
        TickWait(kCloseWaitTicks);
    }
    const auto reopen = [&] {
        if (wasOpen)
            port->SetOpen(true);
    };
    try {
        const TIniFile ini(SettingsFilePath());
        readPortSection(ini, *port);
    } catch (...) {
        reopen();
        throw;
    }
    reopen();
}

void TfrmMain::SetPortForRun(uint16_t n)
{
    State.SavedPort = ApdComPortMain->ComNumber();
    State.PortForRun = n;
    ApdComPortMain->SetComNumber(n);
}

void TfrmMain::SavePortSettings(TApdComPort* port)
{
    TIniFile ini(SettingsFilePath());
    TPortConfig config = port->Config();
    if (State.PortForRun && config.ComNumber == State.PortForRun)
        config.ComNumber = State.SavedPort;
    for (const TPortKey& key : kPortKeys)
        ini.WriteInteger(kSection, QString::fromLatin1(key.name), key.get(config));
}

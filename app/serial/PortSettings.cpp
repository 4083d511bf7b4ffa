// The "Port Settings" section of the settings file.
#include "app/rdsMain.h"
#include "platform/base/AppPaths.h"
#include "platform/base/IniFile.h"
#include "platform/serial/port/ApdComPort.h"
#include "platform/serial/port/TickWait.h"

namespace {

const QString kSection = QStringLiteral("Port Settings");

// Values are not checked for range: whatever the file says is cut to the
// property's width and stored; a value the device refuses shows up as an
// error at the next opening.
void ReadPortSection(const TIniFile& ini, TApdComPort& port)
{
    if (!ini.SectionExists(kSection))
        return;
    port.SetComNumber(static_cast<uint16_t>(ini.ReadInteger(kSection, QStringLiteral("Port"), port.ComNumber())));
    port.SetBaud(ini.ReadInteger(kSection, QStringLiteral("BaudRate"), port.Baud()));
    if (ini.ValueExists(kSection, QStringLiteral("Parity")))
        port.SetParity(static_cast<TParity>(
            static_cast<uint8_t>(ini.ReadInteger(kSection, QStringLiteral("Parity"), port.Parity()))));
    port.SetDataBits(static_cast<uint16_t>(ini.ReadInteger(kSection, QStringLiteral("Data Bits"), port.DataBits())));
    port.SetStopBits(static_cast<uint16_t>(ini.ReadInteger(kSection, QStringLiteral("Stop Bits"), port.StopBits())));

    // Hardware flow control is kept in pairs; the RTS/CTS key has always
    // been spelled "TRS/CTS" in this file.
    const bool dtr = ini.ReadBool(kSection, QStringLiteral("DTR/DSR"), true);
    const bool rts = ini.ReadBool(kSection, QStringLiteral("TRS/CTS"), true);
    port.SetHWFlowOptions((dtr ? hwfUseDTR | hwfRequireDSR : 0) | (rts ? hwfUseRTS | hwfRequireCTS : 0));

    const bool transmit = ini.ReadBool(kSection, QStringLiteral("Software Transmit"), false);
    const bool receive = ini.ReadBool(kSection, QStringLiteral("Software Receive"), false);
    port.SetSWFlowOptions(transmit ? (receive ? swfBoth : swfTransmit) : (receive ? swfReceive : swfNone));

    if (ini.ValueExists(kSection, QStringLiteral("Xon Char")))
        port.SetXOnChar(static_cast<uint8_t>(ini.ReadInteger(kSection, QStringLiteral("Xon Char"), 17)));
    if (ini.ValueExists(kSection, QStringLiteral("Xoff Char")))
        port.SetXOffChar(static_cast<uint8_t>(ini.ReadInteger(kSection, QStringLiteral("Xoff Char"), 19)));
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
        ReadPortSection(ini, *port);
    } catch (...) {
        reopen();
        throw;
    }
    reopen();
}

void TfrmMain::SavePortSettings(TApdComPort* port)
{
    TIniFile ini(SettingsFilePath());
    const THWFlowOptionSet hw = port->HWFlowOptions();
    const TSWFlowOptions sw = port->SWFlowOptions();
    ini.WriteInteger(kSection, QStringLiteral("Port"), port->ComNumber());
    ini.WriteInteger(kSection, QStringLiteral("BaudRate"), port->Baud());
    ini.WriteInteger(kSection, QStringLiteral("Parity"), port->Parity());
    ini.WriteInteger(kSection, QStringLiteral("Data Bits"), port->DataBits());
    ini.WriteInteger(kSection, QStringLiteral("Stop Bits"), port->StopBits());
    ini.WriteBool(kSection, QStringLiteral("DTR/DSR"), hw & hwfUseDTR);
    ini.WriteBool(kSection, QStringLiteral("TRS/CTS"), hw & hwfUseRTS);
    ini.WriteBool(kSection, QStringLiteral("Software Transmit"), sw == swfTransmit || sw == swfBoth);
    ini.WriteBool(kSection, QStringLiteral("Software Receive"), sw == swfReceive || sw == swfBoth);
    ini.WriteInteger(kSection, QStringLiteral("Xon Char"), port->XOnChar());
    ini.WriteInteger(kSection, QStringLiteral("Xoff Char"), port->XOffChar());
}

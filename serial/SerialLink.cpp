// TfrmMain operations of the serial link: open, close, packet events, File menu.
#include "app/rdsMain.h"

// Placeholder: the serial subsystem replaces these bodies.
void TfrmMain::OpenPort() {}
void TfrmMain::ClosePort() {}
void TfrmMain::ApdDataPacketMainStringPacket(TApdDataPacket*, const QByteArray&) {}
void TfrmMain::ApdDataPacketMainTimeout(TApdDataPacket*) {}
void TfrmMain::mnuFileClick() {}
void TfrmMain::mnuOpenCOMPortClick() { OpenPort(); }
void TfrmMain::mnuCloseCOMPortClick() { ClosePort(); }
void TfrmMain::PortLost(const QString&) {}

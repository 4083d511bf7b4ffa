// TfrmMain operations of the receiver display: scroll period, dynamic PS,
// RadioText visibility, and the handler of received lines.
#include "app/rdsMain.h"
#include "display/DataPacket.h"

#include <memory>

// Placeholder: the display subsystem replaces these bodies.
void TfrmMain::SetScrollSpeed(int) {}
void TfrmMain::SetDynamicPS(bool) {}
void TfrmMain::SetRadioTextVisible(bool) {}
void TfrmMain::WMDataPacket(TDataPacketEvent* message) { std::unique_ptr<TWM_DATAPKTMSG> record(message->TakeRecord()); }
void TfrmMain::mnu00cpsClick(QAction*) {}
void TfrmMain::mnuEditClick() {}
void TfrmMain::mnuScrollingPSClick(QAction*) {}
void TfrmMain::mnuShowRadioTextClick() {}
void TfrmMain::LabelRTClick() {}

// "COM Port Settings": the port options dialog and applying its result.
#include "app/rdsMain.h"

// Placeholder: the port options dialog replaces these bodies.
void TfrmMain::ShowPortSettings() {}
void TfrmMain::mnuCOMPortSettingsClick() { ShowPortSettings(); }

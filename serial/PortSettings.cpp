// The "Port Settings" section of the settings file.
#include "app/rdsMain.h"

// Placeholder: the settings subsystem replaces these bodies.
void TfrmMain::LoadPortSettings(TApdComPort*) {}
void TfrmMain::SavePortSettings(TApdComPort*) {}

// The "Application" section of the settings file.
#include "app/rdsMain.h"

// Placeholder: the settings subsystem replaces these bodies.
void TfrmMain::LoadAppSettings() {}
void TfrmMain::SaveAppSettings() {}

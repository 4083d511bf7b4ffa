// Help > About: builds and runs the About dialog.
#include "app/rdsMain.h"

// Placeholder: the About subsystem replaces this body.
void TfrmMain::ShowAbout() {}

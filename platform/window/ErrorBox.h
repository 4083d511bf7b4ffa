#pragma once
// The error handler's message box, for a program with windows.

// Makes the error handler show each error in a modal message box over the
// window the user is working in (a dialog, say), else over the main window;
// without an application object for widgets, errors go to standard error
// as before. The main window installs it as it is created.
void InstallErrorBox();

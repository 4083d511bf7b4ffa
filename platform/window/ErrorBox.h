#pragma once
// The error handler's message box, for a program with windows.

#include <QString>

// Makes the error handler show each error in a modal message box over the
// window the user is working in (a dialog, say), else over the main window;
// without an application object for widgets, errors go to standard error
// as before. The main window installs it as it is created.
void InstallErrorBox();

// The text with room to wrap: a message box wraps only where a line may
// break, and a long value without blanks (a device path by id, a list of
// addresses) would otherwise run off the box and the screen. Inside each
// word longer than longest characters an invisible break (U+200B) follows
// every '/' and '_', and comes at the latest after longest characters;
// shorter words stay whole.
QString WithBreaks(const QString& text, int longest = 40);

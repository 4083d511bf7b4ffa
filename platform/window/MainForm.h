#pragma once
// The program's main window, for the parts that must find it without knowing
// its class: dialogs centre over it and error boxes take it as their parent.

class QWidget;

// The main window, or null before it is created and after it is gone.
QWidget* MainForm();
// The main window sets itself when it is created and clears itself (null)
// when it goes.
void SetMainForm(QWidget* form);

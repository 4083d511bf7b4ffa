#pragma once
// A termination signal closes the main window through its normal close
// path, as File > Exit does: capture written, port closed, settings
// written, a virtual port's link removed. Open dialogs go as if cancelled;
// a close that was under way (its error box up) runs again. When the close
// fails, the window stays open as after File > Exit, and standard error
// says why besides the box.

class TTerminationSignals;
class TfrmMain;

void CloseOnStopSignal(TTerminationSignals& stop, TfrmMain& window);

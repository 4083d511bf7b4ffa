#pragma once
// A termination signal closes the main window through its normal close
// path, as File > Exit does: port closed, settings written, a virtual
// port's link removed.

class TTerminationSignals;
class TfrmMain;

void CloseOnStopSignal(TTerminationSignals& stop, TfrmMain& window);

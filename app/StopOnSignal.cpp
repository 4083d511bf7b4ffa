#include "app/StopOnSignal.h"

#include "app/rdsMain.h"
#include "platform/system/TerminationSignals.h"

#include <QApplication>

namespace {
// A modal dialog runs an event loop of its own that would keep the program
// alive; each goes as if cancelled, the topmost first.
void closeModalDialogs()
{
    QWidget* last = nullptr;
    while (QWidget* modal = QApplication::activeModalWidget()) {
        if (modal == last) // it would not go
            return;
        modal->close();
        last = modal;
    }
}
} // namespace

void CloseOnStopSignal(TTerminationSignals& stop, TfrmMain& window)
{
    QObject::connect(&stop, &TTerminationSignals::StopRequested, &window, [&window] {
        closeModalDialogs();
        window.close();
    });
}

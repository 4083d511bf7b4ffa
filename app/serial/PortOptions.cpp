// "COM Port Settings": the port options dialog and applying its result.
#include "app/rdsMain.h"
#include "platform/serial/port/ApdComPort.h"
#include "platform/serial/ui/ApdStatusLight.h"
#include "platform/serial/ui/ComPortOptions.h"

#include <memory>

void TfrmMain::ShowPortSettings()
{
    // Created without an owner, and destroyed on every way out.
    const auto dialog = std::make_unique<TComPortOptions>();

    // The copy below takes the port's event bindings along, and monitoring
    // puts bindings of its own in their place while it is on.
    const bool wasMonitoring = ApdSLControllerMain->Monitoring();
    if (wasMonitoring)
        ApdSLControllerMain->SetMonitoring(false);

    dialog->ComPort()->Assign(*ApdComPortMain);
    dialog->CenterOver(this);
    if (dialog->exec() == QDialog::Accepted) {
        // The new parameters take effect at once; the port is opened even
        // when it was closed before, and OpenPort switches monitoring on.
        ClosePort();
        ApdComPortMain->Assign(*dialog->ComPort());
        State.PortForRun = 0; // the user's choice is saved, whatever --port said
        OpenPort();
    } else if (wasMonitoring) {
        ApdSLControllerMain->SetMonitoring(true);
    }
}

void TfrmMain::mnuCOMPortSettingsClick() { ShowPortSettings(); }

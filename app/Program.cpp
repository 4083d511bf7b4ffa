#include "app/Program.h"

#include "app/CaptureOptions.h"
#include "app/CommandLine.h"
#include "app/StopOnSignal.h"
#include "app/rdsMain.h"
#include "platform/system/CrashReporter.h"
#include "platform/system/DescriptorLimit.h"
#include "platform/system/NoDisplay.h"
#include "platform/system/TerminationSignals.h"

#include <QApplication>
#include <QIcon>
#include <QStyleFactory>

#include <optional>

int RunDialmira(int argc, char* argv[])
{
    // --help, --version and a mistyped option are answered without a window.
    const TCommandLine commandLine = ParseCommandLine(argc, argv);
    if (commandLine.Action != TCommandLine::TAction::Run)
        return AnswerCommandLine(commandLine);
    // Room for network senders beside the window's own descriptors.
    RaiseDescriptorLimit();
    // Qt's own failure to start (no display) is no crash: the reporter arms
    // only once the application object stands.
    std::optional<TNoDisplayGuard> noDisplay(std::in_place);
    QApplication app(argc, argv);
    noDisplay.reset();
    InstallCrashReporter();
    TTerminationSignals stopSignals;
    // One style everywhere, so the plain look is the same on every desktop.
    if (QStyle* fusion = QStyleFactory::create(QStringLiteral("Fusion")))
        QApplication::setStyle(fusion);
    QApplication::setApplicationName(QStringLiteral("Dialmira"));
    // The icon lives in the static library; naming its resource here keeps
    // the linker from dropping it. Every size is offered, so the task bar
    // and the title bar each pick a sharp one.
    Q_INIT_RESOURCE(dialmira);
    QIcon icon;
    for (int size : {16, 32, 48, 64, 128, 256})
        icon.addFile(QStringLiteral(":/icons/dialmira-%1.png").arg(size), QSize(size, size));
    QApplication::setWindowIcon(icon);
    TCaptureSession capture;
    if (const int status = capture.Open(commandLine))
        return status;
    // FormCreate runs inside the constructor; an error there is reported and
    // the window is shown all the same.
    TfrmMain frmMain;
    CloseOnStopSignal(stopSignals, frmMain);
    // Capturing from before the show, which may open the port; replaying
    // after it, so that no line is fed inside the port's opening wait.
    capture.StartCapture(frmMain);
    frmMain.show();
    capture.StartReplay(frmMain);
    // A stop asked for while the window was first shown has closed it already.
    const int status = frmMain.isVisible() ? QApplication::exec() : 0;
    stopSignals.EndAsReceived();
    return status;
}

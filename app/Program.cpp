#include "app/Program.h"

#include "app/CaptureOptions.h"
#include "app/CommandLine.h"
#include "app/StopOnSignal.h"
#include "app/rdsMain.h"
#include "platform/system/CrashReporter.h"
#include "platform/system/DescriptorLimit.h"
#include "platform/system/EndingSignals.h"
#include "platform/system/NoDisplay.h"
#include "platform/system/TerminationSignals.h"

#include <QApplication>
#include <QIcon>
#include <QStyleFactory>

#include <QByteArrayList>

#include <optional>
#include <vector>

namespace {
// The arguments Qt reads: the program's name and Qt's own options, as the
// command line took them apart. They outlive the application object, as
// Qt wants.
struct TQtArguments {
    TQtArguments(const char* program, const QStringList& options)
    {
        bytes << QByteArray(program);
        for (const QString& option : options)
            bytes << option.toLocal8Bit();
        for (QByteArray& b : bytes)
            pointers.push_back(b.data());
        pointers.push_back(nullptr);
        count = int(bytes.size());
    }
    QByteArrayList bytes;
    std::vector<char*> pointers;
    int count = 0;
};
} // namespace

int RunDialmira(int argc, char* argv[])
{
    // --help, --version and every mistake that the command line alone shows
    // are answered without a window, before the display is looked for.
    TCommandLine commandLine = ParseCommandLine(argc, argv);
    RefuseOneFileForBoth(commandLine);
    if (commandLine.Action != TCommandLine::TAction::Run)
        return AnswerCommandLine(commandLine);
    // Room for network senders beside the window's own descriptors.
    RaiseDescriptorLimit();
    // Qt's own failure to start (no display) is no crash: the reporter arms
    // only once the application object stands.
    std::optional<TNoDisplayGuard> noDisplay(std::in_place);
    TQtArguments qtArguments(argc > 0 ? argv[0] : "dialmira", commandLine.QtArguments);
    QApplication app(qtArguments.count, qtArguments.pointers.data());
    noDisplay.reset();
    InstallCrashReporter();
    SayLastWordsOnEndingSignals();
    TTerminationSignals stopSignals;
    // One style everywhere, so the plain look is the same on every desktop,
    // unless the user chose one on the command line.
    if (!commandLine.StyleGiven)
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

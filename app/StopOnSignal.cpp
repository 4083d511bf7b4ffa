#include "app/StopOnSignal.h"

#include "app/rdsMain.h"
#include "platform/base/Errors.h"
#include "platform/base/StandardError.h"
#include "platform/system/TerminationSignals.h"

#include <QApplication>
#include <QTimer>

#include <cstring>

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

QString signalName(int sig)
{
    const char* abbreviation = sigabbrev_np(sig);
    return abbreviation ? QStringLiteral("SIG") + QLatin1String(abbreviation) : QString::number(sig);
}

// Closes the window as the signal asked. Whoever sent it may not be
// watching the window: what keeps it open is said on standard error as
// well as in the box. Returns what close() returns.
bool closeAsAsked(TfrmMain& window, int sig)
{
    const QString name = signalName(sig);
    ErrorHandler::Sink box;
    box = ErrorHandler::SetPresenter([&box, &name](const QString& message) {
        SayOnStandardError(QStringLiteral("%1 asked Dialmira to end, but the window stays open: %2")
                               .arg(name, QString(message).replace(u'\n', u' ')));
        if (box)
            box(message);
    });
    const bool closed = window.close();
    ErrorHandler::SetPresenter(box);
    return closed;
}
} // namespace

void CloseOnStopSignal(TTerminationSignals& stop, TfrmMain& window)
{
    QObject::connect(&stop, &TTerminationSignals::StopRequested, &window, [&window](int sig) {
        closeModalDialogs();
        // A close under way (one whose error box was just cancelled) cannot
        // begin again from inside itself, and Qt takes the request as done:
        // the close runs again once that one has given up.
        if (closeAsAsked(window, sig) && window.isVisible())
            QTimer::singleShot(0, &window, [&window, sig] {
                if (window.isVisible())
                    closeAsAsked(window, sig);
            });
    });
}

// File > Capture to File... and Stop Capture: the capture --capture starts,
// started and stopped from the window, with the same file format and rules.
#include "app/CaptureOptions.h"
#include "app/rdsMain.h"
#include "capture/CaptureWriter.h"
#include "platform/base/AppPaths.h"
#include "platform/base/Errors.h"
#include "platform/base/StandardError.h"

#include <QAction>
#include <QFileDialog>

void TfrmMain::mnuCaptureToFileClick()
{
    if (CaptureMain)
        return;
    QFileDialog dialog(this, QStringLiteral("Capture to File"));
    dialog.setObjectName(QStringLiteral("CaptureDialog"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    // A capture is appended to, never replaced: no question about an
    // existing file.
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setNameFilters({QStringLiteral("Capture files (*.cap *.txt)"), QStringLiteral("All files (*)")});
    dialog.setDefaultSuffix(QStringLiteral("cap"));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    const QString path = dialog.selectedFiles().constFirst();
    // Captured into, the file being replayed would be read back without end.
    if (!State.ReplayFile.isEmpty() && SameCaptureFile(path, State.ReplayFile)) {
        ErrorHandler::Report(QStringLiteral("Cannot capture to '%1': it is the file being replayed").arg(path));
        return;
    }
    QString error;
    std::unique_ptr<TCaptureWriter> writer = TCaptureWriter::Open(path, error);
    if (!writer) {
        ErrorHandler::Report(QStringLiteral("Cannot capture to '%1': %2").arg(path, error));
        return;
    }
    // Told in a box once the event loop runs, not inside the hand-over of a line.
    connect(writer.get(), &TCaptureWriter::Failed, this, [this](const QString& message) {
        SayOnStandardError(message);
        QMetaObject::invokeMethod(
            this, [message] { ErrorHandler::Report(message); }, Qt::QueuedConnection);
    });
    StartCapture(writer.release());
}

void TfrmMain::mnuStopCaptureClick() { StopCapture(); }

void TfrmMain::StopCapture()
{
    if (!CaptureMain)
        return;
    CaptureMain->Close();
    // Not at once: a failure report of its own may still be on its way.
    CaptureMain->deleteLater();
    CaptureMain = nullptr;
}

#pragma once
// The process-wide seams through which a test stands in for the user or the
// machine: those of the layers without widgets (support/CoreHooks.h: the
// error sink, the Devices file, the tick length, the next wait), and the
// About dialog's message boxes, its save dialog and its modal run, the port
// prompt and the root of the system files. Scoped, as those are.

#include "about/AboutFrm.h"
#include "about/InfoReport.h"
#include "platform/serial/ui/ComSelectForm.h"
#include "platform/system/OSInfo.h"
#include "support/CoreHooks.h"

#include <functional>
#include <utility>

namespace Hooks {
// The About dialog's message boxes (save failure, pages printed).
[[nodiscard]] inline TScopedHook AboutMessageSink(AboutMessage::Sink sink)
{
    return ScopedSetter(&AboutMessage::SetSink, std::move(sink));
}
// Runs the About dialog's save dialog in place of the user.
[[nodiscard]] inline TScopedHook SaveDialogRunner(std::function<int(QFileDialog*)> runner)
{
    return ScopedValue(TfrmAbout::RunSaveDialog, std::move(runner));
}
// Sees the About dialog before its modal run; returning false skips the run.
[[nodiscard]] inline TScopedHook AboutBeforeRun(std::function<bool(TfrmAbout*)> hook)
{
    return ScopedValue(AboutBeforeRunHook, std::move(hook));
}
// Answers the port prompt in place of the user.
[[nodiscard]] inline TScopedHook PortPromptResponder(TComSelectForm::Responder responder)
{
    return ScopedSetter(&TComSelectForm::SetResponder, std::move(responder));
}
// The folder that stands for "/" when system files are read.
[[nodiscard]] inline TScopedHook SystemRoot(const QString& root) { return ScopedSetter(&SetSystemRoot, root); }
} // namespace Hooks

#pragma once
// The process-wide seams through which a test stands in for the user or the
// machine: the error box, the About dialog's message boxes, its save dialog
// and its modal run, the port prompt, the file the Devices section is read
// from, the root of the system files, and the tick length.
//
// Each setter here is scoped: it installs the stand-in and puts back what
// was there before when it goes out of scope, so no test leaks a stand-in
// into the next. Keep one in a test function, or in a std::optional member
// that init() fills and cleanup() resets.

#include "about/AboutFrm.h"
#include "about/InfoReport.h"
#include "platform/base/Errors.h"
#include "platform/serial/port/SerialDevices.h"
#include "platform/serial/port/TickWait.h"
#include "platform/serial/ui/ComSelectForm.h"
#include "platform/system/OSInfo.h"

#include <functional>
#include <utility>

class TScopedHook {
public:
    explicit TScopedHook(std::function<void()> restore) : restore_(std::move(restore)) { }
    TScopedHook(TScopedHook&& other) noexcept : restore_(std::exchange(other.restore_, nullptr)) { }
    ~TScopedHook()
    {
        if (restore_)
            restore_();
    }
    TScopedHook(const TScopedHook&) = delete;
    TScopedHook& operator=(const TScopedHook&) = delete;
    TScopedHook& operator=(TScopedHook&&) = delete;

private:
    std::function<void()> restore_;
};

// A hook behind a setter that returns the value it replaced.
template <typename T, typename Setter> [[nodiscard]] TScopedHook ScopedSetter(Setter set, T value)
{
    return TScopedHook([set, old = set(std::move(value))]() mutable { set(std::move(old)); });
}

// A hook that is a variable.
template <typename T> [[nodiscard]] TScopedHook ScopedValue(T& variable, T value)
{
    return TScopedHook(
        [&variable, old = std::exchange(variable, std::move(value))]() mutable { variable = std::move(old); });
}

namespace Hooks {
// Errors that reach the error handler go to the sink instead of a message box.
[[nodiscard]] inline TScopedHook ErrorSink(ErrorHandler::Sink sink)
{
    return ScopedSetter(&ErrorHandler::SetSink, std::move(sink));
}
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
// The settings file whose Devices section names the ports' devices.
[[nodiscard]] inline TScopedHook DevicesFile(const QString& path) { return ScopedSetter(&SetSerialDevicesFile, path); }
// The folder that stands for "/" when system files are read.
[[nodiscard]] inline TScopedHook SystemRoot(const QString& root) { return ScopedSetter(&SetSystemRoot, root); }
// The tick length in milliseconds.
[[nodiscard]] inline TScopedHook TickLength(int ms) { return ScopedSetter(&SetTickMs, ms); }
} // namespace Hooks

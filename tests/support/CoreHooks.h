#pragma once
// The seams of the layers without widgets, for tests that stand in for the
// user or the machine: the error handler's sink, the file the Devices
// section is read from, the tick length, and what happens during the next
// wait of the port's opening or closing. support/TestHooks.h adds the
// seams of the dialogs and the system; a test that links no widgets (the
// receive road without a display) includes only this.
//
// Each setter here is scoped: it installs the stand-in and puts back what
// was there before when it goes out of scope, so no test leaks a stand-in
// into the next. Keep one in a test function, or in a std::optional member
// that init() fills and cleanup() resets.

#include "platform/base/Errors.h"
#include "platform/serial/port/SerialDevices.h"
#include "platform/serial/port/TickWait.h"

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
// Errors that reach the error handler go to the sink instead of being shown.
[[nodiscard]] inline TScopedHook ErrorSink(ErrorHandler::Sink sink)
{
    return ScopedSetter(&ErrorHandler::SetSink, std::move(sink));
}
// The settings file whose Devices section names the ports' devices.
[[nodiscard]] inline TScopedHook DevicesFile(const QString& path) { return ScopedSetter(&SetSerialDevicesFile, path); }
// The tick length in milliseconds.
[[nodiscard]] inline TScopedHook TickLength(int ms) { return ScopedSetter(&SetTickMs, ms); }
// Runs the action inside the next TickWait: during the wait of the port's
// next opening or closing.
[[nodiscard]] inline TScopedHook DuringNextWait(TWaitAction action)
{
    return ScopedSetter(&SetNextWaitAction, std::move(action));
}
} // namespace Hooks

#include "platform/system/CrashReporter.h"

#include "platform/base/LastWords.h"

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <cxxabi.h>
#include <exception>
#include <execinfo.h>
#include <initializer_list>
#include <typeinfo>
#include <unistd.h>

namespace {
constexpr int kFrames = 64;
// Room for the handler when the crash was a stack overflow.
alignas(16) char altStack[64 * 1024];

// Async-signal-safe output: write(2) only, no allocation, no stdio.
void say(const char* text) { (void)!write(STDERR_FILENO, text, strlen(text)); }

void sayNumber(long n)
{
    char buf[24];
    int i = sizeof buf;
    buf[--i] = '\0';
    const bool negative = n < 0;
    unsigned long u = negative ? 0UL - static_cast<unsigned long>(n) : static_cast<unsigned long>(n);
    do {
        buf[--i] = char('0' + u % 10);
        u /= 10;
    } while (u && i > 1);
    if (negative)
        buf[--i] = '-';
    say(buf + i);
}

void sayBacktrace()
{
    void* frames[kFrames];
    const int n = backtrace(frames, kFrames);
    say("Backtrace:\n");
    backtrace_symbols_fd(frames, n, STDERR_FILENO);
}

const char* signalName(int sig)
{
    switch (sig) {
    case SIGSEGV: return "SIGSEGV (invalid memory access)";
    case SIGABRT: return "SIGABRT (aborted)";
    case SIGBUS: return "SIGBUS (bus error)";
    case SIGFPE: return "SIGFPE (arithmetic error)";
    case SIGILL: return "SIGILL (illegal instruction)";
    default: return "unknown signal";
    }
}

void onFatalSignal(int sig, siginfo_t* info, void*)
{
    say("\ndialmira: crashed: fatal signal ");
    sayNumber(sig);
    say(", ");
    say(signalName(sig));
    if (sig == SIGSEGV || sig == SIGBUS) {
        say(" at address 0x");
        char hex[2 * sizeof(void*) + 1];
        auto addr = reinterpret_cast<unsigned long>(info ? info->si_addr : nullptr);
        for (int i = int(sizeof hex) - 2; i >= 0; --i, addr >>= 4)
            hex[i] = "0123456789abcdef"[addr & 0xF];
        hex[sizeof hex - 1] = '\0';
        say(hex);
    }
    say("\n");
    sayBacktrace();
    say("dialmira: end of the crash report\n");
    // After the report, which they cannot spoil: they only write and remove
    // what was prepared for them, and skip whatever the crash caught in the
    // middle of a change.
    LastWords::Say();
    _exit(128 + sig);
}

void onTerminate()
{
    // Not in signal context: the exception may be inspected.
    say("\ndialmira: crashed: ");
    if (std::exception_ptr current = std::current_exception()) {
        say("unhandled exception");
        if (const std::type_info* type = abi::__cxa_current_exception_type()) {
            say(" of type ");
            int status = 0;
            char* readable = abi::__cxa_demangle(type->name(), nullptr, nullptr, &status);
            say(status == 0 && readable ? readable : type->name());
            std::free(readable);
        }
        try {
            std::rethrow_exception(current);
        } catch (const std::exception& e) {
            say(": ");
            say(e.what());
        } catch (...) {
        }
    } else {
        say("std::terminate called without an exception");
    }
    say("\n");
    sayBacktrace();
    say("dialmira: end of the crash report\n");
    LastWords::Say();
    _exit(CrashExitTerminate);
}
} // namespace

void InstallCrashReporter()
{
    // The first backtrace() loads the unwinder, which allocates: do it now,
    // not inside a signal handler.
    void* warmUp[1];
    (void)backtrace(warmUp, 1);

    stack_t stack{};
    stack.ss_sp = altStack;
    stack.ss_size = sizeof altStack;
    sigaltstack(&stack, nullptr);

    struct sigaction action { };
    action.sa_sigaction = onFatalSignal;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_RESETHAND;
    sigemptyset(&action.sa_mask);
    for (int sig : {SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL})
        sigaction(sig, &action, nullptr);

    std::set_terminate(onTerminate);
}

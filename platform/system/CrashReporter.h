#pragma once
// Crash reporter: on a fatal signal (SIGSEGV, SIGABRT, SIGBUS, SIGFPE,
// SIGILL) or an exception that escapes everything (std::terminate) it writes
// a short report, what happened and a backtrace, to standard error, says
// the last words (platform/base/LastWords.h) and ends the program with a
// non-zero exit status. Installed once at start.

// Installs the handlers; safe to call more than once.
void InstallCrashReporter();

// Exit statuses: 128 + the signal number for a fatal signal, and this one
// for an escaped exception.
constexpr int CrashExitTerminate = 134;

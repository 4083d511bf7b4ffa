#pragma once
// Typed errors raised by our own layers, and the guard that keeps every
// escaped error away from Qt's event loop.

#include <QString>
#include <exception>
#include <functional>
#include <string>
#include <utility>

// Base of every error our code raises; carries the text the user is shown.
class Exception : public std::exception {
public:
    explicit Exception(QString message) : message_(std::move(message)), utf8_(message_.toStdString()) { }
    const QString& Message() const { return message_; }
    const char* what() const noexcept override { return utf8_.c_str(); }

private:
    QString message_;
    std::string utf8_;
};

// Serial platform failures ("ie_BadId - ...", "ie_Open - ...", ...).
class EComPort : public Exception {
    using Exception::Exception;
};
// Settings file failures ("Unable to write to %s").
class EIniFileException : public Exception {
    using Exception::Exception;
};
// Printer failures ("tbPrintStrings: the supplied margins are too large, ...").
class EPrinter : public Exception {
    using Exception::Exception;
};
// A failed assertion of a routine's precondition.
class EAssertionFailed : public Exception {
    using Exception::Exception;
};

// The application-wide error handler: shows an escaped error to the user.
// How it is shown is the presenter's business: the default writes it on
// standard error, all that a program without a display can do; the main
// window installs a message box (platform/window/ErrorBox.h). Tests
// install a sink, which takes every error in the presenter's place.
namespace ErrorHandler {
using Sink = std::function<void(const QString& message)>;
Sink SetPresenter(Sink presenter); // empty: standard error again; returns the one before
Sink SetSink(Sink sink);           // empty: the presenter again; returns the one before
void Report(const QString& message);
void ReportCurrentException(); // call from inside a catch block
// The default presenter: the message on standard error, as every line
// for the user there is written (StandardError.h).
void WriteToStandardError(const QString& message);
} // namespace ErrorHandler

// Runs fn; an exception that escapes it is handed to the error handler and
// the rest of fn is skipped. Returns true when fn ran to its end. A template,
// so that guarding a handler that runs for every received line wraps nothing
// on the heap.
template <typename Fn> bool Guarded(Fn&& fn)
{
    try {
        std::forward<Fn>(fn)();
        return true;
    } catch (...) {
        ErrorHandler::ReportCurrentException();
        return false;
    }
}

/*
 * Keeps the presenter and the sink as function-local statics, so each exists on first use whatever
 * the order of static initialisation; Report prefers the sink, then the presenter, then standard
 * error.
 */
#include "platform/base/Errors.h"

#include "platform/base/StandardError.h"

#include <utility>

namespace {
ErrorHandler::Sink& presenter()
{
    static ErrorHandler::Sink p;
    return p;
}

ErrorHandler::Sink& sink()
{
    static ErrorHandler::Sink s;
    return s;
}
} // namespace

ErrorHandler::Sink ErrorHandler::SetPresenter(Sink p) { return std::exchange(presenter(), std::move(p)); }

ErrorHandler::Sink ErrorHandler::SetSink(Sink s) { return std::exchange(sink(), std::move(s)); }

void ErrorHandler::Report(const QString& message)
{
    if (sink())
        sink()(message);
    else if (presenter())
        presenter()(message);
    else
        WriteToStandardError(message);
}

void ErrorHandler::WriteToStandardError(const QString& message) { SayOnStandardError(message); }

void ErrorHandler::ReportCurrentException()
{
    try {
        // Rethrows the exception being handled so that the catch clauses can sort it by type; with
        // none being handled, std::terminate is called.
        throw;
    } catch (const Exception& e) {
        Report(e.Message());
    } catch (const std::exception& e) {
        Report(QString::fromLocal8Bit(e.what()));
    } catch (...) {
        Report(QStringLiteral("Unknown error"));
    }
}

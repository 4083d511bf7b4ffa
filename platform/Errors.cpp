#include "platform/Errors.h"

#include <QApplication>
#include <QMessageBox>

namespace {
ErrorHandler::Sink& sink()
{
    static ErrorHandler::Sink s;
    return s;
}
}

void ErrorHandler::SetSink(Sink s) { sink() = std::move(s); }

void ErrorHandler::Report(const QString& message)
{
    if (sink()) {
        sink()(message);
        return;
    }
    QMessageBox box(QMessageBox::Critical, QApplication::applicationName(), message, QMessageBox::Ok,
                    QApplication::activeWindow());
    box.exec();
}

void ErrorHandler::ReportCurrentException()
{
    try {
        throw;
    } catch (const Exception& e) {
        Report(e.Message());
    } catch (const std::exception& e) {
        Report(QString::fromLocal8Bit(e.what()));
    } catch (...) {
        Report(QStringLiteral("Unknown error"));
    }
}

bool Guarded(const std::function<void()>& fn)
{
    try {
        fn();
        return true;
    } catch (...) {
        ErrorHandler::ReportCurrentException();
        return false;
    }
}

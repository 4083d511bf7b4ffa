#include "platform/base/Errors.h"

#include "platform/base/MainForm.h"

#include <QApplication>
#include <QMessageBox>

#include <cstdio>
#include <utility>

namespace {
ErrorHandler::Sink& sink()
{
    static ErrorHandler::Sink s;
    return s;
}
} // namespace

ErrorHandler::Sink ErrorHandler::SetSink(Sink s) { return std::exchange(sink(), std::move(s)); }

void ErrorHandler::Report(const QString& message)
{
    if (sink()) {
        sink()(message);
        return;
    }
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) {
        // No window system to show a box on: say it where it can be read.
        fprintf(stderr, "%s\n", message.toLocal8Bit().constData());
        return;
    }
    // Over the window the user is working in (a dialog, say), else the main window.
    QWidget* parent = QApplication::activeWindow();
    if (!parent)
        parent = MainForm();
    QMessageBox box(QMessageBox::Critical, QApplication::applicationName(), message, QMessageBox::Ok, parent);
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

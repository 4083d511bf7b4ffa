#include "platform/window/ErrorBox.h"

#include "platform/base/Errors.h"
#include "platform/window/MainForm.h"

#include <QApplication>
#include <QMessageBox>

namespace {
void showErrorBox(const QString& message)
{
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) {
        ErrorHandler::WriteToStandardError(message);
        return;
    }
    QWidget* parent = QApplication::activeWindow();
    if (!parent)
        parent = MainForm();
    QMessageBox box(QMessageBox::Critical, QApplication::applicationName(), message, QMessageBox::Ok, parent);
    box.exec();
}
} // namespace

void InstallErrorBox() { ErrorHandler::SetPresenter(showErrorBox); }

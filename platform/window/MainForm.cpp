#include "platform/window/MainForm.h"

#include <QPointer>
#include <QWidget>

namespace {
QPointer<QWidget> mainForm;
}

QWidget* MainForm() { return mainForm; }

void SetMainForm(QWidget* form) { mainForm = form; }

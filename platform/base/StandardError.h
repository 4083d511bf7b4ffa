#pragma once
// One line for the user on standard error, for what has no window to be
// shown in (the command line, a start that stops before the window) or is
// not worth a box (a network sender turned away): "dialmira: TEXT".

#include <QString>

void SayOnStandardError(const QString& text);

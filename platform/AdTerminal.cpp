#include "platform/AdTerminal.h"

// Placeholder: the full terminal pane replaces this file.
TAdTerminal::TAdTerminal(QWidget* parent) : QWidget(parent) {}
TAdTerminal::~TAdTerminal() = default;
void TAdTerminal::WriteString(const QByteArray&) {}
void TAdTerminal::SetColor(const QColor& c) { color_ = c; update(); }
void TAdTerminal::SetFontColor(const QColor& c) { fontColor_ = c; update(); }

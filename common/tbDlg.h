#pragma once
// tbDlg: small dialogs built in code, sized from the character base of their
// font so that they scale with the font and the screen.

#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>

class QFont;

// Windows' MulDiv: a * b / c in 64 bits, rounded to the nearest integer with
// halves away from zero; -1 when c is 0.
int MulDiv(int a, int b, int c);

// Pixel positions of the input query dialog's parts for a character base
// (average character width, character height).
struct TInputQueryLayout {
    QSize client;
    QPoint label;
    QPoint field;
    int fieldWidth = 0;
    QSize button;
    int buttonTop = 0;
    int okLeft = 0;
    int cancelLeft = 0;
};
TInputQueryLayout InputQueryLayout(int baseWidth, int baseHeight);

// Character base of a font: the width of "A".."Z" "a".."z" divided by 52
// (truncated) and the height of that text.
QSize CharacterBase(const QFont& font);

// The dialog's font: the stand-in for 8-point "MS Sans Serif", same pixel height.
QFont DialogFont();

// Where a dialog of the given outer size goes: at (x, y), or centred over
// ownerFrame when x or y is negative, each coordinate raised to 0.
QPoint InputQueryPosition(int x, int y, const QRect& ownerFrame, const QSize& dialogSize);

// Asks for one line of text. OK copies the field into value and returns true;
// Enter acts as OK; Esc and the close box cancel and leave value alone.
// x or y negative centres the dialog over the main window.
bool InputQueryDlg(const QString& caption, const QString& prompt, int x, int y, QString& value);

#pragma once
// What the terminal pane makes of its rows as text, without any widget: the
// text of a selection, as it goes to the clipboard, and the search of the
// scroll-back. A received line longer than a row fills several; these count
// it as one line, the rows that continue it joined to it.

#include "platform/widgets/TerminalBuffer.h"

#include <QString>

#include <compare>
#include <optional>

// A place between two cells: a row by its number (FirstRowNumber() counts
// them) and a column from 0 to Columns.
struct TTerminalPoint {
    long long Row = 0;
    int Column = 0;
    friend auto operator<=>(const TTerminalPoint&, const TTerminalPoint&) = default;
};

// The cells from Begin up to End, End's own cell excluded.
struct TTerminalRange {
    TTerminalPoint Begin;
    TTerminalPoint End;
    bool Empty() const { return !(Begin < End); }
    friend bool operator==(const TTerminalRange&, const TTerminalRange&) = default;
};

namespace TerminalText {
// Columns of the time in front of each row in the time view, its blank
// included: "14:03:07.123 ".
constexpr int kTimeColumns = 13;

// A row as drawn: Windows-1252, control points as blanks.
QString RowText(QByteArrayView row);
// The local time of the day, to the millisecond: "14:03:07.123".
QString TimeText(qint64 epochMs);

// The text of range (bounded to the rows held): one line for each received
// line, blanks at its end cut, lines separated by LF. With times, each line
// that begins within the range begins with its time and a blank.
QString Selected(const TTerminalBuffer& buffer, TTerminalRange range, bool times);
// Everything held, from the first row to the cursor.
TTerminalRange Whole(const TTerminalBuffer& buffer);

// The next place text occurs, without regard to case: the first that
// begins after from, or with backwards the last that begins before it; the
// search goes round the end once. Nothing when the text is empty or not
// held.
std::optional<TTerminalRange> Find(const TTerminalBuffer& buffer, const QString& text, TTerminalPoint from,
                                   bool backwards);
} // namespace TerminalText

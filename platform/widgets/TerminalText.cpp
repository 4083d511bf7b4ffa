#include "platform/widgets/TerminalText.h"

#include "platform/base/Cp1252.h"

#include <QDateTime>

#include <algorithm>

namespace {
constexpr int kColumns = TTerminalBuffer::Columns;

// The received line that holds row index: its first and its last row.
struct TLine {
    int first;
    int last;
};

TLine lineAt(const TTerminalBuffer& b, int index)
{
    TLine line{index, index};
    while (line.first > 0 && b.RowContinues(line.first))
        --line.first;
    while (line.last + 1 < b.RowCount() && b.RowContinues(line.last + 1))
        ++line.last;
    return line;
}

QString lineText(const TTerminalBuffer& b, TLine line)
{
    QString text;
    text.reserve((line.last - line.first + 1) * kColumns);
    for (int r = line.first; r <= line.last; ++r)
        text += TerminalText::RowText(b.Row(r));
    return text;
}

TTerminalPoint pointIn(const TTerminalBuffer& b, TLine line, qsizetype offset)
{
    // Every row of a line but its last is full, so offsets map to rows by division.
    return {b.FirstRowNumber() + line.first + offset / kColumns, int(offset % kColumns)};
}

QString cutTrailingBlanks(QString text)
{
    qsizetype n = text.size();
    while (n > 0 && text[n - 1] == u' ')
        --n;
    text.truncate(n);
    return text;
}
} // namespace

QString TerminalText::RowText(QByteArrayView row)
{
    QString text = Cp1252::ToUnicode(row);
    for (QChar& c : text)
        if (c.category() == QChar::Other_Control)
            c = QLatin1Char(' ');
    return text;
}

QString TerminalText::TimeText(qint64 epochMs)
{
    return QDateTime::fromMSecsSinceEpoch(epochMs).toString(QStringLiteral("HH:mm:ss.zzz"));
}

TTerminalRange TerminalText::Whole(const TTerminalBuffer& b)
{
    const long long first = b.FirstRowNumber();
    const int screenTop = b.RowCount() - TTerminalBuffer::ScreenRows;
    return {{first, 0}, {first + screenTop + b.CursorRow(), std::min(b.CursorColumn(), kColumns)}};
}

QString TerminalText::Selected(const TTerminalBuffer& b, TTerminalRange range, bool times)
{
    const long long first = b.FirstRowNumber();
    const TTerminalPoint held{first, 0}, end = Whole(b).End;
    range.Begin = std::clamp(range.Begin, held, end);
    range.End = std::clamp(range.End, held, end);
    if (range.Empty())
        return {};
    QStringList lines;
    QString line;
    for (long long n = range.Begin.Row; n <= range.End.Row; ++n) {
        const int index = int(n - first);
        const int from = n == range.Begin.Row ? range.Begin.Column : 0;
        const int to = n == range.End.Row ? range.End.Column : kColumns;
        if (n > range.Begin.Row && !b.RowContinues(index)) {
            lines << cutTrailingBlanks(line);
            line.clear();
        }
        if (times && !b.RowContinues(index) && from == 0)
            line += (b.RowTime(index) ? TimeText(b.RowTime(index)) : QString(kTimeColumns - 1, u' ')) + u' ';
        line += RowText(b.Row(index)).mid(from, to - from);
    }
    lines << cutTrailingBlanks(line);
    return lines.join(u'\n');
}

std::optional<TTerminalRange> TerminalText::Find(const TTerminalBuffer& b, const QString& text, TTerminalPoint from,
                                                 bool backwards)
{
    if (text.isEmpty() || b.RowCount() == 0)
        return std::nullopt;
    const long long first = b.FirstRowNumber();
    const int rows = b.RowCount();
    const int start = int(std::clamp<long long>(from.Row - first, 0, rows - 1));
    // Lines from the one that holds from, in the direction of the search and
    // round the end, back to that line again (which then counts whole).
    TLine line = lineAt(b, start);
    for (int seen = 0; seen <= rows; ++seen) {
        const QString haystack = lineText(b, line);
        const bool atStart = seen == 0, again = seen > 0 && line.first <= start && start <= line.last;
        qsizetype at = -1;
        if (!backwards) {
            at = haystack.indexOf(text, 0, Qt::CaseInsensitive);
            while (at >= 0 && atStart && !(from < pointIn(b, line, at)))
                at = haystack.indexOf(text, at + 1, Qt::CaseInsensitive);
        } else {
            at = haystack.lastIndexOf(text, -1, Qt::CaseInsensitive);
            while (at >= 0 && atStart && !(pointIn(b, line, at) < from))
                at = at > 0 ? haystack.lastIndexOf(text, at - 1, Qt::CaseInsensitive) : -1;
        }
        if (at >= 0)
            return TTerminalRange{pointIn(b, line, at), pointIn(b, line, at + text.size())};
        if (again)
            break;
        if (!backwards)
            line = lineAt(b, line.last + 1 < rows ? line.last + 1 : 0);
        else
            line = lineAt(b, line.first > 0 ? line.first - 1 : rows - 1);
        seen += line.last - line.first; // the rows of a joined line count once each
    }
    return std::nullopt;
}

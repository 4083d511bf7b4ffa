#pragma once
// The screen and scroll-back of the terminal pane, without any widget:
// a ring of rows holding the bytes written, and the byte rules that move the
// cursor. Writing costs time linear in the bytes written and never more
// memory than the ring.

#include <QByteArrayView>

#include <vector>

class TTerminalBuffer {
public:
    static constexpr int Columns = 65;
    static constexpr int ScreenRows = 17;
    static constexpr int Capacity = 200; // rows held in all, screen included

    TTerminalBuffer();

    // Applies the bytes; returns how many BEL bytes they held.
    int Write(QByteArrayView bytes);

    // Rows held, oldest first; the last ScreenRows of them are the screen.
    int RowCount() const { return count_; }
    QByteArrayView Row(int index) const;
    QByteArrayView ScreenRow(int row) const { return Row(count_ - ScreenRows + row); }

    // Cursor on the screen, 0-based. The column is Columns after a row has
    // been filled: the next character then continues on the next row.
    int CursorRow() const { return row_; }
    int CursorColumn() const { return col_; }

    // Rows that have scrolled up since the start (keeps counting once the
    // ring is full, so a view can tell how far the text moved).
    long long ScrolledRows() const { return scrolled_; }

    void Clear();

private:
    // The ring slot of a row: index is below Capacity, and so is first_.
    int Slot(int index) const { return first_ + index < Capacity ? first_ + index : first_ + index - Capacity; }
    char* RowData(int index) { return &cells_[size_t(Slot(index)) * Columns]; }
    void LineFeed();

    std::vector<char> cells_;
    int first_ = 0; // ring slot of the oldest row
    int count_ = ScreenRows;
    int row_ = 0;
    int col_ = 0;
    long long scrolled_ = 0;
};

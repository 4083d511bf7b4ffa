#pragma once
// The screen and scroll-back of the terminal pane, without any widget:
// a ring of rows holding the bytes written, and the byte rules that move the
// cursor. Writing costs time linear in the bytes written and never more
// memory than the ring.
//
// Besides the cells, each row keeps when its first text was written and
// whether it continues the row before it (a row that filled up), and the
// buffer keeps the bytes last written, as many as its rows can show. From
// those it draws the rows again when the view changes: the escaped view
// shows every byte that is not plain text as the capture file writes it
// (\x01, \t, \xE9, \\) instead of applying or hiding it, a CR LF still
// ending its row; a new scroll-back length keeps the newest rows.

#include <QByteArrayView>

#include <deque>
#include <vector>

class TTerminalBuffer {
public:
    static constexpr int Columns = 65;
    static constexpr int ScreenRows = 17;
    // Rows held in all, screen included: the default, and the bounds of
    // what can be asked for.
    static constexpr int DefaultCapacity = 200;
    static constexpr int MinCapacity = ScreenRows;
    static constexpr int MaxCapacity = 100000;

    explicit TTerminalBuffer(int capacity = DefaultCapacity);

    // A capacity within the bounds.
    static int BoundedCapacity(int rows);
    int Capacity() const { return capacity_; }
    // Draws the rows anew with the new capacity (bounded), keeping the
    // newest. Unchanged capacity: nothing happens.
    void SetCapacity(int rows);

    // Applies the bytes, which arrived at timeMs (milliseconds since the
    // epoch; rows begun by them carry it); returns how many BEL bytes they
    // held (none in the escaped view, where BEL shows as \x07).
    int Write(QByteArrayView bytes, qint64 timeMs = 0);

    bool Escaped() const { return escaped_; }
    // Draws the rows anew in the escaped or the plain view.
    void SetEscaped(bool on);

    // Rows held, oldest first; the last ScreenRows of them are the screen.
    int RowCount() const { return count_; }
    QByteArrayView Row(int index) const;
    QByteArrayView ScreenRow(int row) const { return Row(count_ - ScreenRows + row); }
    // When the row's first text was written; 0 for a row without text.
    qint64 RowTime(int index) const { return info_[size_t(Slot(index))].time; }
    // The row carries on the text of the row before it: that one filled up.
    bool RowContinues(int index) const { return info_[size_t(Slot(index))].continues; }

    // Cursor on the screen, 0-based. The column is Columns after a row has
    // been filled: the next character then continues on the next row.
    int CursorRow() const { return row_; }
    int CursorColumn() const { return col_; }

    // Rows that have scrolled up since the start or the last redraw (keeps
    // counting once the ring is full, so a view can tell how far the text
    // moved).
    long long ScrolledRows() const { return scrolled_; }
    // The number of Row(0), counted like ScrolledRows: a row keeps its
    // number while the rows move up, so a selection can hold on to it.
    long long FirstRowNumber() const { return scrolled_ + ScreenRows - count_; }

    void Clear();

private:
    struct TRowInfo {
        qint64 time = 0;
        qint64 source = -1; // offset in the written bytes of the byte that began its text
        bool continues = false;
    };
    // From which written byte on the writes carried a time.
    struct TStamp {
        qint64 source;
        qint64 time;
    };

    // The ring slot of a row: index is below capacity_, and so is first_.
    int Slot(int index) const { return first_ + index < capacity_ ? first_ + index : first_ + index - capacity_; }
    char* RowData(int index) { return &cells_[size_t(Slot(index)) * Columns]; }
    TRowInfo& CursorInfo() { return info_[size_t(Slot(count_ - ScreenRows + row_))]; }
    void Reset(int capacity);
    void LineFeed();
    // Text at the cursor, wrapping at the last column; source is the offset
    // of the written byte it stands for.
    void PutText(const char* text, int length, qint64 source);
    int ApplyPlain(QByteArrayView bytes, qint64 source);
    void ApplyEscaped(QByteArrayView bytes, qint64 source);
    void Stamp(qint64 source);
    void Log(QByteArrayView bytes);
    void Redraw(int capacity, bool escaped);

    int capacity_ = DefaultCapacity;
    std::vector<char> cells_;
    std::vector<TRowInfo> info_;
    int first_ = 0; // ring slot of the oldest row
    int count_ = ScreenRows;
    int row_ = 0;
    int col_ = 0;
    long long scrolled_ = 0;
    bool escaped_ = false;
    bool stamped_ = false;   // the cursor's row has its time
    bool pendingCR_ = false; // escaped view: a CR waits to see whether LF follows
    qint64 writeTime_ = 0;   // of the bytes being applied
    // The times of the bytes in the log, one entry where the time changed,
    // at most kStampsPerRow a row held: the rows drawn anew look their
    // times up in it (beyond it they have none).
    std::deque<TStamp> stamps_;
    bool redrawing_ = false;
    size_t nextStamp_ = 0;

    // The bytes written last, a ring of logCapacity_ bytes: those from
    // logStart_ to logged_ (offsets counted over everything written).
    std::vector<char> log_;
    qint64 logStart_ = 0;
    qint64 logged_ = 0;
    bool logAtRowStart_ = true; // the log's first byte began a row (nothing was dropped from it)
};

#pragma once
// Appends received lines to a capture file, one text line each
// (CaptureFormat.h), stamped with the local time they were handed over.
//
// Lines gather in a buffer and reach the file at most a second after they
// came, sooner when the buffer fills, and at Close. A line handed over is
// never waited for: the timer runs only while something is buffered, and
// one write of at most the buffer's size is all a line can cost. When the
// file cannot be written, the capture stops and says so once; the program
// goes on.
//
// Should the process end without closing the writer (exit() inside a
// library, a second stop signal, a crash), the lines still buffered are
// written as its last word (platform/base/LastWords.h), unless the end
// caught the writer in the middle of changing its buffer.
//
// The same writer keeps the group stream of --groups-out: lines of text
// appended as they are (AppendLine), the same way.

#include "capture/CaptureFormat.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QObject>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>

class QTimer;

class TCaptureWriter : public QObject {
    Q_OBJECT
public:
    static constexpr int kFlushIntervalMs = 1000;
    // Bytes of capture text held before they are written at once.
    static constexpr qsizetype kBufferLimit = 64 * 1024;
    using TClock = std::function<TCaptureTime()>;

    // What the file holds: received lines (Append) or the group stream
    // (AppendLine). Only the message that says it stopped differs.
    enum class TContent { Capture, GroupStream };

    // Opens a regular file for appending, made if it is missing; nullptr
    // and the reason when it cannot be, or when another writer (another
    // run) has it open: one capture file has one writer at a time.
    static std::unique_ptr<TCaptureWriter> Open(const QString& path, QString& error,
                                                TContent content = TContent::Capture);
    ~TCaptureWriter() override;

    // Records one line as handed over from port COMn.
    void Append(quint16 port, const QByteArray& data);
    // Appends one line of text as it is, and an LF.
    void AppendLine(QByteArrayView line);
    // Writes what the buffer holds.
    void Flush();
    // Flushes and closes the file; nothing more is captured.
    void Close();

    bool Capturing() const { return fd_ >= 0; }
    const QString& Path() const { return path_; }

    // Tests step time: a shorter flush interval, a clock of their own.
    void SetFlushInterval(int ms) { flushIntervalMs_ = ms; }
    int FlushInterval() const { return flushIntervalMs_; }
    void SetClock(TClock clock) { clock_ = std::move(clock); }
    // Whether lines wait in the buffer for the flush timer.
    bool FlushPending() const;

signals:
    // The file could not be written and the capture has stopped. Sent once;
    // message says which file and why.
    void Failed(const QString& message);

private:
    TCaptureWriter(int fd, QString path, bool endsMidLine, TContent content);
    // With the writer held, after an append: what was appended goes out at
    // once when the buffer is full, else within the flush interval; then
    // the writer is released.
    void Appended();
    // The buffer and the file are the UI thread's while it holds them and
    // the last word's once it has taken them; neither waits for the other.
    bool Hold();
    void Release();
    // With the writer held; a failure's message, or empty.
    QString WriteOut();
    void Shut();
    bool FollowPath(QString& failure);
    bool WriteAll(const QByteArray& bytes);
    QString Failure(const QString& reason);
    static void LastWord(void* writer) noexcept;

    enum : int { kFree, kHeld, kTaken };
    std::atomic<int> use_{kFree};
    int lastWord_ = 0;
    int fd_;
    QString path_;
    TContent content_;
    QByteArray buffer_;
    QTimer* timer_;
    int flushIntervalMs_ = kFlushIntervalMs;
    TClock clock_;
};

// The local time now, as capture lines are stamped.
TCaptureTime LocalTimeNow();

/*
 * Reads a capture file one text line at a time through a buffer filled in 64 KiB chunks. Each call
 * to Next hands back a received line, a malformed line with its reason, or an entry marking the
 * end. Next skips a UTF-8 byte order mark once, counts every text line (comments too) for
 * LineNumber, and feeds each line's bytes to a fresh TCaptureLineParser as they arrive. Fill drops
 * consumed bytes before each read, so a very long text line needs about one chunk of text in
 * memory besides the parsed bytes. A read error ends the sequence with a ReadError entry.
 */
#include "capture/CaptureReader.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
constexpr qint64 kChunk = 64 * 1024;

QString lastSystemError() { return QString::fromLocal8Bit(std::strerror(errno)); }
} // namespace

TCaptureReader::TCaptureReader(std::unique_ptr<QIODevice> source) : source_(std::move(source)) { }

TCaptureReader::~TCaptureReader() = default;

std::unique_ptr<TCaptureReader> TCaptureReader::Open(const QString& path, QString& error)
{
    // Without O_NONBLOCK a FIFO would hold the program until a writer comes;
    // it is refused below like anything else that is not a plain file.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        error = lastSystemError();
        return nullptr;
    }
    struct stat st = {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        // If fstat fails, st stays zeroed, so the message given is that it is not a regular file.
        error = S_ISDIR(st.st_mode) ? QStringLiteral("it is a folder") : QStringLiteral("it is not a regular file");
        ::close(fd);
        return nullptr;
    }
    auto file = std::make_unique<QFile>();
    // Once the QFile is open, AutoCloseHandle hands the descriptor to it; on failure the
    // descriptor is closed here.
    if (!file->open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        error = file->errorString();
        ::close(fd);
        return nullptr;
    }
    return std::make_unique<TCaptureReader>(std::move(file));
}

TCaptureReader::TEntry TCaptureReader::Next()
{
    if (!started_) {
        started_ = true;
        // Peek returns each byte as 0 to 255, so these three compare directly; they are skipped
        // only at the start of the file.
        if (Peek(0) == 0xEF && Peek(1) == 0xBB && Peek(2) == 0xBF)
            start_ += 3;
    }
    for (;;) {
        const int first = Peek(0);
        if (first < 0)
            break;
        ++lineNumber_;
        // Empty text lines and comments stand for no line.
        if (first == '\n' || first == '#' || (first == '\r' && (Peek(1) == '\n' || Peek(1) < 0))) {
            SkipLine();
            continue;
        }
        TCaptureLineParser parser;
        bool wellFormed = true;
        for (;;) {
            const qsizetype lf = buffer_.indexOf('\n', start_);
            const qsizetype end = lf >= 0 ? lf : buffer_.size();
            // After the parser has refused the line, the rest up to the LF is still consumed
            // unread, so the next call starts on the next text line.
            if (wellFormed)
                wellFormed = parser.Feed(QByteArrayView(buffer_).sliced(start_, end - start_));
            start_ = lf >= 0 ? lf + 1 : end;
            if (lf >= 0 || !Fill())
                break;
        }
        // A read error drops the partly read line, and the error entry follows.
        if (!readError_.isEmpty())
            break;
        TCaptureParse parsed = parser.Finish();
        TEntry entry;
        entry.LineNumber = lineNumber_;
        if (parsed.Ok) {
            entry.Kind = TEntry::TKind::Line;
            entry.Line = std::move(parsed.Line);
        } else {
            entry.Kind = TEntry::TKind::Malformed;
            entry.Error = std::move(parsed.Error);
        }
        return entry;
    }
    TEntry end;
    end.LineNumber = lineNumber_;
    if (!readError_.isEmpty()) {
        end.Kind = TEntry::TKind::ReadError;
        end.Error = readError_;
    }
    return end;
}

int TCaptureReader::Peek(qsizetype offset)
{
    while (buffer_.size() - start_ <= offset)
        if (!Fill())
            return -1;
    return static_cast<unsigned char>(buffer_[start_ + offset]);
}

void TCaptureReader::SkipLine()
{
    for (;;) {
        const qsizetype lf = buffer_.indexOf('\n', start_);
        start_ = lf >= 0 ? lf + 1 : buffer_.size();
        if (lf >= 0 || !Fill())
            return;
    }
}

bool TCaptureReader::Fill()
{
    if (atEnd_)
        return false;
    // Drops the bytes before start_, which are already consumed.
    buffer_.remove(0, start_);
    start_ = 0;
    const qsizetype old = buffer_.size();
    buffer_.resize(old + kChunk);
    const qint64 got = source_->read(buffer_.data() + old, kChunk);
    buffer_.resize(old + qMax<qint64>(got, 0));
    if (got < 0)
        readError_ = source_->errorString().isEmpty() ? QStringLiteral("read error") : source_->errorString();
    // A read of zero (end of file) and an error both end reading; later calls return false at
    // once.
    atEnd_ = got <= 0;
    return !atEnd_;
}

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
        error = S_ISDIR(st.st_mode) ? QStringLiteral("it is a folder") : QStringLiteral("it is not a regular file");
        ::close(fd);
        return nullptr;
    }
    auto file = std::make_unique<QFile>();
    if (!file->open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        error = file->errorString();
        ::close(fd);
        return nullptr;
    }
    return std::make_unique<TCaptureReader>(std::move(file));
}

TCaptureReader::TEntry TCaptureReader::Next()
{
    QByteArray text;
    bool tooLong = false;
    while (NextTextLine(text, tooLong)) {
        TEntry entry;
        entry.LineNumber = lineNumber_;
        if (tooLong) {
            entry.Kind = TEntry::TKind::Malformed;
            entry.Error = QStringLiteral("longer than %1 bytes").arg(kMaxLineLength);
            return entry;
        }
        if (IsCaptureComment(text))
            continue;
        TCaptureParse parsed = ParseCaptureLine(text);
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

bool TCaptureReader::NextTextLine(QByteArray& line, bool& tooLong)
{
    tooLong = false;
    qsizetype searched = 0; // bytes after start_ known to hold no LF
    for (;;) {
        const qsizetype lf = buffer_.indexOf('\n', start_ + searched);
        if (lf >= 0) {
            tooLong = tooLong || lf - start_ > kMaxLineLength;
            if (!tooLong)
                line = buffer_.mid(start_, lf - start_);
            start_ = lf + 1;
            ++lineNumber_;
            return true;
        }
        if (buffer_.size() - start_ > kMaxLineLength) {
            // Forget what was read of it; what is left is skipped up to its LF.
            tooLong = true;
            buffer_.clear();
            start_ = 0;
        }
        searched = buffer_.size() - start_;
        if (!Fill()) {
            if (!readError_.isEmpty() || (start_ == buffer_.size() && !tooLong))
                return false;
            // The last text line has no LF.
            tooLong = tooLong || buffer_.size() - start_ > kMaxLineLength;
            if (!tooLong)
                line = buffer_.mid(start_);
            buffer_.clear();
            start_ = 0;
            ++lineNumber_;
            return true;
        }
    }
}

bool TCaptureReader::Fill()
{
    if (atEnd_)
        return false;
    buffer_.remove(0, start_);
    start_ = 0;
    const qsizetype old = buffer_.size();
    buffer_.resize(old + kChunk);
    const qint64 got = source_->read(buffer_.data() + old, kChunk);
    buffer_.resize(old + qMax<qint64>(got, 0));
    if (got < 0)
        readError_ = source_->errorString().isEmpty() ? QStringLiteral("read error") : source_->errorString();
    atEnd_ = got <= 0;
    return !atEnd_;
}

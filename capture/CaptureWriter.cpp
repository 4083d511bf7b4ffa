#include "capture/CaptureWriter.h"

#include "platform/base/LastWords.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QTimer>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace {
QString lastSystemError() { return QString::fromLocal8Bit(std::strerror(errno)); }

QString notRegular(const struct stat& st)
{
    return S_ISDIR(st.st_mode) ? QStringLiteral("it is a folder") : QStringLiteral("it is not a regular file");
}

// Opens path for appending; -1 and the reason when it cannot be opened or
// is no regular file. endsMidLine tells whether the file's last byte is
// other than LF (an earlier run stopped in the middle of a line).
int openForAppend(const QString& path, QString& error, bool& endsMidLine)
{
    const QByteArray name = QFile::encodeName(path);
    struct stat st = {};
    // Looked at first, so that a folder or a FIFO is named as such rather
    // than by the error opening it gives.
    if (::stat(name.constData(), &st) == 0 && !S_ISREG(st.st_mode)) {
        error = notRegular(st);
        return -1;
    }
    // O_NONBLOCK: should a FIFO take the file's place meanwhile, it must not
    // hold the program until a reader comes.
    const int fd = ::open(name.constData(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NONBLOCK, 0666);
    if (fd < 0) {
        error = lastSystemError();
        return -1;
    }
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        error = notRegular(st);
        ::close(fd);
        return -1;
    }
    // Two runs appending to one file would interleave their lines a second
    // apart in time, and the replay of it would jump back and forth: the
    // second is refused. The lock goes with the descriptor, however the run
    // ends. A file system without locks captures all the same.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK) {
        error = QStringLiteral("another Dialmira is capturing to it");
        ::close(fd);
        return -1;
    }
    char last = '\n';
    if (st.st_size > 0) {
        // Opened for writing only; a second descriptor reads the last byte.
        const int reader = ::open(name.constData(), O_RDONLY | O_CLOEXEC);
        if (reader >= 0) {
            if (::pread(reader, &last, 1, st.st_size - 1) != 1)
                last = '\n';
            ::close(reader);
        }
    }
    endsMidLine = last != '\n';
    return fd;
}
} // namespace

TCaptureTime LocalTimeNow()
{
    // The local offset takes a time-zone lookup of some microseconds, more
    // than the rest of a line's capture; it changes only at the turn of a
    // minute (summer time, a zone set anew), so it is looked up once within
    // each minute.
    constexpr qint64 kMinuteMs = 60 * 1000;
    static qint64 minute = std::numeric_limits<qint64>::min();
    static int offsetMinutes = 0;
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    const qint64 thisMinute = now - ((now % kMinuteMs) + kMinuteMs) % kMinuteMs;
    if (thisMinute != minute) {
        minute = thisMinute;
        offsetMinutes = QDateTime::fromMSecsSinceEpoch(now).offsetFromUtc() / 60;
    }
    return {now, offsetMinutes};
}

std::unique_ptr<TCaptureWriter> TCaptureWriter::Open(const QString& path, QString& error, TContent content)
{
    const QString absolute = QFileInfo(path).absoluteFilePath();
    bool endsMidLine = false;
    const int fd = openForAppend(absolute, error, endsMidLine);
    if (fd < 0)
        return nullptr;
    // A file-size limit (ulimit -f) would end the program at the write that
    // crosses it; ignored, that write fails with EFBIG and only the capture
    // stops.
    std::signal(SIGXFSZ, SIG_IGN);
    return std::unique_ptr<TCaptureWriter>(new TCaptureWriter(fd, absolute, endsMidLine, content));
}

TCaptureWriter::TCaptureWriter(int fd, QString path, bool endsMidLine, TContent content)
    : fd_(fd), path_(std::move(path)), content_(content), timer_(new QTimer(this)), clock_(&LocalTimeNow)
{
    // The broken last line of an earlier run stays a line of its own.
    if (endsMidLine)
        buffer_ = "\n";
    timer_->setSingleShot(true);
    // A coarse timer may fire late; the second is a promise.
    timer_->setTimerType(Qt::PreciseTimer);
    connect(timer_, &QTimer::timeout, this, &TCaptureWriter::Flush);
    lastWord_ = LastWords::Add(&TCaptureWriter::LastWord, this);
}

TCaptureWriter::~TCaptureWriter() { Close(); }

bool TCaptureWriter::Hold()
{
    int expected = kFree;
    return use_.compare_exchange_strong(expected, kHeld, std::memory_order_acquire);
}

void TCaptureWriter::Release() { use_.store(kFree, std::memory_order_release); }

void TCaptureWriter::Append(quint16 port, const QByteArray& data)
{
    if (fd_ < 0 || !Hold())
        return;
    buffer_ += FormatCaptureLine({clock_(), port, data});
    Appended();
}

void TCaptureWriter::AppendLine(QByteArrayView line)
{
    if (fd_ < 0 || !Hold())
        return;
    buffer_ += line;
    buffer_ += '\n';
    Appended();
}

void TCaptureWriter::Appended()
{
    QString failure;
    if (buffer_.size() >= kBufferLimit)
        failure = WriteOut();
    else if (!timer_->isActive())
        timer_->start(flushIntervalMs_);
    Release();
    if (!failure.isEmpty())
        emit Failed(failure);
}

void TCaptureWriter::Flush()
{
    if (!Hold())
        return;
    const QString failure = WriteOut();
    Release();
    if (!failure.isEmpty())
        emit Failed(failure);
}

void TCaptureWriter::Close()
{
    if (Hold()) {
        const QString failure = WriteOut();
        Shut();
        Release();
        if (!failure.isEmpty())
            emit Failed(failure);
    }
    LastWords::Withdraw(std::exchange(lastWord_, 0));
}

QString TCaptureWriter::WriteOut()
{
    timer_->stop();
    QString failure;
    if (fd_ < 0 || buffer_.isEmpty() || !FollowPath(failure))
        return failure;
    if (!WriteAll(buffer_))
        return Failure(lastSystemError());
    buffer_.clear();
    return QString();
}

void TCaptureWriter::Shut()
{
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
    buffer_.clear();
    timer_->stop();
}

bool TCaptureWriter::FlushPending() const { return timer_->isActive(); }

// A capture file removed or renamed away (a log rotation, a user starting
// afresh) would swallow every later line unseen; a new file is made at the
// path instead.
bool TCaptureWriter::FollowPath(QString& failure)
{
    struct stat atPath = {}, ours = {};
    if (::fstat(fd_, &ours) == 0 && ::stat(QFile::encodeName(path_).constData(), &atPath) == 0 &&
        atPath.st_dev == ours.st_dev && atPath.st_ino == ours.st_ino)
        return true;
    QString error;
    bool endsMidLine = false;
    const int fd = openForAppend(path_, error, endsMidLine);
    if (fd < 0) {
        failure = Failure(QStringLiteral("the file went away and cannot be made again: %1").arg(error));
        return false;
    }
    ::close(fd_);
    fd_ = fd;
    if (endsMidLine)
        buffer_.prepend('\n');
    return true;
}

bool TCaptureWriter::WriteAll(const QByteArray& bytes)
{
    const char* data = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(fd_, data, size_t(left));
        if (n < 0 && errno == EINTR)
            continue;
        if (n == 0)
            errno = EIO; // nothing written and no reason given
        if (n <= 0)
            return false;
        data += n;
        left -= n;
    }
    return true;
}

// Stops the capture; the message says which file and why.
QString TCaptureWriter::Failure(const QString& reason)
{
    Shut();
    return content_ == TContent::Capture
        ? QStringLiteral("Capture to %1 stopped: %2. Dialmira goes on without capturing.").arg(path_, reason)
        : QStringLiteral("The group stream to %1 stopped: %2. Dialmira goes on without writing it.").arg(path_, reason);
}

// Inside a signal handler or at exit(): write(2) of what the buffer holds,
// and nothing else, and only when no Append or Flush is under way.
void TCaptureWriter::LastWord(void* context) noexcept
{
    auto* writer = static_cast<TCaptureWriter*>(context);
    int expected = kFree;
    if (!writer->use_.compare_exchange_strong(expected, kTaken, std::memory_order_acquire) || writer->fd_ < 0)
        return;
    const char* data = writer->buffer_.constData();
    size_t left = size_t(writer->buffer_.size());
    while (left > 0) {
        const ssize_t n = ::write(writer->fd_, data, left);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        data += n;
        left -= size_t(n);
    }
}

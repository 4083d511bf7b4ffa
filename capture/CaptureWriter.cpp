#include "capture/CaptureWriter.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QTimer>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <sys/stat.h>
#include <unistd.h>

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
}

TCaptureWriter::~TCaptureWriter() { Close(); }

void TCaptureWriter::Append(quint16 port, const QByteArray& data)
{
    if (fd_ < 0)
        return;
    buffer_ += FormatCaptureLine({clock_(), port, data});
    Appended();
}

void TCaptureWriter::AppendLine(QByteArrayView line)
{
    if (fd_ < 0)
        return;
    buffer_ += line;
    buffer_ += '\n';
    Appended();
}

void TCaptureWriter::Appended()
{
    if (buffer_.size() >= kBufferLimit)
        Flush();
    else if (!timer_->isActive())
        timer_->start(flushIntervalMs_);
}

void TCaptureWriter::Flush()
{
    timer_->stop();
    if (fd_ < 0 || buffer_.isEmpty() || !FollowPath())
        return;
    if (!WriteAll(buffer_)) {
        Fail(lastSystemError());
        return;
    }
    buffer_.clear();
}

void TCaptureWriter::Close()
{
    Flush();
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
}

bool TCaptureWriter::FlushPending() const { return timer_->isActive(); }

// A capture file removed or renamed away (a log rotation, a user starting
// afresh) would swallow every later line unseen; a new file is made at the
// path instead.
bool TCaptureWriter::FollowPath()
{
    struct stat atPath = {}, ours = {};
    if (::fstat(fd_, &ours) == 0 && ::stat(QFile::encodeName(path_).constData(), &atPath) == 0 &&
        atPath.st_dev == ours.st_dev && atPath.st_ino == ours.st_ino)
        return true;
    QString error;
    bool endsMidLine = false;
    const int fd = openForAppend(path_, error, endsMidLine);
    if (fd < 0) {
        Fail(QStringLiteral("the file went away and cannot be made again: %1").arg(error));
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

void TCaptureWriter::Fail(const QString& reason)
{
    ::close(fd_);
    fd_ = -1;
    buffer_.clear();
    timer_->stop();
    emit Failed(
        content_ == TContent::Capture
            ? QStringLiteral("Capture to %1 stopped: %2. Dialmira goes on without capturing.").arg(path_, reason)
            : QStringLiteral("The group stream to %1 stopped: %2. Dialmira goes on without writing it.")
                  .arg(path_, reason));
}

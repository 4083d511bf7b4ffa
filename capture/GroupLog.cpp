#include "capture/GroupLog.h"

#include <QFile>

namespace {
constexpr qint64 kChunk = 16 * 1024;
// The start of a file looked at to tell a group log from a capture.
constexpr qint64 kSniffBytes = 64 * 1024;

const QByteArrayView kByteOrderMark("\xEF\xBB\xBF");

bool isDigit(char c) { return c >= '0' && c <= '9'; }
} // namespace

TGroupLogReader::TGroupLogReader(std::unique_ptr<QIODevice> source) : source_(std::move(source)) { }

TGroupLogReader::~TGroupLogReader() = default;

TCaptureReader::TEntry TGroupLogReader::Next()
{
    while (lines_.empty())
        if (!Fill()) {
            TCaptureReader::TEntry end;
            end.LineNumber = lineNumber_;
            if (!readError_.isEmpty()) {
                end.Kind = TCaptureReader::TEntry::TKind::ReadError;
                end.Error = readError_;
            }
            return end;
        }
    TCaptureReader::TEntry entry;
    entry.Kind = TCaptureReader::TEntry::TKind::Line;
    entry.LineNumber = ++lineNumber_;
    entry.Line.Data = std::move(lines_.front());
    lines_.pop_front();
    // A group is due one group's time after the one before; any other line
    // with the group before it.
    const bool group = ReadGroupLine(entry.Line.Data).Kind == TGroupLine::TKind::Group;
    const qint64 slot = group ? groups_++ : qMax<qint64>(groups_ - 1, 0);
    entry.Line.Time.EpochMs = slot * kGroupMsNumerator / kGroupMsDenominator;
    return entry;
}

// Reads the next chunk into lines; false at the end (the last line, if it
// has no line end, is given out first).
bool TGroupLogReader::Fill()
{
    if (atEnd_)
        return false;
    QByteArray chunk(kChunk, Qt::Uninitialized);
    const qint64 got = source_->read(chunk.data(), kChunk);
    if (got <= 0) {
        atEnd_ = true;
        if (got < 0)
            readError_ = source_->errorString().isEmpty() ? QStringLiteral("read error") : source_->errorString();
        else if (splitter_.Pending() > 0)
            splitter_.Feed("\n", 1, [this](QByteArrayView line) { lines_.emplace_back(line.toByteArray()); });
        return !lines_.empty();
    }
    QByteArrayView bytes(chunk.constData(), got);
    if (!started_ && bytes.startsWith(kByteOrderMark))
        bytes = bytes.sliced(kByteOrderMark.size());
    started_ = true;
    splitter_.Feed(bytes.data(), bytes.size(),
                   [this](QByteArrayView line) { lines_.emplace_back(line.toByteArray()); });
    return true;
}

bool LooksLikeGroupLog(QByteArrayView start)
{
    if (start.startsWith(kByteOrderMark))
        start = start.sliced(kByteOrderMark.size());
    while (!start.isEmpty()) {
        qsizetype end = start.indexOf('\n');
        if (end < 0)
            end = start.size();
        QByteArrayView line = start.first(end).trimmed();
        start = start.sliced(qMin(end + 1, start.size()));
        if (line.isEmpty() || line.startsWith('#'))
            continue;
        const bool timeStamp = line.size() >= 5 && isDigit(line[0]) && isDigit(line[1]) && isDigit(line[2]) &&
            isDigit(line[3]) && line[4] == '-';
        return !timeStamp;
    }
    return false;
}

std::unique_ptr<TReplaySource> OpenReplayFile(const QString& path, bool& groupLog, QString& error)
{
    groupLog = false;
    std::unique_ptr<TCaptureReader> capture = TCaptureReader::Open(path, error);
    if (!capture)
        return nullptr;
    // Opened as a capture first, so that whatever cannot be replayed is told
    // the same way; a second look at the start tells the kind.
    QFile look(path);
    if (look.open(QIODevice::ReadOnly) && LooksLikeGroupLog(look.read(kSniffBytes))) {
        auto file = std::make_unique<QFile>(path);
        if (!file->open(QIODevice::ReadOnly)) {
            error = file->errorString();
            return nullptr;
        }
        groupLog = true;
        return std::make_unique<TGroupLogReader>(std::move(file));
    }
    return std::make_unique<TCaptureFileSource>(std::move(capture));
}

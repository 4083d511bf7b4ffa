#include "app/CaptureOptions.h"

#include "app/CommandLine.h"
#include "app/rdsMain.h"
#include "capture/CaptureReplay.h"
#include "capture/CaptureWriter.h"
#include "capture/GroupLog.h"
#include "handover/DataPacket.h"
#include "platform/base/Errors.h"
#include "platform/base/StandardError.h"
#include "platform/serial/port/SerialDevices.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <array>
#include <sys/stat.h>

#include <utility>

namespace {
// Malformed lines reported one by one; a file that is no capture at all
// would otherwise bury the terminal.
constexpr qint64 kMalformedReported = 100;

} // namespace

bool SameCaptureFile(const QString& a, const QString& b)
{
    const auto absolute = [](const QString& path) { return QDir::cleanPath(QFileInfo(path).absoluteFilePath()); };
    if (absolute(a) == absolute(b))
        return true;
    struct stat sa = {}, sb = {};
    return ::stat(QFile::encodeName(a).constData(), &sa) == 0 && ::stat(QFile::encodeName(b).constData(), &sb) == 0 &&
        sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

namespace {

QString oneFileForBoth(const QString& file)
{
    return QStringLiteral("'--capture' and '--replay' name the same file '%1'").arg(file);
}

QString countOf(qint64 lines) { return QStringLiteral("%1 line%2").arg(lines).arg(lines == 1 ? "" : "s"); }
} // namespace

void RefuseOneFileForBoth(TCommandLine& commandLine)
{
    if (commandLine.Action != TCommandLine::TAction::Run)
        return;
    const auto refuse = [&](const QString& error) {
        commandLine.Action = TCommandLine::TAction::Refuse;
        commandLine.Error = error;
    };
    const auto both = [](const QString& a, const QString& b) {
        return !a.isEmpty() && !b.isEmpty() && SameCaptureFile(a, b);
    };
    if (both(commandLine.CaptureFile, commandLine.ReplayFile))
        return refuse(oneFileForBoth(commandLine.CaptureFile));
    // Two streams in one file would be neither; groups written into the
    // file being replayed would come back as received lines.
    for (const auto& [other, option] :
         {std::pair(commandLine.CaptureFile, "--capture"), std::pair(commandLine.ReplayFile, "--replay")})
        if (both(commandLine.GroupsOutFile, other))
            return refuse(QStringLiteral("'--groups-out' and '%1' name the same file '%2'")
                              .arg(QLatin1String(option), commandLine.GroupsOutFile));
}

TCaptureSession::TCaptureSession() = default;

TCaptureSession::~TCaptureSession() = default;

int TCaptureSession::Open(const TCommandLine& commandLine)
{
    QString error;
    if (!commandLine.ReplayFile.isEmpty()) {
        reader_ = OpenReplayFile(commandLine.ReplayFile, groupLog_, error);
        if (!reader_) {
            SayOnStandardError(
                QStringLiteral("cannot read the replay file '%1': %2").arg(commandLine.ReplayFile, error));
            return 1;
        }
        replayFile_ = commandLine.ReplayFile;
        speed_ = commandLine.ReplaySpeed;
    }
    if (!commandLine.CaptureFile.isEmpty()) {
        // Replaying a file into itself would read back every line it adds.
        if (reader_ && SameCaptureFile(commandLine.CaptureFile, commandLine.ReplayFile)) {
            SayOnStandardError(oneFileForBoth(commandLine.CaptureFile));
            return 2;
        }
        writer_ = TCaptureWriter::Open(commandLine.CaptureFile, error);
        if (!writer_) {
            SayOnStandardError(
                QStringLiteral("cannot open the capture file '%1': %2").arg(commandLine.CaptureFile, error));
            return 1;
        }
    }
    if (!commandLine.GroupsOutFile.isEmpty()) {
        groupsOut_ = TCaptureWriter::Open(commandLine.GroupsOutFile, error, TCaptureWriter::TContent::GroupStream);
        if (!groupsOut_) {
            SayOnStandardError(
                QStringLiteral("cannot open the groups file '%1': %2").arg(commandLine.GroupsOutFile, error));
            return 1;
        }
    }
    return 0;
}

void TCaptureSession::StartCapture(TfrmMain& window)
{
    // Said on standard error at once, even when the last flush at close
    // fails; the message box waits for the event loop, not inside the
    // hand-over of a line.
    const auto reportFailure = [&window](TCaptureWriter* writer) {
        QObject::connect(writer, &TCaptureWriter::Failed, &window, [&window](const QString& message) {
            SayOnStandardError(message);
            QMetaObject::invokeMethod(
                &window, [message] { ErrorHandler::Report(message); }, Qt::QueuedConnection);
        });
    };
    if (writer_) {
        reportFailure(writer_.get());
        window.StartCapture(writer_.release());
    }
    if (groupsOut_) {
        reportFailure(groupsOut_.get());
        window.StartGroupsOut(groupsOut_.release());
    }
}

void TCaptureSession::StartReplay(TfrmMain& window)
{
    if (!reader_)
        return;
    // A log's lines are groups; a captured line is a group line when the
    // port it came from carries groups here, as the Devices section says
    // now.
    std::array<bool, kMaxPortNumber + 1> groupPorts{};
    const TPortDevices devices = TPortDevices::Read();
    for (int n = 1; n <= kMaxPortNumber; ++n)
        groupPorts[size_t(n)] = devices.Traffic(n) == TPortTraffic::Groups;
    const bool groupLog = groupLog_;
    auto* replay =
        new TCaptureReplay(std::move(reader_), speed_, [&window, groupLog, groupPorts](const TCapturedLine& line) {
            const bool groups = groupLog || (line.Port <= kMaxPortNumber && groupPorts[line.Port]);
            Guarded([&] { window.ReplayLine(line.Port, line.Data, groups ? TLineKind::Group : TLineKind::Command); });
        });
    const QString file = replayFile_;
    QObject::connect(replay, &TCaptureReplay::Malformed, replay, [file, replay](qint64 lineNumber, const QString& why) {
        if (replay->LinesSkipped() <= kMalformedReported)
            SayOnStandardError(QStringLiteral("%1:%2: %3; line skipped").arg(file).arg(lineNumber).arg(why));
    });
    // Said when done, an empty file too: whoever started the replay from a
    // terminal learns it is over, and how much of the file it used.
    QObject::connect(replay, &TCaptureReplay::Finished, replay, [file, replay](const QString& readError) {
        if (!readError.isEmpty())
            SayOnStandardError(
                QStringLiteral("%1: replay stopped, the file cannot be read on: %2").arg(file, readError));
        SayOnStandardError(QStringLiteral("%1: replay finished: %2 handed over, %3 skipped")
                               .arg(file, countOf(replay->LinesReplayed()))
                               .arg(replay->LinesSkipped()));
    });
    window.StartReplay(replay, file);
}

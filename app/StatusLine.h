#pragma once
// The status line under the terminal, as text: which port and what it is,
// whether it is open, closed or lost, the lines received, the capture file
// and its size, and where a replay is or that it has finished. Pure: the
// window gathers the facts (app/TerminalOptions.cpp) and shows the text.

#include "capture/CaptureFormat.h"
#include "platform/serial/device/SerialTypes.h"

#include <QString>

#include <optional>

namespace StatusLine {
enum class TPortState { Closed, Open, Lost };
enum class TReplayState { None, Running, Finished };

struct TFacts {
    QString Port; // PortText(); empty when no port is chosen
    TPortState State = TPortState::Closed;
    qint64 Lines = 0;
    QString CaptureFile; // empty while not capturing
    qint64 CaptureBytes = 0;
    TReplayState Replay = TReplayState::None;
    std::optional<TCaptureTime> ReplayTime; // of the line replayed last
    qint64 ReplayLines = 0;
    qint64 ReplaySkipped = 0;
};

// "COM45 tcp 127.0.0.1:4001, 2 senders", "COM49 /dev/ttyUSB0 9600 8N1",
// "COM9 virtual /tmp/rds 9600 8N1": the port's number, its device as the
// port lists show it, and the line's parameters where a line has them (a
// tty or a virtual port), or the senders connected where a port has them.
// Without a device, the number alone.
QString PortText(uint16_t number, const QString& device, bool hasLine, const TPortConfig& config,
                 std::optional<int> senders);

// The facts in one line, parts separated by " | ".
QString Text(const TFacts& facts);
} // namespace StatusLine

#pragma once
// A station on air and a radio that hears it, on a stepped clock: the
// encoder's groups, each at the time it is due, through the reception into
// the decoder. Lines reach the encoder as the window will send them: the
// display's interpreter picks the PS and RT commands, ReadEncoderCommand
// the encoder's own.

#include "display/Interpreter.h"
#include "rds/EncoderCommand.h"
#include "rds/GroupLine.h"
#include "rds/RdsDecoder.h"
#include "rds/RdsEncoder.h"
#include "rds/RdsReception.h"

#include <QByteArray>
#include <QDateTime>

#include <chrono>
#include <vector>

namespace OnAir {

using Clock = TRdsEncoder::Clock;
using namespace std::chrono_literals;

// Any steady time serves; this one is far from zero so that a time before
// it is still a time.
inline const Clock::time_point kStart{std::chrono::hours(1000)};

// A wall clock with its offset from UTC.
inline QDateTime Wall(int year, int month, int day, int hour, int minute, int second, int ms = 0, int offsetSeconds = 0)
{
    return QDateTime(QDate(year, month, day), QTime(hour, minute, second, ms), Qt::OffsetFromUTC, offsetSeconds);
}

// 12:00:30 in Central European Time: no minute starts in the first 29 s.
inline const QDateTime kHalfPastNoon = Wall(2024, 3, 15, 12, 0, 30, 0, 3600);

// Group n's last bit goes out this long after the start.
inline Clock::duration DueAfter(quint64 n) { return TRdsEncoder::GroupsDuration(n + 1); }

// The line for a group, as a string that a failed comparison shows.
inline QString Line(const TRdsGroup& group) { return QString::fromLatin1(FormatGroupLine(group)); }

struct TOnAir {
    explicit TOnAir(TDisplayRule rule = TDisplayRule::Whole, TGroupSequence sequence = {}, double errorPercent = 0,
                    quint32 seed = TRdsReception::kDefaultSeed)
        : Encoder(std::move(sequence)), Reception(errorPercent, seed), Radio(rule)
    {
    }

    void Start(const QDateTime& wall = kHalfPastNoon)
    {
        Now = kStart;
        Encoder.Start(kStart, wall);
    }

    // One line from the encoder's port, at the time now.
    void Tell(const QByteArray& line)
    {
        RunTo(Now);
        const TDisplayChange change = InterpretLine(line);
        if (change.Field == TDisplayChange::PS)
            Encoder.SetPs(change.Text);
        else if (change.Field == TDisplayChange::RT)
            Encoder.SetRt(change.Text);
        if (const auto command = ReadEncoderCommand(line))
            Encoder.Apply(*command);
    }
    void Tell(std::initializer_list<QByteArray> lines)
    {
        for (const QByteArray& line : lines)
            Tell(line);
    }

    // Every group due by the time t, sent, received and decoded.
    void RunTo(Clock::time_point t)
    {
        Encoder.SendDue(t, [&](const TRdsGroup& sent, Clock::time_point due) {
            const TRdsGroup received = Reception.Receive(sent);
            Sent.push_back(sent);
            if (KeepLines)
                Lines += FormatGroupLine(received) + '\n';
            Radio.Feed(received, due);
        });
        Now = t;
    }
    void Run(Clock::duration d) { RunTo(Now + d); }
    // Runs group by group until done() holds or the time limit passes;
    // returns whether done() came to hold.
    template <typename Done> bool RunUntil(Done&& done, Clock::duration limit)
    {
        const Clock::time_point end = Now + limit;
        while (!done()) {
            if (Encoder.NextDue() > end)
                return false;
            RunTo(Encoder.NextDue());
        }
        return true;
    }

    TRdsEncoder Encoder;
    TRdsReception Reception;
    TRdsDecoder Radio;
    Clock::time_point Now = kStart;
    std::vector<TRdsGroup> Sent;
    bool KeepLines = false;
    QByteArray Lines; // the received groups as group lines, when KeepLines
};

} // namespace OnAir

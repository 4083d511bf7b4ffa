#pragma once
// The station on the air: the encoder's model (TRdsEncoder) sending its
// groups at the RDS rate on a timer, each group through the reception
// (TRdsReception, blocks lost at the block error rate) to whoever takes
// them: the radio that "Through the air" shows, the --groups-out file.
//
// It is told what the display's interpreter applies (the PS and the
// RadioText) and the encoder's own commands, whenever a line comes, and
// holds them whether or not it is on the air, so that going on the air
// later sends what is true then.
//
// It sends only while there is something to send: nothing before it has
// been told anything. A radio of its own, a
// decoder under the whole rule that receives the same groups as the radio
// shown, tells when that is over: once the radio shows the PS and the
// RadioText as they were told, with PI, PTY, TP, TA and music/speech, the
// timer stops and nothing runs until the next change. With blocks lost
// that takes longer, as it does on air. The RDS lamp of a radio that takes
// the groups goes out two seconds after they stop, as it does when a
// station falls silent.
//
// Time: one single-shot timer for the next group due; each time it fires,
// every group due by then goes out, each with the time it was due, so a
// late timer loses nothing. The steady clock and the wall clock (which
// dates the 4A groups) can be set for tests, which then step the clock and
// call Pump().

#include "rds/EncoderCommand.h"
#include "rds/GroupSequence.h"
#include "rds/RdsDecoder.h"
#include "rds/RdsEncoder.h"
#include "rds/RdsReception.h"

#include <QByteArrayView>
#include <QDateTime>
#include <QObject>

#include <chrono>
#include <functional>

class QTimer;

class TAirModel : public QObject {
    Q_OBJECT
public:
    using Clock = TRdsEncoder::Clock;
    using TSteadyClock = std::function<Clock::time_point()>;
    using TWallClock = std::function<QDateTime()>;
    // Takes each group as received, with the time it was due.
    using TGroupSink = std::function<void(const TRdsGroup& group, Clock::time_point due)>;

    explicit TAirModel(QObject* parent = nullptr);
    ~TAirModel() override;

    // Where the groups go; none: nothing is sent.
    void SetGroupSink(TGroupSink sink);

    // On the air: sends while there is something to send, to a radio that
    // starts afresh (as Retune). Off: silent, still told everything.
    void SetOnAir(bool on);
    bool OnAir() const { return onAir_; }
    // A fresh radio tunes in: everything is sent again until it has it all
    // (call it with the radio that takes the groups reset).
    void Retune();

    // What the encoder is told: the PS or RadioText as the interpreter
    // applied it (8-bit text, as the LED fields read it), or one of its
    // commands.
    void SetPs(QByteArrayView text);
    void SetRt(QByteArrayView text);
    void Apply(const TEncoderCommand& command);

    // The order of the groups, from the next start on (at once when idle).
    void SetSequence(const TGroupSequence& sequence);
    const TGroupSequence& Sequence() const { return encoder_.Sequence(); }
    // Reception quality: block error rate 0..50 %, and the seed the stream
    // of losses starts from (again, at each call).
    void SetErrorRate(double percent);
    double ErrorRate() const { return reception_.ErrorRate(); }
    void SetSeed(quint32 seed);
    quint32 Seed() const { return reception_.Seed(); }

    // Whether the timer runs: groups are being sent.
    bool Sending() const;
    const TRdsEncoder& Encoder() const { return encoder_; }
    // Groups sent since the program started.
    quint64 GroupsSent() const { return groups_; }

    // Sends the groups due by now; then sets the timer for the next, or
    // stops once the radio has it all. The timer calls it.
    void Pump();
    // Tests: clocks of their own.
    void SetClocks(TSteadyClock steady, TWallClock wall);

private:
    // Groups due before a change carry what was true before it.
    void beforeChange();
    void changed(bool didChange);
    // True at the first thing told: the encoder's power-on state then goes
    // out too.
    bool firstTold();
    void start();
    bool radioHasItAll() const;
    void arm();

    TRdsEncoder encoder_;
    TRdsReception reception_;
    TRdsDecoder radio_;
    TGroupSink sink_;
    QTimer* timer_;
    TSteadyClock steady_;
    TWallClock wall_;
    bool onAir_ = false;
    bool told_ = false;    // told anything yet: before that, nothing to send
    bool running_ = false; // started and not yet settled
    quint64 groups_ = 0;
};

/*
 * Runs the encoder on a single-shot timer. Each Pump sends every group due by the steady clock,
 * passes it through the reception to the internal decoder and to the sink, and stops once that
 * decoder matches what the encoder holds. A change to PS, RT, a command or the sequence first
 * pumps what was due before it, and then starts the encoder only when the model is on the air, has
 * been told something and is idle. Retune resets the decoder, so sending resumes until the decoder
 * again has it all.
 */
#include "air/AirModel.h"

#include <QTimer>

#include <algorithm>
#include <utility>

TAirModel::TAirModel(QObject* parent)
    : QObject(parent), timer_(new QTimer(this)), steady_(&Clock::now), wall_(&QDateTime::currentDateTime)
{
    // Single-shot: arm() sets the next wait after each start and each Pump.
    timer_->setSingleShot(true);
    // A group every 87.6 ms: a coarse timer would bunch them.
    timer_->setTimerType(Qt::PreciseTimer);
    connect(timer_, &QTimer::timeout, this, &TAirModel::Pump);
}

TAirModel::~TAirModel() = default;

void TAirModel::SetGroupSink(TGroupSink sink) { sink_ = std::move(sink); }

void TAirModel::SetOnAir(bool on)
{
    // Repeating the current state does nothing, so turning on twice does not reset the radio.
    if (on == onAir_)
        return;
    onAir_ = on;
    if (on) {
        Retune();
    } else {
        // Clearing running_ lets a later change or Retune start sending again.
        running_ = false;
        timer_->stop();
    }
}

void TAirModel::Retune()
{
    radio_.Reset();
    // When already running, the reset decoder just keeps receiving the current run.
    if (onAir_ && told_ && !running_)
        start();
}

void TAirModel::SetPs(QByteArrayView text)
{
    beforeChange();
    const bool different = encoder_.SetPs(text);
    // firstTold is evaluated first in the ||, so told_ is set on every call, and the first call
    // counts as a change even if the encoder reports none.
    changed(firstTold() || different);
}

void TAirModel::SetRt(QByteArrayView text)
{
    beforeChange();
    const bool different = encoder_.SetRt(text);
    changed(firstTold() || different);
}

void TAirModel::Apply(const TEncoderCommand& command)
{
    beforeChange();
    const bool different = encoder_.Apply(command);
    changed(firstTold() || different);
}

bool TAirModel::firstTold() { return !std::exchange(told_, true); }

void TAirModel::SetSequence(const TGroupSequence& sequence)
{
    // An equal sequence returns before anything is pumped, so it never counts as a change.
    if (sequence == encoder_.Sequence())
        return;
    beforeChange();
    encoder_.SetSequence(sequence);
    // What the radio lacks may now be sent, or no longer.
    changed(true);
}

void TAirModel::SetErrorRate(double percent) { reception_.SetErrorRate(percent); }

void TAirModel::SetSeed(quint32 seed) { reception_.Reseed(seed); }

bool TAirModel::Sending() const { return timer_->isActive(); }

void TAirModel::SetClocks(TSteadyClock steady, TWallClock wall)
{
    steady_ = std::move(steady);
    wall_ = std::move(wall);
}

void TAirModel::beforeChange()
{
    if (running_)
        Pump();
}

void TAirModel::changed(bool didChange)
{
    if (didChange && onAir_ && told_ && !running_)
        start();
}

void TAirModel::start()
{
    // Start takes both clocks; the wall clock dates the groups that carry the time.
    encoder_.Start(steady_(), wall_());
    running_ = true;
    arm();
}

void TAirModel::Pump()
{
    const Clock::time_point now = steady_();
    // Group by group, so that a late timer sends no group after the one
    // that completed the radio.
    while (running_ && encoder_.NextDue() <= now) {
        // Each group carries its own due time, not now, so after a late wake-up the groups are
        // still stamped with the time they were due.
        encoder_.SendDue(encoder_.NextDue(), [this](const TRdsGroup& sent, Clock::time_point due) {
            const TRdsGroup received = reception_.Receive(sent);
            radio_.Feed(received, due);
            ++groups_;
            if (sink_)
                sink_(received, due);
        });
        if (radioHasItAll()) {
            running_ = false;
            timer_->stop();
            return;
        }
    }
    // A sink may have taken the model off the air.
    if (running_)
        arm();
}

// Judged on what the sequence carries: a sequence without 2A never brings
// the radio a RadioText.
bool TAirModel::radioHasItAll() const
{
    const std::vector<TGroupSlot>& cycle = encoder_.Sequence().Cycle;
    const bool carriesRt = std::find(cycle.begin(), cycle.end(), TGroupSlot::Rt) != cycle.end();
    return radio_.Pi() == encoder_.Pi() && radio_.Pty() == encoder_.Pty() &&
        radio_.TrafficProgramme() == encoder_.TrafficProgramme() &&
        radio_.TrafficAnnouncement() == encoder_.TrafficAnnouncement() && radio_.Music() == encoder_.Music() &&
        radio_.Ps() == encoder_.PsText() && (!carriesRt || radio_.Rt() == encoder_.RtText());
}

void TAirModel::arm()
{
    using namespace std::chrono;
    // The wait is rounded up so the timer never fires before the group is due, then clamped to
    // 0..1000 ms: 40.2 ms left waits 41, and an overdue group waits 0.
    const auto wait = ceil<milliseconds>(encoder_.NextDue() - steady_());
    timer_->start(int(std::clamp<milliseconds::rep>(wait.count(), 0, 1000)));
}

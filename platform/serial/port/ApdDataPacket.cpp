#include "platform/serial/port/ApdDataPacket.h"

#include "platform/base/Errors.h"
#include "platform/serial/port/ApdComPort.h"
#include "platform/serial/port/TickWait.h"

#include <QTimer>

#include <chrono>

namespace {
qint64 nowMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}
} // namespace

TApdDataPacket::TApdDataPacket(QObject* parent) : QObject(parent), timer_(new QTimer(this))
{
    timer_->setSingleShot(true);
    connect(timer_, &QTimer::timeout, this, &TApdDataPacket::OnTimer);
}

TApdDataPacket::~TApdDataPacket() = default;

void TApdDataPacket::SetComPort(TApdComPort* port)
{
    if (port_)
        disconnect(port_, nullptr, this, nullptr);
    Disarm();
    port_ = port;
    if (!port_)
        return;
    connect(port_, &TApdComPort::DataReceived, this, &TApdDataPacket::OnData);
    connect(port_, &TApdComPort::OpenChanged, this, &TApdDataPacket::OnOpenChanged);
    TellPortTheTimeout();
    if (Armed())
        Arm();
}

bool TApdDataPacket::Armed() const { return enabled_ && port_ && port_->Open(); }

void TApdDataPacket::SetEnabled(bool on)
{
    if (on == enabled_)
        return;
    enabled_ = on;
    if (Armed())
        Arm();
    else
        Disarm();
}

void TApdDataPacket::SetTimeoutTicks(int ticks)
{
    timeoutTicks_ = ticks;
    TellPortTheTimeout();
    if (Armed())
        StartTimer();
}

qint64 TApdDataPacket::TimeoutMs() const { return qint64(timeoutTicks_) * TickMs(); }

// A port that keeps unfinished lines itself (a network port, one line per
// sender) drops them by the same timeout as we do ours.
void TApdDataPacket::TellPortTheTimeout()
{
    if (port_)
        port_->SetLineTimeout(std::chrono::milliseconds(timeoutTicks_ > 0 ? TimeoutMs() : 0));
}

void TApdDataPacket::Arm()
{
    TellPortTheTimeout(); // the tick may have changed since
    framer_.Reset();
    DropUnframed();
    generation_.Advance();
    armedAtMs_ = nowMs();
    StartTimer();
}

void TApdDataPacket::Disarm()
{
    framer_.Reset();
    DropUnframed();
    generation_.Advance();
    timer_->stop();
}

void TApdDataPacket::OnOpenChanged(bool open)
{
    // Opening starts with an empty line; closing drops the partial one.
    if (open && Armed())
        Arm();
    else
        Disarm();
}

// A handler that runs an event loop (an error box) may bring more bytes
// while a chunk is still being framed. They join the end of what waits, and
// this call, nested in the handler, frames the rest of the earlier chunk
// before them: every line comes once, whole and in order, and at once.
void TApdDataPacket::OnData(const QByteArray& bytes)
{
    if (!Armed())
        return;
    unframed_.append(bytes);
    // Every line re-arms: its successor gets the whole timeout, counted from
    // when its chunk arrived (all lines of a chunk arrive at once).
    const qint64 arrivedMs = nowMs();
    while (!unframed_.isEmpty()) {
        // Up to the next CR at most, taken off before the line goes out, so
        // that a nested call goes on after it. The copy shares the bytes and
        // keeps them while a nested call lets the chunk go.
        const QByteArray chunk = unframed_.constFirst();
        const qsizetype from = unframedAt_;
        const qsizetype cr = chunk.indexOf(TSerialLineFramer::kTerminator, from);
        const qsizetype to = cr < 0 ? chunk.size() : cr + 1;
        if (to == chunk.size()) {
            unframed_.removeFirst();
            unframedAt_ = 0;
        } else {
            unframedAt_ = to;
        }
        framer_.Feed(chunk.constData() + from, to - from, [this, arrivedMs](QByteArray&& line) {
            generation_.Advance();
            armedAtMs_ = arrivedMs;
            // The handler may close the port, disable or re-arm us: the
            // rest of the chunk then belongs to no line of ours (Disarm and
            // Arm drop it).
            return generation_.Emit([&] {
                try {
                    emit StringPacket(this, line);
                } catch (...) {
                    // A failing handler loses its line, not the link.
                    ErrorHandler::ReportCurrentException();
                }
            });
        });
    }
}

void TApdDataPacket::DropUnframed()
{
    unframed_.clear();
    unframedAt_ = 0;
}

// The timer is not restarted per line: it wakes at the earliest moment the
// timeout could run out and, if a line re-armed the framer meanwhile, goes
// back to sleep until the new deadline.
void TApdDataPacket::StartTimer()
{
    if (timeoutTicks_ <= 0) {
        timer_->stop();
        return;
    }
    const qint64 left = armedAtMs_ + TimeoutMs() - nowMs();
    timer_->start(std::chrono::milliseconds(std::max<qint64>(left, 0)));
}

void TApdDataPacket::OnTimer()
{
    if (!Armed() || timeoutTicks_ <= 0)
        return;
    if (nowMs() - armedAtMs_ < TimeoutMs()) {
        StartTimer();
        return;
    }
    enabled_ = false;
    Disarm();
    generation_.Emit([&] {
        try {
            emit Timeout(this);
        } catch (...) {
            ErrorHandler::ReportCurrentException();
        }
    });
}

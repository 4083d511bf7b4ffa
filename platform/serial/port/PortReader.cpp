#include "platform/serial/port/PortReader.h"

#include "platform/base/Errors.h"

#include <cerrno>
#include <cstring>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>
#include <utility>

TPortReader::TPortReader(TPortDevice& device, std::mutex& deviceLock, std::function<void()> wake)
    : device_(device), deviceLock_(deviceLock), wake_(std::move(wake))
{
    nudge_ = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (nudge_ < 0)
        throw EComPort(QStringLiteral("No reader for the port: %1").arg(QString::fromLocal8Bit(std::strerror(errno))));
    thread_ = std::thread([this] { Run(); });
}

TPortReader::~TPortReader()
{
    {
        const std::lock_guard state(state_);
        stop_ = true;
    }
    Nudge();
    thread_.join();
    ::close(nudge_);
}

void TPortReader::Nudge()
{
    const uint64_t one = 1;
    [[maybe_unused]] const ssize_t n = ::write(nudge_, &one, sizeof one);
}

// Waits for bytes while there is room for them, or for a nudge; never spins:
// a full buffer takes the device out of the wait, a lost one ends it.
void TPortReader::Run()
{
    for (;;) {
        bool room = false;
        {
            const std::lock_guard state(state_);
            if (stop_ || lost_)
                return;
            room = buffer_.size() < kBound;
            stalled_ = !room;
        }
        HoldOrRelease();
        pollfd watched[2] = {{nudge_, POLLIN, 0}, {room ? device_.Handle() : -1, POLLIN, 0}};
        if (::poll(watched, 2, -1) < 0)
            continue; // EINTR
        if (watched[0].revents & POLLIN) {
            uint64_t count = 0;
            [[maybe_unused]] const ssize_t n = ::read(nudge_, &count, sizeof count);
        }
        if (watched[1].revents)
            ReadWhileRoom();
    }
}

// Reads until the device has nothing more or the buffer is full. The UI
// thread hears of it when the device has nothing more for now, or once a
// batch worth waking for has come together: not at every read, which in a
// stream would wake it for every few kilobytes.
void TPortReader::ReadWhileRoom()
{
    for (;;) {
        bool tell = false, more = true;
        {
            const std::lock_guard device(deviceLock_);
            int error = 0;
            const TPortDevice::ReadResult result = device_.Read(chunk_, &error);
            const std::lock_guard state(state_);
            switch (result) {
            case TPortDevice::ReadResult::Empty: more = false; break;
            case TPortDevice::ReadResult::Lost:
                lost_ = true;
                error_ = error;
                more = false;
                break;
            case TPortDevice::ReadResult::Held: held_ = true; break;
            case TPortDevice::ReadResult::Data: buffer_.append(chunk_); break;
            }
            if (holdSender_ && !dtrHeld_ && !noDtr_ && buffer_.size() >= kHoldAbove) {
                dtrHeld_ = device_.SetDTR(false);
                noDtr_ = !dtrHeld_;
            }
            more = more && !stop_ && buffer_.size() < kBound;
            const bool news = !buffer_.isEmpty() || held_ || lost_;
            if (news && !told_ && (!more || buffer_.size() >= kBatch)) {
                told_ = true;
                tell = true;
            }
        }
        if (tell)
            wake_();
        if (!more)
            return;
    }
}

// DTR comes back once the UI thread has caught up, or when the handshake is
// switched off.
void TPortReader::HoldOrRelease()
{
    const std::lock_guard device(deviceLock_);
    const std::lock_guard state(state_);
    if (dtrHeld_ && (!holdSender_ || buffer_.size() <= kReleaseBelow))
        dtrHeld_ = !device_.SetDTR(true);
}

TPortReader::TTaken TPortReader::Take(QByteArray& bytes)
{
    bool nudge = false;
    TTaken taken;
    {
        const std::lock_guard state(state_);
        bytes.swap(buffer_);
        buffer_.resize(0); // keeps the capacity of the array the caller gave back
        taken = {std::exchange(held_, false), lost_, error_};
        told_ = false;
        nudge = stalled_ || dtrHeld_;
    }
    if (nudge)
        Nudge();
    return taken;
}

qsizetype TPortReader::Waiting() const
{
    const std::lock_guard state(state_);
    return buffer_.size();
}

void TPortReader::Flush()
{
    bool nudge = false;
    {
        const std::lock_guard device(deviceLock_);
        device_.FlushInput();
        const std::lock_guard state(state_);
        buffer_.resize(0);
        held_ = false;
        nudge = stalled_ || dtrHeld_;
    }
    if (nudge)
        Nudge();
}

void TPortReader::SetHoldSender(bool on)
{
    {
        const std::lock_guard state(state_);
        holdSender_ = on;
        noDtr_ = false;
    }
    Nudge();
}

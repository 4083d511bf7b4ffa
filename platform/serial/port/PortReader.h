#pragma once
// Reads an open device on a thread of its own, so that the device is
// drained as fast as it delivers while the UI thread works on what came
// before. What is read waits in a bounded buffer; the UI thread takes all of
// it at once, after one wake-up per batch however many reads filled it.
//
// The bound is back-pressure: once the buffer holds kBound bytes the thread
// reads no more, the driver's buffer fills and the driver holds the sender
// back as it is configured to (RTS/CTS, Xoff). The DTR/DSR handshake, which
// no driver does, is done here: with HoldSender on, DTR drops while the
// buffer is above its high mark and comes back once the UI thread has taken
// it down to the low mark.
//
// Every call into the device goes through the lock given at construction;
// the port takes the same lock for its own calls (lines, configuration).

#include "platform/serial/device/PortDevice.h"

#include <QByteArray>

#include <functional>
#include <mutex>
#include <thread>

class TPortReader {
public:
    static constexpr qsizetype kBound = 256 * 1024;
    static constexpr qsizetype kHoldAbove = kBound * 3 / 4;
    static constexpr qsizetype kReleaseBelow = kBound / 4;
    // While bytes keep coming, the UI thread is woken once this much waits.
    static constexpr qsizetype kBatch = 32 * 1024;

    // wake runs on the reader's thread whenever something arrives that the
    // UI thread has not been told of since its last Take; it must hand the
    // news over (post an event) and return.
    TPortReader(TPortDevice& device, std::mutex& deviceLock, std::function<void()> wake);
    ~TPortReader(); // stops the thread; what was not taken is dropped
    TPortReader(const TPortReader&) = delete;
    TPortReader& operator=(const TPortReader&) = delete;

    struct TTaken {
        bool held = false; // the device took in bytes that it keeps back (see TPortDevice::Read)
        bool lost = false; // the device is gone; the bytes taken came before
        int error = 0;     // errno of the loss, 0 for a hang-up
    };
    // Everything read since the last Take, oldest first, into bytes (which
    // keeps its capacity for the next Take).
    TTaken Take(QByteArray& bytes);
    // Bytes read and not yet taken.
    qsizetype Waiting() const;
    // Drops what waits here and what the device still holds.
    void Flush();
    // Whether DTR holds the sender back while the buffer fills (DTR/DSR).
    void SetHoldSender(bool on);

private:
    void Run();
    void ReadWhileRoom();
    void HoldOrRelease();
    void Nudge();

    TPortDevice& device_;
    std::mutex& deviceLock_;
    std::function<void()> wake_;
    int nudge_ = -1; // eventfd: stop, room again, a handshake to review

    mutable std::mutex state_;
    QByteArray buffer_;    // read, not yet taken
    QByteArray chunk_;     // one read, before it joins buffer_ (reader thread only)
    bool held_ = false;    // see TTaken
    bool lost_ = false;    // reading has stopped
    int error_ = 0;        // of the loss
    bool told_ = false;    // a wake is on its way and no Take has answered it
    bool stalled_ = false; // the reader waits for room
    bool holdSender_ = false;
    bool dtrHeld_ = false; // DTR dropped by us
    bool noDtr_ = false;   // the device has no DTR to drop
    bool stop_ = false;

    std::thread thread_;
};

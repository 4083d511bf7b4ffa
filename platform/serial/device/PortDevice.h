#pragma once
// What the port component needs of the device behind it: bytes and a
// descriptor that says when there are some, the input lines and line events
// the status lamps show, and DTR for the handshake. A tty node (or the
// virtual null-modem) is one kind of device (TSerialDevice); the tests
// script another, whose lines they set. A kind that serves several
// descriptors (a network listener with its connections) can watch them
// through one epoll set and give that set's descriptor as its Handle.
//
// Everything here raises EComPort with the message the user is shown.

#include "platform/serial/device/SerialTypes.h"

#include <QByteArray>
#include <QString>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

// Breaks and line errors (framing, parity, overrun) seen since opening.
struct TSerialLineEvents {
    uint64_t breaks = 0;
    uint64_t errors = 0;
};

// The input lines of a port, as a set of these bits.
enum TModemLine : int { mlCTS = 1, mlDSR = 2, mlDCD = 4, mlRing = 8 };
using TModemLines = int;

class TPortDevice {
public:
    virtual ~TPortDevice() = default;

    // Applies a new configuration to the open device.
    virtual void Configure(const TPortConfig& config) = 0;

    // The descriptor to watch for received bytes.
    virtual int Handle() const = 0;
    enum class ReadResult { Data, Empty, Held, Lost };
    // Reads what is waiting, up to one buffer full, into out; out keeps its
    // capacity for the next read. Held means bytes came in that the device
    // keeps back for now (a network sender's unfinished line), out being
    // empty. Lost means the device hung up or failed; *error then holds
    // errno, or 0 for a hang-up.
    virtual ReadResult Read(QByteArray& out, int* error) = 0;
    // Discards every received byte the device still holds.
    virtual void FlushInput() = 0;
    // Bytes the device holds, not yet read.
    virtual int InputWaiting() const = 0;

    // The input lines now; nothing when the device cannot report them.
    virtual std::optional<TModemLines> ModemLines() const = 0;
    // Breaks and line errors since opening; nothing when the device keeps
    // no account of them.
    virtual std::optional<TSerialLineEvents> LineEvents() const = 0;
    // Raises or drops DTR; false when the device has no such line.
    virtual bool SetDTR(bool on) = 0;

    // How long a line may take to end, as the framer times it; 0: no limit.
    // Only a device that keeps unfinished lines itself (a network port,
    // which frames each sender's lines apart) has a use for it.
    virtual void SetLineTimeout(std::chrono::milliseconds) { }
    // Senders connected now, for a device that has them (a TCP port);
    // nothing for the others.
    virtual std::optional<int> Senders() const { return std::nullopt; }
};

// Opens the device a port's device path names, configured, with DTR and RTS
// raised; raises EComPort on failure. shownAs names the port in messages
// ("COM7 (/dev/ttyUSB0)").
using TDeviceOpener = std::function<std::unique_ptr<TPortDevice>(const QString& devicePath, const QString& shownAs,
                                                                 const TPortConfig& config)>;

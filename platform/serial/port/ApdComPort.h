#pragma once
// Serial port stand-in: a device (a termios device unless told otherwise)
// behind the configuration properties the main window reads and writes.
// Receive-only in this system. The open device is read on a thread of the
// port's own (TPortReader) into a bounded buffer; the UI thread takes what
// has come, all of it at once, and hands it on through DataReceived.

#include <QObject>
#include <QString>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

#include "platform/serial/device/PortDevice.h"
#include "platform/serial/device/SerialTypes.h"
#include "platform/serial/port/Generation.h"
#include "platform/serial/port/SerialDevices.h"

class TPortReader;

class TApdComPort : public QObject {
    Q_OBJECT
public:
    explicit TApdComPort(QObject* parent = nullptr);
    ~TApdComPort() override;

    // On a closed port the setters only store the value; on an open port
    // they apply it to the device (a refused value is not kept).
    uint16_t ComNumber() const { return config_.ComNumber; }
    void SetComNumber(uint16_t n);
    int32_t Baud() const { return config_.Baud; }
    void SetBaud(int32_t baud) { Change(&TPortConfig::Baud, baud); }
    TParity Parity() const { return config_.Parity; }
    void SetParity(TParity parity) { Change(&TPortConfig::Parity, parity); }
    uint16_t DataBits() const { return config_.DataBits; }
    void SetDataBits(uint16_t bits) { Change(&TPortConfig::DataBits, bits); }
    uint16_t StopBits() const { return config_.StopBits; }
    void SetStopBits(uint16_t bits) { Change(&TPortConfig::StopBits, bits); }
    THWFlowOptionSet HWFlowOptions() const { return config_.HWFlowOptions; }
    void SetHWFlowOptions(THWFlowOptionSet options) { Change(&TPortConfig::HWFlowOptions, options); }
    TSWFlowOptions SWFlowOptions() const { return config_.SWFlowOptions; }
    void SetSWFlowOptions(TSWFlowOptions options) { Change(&TPortConfig::SWFlowOptions, options); }
    uint8_t XOnChar() const { return config_.XOnChar; }
    void SetXOnChar(uint8_t c) { Change(&TPortConfig::XOnChar, c); }
    uint8_t XOffChar() const { return config_.XOffChar; }
    void SetXOffChar(uint8_t c) { Change(&TPortConfig::XOffChar, c); }

    // All the parameters at once. Setting them works as the setters one by
    // one would: a new number moves an open port to its device, the rest is
    // applied to the device, which may refuse it.
    const TPortConfig& Config() const { return config_; }
    void SetConfig(const TPortConfig& config);

    // Asked for a port number when the port is opened while ComNumber is 0
    // (the window installs its port selection prompt); returns 0 when the
    // user declines. Without a chooser such an opening fails.
    using TPortChooser = std::function<int()>;
    void SetPortChooser(TPortChooser chooser) { chooser_ = std::move(chooser); }

    // Opens the device of a device path when the port opens; the default
    // opens tty nodes, virtual and network ports (OpenPortDevice). Tests
    // give a device whose lines they set.
    void SetDeviceOpener(TDeviceOpener opener);
    // How long a line may take to end (the framer's timeout, which the
    // framer sets here); a network port times each sender's line by it.
    void SetLineTimeout(std::chrono::milliseconds timeout);

    bool Open() const { return device_ != nullptr; }
    // What the open port carries, as its Devices value says ("groups:");
    // commands while closed.
    TPortTraffic Traffic() const { return traffic_; }
    // Opens (asking the chooser first when ComNumber is 0) or closes the
    // device; raises EComPort with the platform's message on failure.
    void SetOpen(bool open);

    // Discards every received byte not yet handed to the framer.
    void FlushInBuffer();
    // Copies the configuration of another port, every parameter of it.
    // Opens and closes nothing, and applies nothing to an open device.
    // (Signal connections belong to each object; the status lights never
    // take them over, so there are none to copy.)
    void Assign(const TApdComPort& other) { config_ = other.config_; }

    // --- line state, for the status lights ---
    // The input lines; nothing when closed or not reported.
    std::optional<TModemLines> ModemLines() const;
    // Breaks and line errors since opening; nothing when not reported.
    std::optional<TSerialLineEvents> LineEvents() const;
    // Received bytes the driver holds, not yet read.
    int InBuffUsed() const;
    // The open device went away; the port stays open until closed.
    bool Lost() const { return lost_; }

signals:
    // Raw bytes read from the device, on the UI thread, in the order they
    // came: all that was read since the last DataReceived. None when the
    // device took in bytes that it keeps back for now (a network sender's
    // unfinished line).
    void DataReceived(const QByteArray& bytes);
    // The port was opened or closed.
    void OpenChanged(bool open);
    // The open device hung up or failed (a USB adapter was pulled). Emitted
    // once, from the event loop, after every byte read before; reading has
    // stopped.
    void DeviceLost(const QString& message);

protected:
    bool event(QEvent* e) override;

private:
    template <typename T> void Change(T TPortConfig::*parameter, T value)
    {
        TPortConfig changed = config_;
        changed.*parameter = value;
        Reconfigure(changed);
    }
    // Takes the configuration (its number aside) and applies it to an open
    // device; the old one stays when the device refuses the new one.
    void Reconfigure(const TPortConfig& config);
    void OnReadable();
    void ReportLost(int error);

    TPortConfig config_;
    TPortChooser chooser_;

    TDeviceOpener opener_;
    std::chrono::milliseconds lineTimeout_{0};
    std::unique_ptr<TPortDevice> device_;
    mutable std::mutex deviceLock_; // the reader's thread uses the device too
    std::unique_ptr<TPortReader> reader_;
    QString shownAs_; // how the open device is named in messages
    TPortTraffic traffic_ = TPortTraffic::Commands;
    TGeneration generation_; // a new one with every opening and closing
    bool lost_ = false;
    QByteArray readBuffer_;
    bool reading_ = false; // inside OnReadable
};

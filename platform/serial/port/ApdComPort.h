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

class TPortReader;

class TApdComPort : public QObject {
    Q_OBJECT
public:
    explicit TApdComPort(QObject* parent = nullptr);
    ~TApdComPort() override;

    // On a closed port the setters only store the value; on an open port
    // they apply it to the device (a refused value is not kept).
    uint16_t ComNumber() const { return comNumber_; }
    void SetComNumber(uint16_t n);
    int32_t Baud() const { return baud_; }
    void SetBaud(int32_t baud);
    TParity Parity() const { return parity_; }
    void SetParity(TParity parity);
    uint16_t DataBits() const { return dataBits_; }
    void SetDataBits(uint16_t bits);
    uint16_t StopBits() const { return stopBits_; }
    void SetStopBits(uint16_t bits);
    THWFlowOptionSet HWFlowOptions() const { return hwFlow_; }
    void SetHWFlowOptions(THWFlowOptionSet options);
    TSWFlowOptions SWFlowOptions() const { return swFlow_; }
    void SetSWFlowOptions(TSWFlowOptions options);
    uint8_t XOnChar() const { return xon_; }
    void SetXOnChar(uint8_t c);
    uint8_t XOffChar() const { return xoff_; }
    void SetXOffChar(uint8_t c);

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
    // Opens (asking the chooser first when ComNumber is 0) or closes the
    // device; raises EComPort with the platform's message on failure.
    void SetOpen(bool open);

    // Discards every received byte not yet handed to the framer.
    void FlushInBuffer();
    // Copies the configuration of another port: number, rate, format, flow
    // control and Xon/Xoff. Opens and closes nothing, and applies nothing to
    // an open device. (Signal connections belong to each object; the status
    // lights never take them over, so there are none to copy.)
    void Assign(const TApdComPort& other);

    // --- line state, for the status lights ---
    // The input lines; nothing when closed or not reported.
    std::optional<TModemLines> ModemLines() const;
    // Breaks and line errors since opening; nothing when not reported.
    std::optional<TSerialLineEvents> LineEvents() const;
    // Received bytes not yet handed on: those read and waiting for the UI
    // thread, and those the driver still holds.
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
    TSerialConfig Config() const;
    // Applies the configuration to an open device; undo restores the old
    // value when the device refuses the new one.
    template <typename T> void Change(T& field, T value);
    void OnReadable();
    void ReportLost(int error);

    uint16_t comNumber_ = 0;
    int32_t baud_ = 9600;
    TParity parity_ = pNone;
    uint16_t dataBits_ = 8;
    uint16_t stopBits_ = 1;
    THWFlowOptionSet hwFlow_ = 0;
    TSWFlowOptions swFlow_ = swfNone;
    uint8_t xon_ = 17;
    uint8_t xoff_ = 19;
    TPortChooser chooser_;

    TDeviceOpener opener_;
    std::chrono::milliseconds lineTimeout_{0};
    std::unique_ptr<TPortDevice> device_;
    mutable std::mutex deviceLock_; // the reader's thread uses the device too
    std::unique_ptr<TPortReader> reader_;
    QString shownAs_;         // how the open device is named in messages
    uint64_t connection_ = 0; // counts openings, so late news of a lost device is recognised
    bool lost_ = false;
    QByteArray readBuffer_;
    bool reading_ = false; // inside OnReadable
};

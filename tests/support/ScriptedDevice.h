#pragma once
// A port device whose line state the test sets: input lines, breaks and
// line errors, which a pseudo-terminal cannot have. Its bytes come through a
// pipe that the test writes into. The script outlives the devices opened on
// it, so a test can open, close and reopen a port on the same script.

#include "platform/serial/device/PortDevice.h"

#include <QtTest>

#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <memory>
#include <unistd.h>

class TLineScript {
public:
    TLineScript()
    {
        if (::pipe2(pipe_, O_NONBLOCK | O_CLOEXEC) != 0)
            qFatal("no pipe: %s", std::strerror(errno));
    }
    ~TLineScript()
    {
        ::close(pipe_[0]);
        if (pipe_[1] >= 0)
            ::close(pipe_[1]);
    }
    TLineScript(const TLineScript&) = delete;
    TLineScript& operator=(const TLineScript&) = delete;

    // What the device reports: nothing stands for a device that cannot.
    std::optional<TModemLines> lines = 0;
    std::optional<TSerialLineEvents> events = TSerialLineEvents{};
    // A device with a DTR line keeps its state here; the port's reader sets
    // it from a thread of its own.
    bool hasDtr = false;
    std::atomic<bool> dtr{true};
    std::atomic<int> dtrDrops{0};

    void Break() { ++events->breaks; }
    void LineError() { ++events->errors; }
    void Send(const QByteArray& bytes) const
    {
        QCOMPARE(::write(pipe_[1], bytes.constData(), size_t(bytes.size())), ssize_t(bytes.size()));
    }
    int ReadEnd() const { return pipe_[0]; }
    int WriteEnd() const { return pipe_[1]; }
    // The device goes away once what was sent has been read.
    void HangUp()
    {
        ::close(pipe_[1]);
        pipe_[1] = -1;
    }

private:
    int pipe_[2] = {-1, -1};
};

class TScriptedDevice : public TPortDevice {
public:
    explicit TScriptedDevice(std::shared_ptr<TLineScript> script) : script_(std::move(script)) { }

    // Opens every device path on one script.
    static TDeviceOpener Opener(std::shared_ptr<TLineScript> script)
    {
        return [script](const QString&, const QString&, const TPortConfig&) {
            return std::make_unique<TScriptedDevice>(script);
        };
    }

    void Configure(const TPortConfig&) override { }
    int Handle() const override { return script_->ReadEnd(); }
    ReadResult Read(QByteArray& out, int* error) override
    {
        out.resize(4096);
        const ssize_t n = ::read(script_->ReadEnd(), out.data(), size_t(out.size()));
        out.resize(n > 0 ? n : 0);
        if (n == 0) { // hung up
            if (error)
                *error = 0;
            return ReadResult::Lost;
        }
        return n > 0 ? ReadResult::Data : ReadResult::Empty;
    }
    void FlushInput() override
    {
        QByteArray drop;
        while (Read(drop, nullptr) == ReadResult::Data) { }
    }
    int InputWaiting() const override { return 0; }
    std::optional<TModemLines> ModemLines() const override { return script_->lines; }
    std::optional<TSerialLineEvents> LineEvents() const override { return script_->events; }
    bool SetDTR(bool on) override
    {
        if (!script_->hasDtr)
            return false;
        if (!on && script_->dtr)
            ++script_->dtrDrops;
        script_->dtr = on;
        return true;
    }

private:
    std::shared_ptr<TLineScript> script_;
};

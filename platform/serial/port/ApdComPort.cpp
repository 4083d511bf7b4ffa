#include "platform/serial/port/ApdComPort.h"

#include "platform/base/Errors.h"
#include "platform/serial/port/PortReader.h"
#include "platform/serial/port/SerialDevices.h"

#include <QCoreApplication>
#include <QEvent>
#include <QScopedValueRollback>

#include <climits>
#include <cstring>

namespace {
// Posted by the reader's thread: bytes (or news) are waiting.
const QEvent::Type kReadable = static_cast<QEvent::Type>(QEvent::registerEventType());
} // namespace

TApdComPort::TApdComPort(QObject* parent) : QObject(parent), opener_(OpenPortDevice) { }

void TApdComPort::SetDeviceOpener(TDeviceOpener opener)
{
    opener_ = opener ? std::move(opener) : TDeviceOpener(OpenPortDevice);
}

void TApdComPort::SetLineTimeout(std::chrono::milliseconds timeout)
{
    lineTimeout_ = timeout;
    if (Open()) {
        const std::lock_guard device(deviceLock_);
        device_->SetLineTimeout(timeout);
    }
}

TApdComPort::~TApdComPort()
{
    // Quietly: no signals while being destroyed.
    reader_.reset();
    device_.reset();
}

void TApdComPort::SetComNumber(uint16_t n)
{
    // An open port moves to the new device.
    const bool wasOpen = Open();
    if (wasOpen && n == config_.ComNumber)
        return;
    SetOpen(false);
    config_.ComNumber = n;
    if (wasOpen)
        SetOpen(true);
}

void TApdComPort::SetConfig(const TPortConfig& config)
{
    SetComNumber(config.ComNumber);
    Reconfigure(config);
}

void TApdComPort::Reconfigure(const TPortConfig& config)
{
    const TPortConfig old = config_;
    config_ = config;
    config_.ComNumber = old.ComNumber;
    if (!Open())
        return;
    try {
        const std::lock_guard device(deviceLock_);
        device_->Configure(config_);
    } catch (...) {
        config_ = old;
        throw;
    }
    reader_->SetHoldSender(config_.HWFlowOptions & hwfUseDTR);
}

void TApdComPort::SetOpen(bool open)
{
    if (open == Open())
        return;
    if (!open) {
        // A receiver of DataReceived may close the port while bytes taken
        // from the reader are still being handed on: they stay with the
        // caller, and a wake-up still on its way finds no reader.
        reader_.reset();
        device_.reset();
        lost_ = false;
        shownAs_.clear();
        traffic_ = TPortTraffic::Commands;
        generation_.Advance();
        generation_.Emit([&] { emit OpenChanged(false); });
        return;
    }

    if (config_.ComNumber == 0) {
        const int chosen = chooser_ ? chooser_() : 0;
        if (chosen <= 0)
            throw EComPort(QStringLiteral("The ComNumber property of the TApdComPort has not been set"));
        config_.ComNumber = uint16_t(chosen);
    }
    const TPortDevices devices = TPortDevices::Read();
    const QString path = devices.DevicePath(config_.ComNumber);
    const QString shownAs = devices.DisplayName(config_.ComNumber);
    if (!devices.Kind(config_.ComNumber))
        throw EComPort(QStringLiteral("ie_BadId - Specified comport doesn't exist\nPort: %1").arg(shownAs));

    std::unique_ptr<TPortDevice> device = opener_(path, shownAs, config_);
    device->SetLineTimeout(lineTimeout_);
    reader_ = std::make_unique<TPortReader>(*device, deviceLock_,
                                            [this] { QCoreApplication::postEvent(this, new QEvent(kReadable)); });
    device_ = std::move(device);
    reader_->SetHoldSender(config_.HWFlowOptions & hwfUseDTR);
    shownAs_ = shownAs;
    traffic_ = devices.Traffic(config_.ComNumber);
    lost_ = false;
    generation_.Advance();
    generation_.Emit([&] { emit OpenChanged(true); });
}

bool TApdComPort::event(QEvent* e)
{
    if (e->type() != kReadable)
        return QObject::event(e);
    if (reader_)
        OnReadable();
    return true;
}

void TApdComPort::OnReadable()
{
    // The bytes are taken into a buffer kept from wake-up to wake-up, so a
    // steady stream allocates nothing here. A receiver that runs an event
    // loop (an error box) can bring us back in here before it is done with
    // them: such a nested call takes into a buffer of its own.
    QByteArray nested;
    QByteArray& bytes = reading_ ? nested : readBuffer_;
    const QScopedValueRollback<bool> busy(reading_, true);
    const TPortReader::TTaken taken = reader_->Take(bytes);
    // Held bytes are news too: the RX lamp lights for them. A receiver may
    // close or reopen the port.
    if ((!bytes.isEmpty() || taken.held) && !generation_.Emit([&] { emit DataReceived(bytes); }))
        return;
    if (taken.lost && !lost_)
        ReportLost(taken.error);
}

// Reading has stopped already (the reader's thread ends on a loss); the news
// goes out from the event loop, after the reader has returned.
void TApdComPort::ReportLost(int error)
{
    lost_ = true;
    const QString why = error ? QString::fromLocal8Bit(std::strerror(error)) : QStringLiteral("the device hung up");
    const QString message =
        QStringLiteral("The serial device %1 was lost (%2). The port has been closed.").arg(shownAs_, why);
    // Late news of a connection closed meanwhile is no news.
    const uint64_t generation = generation_.Current();
    QMetaObject::invokeMethod(
        this,
        [this, generation, message] {
            if (lost_ && generation == generation_.Current())
                generation_.Emit([&] { emit DeviceLost(message); });
        },
        Qt::QueuedConnection);
}

void TApdComPort::FlushInBuffer()
{
    if (Open())
        reader_->Flush();
}

int TApdComPort::InBuffUsed() const
{
    if (!Open())
        return 0;
    const qsizetype read = reader_->Waiting();
    const std::lock_guard device(deviceLock_);
    return int(qMin<qsizetype>(read + device_->InputWaiting(), INT_MAX));
}

std::optional<TModemLines> TApdComPort::ModemLines() const
{
    if (!Open() || lost_)
        return std::nullopt;
    const std::lock_guard device(deviceLock_);
    return device_->ModemLines();
}

std::optional<TSerialLineEvents> TApdComPort::LineEvents() const
{
    if (!Open() || lost_)
        return std::nullopt;
    const std::lock_guard device(deviceLock_);
    return device_->LineEvents();
}

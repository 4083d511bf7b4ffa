#include "platform/serial/port/ApdComPort.h"

#include "platform/base/Errors.h"
#include "platform/serial/port/SerialDevices.h"

#include <QScopedValueRollback>
#include <QSocketNotifier>

#include <cstring>

namespace {
// Reads per wake-up before the event loop gets its turn again; what is left
// wakes us once more.
constexpr int kReadsPerWake = 16;
// DTR/DSR handshake: drop DTR above the high mark of the driver's 4 KB line
// buffer, raise it again below the low mark.
constexpr int kHoldAbove = 3072;
constexpr int kReleaseBelow = 1024;
} // namespace

TApdComPort::TApdComPort(QObject* parent) : QObject(parent), opener_(OpenPortDevice) { }

void TApdComPort::SetDeviceOpener(TDeviceOpener opener)
{
    opener_ = opener ? std::move(opener) : TDeviceOpener(OpenPortDevice);
}

void TApdComPort::SetLineTimeout(std::chrono::milliseconds timeout)
{
    lineTimeout_ = timeout;
    if (Open())
        device_->SetLineTimeout(timeout);
}

TApdComPort::~TApdComPort()
{
    delete notifier_;
    notifier_ = nullptr;
    device_.reset(); // quietly: no signals while being destroyed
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
        device_->Configure(config_);
    } catch (...) {
        config_ = old;
        throw;
    }
    // Without the DTR/DSR handshake nothing holds the sender back any more.
    if (!(config_.HWFlowOptions & hwfUseDTR) && dtrHeld_) {
        device_->SetDTR(true);
        dtrHeld_ = false;
    }
}

void TApdComPort::SetOpen(bool open)
{
    if (open == Open())
        return;
    if (!open) {
        // A receiver of DataReceived may close the port while the notifier
        // is still delivering: it is unhooked now and deleted later.
        notifier_->setEnabled(false);
        notifier_->disconnect(this);
        notifier_->deleteLater();
        notifier_ = nullptr;
        device_.reset();
        lost_ = dtrHeld_ = false;
        shownAs_.clear();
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
    if (path.isEmpty())
        throw EComPort(QStringLiteral("ie_BadId - Specified comport doesn't exist\nPort: %1").arg(shownAs));

    device_ = opener_(path, shownAs, config_);
    device_->SetLineTimeout(lineTimeout_);
    shownAs_ = shownAs;
    lost_ = dtrHeld_ = false;
    generation_.Advance();
    notifier_ = new QSocketNotifier(device_->Handle(), QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &TApdComPort::OnReadable);
    generation_.Emit([&] { emit OpenChanged(true); });
}

void TApdComPort::OnReadable()
{
    // The bytes are read into a buffer kept from wake-up to wake-up, so a
    // steady stream allocates nothing here. A receiver that runs an event
    // loop (an error box) can bring us back in here before it is done with
    // them: such a nested call reads into a buffer of its own.
    QByteArray nested;
    QByteArray& bytes = reading_ ? nested : readBuffer_;
    const QScopedValueRollback<bool> busy(reading_, true);
    for (int i = 0; i < kReadsPerWake; ++i) {
        int error = 0;
        const TPortDevice::ReadResult result = device_->Read(bytes, &error);
        switch (result) {
        case TPortDevice::ReadResult::Empty: HoldSenderIfFull(); return;
        case TPortDevice::ReadResult::Lost: ReportLost(error); return;
        case TPortDevice::ReadResult::Held:
        case TPortDevice::ReadResult::Data:
            // Held bytes are news too: the RX lamp lights for them. A
            // receiver may close or reopen the port.
            if ((!bytes.isEmpty() || result == TPortDevice::ReadResult::Held) &&
                !generation_.Emit([&] { emit DataReceived(bytes); }))
                return;
            break;
        }
    }
    HoldSenderIfFull();
}

// The DTR/DSR handshake is ours to do: the driver only knows RTS/CTS.
void TApdComPort::HoldSenderIfFull()
{
    if (!(config_.HWFlowOptions & hwfUseDTR))
        return;
    const int waiting = device_->InputWaiting();
    if (!dtrHeld_ && waiting >= kHoldAbove)
        dtrHeld_ = device_->SetDTR(false);
    else if (dtrHeld_ && waiting <= kReleaseBelow)
        dtrHeld_ = !device_->SetDTR(true);
}

// Reading stops at once (a hung-up descriptor stays readable and would
// otherwise wake the loop without end); the news goes out from the event
// loop, after the reader has returned.
void TApdComPort::ReportLost(int error)
{
    notifier_->setEnabled(false);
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
        device_->FlushInput();
}

int TApdComPort::InBuffUsed() const { return Open() ? device_->InputWaiting() : 0; }

std::optional<TModemLines> TApdComPort::ModemLines() const
{
    if (!Open() || lost_)
        return std::nullopt;
    return device_->ModemLines();
}

std::optional<TSerialLineEvents> TApdComPort::LineEvents() const
{
    if (!Open() || lost_)
        return std::nullopt;
    return device_->LineEvents();
}

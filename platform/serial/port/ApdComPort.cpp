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

TSerialConfig TApdComPort::Config() const
{
    TSerialConfig c;
    c.baud = baud_;
    c.parity = parity_;
    c.dataBits = dataBits_;
    c.stopBits = stopBits_;
    c.rtsCts = hwFlow_ & hwfUseRTS;
    c.xonXoffReceive = swFlow_ & swfReceive;
    c.xonXoffTransmit = swFlow_ & swfTransmit;
    c.xon = xon_;
    c.xoff = xoff_;
    return c;
}

template <typename T> void TApdComPort::Change(T& field, T value)
{
    const T old = field;
    field = value;
    if (!Open())
        return;
    try {
        const std::lock_guard device(deviceLock_);
        device_->Configure(Config());
    } catch (...) {
        field = old;
        throw;
    }
}

void TApdComPort::SetComNumber(uint16_t n)
{
    // An open port moves to the new device.
    const bool wasOpen = Open();
    if (wasOpen && n == comNumber_)
        return;
    SetOpen(false);
    comNumber_ = n;
    if (wasOpen)
        SetOpen(true);
}

void TApdComPort::SetBaud(int32_t baud) { Change(baud_, baud); }
void TApdComPort::SetParity(TParity parity) { Change(parity_, parity); }
void TApdComPort::SetDataBits(uint16_t bits) { Change(dataBits_, bits); }
void TApdComPort::SetStopBits(uint16_t bits) { Change(stopBits_, bits); }
void TApdComPort::SetHWFlowOptions(THWFlowOptionSet options)
{
    Change(hwFlow_, options);
    if (Open())
        reader_->SetHoldSender(hwFlow_ & hwfUseDTR);
}
void TApdComPort::SetSWFlowOptions(TSWFlowOptions options) { Change(swFlow_, options); }
void TApdComPort::SetXOnChar(uint8_t c) { Change(xon_, c); }
void TApdComPort::SetXOffChar(uint8_t c) { Change(xoff_, c); }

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
        emit OpenChanged(false);
        return;
    }

    if (comNumber_ == 0) {
        const int chosen = chooser_ ? chooser_() : 0;
        if (chosen <= 0)
            throw EComPort(QStringLiteral("The ComNumber property of the TApdComPort has not been set"));
        comNumber_ = uint16_t(chosen);
    }
    const QString path = DevicePathForPort(comNumber_);
    const QString shownAs = PortDisplayName(comNumber_);
    if (path.isEmpty())
        throw EComPort(QStringLiteral("ie_BadId - Specified comport doesn't exist\nPort: %1").arg(shownAs));

    std::unique_ptr<TPortDevice> device = opener_(path, shownAs, Config());
    device->SetLineTimeout(lineTimeout_);
    reader_ = std::make_unique<TPortReader>(*device, deviceLock_,
                                            [this] { QCoreApplication::postEvent(this, new QEvent(kReadable)); });
    device_ = std::move(device);
    reader_->SetHoldSender(hwFlow_ & hwfUseDTR);
    shownAs_ = shownAs;
    lost_ = false;
    ++connection_;
    emit OpenChanged(true);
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
    const uint64_t connection = connection_;
    const TPortReader::TTaken taken = reader_->Take(bytes);
    // Held bytes are news too: the RX lamp lights for them.
    if (!bytes.isEmpty() || taken.held) {
        emit DataReceived(bytes);
        // A receiver may have closed or reopened the port.
        if (!Open() || connection != connection_)
            return;
    }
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
    const uint64_t connection = connection_;
    QMetaObject::invokeMethod(
        this,
        [this, connection, message] {
            if (Open() && lost_ && connection == connection_)
                emit DeviceLost(message);
        },
        Qt::QueuedConnection);
}

void TApdComPort::FlushInBuffer()
{
    if (Open())
        reader_->Flush();
}

void TApdComPort::Assign(const TApdComPort& o)
{
    comNumber_ = o.comNumber_;
    baud_ = o.baud_;
    parity_ = o.parity_;
    dataBits_ = o.dataBits_;
    stopBits_ = o.stopBits_;
    hwFlow_ = o.hwFlow_;
    swFlow_ = o.swFlow_;
    xon_ = o.xon_;
    xoff_ = o.xoff_;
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

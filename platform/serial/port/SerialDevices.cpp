#include "platform/serial/port/SerialDevices.h"

#include "platform/base/AppPaths.h"
#include "platform/base/Errors.h"
#include "platform/base/IniFile.h"
#include "platform/base/NativeName.h"
#include "platform/serial/device/SerialDevice.h"
#include "platform/serial/net/NetworkDevice.h"
#include "platform/serial/net/NetworkEntry.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>
#include <utility>

namespace {
QString devicesFileOverride;

QString builtInPath(int n)
{
    if (n >= 1 && n <= 32)
        return QStringLiteral("/dev/ttyS%1").arg(n - 1);
    if (n >= 33 && n <= 40)
        return QStringLiteral("/dev/ttyUSB%1").arg(n - 33);
    if (n >= 41 && n <= 48)
        return QStringLiteral("/dev/ttyACM%1").arg(n - 41);
    return {};
}

bool isVirtual(const QString& value) { return value.startsWith(kVirtualDevicePrefix, Qt::CaseInsensitive); }

// A plain open and close, as any port scanner does; O_NONBLOCK keeps it
// from waiting for carrier.
bool ttyPresent(const QString& path)
{
    const int fd = ::open(NativeName::ToBytes(path).constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd >= 0) {
        ::close(fd);
        return true;
    }
    return errno == EBUSY || errno == EACCES || errno == EPERM;
}

// A tty's or a virtual port's bytes, with the line ends a groups port takes.
std::unique_ptr<TPortDevice> openTty(const QString& value, const QString& shownAs, const TPortConfig& config,
                                     TLineEnds lineEnds)
{
    std::unique_ptr<TPortDevice> device = OpenSerialDevice(value, shownAs, config);
    return lineEnds == TLineEnds::Any ? WithLinesEndingInCr(std::move(device)) : std::move(device);
}

// The kinds in the order a value is tried against them; the last takes
// every value.
const TDeviceKind kDeviceKinds[] = {
    {"virtual", isVirtual, [](const QString& value) { return !VirtualLinkPath(value).isEmpty(); },
     [](const QString& value) { return QStringLiteral("virtual ") + VirtualLinkPath(value); }, openTty},
    // A network port frames each sender's lines itself: it takes the line
    // ends there.
    {"network", [](const QString& value) { return IsNetworkEntry(value); }, NetworkPortPresent, DescribeNetworkEntry,
     [](const QString& value, const QString& shownAs, const TPortConfig&, TLineEnds lineEnds) {
         return OpenNetworkDevice(value, shownAs, lineEnds);
     }},
    {"serial", [](const QString&) { return true; }, ttyPresent, [](const QString& value) { return value; }, openTty},
};
} // namespace

QString SetSerialDevicesFile(const QString& path) { return std::exchange(devicesFileOverride, path); }

QString SerialDevicesFile() { return devicesFileOverride.isEmpty() ? SettingsFilePath() : devicesFileOverride; }

TDevicesValue SplitDevicesValue(const QString& value)
{
    if (value.startsWith(kGroupsDevicePrefix, Qt::CaseInsensitive))
        return {TPortTraffic::Groups, value.sliced(kGroupsDevicePrefix.size()).trimmed()};
    return {TPortTraffic::Commands, value};
}

const TDeviceKind& DeviceKindOf(const QString& value)
{
    for (const TDeviceKind& kind : kDeviceKinds)
        if (kind.recognises(value))
            return kind;
    return kDeviceKinds[std::size(kDeviceKinds) - 1];
}

TPortDevices TPortDevices::Read()
{
    TPortDevices devices;
    const QByteArray text = TIniFile(SerialDevicesFile()).ReadText();
    const QString section = QStringLiteral("Devices");
    for (int n = 1; n <= kMaxPortNumber; ++n) {
        // A file name: its bytes, whatever they are, go to the system unchanged.
        const auto path = IniText::Bytes(text, section, QStringLiteral("COM%1").arg(n));
        devices.paths_[n] = path ? NativeName::FromBytes(*path).trimmed() : builtInPath(n);
    }
    return devices;
}

const QString& TPortDevices::DevicePath(int n) const
{
    static const QString none;
    return n >= 1 && n <= kMaxPortNumber ? paths_[n] : none;
}

// "groups:" with nothing after it names no device.
const TDeviceKind* TPortDevices::Kind(int n) const
{
    const QString device = SplitDevicesValue(DevicePath(n)).Device;
    return device.isEmpty() ? nullptr : &DeviceKindOf(device);
}

TPortTraffic TPortDevices::Traffic(int n) const { return SplitDevicesValue(DevicePath(n)).Traffic; }

bool TPortDevices::Present(int n) const
{
    const TDeviceKind* kind = Kind(n);
    return kind && kind->present(SplitDevicesValue(DevicePath(n)).Device);
}

QString TPortDevices::DisplayName(int n) const
{
    const QString name = QStringLiteral("COM%1").arg(n);
    const TDeviceKind* kind = Kind(n);
    if (!kind)
        return name;
    const TDevicesValue value = SplitDevicesValue(DevicePath(n));
    const QString carries = value.Traffic == TPortTraffic::Groups ? QStringLiteral("groups, ") : QString();
    return QStringLiteral("%1 (%2%3)").arg(name, carries, kind->describe(value.Device));
}

QString DevicePathForPort(int n) { return TPortDevices::Read().DevicePath(n); }

bool IsVirtualPort(int n)
{
    const TDeviceKind* kind = TPortDevices::Read().Kind(n);
    return kind && qstrcmp(kind->name, "virtual") == 0;
}

bool PortPresent(int n) { return TPortDevices::Read().Present(n); }

QString PortDisplayName(int n) { return TPortDevices::Read().DisplayName(n); }

std::unique_ptr<TPortDevice> OpenPortDevice(const QString& devicePath, const QString& shownAs,
                                            const TPortConfig& config)
{
    const TDevicesValue value = SplitDevicesValue(devicePath);
    if (value.Device.isEmpty())
        throw EComPort(QStringLiteral("ie_BadId - Specified comport doesn't exist\nPort: %1").arg(shownAs));
    const TLineEnds lineEnds = value.Traffic == TPortTraffic::Groups ? TLineEnds::Any : TLineEnds::Cr;
    return DeviceKindOf(value.Device).open(value.Device, shownAs, config, lineEnds);
}

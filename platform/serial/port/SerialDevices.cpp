#include "platform/serial/port/SerialDevices.h"

#include "platform/base/AppPaths.h"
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
} // namespace

QString SetSerialDevicesFile(const QString& path) { return std::exchange(devicesFileOverride, path); }

QString SerialDevicesFile() { return devicesFileOverride.isEmpty() ? SettingsFilePath() : devicesFileOverride; }

QString DevicePathForPort(int n)
{
    if (n < 1 || n > kMaxPortNumber)
        return {};
    const TIniFile ini(SerialDevicesFile());
    const QString key = QStringLiteral("COM%1").arg(n);
    const QString section = QStringLiteral("Devices");
    // A file name: its bytes, whatever they are, go to the system unchanged.
    if (const auto path = ini.ReadBytes(section, key))
        return NativeName::FromBytes(*path).trimmed();
    return builtInPath(n);
}

bool IsVirtualPort(int n) { return DevicePathForPort(n).startsWith(kVirtualDevicePrefix, Qt::CaseInsensitive); }

bool PortPresent(int n)
{
    const QString path = DevicePathForPort(n);
    if (path.isEmpty())
        return false;
    if (path.startsWith(kVirtualDevicePrefix, Qt::CaseInsensitive))
        return !VirtualLinkPath(path).isEmpty();
    if (IsNetworkEntry(path))
        return NetworkPortPresent(path);
    // A plain open and close, as any port scanner does; O_NONBLOCK keeps it
    // from waiting for carrier.
    const int fd = ::open(NativeName::ToBytes(path).constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd >= 0) {
        ::close(fd);
        return true;
    }
    return errno == EBUSY || errno == EACCES || errno == EPERM;
}

QString PortDisplayName(int n)
{
    const QString name = QStringLiteral("COM%1").arg(n);
    const QString path = DevicePathForPort(n);
    if (path.isEmpty())
        return name;
    if (path.startsWith(kVirtualDevicePrefix, Qt::CaseInsensitive))
        return QStringLiteral("%1 (virtual %2)").arg(name, VirtualLinkPath(path));
    if (IsNetworkEntry(path))
        return QStringLiteral("%1 (%2)").arg(name, DescribeNetworkEntry(path));
    return QStringLiteral("%1 (%2)").arg(name, path);
}

std::unique_ptr<TPortDevice> OpenPortDevice(const QString& devicePath, const QString& shownAs,
                                            const TPortConfig& config)
{
    if (IsNetworkEntry(devicePath))
        return OpenNetworkDevice(devicePath, shownAs);
    return OpenSerialDevice(devicePath, shownAs, config);
}

#pragma once
// Port numbers 1..50 and the devices they name on this machine.
//
// Port n names the value of the key "COMn" in the settings file's "Devices"
// section when that key is there, else the built-in table: 1-32 the on-board
// ports /dev/ttyS0-31, 33-40 USB adapters /dev/ttyUSB0-7, 41-48 CDC-ACM
// devices /dev/ttyACM0-7; 49 and 50 name nothing unless mapped. A value
// "virtual:PATH" makes n a virtual null-modem port published at PATH, and
// a value "tcp:ADDRESS:PORT" or "udp:ADDRESS:PORT" a network port that
// listens there (platform/serial/net/NetworkEntry.h); any other value is a
// device path. Any of these after "groups:" (COM47=groups:udp:127.0.0.1:4003)
// is the same device carrying RDS groups, one a line, in place of the
// encoder's commands.

#include "platform/serial/device/LineEnds.h"
#include "platform/serial/device/PortDevice.h"

#include <QString>

#include <array>
#include <memory>

constexpr int kMaxPortNumber = 50;

// What the lines of a port are: the encoder's command lines, or RDS groups
// as decoders write them.
enum class TPortTraffic { Commands, Groups };

inline const QString kGroupsDevicePrefix = QStringLiteral("groups:");

// A Devices value taken apart: what the port carries, and the value of the
// device that carries it (the rest, which names a kind of device).
struct TDevicesValue {
    TPortTraffic Traffic = TPortTraffic::Commands;
    QString Device;
};
TDevicesValue SplitDevicesValue(const QString& value);

// One kind of device a Devices value can name: how a value of the kind is
// recognised, whether its device is there, how the port lists show it, and
// how it is opened.
struct TDeviceKind {
    const char* name; // "virtual", "network", "serial"
    bool (*recognises)(const QString& value);
    // Present: it can be opened, or opening it is refused because another
    // user holds it or the user lacks the right to it (so that the user gets
    // to see why).
    bool (*present)(const QString& value);
    // "virtual /tmp/rds", "tcp 127.0.0.1:4001", "/dev/ttyUSB0"
    QString (*describe)(const QString& value);
    std::unique_ptr<TPortDevice> (*open)(const QString& value, const QString& shownAs, const TPortConfig& config,
                                         TLineEnds lineEnds);
};

// The kind a non-empty device value (a Devices value without "groups:")
// names; every value names one, a plain device path being the serial kind.
const TDeviceKind& DeviceKindOf(const QString& value);

// The ports as one reading of the Devices section names them: an opening,
// or a list of the present ports, reads the settings file once.
class TPortDevices {
public:
    // Reads the Devices section of SerialDevicesFile().
    static TPortDevices Read();

    // The device path port n names (a virtual port's keeps its "virtual:"
    // prefix, a groups port its "groups:"); empty when n names nothing.
    const QString& DevicePath(int n) const;
    // The kind of device port n names; null when it names nothing.
    const TDeviceKind* Kind(int n) const;
    // What port n carries.
    TPortTraffic Traffic(int n) const;
    // Virtual ports are always present; a network port is present when it
    // could listen, or something listens there already.
    bool Present(int n) const;
    // "COM7 (/dev/ttyUSB0)", "COM9 (virtual /tmp/rds)", "COM45 (tcp
    // 127.0.0.1:4001)", "COM47 (groups, udp 127.0.0.1:4003)", or just
    // "COM49" when the number names nothing.
    QString DisplayName(int n) const;

private:
    std::array<QString, kMaxPortNumber + 1> paths_;
};

// Each of these reads the Devices section afresh, for a single question.
QString DevicePathForPort(int n);
bool IsVirtualPort(int n);
bool PortPresent(int n);
QString PortDisplayName(int n);

// Opens the device a device path names, by its kind; a groups port's device
// hands on its lines ending in CR, whatever ended them (TLineEnds::Any). The
// port component's default opener.
std::unique_ptr<TPortDevice> OpenPortDevice(const QString& devicePath, const QString& shownAs,
                                            const TPortConfig& config);

// The settings file the "Devices" section is read from; the default is the
// settings file beside the executable. Tests point it at a temporary file;
// an empty path restores the default. Returns the path set before.
QString SetSerialDevicesFile(const QString& path);
QString SerialDevicesFile();

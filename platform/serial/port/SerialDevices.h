#pragma once
// Port numbers 1..50 and the device paths they name on this machine.
//
// Port n names the value of the key "COMn" in the settings file's "Devices"
// section when that key is there, else the built-in table: 1-32 the on-board
// ports /dev/ttyS0-31, 33-40 USB adapters /dev/ttyUSB0-7, 41-48 CDC-ACM
// devices /dev/ttyACM0-7; 49 and 50 name nothing unless mapped. A value
// "virtual:PATH" makes n a virtual null-modem port published at PATH, and
// a value "tcp:ADDRESS:PORT" or "udp:ADDRESS:PORT" a network port that
// listens there (platform/serial/net/NetworkEntry.h).

#include "platform/serial/device/PortDevice.h"

#include <QString>

#include <memory>

constexpr int kMaxPortNumber = 50;

// The device path port n names; empty when n names nothing. A virtual
// port's value keeps its "virtual:" prefix.
QString DevicePathForPort(int n);
// Whether port n is a virtual null-modem port ("virtual:PATH").
bool IsVirtualPort(int n);
// A port is present when it can be opened, or when opening it is refused
// because another user holds it or the user lacks the right to it (so that
// the user gets to see why). Virtual ports are always present; a network
// port is present when it could listen, or something listens there already.
bool PortPresent(int n);
// How the user is shown port n: "COM7 (/dev/ttyUSB0)", "COM9 (virtual
// /tmp/rds)", "COM45 (tcp 127.0.0.1:4001)", or just "COM49" when the number
// names nothing.
QString PortDisplayName(int n);

// Opens the device a device path names: a network port, or else a tty or
// virtual port (OpenSerialDevice). The port component's default opener.
std::unique_ptr<TPortDevice> OpenPortDevice(const QString& devicePath, const QString& shownAs,
                                            const TPortConfig& config);

// The settings file the "Devices" section is read from; the default is the
// settings file beside the executable. Tests point it at a temporary file;
// an empty path restores the default. Returns the path set before.
QString SetSerialDevicesFile(const QString& path);
QString SerialDevicesFile();

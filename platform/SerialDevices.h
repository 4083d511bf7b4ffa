#pragma once
// Port numbers 1..50 and the device paths they name on this machine.

#include <QString>

constexpr int kMaxPortNumber = 50;

// The device path port n names: the "COMn" key of the settings file's
// "Devices" section when present, else the built-in table; empty when n
// names nothing. A virtual port's value keeps its "virtual:" prefix.
QString DevicePathForPort(int n);
// Whether port n is a virtual null-modem port ("virtual:PATH").
bool IsVirtualPort(int n);
// A port is present when it can be opened, or when opening it is refused
// because another user holds it. Virtual ports are always present.
bool PortPresent(int n);
// How the user is shown port n: "COM7 (/dev/ttyUSB0)".
QString PortDisplayName(int n);

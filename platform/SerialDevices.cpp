#include "platform/SerialDevices.h"

// Placeholder: the serial layer replaces this file.
QString DevicePathForPort(int) { return {}; }
bool IsVirtualPort(int) { return false; }
bool PortPresent(int) { return false; }
QString PortDisplayName(int n) { return QStringLiteral("COM%1").arg(n); }

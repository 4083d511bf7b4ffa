#include "platform/serial/device/SerialTermios.h"

#include "platform/serial/device/SerialTypes.h"

namespace {
struct Speed {
    int rate;
    speed_t code;
};
constexpr Speed kSpeeds[] = {
    {50, B50},           {75, B75},           {110, B110},         {134, B134},         {150, B150},
    {200, B200},         {300, B300},         {600, B600},         {1200, B1200},       {1800, B1800},
    {2400, B2400},       {4800, B4800},       {9600, B9600},       {19200, B19200},     {38400, B38400},
    {57600, B57600},     {115200, B115200},   {230400, B230400},   {460800, B460800},   {500000, B500000},
    {576000, B576000},   {921600, B921600},   {1000000, B1000000}, {1152000, B1152000}, {1500000, B1500000},
    {2000000, B2000000}, {2500000, B2500000}, {3000000, B3000000}, {3500000, B3500000}, {4000000, B4000000},
};
} // namespace

std::optional<speed_t> StandardSpeed(int rate)
{
    for (const Speed& s : kSpeeds)
        if (s.rate == rate)
            return s.code;
    return std::nullopt;
}

QString ComposeTermios(termios& t, const TPortConfig& c, bool marked)
{
    cfmakeraw(&t);
    t.c_cflag |= CLOCAL | CREAD;
    t.c_cflag &= ~(CSIZE | PARENB | PARODD | CMSPAR | CSTOPB | CRTSCTS);
    switch (c.DataBits) {
    case 5: t.c_cflag |= CS5; break;
    case 6: t.c_cflag |= CS6; break;
    case 7: t.c_cflag |= CS7; break;
    case 8: t.c_cflag |= CS8; break;
    default: return QStringLiteral("%1 data bits are not supported (5 to 8)").arg(c.DataBits);
    }
    switch (c.Parity) {
    case pNone: break;
    case pOdd: t.c_cflag |= PARENB | PARODD; break;
    case pEven: t.c_cflag |= PARENB; break;
    case pMark: t.c_cflag |= PARENB | PARODD | CMSPAR; break;
    case pSpace: t.c_cflag |= PARENB | CMSPAR; break;
    default: return QStringLiteral("parity %1 is not supported").arg(int(c.Parity));
    }
    if (c.StopBits == 2)
        t.c_cflag |= CSTOPB;
    else if (c.StopBits != 1)
        return QStringLiteral("%1 stop bits are not supported (1 or 2)").arg(c.StopBits);
    // The RTS/CTS handshake is the driver's; DTR/DSR is the port component's.
    if (c.HWFlowOptions & hwfUseRTS)
        t.c_cflag |= CRTSCTS;

    t.c_iflag &= ~(IXON | IXOFF | IXANY | INPCK | IGNPAR | PARMRK | IGNBRK | BRKINT);
    if (TransmitHalf(c.SWFlowOptions))
        t.c_iflag |= IXON;
    if (ReceiveHalf(c.SWFlowOptions))
        t.c_iflag |= IXOFF;
    t.c_cc[VSTART] = c.XOnChar;
    t.c_cc[VSTOP] = c.XOffChar;
    // Without driver counters, errors and breaks are marked in the data and
    // counted by the reader; with them, a break must not add a NUL byte.
    t.c_iflag |= marked ? (PARMRK | INPCK) : IGNBRK;
    // Non-blocking reads then say EAGAIN when nothing waits, so that a read
    // of 0 bytes always means a hang-up.
    t.c_cc[VMIN] = 1;
    t.c_cc[VTIME] = 0;
    return QString();
}

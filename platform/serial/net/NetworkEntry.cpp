#include "platform/serial/net/NetworkEntry.h"

#include "platform/serial/device/SerialDevice.h"

#include <arpa/inet.h>
#include <netinet/in.h>

namespace {
const QString kLoopback = QStringLiteral("127.0.0.1");

// The first character must be a letter, and later ones may also be digits, '+', '-' or '.'. So
// "sctp:" is a scheme but "1tcp:" is not.
bool isSchemeChar(QChar c, bool first)
{
    const char16_t u = c.unicode();
    const bool letter = (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z');
    return letter || (!first && ((u >= u'0' && u <= u'9') || u == u'+' || u == u'-' || u == u'.'));
}

bool isAddress(const QString& text, bool ipv6)
{
    const QByteArray ascii = text.toLatin1();
    if (ascii.size() != text.size()) // not Latin-1: cannot be an address
        return false;
    // An in6_addr is large enough for the result of either family.
    in6_addr scratch{};
    return ::inet_pton(ipv6 ? AF_INET6 : AF_INET, ascii.constData(), &scratch) == 1;
}

bool allDigits(QStringView text)
{
    for (const QChar c : text)
        if (c < u'0' || c > u'9')
            return false;
    // An empty view has no non-digit, yet it is still no number.
    return !text.isEmpty();
}

// "4001" -> 4001; the reason when it is no port number.
QString parsePort(QStringView text, uint16_t& port)
{
    if (text.isEmpty())
        return QStringLiteral("the port number is missing");
    // Only plain digits get past this, so text such as "+4001" is refused before toUInt sees it.
    if (!allDigits(text))
        return QStringLiteral("\"%1\" is not a port number").arg(text);
    bool ok = false;
    const uint value = text.toUInt(&ok);
    // ok is false for digit strings too long for a uint, while 0 and 70000 fail the range check.
    if (!ok || value < 1 || value > 65535)
        return QStringLiteral("%1 is not a port number (1 to 65535)").arg(text);
    port = uint16_t(value);
    return {};
}
} // namespace

QString TNetworkEndpoint::Address() const
{
    // An IPv6 address is bracketed so that its colons are not read as the port separator, as in
    // "[::1]:4001".
    return ipv6 ? QStringLiteral("[%1]:%2").arg(address).arg(port) : QStringLiteral("%1:%2").arg(address).arg(port);
}

QString TNetworkEndpoint::Describe() const
{
    return QStringLiteral("%1 %2").arg(protocol == TNetworkProtocol::Tcp ? u"tcp" : u"udp", Address());
}

bool IsNetworkEntry(QStringView value)
{
    const qsizetype colon = value.indexOf(u':');
    // A colon at 0 means an empty scheme, as in ":4001". "virtual:PATH" has a well-formed scheme,
    // so it is excluded by name.
    if (colon <= 0 || value.startsWith(kVirtualDevicePrefix, Qt::CaseInsensitive))
        return false;
    for (qsizetype i = 0; i < colon; ++i)
        if (!isSchemeChar(value[i], i == 0))
            return false;
    return true;
}

TNetworkEntry ParseNetworkEntry(QStringView value)
{
    TNetworkEntry entry;
    auto fail = [&entry](const QString& why) {
        entry.error = why;
        return entry;
    };
    TNetworkEndpoint& e = entry.endpoint;
    const qsizetype colon = value.indexOf(u':');
    const QStringView scheme = value.left(colon);
    if (scheme.compare(u"tcp", Qt::CaseInsensitive) == 0)
        e.protocol = TNetworkProtocol::Tcp;
    else if (scheme.compare(u"udp", Qt::CaseInsensitive) == 0)
        e.protocol = TNetworkProtocol::Udp;
    else
        return fail(QStringLiteral("\"%1:\" is no kind of port this program knows (tcp: or udp:)").arg(scheme));

    const QStringView rest = value.mid(colon + 1);
    QStringView portText;
    if (rest.startsWith(u'[')) {
        const qsizetype close = rest.indexOf(u']');
        if (close < 0)
            return fail(QStringLiteral("the IPv6 address lacks its closing bracket"));
        e.ipv6 = true;
        // For "[::1]:4001", close is 4, the address is "::1" and the port text starts two past the
        // bracket: "4001".
        e.address = rest.mid(1, close - 1).toString();
        if (!isAddress(e.address, true))
            return fail(QStringLiteral("\"%1\" is not an IPv6 address").arg(e.address));
        if (!rest.mid(close + 1).startsWith(u':'))
            return fail(QStringLiteral("the port number is missing after the address"));
        portText = rest.mid(close + 2);
    } else {
        // The last colon splits address from port, so "tcp:4001" has none and listens on loopback.
        // An unbracketed "::1:4001" leaves "::1", which holds a colon and is refused.
        const qsizetype last = rest.lastIndexOf(u':');
        e.address = last < 0 ? kLoopback : rest.left(last).toString();
        portText = last < 0 ? rest : rest.mid(last + 1);
        if (e.address.contains(u':'))
            return fail(QStringLiteral("an IPv6 address goes in brackets, as in %1:[::1]:4001").arg(scheme));
        if (last < 0 && isAddress(portText.toString(), false))
            return fail(QStringLiteral("the port number is missing after the address"));
        if (e.address.isEmpty())
            return fail(QStringLiteral("the address before the port number is missing"));
        if (!isAddress(e.address, false))
            return fail(QStringLiteral("\"%1\" is not an IP address (names are not looked up: write the address "
                                       "in numbers, such as 127.0.0.1)")
                            .arg(e.address));
    }
    if (QString why = parsePort(portText, e.port); !why.isEmpty())
        return fail(why);
    return entry;
}

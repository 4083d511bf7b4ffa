#pragma once
// A Devices value that names a network port instead of a device path:
//
//   tcp:4001              listen for TCP senders on 127.0.0.1, port 4001
//   tcp:127.0.0.1:4001    the same, the address written out
//   udp:192.168.1.20:4002 receive UDP datagrams on that address of this machine
//   tcp:[::1]:4001        IPv6 addresses go in brackets
//
// Only literal addresses are taken: a host name would have to be looked up,
// which can block for seconds, and a port should listen where the user says,
// not where a name server points. Pure logic: nothing is opened here.

#include <QString>
#include <QStringView>

#include <cstdint>

enum class TNetworkProtocol { Tcp, Udp };

struct TNetworkEndpoint {
    TNetworkProtocol protocol = TNetworkProtocol::Tcp;
    QString address; // a literal IPv4 or IPv6 address, without brackets
    bool ipv6 = false;
    uint16_t port = 0;

    // "127.0.0.1:4001", "[::1]:4001"
    QString Address() const;
    // "tcp 127.0.0.1:4001", as the port lists show it
    QString Describe() const;
    bool operator==(const TNetworkEndpoint&) const = default;
};

// What a value parsed to: an endpoint, or why it is none.
struct TNetworkEntry {
    TNetworkEndpoint endpoint;
    QString error; // empty when the endpoint is good

    bool Valid() const { return error.isEmpty(); }
};

// Whether a Devices value is meant as a network port: it begins with a
// scheme ("tcp:", "udp:", or one we do not know, such as "sctp:") rather
// than a device path ("/dev/ttyUSB0") or a virtual port ("virtual:PATH").
bool IsNetworkEntry(QStringView value);
// Parses a value for which IsNetworkEntry holds.
TNetworkEntry ParseNetworkEntry(QStringView value);

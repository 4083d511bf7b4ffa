#pragma once
// The value types of a port's configuration: parity and the flow-control
// sets, numbered as the settings file stores them, and the one value that
// carries all of a port's parameters.

#include <cstdint>

enum TParity : uint8_t { pNone = 0, pOdd = 1, pEven = 2, pMark = 3, pSpace = 4 };
enum TSWFlowOptions : uint8_t { swfNone = 0, swfReceive = 1, swfTransmit = 2, swfBoth = 3 };
using THWFlowOptionSet = uint8_t;
constexpr THWFlowOptionSet hwfUseDTR = 1;
constexpr THWFlowOptionSet hwfUseRTS = 2;
constexpr THWFlowOptionSet hwfRequireDSR = 4;
constexpr THWFlowOptionSet hwfRequireCTS = 8;

// Hardware flow control is only ever set in pairs: the DTR/DSR handshake
// and the RTS/CTS handshake.
constexpr THWFlowOptionSet kDtrDsrPair = hwfUseDTR | hwfRequireDSR;
constexpr THWFlowOptionSet kRtsCtsPair = hwfUseRTS | hwfRequireCTS;

// Software flow control as its two halves: transmit obeys a received Xoff
// (swfTransmit, swfBoth), receive sends Xoff to hold the sender back
// (swfReceive, swfBoth).
constexpr bool TransmitHalf(TSWFlowOptions options) { return options == swfTransmit || options == swfBoth; }
constexpr bool ReceiveHalf(TSWFlowOptions options) { return options == swfReceive || options == swfBoth; }
constexpr TSWFlowOptions SWFlowOptionsOf(bool transmit, bool receive)
{
    return transmit ? (receive ? swfBoth : swfTransmit) : (receive ? swfReceive : swfNone);
}

// A port's parameters, as one value: the port component keeps them, a
// device is opened and configured with them, the options dialog edits a
// copy and the settings store saves and loads them. A copy takes every
// parameter along, so a parameter added here reaches the device and the
// dialog's port without another line; the settings store gives it a key
// and the dialog a control of its own. The defaults are the port's start
// configuration.
struct TPortConfig {
    uint16_t ComNumber = 0; // 0: no port chosen
    int32_t Baud = 9600;    // bits per second
    TParity Parity = pNone;
    uint16_t DataBits = 8;
    uint16_t StopBits = 1;
    THWFlowOptionSet HWFlowOptions = 0;
    TSWFlowOptions SWFlowOptions = swfNone;
    uint8_t XOnChar = 17;
    uint8_t XOffChar = 19;

    bool operator==(const TPortConfig&) const = default;
};

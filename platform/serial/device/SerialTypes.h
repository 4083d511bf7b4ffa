#pragma once
// The value types of a port's configuration: parity and the flow-control
// sets, numbered as the settings file stores them, and the configuration a
// device is opened with.

#include <cstdint>

enum TParity : uint8_t { pNone = 0, pOdd = 1, pEven = 2, pMark = 3, pSpace = 4 };
enum TSWFlowOptions : uint8_t { swfNone = 0, swfReceive = 1, swfTransmit = 2, swfBoth = 3 };
using THWFlowOptionSet = uint8_t;
constexpr THWFlowOptionSet hwfUseDTR = 1;
constexpr THWFlowOptionSet hwfUseRTS = 2;
constexpr THWFlowOptionSet hwfRequireDSR = 4;
constexpr THWFlowOptionSet hwfRequireCTS = 8;

// The character format and flow control applied to a device.
struct TSerialConfig {
    int32_t baud = 9600;
    TParity parity = pNone;
    int dataBits = 8;
    int stopBits = 1;
    bool rtsCts = false;          // RTS/CTS handshake, done by the driver
    bool xonXoffReceive = false;  // send Xoff/Xon to hold the sender back (IXOFF)
    bool xonXoffTransmit = false; // obey received Xoff/Xon (IXON)
    uint8_t xon = 17;
    uint8_t xoff = 19;
};

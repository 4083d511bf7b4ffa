#pragma once
// A port's whole configuration as one comparable list, for round trips.

#include "platform/serial/port/ApdComPort.h"

#include <QList>

namespace PortConfig {

// Port, BaudRate, Parity, Data Bits, Stop Bits, HWFlowOptions, SWFlowOptions, Xon, Xoff.
using Config = QList<int>;

inline Config Of(const TApdComPort& p)
{
    return {p.ComNumber(),     p.Baud(),          p.Parity(),  p.DataBits(), p.StopBits(),
            p.HWFlowOptions(), p.SWFlowOptions(), p.XOnChar(), p.XOffChar()};
}

inline void Apply(TApdComPort& p, const Config& c)
{
    p.SetComNumber(uint16_t(c[0]));
    p.SetBaud(c[1]);
    p.SetParity(TParity(c[2]));
    p.SetDataBits(uint16_t(c[3]));
    p.SetStopBits(uint16_t(c[4]));
    p.SetHWFlowOptions(THWFlowOptionSet(c[5]));
    p.SetSWFlowOptions(TSWFlowOptions(c[6]));
    p.SetXOnChar(uint8_t(c[7]));
    p.SetXOffChar(uint8_t(c[8]));
}

} // namespace PortConfig

#pragma once
// A port's whole configuration as one comparable value, for round trips.

#include "platform/serial/port/ApdComPort.h"
#include "support/SerialTestKit.h" // how QCOMPARE shows a configuration

namespace PortConfig {

// Port, BaudRate, Parity, Data Bits, Stop Bits, HWFlowOptions, SWFlowOptions, Xon, Xoff.
using Config = TPortConfig;

inline Config Of(const TApdComPort& p) { return p.Config(); }
inline void Apply(TApdComPort& p, const Config& c) { p.SetConfig(c); }

} // namespace PortConfig

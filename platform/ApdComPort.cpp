#include "platform/ApdComPort.h"

// Placeholder: the termios implementation replaces this file.
TApdComPort::TApdComPort(QObject* parent) : QObject(parent) {}
TApdComPort::~TApdComPort() = default;
void TApdComPort::SetComNumber(uint16_t n) { comNumber_ = n; }
void TApdComPort::SetBaud(int32_t baud) { baud_ = baud; }
void TApdComPort::SetParity(TParity parity) { parity_ = parity; }
void TApdComPort::SetDataBits(uint16_t bits) { dataBits_ = bits; }
void TApdComPort::SetStopBits(uint16_t bits) { stopBits_ = bits; }
void TApdComPort::SetHWFlowOptions(THWFlowOptionSet options) { hwFlow_ = options; }
void TApdComPort::SetSWFlowOptions(TSWFlowOptions options) { swFlow_ = options; }
void TApdComPort::SetXOnChar(uint8_t c) { xon_ = c; }
void TApdComPort::SetXOffChar(uint8_t c) { xoff_ = c; }
bool TApdComPort::Open() const { return open_; }
void TApdComPort::SetOpen(bool open) { open_ = open; }
void TApdComPort::FlushInBuffer() {}
void TApdComPort::Assign(const TApdComPort& o)
{
    comNumber_ = o.comNumber_; baud_ = o.baud_; parity_ = o.parity_; dataBits_ = o.dataBits_;
    stopBits_ = o.stopBits_; hwFlow_ = o.hwFlow_; swFlow_ = o.swFlow_; xon_ = o.xon_; xoff_ = o.xoff_;
}

#include "platform/ApdDataPacket.h"

// Placeholder: the framer implementation replaces this file.
TApdDataPacket::TApdDataPacket(QObject* parent) : QObject(parent) {}
TApdDataPacket::~TApdDataPacket() = default;
void TApdDataPacket::SetComPort(TApdComPort* port) { port_ = port; }
void TApdDataPacket::SetEnabled(bool on) { enabled_ = on; }

#pragma once
// Composes the termios settings for a serial configuration. Pure logic.

#include "platform/serial/device/SerialTypes.h"

#include <QString>

#include <optional>
#include <termios.h>

// Sets t to raw mode with the configuration's character format, flow
// control and Xon/Xoff characters. marked: the device keeps no error
// counters, so errors and breaks are marked in the data (PARMRK) instead.
// Returns why the configuration cannot be expressed, or an empty string.
QString ComposeTermios(termios& t, const TPortConfig& config, bool marked);
// The termios code of a standard rate; nothing for other rates.
std::optional<speed_t> StandardSpeed(int rate);
// The termios bits that make up the character format.
constexpr tcflag_t kFormatBits = CSIZE | PARENB | PARODD | CMSPAR | CSTOPB;

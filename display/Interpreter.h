#pragma once
// The encoder commands a receiver shows: turns one received line into at
// most one change of the PS or RT display. Keeps no state.

#include <QByteArray>

struct TDisplayChange {
    enum TField { None, PS, RT };
    TField Field = None;
    QByteArray Text; // the value as received; the display adds its blanks

    friend bool operator==(const TDisplayChange&, const TDisplayChange&) = default;
};

// Keys are the bytes before the first "=", compared exactly (case and blanks
// count); everything after that "=" is the value.
TDisplayChange InterpretLine(const QByteArray& line);

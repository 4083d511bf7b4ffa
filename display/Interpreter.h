#pragma once
// The encoder commands a receiver shows: turns one received line into at
// most one change of the PS or RT display. Keeps no state.

#include <QByteArray>
#include <QByteArrayView>

struct TDisplayChange {
    enum TField { None, PS, RT };
    TField Field = None;
    // The value as received, a view into the line (valid while the line
    // is); the display adds its blanks.
    QByteArrayView Text;

    friend bool operator==(const TDisplayChange&, const TDisplayChange&) = default;
};

// Keys are the bytes before the first "=", compared exactly (case and blanks
// count); everything after that "=" is the value.
TDisplayChange InterpretLine(const QByteArray& line);

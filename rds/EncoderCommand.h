#pragma once
// The encoder commands that set what every group carries, in the ASCII
// command set that RDS encoders share (the spellings of DEVA's SmartGen and
// DB8009 consoles, Pira's P132/P232 and the open-source RDS95; the key, an
// "=", the value, the line's end):
//
//   PI=C201    programme identification: exactly four hex digits, either case
//   PTY=10     programme type: 0..31 in decimal, one or two digits (PTY=05)
//   TP=1       traffic programme: 0 or 1
//   TA=1       traffic announcement: 0 or 1
//   MS=1       music/speech: 1 music, 0 speech
//
// Keys are compared as the display's commands are: exactly, upper case, no
// blanks before or after the "=". A value out of range or with anything
// more (a blank, a sign, a third digit) makes the line no command, and the
// encoder keeps what it had. Reading a line never changes what the
// display's interpreter makes of it: these keys are none of its keys.

#include <QByteArrayView>

#include <optional>

struct TEncoderCommand {
    enum TField { Pi, Pty, Tp, Ta, Ms };
    TField Field = Pi;
    int Value = 0; // the PI code, the programme type, or 0/1

    friend bool operator==(const TEncoderCommand&, const TEncoderCommand&) = default;
};

std::optional<TEncoderCommand> ReadEncoderCommand(QByteArrayView line);

#pragma once
// How the lines a device receives end. The encoder's command lines end with
// CR, and the framer cuts at CR alone (a CR LF sender's lines begin with
// LF, as they always have). Lines of RDS groups, as decoders write them, end
// with LF, CR LF or CR: a port that carries them has each line end turned
// into one CR before its bytes go on, so that the framer and everything
// after it take them as any other line.

#include "platform/serial/device/PortDevice.h"

#include <QtGlobal>

#include <memory>

enum class TLineEnds {
    Cr,  // a line ends with CR; bytes go on as they came
    Any, // a line ends with LF, CR LF or CR; it goes on ending with CR
};

// Turns LF, CR LF and CR into one CR each, in place, a chunk at a time (a CR
// LF split across two chunks is still one end). Pure. A line keeps at most
// kMaxLineBytes, its first ones: the rest of a longer line is dropped, so no
// stream, whatever it holds, makes a line longer than that downstream.
class TLineEndsToCr {
public:
    static constexpr qsizetype kMaxLineBytes = 1024;

    // Rewrites data[0, size) and returns how many bytes it now holds.
    qsizetype Translate(char* data, qsizetype size);
    // A line begins afresh (the bytes before were dropped).
    void Reset()
    {
        afterCr_ = false;
        lineBytes_ = 0;
    }

private:
    bool afterCr_ = false; // the last byte seen was a CR: an LF next belongs to it
    qsizetype lineBytes_ = 0;
};

// A device whose reads come out with every line end turned into CR
// (TLineEndsToCr); everything else is the wrapped device's.
std::unique_ptr<TPortDevice> WithLinesEndingInCr(std::unique_ptr<TPortDevice> device);

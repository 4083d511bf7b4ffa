// Feeds any byte stream through the line framer and the interpreter, once
// whole and once cut into chunks of sizes taken from the input itself, and
// checks that both give the same lines.
#include "display/Interpreter.h"
#include "platform/serial/port/SerialLineFramer.h"

#include <QByteArray>
#include <QList>

#include <cstdint>
#include <cstdlib>

namespace {
QList<QByteArray> frame(const uint8_t* data, size_t size, const uint8_t* cuts, size_t cutCount)
{
    TSerialLineFramer framer;
    QList<QByteArray> lines;
    auto collect = [&](QByteArray&& line) {
        lines.append(std::move(line));
        return true;
    };
    size_t pos = 0, cut = 0;
    while (pos < size) {
        size_t chunk = cutCount ? size_t(cuts[cut++ % cutCount]) + 1 : size - pos;
        if (chunk > size - pos)
            chunk = size - pos;
        framer.Feed(reinterpret_cast<const char*>(data) + pos, qsizetype(chunk), collect);
        pos += chunk;
    }
    // What is left pending is a line without its CR yet: never delivered.
    return lines;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The first byte says how many of the following bytes describe chunk sizes.
    size_t cutCount = size ? std::min<size_t>(data[0] % 16, size - 1) : 0;
    const uint8_t* cuts = data + (size ? 1 : 0);
    const uint8_t* stream = cuts + cutCount;
    size_t streamSize = size - (stream - data);

    const QList<QByteArray> whole = frame(stream, streamSize, nullptr, 0);
    const QList<QByteArray> chunked = frame(stream, streamSize, cuts, cutCount);
    if (whole != chunked)
        std::abort();

    for (const QByteArray& line : whole) {
        if (line.contains('\r'))
            std::abort();
        const TDisplayChange change = InterpretLine(line);
        if (change.Field == TDisplayChange::None && !change.Text.isEmpty())
            std::abort();
        if (change.Field != TDisplayChange::None && change.Text.size() >= line.size())
            std::abort(); // the value is always a proper tail of the line
    }
    return 0;
}

// Reads any bytes as one capture line, whole and in pieces, and as a whole
// capture file. Whatever is read as a received line must write back as
// printable ASCII that reads as the same line; the pieces must read as the
// whole does; the reader must number its entries in order, give every
// malformed line a reason, and end.
#include "capture/CaptureReader.h"

#include <QBuffer>

#include <cstdint>
#include <cstdlib>
#include <memory>

namespace {
void checkRoundTrip(const TCapturedLine& line)
{
    const QByteArray text = FormatCaptureLine(line);
    if (!text.endsWith('\n'))
        std::abort();
    for (qsizetype i = 0; i + 1 < text.size(); ++i)
        if (text[i] < 32 || text[i] > 126)
            std::abort();
    const TCaptureParse back = ParseCaptureLine(QByteArrayView(text).chopped(1));
    if (!back.Ok || !(back.Line == line))
        std::abort();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));

    const TCaptureParse one = ParseCaptureLine(bytes);
    if (one.Ok)
        checkRoundTrip(one.Line);
    else if (one.Error.isEmpty())
        std::abort();

    // Pieces of a size the input's first byte picks.
    const qsizetype piece = size ? 1 + data[0] % 17 : 1;
    TCaptureLineParser parser;
    for (qsizetype at = 0; at < bytes.size(); at += piece)
        parser.Feed(QByteArrayView(bytes).sliced(at, qMin(piece, bytes.size() - at)));
    const TCaptureParse pieces = parser.Finish();
    if (pieces.Ok != one.Ok || pieces.Error != one.Error || (one.Ok && !(pieces.Line == one.Line)))
        std::abort();

    auto buffer = std::make_unique<QBuffer>();
    buffer->setData(bytes);
    buffer->open(QIODevice::ReadOnly);
    TCaptureReader reader(std::move(buffer));
    const qint64 textLines = bytes.count('\n') + 1;
    qint64 last = 0;
    for (;;) {
        const TCaptureReader::TEntry entry = reader.Next();
        using TKind = TCaptureReader::TEntry::TKind;
        if (entry.Kind == TKind::End || entry.Kind == TKind::ReadError)
            break;
        if (entry.LineNumber <= last || entry.LineNumber > textLines)
            std::abort();
        last = entry.LineNumber;
        if (entry.Kind == TKind::Line)
            checkRoundTrip(entry.Line);
        else if (entry.Error.isEmpty())
            std::abort();
    }
    return 0;
}

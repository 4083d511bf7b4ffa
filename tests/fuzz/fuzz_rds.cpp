// Feeds any byte stream to a groups port's pure core: the line splitter,
// once whole and once in chunks of sizes taken from the input itself, the
// line reader and the decoder, under a display rule the input picks. The
// chunks must give the same lines; every line must be bounded and hold no
// line end; a group must write back as a line that reads as the same group;
// the decoder's texts must stay within their sizes. A port's devices turn
// the same stream's line ends into CR (TLineEndsToCr) in the same chunks:
// cut at CR, that must give the splitter's lines too.
//
// Input: [rule byte][cut count n][n cut sizes][stream].
#include "platform/serial/device/LineEnds.h"
#include "rds/GroupLine.h"
#include "rds/LedText.h"
#include "rds/RdsDecoder.h"

#include <QByteArray>
#include <QList>

#include <cstdint>
#include <cstdlib>

namespace {

QList<QByteArray> split(const char* data, size_t size, const uint8_t* cuts, size_t cutCount)
{
    TGroupLineSplitter splitter;
    QList<QByteArray> lines;
    size_t pos = 0, cut = 0;
    while (pos < size) {
        size_t chunk = cutCount ? size_t(cuts[cut++ % cutCount]) + 1 : size - pos;
        if (chunk > size - pos)
            chunk = size - pos;
        splitter.Feed(data + pos, qsizetype(chunk), [&](QByteArrayView line) { lines.append(line.toByteArray()); });
        pos += chunk;
    }
    if (splitter.Pending() > TGroupLineSplitter::kMaxLineBytes)
        std::abort();
    return lines;
}

// The lines a port hands on: line ends made CR in chunks, then cut at CR.
QList<QByteArray> portLines(const char* data, size_t size, const uint8_t* cuts, size_t cutCount)
{
    TLineEndsToCr ends;
    QByteArray out;
    size_t pos = 0, cut = 0;
    while (pos < size) {
        size_t chunk = cutCount ? size_t(cuts[cut++ % cutCount]) + 1 : size - pos;
        if (chunk > size - pos)
            chunk = size - pos;
        QByteArray bytes(data + pos, qsizetype(chunk));
        out += bytes.left(ends.Translate(bytes.data(), bytes.size()));
        pos += chunk;
    }
    QList<QByteArray> lines = out.split('\r');
    lines.removeLast(); // what follows the last end is no line yet
    return lines;
}

void check(bool ok)
{
    if (!ok)
        std::abort();
}

void checkDecoder(const TRdsDecoder& decoder, TRdsDecoder::Clock::time_point now)
{
    check(decoder.Ps().size() <= 8 && decoder.ReceivedPs().size() <= 8);
    check(decoder.Rt().size() <= 64 && decoder.ReceivedRt().size() <= 64);
    check(decoder.Ptyn().size() <= 8);
    check(decoder.ItemTitle().size() <= 64 && decoder.ItemArtist().size() <= 64);
    check(decoder.Pty() >= -1 && decoder.Pty() <= 31);
    check(LedText(decoder.Rt()).size() == decoder.Rt().size());
    if (const auto local = decoder.LocalTimeAt(now))
        check(local->isValid());
    check(decoder.Decoding(now) == bool(decoder.DecodingUntil() && now < *decoder.DecodingUntil()));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    const TDisplayRule rule = data[0] & 1 ? TDisplayRule::AsReceived : TDisplayRule::Whole;
    const size_t cutCount = data[1] % 16;
    if (size < 2 + cutCount)
        return 0;
    const uint8_t* cuts = data + 2;
    const char* stream = reinterpret_cast<const char*>(data + 2 + cutCount);
    const size_t streamSize = size - 2 - cutCount;

    const QList<QByteArray> whole = split(stream, streamSize, nullptr, 0);
    if (split(stream, streamSize, cuts, cutCount) != whole)
        std::abort();
    if (portLines(stream, streamSize, cuts, cutCount) != whole)
        std::abort();

    TRdsDecoder decoder(rule);
    TRdsDecoder::Clock::time_point now{};
    for (const QByteArray& line : whole) {
        check(line.size() <= TGroupLineSplitter::kMaxLineBytes && !line.contains('\n') && !line.contains('\r'));
        const TGroupLine read = ReadGroupLine(line);
        if (read.Kind == TGroupLine::TKind::DataStream)
            check(read.Stream >= 1 && read.Stream <= 3);
        if (read.Kind != TGroupLine::TKind::Group)
            continue;
        const TGroupLine back = ReadGroupLine(FormatGroupLine(read.Group));
        check(back.Kind == TGroupLine::TKind::Group && back.Group == read.Group);
        // Some groups arrive together, some after a silence that puts the
        // RDS lamp out.
        now += std::chrono::milliseconds(line.size() > 40 ? 3000 : 88);
        decoder.Feed(read.Group, now);
        checkDecoder(decoder, now);
        if (line.endsWith('!'))
            decoder.SetDisplayRule(decoder.DisplayRule() == TDisplayRule::Whole ? TDisplayRule::AsReceived
                                                                                : TDisplayRule::Whole);
    }
    return 0;
}

// What a network port does with what it is given: any text as a Devices
// value, and any bytes from up to four senders in any interleaving.
//
// The input: one byte of value length, the value, then steps of a sender
// byte, a length byte and that many bytes. Each sender's lines must come
// out whole, in its own order, never mixed with another's, exactly the
// lines the framer cuts from that sender's bytes alone; a good value must
// read back the same from the form the port lists show.
#include "platform/serial/net/NetworkEntry.h"
#include "platform/serial/net/SenderLines.h"
#include "platform/serial/port/SerialLineFramer.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <array>
#include <cstdint>
#include <cstdlib>

namespace {
constexpr int kSenders = 4;

QList<QByteArray> linesOf(const QByteArray& bytes)
{
    QList<QByteArray> lines;
    TSerialLineFramer().Feed(bytes.constData(), bytes.size(), [&lines](QByteArray&& line) {
        lines.append(std::move(line));
        return true;
    });
    return lines;
}

void checkEntry(const QByteArray& text)
{
    const QString value = QString::fromLatin1(text);
    if (!IsNetworkEntry(value))
        return;
    const TNetworkEntry entry = ParseNetworkEntry(value);
    if (entry.Valid() == !entry.error.isEmpty())
        std::abort();
    if (!entry.Valid())
        return;
    const QString listed = entry.endpoint.Describe(); // "tcp 127.0.0.1:4001"
    const TNetworkEntry again = ParseNetworkEntry(QString(listed).replace(u' ', u':'));
    if (!again.Valid() || !(again.endpoint == entry.endpoint))
        std::abort();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const uint8_t* end = data + size;
    const size_t valueSize = size ? std::min<size_t>(data[0], size - 1) : 0;
    checkEntry(QByteArray(reinterpret_cast<const char*>(data) + (size ? 1 : 0), qsizetype(valueSize)));

    const TSenderLines::Clock::time_point t{};
    std::array<TSenderLines, kSenders> senders{TSenderLines(t), TSenderLines(t), TSenderLines(t), TSenderLines(t)};
    std::array<QByteArray, kSenders> sent;
    std::array<QList<QByteArray>, kSenders> got;
    for (const uint8_t* p = data + (size ? 1 : 0) + valueSize; end - p >= 2;) {
        const int who = p[0] % kSenders;
        const size_t length = std::min<size_t>(p[1], size_t(end - p - 2));
        const char* bytes = reinterpret_cast<const char*>(p + 2);
        p += 2 + length;
        sent[who].append(bytes, qsizetype(length));
        QByteArray out;
        if (!senders[who].Feed(bytes, qsizetype(length), t, std::chrono::milliseconds(0), out))
            std::abort(); // far below the limit here
        if (!out.isEmpty() && !out.endsWith('\r'))
            std::abort(); // whole lines only
        got[who] += linesOf(out);
    }
    for (int i = 0; i < kSenders; ++i)
        if (got[i] != linesOf(sent[i]) || senders[i].Pending() != sent[i].size() - sent[i].lastIndexOf('\r') - 1)
            std::abort();
    return 0;
}

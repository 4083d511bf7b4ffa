// RDS groups decoded per second, pure: a station's group stream as a
// logging decoder writes it (LF-ended hex lines, half with RDS Spy's time
// stamp, 2 % of the blocks in error) through the line splitter, the line
// reader and the decoder, the shown texts read back on each change as the
// window will read them. Then the decoder alone on groups already read.
// Then the other end: groups modelled by the encoder (a dynamic PS that
// moves on every four PS groups, a new RadioText every 48 RadioText groups,
// the clock time each minute), 10 % of their blocks lost by the reception,
// each written as a group line as --groups-out writes it, alone and through
// the decoder as "Through the air" shows them. No port, no window, no event
// loop.
//
//   build/bench/bench_rds [groups]      (default 2000000)

#include "BenchMetric.h"
#include "rds/GroupLine.h"
#include "rds/RdsDecoder.h"
#include "rds/RdsEncoder.h"
#include "rds/RdsReception.h"

#include <QDateTime>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <random>
#include <vector>

namespace {

constexpr quint16 kPi = 0xD318;

quint16 blockB(int type, bool versionB, int low5)
{
    return quint16((type << 12) | (versionB << 11) | (1 << 10) | (10 << 5) | (low5 & 0x1F));
}

quint16 word(const QByteArray& text, int at) { return quint16((quint8(text[at]) << 8) | quint8(text[at + 1])); }

// About six minutes of a busy station: a scrolling PS that moves on every
// four PS groups, a RadioText that changes (A/B flag toggled) every 48
// RadioText groups, RT+ tags, its announcement, the programme type name,
// other networks and a clock time every minute (685 groups).
std::vector<TRdsGroup> station(int count)
{
    const QByteArray words[] = {"WELCOME ", " TO THE ", "MORNING ", "  SHOW  ", "NEWS AT ", "  NINE  "};
    const QByteArray texts[] = {"Now playing: Silbermond - Das Leichteste der Welt",
                                "Traffic: A9 Munich north, 3 km queue after the junction, drive carefully",
                                "Call the studio on 0800 123 456 and win tickets for tonight"};
    std::vector<TRdsGroup> groups;
    groups.reserve(size_t(count));
    int ps = 0, rtGroups = 0, segment = 0, rtSegment = 0;
    for (int i = 0; groups.size() < size_t(count); ++i) {
        const QByteArray& name = words[(ps / 4) % std::size(words)];
        const QByteArray text = texts[(rtGroups / 48) % std::size(texts)].leftJustified(64, ' ');
        const bool flag = (rtGroups / 48) % 2;
        switch (i % 10) {
        case 0:
        case 2:
        case 4:
        case 6:
            groups.push_back(MakeGroup(kPi, blockB(0, false, (1 << 3) | segment), 0xE6C5, word(name, segment * 2)));
            segment = (segment + 1) % 4;
            ++ps;
            break;
        case 1:
        case 3:
        case 5:
            groups.push_back(MakeGroup(kPi, blockB(2, false, (flag << 4) | rtSegment), word(text, rtSegment * 4),
                                       word(text, rtSegment * 4 + 2)));
            rtSegment = (rtSegment + 1) % 16;
            ++rtGroups;
            break;
        case 7: groups.push_back(MakeGroup(kPi, blockB(12, false, 0x18), 0x8D20, 0x0DCF)); break;
        case 8:
            groups.push_back(i % 40 == 8 ? MakeGroup(kPi, blockB(3, false, 24), 0x0000, 0x4BD7)
                                         : MakeGroup(kPi, blockB(10, false, (i / 10) % 2), 0x504F, 0x5020));
            break;
        default:
            groups.push_back(i % 685 < 10 ? MakeGroup(kPi, blockB(4, false, 1), 0xC3EF, 0x5AC4)
                                          : MakeGroup(kPi, blockB(14, false, 0), 0x594C, 0xD3C2));
            break;
        }
    }
    return groups;
}

// The groups as a log's bytes: 2 % of the blocks in error.
QByteArray logOf(std::vector<TRdsGroup> groups)
{
    std::mt19937 rng(19);
    QByteArray log;
    for (size_t i = 0; i < groups.size(); ++i) {
        TRdsGroup& g = groups[i];
        for (int block = 0; block < 4; ++block)
            if (rng() % 50 == 0) {
                g.Blocks[size_t(block)] = 0;
                g.Received &= quint8(~(1u << block));
            }
        log += FormatGroupLine(g);
        if (i % 2)
            log += " @2020/02/25 18:16:52.91";
        log += '\n';
    }
    return log;
}

} // namespace

int main(int argc, char** argv)
{
    const long long total = argc > 1 ? std::atoll(argv[1]) : 2'000'000;
    const std::vector<TRdsGroup> groups = station(4110); // six minutes of groups: one log
    const QByteArray log = logOf(groups);
    const long long passes = std::max<long long>(1, total / (long long)groups.size());
    const long long count = passes * (long long)groups.size();

    // Splitter, reader and decoder, the texts read on each change.
    {
        using namespace std::chrono_literals;
        TGroupLineSplitter splitter;
        TRdsDecoder decoder;
        TRdsDecoder::Clock::time_point now{};
        qsizetype shown = 0;
        long long decoded = 0;
        QElapsedTimer t;
        t.start();
        for (long long pass = 0; pass < passes; ++pass) {
            // The port hands bytes on in reads of up to 16 KiB.
            for (qsizetype at = 0; at < log.size(); at += 16384)
                splitter.Feed(
                    log.constData() + at, std::min<qsizetype>(16384, log.size() - at), [&](QByteArrayView line) {
                        const TGroupLine read = ReadGroupLine(line);
                        if (read.Kind != TGroupLine::TKind::Group)
                            return;
                        now += 88ms;
                        const unsigned changes = decoder.Feed(read.Group, now);
                        if (changes & RdsChange::Ps)
                            shown += decoder.Ps().size();
                        if (changes & RdsChange::Rt)
                            shown += decoder.Rt().size() + decoder.ItemTitle().size() + decoder.ItemArtist().size();
                        ++decoded;
                    });
        }
        const double s = t.nsecsElapsed() / 1e9;
        std::printf("group lines through splitter, reader and decoder: %lld lines (%lld KB of log) in %.3f s = %.0f "
                    "groups/s (%.0f ns/group; %lld characters of shown text read)\n",
                    decoded, passes * log.size() / 1024, s, decoded / s, s * 1e9 / decoded, (long long)shown);
        Metric("groups_per_s", decoded / s, "groups/s");
        Metric("ns_per_group", s * 1e9 / decoded, "ns");
    }

    // The decoder alone, on groups already read.
    {
        std::vector<TRdsGroup> read;
        read.reserve(groups.size());
        TGroupLineSplitter splitter;
        splitter.Feed(log.constData(), log.size(),
                      [&](QByteArrayView line) { read.push_back(ReadGroupLine(line).Group); });
        TRdsDecoder decoder;
        TRdsDecoder::Clock::time_point now{};
        unsigned sink = 0;
        QElapsedTimer t;
        t.start();
        for (long long pass = 0; pass < passes; ++pass)
            for (const TRdsGroup& group : read) {
                now += std::chrono::milliseconds(88);
                sink ^= decoder.Feed(group, now);
            }
        const double s = t.nsecsElapsed() / 1e9;
        std::printf("decoder alone: %lld groups in %.3f s = %.0f groups/s (%.0f ns/group; %u)\n", count, s, count / s,
                    s * 1e9 / count, sink & 1);
        Metric("decode_groups_per_s", count / s, "groups/s");
    }
    // The encoder's model: alone (with the group lines), and through the
    // decoder.
    for (const bool decode : {false, true}) {
        const QByteArray names[] = {"WELCOME ", " TO THE ", "MORNING ", "  SHOW  ", "NEWS AT ", "  NINE  "};
        const QString texts[] = {QStringLiteral("Now playing: Silbermond - Das Leichteste der Welt"),
                                 QStringLiteral("Traffic: A9 Munich north, 3 km queue after the junction")};
        TRdsEncoder encoder;
        TRdsReception reception(10, 20);
        TRdsDecoder decoder;
        const TRdsEncoder::Clock::time_point start{};
        encoder.Start(start, QDateTime(QDate(2024, 3, 15), QTime(12, 0), Qt::OffsetFromUTC, 3600));
        encoder.SetRtText(texts[0]);
        qsizetype written = 0;
        unsigned sink = 0;
        QElapsedTimer t;
        t.start();
        for (long long n = 0; n < count; ++n) {
            if (n % 8 == 0)
                encoder.SetPs(names[(n / 8) % std::size(names)]);
            if (n % 96 == 0)
                encoder.SetRtText(texts[(n / 96) % std::size(texts)]);
            encoder.SendDue(encoder.NextDue(), [&](const TRdsGroup& sent, TRdsEncoder::Clock::time_point due) {
                const TRdsGroup received = reception.Receive(sent);
                written += FormatGroupLine(received).size() + 1;
                if (decode)
                    sink ^= decoder.Feed(received, due);
            });
        }
        const double s = t.nsecsElapsed() / 1e9;
        std::printf("encoder model, reception%s: %lld groups (%lld KB of group lines; %lld s on air) in %.3f s = %.0f "
                    "groups/s (%.0f ns/group; %u)\n",
                    decode ? ", decoder" : " and group lines", count, (long long)written / 1024,
                    (long long)(count * 104 / 1187.5), s, count / s, s * 1e9 / count, sink & 1);
        Metric(decode ? "model_decode_groups_per_s" : "model_groups_per_s", count / s, "groups/s");
    }
    Metric("peak_rss_kb", double(PeakRssKb()), "KB");
    return 0;
}

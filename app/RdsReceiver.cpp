/*
 * Wraps the decoder with two single-shot timers and the strip text. FeedLine and FeedGroup pass
 * groups to the decoder at now_(). The lamp timer is then aimed at the decoder's DecodingUntil
 * moment, and the clock timer at the end of the shown minute. When either fires, it emits
 * TimeChanged with a single RdsChange bit. All timing reads now_, which SetClock can replace;
 * TimeMoved runs the due handlers at once, so tests step time without waiting.
 */
#include "app/RdsReceiver.h"

#include "rds/GroupLine.h"

#include <QTimer>

#include <algorithm>
#include <climits>

namespace {
using namespace std::chrono;

// A stopped timer reports -1, so no pending wait.
int waitOf(const QTimer* timer) { return timer->isActive() ? timer->interval() : -1; }

int msUntil(TRdsDecoder::Clock::time_point when, TRdsDecoder::Clock::time_point now)
{
    // A moment already past gives 0, so the timer fires at the next turn of the event loop. A far
    // one is capped instead of overflowing int.
    return int(std::clamp<qint64>(duration_cast<milliseconds>(when - now).count(), 0, INT_MAX));
}

QString quoted(const QString& text) { return u'"' + text + u'"'; }
} // namespace

QString StripStationRow(const TRdsDecoder& decoder, TPtyTable table, TRdsDecoder::Clock::time_point now)
{
    const std::optional<quint16> pi = decoder.Pi();
    // Four upper-case hex digits, zero-padded: 0x0a1 shows as "00A1".
    QString row = QStringLiteral("PI ") +
        (pi ? QStringLiteral("%1").arg(*pi, 4, 16, QLatin1Char('0')).toUpper() : QStringLiteral("----"));
    // An unassigned code has no name: its number then.
    const int pty = decoder.Pty();
    const QString name = PtyName(pty, table);
    // A negative type means none received yet: "--".
    row += QStringLiteral("   PTY ") + (pty < 0 ? QStringLiteral("--") : name.isEmpty() ? QString::number(pty) : name);
    const QString ptyn = decoder.Ptyn().trimmed();
    if (!ptyn.isEmpty())
        row += QStringLiteral("   PTYN ") + ptyn;
    const std::optional<QDateTime> time = decoder.LocalTimeAt(now);
    row += QStringLiteral("   CT ") + (time ? time->toString(QStringLiteral("HH:mm")) : QStringLiteral("--:--"));
    return row;
}

TRdsReceiver::TRdsReceiver(QObject* parent)
    : QObject(parent), now_(&Clock::now), lamp_(new QTimer(this)), clock_(new QTimer(this))
{
    // Single-shot: each timer fires once and is armed again by its handler.
    for (QTimer* timer : {lamp_, clock_})
        timer->setSingleShot(true);
    connect(lamp_, &QTimer::timeout, this, &TRdsReceiver::LampDue);
    connect(clock_, &QTimer::timeout, this, &TRdsReceiver::ClockDue);
}

unsigned TRdsReceiver::FeedLine(QByteArrayView line)
{
    const TGroupLine read = ReadGroupLine(line);
    return read.Kind == TGroupLine::TKind::Group ? FeedGroup(read.Group) : 0;
}

unsigned TRdsReceiver::FeedGroup(const TRdsGroup& group)
{
    const unsigned changes = decoder_.Feed(group, now_());
    // The lamp's timer is armed once and, when it wakes while groups still
    // come, re-armed then: not at every group.
    if (!lamp_->isActive() && decoder_.DecodingUntil())
        ArmLamp();
    // Either change can move the time LocalTimeAt shows, so the wait to the next minute is worked
    // out again.
    if (changes & (RdsChange::ClockTime | RdsChange::Station))
        ArmClock();
    return changes;
}

void TRdsReceiver::Reset()
{
    decoder_.Reset();
    lamp_->stop();
    clock_->stop();
}

unsigned TRdsReceiver::SetRule(TDisplayRule rule) { return decoder_.SetDisplayRule(rule); }

unsigned TRdsReceiver::SetPtyTable(TPtyTable table)
{
    // The same table changes nothing shown, so no bits are returned.
    if (table == ptyTable_)
        return 0;
    ptyTable_ = table;
    return RdsChange::Pty;
}

TPanelIndicators TRdsReceiver::Indicators() const
{
    TPanelIndicators lit;
    lit.St = decoder_.Stereo();
    // Read against now_, so the lamp goes out as time passes, not only when groups arrive.
    lit.Rds = decoder_.Decoding(now_());
    lit.Af = decoder_.AlternativeFrequencies();
    lit.Ta = decoder_.TrafficAnnouncement();
    lit.Tp = decoder_.TrafficProgramme();
    lit.Eon = decoder_.OtherNetworks();
    return lit;
}

QStringList TRdsReceiver::StripRows() const
{
    QStringList rows;
    rows << StripStationRow(decoder_, ptyTable_, now_());
    // Quoted so that leading and trailing spaces of PS and RT stay visible.
    rows << QStringLiteral("PS %1   RT %2").arg(quoted(decoder_.Ps()), quoted(decoder_.Rt()));
    QString item;
    // Without RT+ the third row stays an empty string. With only an artist the row reads "RT+
    // Artist: X"; with both, the title follows after three spaces.
    if (decoder_.RtPlusGroupType()) {
        const QString artist = decoder_.ItemArtist(), title = decoder_.ItemTitle();
        item = QStringLiteral("RT+ ");
        if (artist.isEmpty() && title.isEmpty())
            item += QStringLiteral("--");
        if (!artist.isEmpty())
            item += QStringLiteral("Artist: ") + artist;
        if (!title.isEmpty())
            item += (artist.isEmpty() ? QString() : QStringLiteral("   ")) + QStringLiteral("Title: ") + title;
    }
    rows << item;
    return rows;
}

// An empty function puts the real clock back.
void TRdsReceiver::SetClock(TNow now) { now_ = now ? std::move(now) : TNow(&Clock::now); }

void TRdsReceiver::TimeMoved()
{
    // Only active timers are acted on, just as only they would have fired.
    if (lamp_->isActive())
        LampDue();
    if (clock_->isActive())
        ClockDue();
}

int TRdsReceiver::LampWaitMs() const { return waitOf(lamp_); }

int TRdsReceiver::ClockWaitMs() const { return waitOf(clock_); }

void TRdsReceiver::ArmLamp()
{
    const std::optional<Clock::time_point> until = decoder_.DecodingUntil();
    if (until)
        lamp_->start(msUntil(*until, now_()));
    else
        lamp_->stop();
}

void TRdsReceiver::LampDue()
{
    // Stopped first because TimeMoved calls this while the timer may still be running.
    lamp_->stop();
    if (decoder_.Decoding(now_())) {
        ArmLamp(); // groups came meanwhile: the lamp stays lit until the new moment
        return;
    }
    emit TimeChanged(RdsChange::Decoding);
}

// Wakes when the minute the clock shows ends.
void TRdsReceiver::ArmClock()
{
    const std::optional<QDateTime> shown = decoder_.LocalTimeAt(now_());
    if (!shown) {
        clock_->stop();
        return;
    }
    const QTime time = shown->time();
    // At 14:07:42.300 shown, the wait is 60000 - 42300 = 17700 ms.
    clock_->start(60000 - (time.second() * 1000 + time.msec()));
}

void TRdsReceiver::ClockDue()
{
    // Armed again before the signal, so a slot reading ClockWaitMs already sees the next wait.
    ArmClock();
    emit TimeChanged(RdsChange::ClockTime);
}

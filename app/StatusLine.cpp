#include "app/StatusLine.h"

#include <QDateTime>
#include <QFileInfo>
#include <QLocale>
#include <QStringList>
#include <QTimeZone>

namespace {
QChar parityLetter(TParity parity)
{
    switch (parity) {
    case pOdd: return u'O';
    case pEven: return u'E';
    case pMark: return u'M';
    case pSpace: return u'S';
    case pNone: break;
    }
    return u'N';
}

QString counted(qint64 n, const char* one, const char* many)
{
    return QStringLiteral("%1 %2").arg(n).arg(QLatin1String(n == 1 ? one : many));
}

// As the capture file has it: the sender's local time.
QString captureTimeText(const TCaptureTime& t)
{
    return QDateTime::fromMSecsSinceEpoch(t.EpochMs, QTimeZone(t.OffsetMinutes * 60))
        .toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
}
} // namespace

QString StatusLine::PortText(uint16_t number, const QString& device, bool hasLine, const TPortConfig& config,
                             std::optional<int> senders)
{
    QString text = QStringLiteral("COM%1").arg(number);
    if (device.isEmpty())
        return text;
    text += u' ' + device;
    if (hasLine)
        text += QStringLiteral(" %1 %2%3%4")
                    .arg(config.Baud)
                    .arg(config.DataBits)
                    .arg(parityLetter(config.Parity))
                    .arg(config.StopBits);
    if (senders)
        text += QStringLiteral(", ") + counted(*senders, "sender", "senders");
    return text;
}

QString StatusLine::Text(const TFacts& facts)
{
    QStringList parts;
    parts << (facts.Port.isEmpty() ? QStringLiteral("no port chosen") : facts.Port);
    switch (facts.State) {
    case TPortState::Open: parts << QStringLiteral("open"); break;
    case TPortState::Closed: parts << QStringLiteral("closed"); break;
    case TPortState::Lost: parts << QStringLiteral("lost"); break;
    }
    parts << counted(facts.Lines, "line received", "lines received");
    if (!facts.CaptureFile.isEmpty())
        parts << QStringLiteral("capture %1 %2")
                     .arg(QFileInfo(facts.CaptureFile).fileName(), QLocale::c().formattedDataSize(facts.CaptureBytes));
    if (facts.Replay == TReplayState::Running)
        parts << (facts.ReplayTime ? QStringLiteral("replaying %1").arg(captureTimeText(*facts.ReplayTime))
                                   : QStringLiteral("replay starting"));
    else if (facts.Replay == TReplayState::Finished)
        parts << QStringLiteral("replay finished: %1, %2 skipped")
                     .arg(counted(facts.ReplayLines, "line", "lines"))
                     .arg(facts.ReplaySkipped);
    return parts.join(QStringLiteral(" | "));
}

#include "rds/GroupSequence.h"

#include <QStringList>

#include <algorithm>

namespace {

bool isSeparator(QChar c) { return c == u' ' || c == u'\t' || c == u','; }

} // namespace

std::optional<TGroupSequence> ReadGroupSequence(QStringView text)
{
    TGroupSequence sequence{{}, false};
    for (qsizetype at = 0; at < text.size();) {
        if (isSeparator(text[at])) {
            ++at;
            continue;
        }
        qsizetype end = at;
        while (end < text.size() && !isSeparator(text[end]))
            ++end;
        const QStringView type = text.sliced(at, end - at);
        at = end;
        if (type.compare(u"0A", Qt::CaseInsensitive) == 0)
            sequence.Cycle.push_back(TGroupSlot::Ps);
        else if (type.compare(u"2A", Qt::CaseInsensitive) == 0)
            sequence.Cycle.push_back(TGroupSlot::Rt);
        else if (type.compare(u"4A", Qt::CaseInsensitive) == 0)
            sequence.ClockTime = true;
        else
            return std::nullopt;
        if (int(sequence.Cycle.size()) > TGroupSequence::kMaxCycle)
            return std::nullopt;
    }
    if (std::find(sequence.Cycle.begin(), sequence.Cycle.end(), TGroupSlot::Ps) == sequence.Cycle.end())
        return std::nullopt;
    return sequence;
}

QString GroupSequenceText(const TGroupSequence& sequence)
{
    QStringList types;
    for (TGroupSlot slot : sequence.Cycle)
        types << (slot == TGroupSlot::Ps ? QStringLiteral("0A") : QStringLiteral("2A"));
    if (sequence.ClockTime)
        types << QStringLiteral("4A");
    return types.join(u' ');
}

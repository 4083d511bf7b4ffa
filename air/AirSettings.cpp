/*
 * Reads and writes the air settings in an INI section. Load parses each key and uses the
 * default-constructed TAirSettings value for any missing or invalid entry. Save writes a key only
 * when its value differs from the default or the key already exists in the section.
 */
#include "air/AirSettings.h"

#include "platform/base/IniFile.h"

#include <QStringList>

namespace AirSettings {
namespace {

// Only a is trimmed; b is compared as given, with case ignored.
bool sameWord(const QString& a, const QString& b) { return a.trimmed().compare(b, Qt::CaseInsensitive) == 0; }

// Digits only, at most 10 of them: no sign, spaces or separators, and the value stays below 10^10,
// well inside quint64. Empty text gives nullopt.
std::optional<quint64> decimal(QStringView text)
{
    if (text.isEmpty() || text.size() > 10)
        return std::nullopt;
    quint64 value = 0;
    for (QChar c : text) {
        if (c < u'0' || c > u'9')
            return std::nullopt;
        value = value * 10 + quint64(c.unicode() - u'0');
    }
    return value;
}

} // namespace

std::optional<int> ReadErrorRate(QStringView text)
{
    text = text.trimmed();
    // A trailing percent sign is allowed, with spaces around it: " 5 % " reads as 5.
    if (text.endsWith(u'%'))
        text = text.chopped(1).trimmed();
    const std::optional<quint64> percent = decimal(text);
    // Values above kMaxErrorPercent are refused rather than clamped, so Load falls back to the
    // default.
    if (!percent || *percent > quint64(TRdsReception::kMaxErrorPercent))
        return std::nullopt;
    return int(*percent);
}

std::optional<quint32> ReadSeed(QStringView text)
{
    const std::optional<quint64> seed = decimal(text.trimmed());
    // Ten digits can exceed 32 bits: 4294967296 is refused and 4294967295 is accepted.
    if (!seed || *seed > 0xFFFFFFFFu)
        return std::nullopt;
    return quint32(*seed);
}

TAirSettings Load(const TIniFile& ini, const QString& section)
{
    const TAirSettings defaults;
    TAirSettings settings;
    // Any reception text other than the through-the-air word, ignoring case, means ideal.
    settings.ThroughTheAir = sameWord(ini.ReadString(section, kReceptionKey, kIdeal), kThroughTheAir);
    settings.ErrorPercent =
        ReadErrorRate(ini.ReadString(section, kErrorRateKey, QString())).value_or(defaults.ErrorPercent);
    settings.Seed = ReadSeed(ini.ReadString(section, kSeedKey, QString())).value_or(defaults.Seed);
    settings.Sequence = ReadGroupSequence(ini.ReadString(section, kSequenceKey, QString())).value_or(defaults.Sequence);
    return settings;
}

void Save(TIniFile& ini, const QString& section, const TAirSettings& settings)
{
    const TAirSettings defaults;
    const QStringList keys = ini.ReadSection(section);
    const auto write = [&](const QString& key, bool isDefault, const QString& value) {
        // A key that already exists is updated even when the new value is the default, so an old
        // value is not left behind; a default value with no key writes nothing.
        if (!isDefault || keys.contains(key, Qt::CaseInsensitive))
            ini.WriteString(section, key, value);
    };
    write(kReceptionKey, settings.ThroughTheAir == defaults.ThroughTheAir,
          settings.ThroughTheAir ? kThroughTheAir : kIdeal);
    write(kErrorRateKey, settings.ErrorPercent == defaults.ErrorPercent, QString::number(settings.ErrorPercent));
    write(kSeedKey, settings.Seed == defaults.Seed, QString::number(settings.Seed));
    write(kSequenceKey, settings.Sequence == defaults.Sequence, GroupSequenceText(settings.Sequence));
}

} // namespace AirSettings

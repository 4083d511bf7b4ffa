#pragma once
// The reception's choices, as the "Application" section of the settings
// file keeps them:
//
//   Reception=Through the air      "Ideal" (the default) or "Through the air"
//   Block Error Rate=10            percent of blocks lost, 0 to 50 (default 0)
//   Block Error Seed=1             where the losses start, 0 to 4294967295 (1)
//   Group Sequence=0A 2A 4A        the order of the groups (ReadGroupSequence)
//
// Words in either case; a value that cannot be read is the default. A key
// is written only once its value differs from the default, or when the
// file has it already: a user who never picks one keeps the file the
// program has always written.

#include "rds/GroupSequence.h"
#include "rds/RdsReception.h"

#include <QString>
#include <QStringView>

#include <optional>

class TIniFile;

struct TAirSettings {
    bool ThroughTheAir = false;
    int ErrorPercent = 0;
    quint32 Seed = TRdsReception::kDefaultSeed;
    TGroupSequence Sequence;

    friend bool operator==(const TAirSettings&, const TAirSettings&) = default;
};

namespace AirSettings {

inline const QString kReceptionKey = QStringLiteral("Reception");
inline const QString kErrorRateKey = QStringLiteral("Block Error Rate");
inline const QString kSeedKey = QStringLiteral("Block Error Seed");
inline const QString kSequenceKey = QStringLiteral("Group Sequence");
inline const QString kIdeal = QStringLiteral("Ideal");
inline const QString kThroughTheAir = QStringLiteral("Through the air");

TAirSettings Load(const TIniFile& ini, const QString& section);
void Save(TIniFile& ini, const QString& section, const TAirSettings& settings);

// A block error rate as the user types it: a whole number of percent from
// 0 to 50, a "%" after it allowed ("10", "10 %", "10%").
std::optional<int> ReadErrorRate(QStringView text);
// A seed: a decimal number from 0 to 4294967295.
std::optional<quint32> ReadSeed(QStringView text);

} // namespace AirSettings

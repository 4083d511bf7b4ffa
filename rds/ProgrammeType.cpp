/*
 * Maps a 5-bit programme type code to its display name in either the European RDS table or the
 * North American RBDS table. The two fixed 32-entry arrays are indexed directly by the code, and
 * PtyName picks one of them by the TPtyTable value. It then converts the entry into a QString.
 * Nothing is stored between calls, so calls may come in any order from any caller. A code outside
 * 0..31 is rejected before any array is touched, so neither array is ever read past its ends.
 */
#include "rds/ProgrammeType.h"

#include <array>

namespace {

// The programme type codes of the RDS standard's annex on PTY.
constexpr std::array<const char*, 32> kRdsNames = {"No programme type",
                                                   "News",
                                                   "Current affairs",
                                                   "Information",
                                                   "Sport",
                                                   "Education",
                                                   "Drama",
                                                   "Culture",
                                                   "Science",
                                                   "Varied",
                                                   "Pop music",
                                                   "Rock music",
                                                   "Easy listening",
                                                   "Light classical",
                                                   "Serious classical",
                                                   "Other music",
                                                   "Weather",
                                                   "Finance",
                                                   "Children's programmes",
                                                   "Social affairs",
                                                   "Religion",
                                                   "Phone-in",
                                                   "Travel",
                                                   "Leisure",
                                                   "Jazz music",
                                                   "Country music",
                                                   "National music",
                                                   "Oldies music",
                                                   "Folk music",
                                                   "Documentary",
                                                   "Alarm test",
                                                   "Alarm"};

// The programme type codes of the North American RBDS standard; 27 and 28
// are unassigned.
constexpr std::array<const char*, 32> kRbdsNames = {"No program type",
                                                    "News",
                                                    "Information",
                                                    "Sports",
                                                    "Talk",
                                                    "Rock",
                                                    "Classic rock",
                                                    "Adult hits",
                                                    "Soft rock",
                                                    "Top 40",
                                                    "Country",
                                                    "Oldies",
                                                    "Soft",
                                                    "Nostalgia",
                                                    "Jazz",
                                                    "Classical",
                                                    "Rhythm and blues",
                                                    "Soft rhythm and blues",
                                                    "Language",
                                                    "Religious music",
                                                    "Religious talk",
                                                    "Personality",
                                                    "Public",
                                                    "College",
                                                    "Spanish talk",
                                                    "Spanish music",
                                                    "Hip hop",
                                                    "",
                                                    "",
                                                    "Weather",
                                                    "Emergency test",
                                                    "Emergency"};

} // namespace

// Only TPtyTable::Rbds selects the North American names; the other enumerator, Rds, reads the
// European array. An unassigned RBDS code (27 or 28) gives the empty literal, and an out-of-range
// code gives a default QString. Both test true for isEmpty(), so a caller can treat the two cases
// alike.
QString PtyName(int pty, TPtyTable table)
{
    // The check must come before the size_t cast, because operator[] on std::array is unchecked.
    // For example, -1 would become a huge index, and 32 would read one past the last entry.
    if (pty < 0 || pty > 31)
        return {};
    // The names are plain ASCII literals, which are a subset of Latin-1, so fromLatin1 converts
    // them exactly. For example, pty 4 gives "Talk" with Rbds and "Sport" with Rds.
    return QString::fromLatin1(table == TPtyTable::Rbds ? kRbdsNames[size_t(pty)] : kRdsNames[size_t(pty)]);
}

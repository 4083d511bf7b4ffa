#include "display/Interpreter.h"

#include <QByteArrayView>

#include <cstring>

namespace {
template <size_t N> bool is(QByteArrayView key, const char (&name)[N])
{
    return std::memcmp(key.data(), name, N - 1) == 0;
}

// Every line passes here: the key's length picks the one or two names it
// can be, so a line is compared with those alone.
TDisplayChange::TField fieldOfKey(QByteArrayView key)
{
    switch (key.size()) {
    case 2: return is(key, "PS") ? TDisplayChange::PS : TDisplayChange::None;
    case 3: return is(key, "DPS") ? TDisplayChange::PS : is(key, "RT1") ? TDisplayChange::RT : TDisplayChange::None;
    case 4: return is(key, "DPS1") ? TDisplayChange::PS : is(key, "TEXT") ? TDisplayChange::RT : TDisplayChange::None;
    case 9: return is(key, "SONGTITLE") ? TDisplayChange::RT : TDisplayChange::None;
    default: return TDisplayChange::None;
    }
}
} // namespace

TDisplayChange InterpretLine(const QByteArray& line)
{
    const char* const begin = line.constData();
    const auto* eq = static_cast<const char*>(line.isEmpty() ? nullptr : std::memchr(begin, '=', size_t(line.size())));
    if (!eq)
        return {};
    const QByteArrayView whole(line);
    const qsizetype at = eq - begin;
    if (const TDisplayChange::TField field = fieldOfKey(whole.first(at)); field != TDisplayChange::None)
        return {field, whole.sliced(at + 1)};
    // The only RT command whose key is "RT": group type 8, flags 0.
    static constexpr QByteArrayView rtPrefix("RT=8,0,");
    if (whole.startsWith(rtPrefix))
        return {TDisplayChange::RT, whole.sliced(rtPrefix.size())};
    return {};
}

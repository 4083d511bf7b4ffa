#include "display/Interpreter.h"

#include <QByteArrayView>

TDisplayChange InterpretLine(const QByteArray& line)
{
    const qsizetype eq = line.indexOf('=');
    if (eq < 0)
        return {};
    const QByteArrayView key(line.constData(), eq);
    if (key == "DPS" || key == "PS" || key == "DPS1")
        return {TDisplayChange::PS, QByteArrayView(line).sliced(eq + 1)};
    if (key == "TEXT" || key == "SONGTITLE" || key == "RT1")
        return {TDisplayChange::RT, QByteArrayView(line).sliced(eq + 1)};
    // The only RT command whose key is "RT": group type 8, flags 0.
    static constexpr QByteArrayView rtPrefix("RT=8,0,");
    if (line.startsWith(rtPrefix))
        return {TDisplayChange::RT, QByteArrayView(line).sliced(rtPrefix.size())};
    return {};
}

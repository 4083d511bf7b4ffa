#pragma once
// File names as the system keeps them: bytes, not necessarily UTF-8. A name
// read as bytes travels through the program as a QString and reaches the
// system as the same bytes, which QFile::decodeName and encodeName cannot
// promise (they turn bytes that are not UTF-8 into U+FFFD). Well-formed
// UTF-8 decodes as usual; any other byte becomes one of the unpaired
// surrogates U+DC80..U+DCFF, which no decoded text holds, and turns back
// into that byte.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

namespace NativeName {
QString FromBytes(QByteArrayView bytes);
QByteArray ToBytes(QStringView name);
} // namespace NativeName

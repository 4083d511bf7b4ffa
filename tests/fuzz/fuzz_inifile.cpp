// Any settings file content, then every read operation on it, and writes
// that must leave every other section and key, byte for byte, as before.
#include "platform/base/Cp1252.h"
#include "platform/base/IniFile.h"
#include "platform/base/IntegerText.h"
#include "platform/base/NativeName.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <cstdlib>

namespace {
const QString kApp = QStringLiteral("Application");
const QString kStnFreq = QStringLiteral("StnFreq");

void check(bool ok)
{
    if (!ok)
        std::abort();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray text(reinterpret_cast<const char*>(data), qsizetype(size));
    const QString sections[] = {kApp, QStringLiteral("Port Settings"), QStringLiteral("Devices"), QStringLiteral("x")};
    const QString keys[] = {QStringLiteral("Port"), kStnFreq, QStringLiteral("COM1"), QStringLiteral("Left"),
                            QStringLiteral("")};
    for (const QString& section : sections) {
        const bool present = IniText::SectionExists(text, section);
        const QStringList names = IniText::Keys(text, section);
        check(present == !names.isEmpty());
        for (const QString& key : keys) {
            const auto value = IniText::Value(text, section, key);
            const auto bytes = IniText::Bytes(text, section, key);
            check(value.has_value() == bytes.has_value());
            if (!value)
                continue;
            check(value->size() <= IniText::kMaxValueLength && bytes->size() <= IniText::kMaxValueLength);
            (void)ParseInteger(*value);
            // Read as 8-bit text (not as UTF-8 of an earlier version), a
            // value's bytes come back when written.
            const QString decoded = IniText::Decode(*bytes);
            check(decoded != Cp1252::ToUnicode(*bytes) || IniText::Encode(decoded) == *bytes);
            // Read as a file name, they reach the system unchanged.
            check(NativeName::ToBytes(NativeName::FromBytes(*bytes)) == *bytes);
        }
    }

    // Writing back what was read changes nothing.
    if (const auto value = IniText::Value(text, kApp, kStnFreq); value && value->size() < IniText::kMaxValueLength)
        check(IniText::WithValue(text, kApp, kStnFreq, *value) == text);

    // Writing one key changes that key only.
    const QByteArray written = IniText::WithValue(text, kApp, kStnFreq, QStringLiteral(" 98.5\u00B0"));
    check(IniText::Value(written, kApp, kStnFreq) == QStringLiteral(" 98.5\u00B0"));
    for (const QString& key : {QStringLiteral("Port"), QStringLiteral("COM1")})
        for (const QString& section : {QStringLiteral("Port Settings"), QStringLiteral("Devices")})
            check(IniText::Bytes(written, section, key) == IniText::Bytes(text, section, key));
    return 0;
}

// Any settings file content, then every read operation on it, and a write
// that must leave every other section and key readable as before.
#include "platform/base/IniFile.h"
#include "platform/base/IntegerText.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray text(reinterpret_cast<const char*>(data), qsizetype(size));
    const QString sections[] = {QStringLiteral("Application"), QStringLiteral("Port Settings"),
                                QStringLiteral("Devices"), QStringLiteral("x")};
    const QString keys[] = {QStringLiteral("Port"), QStringLiteral("StnFreq"), QStringLiteral("COM1"),
                            QStringLiteral("Left"), QStringLiteral("")};
    for (const QString& section : sections) {
        const bool present = IniText::SectionExists(text, section);
        const QStringList names = IniText::Keys(text, section);
        if (present != !names.isEmpty())
            std::abort();
        for (const QString& key : keys) {
            const auto value = IniText::Value(text, section, key);
            if (value && value->size() > IniText::kMaxValueLength)
                std::abort();
            if (value)
                (void)ParseInteger(*value);
        }
    }

    // Writing one key changes that key only.
    const QByteArray written =
        IniText::WithValue(text, QStringLiteral("Application"), QStringLiteral("StnFreq"), QStringLiteral(" 98.5 "));
    const auto back = IniText::Value(written, QStringLiteral("Application"), QStringLiteral("StnFreq"));
    if (!back || *back != QStringLiteral(" 98.5 "))
        std::abort();
    for (const QString& key : {QStringLiteral("Port"), QStringLiteral("COM1")})
        for (const QString& section : {QStringLiteral("Port Settings"), QStringLiteral("Devices")})
            if (IniText::Value(written, section, key) != IniText::Value(text, section, key))
                std::abort();
    return 0;
}

#include "platform/base/StandardError.h"

#include <cstdio>

// One write per line, so that lines of several writers do not mix.
void SayOnStandardError(const QString& text)
{
    const QByteArray line = (QStringLiteral("dialmira: ") + text + u'\n').toLocal8Bit();
    std::fwrite(line.constData(), 1, size_t(line.size()), stderr);
}

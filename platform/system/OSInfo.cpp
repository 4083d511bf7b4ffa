#include "platform/system/OSInfo.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <sys/utsname.h>
#include <utility>

namespace {
QString& root()
{
    static QString r = QStringLiteral("/");
    return r;
}

// One value of an os-release file, its shell quoting removed.
QString osReleaseValue(const QString& text, const QString& key)
{
    const QRegularExpression re(QStringLiteral("^%1=(.*)$").arg(key), QRegularExpression::MultilineOption);
    const QRegularExpressionMatch m = re.match(text);
    if (!m.hasMatch())
        return {};
    QString v = m.captured(1).trimmed();
    if (v.size() >= 2 && (v.front() == u'"' || v.front() == u'\'') && v.back() == v.front())
        v = v.mid(1, v.size() - 2);
    v.replace(QStringLiteral("\\\""), QStringLiteral("\""));
    return v.trimmed();
}
} // namespace

QString SetSystemRoot(const QString& r) { return std::exchange(root(), r.isEmpty() ? QStringLiteral("/") : r); }

QString SystemPath(const QString& relative) { return QDir(root()).filePath(relative); }

QString ReadSystemFile(const QString& relative)
{
    QFile f(SystemPath(relative));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    // /proc files report size 0; read until the end.
    return QString::fromUtf8(f.readAll());
}

QString TOSInfo::DistributionName()
{
    QString text = ReadSystemFile(QStringLiteral("etc/os-release"));
    if (text.isEmpty())
        text = ReadSystemFile(QStringLiteral("usr/lib/os-release"));
    QString name = osReleaseValue(text, QStringLiteral("PRETTY_NAME"));
    if (name.isEmpty())
        name = osReleaseValue(text, QStringLiteral("NAME"));
    return name.isEmpty() ? QStringLiteral("Linux") : name;
}

QString TOSInfo::Description(const QString& prettyName, const QString& kernelRelease, const QString& machine)
{
    QStringList parts;
    if (!prettyName.isEmpty())
        parts << prettyName;
    if (!kernelRelease.isEmpty())
        parts << QStringLiteral("Linux ") + kernelRelease;
    if (!machine.isEmpty())
        parts << machine;
    return parts.join(QStringLiteral(", "));
}

QString TOSInfo::Description()
{
    utsname u{};
    QString release, machine;
    if (uname(&u) == 0) {
        release = QString::fromUtf8(u.release);
        machine = QString::fromUtf8(u.machine);
    }
    return Description(DistributionName(), release, machine);
}

#include "platform/base/AppPaths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <pwd.h>
#include <unistd.h>

namespace {
const QString kSettingsName = QStringLiteral("Sonavix.ini");
const QString kHelpName = QStringLiteral("Sonavix.chm");

QString withSeparator(QString folder)
{
    if (!folder.endsWith(u'/'))
        folder += u'/';
    return folder;
}

// The installed program's own data, <prefix>/share/dialmira/.
QString dataFolder(const QString& exeFolder) { return withSeparator(QDir::cleanPath(exeFolder + "../share/dialmira")); }

QString homeFolder()
{
    QString home = qEnvironmentVariable("HOME");
    if (home.isEmpty()) {
        // Without HOME, the account's own home: never the root folder, as
        // Qt would give.
        if (const passwd* pw = ::getpwuid(::getuid()))
            home = QFile::decodeName(pw->pw_dir);
    }
    return withSeparator(home);
}

// The user's configuration folder: $XDG_CONFIG_HOME when it is an absolute
// path (a relative one is to be ignored), else ~/.config.
QString configHome()
{
    const QString xdg = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (QDir::isAbsolutePath(xdg))
        return withSeparator(xdg);
    return homeFolder() + QStringLiteral(".config/");
}
} // namespace

TAppPaths::TAppPaths(const QString& exeFolder) : exeFolder_(withSeparator(exeFolder))
{
    installed_ = QDir(exeFolder_).dirName() == QLatin1String("bin") && QFileInfo(dataFolder(exeFolder_)).isDir();
}

TAppPaths TAppPaths::Current() { return TAppPaths(::ExeFolder()); }

QString TAppPaths::SettingsFile() const
{
    return (installed_ ? configHome() + QStringLiteral("dialmira/") : exeFolder_) + kSettingsName;
}

QStringList TAppPaths::HelpFileLocations() const
{
    // An installed program's folder holds programs only (/usr/bin).
    return {(installed_ ? dataFolder(exeFolder_) : exeFolder_) + kHelpName};
}

QString TAppPaths::HelpFile() const
{
    const QStringList places = HelpFileLocations();
    for (const QString& place : places)
        if (QFileInfo(place).isFile())
            return place;
    return places.constLast();
}

QString TAppPaths::ReportFolder() const { return installed_ ? homeFolder() : exeFolder_; }

QString ExeFolder()
{
    // The kernel names the real file, also when the program was started
    // through a symbolic link, and needs no application object to ask.
    return withSeparator(QFileInfo(QFile::symLinkTarget(QStringLiteral("/proc/self/exe"))).path());
}

QString SettingsFilePath() { return TAppPaths::Current().SettingsFile(); }

#include "platform/base/AppPaths.h"

#include <QCoreApplication>

QString ExeFolder()
{
    QString dir = QCoreApplication::applicationDirPath();
    if (!dir.endsWith(u'/'))
        dir += u'/';
    return dir;
}

QString SettingsFilePath() { return ExeFolder() + QStringLiteral("Sonavix.ini"); }

#pragma once
// The settings file beside the test executable, which each settings test
// has to itself: written by hand, read back, removed between cases.

#include "platform/base/AppPaths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace SettingsFile {

inline void Remove()
{
    const QString path = SettingsFilePath();
    if (QFileInfo(path).isDir())
        QDir(path).removeRecursively();
    else
        QFile::remove(path);
}

inline void Write(const QByteArray& bytes)
{
    QFile f(SettingsFilePath());
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size())
        qFatal("cannot write the settings file");
}

inline QByteArray Read()
{
    QFile f(SettingsFilePath());
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Puts a folder where the file should be: nothing, root included, can
// read or replace it.
inline void MakeUnwritable()
{
    Remove();
    QDir().mkpath(SettingsFilePath());
}

} // namespace SettingsFile

#pragma once
// Where this copy of the program finds and keeps its files. A copy is laid
// out in one of two ways, and this is the one place that tells them apart:
//
//   portable   the program with everything beside it: the build folder, the
//              tarball, any folder it was unpacked or installed into flat.
//              Sonavix.ini and Sonavix.chm live beside the executable.
//   installed  <prefix>/bin/dialmira with <prefix>/share/dialmira/, as the
//              Debian package and `cmake --install` lay it out. The program's
//              folder belongs to the system, so the settings are the user's
//              own, in $XDG_CONFIG_HOME/dialmira/ (~/.config/dialmira/).

#include <QString>
#include <QStringList>

class TAppPaths {
public:
    // The paths of a copy whose executable lies in exeFolder (with or
    // without its trailing separator). The layout is decided here, from the
    // files on disk: installed when that folder is called "bin" and has
    // share/dialmira/ beside it; portable otherwise.
    explicit TAppPaths(const QString& exeFolder);
    // The paths of the running program.
    static TAppPaths Current();

    bool Installed() const { return installed_; }
    // The executable's folder with its trailing separator ("/opt/dialmira/").
    const QString& ExeFolder() const { return exeFolder_; }
    // Full path of the settings file: beside the executable when portable,
    // in the user's configuration folder when installed. That folder is
    // created by the first save (TIniFile), not here.
    QString SettingsFile() const;
    // Where the help file is looked for: beside a portable program, in
    // <prefix>/share/dialmira/ for an installed one (never in its bin/).
    QStringList HelpFileLocations() const;
    // The first of those that exists; when none does, the last, so that the
    // message about a missing file names the place it belongs.
    QString HelpFile() const;
    // The folder a saved report is proposed in, with its trailing separator:
    // the program's folder when portable, the user's home when installed.
    QString ReportFolder() const;

private:
    QString exeFolder_;
    bool installed_ = false;
};

// The running executable's folder with its trailing separator. Known before
// the application object exists, so the command line can name paths.
QString ExeFolder();
// Full path of the running program's settings file.
QString SettingsFilePath();

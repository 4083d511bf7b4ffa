#pragma once
#include <QString>

// The executable's folder with its trailing separator ("/opt/dialmira/").
QString ExeFolder();
// Full path of the settings file beside the executable.
QString SettingsFilePath();

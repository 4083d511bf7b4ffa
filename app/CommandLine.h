#pragma once
// The program's command line, read whole before the application object
// exists: --help and --version need no display, and a mistake anywhere is
// told before anything is done, whatever comes before it. Qt's own options
// (-platform, -display, -style and the rest) are handed to Qt, and nothing
// else is; "--" ends the options. Anything that is neither ours nor Qt's is
// a mistake the user is told about.
//
// A new option is a field here and a row in the option table of
// CommandLine.cpp, which also gives its line of --help.

#include <QString>
#include <QStringList>

class TAppPaths;

struct TCommandLine {
    enum class TAction { Run, ShowHelp, ShowVersion, Refuse };
    TAction Action = TAction::Run;
    // With Refuse: what was wrong, one line without the program's name.
    QString Error;
    // --capture FILE: every received line is appended to FILE.
    QString CaptureFile;
    // --replay FILE [--speed FACTOR]: the lines captured in FILE are fed to
    // the window, FACTOR times as fast as they came (0: without waiting).
    QString ReplayFile;
    double ReplaySpeed = 1.0;
    bool SpeedGiven = false;
    // --settings FILE: this run reads and writes FILE as its settings file
    // (made absolute against the folder the program was started in).
    QString SettingsFile;
    // --port N: port N is opened at the start of this run, as Auto-Open
    // would open the saved one; 0 when not given.
    int Port = 0;
    // Qt's options as Qt is to read them, after the program's name: each
    // with one dash, a value as the argument after its option.
    QStringList QtArguments;
    // -style STYLE was given: Qt's choice of look stands.
    bool StyleGiven = false;
    // --groups-out FILE: the encoder model's groups are appended to FILE,
    // one group line each.
    QString GroupsOutFile;
};

// The mistake of a --settings FILE that cannot be one (a folder, or in a
// folder that is not there), found before the display is looked for: turns
// the command line into a refusal.
void RefuseUnusableSettingsFile(TCommandLine& commandLine);

// Reads the arguments after the program's name.
TCommandLine ParseCommandLine(const QStringList& arguments);
TCommandLine ParseCommandLine(int argc, char* argv[]);

// The text of --help: usage, options, and where this copy keeps its files.
QString UsageText(const TAppPaths& paths);

// Carries out an action other than Run: prints the help or the version to
// standard output, or the mistake and a hint to standard error. Returns the
// exit status: 0; 1 when the answer cannot be written (a full disk, a
// closed pipe); 2 for a mistake.
int AnswerCommandLine(const TCommandLine& commandLine);

/*
 * Turns the program's arguments into a TCommandLine whose Action is Run, ShowHelp, ShowVersion or
 * Refuse with an Error. Each argument is matched against our option table or Qt's, with any value
 * taken after '=' or from the next argument. Our options fill fields through their Apply
 * functions, and Qt's are passed on in QtArguments. RefuseUnusableSettingsFile then checks a named
 * settings file, and AnswerCommandLine turns any Action but Run into output and an exit status: 0,
 * 1 when the answer cannot be written, 2 for a refusal. UsageText builds --help from the same
 * option table.
 */
#include "app/CommandLine.h"

#include "common/tbUtils.h"
#include "platform/base/AppPaths.h"
#include "platform/base/StandardError.h"
#include "platform/serial/port/SerialDevices.h"

#include <QFileInfo>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace {
using TAction = TCommandLine::TAction;

// One option of ours: its names, the name of the value it takes (as the
// next argument or after '='; nullptr for none), its line of --help, and
// what it does to the parsed command line.
struct TOption {
    const char* Long;
    const char* Short;
    const char* Value;
    const char* Help;
    // May call refuse; ParseCommandLine checks Action after each call and stops at a Refuse.
    void (*Apply)(TCommandLine&, const QString& value);
};

void refuse(TCommandLine& c, const QString& error)
{
    c.Action = TAction::Refuse;
    c.Error = error;
}

// A file option given once, with a file.
void setFile(TCommandLine& c, QString& field, const char* option, const QString& value)
{
    // An empty field means not given yet: ParseCommandLine refuses an empty value before Apply
    // runs, so a given file is never empty.
    if (!field.isEmpty())
        refuse(c, QStringLiteral("option '%1' given twice").arg(QLatin1String(option)));
    else
        field = value;
}

void setSpeed(TCommandLine& c, const QString& value)
{
    bool ok = false;
    const double factor = value.toDouble(&ok);
    // The repeat is judged before the value, so "--speed 2 --speed x" is refused as given twice,
    // not as an invalid speed.
    if (c.SpeedGiven)
        return refuse(c, QStringLiteral("option '--speed' given twice"));
    if (!ok || !std::isfinite(factor) || factor < 0)
        return refuse(c, QStringLiteral("invalid speed '%1': give a number of 0 or more").arg(value));
    c.ReplaySpeed = factor;
    c.SpeedGiven = true;
}

void setPort(TCommandLine& c, const QString& value)
{
    bool ok = false;
    const int n = value.toInt(&ok);
    // 0 means not given, which works because a port that was set is never below 1.
    if (c.Port != 0)
        return refuse(c, QStringLiteral("option '--port' given twice"));
    if (!ok || n < 1 || n > kMaxPortNumber)
        return refuse(c,
                      QStringLiteral("invalid port '%1': give a number from 1 to %2").arg(value).arg(kMaxPortNumber));
    c.Port = n;
}

// The order here is the order of the lines in --help.
const TOption kOptions[] = {
    {"--help", "-h", nullptr, "print this help and exit",
     [](TCommandLine& c, const QString&) { c.Action = TAction::ShowHelp; }},
    {"--version", nullptr, nullptr, "print the version and exit",
     [](TCommandLine& c, const QString&) { c.Action = TAction::ShowVersion; }},
    {"--capture", nullptr, "FILE", "append every line received to FILE",
     [](TCommandLine& c, const QString& v) { setFile(c, c.CaptureFile, "--capture", v); }},
    {"--replay", nullptr, "FILE", "show the lines captured in FILE as they came",
     [](TCommandLine& c, const QString& v) { setFile(c, c.ReplayFile, "--replay", v); }},
    {"--speed", nullptr, "FACTOR", "replay FACTOR times as fast (0: at once)",
     [](TCommandLine& c, const QString& v) { setSpeed(c, v); }},
    {"--settings", nullptr, "FILE", "use FILE as the settings file (named in the caption)",
     [](TCommandLine& c, const QString& v) {
         // Made absolute while parsing, so a relative name is resolved against the folder the
         // program was started in.
         setFile(c, c.SettingsFile, "--settings", QFileInfo(v).absoluteFilePath());
     }},
    {"--port", nullptr, "N", "open port COMN at the start of this run, settings unchanged",
     [](TCommandLine& c, const QString& v) { setPort(c, v); }},
    {"--groups-out", nullptr, "FILE", "append the RDS groups the encoder model sends to FILE",
     [](TCommandLine& c, const QString& v) { setFile(c, c.GroupsOutFile, "--groups-out", v); }},
};

// Qt's own options, which Qt takes with one dash or two; those that take a
// value (named here as --help names it) take it as the next argument, or
// after '=' here, which Qt itself does not understand.
struct TQtOption {
    const char* Name;
    const char* Value; // nullptr: it takes none
};

const TQtOption kQtOptions[] = {
    {"platform", "NAME"},
    {"platformpluginpath", "PATH"},
    {"platformtheme", "NAME"},
    {"plugin", "NAME"},
    {"display", "DISPLAY"},
    {"geometry", "GEOMETRY"},
    {"qwindowgeometry", "GEOMETRY"},
    {"title", "TITLE"},
    {"qwindowtitle", "TITLE"},
    {"icon", "ICON"},
    {"qwindowicon", "ICON"},
    {"name", "NAME"},
    {"visual", "VISUAL"},
    {"session", "SESSION"},
    {"style", "STYLE"},
    {"stylesheet", "FILE"},
    {"reverse", nullptr},
    {"widgetcount", nullptr},
    {"testability", nullptr},
    {"nograb", nullptr},
    {"dograb", nullptr},
    {"qmljsdebugger", nullptr},
};

const TOption* ourOption(const QString& name)
{
    for (const TOption& o : kOptions)
        if (name == QLatin1String(o.Long) || (o.Short && name == QLatin1String(o.Short)))
            return &o;
    return nullptr;
}

const TQtOption* qtOption(const QString& name)
{
    if (!name.startsWith(u'-'))
        return nullptr;
    // Strips two dashes or one, so "--style" and "-style" both look up "style"; "---style" leaves
    // "-style" and matches nothing.
    const QString bare = name.mid(name.startsWith(QLatin1String("--")) ? 2 : 1);
    for (const TQtOption& o : kQtOptions)
        if (bare == QLatin1String(o.Name))
            return &o;
    return nullptr;
}

TCommandLine refused(const QString& error)
{
    TCommandLine c;
    refuse(c, error);
    return c;
}

// False when the text did not reach its file whole (standard output may be
// a full disk or a closed pipe); errno then says why.
bool print(std::FILE* to, const QString& text)
{
    const QByteArray bytes = text.toLocal8Bit();
    // Both the full byte count and the flush must succeed; errno is left from whichever failed.
    return std::fwrite(bytes.constData(), 1, size_t(bytes.size()), to) == size_t(bytes.size()) && std::fflush(to) == 0;
}

// Writes an answer to standard output; 0, or 1 with the reason on
// standard error.
int answer(const QString& text, const char* what)
{
    if (print(stdout, text))
        return 0;
    // errno here is the one left by the failed fwrite or fflush in print.
    SayOnStandardError(QStringLiteral("cannot write the %1: %2")
                           .arg(QLatin1String(what), QString::fromLocal8Bit(std::strerror(errno))));
    return 1;
}
} // namespace

TCommandLine ParseCommandLine(const QStringList& arguments)
{
    TCommandLine result;
    // Apply sets result.Action for help or version; the first such action is kept here and
    // result.Action goes back to Run, so "--version --help" prints the version only, after every
    // other argument has been checked.
    TAction answer = TAction::Run; // the first of --help and --version
    bool optionsEnded = false;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& arg = arguments[i];
        // Once "--" has been seen, every further argument is refused, so "--" is accepted only as
        // the last argument; a lone "-" is refused as well.
        if (optionsEnded || !arg.startsWith(u'-') || arg == QLatin1String("-"))
            return refused(QStringLiteral("unexpected argument '%1'").arg(arg));
        if (arg == QLatin1String("--")) {
            optionsEnded = true;
            continue;
        }
        // The first '=' splits the name from the value: "--capture=a=b.cap" gives the name
        // "--capture" and the value "a=b.cap".
        const qsizetype equals = arg.indexOf(u'=');
        const QString name = equals < 0 ? arg : arg.left(equals);
        const TOption* option = ourOption(name);
        const TQtOption* qt = option ? nullptr : qtOption(name);
        if (!option && !qt)
            return refused(QStringLiteral("unknown option '%1'").arg(arg));
        const char* valueName = option ? option->Value : qt->Value;
        QString value;
        // A value after '=' wins; otherwise the next argument is taken whatever it looks like, so
        // "--capture --help" captures to a file named "--help".
        if (valueName && equals >= 0)
            value = arg.mid(equals + 1);
        else if (valueName && i + 1 < arguments.size())
            value = arguments[++i];
        else if (equals >= 0)
            return refused(QStringLiteral("option '%1' takes no value").arg(name));
        // Catches both "--capture=" and a value-taking option that is the last argument.
        if (valueName && value.isEmpty())
            return refused(QStringLiteral("option '%1' needs a value (%2)").arg(name, valueName));
        if (qt) {
            // Handed to Qt with one dash and the value as its own argument, the form Qt
            // understands, even when given here as "--name=value".
            result.QtArguments << QStringLiteral("-") + QLatin1String(qt->Name);
            if (valueName)
                result.QtArguments << value;
            result.StyleGiven = result.StyleGiven || qstrcmp(qt->Name, "style") == 0;
            continue;
        }
        option->Apply(result, value);
        if (result.Action == TAction::Refuse)
            return result;
        // Help and version are answered once everything has been read, as
        // the first of them asks.
        if (answer == TAction::Run)
            answer = result.Action;
        result.Action = TAction::Run;
    }
    // Judged after all arguments, so "--speed 2 --replay f.cap" is accepted in either order; this
    // check refuses even when --help was asked for.
    if (result.SpeedGiven && result.ReplayFile.isEmpty())
        return refused(QStringLiteral("option '--speed' needs '--replay FILE'"));
    result.Action = answer;
    return result;
}

void RefuseUnusableSettingsFile(TCommandLine& commandLine)
{
    if (commandLine.Action != TAction::Run || commandLine.SettingsFile.isEmpty())
        return;
    const QFileInfo file(commandLine.SettingsFile);
    // A settings file that does not exist yet is allowed, as long as the folder it would go in
    // does exist.
    if (file.isDir())
        refuse(commandLine, QStringLiteral("the settings file '%1' is a folder").arg(commandLine.SettingsFile));
    else if (!QFileInfo(file.path()).isDir())
        refuse(commandLine,
               QStringLiteral("the folder of the settings file '%1' is not there").arg(commandLine.SettingsFile));
}

TCommandLine ParseCommandLine(int argc, char* argv[])
{
    QStringList arguments;
    // argv[0], the program itself, is skipped.
    for (int i = 1; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    return ParseCommandLine(arguments);
}

QString UsageText(const TAppPaths& paths)
{
    QString text = QStringLiteral("Usage: dialmira [OPTION]... [QT OPTION]...\n"
                                  "Stands in for an RDS car radio on the test bench: shows the PS and the\n"
                                  "RadioText that an encoder sends on a serial port.\n\n"
                                  "Options:\n");
    for (const TOption& o : kOptions) {
        // "-h, --help" or four spaces then the long name, so long names line up whether or not
        // there is a short one; leftJustified(24) pads but never cuts, so a longer name pushes its
        // help text to the right.
        QString names = QStringLiteral("  %1%2").arg(
            o.Short ? QStringLiteral("%1, ").arg(o.Short) : QStringLiteral("    "), QLatin1String(o.Long));
        if (o.Value)
            names += u' ' + QLatin1String(o.Value);
        text += names.leftJustified(24) + u' ' + QLatin1String(o.Help) + u'\n';
    }
    text += QStringLiteral("\nA value may also follow '=' (--capture=FILE); '--' ends the options.\n"
                           "Qt's own options, such as -platform NAME, -display DISPLAY and -style STYLE,\n"
                           "are handed on to Qt; without -style the look is Fusion's.\n\n");
    text += paths.Installed()
        ? QStringLiteral("Settings file, unless --settings names one (installed program, one for each user):\n")
        : QStringLiteral("Settings file, unless --settings names one (portable program, beside it):\n");
    text += QStringLiteral("  %1\n").arg(paths.SettingsFile());
    // One left beside the program by an earlier copy would otherwise be
    // ignored without a word.
    const QString besideProgram = paths.ExeFolder() + QStringLiteral("Sonavix.ini");
    // Only an installed program reads its settings elsewhere, so only then can a file left beside
    // the program go unread.
    if (paths.Installed() && QFileInfo::exists(besideProgram))
        text += QStringLiteral("  (not read: %1; dialmira(1) tells how to carry it over)\n").arg(besideProgram);
    text += QStringLiteral("Help file, looked for in this order:\n");
    for (const QString& place : paths.HelpFileLocations())
        text += QStringLiteral("  %1\n").arg(place);
    text += QStringLiteral("\nThe manual page dialmira(1) tells more: port numbers, the Devices section,\n"
                           "virtual ports, the capture format and exit statuses.\n");
    return text;
}

int AnswerCommandLine(const TCommandLine& commandLine)
{
    switch (commandLine.Action) {
    case TAction::ShowHelp: return answer(UsageText(TAppPaths::Current()), "help");
    case TAction::ShowVersion: {
        QString version, error;
        // A version that cannot be read exits with 1, like an answer that cannot be written.
        if (!GetFileVersionStr(version, error, QString(), false)) {
            SayOnStandardError(QStringLiteral("the version cannot be read: %1").arg(error));
            return 1;
        }
        return answer(QStringLiteral("Dialmira %1\n").arg(version), "version");
    }
    case TAction::Refuse:
        SayOnStandardError(commandLine.Error);
        // Whether this hint reaches standard error does not change the status 2.
        print(stderr, QStringLiteral("Try 'dialmira --help' for more information.\n"));
        return 2;
    case TAction::Run: break;
    }
    // Run prints nothing and returns 0, leaving the program to start.
    return 0;
}

// The command line: our options, Qt's options left to Qt, mistakes refused,
// and the help text naming this copy's files.
#include "app/CommandLine.h"
#include "platform/base/AppPaths.h"

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

using TAction = TCommandLine::TAction;

// Checks ParseCommandLine against argument lists without argv[0]: the action it picks, the exact
// error text, and the fields it fills for capture, replay, settings, port, the group stream and
// the arguments passed on to Qt. It also checks RefuseUnusableSettingsFile and the usage text.
class TestCommandLine : public QObject {
    Q_OBJECT
private slots:
    void parses_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<TAction>("action");
        QTest::addColumn<QString>("error");

        // Each row gives the arguments, the expected action and the exact error; an empty error
        // goes with every action except Refuse.
        QTest::newRow("none: the program runs") << QStringList{} << TAction::Run << "";
        QTest::newRow("--help") << QStringList{"--help"} << TAction::ShowHelp << "";
        QTest::newRow("-h") << QStringList{"-h"} << TAction::ShowHelp << "";
        QTest::newRow("--version") << QStringList{"--version"} << TAction::ShowVersion << "";
        // Between two answer options the first one wins, but the rows below show that a mistake
        // anywhere, before or after, still refuses.
        QTest::newRow("the first answer wins") << QStringList{"--version", "--help"} << TAction::ShowVersion << "";
        QTest::newRow("a mistake after --help is told")
            << QStringList{"--help", "--bogus"} << TAction::Refuse << "unknown option '--bogus'";
        QTest::newRow("a mistake before --version is told")
            << QStringList{"--bogus", "--version"} << TAction::Refuse << "unknown option '--bogus'";
        // An answer option does not skip checking the others: --speed without --replay refuses
        // even next to --version.
        QTest::newRow("--version and a mistake in its options")
            << QStringList{"--version", "--speed", "2"} << TAction::Refuse << "option '--speed' needs '--replay FILE'";
        QTest::newRow("-- alone") << QStringList{"--"} << TAction::Run << "";
        // After "--" every argument counts as a positional one and none is accepted, so "--help"
        // there is refused, not obeyed.
        QTest::newRow("-- ends the options")
            << QStringList{"--", "--help"} << TAction::Refuse << "unexpected argument '--help'";
        QTest::newRow("after --, no option of Qt's either") << QStringList{"--capture", "a", "--", "-platform", "xcb"}
                                                            << TAction::Refuse << "unexpected argument '-platform'";
        // Qt's options are checked too: one that takes a value needs a non-empty one, and the
        // message names its placeholder (NAME, STYLE); a flag refuses any "=value".
        QTest::newRow("a Qt option without its value")
            << QStringList{"-platform"} << TAction::Refuse << "option '-platform' needs a value (NAME)";
        QTest::newRow("a Qt option with an empty value")
            << QStringList{"-style="} << TAction::Refuse << "option '-style' needs a value (STYLE)";
        QTest::newRow("a value on a Qt flag")
            << QStringList{"-reverse=1"} << TAction::Refuse << "option '-reverse' takes no value";
        QTest::newRow("Qt's options with values")
            << QStringList{"-platform", "offscreen", "-display", ":3", "-style", "fusion"} << TAction::Run << "";
        QTest::newRow("Qt's options, two dashes or =")
            << QStringList{"--platform", "xcb", "-style=fusion", "-reverse", "-qwindowgeometry", "600x400"}
            << TAction::Run << "";
        // The value after a Qt option is taken as it stands, even when it starts with dashes, so
        // "--help" here is a window title.
        QTest::newRow("a Qt value that looks like ours")
            << QStringList{"-qwindowtitle", "--help"} << TAction::Run << "";
        QTest::newRow("Qt's options, then ours")
            << QStringList{"-platform", "offscreen", "--version"} << TAction::ShowVersion << "";
        QTest::newRow("unknown long option") << QStringList{"--bogus"} << TAction::Refuse << "unknown option '--bogus'";
        QTest::newRow("unknown short option") << QStringList{"-x"} << TAction::Refuse << "unknown option '-x'";
        // The unknown-option message quotes the whole argument, "=3" included, while the
        // value-on-a-flag message below names only the option.
        QTest::newRow("unknown option with a value")
            << QStringList{"--bogus=3"} << TAction::Refuse << "unknown option '--bogus=3'";
        QTest::newRow("a value on a flag")
            << QStringList{"--version=2"} << TAction::Refuse << "option '--version' takes no value";
        QTest::newRow("a stray argument")
            << QStringList{"Sonavix.ini"} << TAction::Refuse << "unexpected argument 'Sonavix.ini'";
        // A lone dash counts as an argument, not an option, so it is refused as unexpected.
        QTest::newRow("a lone dash") << QStringList{"-"} << TAction::Refuse << "unexpected argument '-'";
        QTest::newRow("a mistake after Qt's options")
            << QStringList{"-style", "fusion", "--verison"} << TAction::Refuse << "unknown option '--verison'";
    }
    void parses()
    {
        QFETCH(QStringList, arguments);
        QFETCH(TAction, action);
        QFETCH(QString, error);
        const TCommandLine parsed = ParseCommandLine(arguments);
        QCOMPARE(parsed.Action, action);
        QCOMPARE(parsed.Error, error);
    }

    void captureAndReplayOptions_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("error"); // empty: the program runs
        QTest::addColumn<QString>("capture");
        QTest::addColumn<QString>("replay");
        QTest::addColumn<double>("speed");

        // Speed is 1.0 whenever --speed is not given; capture and replay stay empty unless named.
        QTest::newRow("capture") << QStringList{"--capture", "night.cap"} << ""
                                 << "night.cap"
                                 << "" << 1.0;
        QTest::newRow("replay at the captured pace") << QStringList{"--replay=night.cap"} << ""
                                                     << ""
                                                     << "night.cap" << 1.0;
        // --speed may come before --replay, so the rule that speed needs replay is checked only
        // after all arguments are read.
        QTest::newRow("replay twice as fast, speed first") << QStringList{"--speed", "2", "--replay", "a.cap"} << ""
                                                           << ""
                                                           << "a.cap" << 2.0;
        // Speed 0 is accepted, so the lower bound of the speed range is inclusive.
        QTest::newRow("replay at once") << QStringList{"--replay", "a.cap", "--speed=0"} << ""
                                        << ""
                                        << "a.cap" << 0.0;
        QTest::newRow("half as fast") << QStringList{"--replay", "a.cap", "--speed", "0.5"} << ""
                                      << ""
                                      << "a.cap" << 0.5;
        QTest::newRow("replay while capturing")
            << QStringList{"--replay", "a.cap", "--capture", "b.cap", "-platform", "offscreen"} << ""
            << "b.cap"
            << "a.cap" << 1.0;
        // The argument after --capture is always taken as its file, even one that looks like an
        // option.
        QTest::newRow("a file named like an option") << QStringList{"--capture", "--help"} << ""
                                                     << "--help"
                                                     << "" << 1.0;
        QTest::newRow("no file") << QStringList{"--capture"} << "option '--capture' needs a value (FILE)"
                                 << ""
                                 << "" << 1.0;
        QTest::newRow("an empty file name") << QStringList{"--replay="} << "option '--replay' needs a value (FILE)"
                                            << ""
                                            << "" << 1.0;
        QTest::newRow("capture twice") << QStringList{"--capture", "a", "--capture", "b"}
                                       << "option '--capture' given twice"
                                       << ""
                                       << "" << 1.0;
        QTest::newRow("speed without replay") << QStringList{"--speed", "2"} << "option '--speed' needs '--replay FILE'"
                                              << ""
                                              << "" << 1.0;
        QTest::newRow("speed without replay, capturing")
            << QStringList{"--capture", "a", "--speed", "2"} << "option '--speed' needs '--replay FILE'"
            << ""
            << "" << 1.0;
        // Negative, non-numeric and infinite speeds all get the same message, so a speed must be a
        // finite number of 0 or more.
        QTest::newRow("negative speed") << QStringList{"--replay", "a", "--speed", "-1"}
                                        << "invalid speed '-1': give a number of 0 or more"
                                        << ""
                                        << "" << 1.0;
        QTest::newRow("no number") << QStringList{"--replay", "a", "--speed", "fast"}
                                   << "invalid speed 'fast': give a number of 0 or more"
                                   << ""
                                   << "" << 1.0;
        QTest::newRow("infinite speed") << QStringList{"--replay", "a", "--speed", "inf"}
                                        << "invalid speed 'inf': give a number of 0 or more"
                                        << ""
                                        << "" << 1.0;
        QTest::newRow("speed twice") << QStringList{"--replay", "a", "--speed", "1", "--speed", "2"}
                                     << "option '--speed' given twice"
                                     << ""
                                     << "" << 1.0;
    }
    void captureAndReplayOptions()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, error);
        QFETCH(QString, capture);
        QFETCH(QString, replay);
        QFETCH(double, speed);
        const TCommandLine parsed = ParseCommandLine(arguments);
        QCOMPARE(parsed.Error, error);
        // Action is Run exactly when no error is expected; the file and speed fields are compared
        // only then.
        QCOMPARE(parsed.Action, error.isEmpty() ? TAction::Run : TAction::Refuse);
        if (!error.isEmpty())
            return;
        QCOMPARE(parsed.CaptureFile, capture);
        QCOMPARE(parsed.ReplayFile, replay);
        QCOMPARE(parsed.ReplaySpeed, speed);
    }

    // Qt reads only its own options, each with one dash and its value as
    // the next argument: -platform=NAME works, and a file of ours named
    // like a Qt option never reaches Qt.
    void qtReadsOnlyItsOwnOptions_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QStringList>("qt");
        QTest::addColumn<bool>("style");
        QTest::newRow("none") << QStringList{} << QStringList{} << false;
        // Qt receives its options in one form: one dash, with the value as the next argument, so
        // "-platform=offscreen" becomes two entries.
        QTest::newRow("a value after =") << QStringList{"-platform=offscreen"} << QStringList{"-platform", "offscreen"}
                                         << false;
        QTest::newRow("two dashes, =, a flag")
            << QStringList{"--platform", "xcb", "-style=fusion", "--reverse"}
            << QStringList{"-platform", "xcb", "-style", "fusion", "-reverse"} << true;
        QTest::newRow("ours left out") << QStringList{"--replay", "a.cap", "-display", ":3", "--speed=0"}
                                       << QStringList{"-display", ":3"} << false;
        // The file after --capture is ours and never reaches Qt, even when it is named "-style".
        QTest::newRow("a capture file named like Qt's option")
            << QStringList{"--capture", "-style"} << QStringList{} << false;
        QTest::newRow("a Qt value that looks like ours")
            << QStringList{"-qwindowtitle", "--help"} << QStringList{"-qwindowtitle", "--help"} << false;
        // StyleGiven is set whenever a style option reaches Qt, whatever form it was given in.
        QTest::newRow("-style") << QStringList{"-style", "windows"} << QStringList{"-style", "windows"} << true;
    }
    void qtReadsOnlyItsOwnOptions()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QStringList, qt);
        QFETCH(bool, style);
        const TCommandLine parsed = ParseCommandLine(arguments);
        QCOMPARE(parsed.Action, TAction::Run);
        QCOMPARE(parsed.QtArguments, qt);
        QCOMPARE(parsed.StyleGiven, style);
    }

    // --settings names a file of its own for this run, made absolute
    // against the folder the program was started in; --port a port to
    // open, 1 to 50.
    void settingsAndPortOptions_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("error");
        QTest::addColumn<QString>("settings");
        QTest::addColumn<int>("port");
        // Read while the data is built; a relative --settings file is expected to be made absolute
        // against this folder.
        const QString here = QDir::currentPath();
        QTest::newRow("neither") << QStringList{} << ""
                                 << "" << 0;
        QTest::newRow("a relative settings file")
            << QStringList{"--settings", "bench2.ini"} << "" << here + "/bench2.ini" << 0;
        QTest::newRow("an absolute one, after =") << QStringList{"--settings=/srv/bench/a.ini"} << ""
                                                  << "/srv/bench/a.ini" << 0;
        QTest::newRow("a port") << QStringList{"--port", "45"} << ""
                                << "" << 45;
        QTest::newRow("both, with a capture") << QStringList{"--port=1", "--capture", "c", "--settings", "/s.ini"} << ""
                                              << "/s.ini" << 1;
        QTest::newRow("the last port") << QStringList{"--port", "50"} << ""
                                       << "" << 50;
        // Ports 1 to 50 are accepted, both ends included; 0, 51 and a port name get the same
        // message.
        QTest::newRow("port 0") << QStringList{"--port", "0"} << "invalid port '0': give a number from 1 to 50"
                                << "" << 0;
        QTest::newRow("port 51") << QStringList{"--port", "51"} << "invalid port '51': give a number from 1 to 50"
                                 << "" << 0;
        QTest::newRow("a port by its name")
            << QStringList{"--port", "COM5"} << "invalid port 'COM5': give a number from 1 to 50"
            << "" << 0;
        // A second --port is refused even when it repeats the same value.
        QTest::newRow("port twice") << QStringList{"--port", "5", "--port", "5"} << "option '--port' given twice"
                                    << "" << 0;
        QTest::newRow("settings twice") << QStringList{"--settings", "a", "--settings", "b"}
                                        << "option '--settings' given twice"
                                        << "" << 0;
        QTest::newRow("no settings file") << QStringList{"--settings"} << "option '--settings' needs a value (FILE)"
                                          << "" << 0;
    }
    void settingsAndPortOptions()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, error);
        QFETCH(QString, settings);
        QFETCH(int, port);
        const TCommandLine c = ParseCommandLine(arguments);
        QCOMPARE(c.Error, error);
        QCOMPARE(c.Action, error.isEmpty() ? TAction::Run : TAction::Refuse);
        if (error.isEmpty()) {
            QCOMPARE(c.SettingsFile, settings);
            QCOMPARE(c.Port, port);
        }
    }

    // RefuseUnusableSettingsFile runs after parsing and sets Error for a path that is a folder or
    // whose folder is missing; a file that does not exist yet inside an existing folder passes.
    void aSettingsFileMustBeAbleToBeOne()
    {
        QTemporaryDir dir;
        TCommandLine c = ParseCommandLine({"--settings", dir.path()});
        RefuseUnusableSettingsFile(c);
        QCOMPARE(c.Error, "the settings file '" + dir.path() + "' is a folder");
        c = ParseCommandLine({"--settings", dir.filePath("gone/a.ini")});
        RefuseUnusableSettingsFile(c);
        QCOMPARE(c.Error, "the folder of the settings file '" + dir.filePath("gone/a.ini") + "' is not there");
        c = ParseCommandLine({"--settings", dir.filePath("new.ini")});
        RefuseUnusableSettingsFile(c);
        QCOMPARE(c.Action, TAction::Run); // made by the first save
    }

    void groupsOutOption_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("error"); // empty: the program runs
        QTest::addColumn<QString>("file");
        // --groups-out takes its file after a blank or "=", and it can be combined with --capture.
        QTest::newRow("a file") << QStringList{"--groups-out", "groups.txt"} << ""
                                << "groups.txt";
        QTest::newRow("after =, with a capture") << QStringList{"--capture", "a.cap", "--groups-out=g.txt"} << ""
                                                 << "g.txt";
        QTest::newRow("no file") << QStringList{"--groups-out"} << "option '--groups-out' needs a value (FILE)"
                                 << "";
        QTest::newRow("twice") << QStringList{"--groups-out", "a", "--groups-out", "b"}
                               << "option '--groups-out' given twice"
                               << "";
    }
    void groupsOutOption()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, error);
        QFETCH(QString, file);
        const TCommandLine parsed = ParseCommandLine(arguments);
        QCOMPARE(parsed.Error, error);
        QCOMPARE(parsed.Action, error.isEmpty() ? TAction::Run : TAction::Refuse);
        if (error.isEmpty())
            QCOMPARE(parsed.GroupsOutFile, file);
    }

    void argvSkipsTheProgramName()
    {
        // The arrays are writable, as argv is; the count form of ParseCommandLine skips argv[0],
        // so a count of 1 leaves no options and the program runs.
        char name[] = "dialmira", version[] = "--version";
        char* argv[] = {name, version, nullptr};
        QCOMPARE(ParseCommandLine(2, argv).Action, TAction::ShowVersion);
        QCOMPARE(ParseCommandLine(1, argv).Action, TAction::Run);
    }

    void helpNamesThisCopysFiles_data()
    {
        QTest::addColumn<bool>("installed");
        QTest::addColumn<bool>("oldSettings"); // a Sonavix.ini beside the program
        // The two flags give four layouts: a portable or an installed copy, each with and without
        // an old settings file beside the program.
        QTest::newRow("portable") << false << false;
        QTest::newRow("portable, with its settings") << false << true;
        QTest::newRow("installed") << true << false;
        QTest::newRow("installed, an old file beside it") << true << true;
    }
    void helpNamesThisCopysFiles()
    {
        QFETCH(bool, installed);
        QFETCH(bool, oldSettings);
        QTemporaryDir root;
        // The temporary root stands in for the file system. The share folder is made only in
        // installed rows, and the test expects Installed() to follow whether that folder exists.
        QVERIFY(QDir(root.path()).mkpath("usr/bin"));
        if (installed)
            QVERIFY(QDir(root.path()).mkpath("usr/share/dialmira"));
        if (oldSettings) {
            // An empty file is enough here; only its presence matters to the "(not read:" check
            // further down.
            QFile f(root.filePath("usr/bin/Sonavix.ini"));
            QVERIFY(f.open(QIODevice::WriteOnly));
        }
        const TAppPaths paths(root.filePath("usr/bin"));
        QCOMPARE(paths.Installed(), installed);

        const QString text = UsageText(paths);
        QVERIFY(text.startsWith("Usage: dialmira [OPTION]... [QT OPTION]...\n"));
        // Each option is matched with its indentation and a trailing blank, so the match is the
        // start of its own help line, not a mention elsewhere in the text.
        for (const char* line :
             {"\n  -h, --help ", "\n      --version ", "\n      --capture FILE ", "\n      --replay FILE ",
              "\n      --speed FACTOR ", "\n      --settings FILE ", "\n      --port N ", "\n      --groups-out FILE "})
            QVERIFY2(text.contains(QLatin1String(line)), line);
        // The settings file and each help file location must each stand alone on a line indented
        // by two spaces.
        QVERIFY(text.contains("\n  " + paths.SettingsFile() + u'\n'));
        for (const QString& place : paths.HelpFileLocations())
            QVERIFY2(text.contains("\n  " + place + u'\n'), qPrintable(place));
        // The words "one for each user" appear exactly when the copy is installed.
        QCOMPARE(text.contains(QLatin1String("one for each user")), installed);
        // Only an installed copy passes a file beside it by, and says so.
        QCOMPARE(text.contains("(not read: " + root.filePath("usr/bin/Sonavix.ini") + ";"), installed && oldSettings);
        QVERIFY(text.endsWith(u'\n'));
    }
};

// Runs the tests without creating a GUI application object.
QTEST_GUILESS_MAIN(TestCommandLine)
#include "test_commandline.moc"

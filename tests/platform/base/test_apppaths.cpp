/*
 * Checks how TAppPaths tells a portable layout from an installed one by the folders around a given
 * executable folder, and where it then puts the settings file, the help file and the report
 * folder. init gives each row a fresh temporary tree under root_. EnvironmentVariable sets HOME or
 * XDG_CONFIG_HOME only for the scope of one test function. Each test compares the paths TAppPaths
 * reports with paths built from the same root. The last test calls TAppPaths::Current and the
 * unqualified ExeFolder and SettingsFilePath against the test program itself.
 */
#include "platform/base/AppPaths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>
#include <pwd.h>
#include <unistd.h>

namespace {
// Makes the parent folders first, then an empty file. A failing QVERIFY here only returns from
// this helper, so the calling test goes on and reports the failure afterwards.
void makeFile(const QString& path)
{
    QVERIFY(QDir().mkpath(QFileInfo(path).path()));
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
}

// Sets an environment variable for one test and puts it back afterwards.
class EnvironmentVariable {
public:
    // Saves whether the variable was set, and its old value, before changing it. A null value
    // unsets the variable instead of setting it empty.
    EnvironmentVariable(const char* name, const QByteArray* value)
        : name_(name), had_(qEnvironmentVariableIsSet(name)), old_(qgetenv(name))
    {
        if (value)
            qputenv(name, *value);
        else
            qunsetenv(name);
    }
    // Puts back the exact earlier state. A variable that was unset is unset again rather than left
    // empty, and the rows below treat unset and empty as different cases.
    ~EnvironmentVariable()
    {
        if (had_)
            qputenv(name_, old_);
        else
            qunsetenv(name_);
    }
    // A copy would restore the variable twice, once from each destructor.
    EnvironmentVariable(const EnvironmentVariable&) = delete;
    EnvironmentVariable& operator=(const EnvironmentVariable&) = delete;

private:
    // Only the pointer is kept, so the name must outlive the object; the tests pass string
    // literals.
    const char* name_;
    bool had_;
    QByteArray old_;
};
} // namespace

class TestAppPaths : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        // A fresh root for every row: what one row makes, the next must not see.
        root_ = std::make_unique<QTemporaryDir>();
        QVERIFY(root_->isValid());
        // home_ and config_ end in a separator and are never created; they are only placed into
        // the environment.
        home_ = root_->filePath("home") + u'/';
        config_ = root_->filePath("config") + u'/';
    }

    // Installed is expected only for a folder named bin with a share/dialmira folder beside it.
    // The rows change one part at a time: another program's share folder, a plain file named
    // share/dialmira, a bare bin folder, or share/dialmira beside a folder that is not bin all
    // give portable.
    void layoutIsToldByTheFilesBesideTheProgram_data()
    {
        QTest::addColumn<QString>("exe");      // the executable's folder, under the root
        QTest::addColumn<QStringList>("made"); // files made under the root ("x/" a folder)
        QTest::addColumn<bool>("installed");

        QTest::newRow("unpacked tarball") << "Dialmira-1.0.0.1-Linux-x86_64" << QStringList{} << false;
        QTest::newRow("build folder") << "build" << QStringList{"build/Sonavix.chm"} << false;
        QTest::newRow("bin with share/dialmira") << "usr/bin" << QStringList{"usr/share/dialmira/"} << true;
        QTest::newRow("any prefix") << "opt/radio/bin" << QStringList{"opt/radio/share/dialmira/Sonavix.chm"} << true;
        QTest::newRow("tarball unpacked into a bin folder") << "bin" << QStringList{} << false;
        QTest::newRow("bin with another program's share") << "usr/bin" << QStringList{"usr/share/other/"} << false;
        QTest::newRow("share/dialmira is a file") << "usr/bin" << QStringList{"usr/share/dialmira"} << false;
        QTest::newRow("not a bin folder") << "usr/tools" << QStringList{"usr/share/dialmira/"} << false;
    }
    void layoutIsToldByTheFilesBesideTheProgram()
    {
        QFETCH(QString, exe);
        QFETCH(QStringList, made);
        QFETCH(bool, installed);
        QVERIFY(QDir(root_->path()).mkpath(exe));
        for (const QString& m : made)
            if (m.endsWith(u'/'))
                QVERIFY(QDir(root_->path()).mkpath(m));
            else
                makeFile(root_->filePath(m));
        // The expected ExeFolder always ends in a separator, whichever of the two forms below is
        // given to the constructor.
        const QString exeFolder = root_->filePath(exe) + u'/';
        const QByteArray config = config_.toUtf8();
        EnvironmentVariable xdg("XDG_CONFIG_HOME", &config);

        // An installed copy keeps its settings under XDG_CONFIG_HOME, which points at config_
        // here; a portable one keeps them beside the executable even while XDG_CONFIG_HOME is set.
        for (const QString& given : {exeFolder, root_->filePath(exe)}) { // with or without the separator
            const TAppPaths paths(given);
            QCOMPARE(paths.Installed(), installed);
            QCOMPARE(paths.ExeFolder(), exeFolder);
            QCOMPARE(paths.SettingsFile(), installed ? config_ + "dialmira/Sonavix.ini" : exeFolder + "Sonavix.ini");
        }
    }

    // Rows for an installed copy. XDG_CONFIG_HOME is used when it is absolute, with or without a
    // trailing separator. When it is empty, relative or unset, the path falls back to
    // HOME/.config. When HOME is unset as well, it falls back to the home directory of the account
    // in the password database.
    void configFolderFollowsTheEnvironment_data()
    {
        QTest::addColumn<QByteArray>("xdg"); // "-": unset
        QTest::addColumn<bool>("withHome");
        QTest::addColumn<QString>("expected"); // {config}, {home}, {account} replaced

        QTest::newRow("XDG_CONFIG_HOME") << QByteArray("{config}") << true << "{config}dialmira/Sonavix.ini";
        QTest::newRow("XDG_CONFIG_HOME with separator")
            << QByteArray("{config}/") << true << "{config}dialmira/Sonavix.ini";
        QTest::newRow("unset") << QByteArray("-") << true << "{home}.config/dialmira/Sonavix.ini";
        QTest::newRow("empty") << QByteArray("") << true << "{home}.config/dialmira/Sonavix.ini";
        QTest::newRow("relative, so ignored") << QByteArray("config") << true << "{home}.config/dialmira/Sonavix.ini";
        QTest::newRow("no HOME: the account's home, never /")
            << QByteArray("-") << false << "{account}.config/dialmira/Sonavix.ini";
    }
    void configFolderFollowsTheEnvironment()
    {
        QFETCH(QByteArray, xdg);
        QFETCH(bool, withHome);
        QFETCH(QString, expected);
        // The account's home is read the same way a program without HOME would have to find it:
        // from the password entry of the running user.
        const QString account = QFile::decodeName(::getpwuid(::getuid())->pw_dir);
        expected.replace("{config}", config_).replace("{home}", home_).replace("{account}", account + u'/');
        // Collapses a doubled separator, for instance where the account's home already ends in one
        // and another is appended.
        expected.replace("//", "/");
        // config_ loses its trailing separator here, so the row that adds '/' checks that exactly
        // one separator comes out.
        xdg.replace("{config}", config_.chopped(1).toUtf8());

        // Builds an installed layout, so that the settings file goes to the configuration folder
        // rather than beside the program.
        QVERIFY(QDir(root_->path()).mkpath("usr/share/dialmira"));
        QVERIFY(QDir(root_->path()).mkpath("usr/bin"));
        const QByteArray home = home_.toUtf8();
        EnvironmentVariable h("HOME", withHome ? &home : nullptr);
        EnvironmentVariable x("XDG_CONFIG_HOME", xdg == "-" ? nullptr : &xdg);
        QCOMPARE(TAppPaths(root_->filePath("usr/bin")).SettingsFile(), expected);
    }

    // A portable copy has its help file beside it; an installed one in its
    // data folder only: /usr/bin is no place for documents, and one put
    // there by hand is not looked for.
    void helpFileBesideAPortableCopyInTheDataFolderOfAnInstalledOne_data()
    {
        QTest::addColumn<QString>("exe");
        QTest::addColumn<QStringList>("made");
        QTest::addColumn<QStringList>("looked");
        QTest::addColumn<QString>("found");

        // looked is the ordered list of places HelpFileLocations names. found is what HelpFile
        // returns, and the missing rows show it is the first place even when no file exists there.
        const QStringList installed{"usr/share/dialmira/Sonavix.chm"};
        QTest::newRow("portable") << "flat" << QStringList{"flat/Sonavix.chm"} << QStringList{"flat/Sonavix.chm"}
                                  << "flat/Sonavix.chm";
        QTest::newRow("portable, missing: named beside")
            << "flat" << QStringList{} << QStringList{"flat/Sonavix.chm"} << "flat/Sonavix.chm";
        QTest::newRow("installed") << "usr/bin" << installed << installed << "usr/share/dialmira/Sonavix.chm";
        QTest::newRow("installed, one beside is not looked for")
            << "usr/bin" << QStringList{"usr/bin/Sonavix.chm", "usr/share/dialmira/Sonavix.chm"} << installed
            << "usr/share/dialmira/Sonavix.chm";
        QTest::newRow("installed, missing: named where it belongs")
            << "usr/bin" << QStringList{"usr/bin/Sonavix.chm", "usr/share/dialmira/README"} << installed
            << "usr/share/dialmira/Sonavix.chm";
    }
    void helpFileBesideAPortableCopyInTheDataFolderOfAnInstalledOne()
    {
        QFETCH(QString, exe);
        QFETCH(QStringList, made);
        QFETCH(QStringList, looked);
        QFETCH(QString, found);
        QVERIFY(QDir(root_->path()).mkpath(exe));
        for (const QString& m : made)
            makeFile(root_->filePath(m));
        // Turns the expected places into absolute paths under this row's root.
        for (QString& l : looked)
            l = root_->filePath(l);

        const TAppPaths paths(root_->filePath(exe));
        QCOMPARE(paths.HelpFileLocations(), looked);
        QCOMPARE(paths.HelpFile(), root_->filePath(found));
    }

    // HOME is given without its separator while home_ has one. The installed case therefore also
    // checks that ReportFolder ends the folder with a separator.
    void reportIsProposedBesideTheProgramOrAtHome()
    {
        QVERIFY(QDir(root_->path()).mkpath("flat"));
        QVERIFY(QDir(root_->path()).mkpath("usr/bin"));
        QVERIFY(QDir(root_->path()).mkpath("usr/share/dialmira"));
        const QByteArray home = home_.chopped(1).toUtf8();
        EnvironmentVariable h("HOME", &home);
        QCOMPARE(TAppPaths(root_->filePath("flat")).ReportFolder(), root_->filePath("flat") + u'/');
        QCOMPARE(TAppPaths(root_->filePath("usr/bin")).ReportFolder(), home_);
    }

    void theRunningProgramIsPortableBesideItself()
    {
        // Test programs lie in a folder of their own, like an unpacked tarball.
        const QString here = QCoreApplication::applicationDirPath() + u'/';
        QCOMPARE(ExeFolder(), here);
        QVERIFY(!TAppPaths::Current().Installed());
        // In the portable layout, the settings file sits beside the program.
        QCOMPARE(SettingsFilePath(), here + "Sonavix.ini");
    }

private:
    // Each init replaces this pointer; the old QTemporaryDir is destroyed and removes the previous
    // row's tree.
    std::unique_ptr<QTemporaryDir> root_;
    QString home_, config_;
};

QTEST_GUILESS_MAIN(TestAppPaths)
#include "test_apppaths.moc"

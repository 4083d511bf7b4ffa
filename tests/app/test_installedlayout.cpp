// The program as a package installs it: this test executable lies in
// <prefix>/bin with <prefix>/share/dialmira/ beside it (tests.cmake lays the
// folders out), so the program's own rules see an installed copy. Settings go
// to the user's configuration folder and nowhere near the program; the help
// file is found in the data folder; a report is proposed at home.
#include "about/AboutFrm.h"
#include "app/rdsMain.h"
#include "display/MMLedLabel.h"
#include "platform/base/AppPaths.h"
#include "platform/base/Errors.h"
#include "platform/help/ChmViewer.h"
#include "platform/help/HelpRouter.h"
#include "platform/serial/port/SerialDevices.h"
#include "support/TestHooks.h"

#include <QAction>
#include <QDir>
#include <QFileDialog>
#include <QTemporaryDir>
#include <QtTest>

namespace {
void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(f.write(bytes), bytes.size());
}

QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QStringList entries(const QString& folder) { return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot); }
} // namespace

class TestInstalledLayout : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        QVERIFY(TAppPaths::Current().Installed());
        dataFolder_ = QDir::cleanPath(ExeFolder() + "../share/dialmira") + u'/';
        QFile::remove(dataFolder_ + "Sonavix.chm");
        exeFolderEntries_ = entries(ExeFolder());
    }

    void init()
    {
        user_ = std::make_unique<QTemporaryDir>();
        home_ = user_->filePath("home") + u'/';
        config_ = user_->filePath("config") + u'/';
        QVERIFY(QDir().mkpath(home_));
        qputenv("HOME", home_.toUtf8());
        qputenv("XDG_CONFIG_HOME", config_.toUtf8());
        errors_.clear();
        sink_.emplace(Hooks::ErrorSink([this](const QString& m) { errors_ << m; }));
    }
    void cleanup()
    {
        sink_.reset();
        QFile::remove(dataFolder_ + "Sonavix.chm");
        // Whatever happened, nothing was written beside the program.
        QCOMPARE(entries(ExeFolder()), exeFolderEntries_);
    }

    void closingSavesForThisUser()
    {
        const QString ini = config_ + "dialmira/Sonavix.ini";
        QCOMPARE(SettingsFilePath(), ini);
        {
            TfrmMain w;
            w.show();
            w.mmLabelFreq->SetCaption("98.4");
            QVERIFY(w.close());
        }
        QVERIFY(errors_.isEmpty());
        const QByteArray saved = readAll(ini);
        QVERIFY2(saved.startsWith("[Application]") && saved.contains("\n[Port Settings]") &&
                     saved.contains("StnFreq=98.4"),
                 saved.constData());
        TfrmMain again;
        QCOMPARE(again.mmLabelFreq->Caption(), QByteArray("98.4"));
    }

    void unwritableConfigFolderKeepsTheWindowOpen_data()
    {
        QTest::addColumn<QString>("blocker"); // a file where a folder belongs
        QTest::newRow("file in place of the dialmira folder") << "dialmira";
        QTest::newRow("file in place of the configuration home") << "";
    }
    void unwritableConfigFolderKeepsTheWindowOpen()
    {
        QFETCH(QString, blocker);
        const QString in = QDir::cleanPath(config_ + blocker);
        QVERIFY(QDir().mkpath(QFileInfo(in).path()));
        writeFile(in, "not a folder");
        TfrmMain w;
        w.show();
        QVERIFY(!w.close());
        QVERIFY(w.isVisible());
        QCOMPARE(errors_, QStringList{"Unable to write to " + config_ + "dialmira/Sonavix.ini"});
        QCOMPARE(readAll(in), QByteArray("not a folder"));

        QVERIFY(QFile::remove(in)); // put right: the next close goes through
        QVERIFY(w.close());
        QCOMPARE(errors_.size(), 1);
        QVERIFY(QFile::exists(config_ + "dialmira/Sonavix.ini"));
    }

    void devicesComeFromTheSameFile()
    {
        QVERIFY(QDir().mkpath(config_ + "dialmira"));
        writeFile(config_ + "dialmira/Sonavix.ini", "[Devices]\nCOM49=/dev/ttyAMA0\n");
        QCOMPARE(DevicePathForPort(49), QStringLiteral("/dev/ttyAMA0"));
    }

    void helpIsFoundInTheDataFolder()
    {
        {
            TfrmMain w;
            w.mnuHelpContents->trigger();
            QCOMPARE(errors_.size(), 1);
            QVERIFY2(errors_[0].contains(dataFolder_ + "Sonavix.chm"), qPrintable(errors_[0]));
        }
        errors_.clear();
        QVERIFY(QFile::copy(QStringLiteral(DIALMIRA_HELP_FILE), dataFolder_ + "Sonavix.chm"));
        TfrmMain w;
        w.mnuHelpContents->trigger();
        QVERIFY(errors_.isEmpty());
        QVERIFY(w.HelpRouterMain->Viewer());
        QVERIFY(w.HelpRouterMain->Viewer()->isVisible());
    }

    void reportIsProposedAtHome()
    {
        TfrmAbout dlg;
        dlg.SetProductInfo(QStringLiteral("Dialmira"), QStringLiteral("v"), QString(), false);
        QString proposed;
        const auto runner = Hooks::SaveDialogRunner([&](QFileDialog* fd) {
            proposed = fd->directory().absolutePath() + u'/';
            return int(QDialog::Rejected);
        });
        dlg.puSaveInfotoFile->trigger();
        QCOMPARE(proposed, home_);
    }

private:
    std::unique_ptr<QTemporaryDir> user_;
    QString home_, config_, dataFolder_;
    QStringList exeFolderEntries_;
    QStringList errors_;
    std::optional<TScopedHook> sink_;
};

QTEST_MAIN(TestInstalledLayout)
#include "test_installedlayout.moc"

// The rules of the house that the layer views alone cannot enforce:
//   - a header is included by its path from the top ("platform/base/Errors.h"):
//     never by a path relative to the including file, which walks round the
//     views ("../../display/Interpreter.h"), in the program, its tests and
//     its benchmarks alike;
//   - only the window's own folder, app/, includes app/ (and with it the
//     window's header app/rdsMain.h): everything else stands below the window.
// Which library may include which is enforced by the build itself.
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QtTest>

namespace {
const QString kSourceDir = QStringLiteral(DIALMIRA_SOURCE_DIR);
const QString kWindowFolder = QStringLiteral("app");

struct TInclude {
    QString file; // from the top
    int line;
    QString path;

    QString Where() const { return QStringLiteral("%1:%2: \"%3\"").arg(file).arg(line).arg(path); }
};

// The top folders that hold the program's libraries: those whose
// CMakeLists.txt declares one.
QStringList programFolders(const QString& root)
{
    QStringList folders;
    for (const QString& top : QDir(root).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile lists(root + u'/' + top + QStringLiteral("/CMakeLists.txt"));
        if (lists.open(QIODevice::ReadOnly) && lists.readAll().contains("dialmira_library("))
            folders << top;
    }
    return folders;
}

QList<TInclude> quotedIncludes(const QString& root, const QStringList& folders)
{
    static const QRegularExpression include(QStringLiteral("^\\s*#\\s*include\\s*\"([^\"]+)\""));
    QList<TInclude> found;
    for (const QString& folder : folders) {
        QDirIterator it(root + u'/' + folder, {"*.h", "*.cpp"}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            QFile f(path);
            if (!f.open(QIODevice::ReadOnly))
                continue;
            const QStringList lines = QString::fromUtf8(f.readAll()).split(u'\n');
            for (int i = 0; i < lines.size(); ++i)
                if (const QRegularExpressionMatch m = include.match(lines[i]); m.hasMatch())
                    found.append({QDir(root).relativeFilePath(path), i + 1, m.captured(1)});
        }
    }
    return found;
}

// Includes whose path takes a step relative to the including file.
QStringList relativeIncludes(const QList<TInclude>& includes)
{
    QStringList bad;
    for (const TInclude& i : includes)
        if (i.path.split(u'/').contains(QStringLiteral("..")) || i.path.split(u'/').contains(QStringLiteral(".")))
            bad << i.Where();
    return bad;
}

// Program code that names a header other than by its path from the top.
QStringList includesNotFromTheTop(const QList<TInclude>& includes, const QStringList& folders)
{
    QStringList bad;
    for (const TInclude& i : includes)
        if (!folders.contains(i.path.section(u'/', 0, 0)) || !i.path.contains(u'/'))
            bad << i.Where();
    return bad;
}

// Includes of the window's folder from outside it.
QStringList windowIncludedFromBelow(const QList<TInclude>& includes)
{
    QStringList bad;
    for (const TInclude& i : includes)
        if (i.path.startsWith(kWindowFolder + u'/') && !i.file.startsWith(kWindowFolder + u'/'))
            bad << i.Where();
    return bad;
}

void write(const QString& path, const QByteArray& text)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(text);
}
} // namespace

class TestIncludeRules : public QObject {
    Q_OBJECT
private slots:
    // The checks themselves, on a tree made for them.
    void theChecksSeeEachBreach()
    {
        QTemporaryDir dir;
        write(dir.filePath("app/CMakeLists.txt"), "dialmira_library(mainwindow FOLDERS app)\n");
        write(dir.filePath("display/CMakeLists.txt"), "dialmira_library(display FOLDERS display)\n");
        write(dir.filePath("app/rdsMain.h"), "#pragma once\n#include \"display/Led.h\"\n");
        write(dir.filePath("app/serial/Link.cpp"), "#include \"app/rdsMain.h\"\n");
        write(dir.filePath("display/Led.h"), "#pragma once\n");
        write(dir.filePath("display/Led.cpp"),
              "#include \"display/Led.h\"\n#include <vector>\n"
              "  #  include \"../app/rdsMain.h\"\n"
              "#include \"app/rdsMain.h\"\n"
              "#include \"Led.h\"\n"
              "#include \"display/./Led.h\"\n");
        write(dir.filePath("tests/x/test_x.cpp"), "#include \"support/Kit.h\"\n#include \"../support/Kit.h\"\n");

        const QStringList folders = programFolders(dir.path());
        QCOMPARE(folders, (QStringList{"app", "display"}));
        const QList<TInclude> program = quotedIncludes(dir.path(), folders);
        QCOMPARE(relativeIncludes(program),
                 (QStringList{"display/Led.cpp:3: \"../app/rdsMain.h\"", "display/Led.cpp:6: \"display/./Led.h\""}));
        QCOMPARE(includesNotFromTheTop(program, folders),
                 (QStringList{"display/Led.cpp:3: \"../app/rdsMain.h\"", "display/Led.cpp:5: \"Led.h\""}));
        QCOMPARE(windowIncludedFromBelow(program), QStringList{"display/Led.cpp:4: \"app/rdsMain.h\""});
        QCOMPARE(relativeIncludes(quotedIncludes(dir.path(), {"tests"})),
                 QStringList{"tests/x/test_x.cpp:2: \"../support/Kit.h\""});
    }

    void theProgramFoldersAreFound()
    {
        const QStringList folders = programFolders(kSourceDir);
        for (const char* folder :
             {"about", "air", "app", "capture", "common", "display", "handover", "platform", "rds"})
            QVERIFY2(folders.contains(QLatin1String(folder)), folder);
    }

    void programCodeIncludesByPathFromTheTop()
    {
        const QStringList folders = programFolders(kSourceDir);
        const QList<TInclude> program = quotedIncludes(kSourceDir, folders);
        QVERIFY(program.size() > 100); // the tree was found
        QCOMPARE(relativeIncludes(program), QStringList());
        QCOMPARE(includesNotFromTheTop(program, folders), QStringList());
    }

    void testsAndBenchmarksIncludeNothingRelative()
    {
        QCOMPARE(relativeIncludes(quotedIncludes(kSourceDir, {"tests", "bench"})), QStringList());
    }

    void onlyTheWindowIncludesTheWindowsFolder()
    {
        QCOMPARE(windowIncludedFromBelow(quotedIncludes(kSourceDir, programFolders(kSourceDir))), QStringList());
    }
};

QTEST_GUILESS_MAIN(TestIncludeRules)
#include "test_includerules.moc"

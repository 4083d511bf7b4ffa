// No include loop in the program's code: a header and its source count as
// one unit, and no unit may reach itself through the units it includes.
// (Which layer may include which is enforced by the build itself.)
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QtTest>

namespace {
const QString kSourceDir = QStringLiteral(DIALMIRA_SOURCE_DIR);

// The top folders that hold the program's libraries: those whose
// CMakeLists.txt declares one, so that a new folder is checked as well.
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

using Graph = QHash<QString, QSet<QString>>;

// "platform/base/Errors.cpp" -> "platform/base/Errors"
QString unitOf(const QString& path) { return path.left(path.lastIndexOf(u'.')); }

Graph includeGraph(const QString& root, const QStringList& folders)
{
    static const QRegularExpression include(QStringLiteral("^\\s*#\\s*include\\s+\"([^\"]+)\\.(h|cpp)\""),
                                            QRegularExpression::MultilineOption);
    QSet<QString> units;
    QHash<QString, QString> texts;
    for (const QString& folder : folders) {
        QDirIterator it(root + u'/' + folder, {"*.h", "*.cpp"}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            QFile f(path);
            if (f.open(QIODevice::ReadOnly))
                texts.insert(QDir(root).relativeFilePath(path), QString::fromUtf8(f.readAll()));
        }
    }
    for (auto it = texts.cbegin(); it != texts.cend(); ++it)
        units.insert(unitOf(it.key()));
    Graph graph;
    for (auto it = texts.cbegin(); it != texts.cend(); ++it) {
        const QString from = unitOf(it.key());
        auto matches = include.globalMatch(it.value());
        while (matches.hasNext()) {
            const QString to = matches.next().captured(1);
            if (to != from && units.contains(to))
                graph[from].insert(to);
        }
    }
    return graph;
}

// The first loop found, as the units along it ("a -> b -> a"); empty when none.
QString findLoop(const Graph& graph)
{
    enum State { Unseen, OnPath, Done };
    QHash<QString, State> state;
    QStringList path;
    std::function<QString(const QString&)> visit = [&](const QString& unit) -> QString {
        state[unit] = OnPath;
        path << unit;
        QStringList next(graph.value(unit).cbegin(), graph.value(unit).cend());
        next.sort();
        for (const QString& to : next) {
            if (state.value(to) == OnPath)
                return (path.mid(path.indexOf(to)) << to).join(QStringLiteral(" -> "));
            if (state.value(to) == Unseen)
                if (const QString loop = visit(to); !loop.isEmpty())
                    return loop;
        }
        path.removeLast();
        state[unit] = Done;
        return {};
    };
    QStringList units = graph.keys();
    units.sort();
    for (const QString& unit : units)
        if (state.value(unit) == Unseen)
            if (const QString loop = visit(unit); !loop.isEmpty())
                return loop;
    return {};
}

void write(const QString& path, const QByteArray& text)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(text);
}
} // namespace

class TestIncludeLoops : public QObject {
    Q_OBJECT
private slots:
    void theCheckSeesALoopThroughASource()
    {
        // a.cpp includes b.h, b.cpp includes a.h: a loop of units although
        // no header includes another.
        QTemporaryDir dir;
        write(dir.filePath("lib/a.h"), "#pragma once\n");
        write(dir.filePath("lib/a.cpp"), "#include \"lib/a.h\"\n#include \"lib/b.h\"\n");
        write(dir.filePath("lib/b.h"), "#pragma once\n");
        write(dir.filePath("lib/b.cpp"), "#include \"lib/b.h\"\n#  include \"lib/a.h\"\n");
        write(dir.filePath("lib/c.cpp"), "#include \"lib/a.h\"\n#include <lib/b.h>\n");
        QCOMPARE(findLoop(includeGraph(dir.path(), {"lib"})), QStringLiteral("lib/a -> lib/b -> lib/a"));
    }

    void theProgramHasNoIncludeLoop()
    {
        const Graph graph = includeGraph(kSourceDir, programFolders(kSourceDir));
        QVERIFY(graph.size() > 20); // the tree was found
        QCOMPARE(findLoop(graph), QString());
    }
};

QTEST_GUILESS_MAIN(TestIncludeLoops)
#include "test_includeloops.moc"

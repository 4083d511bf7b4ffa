#pragma once
// The information report: what the About dialog shows, as text lines for a
// file or for the printer. The rendering is pure; TfrmAbout::SaveInfoToFile
// and TfrmAbout::PrintInfo put it out.

#include <QList>
#include <QMessageBox>
#include <QString>
#include <QStringList>
#include <functional>

class QDateTime;
class QTreeWidget;

struct TReportNode {
    int Level = 0; // 0 for a top-level node
    QString Text;
    friend bool operator==(const TReportNode&, const TReportNode&) = default;
};

// The tree's nodes depth first, each before its children.
QList<TReportNode> TreeNodes(const QTreeWidget* tree);
// Five blanks per level, an empty line before every top-level node.
QStringList RenderTree(const QList<TReportNode>& nodes);

// The report file in three parts, written in turn.
struct TReportFile {
    QStringList Head; // rule, product and version, rule
    QStringList Tree; // the tree, an empty line and a rule; empty without nodes
    QStringList Tail; // the time stamp between an empty line and a rule
    QStringList All() const { return Head + Tree + Tail; }
};
TReportFile ReportFileLines(const QString& product, const QString& version, const QList<TReportNode>& nodes,
                            const QDateTime& now);
QStringList PrintLines(const QString& product, const QString& version, const QList<TReportNode>& nodes,
                       const QDateTime& now);

// The letters a to z in upper case, every other character as it is.
QString UpperCaseAsciiLetters(QString text);

// Message boxes of the report; tests install a sink instead of a screen.
namespace AboutMessage {
using Sink = std::function<void(QMessageBox::Icon icon, const QString& caption, const QString& text)>;
Sink SetSink(Sink sink); // returns the one before
void Show(QMessageBox::Icon icon, const QString& caption, const QString& text);
} // namespace AboutMessage

// Shows the hourglass until it goes out of scope, whatever the way out.
class TWaitCursor {
public:
    TWaitCursor();
    ~TWaitCursor();
    TWaitCursor(const TWaitCursor&) = delete;
    TWaitCursor& operator=(const TWaitCursor&) = delete;
};

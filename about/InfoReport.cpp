/*
 * Turns the About tree into report text and outputs it. TreeNodes flattens the tree depth first
 * into level and text pairs, RenderTree indents them, and ReportFileLines or PrintLines wrap them
 * with the product, the version and a time stamp. SaveInfoToFile writes the file report's three
 * parts as UTF-8 lines ending in CR LF, and PrintInfo passes the print lines to tbPrintStrings.
 * Messages go through AboutMessage::Show, which calls an installed sink instead of a message box,
 * and TWaitCursor keeps the wait cursor up for the length of each job.
 */
#include "about/InfoReport.h"

#include "about/AboutFrm.h"
#include "common/tbFormat.h"
#include "common/tbPrintStringsUnit01.h"
#include "platform/base/AppPaths.h"
#include "platform/widgets/fcLabel.h"

#include <QApplication>
#include <QDateTime>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QTreeWidget>

#include <utility>

namespace {
// The rule is 70 asterisks, and each tree level is indented by five spaces.
const QString kRule(70, u'*');
const QString kLevelIndent = QStringLiteral("     ");

// Pre-order: the item first, then each child one level deeper, so children come straight after
// their parent. Example: a root with two children gives levels 0, 1, 1.
void collect(const QTreeWidgetItem* item, int level, QList<TReportNode>& out)
{
    out.append({level, item->text(0)});
    for (int i = 0; i < item->childCount(); ++i)
        collect(item->child(i), level + 1, out);
}

// A function-local static, created on first use and shared by SetSink and Show.
AboutMessage::Sink& sink()
{
    static AboutMessage::Sink s;
    return s;
}

QString timeStamp(const QDateTime& now) { return QStringLiteral("Time Stamp: ") + DateTimeToStr(now); }
} // namespace

QList<TReportNode> TreeNodes(const QTreeWidget* tree)
{
    QList<TReportNode> nodes;
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        collect(tree->topLevelItem(i), 0, nodes);
    return nodes;
}

QStringList RenderTree(const QList<TReportNode>& nodes)
{
    QStringList lines;
    for (const TReportNode& node : nodes) {
        // An empty line comes before every top-level node, the first one included, so the rendered
        // tree starts with a blank line.
        if (node.Level == 0)
            lines << QString();
        // Example: level 2 gets ten spaces before its text.
        lines << kLevelIndent.repeated(node.Level) + node.Text;
    }
    return lines;
}

TReportFile ReportFileLines(const QString& product, const QString& version, const QList<TReportNode>& nodes,
                            const QDateTime& now)
{
    TReportFile report;
    report.Head = {kRule,     QString(), QStringLiteral("Product: ") + product, QStringLiteral("Version: ") + version,
                   QString(), kRule};
    // With no nodes, Tree stays empty and the head's closing rule is followed directly by the
    // tail.
    if (!nodes.isEmpty())
        report.Tree = RenderTree(nodes) << QString() << kRule;
    report.Tail = {QString(), timeStamp(now), QString(), kRule};
    return report;
}

QStringList PrintLines(const QString& product, const QString& version, const QList<TReportNode>& nodes,
                       const QDateTime& now)
{
    // The printed version has no rules, only blank lines around the tree.
    return QStringList{QString(), QStringLiteral("Product: ") + product, QStringLiteral("Version: ") + version} +
        RenderTree(nodes) + QStringList{QString(), timeStamp(now)};
}

QString UpperCaseAsciiLetters(QString text)
{
    // Only a to z change; letters outside ASCII stay as they are.
    for (QChar& c : text)
        if (c >= u'a' && c <= u'z')
            c = QChar(c.unicode() - (u'a' - u'A'));
    return text;
}

// std::exchange installs the new sink and returns the old one, so a caller can restore it
// afterwards.
AboutMessage::Sink AboutMessage::SetSink(Sink s) { return std::exchange(sink(), std::move(s)); }

void AboutMessage::Show(QMessageBox::Icon icon, const QString& caption, const QString& text)
{
    // With no sink installed, a modal box is shown, parented on the active window.
    if (sink()) {
        sink()(icon, caption, text);
        return;
    }
    QMessageBox box(icon, caption, text, QMessageBox::Ok, QApplication::activeWindow());
    box.exec();
}

TWaitCursor::TWaitCursor()
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    QApplication::processEvents(); // let the hourglass show before the work starts
}

TWaitCursor::~TWaitCursor() { QApplication::restoreOverrideCursor(); }

// ---------------------------------------------------------------- TfrmAbout

void TfrmAbout::puSaveInfotoFileClick()
{
    // Opens in the report folder with a name built from the caption; for example, the caption
    // "Demo" suggests "Demo_Info.txt".
    AboutSaveDlg->setDirectory(TAppPaths::Current().ReportFolder());
    AboutSaveDlg->selectFile(fcLabelSignature->Caption() + QStringLiteral("_Info.txt"));
    // A cancelled dialog, or one that returns no file, leaves without writing anything.
    if (RunSaveDialog(AboutSaveDlg) != QDialog::Accepted || AboutSaveDlg->selectedFiles().isEmpty())
        return;
    SaveInfoToFile(AboutSaveDlg->selectedFiles().constFirst());
}

void TfrmAbout::SaveInfoToFile(const QString& FileName)
{
    TWaitCursor wait;
    const TReportFile report = ReportFileLines(fcLabelSignature->Caption(), LabelVersion->text(), TreeNodes(TVSysInfo),
                                               QDateTime::currentDateTime());
    // Unbuffered, so that a refused write shows at the line that failed.
    QFile file(FileName);
    const auto write = [&file](const QStringList& lines) {
        for (const QString& line : lines) {
            // Each line is written as UTF-8 followed by CR LF; a short write counts as a failure
            // and stops that part.
            const QByteArray bytes = line.toUtf8() + "\r\n";
            if (file.write(bytes) != bytes.size())
                return false;
        }
        return true;
    };

    // If the file fails to open or the head fails, the tree and tail are not tried.
    bool saved = file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered) && write(report.Head);
    if (saved) {
        const bool tree = write(report.Tree);
        const bool tail = write(report.Tail); // the closing lines are tried even after a failed tree
        saved = tree && tail;
    }
    if (!saved)
        AboutMessage::Show(QMessageBox::Warning, QStringLiteral("Warning"),
                           QStringLiteral("Unable to save the file.\n\rFilename: ") + UpperCaseAsciiLetters(FileName));
    file.close();
    // close() flushes and can still fail; this second warning is reached only when the writes
    // succeeded, so at most one warning appears.
    if (saved && file.error() != QFileDevice::NoError)
        AboutMessage::Show(QMessageBox::Warning, QStringLiteral("Warning"),
                           QStringLiteral("Unable to save the file.\n\rFilename: ") + UpperCaseAsciiLetters(FileName));
}

void TfrmAbout::puMnuPrintInfoClick() { PrintInfo(); }

void TfrmAbout::PrintInfo()
{
    TWaitCursor wait;
    const QStringList lines = PrintLines(fcLabelSignature->Caption(), LabelVersion->text(), TreeNodes(TVSysInfo),
                                         QDateTime::currentDateTime());
    const QFont font = TVSysInfo->font();
    // Prints in the tree's font with the window title; the returned count is what the message
    // reports.
    const int pages = tbPrintStrings(lines, &font, false, 0.75f, 0.5f, 0.75f, 0.5f, 6, DefaultPrintHeader,
                                     DefaultPrintFooter, windowTitle());
    AboutMessage::Show(QMessageBox::NoIcon, QApplication::applicationDisplayName(),
                       QStringLiteral("%1 pages printed").arg(pages));
}

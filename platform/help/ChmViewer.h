#pragma once
// The help viewer: a window of our own that shows a compiled help file, its
// table of contents on the left and the pages on the right, every page,
// picture and style sheet read from inside the file.

#include <QWidget>
#include <memory>

class QRect;
class QPoint;
class QSize;

class QTextBrowser;
class QTreeWidget;
class QTreeWidgetItem;
class QUrl;
class TChmFile;

class TChmViewer : public QWidget {
    Q_OBJECT
public:
    explicit TChmViewer(QWidget* parent = nullptr);
    ~TChmViewer() override;

    // Takes over an opened help file and fills the contents tree.
    void Open(std::unique_ptr<TChmFile> file);
    // Shows the window at the table of contents and the file's default topic.
    void ShowContents();
    // Shows one page of the file ("wiring.html", "devices.html#virtual").
    void ShowTopic(const QString& local);

    QTreeWidget* Contents() const { return contents_; }
    QTextBrowser* Browser() const { return browser_; }
    // The address a page of the help file is shown under.
    static QUrl TopicUrl(const QString& local);
    // Where a viewer of the given outer size opens next to the window whose
    // frame is owner: beside it on the right, else on the left, else over
    // it, and always inside the screen's available area.
    static QPoint PlaceBeside(const QRect& owner, const QSize& viewer, const QRect& screen);

private:
    void SelectTopicInContents(const QUrl& url);
    void PlaceBesideOwner();

    std::shared_ptr<TChmFile> file_;
    QTreeWidget* contents_ = nullptr;
    QTextBrowser* browser_ = nullptr;
};

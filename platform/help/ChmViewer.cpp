#include "platform/help/ChmViewer.h"

#include "platform/help/ChmFile.h"

#include <QDesktopServices>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QScreen>
#include <QShortcut>
#include <QSplitter>
#include <QTextBrowser>
#include <QToolButton>
#include <QTreeWidget>
#include <QUrl>
#include <QVBoxLayout>

namespace {
constexpr auto kScheme = "chm";
constexpr int kLocalRole = Qt::UserRole;
constexpr int kGap = 8; // between the owner's frame and the viewer beside it

// A browser that takes its pages, pictures and style sheets from the help
// file; relative links resolve against the page's chm: address.
class TChmBrowser : public QTextBrowser {
public:
    explicit TChmBrowser(QWidget* parent) : QTextBrowser(parent)
    {
        // Links are followed here: pages of the file in the browser, web
        // and mail addresses by the desktop.
        setOpenLinks(false);
        connect(this, &QTextBrowser::anchorClicked, this, [this](const QUrl& url) {
            if (url.scheme() == QLatin1String(kScheme))
                setSource(url);
            else
                QDesktopServices::openUrl(url);
        });
    }
    void SetFile(std::shared_ptr<TChmFile> file) { file_ = std::move(file); }

    QVariant loadResource(int type, const QUrl& name) override
    {
        if (name.scheme() == QLatin1String(kScheme)) {
            if (!file_)
                return {};
            const QByteArray bytes = file_->Read(name.path());
            if (bytes.isEmpty() && type == QTextDocument::HtmlResource)
                return QStringLiteral("<h1>Page not found</h1><p>The help file has no page \"%1\".</p>")
                    .arg(name.path().toHtmlEscaped());
            return bytes;
        }
        return QTextBrowser::loadResource(type, name);
    }

private:
    std::shared_ptr<TChmFile> file_;
};

void addEntries(QTreeWidgetItem* parent, QTreeWidget* tree, const QList<TSitemapEntry>& entries)
{
    for (const TSitemapEntry& e : entries) {
        auto* item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(tree);
        item->setText(0, e.name);
        item->setData(0, kLocalRole, e.local);
        addEntries(item, tree, e.children);
    }
}

QToolButton* navButton(QWidget* parent, const QString& text, const QString& tip)
{
    auto* b = new QToolButton(parent);
    b->setText(text);
    b->setToolTip(tip);
    b->setAutoRaise(true);
    return b;
}
} // namespace

TChmViewer::TChmViewer(QWidget* parent) : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("HelpViewer"));
    setWindowTitle(QStringLiteral("Help"));
    resize(880, 600);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(4, 4, 4, 4);
    auto* bar = new QHBoxLayout;
    auto* back = navButton(this, QStringLiteral("\u25C0 Back"), QStringLiteral("Back"));
    auto* forward = navButton(this, QStringLiteral("Forward \u25B6"), QStringLiteral("Forward"));
    auto* home = navButton(this, QStringLiteral("Home"), QStringLiteral("Back to the first page"));
    bar->addWidget(back);
    bar->addWidget(forward);
    bar->addWidget(home);
    bar->addStretch(1);
    column->addLayout(bar);

    auto* split = new QSplitter(this);
    contents_ = new QTreeWidget(split);
    contents_->setObjectName(QStringLiteral("Contents"));
    contents_->setHeaderLabel(QStringLiteral("Contents"));
    contents_->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    browser_ = new TChmBrowser(split);
    browser_->setObjectName(QStringLiteral("Topic"));
    split->addWidget(contents_);
    split->addWidget(browser_);
    split->setStretchFactor(1, 1);
    split->setSizes({240, 640});
    column->addWidget(split, 1);

    back->setEnabled(false);
    forward->setEnabled(false);
    connect(back, &QToolButton::clicked, browser_, &QTextBrowser::backward);
    connect(forward, &QToolButton::clicked, browser_, &QTextBrowser::forward);
    connect(home, &QToolButton::clicked, browser_, &QTextBrowser::home);
    connect(browser_, &QTextBrowser::backwardAvailable, back, &QToolButton::setEnabled);
    connect(browser_, &QTextBrowser::forwardAvailable, forward, &QToolButton::setEnabled);
    connect(contents_, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item) {
        const QString local = item->data(0, kLocalRole).toString();
        if (!local.isEmpty())
            ShowTopic(local);
    });
    connect(browser_, &QTextBrowser::sourceChanged, this, &TChmViewer::SelectTopicInContents);

    // Closed from the keyboard as desktop viewers are: Escape, Ctrl+W
    // whatever the desktop's key scheme, and its own close keys.
    QList<QKeySequence> closeKeys = {QKeySequence(Qt::Key_Escape), QKeySequence(Qt::CTRL | Qt::Key_W)};
    for (const QKeySequence& keys : QKeySequence::keyBindings(QKeySequence::Close))
        if (!closeKeys.contains(keys)) // a key taken twice would trigger neither
            closeKeys.append(keys);
    for (const QKeySequence& keys : closeKeys)
        connect(new QShortcut(keys, this), &QShortcut::activated, this, &QWidget::close);
}

TChmViewer::~TChmViewer() = default;

QUrl TChmViewer::TopicUrl(const QString& local)
{
    QUrl root;
    root.setScheme(QString::fromLatin1(kScheme));
    root.setPath(QStringLiteral("/"));
    return root.resolved(QUrl(local));
}

void TChmViewer::Open(std::unique_ptr<TChmFile> file)
{
    file_ = std::move(file);
    static_cast<TChmBrowser*>(browser_)->SetFile(file_);
    browser_->clearHistory();
    contents_->clear();
    addEntries(nullptr, contents_, ParseSitemap(QString::fromUtf8(file_->Read(file_->ContentsFile()))));
    contents_->expandAll();
    setWindowTitle(file_->Title().isEmpty() ? QStringLiteral("Help") : file_->Title());
}

QPoint TChmViewer::PlaceBeside(const QRect& owner, const QSize& viewer, const QRect& screen)
{
    int x = owner.right() + 1 + kGap; // on the right
    if (x + viewer.width() > screen.right() + 1) {
        x = owner.left() - kGap - viewer.width(); // on the left
        if (x < screen.left())
            x = owner.center().x() - viewer.width() / 2; // over it
    }
    const int y = owner.top();
    // Inside the screen; one larger than the screen keeps its top left corner on it.
    return {qMax(screen.left(), qMin(x, screen.right() + 1 - viewer.width())),
            qMax(screen.top(), qMin(y, screen.bottom() + 1 - viewer.height()))};
}

void TChmViewer::PlaceBesideOwner()
{
    const QWidget* owner = parentWidget() ? parentWidget()->window() : nullptr;
    if (!owner || !owner->isVisible())
        return;
    move(PlaceBeside(owner->frameGeometry(), frameGeometry().size(), owner->screen()->availableGeometry()));
}

void TChmViewer::ShowContents()
{
    if (file_)
        ShowTopic(file_->DefaultTopic());
    // Opened next to the window it helps with, not wherever the desktop
    // puts new windows; once open it stays where the user moves it.
    if (!isVisible())
        PlaceBesideOwner();
    show();
    if (isMinimized())
        showNormal();
    raise();
    activateWindow();
    contents_->setFocus();
}

void TChmViewer::ShowTopic(const QString& local) { browser_->setSource(TopicUrl(local)); }

void TChmViewer::SelectTopicInContents(const QUrl& url)
{
    // Mark the page in the tree; the first entry for a page wins.
    for (QTreeWidgetItemIterator it(contents_); *it; ++it) {
        if (TopicUrl((*it)->data(0, kLocalRole).toString()).adjusted(QUrl::RemoveFragment) ==
            url.adjusted(QUrl::RemoveFragment)) {
            contents_->setCurrentItem(*it);
            return;
        }
    }
}

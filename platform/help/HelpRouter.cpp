#include "platform/help/HelpRouter.h"

#include "platform/base/Errors.h"
#include "platform/help/ChmFile.h"
#include "platform/help/ChmViewer.h"

#include <QFileInfo>

THelpRouter::THelpRouter(QObject* parent) : QObject(parent) { }

TChmViewer* THelpRouter::Viewer() const { return viewer_; }

THelpRouter::~THelpRouter()
{
    // A viewer without a parent window is ours to close.
    if (viewer_ && !viewer_->parent())
        delete viewer_;
}

QString THelpRouter::ChmPath(const QString& helpFile)
{
    const QFileInfo info(helpFile);
    if (info.suffix().compare(QLatin1String("chm"), Qt::CaseInsensitive) == 0)
        return helpFile;
    QString path = helpFile;
    if (!info.suffix().isEmpty())
        path.chop(info.suffix().size() + 1);
    return path + QStringLiteral(".chm");
}

void THelpRouter::HelpCommand(int command, int)
{
    switch (command) {
    case HELP_CONTENTS: {
        if (helpFile_.isEmpty())
            throw Exception(QStringLiteral("No help file has been set."));
        // Opened afresh each time, so that a rebuilt or replaced file shows.
        auto file = std::make_unique<TChmFile>(ChmPath(helpFile_));
        if (!viewer_)
            viewer_ = new TChmViewer(qobject_cast<QWidget*>(parent()));
        viewer_->Open(std::move(file));
        viewer_->ShowContents();
        break;
    }
    case HELP_QUIT:
        if (viewer_)
            viewer_->close();
        break;
    default: break; // context help and the like are not used by this program
    }
}

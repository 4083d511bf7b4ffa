#pragma once
// Help router stand-in: routes the application's help commands to our own
// viewer of compiled HTML help files (platform/ChmViewer).

#include <QObject>
#include <QPointer>
#include <QString>

constexpr int HELP_QUIT = 2;
constexpr int HELP_CONTENTS = 3;

class TChmViewer;

class THelpRouter : public QObject {
    Q_OBJECT
public:
    explicit THelpRouter(QObject* parent = nullptr);
    ~THelpRouter() override;

    void SetHelpFile(const QString& path) { helpFile_ = path; }
    // Carries out a help command: HELP_CONTENTS opens the help file, its
    // extension forced to ".chm", at its table of contents; HELP_QUIT closes
    // the viewer. Raises an Exception naming the file when it cannot be opened.
    void HelpCommand(int command, int data);
    // The viewer window, once a command has opened it.
    TChmViewer* Viewer() const;

    // The help file's path with its extension forced to ".chm".
    static QString ChmPath(const QString& helpFile);

private:
    QString helpFile_;
    QPointer<TChmViewer> viewer_;
};

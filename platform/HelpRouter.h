#pragma once
// Help router stand-in: routes the application's help commands to our CHM viewer.

#include <QObject>
#include <QString>

constexpr int HELP_CONTENTS = 3;

class THelpRouter : public QObject {
    Q_OBJECT
public:
    explicit THelpRouter(QObject* parent = nullptr);
    ~THelpRouter() override;

    QString HelpFile() const { return helpFile_; }
    void SetHelpFile(const QString& path) { helpFile_ = path; }
    // Carries out a help command; raises an error naming the file when it
    // cannot be opened.
    void HelpCommand(int command, int data);

private:
    QString helpFile_;
};

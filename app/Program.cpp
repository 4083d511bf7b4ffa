#include "app/Program.h"

#include "app/rdsMain.h"
#include "platform/CrashReporter.h"

#include <QApplication>
#include <QStyleFactory>

int RunDialmira(int argc, char* argv[])
{
    InstallCrashReporter();
    QApplication app(argc, argv);
    // One style everywhere, so the plain look is the same on every desktop.
    if (QStyle* fusion = QStyleFactory::create(QStringLiteral("Fusion")))
        QApplication::setStyle(fusion);
    QApplication::setApplicationName(QStringLiteral("Dialmira"));
    // FormCreate runs inside the constructor; an error there is reported and
    // the window is shown all the same.
    TfrmMain mainForm;
    mainForm.show();
    return QApplication::exec();
}

#include "app/Program.h"

#include "app/rdsMain.h"

#include <QApplication>

int RunDialmira(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Dialmira"));
    QApplication::setApplicationDisplayName(QStringLiteral("Dialmira"));
    TfrmMain window;
    window.show();
    return QApplication::exec();
}

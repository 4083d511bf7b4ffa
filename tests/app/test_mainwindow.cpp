#include "app/rdsMain.h"
#include "display/MMLedLabel.h"

#include <QAction>
#include <QtTest>

class TestMainWindow : public QObject {
    Q_OBJECT
private slots:
    void controlsStandWhereTheFrontPanelHasThem()
    {
        TfrmMain w;
        QCOMPARE(w.windowTitle(), QStringLiteral(" Dialmira"));
        QCOMPARE(w.mmLabelPS->geometry(), QRect(155, 70, 92, 17));
        QCOMPARE(w.mmLabelRT->geometry(), QRect(155, 90, 279, 17));
        QCOMPARE(w.mmLabelFreq->geometry(), QRect(375, 70, 59, 17));
        QCOMPARE(w.mnu02cps->data().toInt(), 500);
    }
};

QTEST_MAIN(TestMainWindow)
#include "test_mainwindow.moc"

#pragma once
// Records every WM_DATAPKT a window's queue delivers, before the window
// handles it: the lines in the order they are handed over.

#include "app/rdsMain.h"
#include "handover/DataPacket.h"

#include <QByteArray>
#include <QList>
#include <QObject>

class TPacketTap : public QObject {
public:
    explicit TPacketTap(TfrmMain* w) { w->DataPacketQueue->installEventFilter(this); }
    QList<QByteArray> lines;
    int badWParams = 0;

protected:
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == WM_DATAPKT) {
            auto* m = static_cast<TDataPacketEvent*>(e);
            lines.append(m->LParam->Data);
            badWParams += m->WParam != 0;
        }
        return false;
    }
};

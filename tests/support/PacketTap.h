#pragma once
// Records every WM_DATAPKT that reaches a window, before the window handles
// it: the lines in the order they are handed over.

#include "display/DataPacket.h"

#include <QByteArray>
#include <QList>
#include <QObject>

class TPacketTap : public QObject {
public:
    explicit TPacketTap(QObject* window) { window->installEventFilter(this); }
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

#include "app/rdsMain.h"
#include "display/MMLedLabel.h"
#include "handover/DataPacket.h"
#include "platform/base/Errors.h"
#include "platform/widgets/AdTerminal.h"
#include "platform/widgets/SkinData.h"
#include "support/TestHooks.h"

#include <QAction>
#include <QActionGroup>
#include <QtTest>

namespace {
void deliver(TfrmMain& w, const QByteArray& line)
{
    QCoreApplication::postEvent(&w, new TDataPacketEvent(new TWM_DATAPKTMSG{line}));
    QCoreApplication::sendPostedEvents(&w, WM_DATAPKT);
}

// The terminal's screen rows, trailing blanks dropped.
QStringList screen(const TfrmMain& w)
{
    QStringList rows;
    const TTerminalBuffer& b = w.AdTerminalMain->Buffer();
    for (int r = 0; r < TTerminalBuffer::ScreenRows; ++r)
        rows << TAdTerminal::RowText(b.ScreenRow(r)).trimmed();
    while (!rows.isEmpty() && rows.last().isEmpty())
        rows.removeLast();
    return rows;
}
} // namespace

class TestDisplayPanel : public QObject {
    Q_OBJECT
    QStringList errors_;
    std::optional<TScopedHook> sink_;
private slots:
    void init()
    {
        errors_.clear();
        sink_.emplace(Hooks::ErrorSink([this](const QString& m) { errors_ << m; }));
    }
    void cleanup()
    {
        sink_.reset();
        QVERIFY2(errors_.isEmpty(), qPrintable(errors_.join('\n')));
    }

    // Lines and what the displays hold afterwards. Before the lines, PS
    // holds "OLD" at step 0 and RT holds " OLD RT" at step 3.
    void consequences_data()
    {
        QTest::addColumn<bool>("psScrolls");
        QTest::addColumn<QList<QByteArray>>("lines");
        QTest::addColumn<QByteArray>("ps");
        QTest::addColumn<int>("psStep");
        QTest::addColumn<QByteArray>("rt");
        QTest::addColumn<int>("rtStep");
        using L = QList<QByteArray>;
        const QByteArray oldRt = " OLD RT";
        QTest::newRow("PS static seven chars") << false << L{"PS=RADIO 1"} << QByteArray("RADIO 1") << 0 << oldRt << 3;
        QTest::newRow("PS scrolling gets a blank")
            << true << L{"PS=RADIO 1"} << QByteArray(" RADIO 1") << 0 << oldRt << 3;
        QTest::newRow("DPS") << true << L{"DPS=ABC"} << QByteArray(" ABC") << 0 << oldRt << 3;
        QTest::newRow("DPS1") << false << L{"DPS1=ABC"} << QByteArray("ABC") << 0 << oldRt << 3;
        QTest::newRow("PS empty static") << false << L{"PS="} << QByteArray() << 0 << oldRt << 3;
        QTest::newRow("PS empty scrolling") << true << L{"PS="} << QByteArray(" ") << 0 << oldRt << 3;
        QTest::newRow("PS keeps further =") << false << L{"PS=A=B"} << QByteArray("A=B") << 0 << oldRt << 3;
        QTest::newRow("PS repeat scrolling stays one blank")
            << true << L{"PS=AB", "PS=AB"} << QByteArray(" AB") << 0 << oldRt << 3;
        QTest::newRow("TEXT") << false << L{"TEXT=Hello"} << QByteArray("OLD") << 0 << QByteArray(" Hello") << 0;
        QTest::newRow("SONGTITLE") << false << L{"SONGTITLE=Hello"} << QByteArray("OLD") << 0 << QByteArray(" Hello")
                                   << 0;
        QTest::newRow("RT1") << false << L{"RT1=Hello"} << QByteArray("OLD") << 0 << QByteArray(" Hello") << 0;
        QTest::newRow("RT=8,0,") << false << L{"RT=8,0,Hello"} << QByteArray("OLD") << 0 << QByteArray(" Hello") << 0;
        QTest::newRow("RT=8,0, alone") << false << L{"RT=8,0,"} << QByteArray("OLD") << 0 << QByteArray(" ") << 0;
        QTest::newRow("TEXT empty") << false << L{"TEXT="} << QByteArray("OLD") << 0 << QByteArray(" ") << 0;
        QTest::newRow("RT repeat restarts") << false << L{"TEXT=OLD RT"} << QByteArray("OLD") << 0 << oldRt << 0;
        QTest::newRow("RT other numbers") << false << L{"RT=8,1,Hello"} << QByteArray("OLD") << 0 << oldRt << 3;
        QTest::newRow("lower case keys") << true << L{"ps=X", "Text=Y"} << QByteArray("OLD") << 0 << oldRt << 3;
        QTest::newRow("blank before =") << false << L{"PS =X"} << QByteArray("OLD") << 0 << oldRt << 3;
        QTest::newRow("empty key and no =") << false << L{"=PS=X", "PS X", ""} << QByteArray("OLD") << 0 << oldRt << 3;
        QTest::newRow("leading LF") << false << L{"\nPS=X"} << QByteArray("OLD") << 0 << oldRt << 3;
        QTest::newRow("NUL ends the text")
            << false << L{QByteArray("TEXT=ab\0cd", 10)} << QByteArray("OLD") << 0 << QByteArray(" ab") << 0;
    }
    void consequences()
    {
        QFETCH(bool, psScrolls);
        QFETCH(QList<QByteArray>, lines);
        QFETCH(QByteArray, ps);
        QFETCH(int, psStep);
        QFETCH(QByteArray, rt);
        QFETCH(int, rtStep);
        TfrmMain w;
        w.SetDynamicPS(false);
        w.mmLabelPS->SetCaption("OLD");
        w.SetDynamicPS(psScrolls);
        w.mmLabelRT->SetCaption(" OLD RT");
        w.mmLabelRT->SetCurrentStep(3);
        for (const QByteArray& line : lines)
            deliver(w, line);
        QCOMPARE(w.mmLabelPS->Caption(), ps);
        QCOMPARE(w.mmLabelPS->CurrentStep(), psStep);
        QCOMPARE(w.mmLabelRT->Caption(), rt);
        QCOMPARE(w.mmLabelRT->CurrentStep(), rtStep);
    }

    void scrollingPsRestartsOnRepeat()
    {
        TfrmMain w;
        w.SetDynamicPS(true);
        deliver(w, "PS=RADIO 1");
        w.mmLabelPS->Step();
        w.mmLabelPS->Step();
        deliver(w, "PS=RADIO 1");
        QCOMPARE(w.mmLabelPS->CurrentStep(), 0);
        QCOMPARE(w.mmLabelPS->Caption(), QByteArray(" RADIO 1"));
    }

    void everyLineIsEchoedOnARowOfItsOwn()
    {
        TfrmMain w;
        deliver(w, "PS=RADIO 1");
        deliver(w, "");
        deliver(w, "hello");
        deliver(w, QByteArray("TEXT=ab\0cd", 10)); // the terminal ignores the NUL
        deliver(w, "\nPS=X");                      // a leading LF: an empty row first
        QCOMPARE(screen(w), (QStringList{"PS=RADIO 1", "", "hello", "TEXT=abcd", "", "PS=X"}));
        QCOMPARE(w.AdTerminalMain->Buffer().CursorColumn(), 0);
        QCOMPARE(w.AdTerminalMain->Buffer().CursorRow(), 6);
    }

    void recordIsTakenAndLinesKeepTheirOrder()
    {
        TfrmMain w;
        auto* event = new TDataPacketEvent(new TWM_DATAPKTMSG{"TEXT=first"});
        QCoreApplication::postEvent(&w, event);
        QCoreApplication::postEvent(&w, new TDataPacketEvent(new TWM_DATAPKTMSG{"TEXT=second"}));
        QCoreApplication::sendPostedEvents(&w, WM_DATAPKT);
        QCOMPARE(w.mmLabelRT->Caption(), QByteArray(" second"));
        // Handing a message with no record in it is harmless.
        TDataPacketEvent empty(nullptr);
        w.WMDataPacket(&empty);
    }

    void dynamicPsOnAndOff()
    {
        TfrmMain w;
        w.SetDynamicPS(false);
        deliver(w, "PS=ABCDEFGHIJ");
        w.SetDynamicPS(true);
        QVERIFY(w.mmLabelPS->AutoScroll());
        w.mmLabelPS->Step();
        w.mmLabelPS->Step();
        w.SetDynamicPS(false);
        QCOMPARE(w.mmLabelPS->CurrentStep(), 0);
        QCOMPARE(w.mmLabelPS->Caption(), QByteArray("ABCDEFGHIJ"));
        QCOMPARE(w.mmLabelPS->Frame(), QByteArray("ABCDEFGH"));
        // A name taken while scrolling keeps its blank once static again.
        w.SetDynamicPS(true);
        deliver(w, "PS=RADIO 12");
        w.mmLabelPS->Step();
        w.SetDynamicPS(false);
        QCOMPARE(w.mmLabelPS->Frame(), QByteArray(" RADIO 1"));
    }

    void scrollSpeedItems()
    {
        TfrmMain w;
        QAction* checked = w.ScrollSpeedGroup->checkedAction();
        w.SetScrollSpeed(700); // a stored period no item offers: the check mark stays
        QCOMPARE(w.ScrollSpeedGroup->checkedAction(), checked);
        QCOMPARE(w.mmLabelPS->ScrollSpeed(), 700);
        for (QAction* item : w.ScrollSpeedGroup->actions()) {
            const int refreshes = w.SkinDataMain->MenuRefreshCount();
            item->trigger();
            QVERIFY(item->isChecked());
            QCOMPARE(w.ScrollSpeedGroup->checkedAction(), item);
            QCOMPARE(w.mmLabelPS->ScrollSpeed(), item->data().toInt());
            QCOMPARE(w.mmLabelRT->ScrollSpeed(), item->data().toInt());
            QCOMPARE(w.SkinDataMain->MenuRefreshCount(), refreshes);
        }
        QCOMPARE(w.mnu03cps->data().toInt(), 333);
    }

    void scrollingPsItem_data()
    {
        QTest::addColumn<bool>("skinned");
        QTest::newRow("plain") << false;
        QTest::newRow("skinned") << true;
    }
    void scrollingPsItem()
    {
        QFETCH(bool, skinned);
        TfrmMain w;
        w.SkinDataMain->SetActive(skinned);
        w.SetDynamicPS(false);
        w.mnuEditClick();
        QVERIFY(!w.mnuScrollingPS->isChecked());
        const int refreshes = w.SkinDataMain->MenuRefreshCount();
        w.mnuScrollingPS->trigger();
        QVERIFY(w.mnuScrollingPS->isChecked());
        QVERIFY(w.mmLabelPS->AutoScroll());
        QCOMPARE(w.SkinDataMain->MenuRefreshCount(), refreshes + (skinned ? 1 : 0));
        w.mnuScrollingPS->trigger();
        QVERIFY(!w.mnuScrollingPS->isChecked());
        QVERIFY(!w.mmLabelPS->AutoScroll());
        // The Edit menu shows the field's state, whoever changed it.
        w.SetDynamicPS(true);
        w.mnuEditClick();
        QVERIFY(w.mnuScrollingPS->isChecked());
    }

    void radioTextToggles_data()
    {
        QTest::addColumn<bool>("skinned");
        QTest::newRow("plain") << false;
        QTest::newRow("skinned") << true;
    }
    void radioTextToggles()
    {
        QFETCH(bool, skinned);
        TfrmMain w;
        w.SkinDataMain->SetActive(skinned);
        w.show();
        w.SetRadioTextVisible(true);
        w.mmLabelRT->SetAutoScroll(true);
        deliver(w, "TEXT=ABCDEFGHIJKLMNOPQRSTUVWXYZ0123");
        const int refreshes = w.SkinDataMain->MenuRefreshCount();
        w.mnuShowRadioText->trigger(); // Ctrl+R
        QVERIFY(w.mmLabelRT->isHidden());
        QVERIFY(!w.mnuShowRadioText->isChecked());
        QCOMPARE(w.SkinDataMain->MenuRefreshCount(), refreshes + (skinned ? 1 : 0));
        for (int i = 0; i < 5; ++i)
            w.mmLabelRT->Step(); // hidden: keeps stepping
        w.LabelRTClick();
        QVERIFY(!w.mmLabelRT->isHidden());
        QVERIFY(w.mnuShowRadioText->isChecked());
        QCOMPARE(w.mmLabelRT->CurrentStep(), 5);
        QCOMPARE(w.mmLabelRT->Frame(), QByteArray("EFGHIJKLMNOPQRSTUVWXYZ012"));
    }
};

QTEST_MAIN(TestDisplayPanel)
#include "test_displaypanel.moc"

#include "display/Interpreter.h"

#include <QtTest>

Q_DECLARE_METATYPE(TDisplayChange::TField)

class TestInterpreter : public QObject {
    Q_OBJECT
private slots:
    void commandTable_data()
    {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<TDisplayChange::TField>("field");
        QTest::addColumn<QByteArray>("text");
        using F = TDisplayChange;
        auto row = [](const char* name, const QByteArray& line, F::TField f, const QByteArray& t) {
            QTest::newRow(name) << line << f << t;
        };
        row("PS", "PS=RADIO 1", F::PS, "RADIO 1");
        row("DPS", "DPS=RADIO 1", F::PS, "RADIO 1");
        row("DPS1", "DPS1=RADIO 1", F::PS, "RADIO 1");
        row("TEXT", "TEXT=Hello world", F::RT, "Hello world");
        row("SONGTITLE", "SONGTITLE=Song - Artist", F::RT, "Song - Artist");
        row("RT1", "RT1=Hello", F::RT, "Hello");
        row("RT=8,0, prefix", "RT=8,0,Hello", F::RT, "Hello");
        row("RT=8,0, alone", "RT=8,0,", F::RT, "");
        row("RT=8,0, keeps commas and =", "RT=8,0,a,b=c", F::RT, "a,b=c");
        row("RT other numbers", "RT=8,1,Hello", F::None, "");
        row("RT no numbers", "RT=Hello", F::None, "");
        row("RT=8,0 without comma", "RT=8,0", F::None, "");
        row("lower case ps", "ps=RADIO", F::None, "");
        row("mixed case Text", "Text=Hello", F::None, "");
        row("blank before key", " PS=RADIO", F::None, "");
        row("blank before =", "PS =RADIO", F::None, "");
        row("blank before RT prefix", " RT=8,0,x", F::None, "");
        row("empty PS value", "PS=", F::PS, "");
        row("empty TEXT value", "TEXT=", F::RT, "");
        row("further = belong to value", "PS=A=B", F::PS, "A=B");
        row("empty key", "=PS=x", F::None, "");
        row("no =", "PS RADIO", F::None, "");
        row("empty line", "", F::None, "");
        row("leading LF", "\nPS=RADIO", F::None, "");
        row("trailing LF stays in value", "PS=RADIO\n", F::PS, "RADIO\n");
        row("NUL stays in value", QByteArray("TEXT=ab\0cd", 10), F::RT, QByteArray("ab\0cd", 5));
        row("8-bit bytes pass unchanged", "TEXT=\xc4\xe9\xff", F::RT, "\xc4\xe9\xff");
        row("key with NUL", QByteArray("PS\0=x", 5), F::None, "");
        row("unknown key", "PI=D3C3", F::None, "");
    }
    void commandTable()
    {
        QFETCH(QByteArray, line);
        QFETCH(TDisplayChange::TField, field);
        QFETCH(QByteArray, text);
        const TDisplayChange change = InterpretLine(line);
        QCOMPARE(change.Field, field);
        QCOMPARE(change.Text.toByteArray(), text);
    }
};

QTEST_APPLESS_MAIN(TestInterpreter)
#include "test_interpreter.moc"

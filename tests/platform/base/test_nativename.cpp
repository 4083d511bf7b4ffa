// File names as bytes: what they read as, and that they come back whole.
#include "platform/base/NativeName.h"

#include <QFile>
#include <QtTest>

// Each row is checked in both directions, so FromBytes and ToBytes must be exact inverses on every
// byte sequence listed here, valid UTF-8 or not.
class TestNativeName : public QObject {
    Q_OBJECT
private slots:
    void bytesComeBackUnchanged_data();
    void bytesComeBackUnchanged();
};

// Valid UTF-8 reads as its characters. A byte that is not part of a valid sequence reads as U+DC00
// plus that byte: 0xE9 becomes U+DCE9. Overlong forms, encoded surrogates, values past U+10FFFF
// and cut-short sequences are escaped one byte at a time, never as a unit.
void TestNativeName::bytesComeBackUnchanged_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("name");
    QTest::newRow("ASCII") << QByteArray("/dev/ttyS0") << QStringLiteral("/dev/ttyS0");
    QTest::newRow("UTF-8") << QByteArray("/dev/\xC3\xA9") << QStringLiteral("/dev/\u00E9");
    QTest::newRow("UTF-8 beyond the BMP") << QByteArray("\xF0\x9F\x93\xBB") << QStringLiteral("\U0001F4FB");
    QTest::newRow("Latin-1 byte") << QByteArray("tty\xE9") << QStringLiteral("tty\xDCE9");
    QTest::newRow("lone continuation byte") << QByteArray("\x80") << QStringLiteral("\xDC80");
    QTest::newRow("overlong form") << QByteArray("\xC0\xAF") << QStringLiteral("\xDCC0\xDCAF");
    QTest::newRow("encoded surrogate") << QByteArray("\xED\xA0\x80") << QStringLiteral("\xDCED\xDCA0\xDC80");
    QTest::newRow("beyond U+10FFFF") << QByteArray("\xF4\x90\x80\x80") << QStringLiteral("\xDCF4\xDC90\xDC80\xDC80");
    QTest::newRow("sequence cut short") << QByteArray("a\xE2\x82") << QStringLiteral("a\xDCE2\xDC82");
    // A byte-order mark is kept as U+FEFF wherever it stands, not dropped.
    QTest::newRow("byte-order mark at the start") << QByteArray("\xEF\xBB\xBF/dev") << QStringLiteral("\uFEFF/dev");
    QTest::newRow("byte-order mark after a Latin-1 byte")
        << QByteArray("x\xE9\xEF\xBB\xBFy") << QStringLiteral("x\xDCE9\uFEFFy");
    QTest::newRow("a byte after a surrogate pair")
        << QByteArray("\xF0\x90\x82\x80\xFF") << QStringLiteral("\U00010080\xDCFF");
}

void TestNativeName::bytesComeBackUnchanged()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, name);
    QCOMPARE(NativeName::FromBytes(bytes), name);
    QCOMPARE(NativeName::ToBytes(name), bytes);
    // Qt's decodeName is only compared on rows it reads without loss, so rows it cannot bring back
    // whole set no expectation on Qt.
    if (QFile::encodeName(QFile::decodeName(bytes)) == bytes) // where Qt's own reading loses nothing, the same
        QCOMPARE(name, QFile::decodeName(bytes));
}

QTEST_APPLESS_MAIN(TestNativeName)
#include "test_nativename.moc"

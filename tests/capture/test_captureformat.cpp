// The text form of one captured line: exact both ways, plain ASCII, strict
// about what it reads.
#include "capture/CaptureFormat.h"

#include <QtTest>

namespace {
// 2026-12-13T14:03:07.123 at +01:00.
constexpr TCaptureTime kWinter{1797166987123, 60};

// What the parser makes of text fed to it in pieces of size bytes, as the
// reader feeds a line that spans its chunks.
TCaptureParse inPieces(QByteArrayView text, qsizetype size)
{
    // Feeds successive slices of at most size bytes; qMin shortens only the last one, so a 10-byte
    // text in pieces of 3 arrives as 3, 3, 3 and 1 bytes and no slice reaches past the end.
    TCaptureLineParser parser;
    for (qsizetype at = 0; at < text.size(); at += size)
        parser.Feed(text.sliced(at, qMin(size, text.size() - at)));
    // The result is taken only from Finish, so an error found partway through a piece must still
    // be reported there, with the same text as a whole-line parse gives.
    return parser.Finish();
}

// Fed in pieces of any size, a text line reads as it does whole.
void verifySameInPieces(QByteArrayView text)
{
    // The whole-text parse is the reference that every split must match.
    const TCaptureParse whole = ParseCaptureLine(text);
    // A size of 1 puts each byte of an escape such as \xFF in its own piece; 64 covers a short
    // line arriving in a single piece.
    for (qsizetype size : {1, 2, 3, 7, 40, 64}) {
        const TCaptureParse pieces = inPieces(text, size);
        QCOMPARE(pieces.Ok, whole.Ok);
        QCOMPARE(pieces.Error, whole.Error);
        // Only Ok, Error and Data are compared here; time and port are checked by the callers that
        // parse the whole text.
        QCOMPARE(pieces.Line.Data, whole.Line.Data);
    }
}

// Returns the 256 byte values 0 through 255 in ascending order; char(b) keeps the byte value even
// where char is signed.
QByteArray allBytes()
{
    QByteArray bytes;
    for (int b = 0; b < 256; ++b)
        bytes += char(b);
    return bytes;
}
} // namespace

// Each slot ending in _data fills a table of rows, and QtTest runs the slot of the same name
// without the suffix once per row, reading the columns with QFETCH.
class TestCaptureFormat : public QObject {
    Q_OBJECT
private slots:
    void writesTheDocumentedText_data()
    {
        QTest::addColumn<TCapturedLine>("line");
        QTest::addColumn<QByteArray>("text");
        // Each row pairs a line with its exact text, including the single LF at the end.
        QTest::newRow("a PS line") << TCapturedLine{kWinter, 45, "PS=RADIO 7"}
                                   << QByteArray("2026-12-13T14:03:07.123+01:00 COM45 \"PS=RADIO 7\"\n");
        QTest::newRow("blanks kept, empty line")
            << TCapturedLine{kWinter, 1, "  "} << QByteArray("2026-12-13T14:03:07.123+01:00 COM1 \"  \"\n");
        // The length 12 is needed because the data contains a NUL; the expected text shows
        // backslash and quote escaped, tab, LF and CR as letters, and other non-printable bytes as
        // \x with two upper-case hex digits, while ~ and the blank stay as they are.
        QTest::newRow("escapes") << TCapturedLine{kWinter, 45, QByteArray("\\\"\t\n\r\0\x1b\x7f\x80\xff~ ", 12)}
                                 << QByteArray("2026-12-13T14:03:07.123+01:00 COM45 "
                                               "\"\\\\\\\"\\t\\n\\r\\x00\\x1B\\x7F\\x80\\xFF~ \"\n");
        // The same instant written at -210 minutes: 14:03 at +01:00 is 13:03 UTC, and 3:30 earlier
        // is 09:33; 65535 is the largest port a quint16 holds.
        QTest::newRow("west of UTC, half an hour") << TCapturedLine{{1797166987123, -(3 * 60 + 30)}, 65535, ""}
                                                   << QByteArray("2026-12-13T09:33:07.123-03:30 COM65535 \"\"\n");
        // One millisecond before zero must show as 23:59:59.999 of the previous day, so negative
        // times are split by rounding down rather than toward zero.
        QTest::newRow("before 1970, UTC")
            << TCapturedLine{{-1, 0}, 7, "x"} << QByteArray("1969-12-31T23:59:59.999+00:00 COM7 \"x\"\n");
    }
    void writesTheDocumentedText()
    {
        QFETCH(TCapturedLine, line);
        QFETCH(QByteArray, text);
        QCOMPARE(FormatCaptureLine(line), text);
        // chopped(1) removes the LF, because the parser is given a line without its end.
        const TCaptureParse back = ParseCaptureLine(QByteArrayView(text).chopped(1));
        QVERIFY2(back.Ok, qPrintable(back.Error));
        // Comparing whole lines also checks that the offset and port survive the round trip.
        QCOMPARE(back.Line, line);
    }

    // Every byte value, in any order, comes back exactly and is written as
    // printable ASCII; what the framer can deliver around it (CR LF senders,
    // NUL, 0xFF, long lines) too.
    void everyLineComesBackExactly_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::newRow("all 256 bytes") << allBytes();
        QByteArray reversed = allBytes();
        std::reverse(reversed.begin(), reversed.end());
        QTest::newRow("reversed") << reversed;
        QTest::newRow("CR LF sender's line") << QByteArray("\nTEXT=Hello");
        QTest::newRow("NUL and 0xFF") << QByteArray("RT\0\xff\0", 5);
        QTest::newRow("looks escaped") << QByteArray("\\x41\\n\"");
        // Each 0xE9 becomes a four-character escape, so this line is written as more than 400000
        // characters.
        QTest::newRow("long") << QByteArray(100000, '\xe9');
    }
    void everyLineComesBackExactly()
    {
        QFETCH(QByteArray, data);
        const TCapturedLine line{kWinter, 12, data};
        const QByteArray text = FormatCaptureLine(line);
        QVERIFY(text.endsWith('\n'));
        // The bound i + 1 < size skips only the final LF; the message names the index of the first
        // byte outside 32 to 126.
        for (qsizetype i = 0; i + 1 < text.size(); ++i)
            QVERIFY2(text[i] >= 32 && text[i] <= 126, qPrintable(QString::number(i)));
        const TCaptureParse back = ParseCaptureLine(QByteArrayView(text).chopped(1));
        QVERIFY2(back.Ok, qPrintable(back.Error));
        QCOMPARE(back.Line, line);
        // The round-tripped text must also parse identically when fed in pieces.
        verifySameInPieces(QByteArrayView(text).chopped(1));
    }

    void readsWhatAnEditorMayLeave_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QByteArray>("data");
        // A single CR at the end of the text is tolerated and is not part of the data.
        QTest::newRow("a CR before the LF")
            << QByteArray("2026-12-13T14:03:07.123+01:00 COM45 \"PS=A \"\r") << QByteArray("PS=A ");
        // Lower-case and mixed-case hex digits are accepted on reading, although the writer
        // produces upper case.
        QTest::newRow("small hex digits")
            << QByteArray("2026-12-13T14:03:07.123+01:00 COM45 \"\\xff\\xaB\"") << QByteArray("\xff\xab");
        QTest::newRow("a port with leading zeros")
            << QByteArray("2026-12-13T14:03:07.123+01:00 COM045 \"\"") << QByteArray();
    }
    void readsWhatAnEditorMayLeave()
    {
        QFETCH(QByteArray, text);
        QFETCH(QByteArray, data);
        const TCaptureParse parsed = ParseCaptureLine(text);
        QVERIFY2(parsed.Ok, qPrintable(parsed.Error));
        QCOMPARE(parsed.Line.Data, data);
        // Every row uses port 45, so a leading zero must not change the number.
        QCOMPARE(parsed.Line.Port, quint16(45));
        verifySameInPieces(text);
    }

    void refusesWhatIsNotACaptureLine_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("error");
        // Shared prefix for the rows whose errors come after the port.
        const QByteArray head = "2026-12-13T14:03:07.123+01:00 COM45 ";
        const QString timeForm = "the time is not of the form 2026-12-13T14:03:07.123+01:00";
        const QString portForm = "the time must be followed by one blank and a port such as COM45";
        QTest::newRow("plain text") << QByteArray("PS=RADIO 7") << timeForm;
        QTest::newRow("no milliseconds") << QByteArray("2026-12-13T14:03:07+01:00 COM45 \"\"") << timeForm;
        QTest::newRow("Z for UTC") << QByteArray("2026-12-13T14:03:07.123Z COM45 \"\"") << timeForm;
        QTest::newRow("a blank for T") << QByteArray("2026-12-13 14:03:07.123+01:00 COM45 \"\"") << timeForm;
        QTest::newRow("30 February") << QByteArray("2026-02-30T14:03:07.123+01:00 COM45 \"\"")
                                     << "no such time: 2026-02-30T14:03:07.123+01:00";
        QTest::newRow("hour 24") << QByteArray("2026-12-13T24:00:00.000+01:00 COM45 \"\"")
                                 << "no such time: 2026-12-13T24:00:00.000+01:00";
        QTest::newRow("no port") << QByteArray("2026-12-13T14:03:07.123+01:00 \"\"") << portForm;
        // 65536 does not fit in a quint16 and is reported with the same message as a missing port.
        QTest::newRow("a port beyond 65535") << QByteArray("2026-12-13T14:03:07.123+01:00 COM65536 \"\"") << portForm;
        QTest::newRow("two blanks") << QByteArray("2026-12-13T14:03:07.123+01:00  COM45 \"\"") << portForm;
        QTest::newRow("nothing after the port") << QByteArray("2026-12-13T14:03:07.123+01:00 COM45") << portForm;
        QTest::newRow("bytes without quotes")
            << head + "PS=RADIO 7" << QStringLiteral("the line's bytes must follow in double quotes");
        QTest::newRow("the closing quote missing")
            << head + "\"PS=RADIO 7" << QStringLiteral("the closing double quote is missing");
        // A backslash at the very end is reported as a missing closing quote, not as an unknown
        // escape.
        QTest::newRow("cut off after a backslash")
            << head + "\"PS\\" << QStringLiteral("the closing double quote is missing");
        QTest::newRow("an inner quote unescaped")
            << head + "\"PS=\"A\"" << QStringLiteral("text after the closing quote");
        QTest::newRow("an unknown escape") << head + "\"\\q\"" << QStringLiteral("unknown escape: backslash and 'q'");
        QTest::newRow("an octal escape") << head + "\"\\0\"" << QStringLiteral("unknown escape: backslash and '0'");
        QTest::newRow("one hex digit") << head + "\"\\x4\"" << QStringLiteral("\\x must be followed by two hex digits");
        QTest::newRow("a raw tab") << head + "\"a\tb\""
                                   << QStringLiteral("byte 0x09 in the quotes must be written as an escape");
        QTest::newRow("a raw Latin-1 byte")
            << head + "\"caf\xe9\"" << QStringLiteral("byte 0xE9 in the quotes must be written as an escape");
        // Only a CR that ends the text is passed over.
        QTest::newRow("a CR inside the quotes")
            << head + "\"a\rb\"" << QStringLiteral("byte 0x0D in the quotes must be written as an escape");
        // Only one trailing CR is passed over; a second one counts as text after the closing
        // quote.
        QTest::newRow("two CRs at the end") << head + "\"a\"\r\r" << QStringLiteral("text after the closing quote");
        QTest::newRow("a CR after a backslash")
            << head + "\"a\\\rb\"" << QStringLiteral("unknown escape: backslash and byte 0x0D");
        QTest::newRow("a CR where the closing quote belongs")
            << head + "\"a\r" << QStringLiteral("the closing double quote is missing");
        QTest::newRow("a CR inside a hex escape")
            << head + "\"\\x4\r" << QStringLiteral("\\x must be followed by two hex digits");
        QTest::newRow("a CR after the port")
            << head + "\r" << QStringLiteral("the line's bytes must follow in double quotes");
        QTest::newRow("a long text without quotes")
            << head + QByteArray(200, 'a') << QStringLiteral("the line's bytes must follow in double quotes");
        // A quote inside the time must fail the time check rather than begin the data early.
        QTest::newRow("a quote in the time") << QByteArray("2026-12-\"3T14:03:07.123+01:00 COM45 \"\"") << timeForm;
    }
    void refusesWhatIsNotACaptureLine()
    {
        QFETCH(QByteArray, text);
        QFETCH(QString, error);
        const TCaptureParse parsed = ParseCaptureLine(text);
        QVERIFY(!parsed.Ok);
        // Error texts are compared exactly, so any change to a message's wording must also change
        // these rows.
        QCOMPARE(parsed.Error, error);
        verifySameInPieces(text);
    }

    void commentsAndEmptyLinesStandForNoLine_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<bool>("comment");
        // An empty text and a lone CR both count as comments, while a single blank does not.
        QTest::newRow("empty") << QByteArray() << true;
        QTest::newRow("a CR alone") << QByteArray("\r") << true;
        QTest::newRow("a comment") << QByteArray("# morning schedule") << true;
        QTest::newRow("a blank") << QByteArray(" ") << false;
        QTest::newRow("a capture line") << QByteArray("2026-12-13T14:03:07.123+01:00 COM45 \"\"") << false;
    }
    void commentsAndEmptyLinesStandForNoLine()
    {
        QFETCH(QByteArray, text);
        QFETCH(bool, comment);
        QCOMPARE(IsCaptureComment(text), comment);
    }
};

// QTEST_GUILESS_MAIN runs the tests under a QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(TestCaptureFormat)
#include "test_captureformat.moc"

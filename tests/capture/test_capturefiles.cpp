// Capture files on a real file system: the writer's appends, flushes and
// failures (a missing folder, a full disk through a file-size limit, a
// file that goes away), and the reader's line numbers and bounds.
#include "capture/CaptureReader.h"
#include "capture/CaptureWriter.h"
#include "platform/base/LastWords.h"

#include <QBuffer>
#include <QDir>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace {
constexpr TCaptureTime kAt{1797166987123, 60};
const QByteArray kAtText = "2026-12-13T14:03:07.123+01:00";

QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(f.write(bytes), bytes.size());
}

std::unique_ptr<TCaptureWriter> openWriter(const QString& path)
{
    QString error;
    auto writer = TCaptureWriter::Open(path, error);
    if (!writer)
        qWarning("cannot open %s: %s", qPrintable(path), qPrintable(error));
    else
        writer->SetClock([] { return kAt; });
    return writer;
}

QByteArray captureText(quint16 port, const QByteArray& data) { return FormatCaptureLine({kAt, port, data}); }

// Reads a whole capture from memory: one text per entry, "N: data" for
// lines and "N! reason" for malformed ones.
QStringList entries(const QByteArray& file)
{
    auto buffer = std::make_unique<QBuffer>();
    buffer->setData(file);
    buffer->open(QIODevice::ReadOnly);
    TCaptureReader reader(std::move(buffer));
    QStringList out;
    for (;;) {
        const TCaptureReader::TEntry e = reader.Next();
        using TKind = TCaptureReader::TEntry::TKind;
        if (e.Kind == TKind::Line)
            out << QStringLiteral("%1: %2").arg(e.LineNumber).arg(QString::fromLatin1(e.Line.Data));
        else if (e.Kind == TKind::Malformed)
            out << QStringLiteral("%1! %2").arg(e.LineNumber).arg(e.Error);
        else
            return out;
    }
}

// Lowers this process's file-size limit for a scope; writes beyond it fail
// with EFBIG, as on a full disk.
class TFileSizeLimit {
public:
    explicit TFileSizeLimit(rlim_t bytes)
    {
        ::getrlimit(RLIMIT_FSIZE, &old_);
        rlimit lower = old_;
        lower.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &lower);
    }
    ~TFileSizeLimit() { ::setrlimit(RLIMIT_FSIZE, &old_); }

private:
    rlimit old_ = {};
};
} // namespace

class TestCaptureFiles : public QObject {
    Q_OBJECT
private slots:
    void appendsToWhatIsThereAndFlushesAtClose()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("night.cap");
        writeFile(path, "# yesterday\n");
        auto first = openWriter(path);
        QVERIFY(first);
        first->Append(45, "PS=RADIO 7");
        first->Close();
        QVERIFY(!first->Capturing());
        auto second = openWriter(path); // a second run adds to the file
        QVERIFY(second);
        second->Append(3, QByteArray("\nTEXT=A\0", 8));
        second.reset();
        QCOMPARE(readAll(path),
                 "# yesterday\n" + captureText(45, "PS=RADIO 7") + captureText(3, QByteArray("\nTEXT=A\0", 8)));
    }

    // Two runs capturing to one file would interleave their lines a second
    // apart and make a replay jump back and forth in time: the second is
    // refused while the first captures, and welcome once it has closed.
    void oneFileHasOneWriterAtATime()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("night.cap");
        auto first = openWriter(path);
        QVERIFY(first);
        QString error;
        QVERIFY(!TCaptureWriter::Open(path, error));
        QCOMPARE(error, QStringLiteral("another Dialmira is capturing to it"));
        first->Append(45, "PS=FIRST");
        first->Close();
        auto second = openWriter(path);
        QVERIFY(second);
        second->Append(45, "PS=SECOND");
        second.reset();
        QCOMPARE(readAll(path), captureText(45, "PS=FIRST") + captureText(45, "PS=SECOND"));
    }

    void aRunThatStoppedMidLineLeavesALineOfItsOwn()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("cut.cap");
        writeFile(path, kAtText + " COM45 \"PS=RAD");
        auto writer = openWriter(path);
        QVERIFY(writer);
        writer->Append(45, "PS=RADIO 7");
        writer->Close();
        QCOMPARE(entries(readAll(path)), QStringList({"1! the closing double quote is missing", "2: PS=RADIO 7"}));
    }

    void linesReachTheFileWithinTheFlushInterval()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("a.cap");
        auto writer = openWriter(path);
        QVERIFY(writer);
        QVERIFY(!writer->FlushPending()); // no timer while nothing waits
        QVERIFY(writer->FlushInterval() <= 1000);
        writer->SetFlushInterval(20);
        writer->Append(45, "PS=ONE");
        writer->Append(45, "PS=TWO");
        QVERIFY(writer->FlushPending());
        QCOMPARE(readAll(path), QByteArray()); // buffered, not yet written
        QTRY_COMPARE(readAll(path), captureText(45, "PS=ONE") + captureText(45, "PS=TWO"));
        QVERIFY(!writer->FlushPending());
    }

    void aFullBufferIsWrittenAtOnce()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("a.cap");
        auto writer = openWriter(path);
        QVERIFY(writer);
        const QByteArray line(TCaptureWriter::kBufferLimit, 'x');
        writer->Append(1, line);
        QCOMPARE(readAll(path), captureText(1, line));
        QVERIFY(!writer->FlushPending());
    }

    // Should the process end without closing the writer (exit() inside a
    // library, a second stop signal, a crash), what it buffered is written
    // as its last word. Once said, the writer writes nothing more, so that
    // no line is written twice.
    void theLastWordWritesWhatWaits()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("a.cap");
        auto writer = openWriter(path);
        QVERIFY(writer);
        writer->SetFlushInterval(3600 * 1000);
        writer->Append(45, "PS=ONE");
        writer->Append(45, "PS=TWO");
        QCOMPARE(readAll(path), QByteArray());
        LastWords::Say();
        const QByteArray both = captureText(45, "PS=ONE") + captureText(45, "PS=TWO");
        QCOMPARE(readAll(path), both);
        writer->Append(45, "PS=THREE");
        writer->Close();
        QCOMPARE(readAll(path), both);
    }

    // An end that comes while the writer changes its buffer (a signal in
    // the middle of an Append) must not write it half changed: the last word
    // says nothing, and were the process to go on, so would the writer.
    void aLastWordInTheMiddleOfAnAppendWritesNothing()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("a.cap");
        auto writer = openWriter(path);
        QVERIFY(writer);
        writer->SetFlushInterval(3600 * 1000);
        writer->Append(45, "PS=ONE");
        bool said = false;
        writer->SetClock([&] {
            if (!std::exchange(said, true))
                LastWords::Say();
            return kAt;
        });
        writer->Append(45, "PS=TWO");
        QVERIFY(said);
        QCOMPARE(readAll(path), QByteArray());
        writer->Close();
        QCOMPARE(readAll(path), captureText(45, "PS=ONE") + captureText(45, "PS=TWO"));
    }

    void refusesWhatCannotBeAppendedTo_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("error");
        QTest::newRow("a missing folder") << "missing/a.cap"
                                          << "No such file or directory";
        QTest::newRow("a folder") << "folder"
                                  << "it is a folder";
        QTest::newRow("a FIFO") << "fifo"
                                << "it is not a regular file";
    }
    void refusesWhatCannotBeAppendedTo()
    {
        QFETCH(QString, name);
        QFETCH(QString, error);
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkdir("folder"));
        QCOMPARE(::mkfifo(QFile::encodeName(dir.filePath("fifo")).constData(), 0600), 0);
        QString got;
        QVERIFY(!TCaptureWriter::Open(dir.filePath(name), got));
        QCOMPARE(got, error);
        QVERIFY(!TCaptureReader::Open(dir.filePath(name), got));
        QCOMPARE(got, error);
    }

    void aFullDiskStopsTheCaptureOnceAndNothingElse()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("full.cap");
        auto writer = openWriter(path);
        QVERIFY(writer);
        QSignalSpy failed(writer.get(), &TCaptureWriter::Failed);
        const QByteArray first = captureText(45, "PS=FITS");
        {
            const TFileSizeLimit limit(rlim_t(first.size() + 10));
            writer->Append(45, "PS=FITS");
            writer->Flush();
            QCOMPARE(failed.size(), 0);
            writer->Append(45, "TEXT=does not fit");
            writer->Flush(); // the process lives on: the limit's signal is ignored
            writer->Append(45, "TEXT=after the failure");
            writer->Flush();
        }
        QCOMPARE(failed.size(), 1);
        QCOMPARE(failed[0][0].toString(),
                 QStringLiteral("Capture to %1 stopped: File too large. "
                                "Dialmira goes on without capturing.")
                     .arg(path));
        QVERIFY(!writer->Capturing());
        QVERIFY(readAll(path).startsWith(first));
        writer->Append(45, "PS=LATER");
        writer->Close();
        QCOMPARE(failed.size(), 1);
        QVERIFY(!readAll(path).contains("LATER"));
    }

    void aFileThatGoesAwayIsMadeAgain_data()
    {
        QTest::addColumn<bool>("renamed"); // else removed
        QTest::newRow("removed") << false;
        QTest::newRow("rotated away") << true;
    }
    void aFileThatGoesAwayIsMadeAgain()
    {
        QFETCH(bool, renamed);
        QTemporaryDir dir;
        const QString path = dir.filePath("a.cap");
        auto writer = openWriter(path);
        QVERIFY(writer);
        writer->Append(45, "PS=BEFORE");
        writer->Flush();
        if (renamed)
            QVERIFY(QFile::rename(path, path + ".1"));
        else
            QVERIFY(QFile::remove(path));
        writer->Append(45, "PS=AFTER");
        writer->Close();
        QCOMPARE(readAll(path), captureText(45, "PS=AFTER"));
        if (renamed)
            QCOMPARE(readAll(path + ".1"), captureText(45, "PS=BEFORE"));
    }

    void theReaderNumbersTextLinesAndSkipsWhatIsMalformed()
    {
        const QByteArray file = "# captured on the bench\n" + captureText(45, "PS=ONE") + "\n" + // an empty line
            "garbage\n" + captureText(45, "TEXT=two").replace("\n", "\r\n") +
            captureText(45, "PS=LAST").chopped(1); // no LF at the end
        QCOMPARE(entries(file),
                 QStringList({"2: PS=ONE", "4! the time is not of the form 2026-12-13T14:03:07.123+01:00",
                              "5: TEXT=two", "6: PS=LAST"}));
        QCOMPARE(entries(QByteArray()), QStringList());
        QCOMPARE(entries("\n\n"), QStringList());
    }

    // A line captured is a line replayed, whatever its length: 5 MiB of
    // control bytes and no CR (20 MiB of text), across the reader's chunks,
    // between lines that stay whole, and a long line spoilt at its end that
    // is skipped with the next one read.
    void theReaderReadsALineOfAnyLength()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("long.cap");
        QByteArray control(5 * 1024 * 1024, '\0');
        for (qsizetype i = 0; i < control.size(); ++i)
            control[i] = char(1 + i % 31);
        {
            auto writer = openWriter(path);
            QVERIFY(writer);
            for (int i = 0; i < 3000; ++i)
                writer->Append(1, QByteArray::number(i).repeated(10));
            writer->Append(7, control);
            writer->Append(2, "PS=AFTER");
        }
        QFile spoil(path);
        QVERIFY(spoil.open(QIODevice::Append));
        spoil.write(kAtText + " COM3 \"" + QByteArray(3 * 1024 * 1024, 'y') + "\\q\"\n");
        spoil.write(captureText(4, "PS=LAST"));
        spoil.close();

        QString error;
        auto reader = TCaptureReader::Open(path, error);
        QVERIFY(reader);
        using TKind = TCaptureReader::TEntry::TKind;
        for (int i = 0; i < 3000; ++i) {
            const TCaptureReader::TEntry e = reader->Next();
            QCOMPARE(e.Kind, TKind::Line);
            QCOMPARE(e.Line.Data, QByteArray::number(i).repeated(10));
        }
        TCaptureReader::TEntry e = reader->Next();
        QCOMPARE(e.Kind, TKind::Line);
        QCOMPARE(e.LineNumber, 3001);
        QCOMPARE(e.Line.Port, quint16(7));
        QVERIFY(e.Line.Data == control);
        e = reader->Next();
        QCOMPARE(e.Line.Data, QByteArray("PS=AFTER"));
        e = reader->Next();
        QCOMPARE(e.Kind, TKind::Malformed);
        QCOMPARE(e.LineNumber, 3003);
        QCOMPARE(e.Error, QStringLiteral("unknown escape: backslash and 'q'"));
        e = reader->Next();
        QCOMPARE(e.Line.Data, QByteArray("PS=LAST"));
        QCOMPARE(reader->Next().Kind, TKind::End);
    }

    // A capture written by hand in an editor that begins the file with a
    // UTF-8 byte-order mark reads as without it; elsewhere the mark is no
    // part of the format.
    void aByteOrderMarkAtTheStartIsPassedOver()
    {
        const QByteArray bom = "\xEF\xBB\xBF";
        QCOMPARE(entries(bom + captureText(1, "PS=ONE") + bom + captureText(1, "PS=TWO")),
                 QStringList({"1: PS=ONE", "2! the time is not of the form 2026-12-13T14:03:07.123+01:00"}));
        QCOMPARE(entries(bom + "# morning schedule\r\n" + captureText(1, "PS=ONE")), QStringList({"2: PS=ONE"}));
        QCOMPARE(entries(bom), QStringList());
        QCOMPARE(entries("\xEF\xBB"), QStringList({"1! the time is not of the form 2026-12-13T14:03:07.123+01:00"}));
    }
};

QTEST_GUILESS_MAIN(TestCaptureFiles)
#include "test_capturefiles.moc"

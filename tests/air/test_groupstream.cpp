// The group stream as --groups-out writes it: the model's groups, one line
// each, appended to a real file and flushed as a capture is; read back as
// a groups port reads them, the same texts; a write that fails stops the
// stream once and nothing else.
#include "air/AirModel.h"
#include "capture/CaptureWriter.h"
#include "rds/GroupLine.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/resource.h>

using Clock = TAirModel::Clock;

namespace {

QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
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

// A model on a stepped clock whose groups go to a writer and to a radio.
struct TStream {
    explicit TStream(TCaptureWriter* writer)
    {
        Model.SetClocks([this] { return Now; },
                        [] { return QDateTime(QDate(2024, 3, 15), QTime(12, 59, 30), Qt::OffsetFromUTC, 3600); });
        Model.SetGroupSink([this, writer](const TRdsGroup& group, Clock::time_point due) {
            writer->AppendLine(FormatGroupLine(group));
            Radio.Feed(group, due);
            ++Groups;
        });
        Model.SetOnAir(true);
    }
    void RunUntilSilent()
    {
        while (Model.Sending()) {
            Now = Model.Encoder().NextDue();
            Model.Pump();
        }
    }
    Clock::time_point Now{std::chrono::hours(1000)};
    TAirModel Model;
    TRdsDecoder Radio;
    int Groups = 0;
};

} // namespace

class TestGroupStream : public QObject {
    Q_OBJECT
private slots:
    // With blocks lost and without: the file, read as a groups port reads
    // it (LF-ended lines through the splitter and the line reader), gives a
    // second radio the texts the first one shows. An earlier run's lines
    // stay in front.
    void fileGivesTheSameTexts_data()
    {
        QTest::addColumn<int>("errorPercent");
        QTest::newRow("clean") << 0;
        QTest::newRow("25 % of blocks lost") << 25;
    }
    void fileGivesTheSameTexts()
    {
        QFETCH(int, errorPercent);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("groups.txt"));
        QString error;
        {
            QFile earlier(path);
            QVERIFY(earlier.open(QIODevice::WriteOnly));
            earlier.write("<hex data>\n");
        }
        std::unique_ptr<TCaptureWriter> writer =
            TCaptureWriter::Open(path, error, TCaptureWriter::TContent::GroupStream);
        QVERIFY2(writer, qPrintable(error));
        TStream stream(writer.get());
        stream.Model.SetErrorRate(errorPercent);
        stream.Model.SetSeed(9);
        stream.Model.Apply({TEncoderCommand::Pi, 0xD318});
        stream.Model.Apply({TEncoderCommand::Pty, 10});
        stream.Model.SetPs("RADIO 7");
        stream.Model.SetRt("Now playing: Silbermond");
        stream.RunUntilSilent();
        stream.Model.SetPs("NEWS");
        stream.Model.SetRt("The news at one");
        stream.RunUntilSilent();
        writer->Close();

        const QByteArray file = readAll(path);
        QVERIFY(file.startsWith("<hex data>\n"));
        QVERIFY(file.endsWith('\n'));
        TGroupLineSplitter splitter;
        TRdsDecoder second;
        int groups = 0;
        splitter.Feed(file.constData(), file.size(), [&](QByteArrayView line) {
            const TGroupLine read = ReadGroupLine(line);
            if (read.Kind == TGroupLine::TKind::Group)
                second.Feed(read.Group, Clock::time_point(std::chrono::milliseconds(88 * ++groups)));
        });
        QCOMPARE(groups, stream.Groups);
        QCOMPARE(second.Ps(), "NEWS    ");
        QCOMPARE(second.Rt(), "The news at one");
        QCOMPARE(second.Pi(), std::optional<quint16>(0xD318));
        QCOMPARE(second.Pty(), 10);
        QCOMPARE(second.Ps(), stream.Radio.Ps());
        QCOMPARE(second.Rt(), stream.Radio.Rt());
        QCOMPARE(file.contains("----"), errorPercent > 0);
    }

    // Lines reach the file within the flush interval, with nothing else
    // happening.
    void flushedAsACaptureIs()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("groups.txt"));
        QString error;
        std::unique_ptr<TCaptureWriter> writer =
            TCaptureWriter::Open(path, error, TCaptureWriter::TContent::GroupStream);
        QVERIFY(writer);
        writer->SetFlushInterval(20);
        writer->AppendLine("D318 0548 E0CD 5241");
        QVERIFY(writer->FlushPending());
        QCOMPARE(readAll(path), QByteArray());
        QTRY_COMPARE(readAll(path), QByteArray("D318 0548 E0CD 5241\n"));
        QVERIFY(!writer->FlushPending());
    }

    // A full disk: the stream stops and says so once, naming the file; the
    // model goes on sending to whoever else takes its groups.
    void writeFailureStopsOnlyTheStream()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("groups.txt"));
        QString error;
        std::unique_ptr<TCaptureWriter> writer =
            TCaptureWriter::Open(path, error, TCaptureWriter::TContent::GroupStream);
        QVERIFY(writer);
        QSignalSpy failed(writer.get(), &TCaptureWriter::Failed);
        TStream stream(writer.get());
        {
            const TFileSizeLimit limit(100); // five lines
            stream.Model.SetPs("FIRST");
            stream.Model.SetRt("A RadioText of more than a few segments");
            stream.RunUntilSilent();
            writer->Flush();
            stream.Model.SetPs("SECOND");
            stream.RunUntilSilent();
            writer->Flush();
        }
        QCOMPARE(failed.size(), 1);
        const QString message = failed.at(0).at(0).toString();
        QVERIFY2(message.startsWith(QStringLiteral("The group stream to %1 stopped: ").arg(path)), qPrintable(message));
        QVERIFY(message.endsWith(QStringLiteral("Dialmira goes on without writing it.")));
        QVERIFY(!writer->Capturing());
        QCOMPARE(stream.Radio.Ps(), "SECOND  ");
        QCOMPARE(stream.Radio.Rt(), "A RadioText of more than a few segments");
        QVERIFY(readAll(path).size() <= 100);
    }
};

QTEST_GUILESS_MAIN(TestGroupStream)
#include "test_groupstream.moc"

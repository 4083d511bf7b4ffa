// The reception's choices in a real settings file: read in any case, a
// value that cannot be read is the default, written only once it differs
// from the default or the file has the key; the rate and seed as typed.
#include "air/AirSettings.h"
#include "platform/base/IniFile.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

// These declarations let QTest columns and QFETCH carry the settings value and the two optional
// results; the data functions below could not add those columns without them.
Q_DECLARE_METATYPE(TAirSettings)
Q_DECLARE_METATYPE(std::optional<int>)
Q_DECLARE_METATYPE(std::optional<quint32>)

namespace {

// Every Load and Save in this file uses this section name; the lower-case "[application]" row
// shows that the section header is matched in any case.
const QString kSection = QStringLiteral("Application");

QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeAll(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(f.write(bytes), bytes.size());
}

// Builds an expected value from its four parts. The sequence text is parsed by ReadGroupSequence
// and dereferenced without a check, so each text passed here must be one that the parser accepts.
TAirSettings settings(bool air, int percent, quint32 seed, const char* sequence)
{
    return {air, percent, seed, *ReadGroupSequence(QString::fromLatin1(sequence))};
}

} // namespace

class TestAirSettings : public QObject {
    Q_OBJECT
private slots:
    // QTest runs init before every test function and before each of its data rows; each test
    // writes its file inside dir_, so a directory that could not be made fails there first.
    void init() { QVERIFY(dir_.isValid()); }

    void load_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<TAirSettings>("expected");
        // A section holding only an unrelated key loads as the default-constructed settings, the
        // same result as a section with no keys.
        QTest::newRow("no keys: the defaults") << QByteArray("[Application]\nSkinned=0\n") << TAirSettings{};
        QTest::newRow("every key") << QByteArray("[Application]\nReception=Through the air\nBlock Error Rate=12\n"
                                                 "Block Error Seed=4000000000\nGroup Sequence=0A,0A,2A\n")
                                   << settings(true, 12, 4000000000u, "0A 0A 2A");
        // Rate and seed are absent in this row, so they come from the defaults: 0 and 1, the
        // values the Ideal save further down writes.
        QTest::newRow("words in any case, blanks around")
            << QByteArray("[application]\nreception=  THROUGH THE AIR \nGROUP SEQUENCE=0a 2a\n")
            << settings(true, 0, 1, "0A 2A");
        QTest::newRow("Ideal written out") << QByteArray("[Application]\nReception=Ideal\n") << TAirSettings{};
        // Every key in this row is rejected on its own: rate 51 is over 50, seed -1 is negative,
        // "radio" is not a reception word, and "2A 4A" is not accepted as a sequence. Each falls
        // back to its default.
        QTest::newRow("unreadable values are the defaults")
            << QByteArray("[Application]\nReception=radio\nBlock Error Rate=51\nBlock Error Seed=-1\n"
                          "Group Sequence=2A 4A\n")
            << TAirSettings{};
        QTest::newRow("rate as hex is no rate")
            << QByteArray("[Application]\nBlock Error Rate=0x10\n") << TAirSettings{};
    }
    void load()
    {
        QFETCH(QByteArray, file);
        QFETCH(TAirSettings, expected);
        const QString path = dir_.filePath(QStringLiteral("Sonavix.ini"));
        writeAll(path, file);
        QCOMPARE(AirSettings::Load(TIniFile(path), kSection), expected);
    }

    // A file that never had the keys gets none for the defaults; once a
    // choice differs it is written, and a later return to the default is
    // written too, so that it sticks.
    void savesOnlyWhatDiffers()
    {
        const QString path = dir_.filePath(QStringLiteral("Sonavix.ini"));
        const QByteArray before = "[Application]\nSkinned=0\n";
        writeAll(path, before);
        {
            TIniFile ini(path);
            // The TIniFile lives only inside the braces, so whatever it leaves on disk is in place
            // before readAll reads the file.
            AirSettings::Save(ini, kSection, TAirSettings{});
        }
        QCOMPARE(readAll(path), before);

        const TAirSettings chosen = settings(true, 20, 7, "0A 2A");
        {
            TIniFile ini(path);
            AirSettings::Save(ini, kSection, chosen);
        }
        QCOMPARE(readAll(path),
                 before +
                     "Reception=Through the air\nBlock Error Rate=20\nBlock Error Seed=7\n"
                     "Group Sequence=0A 2A\n");
        QCOMPARE(AirSettings::Load(TIniFile(path), kSection), chosen);

        {
            TIniFile ini(path);
            // The file now holds the keys, so saving the defaults writes all four of them instead
            // of leaving the earlier choices in place. That is why the expected text spells out
            // Ideal, 0, 1 and "0A 2A 4A".
            AirSettings::Save(ini, kSection, TAirSettings{});
        }
        QCOMPARE(readAll(path),
                 before +
                     "Reception=Ideal\nBlock Error Rate=0\nBlock Error Seed=1\n"
                     "Group Sequence=0A 2A 4A\n");
        QCOMPARE(AirSettings::Load(TIniFile(path), kSection), TAirSettings{});
    }

    void readsErrorRate_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<std::optional<int>>("percent");
        const std::optional<int> none;
        // Rates from 0 to 50 are accepted, with an optional percent sign and blanks around the
        // number.
        QTest::newRow("0") << "0" << std::optional(0);
        QTest::newRow("50") << "50" << std::optional(50);
        QTest::newRow("with a percent sign") << "10%" << std::optional(10);
        QTest::newRow("blanks and a percent sign") << " 10 % " << std::optional(10);
        QTest::newRow("leading zero") << "05" << std::optional(5);
        QTest::newRow("51") << "51" << none;
        QTest::newRow("negative") << "-1" << none;
        QTest::newRow("a fraction") << "2.5" << none;
        QTest::newRow("empty") << "" << none;
        QTest::newRow("only the sign") << "%" << none;
        QTest::newRow("a word") << "ten" << none;
        // A number past the range of int reads as no rate rather than wrapping into range.
        QTest::newRow("huge") << "99999999999999999999" << none;
    }
    void readsErrorRate()
    {
        QFETCH(QString, text);
        QFETCH(std::optional<int>, percent);
        QCOMPARE(AirSettings::ReadErrorRate(text), percent);
    }

    void readsSeed_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<std::optional<quint32>>("seed");
        const std::optional<quint32> none;
        QTest::newRow("0") << "0" << std::optional(0u);
        // 4294967295 is the largest quint32; one more, in the row below, is refused instead of
        // wrapping to 0.
        QTest::newRow("largest") << "4294967295" << std::optional(4294967295u);
        QTest::newRow("blanks around") << " 42 " << std::optional(42u);
        QTest::newRow("one too many") << "4294967296" << none;
        QTest::newRow("negative") << "-5" << none;
        QTest::newRow("hex") << "0x10" << none;
        QTest::newRow("empty") << "" << none;
    }
    void readsSeed()
    {
        QFETCH(QString, text);
        QFETCH(std::optional<quint32>, seed);
        QCOMPARE(AirSettings::ReadSeed(text), seed);
    }

private:
    // A single directory serves the whole test object, so every test and row writes the same path;
    // writeAll truncates the file first, so no row sees an earlier row's bytes.
    QTemporaryDir dir_;
};

QTEST_GUILESS_MAIN(TestAirSettings)
#include "test_airsettings.moc"

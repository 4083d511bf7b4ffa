/*
 * Tests the INI-file code at two levels. IniText and ParseInteger are given byte arrays and
 * strings directly, which pins down the reading rules, the parsing of integers and the minimal
 * edits a write makes. TIniFile is run against temporary folders, and the file system is checked
 * afterwards: the umask and permissions of new files, symlinks, read-only files and folders, a
 * size limit that acts like a full disk, and a save killed part-way through. ReadOnly and
 * setImmutable make a path unwritable even for root. Most tests that write end by listing the
 * folder, to show that no temporary copy of the file is left next to it.
 */
#include "platform/base/Errors.h"
#include "platform/base/IniFile.h"
#include "platform/base/IntegerText.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Returns an empty array for an empty file and equally for a missing or unreadable one.
QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Truncates first; comparing the written size catches a short write.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(f.write(bytes), bytes.size());
}

// Reads the inode flags before setting them, so only the immutable bit changes. Returns false if
// the open, the read of the flags or the write of the flags fails, for example on a file system
// without these flags or for a caller who may not set them.
bool setImmutable(const QString& path, bool on)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    int flags = 0;
    bool ok = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    flags = on ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
    ok = ok && ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    ::close(fd);
    return ok;
}

// Makes a file or folder refuse writes for as long as it lives. Permission
// bits do not stop root, so root gets the immutable flag instead.
class ReadOnly {
public:
    // As root it sets the immutable flag. Otherwise it drops the write bits and keeps read access,
    // plus search access for a folder (0555 or 0444). active_ tells the test whether the path
    // really refuses writes, so the test can skip instead of failing.
    explicit ReadOnly(QString path) : path_(std::move(path))
    {
        if (::geteuid() == 0) {
            immutable_ = setImmutable(path_, true);
            active_ = immutable_;
        } else {
            QFileInfo info(path_);
            mode_ = info.isDir() ? 0555 : 0444;
            active_ = ::chmod(QFile::encodeName(path_).constData(), mode_) == 0;
        }
    }
    // Undoes only what succeeded. The modes restored are fixed, 0755 for a folder and 0644 for a
    // file, not whatever mode the path had before.
    ~ReadOnly()
    {
        if (immutable_)
            setImmutable(path_, false);
        else if (active_)
            ::chmod(QFile::encodeName(path_).constData(), mode_ == 0555 ? 0755 : 0644);
    }
    bool active() const { return active_; }

private:
    QString path_;
    bool immutable_ = false;
    bool active_ = false;
    mode_t mode_ = 0;
};

// Section names as the tests expect them to be spelt when written. Lookups ignore case, so rows
// may use other spellings.
const QString kApp = QStringLiteral("Application");
const QString kPort = QStringLiteral("Port Settings");

} // namespace

class TestIniFile : public QObject {
    Q_OBJECT
private slots:
    void readsByPrivateProfileRules_data();
    void readsByPrivateProfileRules();
    void sectionPresentOnlyWithKeys();
    void keysInFileOrder();
    void parsesIntegers_data();
    void parsesIntegers();
    void writesOnlyTheLineConcerned_data();
    void writesOnlyTheLineConcerned();
    void stringsComeBackUnchanged_data();
    void stringsComeBackUnchanged();
    void longStringsAreCutOnReading();
    void valuesKeepTheirBytes_data();
    void valuesKeepTheirBytes();
    void textIsWrittenInWindows1252_data();
    void textIsWrittenInWindows1252();
    void bytesComeAsTheFileHoldsThem();

    void missingFileHasNoSections();
    void newFileAndItsPermissions();
    void keepsPermissionsAndSymlinks();
    void readOnlyFolderWithWritableFile();
    void readOnlyFileIsRefusedAndKept();
    void folderThatCannotExistIsRefused();
    void missingFoldersAreMadeOnTheFirstWrite();
    void unreadableFileIsNeitherReadNorOverwritten();
    void fullDiskKeepsTheOldFile();
    void killedSaveLeavesOldOrNewFile();
    void leftoversOfKilledSavesGo_data();
    void leftoversOfKilledSavesGo();
};

// One mixed text covers the reading rules. A line before any section, a comment starting with ';'
// or '#', and a line without '=' are never keys. Names match ignoring case and surrounding blanks.
// Blanks around a value go, but a pair of double or single quotes is removed with the blanks
// inside it kept. Where a section or a key appears twice, the first one wins.
void TestIniFile::readsByPrivateProfileRules_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("expected"); // null: key absent

    const QByteArray mixed = "; settings\n"
                             "junk line without equals\n"
                             "orphan=before any section\n"
                             "  [ port SETTINGS ]  \n"
                             "  BAUDRATE =  0x2580  \n"
                             "# comment=not a key\n"
                             "data bits=7\n"
                             "Empty=\n"
                             "\n"
                             "[Application]\r\n"
                             "StnFreq=\"  98.1\"\r\n"
                             "Quote='x'\r\n"
                             "[port settings]\n"
                             "BaudRate=1200\n";
    QTest::newRow("case-insensitive section and key") << mixed << kPort << "baudrate"
                                                      << "0x2580";
    QTest::newRow("blank around name") << mixed << kPort << "Data Bits"
                                       << "7";
    QTest::newRow("empty value") << mixed << kPort << "Empty"
                                 << "";
    QTest::newRow("comment is no key") << mixed << kPort << "# comment" << QString();
    QTest::newRow("junk is no key") << mixed << kPort << "junk line without equals" << QString();
    QTest::newRow("key before sections") << mixed << kPort << "orphan" << QString();
    QTest::newRow("CRLF line, quotes removed") << mixed << kApp << "StnFreq"
                                               << "  98.1";
    QTest::newRow("single quotes removed") << mixed << kApp << "quote"
                                           << "x";
    QTest::newRow("other section's key") << mixed << kApp << "BaudRate" << QString();
    QTest::newRow("first of two sections counts") << mixed << kPort << "BaudRate"
                                                  << "0x2580";
    QTest::newRow("first of two keys counts") << QByteArray("[A]\nk=1\nK=2\n") << "a"
                                              << "k"
                                              << "1";
    QTest::newRow("byte order mark") << QByteArray("\xEF\xBB\xBF[A]\nk=1\n") << "A"
                                     << "K"
                                     << "1";
    QTest::newRow("last line without newline") << QByteArray("[A]\nk=v") << "A"
                                               << "k"
                                               << "v";
    // A header without its closing bracket opens no section, so the key under it belongs nowhere.
    QTest::newRow("unterminated header") << QByteArray("[A\nk=v\n") << "A"
                                         << "k" << QString();
    // Case is folded beyond ASCII, for the section name and for the key.
    QTest::newRow("UTF-8 and non-ASCII case") << QByteArray("[Ärger]\nSchlüssel=Größe\n") << QStringLiteral("ärger")
                                              << QStringLiteral("SCHLÜSSEL") << QStringLiteral("Größe");
}

// A null expected string means the key is absent, so presence is compared first and the value only
// when there is one.
void TestIniFile::readsByPrivateProfileRules()
{
    QFETCH(QByteArray, text);
    QFETCH(QString, section);
    QFETCH(QString, key);
    QFETCH(QString, expected);
    const auto value = IniText::Value(text, section, key);
    QCOMPARE(value.has_value(), !expected.isNull());
    if (value)
        QCOMPARE(*value, expected);
}

// A section counts as present only if it holds at least one key. A header followed only by a
// comment and a blank line does not count, and neither does empty text.
void TestIniFile::sectionPresentOnlyWithKeys()
{
    const QByteArray text = "[Port Settings]\n; only a comment\n\n[Application]\nLeft=3\n";
    QVERIFY(!IniText::SectionExists(text, kPort));
    QVERIFY(IniText::SectionExists(text, QStringLiteral("APPLICATION")));
    QVERIFY(!IniText::SectionExists(text, QStringLiteral("Devices")));
    QVERIFY(!IniText::SectionExists(QByteArray(), kApp));
}

// Keys come in file order and in the file's spelling, with the blanks around a name trimmed. The
// ';x=2' line is a comment.
void TestIniFile::keysInFileOrder()
{
    const QByteArray text = "[application]\nTOP=1\n;x=2\nleft = 3\n[Other]\nz=1\n";
    QCOMPARE(IniText::Keys(text, kApp), QStringList({"TOP", "left"}));
    QCOMPARE(IniText::Keys(text, kPort), QStringList());
}

// Accepted: an optional sign, then either decimal digits or a 0x, 0X or $ prefix followed by hex
// digits. Leading blanks are allowed, trailing ones are not. Hex may fill all 32 bits, so
// $FFFFFFFF gives -1. Decimal must fit a signed int: 2147483647 passes and 2147483648 fails.
void TestIniFile::parsesIntegers_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<int>("value");
    QTest::newRow("decimal") << "9600" << true << 9600;
    QTest::newRow("leading blanks") << "   42" << true << 42;
    QTest::newRow("negative") << "-12" << true << -12;
    QTest::newRow("plus") << "+7" << true << 7;
    QTest::newRow("0x") << "0x1F4" << true << 500;
    QTest::newRow("0X") << "0X1f4" << true << 500;
    QTest::newRow("dollar") << "$2580" << true << 9600;
    QTest::newRow("negative hex") << "-$10" << true << -16;
    QTest::newRow("leading zeros") << "0017" << true << 17;
    QTest::newRow("int max") << "2147483647" << true << 2147483647;
    // Written through an unsigned literal because -2147483648 in C++ is the negation of a literal
    // too large for int.
    QTest::newRow("int min") << "-2147483648" << true << int(0x80000000u);
    QTest::newRow("hex uses all 32 bits") << "$FFFFFFFF" << true << -1;
    QTest::newRow("wider port number") << "65537" << true << 65537;
    QTest::newRow("decimal beyond 32 bits") << "2147483648" << false << 0;
    QTest::newRow("far beyond") << "99999999999999999999" << false << 0;
    QTest::newRow("hex beyond 32 bits") << "0x100000000" << false << 0;
    QTest::newRow("trailing garbage") << "12abc" << false << 0;
    QTest::newRow("trailing blank") << "12 " << false << 0;
    QTest::newRow("word") << "abc" << false << 0;
    QTest::newRow("empty") << "" << false << 0;
    QTest::newRow("blanks only") << "   " << false << 0;
    QTest::newRow("prefix only") << "0x" << false << 0;
    QTest::newRow("dollar only") << "$" << false << 0;
    QTest::newRow("sign only") << "-" << false << 0;
    QTest::newRow("fraction") << "1.5" << false << 0;
    QTest::newRow("hex digit in decimal") << "1F" << false << 0;
    QTest::newRow("other script digits") << QStringLiteral("\u0663") << false << 0;
}

// The value column is compared only for valid rows; invalid rows just carry 0.
void TestIniFile::parsesIntegers()
{
    QFETCH(QString, text);
    QFETCH(bool, valid);
    QFETCH(int, value);
    const auto parsed = ParseInteger(text);
    QCOMPARE(parsed.has_value(), valid);
    if (valid)
        QCOMPARE(*parsed, value);
}

// A write changes as little as it can. An existing key is rewritten in place, keeping the file's
// spelling of the name and the blanks around '='. A new key goes after the section's last key
// line. A new section goes at the end after one blank line. A last line that has no newline, or
// ends in a bare CR, is ended first. New line ends follow the file's own, as the CRLF rows show.
void TestIniFile::writesOnlyTheLineConcerned_data()
{
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QByteArray>("after");

    const QByteArray file = "; my notes\n"
                            "[Devices]\n"
                            "COM7=/dev/ttyUSB0\n"
                            "\n"
                            "[port settings]\n"
                            "BAUDRATE = 9600\n"
                            "Unknown=keep me\n"
                            "; trailing comment\n"
                            "\n"
                            "[Application]\n"
                            "Left=5";
    QTest::newRow("replace in place, file's spelling and blanks kept")
        << file << kPort << "BaudRate"
        << "19200" << QByteArray(file).replace("BAUDRATE = 9600", "BAUDRATE = 19200");
    // The new key lands right after 'Unknown=keep me', ahead of the trailing comment and blank
    // line, which stay below it.
    QTest::newRow("new key after the section's last key")
        << file << kPort << "Parity"
        << "2" << QByteArray(file).replace("Unknown=keep me\n", "Unknown=keep me\nParity=2\n");
    QTest::newRow("new key after a last line without newline") << file << kApp << "Top"
                                                               << "-7" << file + "\nTop=-7\n";
    QTest::newRow("new key after a last line ending in a bare CR") << QByteArray("[A]\nx=1\r") << "A"
                                                                   << "y"
                                                                   << "2" << QByteArray("[A]\nx=1\r\ny=2\n");
    // The new header takes the caller's spelling, Port Settings, even though lookups ignore case.
    QTest::newRow("new section at the end") << QByteArray("[A]\nx=1\n") << kPort << "Port"
                                            << "3" << QByteArray("[A]\nx=1\n\n[Port Settings]\nPort=3\n");
    QTest::newRow("new section after a missing final newline") << QByteArray("[A]\nx=1") << "B"
                                                               << "k"
                                                               << "v" << QByteArray("[A]\nx=1\n\n[B]\nk=v\n");
    QTest::newRow("new section after a last line ending in a bare CR")
        << QByteArray("[A]\r\nx=1\r") << "B"
        << "k"
        << "v" << QByteArray("[A]\r\nx=1\r\n\r\n[B]\r\nk=v\r\n");
    QTest::newRow("new section after a blank last line") << QByteArray("[A]\nx=1\n\n") << "B"
                                                         << "k"
                                                         << "v" << QByteArray("[A]\nx=1\n\n[B]\nk=v\n");
    // In an empty file the new section comes with no blank line before it.
    QTest::newRow("empty file") << QByteArray() << kApp << "Dynamic PS"
                                << "0" << QByteArray("[Application]\nDynamic PS=0\n");
    // A header with no keys is reused and gets the key right under it, although SectionExists
    // calls such a section absent.
    QTest::newRow("header without keys gets the key")
        << QByteArray("[Port Settings]\n[Application]\nLeft=1\n") << kPort << "Port"
        << "0" << QByteArray("[Port Settings]\nPort=0\n[Application]\nLeft=1\n");
    QTest::newRow("CRLF file keeps CRLF") << QByteArray("[A]\r\nx=1\r\n") << "a"
                                          << "y"
                                          << "2" << QByteArray("[A]\r\nx=1\r\ny=2\r\n");
    QTest::newRow("CRLF replace") << QByteArray("[A]\r\nx=1\r\n") << "A"
                                  << "X"
                                  << "22" << QByteArray("[A]\r\nx=22\r\n");
    QTest::newRow("empty value replaced") << QByteArray("[A]\nx=\n") << "A"
                                          << "x"
                                          << "5" << QByteArray("[A]\nx=5\n");
    QTest::newRow("byte order mark kept") << QByteArray("\xEF\xBB\xBF[A]\nx=1\n") << "A"
                                          << "x"
                                          << "2" << QByteArray("\xEF\xBB\xBF[A]\nx=2\n");
    // Each CR and LF in the value becomes a blank, so 'a\r\nb' is stored as 'a  b' with two blanks
    // and cannot split the line.
    QTest::newRow("line break in a value") << QByteArray() << "A"
                                           << "x"
                                           << "a\r\nb" << QByteArray("[A]\nx=a  b\n");
}

void TestIniFile::writesOnlyTheLineConcerned()
{
    QFETCH(QByteArray, before);
    QFETCH(QString, section);
    QFETCH(QString, key);
    QFETCH(QString, value);
    QFETCH(QByteArray, after);
    QCOMPARE(IniText::WithValue(before, section, key, value), after);
}

// Values that could be mistaken for syntax (blanks at either end, quotes, '=', a leading ';') and
// non-ASCII text must all read back exactly as written.
void TestIniFile::stringsComeBackUnchanged_data()
{
    QTest::addColumn<QString>("value");
    QTest::newRow("plain") << "104.7";
    QTest::newRow("trailing blank") << "104 ";
    QTest::newRow("leading blank") << " 99.9";
    QTest::newRow("only blanks") << "   ";
    QTest::newRow("empty") << "";
    QTest::newRow("quoted") << "\"x\"";
    QTest::newRow("single quoted") << "'x'";
    QTest::newRow("one quote") << "\"";
    QTest::newRow("equals sign") << "a=b";
    QTest::newRow("semicolon") << "; not a comment";
    QTest::newRow("non-ASCII") << QStringLiteral("Größe €");
}

void TestIniFile::stringsComeBackUnchanged()
{
    QFETCH(QString, value);
    QTemporaryDir dir;
    const QString path = dir.filePath("Sonavix.ini");
    TIniFile ini(path);
    // The first write creates the file; the second must rewrite that line. The result is read
    // through a new TIniFile rather than through ini.
    ini.WriteString(kApp, "StnFreq", value);
    QCOMPARE(ini.ReadString(kApp, "stnfreq", "default"), value);
    ini.WriteString(kApp, "StnFreq", value + "x"); // rewriting in place as well
    QCOMPARE(TIniFile(path).ReadString(kApp, "STNFREQ", "default"), value + "x");
}

// The file receives all 3000 characters, but a read returns only the first
// IniText::kMaxValueLength of them.
void TestIniFile::longStringsAreCutOnReading()
{
    QTemporaryDir dir;
    TIniFile ini(dir.filePath("Sonavix.ini"));
    const QString longText(3000, u'a');
    ini.WriteString(kApp, "Long", longText);
    QVERIFY(readAll(ini.FileName()).contains(longText.toLatin1()));
    QCOMPARE(ini.ReadString(kApp, "Long", {}), QString(IniText::kMaxValueLength, u'a'));
}

// Bytes read as Windows-1252 unless they form UTF-8 of a character Windows-1252 also has. A byte
// Windows-1252 leaves undefined comes back as the code point of the same number. UTF-8 that is
// broken, overlong, or for a character outside Windows-1252 is read byte by byte.
void TestIniFile::valuesKeepTheirBytes_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text");
    QTest::newRow("degree sign") << QByteArray("98.5\xB0") << QStringLiteral("98.5\u00B0");
    QTest::newRow("two accented letters") << QByteArray("\xE9\xE8") << QStringLiteral("\u00E9\u00E8");
    QTest::newRow("euro sign") << QByteArray("\x80"
                                             "9")
                               << QStringLiteral("\u20AC9");
    QTest::newRow("byte Windows leaves undefined") << QByteArray("\x81") << QStringLiteral("\u0081");
    QTest::newRow("every high byte") << QByteArray("\xFF\xA0\xC3") << QStringLiteral("\u00FF\u00A0\u00C3");
    QTest::newRow("UTF-8 of an earlier Dialmira") << QByteArray("\xE2\x82\xAC"
                                                                "9")
                                                  << QStringLiteral("\u20AC9");
    QTest::newRow("UTF-8 degree sign") << QByteArray("98.5\xC2\xB0") << QStringLiteral("98.5\u00B0");
    QTest::newRow("UTF-8 of a character Windows-1252 lacks")
        << QByteArray("\xCE\xA9") << QStringLiteral("\u00CE\u00A9");
    QTest::newRow("broken UTF-8") << QByteArray("\xE2\x82"
                                                "9")
                                  << QStringLiteral("\u00E2\u201A9");
    QTest::newRow("overlong UTF-8") << QByteArray("\xC0\xAF") << QStringLiteral("\u00C0\u00AF");
}

// What a value's bytes read as, and that saving it back leaves them alone.
void TestIniFile::valuesKeepTheirBytes()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);
    QTemporaryDir dir;
    const QString path = dir.filePath("Sonavix.ini");
    // The CRLF line ends and the key after the value show that the rest of the file survives the
    // rewrite.
    const QByteArray file = "[Application]\r\nStnFreq=" + bytes + "\r\nLeft=3\r\n";
    writeFile(path, file);
    TIniFile ini(path);
    QCOMPARE(ini.ReadString(kApp, "StnFreq", {}), text);
    // Writing back the string just read must restore the original bytes, UTF-8 ones included. The
    // Left change makes the file really rewritten around them.
    ini.WriteString(kApp, "StnFreq", ini.ReadString(kApp, "StnFreq", {}));
    ini.WriteInteger(kApp, "Left", 4);
    QCOMPARE(readAll(path), QByteArray(file).replace("Left=3", "Left=4"));
}

// A character that Windows-1252 lacks is written as '?'.
void TestIniFile::textIsWrittenInWindows1252_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("euro sign") << QStringLiteral("\u20AC9")
                               << QByteArray("\x80"
                                             "9");
    QTest::newRow("degree sign") << QStringLiteral("98.5\u00B0") << QByteArray("98.5\xB0");
    QTest::newRow("umlauts") << QStringLiteral("\u00C4\u00F6\u00DF") << QByteArray("\xC4\xF6\xDF");
    QTest::newRow("a character Windows-1252 lacks") << QStringLiteral("\u03A9 1") << QByteArray("? 1");
}

// Text replaces a value as Windows-1252, also where the file held UTF-8.
void TestIniFile::textIsWrittenInWindows1252()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, bytes);
    QTemporaryDir dir;
    const QString path = dir.filePath("Sonavix.ini");
    // The old value is UTF-8, to show a replacement value is still written as Windows-1252 rather
    // than in the file's earlier encoding.
    writeFile(path, "[Application]\nStnFreq=\xE2\x82\xAC\n");
    TIniFile(path).WriteString(kApp, "StnFreq", text);
    QCOMPARE(readAll(path), "[Application]\nStnFreq=" + bytes + "\n");
    // A value in a new section added at the end is encoded the same way.
    TIniFile(path).WriteString(kPort, "Name", text);
    QVERIFY(readAll(path).endsWith("[Port Settings]\nName=" + bytes + "\n"));
}

// Bytes returns the raw value without decoding, after trimming the blanks around it and removing a
// pair of quotes. It returns nullopt for a missing key.
void TestIniFile::bytesComeAsTheFileHoldsThem()
{
    const QByteArray file = "[Devices]\nCOM1 = /dev/x\xE9y\xC3\xA9 \nCOM2=\"virtual:/tmp/\xFF\"\n";
    const QString devices = QStringLiteral("devices");
    QCOMPARE(IniText::Bytes(file, devices, u"com1"), QByteArray("/dev/x\xE9y\xC3\xA9"));
    QCOMPARE(IniText::Bytes(file, devices, u"COM2"), QByteArray("virtual:/tmp/\xFF"));
    QCOMPARE(IniText::Bytes(file, devices, u"COM3"), std::nullopt);
}

void TestIniFile::missingFileHasNoSections()
{
    QTemporaryDir dir;
    TIniFile ini(dir.filePath("Sonavix.ini"));
    QVERIFY(!ini.SectionExists(kPort));
    QVERIFY(!ini.ValueExists(kPort, "Port"));
    QCOMPARE(ini.ReadInteger(kPort, "Port", 7), 7);
    QCOMPARE(ini.ReadBool(kPort, "DTR/DSR", true), true);
    QCOMPARE(ini.ReadString(kApp, "StnFreq", "104.7"), QStringLiteral("104.7"));
    QCOMPARE(ini.ReadSection(kApp), QStringList());
    QVERIFY(!QFile::exists(ini.FileName())); // reading creates nothing
}

// A new file stores booleans as 1 and 0 and uses LF line ends. Its mode is 0666 less the umask, as
// for a plain open with create.
void TestIniFile::newFileAndItsPermissions()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("Sonavix.ini");
    TIniFile ini(path);
    ini.WriteBool(kApp, "Dynamic PS", true);
    ini.WriteInteger(kApp, "Scroll Speed", -1000);
    ini.WriteBool(kApp, "ShowRadioText", false);
    QCOMPARE(readAll(path), QByteArray("[Application]\nDynamic PS=1\nScroll Speed=-1000\nShowRadioText=0\n"));
    QCOMPARE(ini.ReadBool(kApp, "dynamic ps", false), true);
    QCOMPARE(ini.ReadInteger(kApp, "scroll speed", 0), -1000);

    // The umask can only be read by setting it, so it is set to 0 and put straight back.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    struct stat st { };
    QCOMPARE(::stat(QFile::encodeName(path).constData(), &st), 0);
    QCOMPARE(st.st_mode & 07777, 0666 & ~mask);
    // Only the file itself remains; no temporary copy from the save is left beside it.
    QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList{"Sonavix.ini"});
}

// The save goes through the symlink: the link stays a link, and the target gets the new section
// and keeps its 0640 mode.
void TestIniFile::keepsPermissionsAndSymlinks()
{
    QTemporaryDir dir;
    const QString real = dir.filePath("real.ini");
    const QString link = dir.filePath("Sonavix.ini");
    writeFile(real, "[Devices]\nCOM1=/dev/ttyS0\n");
    QVERIFY(::chmod(QFile::encodeName(real).constData(), 0640) == 0);
    QVERIFY(QFile::link(real, link));

    TIniFile(link).WriteInteger(kPort, "Port", 1);
    QVERIFY(QFileInfo(link).isSymLink());
    QCOMPARE(readAll(real), QByteArray("[Devices]\nCOM1=/dev/ttyS0\n\n[Port Settings]\nPort=1\n"));
    struct stat st { };
    QCOMPARE(::stat(QFile::encodeName(real).constData(), &st), 0);
    QCOMPARE(st.st_mode & 07777, mode_t(0640));
}

// In a read-only folder no new file can be made, yet an existing writable file is still updated. A
// value shorter than the old one checks that the file ends where the new text ends.
void TestIniFile::readOnlyFolderWithWritableFile()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("Sonavix.ini");
    const QByteArray old = "[Port Settings]\nPort=1\nBaudRate=115200\n; a long comment to be cut off\n";
    writeFile(path, old);
    {
        // The folder is read-only only inside this block, so the listing after it runs with normal
        // permissions again.
        ReadOnly folder(dir.path());
        if (!folder.active())
            QSKIP("cannot make a folder read-only here");
        TIniFile ini(path);
        ini.WriteInteger(kPort, "BaudRate", 300); // shorter: the tail must be cut
        QCOMPARE(ini.ReadInteger(kPort, "BaudRate", 0), 300);
        QCOMPARE(readAll(path), QByteArray(old).replace("115200", "300"));
        // A new file cannot be made in such a folder.
        QVERIFY_THROWS_EXCEPTION(EIniFileException, TIniFile(dir.filePath("other.ini")).WriteInteger(kApp, "x", 1));
    }
    QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList{"Sonavix.ini"});
}

// A changed value and one equal to what the file already holds must both throw the same message
// and leave the bytes untouched. An unchanged value is refused too, not passed over.
void TestIniFile::readOnlyFileIsRefusedAndKept()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("Sonavix.ini");
    const QByteArray old = "[Port Settings]\nPort=4\n";
    writeFile(path, old);
    ReadOnly file(path);
    if (!file.active())
        QSKIP("cannot make a file read-only here (root without the immutable flag)");

    TIniFile ini(path);
    for (const QString& value : {QStringLiteral("5"), QStringLiteral("4")}) { // a changed and an unchanged value
        try {
            ini.WriteString(kPort, "Port", value);
            QFAIL("the write was not refused");
        } catch (const EIniFileException& e) {
            QCOMPARE(e.Message(), "Unable to write to " + path);
        }
        QCOMPARE(readAll(path), old);
    }
    QCOMPARE(ini.ReadInteger(kPort, "Port", 0), 4);
}

void TestIniFile::folderThatCannotExistIsRefused()
{
    // The folder is a regular file: no one, root included, can write there.
    QTemporaryDir dir;
    writeFile(dir.filePath("notafolder"), "x");
    const QString path = dir.filePath("notafolder/Sonavix.ini");
    TIniFile ini(path);
    QVERIFY(!ini.SectionExists(kPort));
    try {
        ini.WriteInteger(kPort, "Port", 1);
        QFAIL("the write was not refused");
    } catch (const EIniFileException& e) {
        QCOMPARE(e.Message(), "Unable to write to " + path);
    }
    // The regular file at the folder's path keeps its single byte.
    QCOMPARE(readAll(dir.filePath("notafolder")), QByteArray("x"));
}

void TestIniFile::missingFoldersAreMadeOnTheFirstWrite()
{
    // A per-user configuration folder, and its parent, that do not exist yet.
    QTemporaryDir dir;
    const QString folder = dir.filePath(".config/dialmira");
    TIniFile ini(folder + "/Sonavix.ini");
    QVERIFY(!ini.SectionExists(kPort));
    QVERIFY(!QFileInfo::exists(dir.filePath(".config"))); // reading makes nothing
    ini.WriteInteger(kPort, "Port", 3);
    QCOMPARE(readAll(folder + "/Sonavix.ini"), QByteArray("[Port Settings]\nPort=3\n"));
    for (const QString& made : {dir.filePath(".config"), folder}) {
        struct stat st { };
        QCOMPARE(::stat(QFile::encodeName(made).constData(), &st), 0);
        QCOMPARE(st.st_mode & 07777, mode_t(0700)); // private, whatever the umask
    }
}

// A folder at the file's path reads as having no sections, a write to it throws, and the folder is
// left where it is.
void TestIniFile::unreadableFileIsNeitherReadNorOverwritten()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("Sonavix.ini");
    QVERIFY(QDir(dir.path()).mkdir("Sonavix.ini")); // a folder where the file should be
    TIniFile ini(path);
    QVERIFY(!ini.SectionExists(kPort));
    QVERIFY_THROWS_EXCEPTION(EIniFileException, ini.WriteInteger(kPort, "Port", 1));
    QVERIFY(QFileInfo(path).isDir());
}

void TestIniFile::fullDiskKeepsTheOldFile()
{
    // A file-size limit makes writes fail the way a full disk does, for root too.
    QTemporaryDir dir;
    const QString path = dir.filePath("Sonavix.ini");
    const QByteArray old = "[Application]\nStnFreq=104.7\n";
    writeFile(path, old);

    struct rlimit saved { };
    QCOMPARE(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    // With SIGXFSZ ignored, a write past the limit fails with an error instead of killing the test
    // process.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = saved;
    // 4096 bytes holds the old file but not a value of 8000 characters.
    small.rlim_cur = 4096;
    QCOMPARE(::setrlimit(RLIMIT_FSIZE, &small), 0);
    bool refused = false;
    try {
        TIniFile(path).WriteString(kApp, "StnFreq", QString(8000, u'9'));
    } catch (const EIniFileException&) {
        refused = true;
    }
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);

    QVERIFY(refused);
    QCOMPARE(readAll(path), old);
    QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList{"Sonavix.ini"});
}

// In each of 12 rounds a forked child saves two large values in turn and reports each finished
// save down a pipe. The parent lets it finish one to four saves, then kills it. The file must then
// equal one of the two complete versions, never a mix of them or a cut-off copy.
void TestIniFile::killedSaveLeavesOldOrNewFile()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("Sonavix.ini");
    const QByteArray base = "; keep\n[Devices]\nCOM3=/dev/ttyACM0\n\n[Application]\nStnFreq=104.7\n";
    writeFile(path, base);
    // Large values keep each save busy long enough to be hit in the middle.
    const QString a(400000, u'a');
    const QString b(300000, u'b');
    // The two complete contents the file may hold, built in memory for comparison.
    const QByteArray withA = IniText::WithValue(base, kApp, u"StnFreq", a);
    const QByteArray withB = IniText::WithValue(base, kApp, u"StnFreq", b);

    for (int round = 0; round < 12; ++round) {
        int pipeFds[2];
        QCOMPARE(::pipe(pipeFds), 0);
        const pid_t child = ::fork();
        QVERIFY(child >= 0);
        // The child loops until it is killed, or calls _exit if the pipe breaks, so it never
        // returns into the test framework or its destructors.
        if (child == 0) {
            ::close(pipeFds[0]);
            TIniFile ini(path);
            for (int i = 0;; ++i) {
                ini.WriteString(kApp, "StnFreq", i % 2 ? b : a);
                if (::write(pipeFds[1], "x", 1) != 1)
                    ::_exit(1);
            }
        }
        ::close(pipeFds[1]);
        // Let the child finish a few saves, then kill it while it is in the next.
        char buf[8];
        // round % 4 puts the kill after one to four saves, so different rounds hit the child at
        // different points in a save.
        for (int seen = 0; seen < 1 + round % 4;) {
            const ssize_t got = ::read(pipeFds[0], buf, 1);
            QVERIFY(got == 1);
            seen += int(got);
        }
        ::kill(child, SIGKILL);
        int status = 0;
        ::waitpid(child, &status, 0);
        ::close(pipeFds[0]);

        const QByteArray now = readAll(path);
        QVERIFY2(now == withA || now == withB,
                 qPrintable(QStringLiteral("broken file in round %1, %2 bytes").arg(round).arg(now.size())));
        // A killed save may leave its unfinished copy behind, never in place
        // of the file; the next save removes it.
        TIniFile(path).WriteString(kApp, "StnFreq", now == withA ? a : b);
        // Saving the same value again must keep the content and clear any copy the killed save
        // left, as the listing checks.
        QCOMPARE(readAll(path), now);
        QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList{"Sonavix.ini"});
    }
}

// Leftovers must go both when a save changes the file and when the value is already there.
void TestIniFile::leftoversOfKilledSavesGo_data()
{
    QTest::addColumn<QString>("value");
    QTest::newRow("a save that changes the file") << "98.1";
    QTest::newRow("a save that changes nothing") << "104.7";
}

// Copies are named ".Sonavix.ini." and six letters or digits, and a save
// holds a lock on its copy until it is renamed: one that nobody holds is a
// leftover, one that is held belongs to a save in progress.
void TestIniFile::leftoversOfKilledSavesGo()
{
    QFETCH(QString, value);
    QTemporaryDir dir;
    const QString path = dir.filePath("Sonavix.ini");
    writeFile(path, "[Application]\nStnFreq=104.7\n");
    // Two unlocked copies that match the pattern, one half-written and one empty; both must be
    // removed.
    writeFile(dir.filePath(".Sonavix.ini.Ab3xYz"), "[Application]\nStnFreq=half a fi");
    writeFile(dir.filePath(".Sonavix.ini.000000"), "");
    // These names miss the pattern by their prefix, length, characters or missing leading dot, or
    // are the file itself, so all are kept. .Sonavix.ini.q1W2e3 does match but is locked below.
    const QStringList kept = {".Other.ini.Ab3xYz",   ".Sonavix.ini.Ab3xY",  ".Sonavix.ini.Ab3xYz7",
                              ".Sonavix.ini.bak!!!", ".Sonavix.ini.q1W2e3", "Sonavix.ini",
                              "Sonavix.ini.Ab3xYz"};
    for (const QString& name : kept)
        if (name != "Sonavix.ini")
            writeFile(dir.filePath(name), "mine");
    // A folder with a matching name is kept; only files are removed.
    QVERIFY(QDir(dir.path()).mkdir(".Sonavix.ini.Folder"));
    // A save in progress in another process holds its copy.
    QFile inProgress(dir.filePath(".Sonavix.ini.q1W2e3"));
    QVERIFY(inProgress.open(QIODevice::ReadOnly));
    // This exclusive, non-blocking flock plays the role of another process's save. It holds until
    // inProgress is closed when the test ends.
    QCOMPARE(::flock(inProgress.handle(), LOCK_EX | LOCK_NB), 0);

    TIniFile(path).WriteString(kApp, "StnFreq", value);
    QCOMPARE(TIniFile(path).ReadString(kApp, "StnFreq", {}), value);
    QStringList left = QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    QStringList expected = QStringList(kept) << ".Sonavix.ini.Folder";
    left.sort();
    expected.sort();
    QCOMPARE(left, expected);
}

QTEST_GUILESS_MAIN(TestIniFile)
#include "test_inifile.moc"

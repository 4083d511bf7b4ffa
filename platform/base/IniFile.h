#pragma once
// The settings file accessor: Windows private-profile rules on a plain file.
// Names match without regard to case; every write reaches the file at once.
//
// The file is 8-bit text (see IniText::Decode). It is read afresh for every
// operation, so an accessor caches nothing and two accessors on one file
// never disagree.
// A write changes only the one line it is about (or adds one line, or one
// section header and one line); every other byte of the file - other
// sections, unknown keys, comments, blank lines, line endings - stays as it
// was. Writes replace the file atomically (new file, sync, rename), so a
// crash or a full disk leaves either the old or the new file, never a
// broken one; a copy that a killed save left beside the file is removed by
// the next save. The first write into a folder that does not exist yet
// creates it (mode 0700, as a per-user configuration folder).

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <optional>

// The private-profile rules as pure functions on a file's bytes.
//
// Lines end in LF or CR LF; blanks (space, tab) around names and values are
// ignored. "[name]" opens a section; "key=value" is a key of the section
// above it; lines starting with ';' or '#', lines without '=' and keys
// before the first section are not keys. When a name occurs twice, the
// first one counts. A value enclosed in a pair of matching quotes (" or ')
// reads without them; the writer adds such quotes only where a value would
// otherwise not read back unchanged (blanks at either end, or quotes at
// both ends).
namespace IniText {

// Longest string a read gives back, in characters.
constexpr int kMaxValueLength = 2047;

// The file's text is 8-bit, one byte per character of Windows-1252, the
// character set of the LED fields and of the program that first wrote these
// files. Earlier versions of Dialmira wrote UTF-8 instead, so bytes that
// are well-formed UTF-8 with at least one multi-byte character, every
// character one that Windows-1252 has, read as UTF-8: 8-bit text almost
// never looks like that. Names and values are read through Decode and
// written through Encode; characters Windows-1252 lacks are written as '?'.
QString Decode(QByteArrayView bytes);
QByteArray Encode(QStringView text);

// Sections only count when they hold at least one key.
bool SectionExists(const QByteArray& text, QStringView section);
// The key names of a section, in file order, as spelled in the file.
QStringList Keys(const QByteArray& text, QStringView section);
// The value of a key (unquoted, at most kMaxValueLength characters), or
// nothing when the key is absent.
std::optional<QString> Value(const QByteArray& text, QStringView section, QStringView key);
// The value's bytes as the file holds them (unquoted, at most kMaxValueLength
// bytes), for values that are not text, such as file names.
std::optional<QByteArray> Bytes(const QByteArray& text, QStringView section, QStringView key);
// The file with the key set to value: an existing key's line is rewritten in
// place, a new key goes after the last key of its section, a new section at
// the end of the file. A key that already holds value keeps its bytes, so
// saving what was read changes nothing, however the file spelled it. Line
// breaks in value become blanks, because a value is one line.
QByteArray WithValue(const QByteArray& text, QStringView section, QStringView key, const QString& value);
} // namespace IniText

class TIniFile {
public:
    explicit TIniFile(QString fileName);
    ~TIniFile();
    TIniFile(const TIniFile&) = delete;
    TIniFile& operator=(const TIniFile&) = delete;

    const QString& FileName() const { return fileName_; }

    // A section is present only when it holds at least one key.
    bool SectionExists(const QString& section) const;
    bool ValueExists(const QString& section, const QString& key) const;
    // The key names of a section, in file order.
    QStringList ReadSection(const QString& section) const;
    // The file's bytes as read now, for several lookups (IniText) in one
    // reading; empty when the file is missing or cannot be read.
    QByteArray ReadText() const { return Load(); }

    QString ReadString(const QString& section, const QString& key, const QString& def) const;
    // The value's bytes, unchanged; nothing when the key is absent.
    std::optional<QByteArray> ReadBytes(const QString& section, const QString& key) const;
    int ReadInteger(const QString& section, const QString& key, int def) const;
    bool ReadBool(const QString& section, const QString& key, bool def) const;

    // Raise EIniFileException("Unable to write to <path>") when refused.
    void WriteString(const QString& section, const QString& key, const QString& value);
    void WriteInteger(const QString& section, const QString& key, int value);
    void WriteBool(const QString& section, const QString& key, bool value);

private:
    // The file's bytes; empty when it is missing or cannot be read.
    QByteArray Load() const;
    void Store(const QString& section, const QString& key, const QString& value);

    QString fileName_;
};

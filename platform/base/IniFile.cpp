#include "platform/base/IniFile.h"

#include "platform/base/Cp1252.h"
#include "platform/base/Errors.h"
#include "platform/base/IntegerText.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

// ---------------------------------------------------------------------------
// Pure rules on the file's bytes
// ---------------------------------------------------------------------------

namespace {

enum class Kind { Other, Section, Key };

// One line of the file. Offsets index the file's bytes; [begin, end) is the
// line without its line ending, next is where the following line starts.
struct Line {
    qsizetype begin = 0;
    qsizetype end = 0;
    qsizetype next = 0;
    Kind kind = Kind::Other;
    qsizetype nameBegin = 0, nameEnd = 0;   // section or key name, trimmed
    qsizetype equals = 0;                   // key: offset of '='
    qsizetype valueBegin = 0, valueEnd = 0; // key: value, trimmed
};

constexpr char kBom[] = "\xEF\xBB\xBF";

bool isBlank(char c) { return c == ' ' || c == '\t'; }
bool isQuote(char c) { return c == '"' || c == '\''; }

void trim(const QByteArray& text, qsizetype& b, qsizetype& e)
{
    while (b < e && isBlank(text[b]))
        ++b;
    while (e > b && isBlank(text[e - 1]))
        --e;
}

Line parseLine(const QByteArray& text, qsizetype begin, qsizetype end, qsizetype next)
{
    Line line{begin, end, next};
    qsizetype b = begin, e = end;
    trim(text, b, e);
    if (b == e || text[b] == ';' || text[b] == '#')
        return line;
    if (text[b] == '[') {
        const qsizetype close = text.lastIndexOf(']', e - 1);
        if (close <= b)
            return line;
        line.kind = Kind::Section;
        line.nameBegin = b + 1;
        line.nameEnd = close;
        trim(text, line.nameBegin, line.nameEnd);
        return line;
    }
    const qsizetype eq = text.indexOf('=', b);
    if (eq < 0 || eq >= e)
        return line;
    line.nameBegin = b;
    line.nameEnd = eq;
    trim(text, line.nameBegin, line.nameEnd);
    if (line.nameBegin == line.nameEnd)
        return line;
    line.kind = Kind::Key;
    line.equals = eq;
    line.valueBegin = eq + 1;
    line.valueEnd = e;
    trim(text, line.valueBegin, line.valueEnd);
    return line;
}

std::vector<Line> scan(const QByteArray& text)
{
    std::vector<Line> lines;
    qsizetype pos = text.startsWith(kBom) ? 3 : 0;
    while (pos < text.size()) {
        qsizetype nl = text.indexOf('\n', pos);
        const qsizetype next = nl < 0 ? text.size() : nl + 1;
        qsizetype end = nl < 0 ? text.size() : nl;
        if (end > pos && text[end - 1] == '\r')
            --end;
        lines.push_back(parseLine(text, pos, end, next));
        pos = next;
    }
    return lines;
}

QString nameOf(const QByteArray& text, const Line& line)
{
    return IniText::Decode(QByteArrayView(text).sliced(line.nameBegin, line.nameEnd - line.nameBegin));
}

bool nameIs(const QByteArray& text, const Line& line, QStringView name)
{
    return nameOf(text, line).compare(name, Qt::CaseInsensitive) == 0;
}

// A key's value as the file holds it, without a pair of enclosing quotes.
QByteArrayView valueBytes(const QByteArray& text, const Line& line)
{
    qsizetype b = line.valueBegin, e = line.valueEnd;
    if (e - b >= 2 && isQuote(text[b]) && text[e - 1] == text[b]) {
        ++b;
        --e;
    }
    return QByteArrayView(text).sliced(b, e - b);
}

// The lines of the first section with this name: [first, last) indexes the
// lines after its header; first is npos when there is no such header.
struct SectionRange {
    size_t header = SIZE_MAX;
    size_t first = 0, last = 0;
    bool found() const { return header != SIZE_MAX; }
};

SectionRange findSection(const std::vector<Line>& lines, const QByteArray& text, QStringView section)
{
    SectionRange r;
    for (size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].kind != Kind::Section)
            continue;
        if (r.found()) {
            r.last = i;
            return r;
        }
        if (nameIs(text, lines[i], section)) {
            r.header = i;
            r.first = i + 1;
        }
    }
    r.last = lines.size();
    return r;
}

const Line* findKey(const std::vector<Line>& lines, const QByteArray& text, const SectionRange& r, QStringView key)
{
    if (!r.found())
        return nullptr;
    for (size_t i = r.first; i < r.last; ++i)
        if (lines[i].kind == Kind::Key && nameIs(text, lines[i], key))
            return &lines[i];
    return nullptr;
}

QByteArray lineEnding(const QByteArray& text)
{
    const qsizetype nl = text.indexOf('\n');
    return nl > 0 && text[nl - 1] == '\r' ? QByteArrayLiteral("\r\n") : QByteArrayLiteral("\n");
}

// The value as it is put after '=': one line, quoted when blanks at its ends
// or quotes around it would otherwise be lost on reading.
QByteArray encodeValue(const QString& value)
{
    QByteArray bytes = IniText::Encode(value);
    bytes.replace('\r', ' ').replace('\n', ' ');
    const bool needsQuotes = !bytes.isEmpty() &&
        (isBlank(bytes.front()) || isBlank(bytes.back()) ||
         (bytes.size() >= 2 && isQuote(bytes.front()) && bytes.back() == bytes.front()));
    return needsQuotes ? '"' + bytes + '"' : bytes;
}

// What must come before new text inserted at `at` so that it starts a line
// of its own: nothing after a LF; the LF that completes a bare CR (the last
// line of a file may end in one, and a second CR would join the value);
// otherwise a whole line ending.
QByteArray lineBreakBefore(const QByteArray& text, qsizetype at, const QByteArray& eol)
{
    if (at == 0 || text[at - 1] == '\n')
        return {};
    return text[at - 1] == '\r' ? QByteArrayLiteral("\n") : eol;
}

// The bytes of a key's value as the file holds them, if the key is there.
std::optional<QByteArrayView> storedValue(const QByteArray& text, QStringView section, QStringView key)
{
    const auto lines = scan(text);
    const Line* line = findKey(lines, text, findSection(lines, text, section), key);
    if (!line)
        return std::nullopt;
    return valueBytes(text, *line);
}
} // namespace

namespace IniText {

QString Decode(QByteArrayView bytes)
{
    if (std::any_of(bytes.begin(), bytes.end(), [](char c) { return uchar(c) >= 0x80; })) {
        QStringDecoder utf8(QStringDecoder::Utf8,
                            QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
        const QString text = utf8(bytes);
        if (!utf8.hasError() && std::all_of(text.begin(), text.end(), Cp1252::Contains))
            return text;
    }
    return Cp1252::ToUnicode(bytes);
}

QByteArray Encode(QStringView text) { return Cp1252::FromUnicode(text); }

bool SectionExists(const QByteArray& text, QStringView section)
{
    const auto lines = scan(text);
    const SectionRange r = findSection(lines, text, section);
    if (!r.found())
        return false;
    for (size_t i = r.first; i < r.last; ++i)
        if (lines[i].kind == Kind::Key)
            return true;
    return false;
}

QStringList Keys(const QByteArray& text, QStringView section)
{
    const auto lines = scan(text);
    const SectionRange r = findSection(lines, text, section);
    QStringList keys;
    if (r.found())
        for (size_t i = r.first; i < r.last; ++i)
            if (lines[i].kind == Kind::Key)
                keys << nameOf(text, lines[i]);
    return keys;
}

std::optional<QString> Value(const QByteArray& text, QStringView section, QStringView key)
{
    const std::optional<QByteArrayView> bytes = storedValue(text, section, key);
    if (!bytes)
        return std::nullopt;
    QString value = Decode(*bytes);
    value.truncate(kMaxValueLength); // no pair to cut: Windows-1252 has no surrogates
    return value;
}

std::optional<QByteArray> Bytes(const QByteArray& text, QStringView section, QStringView key)
{
    const std::optional<QByteArrayView> bytes = storedValue(text, section, key);
    if (!bytes)
        return std::nullopt;
    return bytes->first(std::min<qsizetype>(bytes->size(), kMaxValueLength)).toByteArray();
}

QByteArray WithValue(const QByteArray& text, QStringView section, QStringView key, const QString& value)
{
    const auto lines = scan(text);
    const QByteArray eol = lineEnding(text);
    const QByteArray encoded = encodeValue(value);
    const SectionRange r = findSection(lines, text, section);

    if (const Line* line = findKey(lines, text, r, key)) {
        if (Decode(valueBytes(text, *line)) == value)
            return text;
        // Keep the key as the file spells it, and the blanks after '='.
        const qsizetype keep = line->valueBegin < line->valueEnd ? line->valueBegin : line->equals + 1;
        return text.left(keep) + encoded + text.mid(line->end);
    }

    const QByteArray newLine = Encode(key) + '=' + encoded + eol;
    if (r.found()) {
        size_t after = r.header;
        for (size_t i = r.first; i < r.last; ++i)
            if (lines[i].kind == Kind::Key)
                after = i;
        const Line& prev = lines[after];
        return text.left(prev.next) + lineBreakBefore(text, prev.next, eol) + newLine + text.mid(prev.next);
    }

    QByteArray result = text + lineBreakBefore(text, text.size(), eol);
    if (!lines.empty() && lines.back().begin != lines.back().end)
        result += eol; // a blank line between the last section and the new one
    return result + '[' + Encode(section) + ']' + eol + newLine;
}

} // namespace IniText

// ---------------------------------------------------------------------------
// The file
// ---------------------------------------------------------------------------

namespace {

// A settings file is a few hundred bytes; anything beyond this is not one,
// and is neither read nor rewritten.
constexpr qsizetype kMaxFileSize = 16 * 1024 * 1024;

enum class FileState { Missing, Read, Unreadable };

struct FileContent {
    FileState state = FileState::Missing;
    QByteArray bytes;
};

FileContent readFile(const QByteArray& path)
{
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return {errno == ENOENT || errno == ENOTDIR ? FileState::Missing : FileState::Unreadable, {}};
    FileContent content{FileState::Read, {}};
    struct stat st { };
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > kMaxFileSize) {
        ::close(fd);
        return {FileState::Unreadable, {}};
    }
    char buf[16384];
    for (;;) {
        const ssize_t got = ::read(fd, buf, sizeof buf);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0 || content.bytes.size() + got > kMaxFileSize) {
            content = {FileState::Unreadable, {}};
            break;
        }
        if (got == 0)
            break;
        content.bytes.append(buf, got);
    }
    ::close(fd);
    return content;
}

bool writeAll(int fd, const QByteArray& data)
{
    qsizetype done = 0;
    while (done < data.size()) {
        const ssize_t put = ::write(fd, data.constData() + done, data.size() - done);
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0)
            return false;
        done += put;
    }
    return true;
}

mode_t newFileMode()
{
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

void syncFolder(const QByteArray& folder)
{
    const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

// Used only when the folder refuses new files: the old content is
// overwritten from the start, so this is the one path that is not atomic.
bool rewriteInPlace(const QByteArray& path, const QByteArray& data)
{
    const int fd = ::open(path.constData(), O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    bool ok = writeAll(fd, data) && ::ftruncate(fd, data.size()) == 0 && ::fsync(fd) == 0;
    ok = ::close(fd) == 0 && ok;
    return ok;
}

// Where a file lives: the folder to open, and the path's part up to and
// including its last slash (empty for a bare name).
struct PathParts {
    QByteArray folder;
    QByteArray lead;
    QByteArray name;
};

PathParts splitPath(const QByteArray& path)
{
    const qsizetype slash = path.lastIndexOf('/');
    if (slash < 0)
        return {QByteArray("."), QByteArray(), path};
    return {slash == 0 ? QByteArray("/") : path.left(slash), path.left(slash + 1), path.mid(slash + 1)};
}

// A save writes its copy beside the file as ".NAME.XXXXXX" (mkostemp puts
// six letters or digits in place of the Xs) and holds a lock on it until the
// copy has been renamed over the file. A copy that no one holds is what a
// killed save left behind.
QByteArray copyPrefix(const QByteArray& name) { return '.' + name + '.'; }

bool isCopyName(QByteArrayView entry, const QByteArray& prefix)
{
    const auto letterOrDigit = [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    };
    return entry.size() == prefix.size() + 6 && entry.startsWith(prefix) &&
        std::all_of(entry.begin() + prefix.size(), entry.end(), letterOrDigit);
}

void removeLeftoverCopies(const QByteArray& path)
{
    const PathParts parts = splitPath(path);
    DIR* dir = ::opendir(parts.folder.constData());
    if (!dir)
        return;
    const QByteArray prefix = copyPrefix(parts.name);
    while (const dirent* entry = ::readdir(dir)) {
        if (!isCopyName(entry->d_name, prefix))
            continue;
        const int fd = ::openat(::dirfd(dir), entry->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            continue;
        struct stat st { };
        if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0)
            ::unlinkat(::dirfd(dir), entry->d_name, 0);
        ::close(fd);
    }
    ::closedir(dir);
}

// Creates the copy from the template (which gets its final name) and locks
// it; -1 with errno when the folder refuses.
int createCopy(QByteArray& temp)
{
    const QByteArray pattern = temp;
    for (int attempt = 0; attempt < 8; ++attempt) {
        temp = pattern;
        const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
        if (fd < 0)
            return -1;
        // Another save may have taken the copy for a leftover before it was
        // locked; on a file system without locks nobody removes it.
        (void)::flock(fd, LOCK_EX);
        struct stat st { };
        if (::fstat(fd, &st) == 0 && st.st_nlink > 0)
            return fd;
        ::close(fd);
    }
    errno = EAGAIN;
    return -1;
}

// Puts data in place of the file at path so that the file is at every
// moment either wholly old or wholly new: a complete copy is written beside
// it, synced, and renamed over it. The file keeps its permissions and owner.
bool replaceFile(const QByteArray& path, const QByteArray& data)
{
    struct stat old { };
    const bool existed = ::stat(path.constData(), &old) == 0;
    if (existed && !S_ISREG(old.st_mode))
        return false;

    const PathParts parts = splitPath(path);
    QByteArray temp = parts.lead + copyPrefix(parts.name) + "XXXXXX";
    const int fd = createCopy(temp);
    if (fd < 0) {
        const bool folderReadOnly = errno == EACCES || errno == EPERM || errno == EROFS;
        return existed && folderReadOnly && rewriteInPlace(path, data);
    }

    bool ok = writeAll(fd, data);
    if (ok && existed && (old.st_uid != ::geteuid() || old.st_gid != ::getegid()))
        (void)!::fchown(fd, old.st_uid, old.st_gid); // only root may; others keep their own
    ok = ok && ::fchmod(fd, existed ? old.st_mode & 07777 : newFileMode()) == 0;
    ok = ok && ::fsync(fd) == 0;
    // Renamed while still open, so that the lock holds until then.
    ok = ok && ::rename(temp.constData(), path.constData()) == 0;
    ok = ::close(fd) == 0 && ok;
    if (!ok) {
        ::unlink(temp.constData());
        return false;
    }
    syncFolder(parts.folder);
    return true;
}

// Creates a missing folder and its missing parents, private to the user as
// configuration folders are. A file in the way fails, for root too.
bool makeFolders(const QByteArray& folder)
{
    struct stat st { };
    if (::stat(folder.constData(), &st) == 0)
        return S_ISDIR(st.st_mode);
    if (errno != ENOENT)
        return false;
    const qsizetype slash = folder.lastIndexOf('/');
    if (slash > 0 && !makeFolders(folder.left(slash)))
        return false;
    return ::mkdir(folder.constData(), 0700) == 0 || errno == EEXIST;
}

} // namespace

TIniFile::TIniFile(QString fileName) : fileName_(std::move(fileName)) { }
TIniFile::~TIniFile() = default;

QByteArray TIniFile::Load() const { return readFile(QFile::encodeName(fileName_)).bytes; }

bool TIniFile::SectionExists(const QString& section) const { return IniText::SectionExists(Load(), section); }

bool TIniFile::ValueExists(const QString& section, const QString& key) const
{
    return IniText::Value(Load(), section, key).has_value();
}

QStringList TIniFile::ReadSection(const QString& section) const { return IniText::Keys(Load(), section); }

QString TIniFile::ReadString(const QString& section, const QString& key, const QString& def) const
{
    return IniText::Value(Load(), section, key).value_or(def);
}

std::optional<QByteArray> TIniFile::ReadBytes(const QString& section, const QString& key) const
{
    return IniText::Bytes(Load(), section, key);
}

int TIniFile::ReadInteger(const QString& section, const QString& key, int def) const
{
    const auto text = IniText::Value(Load(), section, key);
    return text ? ParseInteger(*text).value_or(def) : def;
}

bool TIniFile::ReadBool(const QString& section, const QString& key, bool def) const
{
    return ReadInteger(section, key, def ? 1 : 0) != 0;
}

void TIniFile::WriteString(const QString& section, const QString& key, const QString& value)
{
    Store(section, key, value);
}

void TIniFile::WriteInteger(const QString& section, const QString& key, int value)
{
    Store(section, key, QString::number(value));
}

void TIniFile::WriteBool(const QString& section, const QString& key, bool value)
{
    Store(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

void TIniFile::Store(const QString& section, const QString& key, const QString& value)
{
    const QString fullPath = QFileInfo(fileName_).absoluteFilePath();
    const auto refused = [&] { return EIniFileException(QStringLiteral("Unable to write to %1").arg(fullPath)); };

    // Write through a symbolic link to the file it names, not over the link.
    const QString target = QFileInfo::exists(fullPath) ? QFileInfo(fullPath).canonicalFilePath() : fullPath;
    const QByteArray path = QFile::encodeName(target);
    const FileContent current = readFile(path);
    // A file we cannot read would lose everything else in it on rewriting.
    if (current.state == FileState::Unreadable)
        throw refused();
    // A read-only file stays untouched, even though its folder would let a
    // new file be renamed over it.
    if (current.state == FileState::Read && ::access(path.constData(), W_OK) != 0)
        throw refused();

    removeLeftoverCopies(path);
    const QByteArray next = IniText::WithValue(current.bytes, section, key, value);
    if (current.state == FileState::Read && next == current.bytes)
        return; // already there, and the file is writable
    // The first save into a per-user folder creates it.
    if (current.state == FileState::Missing && !makeFolders(QFile::encodeName(QFileInfo(target).path())))
        throw refused();
    if (!replaceFile(path, next))
        throw refused();
}

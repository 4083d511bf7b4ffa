#include "platform/help/ChmFile.h"

#include "platform/base/Errors.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QStringDecoder>
#include <chm_lib.h>

namespace {
// Help files built elsewhere are usually in the Windows ANSI code page;
// ours are plain ASCII. UTF-8 is tried first so that either reads well.
QString decodeText(const QByteArray& bytes)
{
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(bytes);
    if (!utf8.hasError())
        return text;
    return QString::fromLatin1(bytes);
}

QString normalised(const QString& objectPath) { return objectPath.startsWith(u'/') ? objectPath : u'/' + objectPath; }
} // namespace

void TChmFile::Closer::operator()(chmFile* h) const
{
    if (h)
        chm_close(h);
}

TChmFile::TChmFile(const QString& path)
{
    const QFileInfo info(path);
    if (!info.exists())
        throw Exception(QStringLiteral("The help file \"%1\" was not found.").arg(path));
    if (!info.isFile() || !info.isReadable())
        throw Exception(QStringLiteral("The help file \"%1\" cannot be read.").arg(path));
    handle_.reset(chm_open(QFile::encodeName(path).constData()));
    if (!handle_)
        throw Exception(
            QStringLiteral("The help file \"%1\" cannot be read: it is not a compiled help file.").arg(path));
    ReadSystemHeader();
    if (contents_.isEmpty() || !Contains(contents_))
        throw Exception(QStringLiteral("The help file \"%1\" cannot be read: it has no table of contents.").arg(path));
}

TChmFile::~TChmFile() = default;

bool TChmFile::Contains(const QString& objectPath) const
{
    chmUnitInfo unit{};
    return chm_resolve_object(handle_.get(), normalised(objectPath).toUtf8().constData(), &unit) == CHM_RESOLVE_SUCCESS;
}

QByteArray TChmFile::Read(const QString& objectPath) const
{
    chmUnitInfo unit{};
    if (chm_resolve_object(handle_.get(), normalised(objectPath).toUtf8().constData(), &unit) != CHM_RESOLVE_SUCCESS)
        return {};
    // Help pages are small; refuse absurd sizes from a damaged file.
    constexpr LONGUINT64 kMaxObject = 64u << 20;
    if (unit.length == 0 || unit.length > kMaxObject)
        return {};
    QByteArray bytes(qsizetype(unit.length), Qt::Uninitialized);
    const LONGINT64 got = chm_retrieve_object(handle_.get(), &unit, reinterpret_cast<unsigned char*>(bytes.data()), 0,
                                              LONGINT64(unit.length));
    if (got <= 0)
        return {};
    bytes.truncate(qsizetype(got));
    return bytes;
}

void TChmFile::ReadSystemHeader()
{
    // #SYSTEM: a version dword, then records of (code, length, data) with
    // 16-bit little-endian code and length. Code 0 names the contents file,
    // 2 the default topic, 3 the title.
    const QByteArray sys = Read(QStringLiteral("/#SYSTEM"));
    auto u16 = [&sys](qsizetype at) { return int(uchar(sys[at])) | int(uchar(sys[at + 1])) << 8; };
    for (qsizetype at = 4; at + 4 <= sys.size();) {
        const int code = u16(at);
        const int length = u16(at + 2);
        at += 4;
        if (at + length > sys.size())
            break;
        QByteArray data = sys.mid(at, length);
        const qsizetype nul = data.indexOf('\0');
        if (nul >= 0)
            data.truncate(nul);
        const QString text = decodeText(data);
        if (code == 0 && !text.isEmpty())
            contents_ = normalised(text);
        else if (code == 2 && !text.isEmpty())
            defaultTopic_ = normalised(text);
        else if (code == 3)
            title_ = text;
        at += length;
    }
    if (contents_.isEmpty() || !Contains(contents_))
        contents_ = FindBySuffix(QStringLiteral(".hhc"));
    if (defaultTopic_.isEmpty()) {
        const QList<TSitemapEntry> toc = ParseSitemap(decodeText(Read(contents_)));
        if (!toc.isEmpty())
            defaultTopic_ = normalised(toc.first().local);
    }
}

QString TChmFile::FindBySuffix(const QString& suffix) const
{
    struct Search {
        QByteArray suffix;
        QString found;
    } search{suffix.toUtf8().toLower(), {}};
    chm_enumerate(
        handle_.get(), CHM_ENUMERATE_NORMAL | CHM_ENUMERATE_FILES,
        [](chmFile*, chmUnitInfo* unit, void* context) -> int {
            auto* s = static_cast<Search*>(context);
            if (QByteArray(unit->path).toLower().endsWith(s->suffix)) {
                s->found = QString::fromUtf8(unit->path);
                return CHM_ENUMERATOR_SUCCESS;
            }
            return CHM_ENUMERATOR_CONTINUE;
        },
        &search);
    return search.found;
}

QList<TSitemapEntry> ParseSitemap(const QString& html)
{
    // Walk the tags in order. Each <UL> starts a list of its own; its </UL>
    // hangs that list under the last entry of the list around it. Each
    // <OBJECT type="text/sitemap"> adds an entry that its <param> tags name.
    static const QRegularExpression tag(QStringLiteral(R"(<\s*(/?)\s*(ul|object|param)\b([^>]*)>)"),
                                        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression attr(QStringLiteral(R"re((\w+)\s*=\s*(?:"([^"]*)"|'([^']*)'|([^\s>]+)))re"));
    QList<QList<TSitemapEntry>> open{{}};
    bool inObject = false;

    for (auto it = tag.globalMatch(html); it.hasNext();) {
        const auto m = it.next();
        const bool closing = !m.captured(1).isEmpty();
        const QString name = m.captured(2).toLower();
        QHash<QString, QString> attrs;
        for (auto a = attr.globalMatch(m.captured(3)); a.hasNext();) {
            const auto am = a.next();
            const int which = !am.captured(2).isNull() ? 2 : !am.captured(3).isNull() ? 3 : 4;
            attrs.insert(am.captured(1).toLower(), am.captured(which));
        }
        if (name == QLatin1String("ul")) {
            if (!closing) {
                open.append(QList<TSitemapEntry>());
            } else if (open.size() > 1) {
                QList<TSitemapEntry> list = open.takeLast();
                QList<TSitemapEntry>& outer = open.last();
                if (outer.isEmpty())
                    outer.append(list); // a list with nothing above it joins the outer one
                else
                    outer.last().children.append(list);
            }
            inObject = false;
        } else if (name == QLatin1String("object")) {
            inObject = !closing &&
                attrs.value(QStringLiteral("type")).compare(QLatin1String("text/sitemap"), Qt::CaseInsensitive) == 0;
            if (inObject)
                open.last().append(TSitemapEntry{});
        } else if (inObject) { // <param>
            TSitemapEntry& entry = open.last().last();
            const QString key = attrs.value(QStringLiteral("name")).toLower();
            if (key == QLatin1String("name") && entry.name.isEmpty())
                entry.name = attrs.value(QStringLiteral("value"));
            else if (key == QLatin1String("local") && entry.local.isEmpty())
                entry.local = attrs.value(QStringLiteral("value"));
        }
    }
    // Unclosed lists (loose HTML) fold back into their parents.
    while (open.size() > 1) {
        QList<TSitemapEntry> list = open.takeLast();
        if (open.last().isEmpty())
            open.last().append(list);
        else
            open.last().last().children.append(list);
    }
    return open.first();
}

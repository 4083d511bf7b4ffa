#pragma once
// Read access to a compiled HTML help file (.chm) through chmlib, and the
// parser of its sitemap files (the .hhc contents and .hhk index).

#include <QByteArray>
#include <QList>
#include <QString>
#include <memory>

struct chmFile;

// One entry of a sitemap: a topic name, the page it opens (may be empty for
// a heading) and the entries under it.
struct TSitemapEntry {
    QString name;
    QString local;
    QList<TSitemapEntry> children;
};

// Parses the <UL>/<LI>/<OBJECT type="text/sitemap"> structure of a .hhc or
// .hhk file. Tolerant of the loose HTML these files are written in.
QList<TSitemapEntry> ParseSitemap(const QString& html);

class TChmFile {
public:
    // Opens the file; raises an Exception naming the path when it is
    // missing or is not a readable help file.
    explicit TChmFile(const QString& path);
    ~TChmFile();
    TChmFile(const TChmFile&) = delete;
    TChmFile& operator=(const TChmFile&) = delete;

    // Whether the archive holds an object ("/index.html").
    bool Contains(const QString& objectPath) const;
    // The bytes of an object; empty when it is not there.
    QByteArray Read(const QString& objectPath) const;

    // From the file's #SYSTEM header, with fallbacks for files that lack it.
    QString Title() const { return title_; }
    QString ContentsFile() const { return contents_; }     // "/Sonavix.hhc"
    QString DefaultTopic() const { return defaultTopic_; } // "/index.html"

private:
    void ReadSystemHeader();
    QString FindBySuffix(const QString& suffix) const;

    struct Closer {
        void operator()(chmFile* h) const;
    };
    std::unique_ptr<chmFile, Closer> handle_;
    QString title_;
    QString contents_;
    QString defaultTopic_;
};

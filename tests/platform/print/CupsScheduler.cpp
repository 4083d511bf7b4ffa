#include "CupsScheduler.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QThread>

#include <csignal>
#include <cups/cups.h>
#include <grp.h>
#include <pwd.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {
bool writeText(const QString& path, const QString& text)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(text.toUtf8()) == text.toUtf8().size();
}

// The scheduler's own users (filters run as "lp") must reach its folders.
void openUp(const QString& path, mode_t mode, bool groupLp)
{
    const QByteArray p = QFile::encodeName(path);
    ::chmod(p.constData(), mode);
    if (groupLp)
        if (const group* lp = getgrnam("lp")) [[maybe_unused]]
            int ignored = ::chown(p.constData(), uid_t(-1), lp->gr_gid);
}

int countJobs(int which)
{
    cups_job_t* jobs = nullptr;
    const int n = cupsGetJobs2(CUPS_HTTP_DEFAULT, &jobs, nullptr, 0, which);
    cupsFreeJobs(n, jobs);
    return n;
}
} // namespace

TCupsScheduler::TCupsScheduler()
{
    socket_ = dir_.filePath(QStringLiteral("cups.sock"));
    qputenv("CUPS_SERVER", QFile::encodeName(socket_));
    // A user's own default printer must not win over the scheduler's.
    qunsetenv("PRINTER");
    qunsetenv("LPDEST");
}

TCupsScheduler::~TCupsScheduler()
{
    if (cupsd_.state() != QProcess::NotRunning) {
        cupsd_.terminate();
        if (!cupsd_.waitForFinished(5000))
            cupsd_.kill(), cupsd_.waitForFinished(2000);
    }
}

bool TCupsScheduler::Start()
{
    if (!dir_.isValid())
        return error_ = QStringLiteral("no temporary folder"), false;
    if (geteuid() != 0)
        return error_ = QStringLiteral("the CUPS-PDF backend runs only under a scheduler started by root"), false;
    const QString d = dir_.path();
    for (const char* sub : {"spool", "cache", "state", "tmp", "log", "ppd"})
        QDir(d).mkpath(QString::fromLatin1(sub));
    openUp(d, 0755, true);
    openUp(d + QStringLiteral("/spool"), 0710, true);
    openUp(d + QStringLiteral("/cache"), 0775, true);
    openUp(d + QStringLiteral("/state"), 0755, true);
    openUp(d + QStringLiteral("/tmp"), 01777, false);
    openUp(d + QStringLiteral("/log"), 0755, false);
    openUp(d + QStringLiteral("/ppd"), 0755, true);

    const QString conf = QStringLiteral("Listen %1\nLogLevel warn\nWebInterface No\nBrowsing No\n"
                                        "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
                                        "<Policy default>\n  JobPrivateAccess default\n  JobPrivateValues default\n"
                                        "  SubscriptionPrivateAccess default\n  SubscriptionPrivateValues default\n"
                                        "  <Limit All>\n    Order deny,allow\n  </Limit>\n</Policy>\n")
                             .arg(socket_);
    const QString files =
        QStringLiteral("ServerRoot %1\nRequestRoot %1/spool\nCacheDir %1/cache\nStateDir %1/state\nTempDir %1/tmp\n"
                       "ServerBin /usr/lib/cups\nDataDir /usr/share/cups\nErrorLog %1/log/error_log\n"
                       "AccessLog %1/log/access_log\nPageLog %1/log/page_log\nSystemGroup root\nSandboxing Relaxed\n")
            .arg(d);
    if (!writeText(d + QStringLiteral("/cupsd.conf"), conf) ||
        !writeText(d + QStringLiteral("/cups-files.conf"), files))
        return error_ = QStringLiteral("cannot write the scheduler's configuration"), false;

    cupsd_.setProcessChannelMode(QProcess::MergedChannels);
    // Ends with this process, even when a test crashes.
    cupsd_.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
    cupsd_.start(QStringLiteral("/usr/sbin/cupsd"),
                 {QStringLiteral("-f"), QStringLiteral("-c"), d + QStringLiteral("/cupsd.conf"), QStringLiteral("-s"),
                  d + QStringLiteral("/cups-files.conf")});
    if (!cupsd_.waitForStarted(5000))
        return error_ = QStringLiteral("cupsd does not start: ") + cupsd_.errorString(), false;
    // Ready when its socket takes connections; it gives up on a bad start.
    const QDeadlineTimer deadline(15000);
    while (!SocketAccepts()) {
        if (cupsd_.state() == QProcess::NotRunning || deadline.hasExpired())
            return error_ = QStringLiteral("cupsd did not come up: ") + QString::fromLocal8Bit(cupsd_.readAll()), false;
        cupsd_.waitForFinished(50); // returns early only if it exits
    }
    return true;
}

bool TCupsScheduler::SocketAccepts() const
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    const QByteArray path = QFile::encodeName(socket_);
    qstrncpy(addr.sun_path, path.constData(), sizeof addr.sun_path);
    const bool ok = ::connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) == 0;
    ::close(fd);
    return ok;
}

bool TCupsScheduler::Admin(const QStringList& args)
{
    QProcess lpadmin;
    lpadmin.setProcessChannelMode(QProcess::MergedChannels);
    lpadmin.start(QStringLiteral("lpadmin"), args);
    if (!lpadmin.waitForFinished(20000) || lpadmin.exitCode() != 0) {
        error_ = QStringLiteral("lpadmin %1: %2").arg(args.join(u' '), QString::fromLocal8Bit(lpadmin.readAll()));
        return false;
    }
    return true;
}

bool TCupsScheduler::AddPdfPrinter()
{
    // CUPS-PDF takes PostScript; converted by pdftocairo, the text of the
    // pages stays readable in the PDF that comes out.
    return Admin({QStringLiteral("-p"), QStringLiteral("DialmiraPDF"), QStringLiteral("-E"), QStringLiteral("-v"),
                  QStringLiteral("cups-pdf:/"), QStringLiteral("-P"),
                  QStringLiteral("/usr/share/ppd/cups-pdf/CUPS-PDF_opt.ppd"), QStringLiteral("-o"),
                  QStringLiteral("pdftops-renderer-default=pdftocairo")}) &&
        Admin({QStringLiteral("-d"), QStringLiteral("DialmiraPDF")});
}

bool TCupsScheduler::SetDefaultPaper(const QString& pageSize)
{
    return Admin({QStringLiteral("-p"), QStringLiteral("DialmiraPDF"), QStringLiteral("-o"),
                  QStringLiteral("PageSize=") + pageSize});
}

bool TCupsScheduler::RemovePrinters() { return Admin({QStringLiteral("-x"), QStringLiteral("DialmiraPDF")}); }

int TCupsScheduler::ActiveJobs() const { return countJobs(CUPS_WHICHJOBS_ACTIVE); }
int TCupsScheduler::AllJobs() const { return countJobs(CUPS_WHICHJOBS_ALL); }

QString TCupsScheduler::PdfOutputFolder()
{
    QString out = QStringLiteral("${HOME}/PDF");
    QFile conf(QStringLiteral("/etc/cups/cups-pdf.conf"));
    if (conf.open(QIODevice::ReadOnly)) {
        static const QRegularExpression key(QStringLiteral("^Out\\s+(.+)$"), QRegularExpression::MultilineOption);
        const QRegularExpressionMatch m = key.match(QString::fromUtf8(conf.readAll()));
        if (m.hasMatch())
            out = m.captured(1).trimmed();
    }
    const passwd* me = getpwuid(geteuid());
    out.replace(QStringLiteral("${HOME}"), me ? QString::fromLocal8Bit(me->pw_dir) : QDir::homePath());
    out.replace(QStringLiteral("${USER}"), me ? QString::fromLocal8Bit(me->pw_name) : QString());
    return out;
}

QStringList TCupsScheduler::PdfFiles()
{
    QStringList files;
    const QDir dir(PdfOutputFolder());
    for (const QString& name : dir.entryList({QStringLiteral("*.pdf")}, QDir::Files))
        files << dir.filePath(name);
    return files;
}

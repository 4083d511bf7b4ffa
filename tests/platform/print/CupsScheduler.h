#pragma once
// A private CUPS scheduler for print tests: its own configuration, spool
// and socket in a temporary folder, with a CUPS-PDF queue on request.
// Create it before QApplication so that every CUPS client of the process
// talks to it.

#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

class TCupsScheduler {
public:
    TCupsScheduler(); // points CUPS_SERVER at the private socket
    ~TCupsScheduler();

    // Starts cupsd; false with Error() when it cannot run here.
    bool Start();
    // Adds the queue "DialmiraPDF" (CUPS-PDF) and makes it the default.
    bool AddPdfPrinter();
    // Sets the queue's default paper ("A4", "Letter", "A5").
    bool SetDefaultPaper(const QString& pageSize);
    bool RemovePrinters();
    const QString& Error() const { return error_; }

    // Jobs not yet completed, cancelled or aborted.
    int ActiveJobs() const;
    // Jobs of any state the scheduler knows of.
    int AllJobs() const;
    // Where CUPS-PDF writes this user's files, and the PDFs there now.
    static QString PdfOutputFolder();
    static QStringList PdfFiles();

private:
    bool Admin(const QStringList& args);
    bool SocketAccepts() const;

    QTemporaryDir dir_;
    QString socket_;
    QProcess cupsd_;
    QString error_;
};

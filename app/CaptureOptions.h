#pragma once
// What --capture, --replay and --groups-out ask of one run: the files
// opened before the window exists, so that one that cannot be opened stops
// the program at once, then handed to the main window with their reports
// wired up.

#include <QString>

#include <memory>

class TCaptureWriter;
class TReplaySource;
class TfrmMain;
struct TCommandLine;

// The mistake of naming one file for both --capture and --replay, or for
// --groups-out and either (by one name, two names or a link), found before
// the display is looked for: turns the command line into a refusal. A file
// that is not there yet counts by its name.
void RefuseOneFileForBoth(TCommandLine& commandLine);

// Whether two names name one file (by one name, two names or a link); a
// file that is not there yet counts by its name.
bool SameCaptureFile(const QString& a, const QString& b);

class TCaptureSession {
public:
    TCaptureSession();
    ~TCaptureSession();
    TCaptureSession(const TCaptureSession&) = delete;
    TCaptureSession& operator=(const TCaptureSession&) = delete;

    // Opens the files the command line names. Returns 0 when all are open;
    // otherwise says why on standard error and returns the exit status: 1
    // for a file that cannot be opened, 2 for one file named by both options.
    int Open(const TCommandLine& commandLine);

    // The window records every line handed over from now on, and every
    // group its encoder model sends.
    void StartCapture(TfrmMain& window);
    // The window is fed the captured lines, beginning when the event loop runs.
    void StartReplay(TfrmMain& window);

private:
    std::unique_ptr<TCaptureWriter> writer_;
    std::unique_ptr<TCaptureWriter> groupsOut_;
    std::unique_ptr<TReplaySource> reader_;
    bool groupLog_ = false; // the replay file is a log of bare group lines
    QString replayFile_;
    double speed_ = 1.0;
};

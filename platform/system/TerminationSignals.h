#pragma once
// SIGTERM, SIGINT and SIGHUP as requests to stop: a logout, a kill or Ctrl+C
// in the starting terminal asks the program to close as the user would,
// not to vanish. The handler only writes the signal's number into a pipe;
// the event loop reads it and emits StopRequested, once. From the first
// such signal on, another one ends the program at once, as its default
// action would, after the last words (platform/base/LastWords.h): a stop
// that is stuck or slow is not waited for, and loses nothing that can be
// saved without it. A signal that was ignored when the program started
// (nohup, a background job of a script) stays ignored. One instance per
// process.

#include <QObject>

class QSocketNotifier;

class TTerminationSignals : public QObject {
    Q_OBJECT
public:
    explicit TTerminationSignals(QObject* parent = nullptr);
    // Puts the actions the signals had before back in place.
    ~TTerminationSignals() override;
    TTerminationSignals(const TTerminationSignals&) = delete;
    TTerminationSignals& operator=(const TTerminationSignals&) = delete;

    // The signal that asked to stop; 0 while none has.
    int Received() const { return received_; }
    // Ends the process as the received signal would have ended it, so that
    // whoever started it sees it stopped by that signal (a shell shows
    // 128 + the signal's number). Returns at once when no signal asked to stop.
    void EndAsReceived() const;

signals:
    void StopRequested(int signal);

private:
    void OnPipeReadable();

    QSocketNotifier* notifier_ = nullptr;
    int received_ = 0;
};

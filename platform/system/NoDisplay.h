#pragma once
// Without a display to show windows on, Qt gives up inside the
// application object's constructor: it prints its reasons and aborts. While
// a TNoDisplayGuard lives, Qt's messages are held back; should Qt give up,
// the program prints one line saying what is missing, or Qt's own messages
// when the display was not the reason, and ends with exit status 1. Once
// the guard goes, the messages held back are passed on as Qt would have
// printed them. One guard at a time, around the application's construction.

#include <QString>
#include <QStringList>

// The one line for a start that failed for want of a display; empty when
// Qt's messages show another reason. qtMessages are Qt's texts in order,
// its last word included; display and waylandDisplay the values of DISPLAY
// and WAYLAND_DISPLAY.
QString NoDisplayMessage(const QStringList& qtMessages, const QString& display, const QString& waylandDisplay);

// Exit status of a start that found no display.
constexpr int NoDisplayExitStatus = 1;

class TNoDisplayGuard {
public:
    TNoDisplayGuard();
    ~TNoDisplayGuard();
    TNoDisplayGuard(const TNoDisplayGuard&) = delete;
    TNoDisplayGuard& operator=(const TNoDisplayGuard&) = delete;
};

#pragma once
// Runs an opening in a child process that runs as nobody (as the user it
// is, when not root) and returns the message it failed with, or "opened":
// how a user without privileges sees a refused device or port.
#include "platform/base/Errors.h"

#include <QByteArray>
#include <QString>

#include <functional>

#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

inline QString SayAsNobody(const std::function<void()>& open)
{
    constexpr uid_t kNobody = 65534;
    int fds[2];
    if (::pipe(fds) != 0)
        return QStringLiteral("no pipe");
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(fds[0]);
        if (::geteuid() == 0 && (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0))
            ::_exit(2);
        QByteArray said = "opened";
        try {
            open();
        } catch (const Exception& e) {
            said = e.Message().toUtf8();
        }
        (void)!::write(fds[1], said.constData(), size_t(said.size()));
        ::_exit(0);
    }
    ::close(fds[1]);
    QByteArray heard;
    char buf[1024];
    for (ssize_t n; (n = ::read(fds[0], buf, sizeof buf)) > 0;)
        heard.append(buf, n);
    ::close(fds[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? QString::fromUtf8(heard) : QStringLiteral("no child");
}

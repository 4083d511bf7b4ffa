/*
 * Reads a device node's owner, group and mode with stat and the user and group databases, and
 * turns a refused open into a message for the user. The message always starts with the path and
 * the system's text. When the node's group is not 0 and may read and write, advice to join that
 * group follows; otherwise the owner, group and mode string are named, with numeric ids where no
 * name is known.
 */
#include "platform/serial/device/DeviceAccess.h"

#include "platform/base/NativeName.h"

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>

namespace {
QString ownerText(const TNodeOwnership& node)
{
    // A numeric id stands in when the user database has no name for it.
    return node.ownerName.isEmpty() ? QString::number(node.owner) : node.ownerName;
}
QString groupText(const TNodeOwnership& node)
{
    return node.groupName.isEmpty() ? QString::number(node.group) : node.groupName;
}
// Joining a group helps only when the group may both read and write, and
// root's group is no group to hand out.
bool groupGrantsUse(const TNodeOwnership& node)
{
    return node.group != 0 && (node.mode & S_IRGRP) && (node.mode & S_IWGRP);
}
} // namespace

std::optional<TNodeOwnership> NodeOwnership(const QString& path)
{
    struct stat st { };
    // stat follows symbolic links, so a link's target is the node described.
    if (::stat(NativeName::ToBytes(path).constData(), &st) != 0)
        return std::nullopt;
    TNodeOwnership node{st.st_uid, st.st_gid, st.st_mode, {}, {}};
    if (const passwd* user = ::getpwuid(st.st_uid))
        node.ownerName = QString::fromLocal8Bit(user->pw_name);
    if (const group* g = ::getgrgid(st.st_gid))
        node.groupName = QString::fromLocal8Bit(g->gr_name);
    return node;
}

QString ModeText(mode_t mode)
{
    QString text = S_ISCHR(mode) ? QStringLiteral("c")
        : S_ISBLK(mode)          ? QStringLiteral("b")
        : S_ISDIR(mode)          ? QStringLiteral("d")
        : S_ISLNK(mode)          ? QStringLiteral("l")
                                 : QStringLiteral("-");
    const mode_t bits[9] = {S_IRUSR, S_IWUSR, S_IXUSR, S_IRGRP, S_IWGRP, S_IXGRP, S_IROTH, S_IWOTH, S_IXOTH};
    for (int i = 0; i < 9; ++i)
        text += (mode & bits[i]) ? QLatin1Char("rwx"[i % 3]) : QLatin1Char('-');
    return text;
}

QString AccessRefusedMessage(const QString& path, const QString& systemMessage,
                             const std::optional<TNodeOwnership>& node)
{
    const QString refused = QStringLiteral("Access to %1 was refused (%2).").arg(path, systemMessage);
    // Without ownership, only the system's own words are given.
    if (!node)
        return refused;
    if (groupGrantsUse(*node))
        return refused +
            QStringLiteral("\nThe user needs access to this device: on Debian, become a member of the group \"%1\" "
                           "(sudo adduser $USER %1), then log out and log in again.")
                .arg(groupText(*node));
    return refused +
        QStringLiteral("\nThe device belongs to the user \"%1\" and the group \"%2\" (%3). Ask the administrator of "
                       "this computer for access to it.")
            .arg(ownerText(*node), groupText(*node), ModeText(node->mode));
}

#pragma once
// What a user is told when the system refuses to open a device node: the
// system's own words, and then either the group to join (only a group that
// may read and write the node, and never root's) or who owns the device.

#include <QString>

#include <optional>
#include <sys/types.h>

// Who owns a device node and what its permission bits allow.
struct TNodeOwnership {
    uid_t owner = 0;
    gid_t group = 0;
    mode_t mode = 0;   // st_mode: file type and permission bits
    QString ownerName; // empty when the user database does not know the id
    QString groupName;
};

// The ownership of the node at path; nothing when it cannot be read.
std::optional<TNodeOwnership> NodeOwnership(const QString& path);

// The message for a refused open of path; systemMessage is the system's
// text for the error ("Permission denied").
QString AccessRefusedMessage(const QString& path, const QString& systemMessage,
                             const std::optional<TNodeOwnership>& node);

// The permission bits as ls shows them, file type first: "crw-rw----".
QString ModeText(mode_t mode);

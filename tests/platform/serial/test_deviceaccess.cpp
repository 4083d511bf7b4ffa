// What a user is told when the system refuses to open a device: the rule
// as a table, and a real device node opened by an unprivileged user.
#include "support/AsNobody.h"
#include "support/SerialTestKit.h"

#include "platform/base/Errors.h"
#include "platform/serial/device/DeviceAccess.h"
#include "platform/serial/device/SerialDevice.h"

#include <QtTest>

#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {
// Opens path in a child process that runs as nobody; returns the message
// the open failed with, or "opened".
QString openAsNobody(const QString& path)
{
    return SayAsNobody([&] {
        TSerialDevice device;
        device.Open(path, QStringLiteral("COM5 (%1)").arg(path), TPortConfig());
    });
}
} // namespace

class TestDeviceAccess : public QObject {
    Q_OBJECT
private slots:
    void adviceFollowsThePermissionBits_data()
    {
        QTest::addColumn<uint>("gid");
        QTest::addColumn<QString>("groupName");
        QTest::addColumn<uint>("mode");
        QTest::addColumn<QString>("group"); // the group the user is told to join, or none
        QTest::newRow("dialout may read and write") << 20u << "dialout" << 0660u << "dialout";
        QTest::newRow("owner only, root's group") << 0u << "root" << 0600u << "";
        QTest::newRow("root's group may read and write") << 0u << "root" << 0660u << "";
        QTest::newRow("group may only read") << 20u << "dialout" << 0640u << "";
        QTest::newRow("group may only write (a terminal)") << 5u << "tty" << 0620u << "";
        QTest::newRow("others may, the group not") << 20u << "dialout" << 0606u << "";
        QTest::newRow("group unknown by name") << 4242u << "" << 0660u << "4242";
    }
    void adviceFollowsThePermissionBits()
    {
        QFETCH(uint, gid);
        QFETCH(QString, groupName);
        QFETCH(uint, mode);
        QFETCH(QString, group);
        const TNodeOwnership node{0, gid_t(gid), mode_t(S_IFCHR | mode), QStringLiteral("root"), groupName};
        const QString message =
            AccessRefusedMessage(QStringLiteral("/dev/ttyS0"), QStringLiteral("Permission denied"), node);
        QVERIFY2(message.startsWith(QStringLiteral("Access to /dev/ttyS0 was refused (Permission denied).")),
                 qPrintable(message));
        if (group.isEmpty()) {
            QVERIFY2(!message.contains(QLatin1String("adduser")) && !message.contains(QLatin1String("member")),
                     qPrintable(message));
            const QString owner = QStringLiteral("belongs to the user \"root\" and the group \"%1\" (%2)")
                                      .arg(groupName.isEmpty() ? QString::number(gid) : groupName, ModeText(node.mode));
            QVERIFY2(message.contains(owner), qPrintable(message));
        } else {
            QVERIFY2(message.contains(
                         QStringLiteral("become a member of the group \"%1\" (sudo adduser $USER %1)").arg(group)),
                     qPrintable(message));
        }
    }

    void withoutOwnershipOnlyTheSystemSpeaks()
    {
        QCOMPARE(AccessRefusedMessage(QStringLiteral("/dev/ttyUSB0"), QStringLiteral("Operation not permitted"),
                                      std::nullopt),
                 QStringLiteral("Access to /dev/ttyUSB0 was refused (Operation not permitted)."));
    }

    void modeTextReadsAsLsShowsIt_data()
    {
        QTest::addColumn<uint>("mode");
        QTest::addColumn<QString>("text");
        QTest::newRow("terminal") << uint(S_IFCHR | 0620) << "crw--w----";
        QTest::newRow("serial port") << uint(S_IFCHR | 0660) << "crw-rw----";
        QTest::newRow("plain file") << uint(S_IFREG | 0755) << "-rwxr-xr-x";
    }
    void modeTextReadsAsLsShowsIt()
    {
        QFETCH(uint, mode);
        QFETCH(QString, text);
        QCOMPARE(ModeText(mode_t(mode)), text);
    }

    // A real node: a pseudo-terminal's slave, given the owner and the mode
    // of a serial port, opened by a user without rights to it.
    void refusedNodeAsAnotherUser_data()
    {
        QTest::addColumn<QString>("groupName");
        QTest::addColumn<uint>("mode");
        QTest::addColumn<QString>("says");
        QTest::newRow("root:root 600") << "root" << 0600u
                                       << "belongs to the user \"root\" and the group \"root\" (crw-------)";
        QTest::newRow("root:dialout 660") << "dialout" << 0660u << "become a member of the group \"dialout\"";
    }
    void refusedNodeAsAnotherUser()
    {
        QFETCH(QString, groupName);
        QFETCH(uint, mode);
        QFETCH(QString, says);
        if (::geteuid() != 0)
            QSKIP("giving a node away and becoming another user needs root");
        const group* g = ::getgrnam(groupName.toLocal8Bit().constData());
        if (!g)
            QSKIP("this system has no such group");
        TPtyPair node;
        const QByteArray path = node.SlavePath().toLocal8Bit();
        QVERIFY(::chown(path.constData(), 0, g->gr_gid) == 0);
        QVERIFY(::chmod(path.constData(), mode) == 0);
        const QString message = openAsNobody(node.SlavePath());
        QVERIFY2(
            message.startsWith(QStringLiteral("Access to %1 was refused (Permission denied).").arg(node.SlavePath())),
            qPrintable(message));
        QVERIFY2(message.contains(says), qPrintable(message));
        QVERIFY2(!message.contains(QLatin1String("group \"root\" (sudo")), qPrintable(message));
    }
};

QTEST_APPLESS_MAIN(TestDeviceAccess)
#include "test_deviceaccess.moc"

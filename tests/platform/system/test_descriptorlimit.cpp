// The descriptor limit the program raises at start.
#include "platform/system/DescriptorLimit.h"

#include <QtTest>

#include <sys/resource.h>

class TestDescriptorLimit : public QObject {
    Q_OBJECT
private slots:
    // A shell's low soft limit rises to the hard one; the hard one stays.
    void theSoftLimitRisesToTheHardOne()
    {
        rlimit before{};
        QCOMPARE(::getrlimit(RLIMIT_NOFILE, &before), 0);
        if (before.rlim_max < 128)
            QSKIP("the hard limit leaves no room below it");
        const rlimit low{64, before.rlim_max};
        QCOMPARE(::setrlimit(RLIMIT_NOFILE, &low), 0);
        RaiseDescriptorLimit();
        rlimit after{};
        ::getrlimit(RLIMIT_NOFILE, &after);
        ::setrlimit(RLIMIT_NOFILE, &before);
        QCOMPARE(after.rlim_cur, before.rlim_max);
        QCOMPARE(after.rlim_max, before.rlim_max);
    }
};

QTEST_MAIN(TestDescriptorLimit)
#include "test_descriptorlimit.moc"

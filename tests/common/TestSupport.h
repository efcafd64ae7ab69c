#pragma once
// Shared by every test program.
#include <csignal>
#include <limits>

#include <gtest/gtest.h>

#include <QColor>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QStringList>
#include <QTest>
#include <QThread>
#include <QWindow>

#include "common/Deadline.h"

namespace testsupport {

// A quiet NaN, which many tests feed as "no value".
inline constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// The names of this process's threads, as the system keeps them (15 bytes).
inline QStringList threadNames()
{
    QStringList names;
    for (const QString& task : QDir("/proc/self/task").entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm("/proc/self/task/" + task + "/comm");
        if (comm.open(QIODevice::ReadOnly))
            names << QString::fromUtf8(comm.readAll()).trimmed();
    }
    return names;
}

// Sends `signal` to the process `pid`; false when there is none. A QProcess that has ended says
// 0, and kill(0, …) would signal this whole process group, CTest with it.
inline bool signalProcess(qint64 pid, int signal)
{
    return pid > 0 && ::kill(static_cast<pid_t>(pid), signal) == 0;
}
// Runs the event loop until `done` holds; false once the scaled deadline has passed.
template<typename Done> bool waitFor(Done done, int ms = 5000)
{
    return QTest::qWaitFor(done, scaled(ms));
}

// Checks `done` every 2 ms without running the event loop (for a state other threads make,
// where this thread must not take events); false once the scaled deadline has passed.
template<typename Done> bool pollFor(Done done, int ms = 5000)
{
    QDeadlineTimer deadline(scaled(ms));
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QThread::msleep(2);
    }
    return true;
}

// The window is exposed (shown on its X server), within the scaled deadline.
bool waitExposed(QWindow* window, int ms = 5000);
// The window is the active one (it has the keyboard focus), within the scaled deadline.
bool waitActive(QWindow* window, int ms = 5000);

// Every warning Qt (and QML) printed since the last take(); test main installs the handler.
QStringList takeQtWarnings();

// The repository's root and the shared real-data folder beside it ("" when absent).
QString sourceDir();
QString sharedDataDir();

// Colours as a rendered picture gives them: each channel within `tolerance` of the other's.
bool similarColour(const QColor& a, const QColor& b, int tolerance = 8);
// The contrast ratio of two colours (1 to 21), from their relative luminance in sRGB.
double contrastRatio(const QColor& a, const QColor& b);

}  // namespace testsupport

// Skips the current test with a message when the shared data folder is not there.
#define REQUIRE_SHARED_DATA(relative)                                                                                  \
    do {                                                                                                               \
        if (::testsupport::sharedDataDir().isEmpty() ||                                                                \
            !QFileInfo::exists(::testsupport::sharedDataDir() + "/" + (relative)))                                     \
            GTEST_SKIP() << "shared data not found: ../shared/data/" << (relative);                                    \
    } while (0)

// QtTest's checks only record a failure for QTest::qExec, which these programs never call: outside
// it a failed QTRY_COMPARE returned from the test and the test passed. Route them to GoogleTest.
#undef QVERIFY
#undef QCOMPARE
#undef QTRY_VERIFY
#undef QTRY_VERIFY_WITH_TIMEOUT
#undef QTRY_COMPARE
#undef QTRY_COMPARE_WITH_TIMEOUT
#define QVERIFY(statement) ASSERT_TRUE(statement)
#define QCOMPARE(actual, expected) ASSERT_EQ(actual, expected)
#define QTRY_VERIFY_WITH_TIMEOUT(expr, timeout)                                                                        \
    ASSERT_TRUE(::testsupport::waitFor([&] { return bool(expr); }, timeout)) << "still false: " #expr
#define QTRY_VERIFY(expr) QTRY_VERIFY_WITH_TIMEOUT(expr, 5000)
#define QTRY_COMPARE_WITH_TIMEOUT(actual, expected, timeout)                                                           \
    do {                                                                                                               \
        if (!::testsupport::waitFor([&] { return (actual) == (expected); }, timeout)) {                                \
            ASSERT_EQ(actual, expected) << "after " << (timeout) << " ms";                                             \
        }                                                                                                              \
    } while (0)
#define QTRY_COMPARE(actual, expected) QTRY_COMPARE_WITH_TIMEOUT(actual, expected, 5000)

// Said once in a test file whose cases start a thread, ours or Qt's (a pool task, a QML
// engine's loader, a window's render thread), through the file's own code, its fixtures or what
// they drive, or start the demo host: the thread checker's run (scripts/test --tsan) takes every
// suite of such a file.
// scripts/check finds most such files before a build (scripts/check-threads); a test program
// fails when a case of a file without it starts a thread (test_main.cpp).
#define ECS_STARTS_THREADS static_assert(true)

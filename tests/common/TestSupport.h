#pragma once
// Shared by every test program.
#include <limits>

#include <gtest/gtest.h>

#include <QColor>
#include <QFileInfo>
#include <QString>
#include <QStringList>
#include <QTest>

namespace testsupport {

// A quiet NaN, which many tests feed as "no value".
inline constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
// A Cancel or stop is heard within a second; half a second more for a machine loaded at five
// times its cores. Measured from the moment the stop is asked.
inline constexpr qint64 kStopHeardWithinMs = 1500;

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
    ASSERT_TRUE(QTest::qWaitFor([&] { return bool(expr); }, timeout)) << "still false: " #expr
#define QTRY_VERIFY(expr) QTRY_VERIFY_WITH_TIMEOUT(expr, 5000)
#define QTRY_COMPARE_WITH_TIMEOUT(actual, expected, timeout)                                                           \
    do {                                                                                                               \
        if (!QTest::qWaitFor([&] { return (actual) == (expected); }, timeout)) {                                       \
            ASSERT_EQ(actual, expected) << "after " << (timeout) << " ms";                                             \
        }                                                                                                              \
    } while (0)
#define QTRY_COMPARE(actual, expected) QTRY_COMPARE_WITH_TIMEOUT(actual, expected, 5000)

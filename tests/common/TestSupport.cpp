/*
 * Keeps the Qt warnings of a test program in one list that is added to and emptied under a lock,
 * and supplies window waits, folder lookup and colour arithmetic to the tests.
 */
#include "common/TestSupport.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <mutex>

#include <QDir>
#include <QFileInfo>

namespace testsupport {

namespace {
// Qt calls a message handler on whichever thread prints, so each access to the list takes this
// lock.
std::mutex g_mutex;
QStringList g_warnings;
}  // namespace

void recordQtWarning(const QString& text)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    g_warnings << text;
}

QStringList takeQtWarnings()
{
    std::lock_guard<std::mutex> lock(g_mutex);
    QStringList out;
    // Swapping with an empty list hands each warning out once.
    out.swap(g_warnings);
    return out;
}

bool waitExposed(QWindow* window, int ms)
{
    return QTest::qWaitForWindowExposed(window, scaled(ms));
}

bool waitActive(QWindow* window, int ms)
{
    return QTest::qWaitForWindowActive(window, scaled(ms));
}

QString sourceDir()
{
    const QString fromEnv = qEnvironmentVariable("ECS_SOURCE_DIR");
    return fromEnv.isEmpty() ? QString(ECS_SOURCE_DIR_DEFAULT) : fromEnv;
}

QString sharedDataDir()
{
    const QString dir = QDir(sourceDir() + "/../shared/data").absolutePath();
    return QFileInfo(dir).isDir() ? dir : QString();
}

bool similarColour(const QColor& a, const QColor& b, int tolerance)
{
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
}

double contrastRatio(const QColor& a, const QColor& b)
{
    // Undoes the sRGB curve per channel, then weights the channels into a luminance from 0 to 1.
    // White on black gives (1 + 0.05) / (0 + 0.05) = 21.
    const auto luminance = [](const QColor& c) {
        const auto linear = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
        return 0.2126 * linear(c.redF()) + 0.7152 * linear(c.greenF()) + 0.0722 * linear(c.blueF());
    };
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

}  // namespace testsupport

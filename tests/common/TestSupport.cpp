#include "common/TestSupport.h"

#include <mutex>

#include <QDir>
#include <QFileInfo>

namespace testsupport {

namespace {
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
    out.swap(g_warnings);
    return out;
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

}  // namespace testsupport

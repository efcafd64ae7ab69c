/*
 * Keeps two process-wide values, the console's paths and its local services, each made on first
 * use and guarded by a mutex of its own. Readers get a copy, so a value taken earlier stays as it
 * was when another thread sets a new one. Both environment functions change the shared value
 * through its setter.
 */
#include "core/utils/SystemPaths.h"

#include <QDir>

#include <mutex>

namespace korvel::ecs {

namespace {

std::mutex& pathsMutex()
{
    static std::mutex mutex;
    return mutex;
}

SystemPaths& paths()
{
    static SystemPaths instance;
    return instance;
}

}  // namespace

SystemPaths SystemPaths::current()
{
    std::lock_guard<std::mutex> lock(pathsMutex());
    return paths();
}

void SystemPaths::setCurrent(const SystemPaths& value)
{
    std::lock_guard<std::mutex> lock(pathsMutex());
    paths() = value;
}

void SystemPaths::applyEnvironment()
{
    const QString root = qEnvironmentVariable(kRootVariable);
    if (!root.isEmpty())
        setCurrent(under(root));
}

}  // namespace korvel::ecs

namespace korvel::ecs {

namespace {

std::mutex& servicesMutex()
{
    static std::mutex mutex;
    return mutex;
}

LocalServices& services()
{
    static LocalServices instance;
    return instance;
}

}  // namespace

LocalServices LocalServices::current()
{
    std::lock_guard<std::mutex> lock(servicesMutex());
    return services();
}

void LocalServices::setCurrent(const LocalServices& value)
{
    std::lock_guard<std::mutex> lock(servicesMutex());
    services() = value;
}

void LocalServices::applyEnvironment()
{
    LocalServices value = current();
    bool ok = false;
    const int port = qEnvironmentVariable(kRoutesDbPortVariable).toInt(&ok);
    // An unset variable or "abc" leaves `ok` false, while "0" and "65536" parse but fall outside
    // the range; the current port then stays.
    if (ok && port > 0 && port <= 65535)
        value.routesDbPort = port;
    const QString passFile = qEnvironmentVariable(kRoutesDbPassFileVariable);
    if (QDir::isAbsolutePath(passFile))
        value.routesDbPassFile = QDir::cleanPath(passFile);
    setCurrent(value);
}

}  // namespace korvel::ecs

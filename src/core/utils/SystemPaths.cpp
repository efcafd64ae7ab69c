#include "core/utils/SystemPaths.h"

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

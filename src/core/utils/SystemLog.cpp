#include "core/utils/SystemLog.h"

#include <syslog.h>

#include <cstdio>
#include <mutex>

#include <QString>

namespace korvel::ecs::systemLog {

namespace {
std::mutex& sinkLock()
{
    static std::mutex lock;
    return lock;
}
Sink& currentSink()
{
    static Sink sink;
    return sink;
}
}  // namespace

void write(int priority, const std::string& line)
{
    Sink sink;
    {
        std::lock_guard<std::mutex> lock(sinkLock());
        sink = currentSink();
    }
    if (sink)
        sink(priority, line);
    else
        ::syslog(priority, "%s", line.c_str());
}

Sink setSink(Sink sink)
{
    std::lock_guard<std::mutex> lock(sinkLock());
    Sink previous = std::move(currentSink());
    currentSink() = std::move(sink);
    return previous;
}

void applyEnvironment()
{
    if (qEnvironmentVariable(kVariable) != QLatin1String("stderr"))
        return;
    setSink([](int, const std::string& line) { std::fprintf(stderr, "system log: %s\n", line.c_str()); });
}

}  // namespace korvel::ecs::systemLog

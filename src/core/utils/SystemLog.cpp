#include "core/utils/SystemLog.h"

#include <syslog.h>

#include <cstdio>
#include <mutex>
#include <utility>

#include <QString>

namespace korvel::ecs::systemLog {

namespace {
struct State
{
    std::mutex lock;
    Sink sink;
};
State& state()
{
    static State instance;
    return instance;
}
}  // namespace

void write(int priority, const std::string& line)
{
    Sink sink;
    {
        std::lock_guard<std::mutex> lock(state().lock);
        sink = state().sink;
    }
    if (sink)
        sink(priority, line);
    else
        ::syslog(priority, "%s", line.c_str());
}

Sink setSink(Sink sink)
{
    std::lock_guard<std::mutex> lock(state().lock);
    return std::exchange(state().sink, std::move(sink));
}

void applyEnvironment()
{
    if (qEnvironmentVariable(kVariable) != QLatin1String("stderr"))
        return;
    setSink([](int, const std::string& line) { std::fprintf(stderr, "system log: %s\n", line.c_str()); });
}

}  // namespace korvel::ecs::systemLog

#pragma once
// The console's system log (syslog(3)), through one replaceable sink: tests capture the lines,
// and the demo host, which needs no syslog daemon, has them printed instead.
#include <functional>
#include <string>

namespace korvel::ecs::systemLog {

// priority: a syslog(3) priority such as LOG_NOTICE.
using Sink = std::function<void(int priority, const std::string& line)>;

// Any thread.
void write(int priority, const std::string& line);
// An empty sink puts syslog(3) back; returns the sink it replaces (empty for syslog).
Sink setSink(Sink sink);

// "stderr" in this variable prints the lines on standard error instead (the demo host).
inline constexpr const char* kVariable = "ECS_SYSTEM_LOG";
void applyEnvironment();

// Puts the previous sink back at the end of a scope.
class ScopedSink
{
public:
    explicit ScopedSink(Sink sink) : m_previous(setSink(std::move(sink))) {}
    ~ScopedSink() { setSink(std::move(m_previous)); }
    ScopedSink(const ScopedSink&) = delete;
    ScopedSink& operator=(const ScopedSink&) = delete;

private:
    Sink m_previous;
};

}  // namespace korvel::ecs::systemLog

/*
 * Keeps log lines in a bounded list for later search, with a running total beside it. log() is
 * what fills both; the readers scan or copy them under the same mutex, so what they return is a
 * snapshot that later logging does not change. A line pushed out of the list is no longer found by
 * contains() or countContaining(), though count() still includes it until clear() resets the two
 * together.
 */
#include "FakeLogger.h"

#include "RunRecord.h"

namespace sim {

void FakeLogger::log(korvel::logger::LogSeverity severity, const std::string& text)
{
    std::shared_ptr<ILogger> child;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        makeRoom(m_lines);
        m_lines.push_back({severity, text, std::this_thread::get_id()});
        ++m_count;
        child = m_child.lock();
    }
    // Called with the lock released: m_mutex is not recursive, so a child that logs to or reads
    // this logger from its own log() would otherwise block for good.
    if (child)
        child->log(severity, text);
}

korvel::logger::LogSeverity FakeLogger::severity() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_severity;
}

korvel::logger::LogSeverity FakeLogger::upperSeverity() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_upper;
}

std::vector<FakeLogger::Line> FakeLogger::lines() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_lines;
}

std::vector<std::string> FakeLogger::texts() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    std::vector<std::string> out;
    out.reserve(m_lines.size());
    for (const auto& line : m_lines)
        out.push_back(line.text);
    return out;
}

bool FakeLogger::contains(const std::string& part) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    for (const auto& line : m_lines)
        if (line.text.find(part) != std::string::npos)
            return true;
    return false;
}

bool FakeLogger::contains(const std::string& part, int severity) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    for (const auto& line : m_lines)
        if (static_cast<int>(line.severity) == severity && line.text.find(part) != std::string::npos)
            return true;
    return false;
}

int FakeLogger::countContaining(const std::string& part) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    int n = 0;
    for (const auto& line : m_lines)
        n += line.text.find(part) != std::string::npos;
    return n;
}

size_t FakeLogger::count() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_count;
}

void FakeLogger::clear()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_lines.clear();
    m_count = 0;
}

}  // namespace sim

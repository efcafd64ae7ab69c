#pragma once
#include <string>
#include <thread>
#include <vector>

#include "korvel/logger/ILogger.h"

namespace sim {

// The host logger stand-in: keeps the newest lines (RunRecord.h) with their severity and thread,
// counts every line, and forwards to a live child logger as the host does.
class FakeLogger : public korvel::logger::BaseLogger
{
public:
    struct Line
    {
        korvel::logger::LogSeverity severity;
        std::string text;
        std::thread::id thread;
    };

    void log(korvel::logger::LogSeverity severity, const std::string& text) override;

    std::vector<Line> lines() const;
    std::vector<std::string> texts() const;
    // True when some line contains `part`.
    bool contains(const std::string& part) const;
    // True when some line of that severity contains `part`.
    bool contains(const std::string& part, int severity) const;
    // How many lines contain `part`.
    int countContaining(const std::string& part) const;
    // Every line since the last clear, kept or not.
    size_t count() const;
    void clear();
    // The bounds last given to setLogSeverity.
    korvel::logger::LogSeverity severity() const;
    korvel::logger::LogSeverity upperSeverity() const;

private:
    std::vector<Line> m_lines;
    size_t m_count = 0;
};

}  // namespace sim

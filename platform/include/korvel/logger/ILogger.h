/*
 * Sets the contract for loggers and gives them a base that keeps a severity pair and a weakly held
 * child logger. BaseLogger leaves log pure, so it stays abstract: a derived class writes the text
 * and applies the stored pair itself, since nothing here compares a message with it. The setters
 * and getChild share one mutex.
 */
#pragma once
#include <memory>
#include <mutex>
#include <string>

#include "korvel/IBaseInterface.h"

namespace korvel::logger {

enum LogSeverity : int {
    Trace = 0,
    Debug = 1,
    Info = 2,
    Warning = 3,
    Error = 4,
    Fatal = 5,
    Alert = 6,
};

class ILogger : public ISharedInterface
{
public:
    virtual void setLogSeverity(LogSeverity severity, LogSeverity upper) = 0;
    // Called concurrently from many threads; the text carries no line end.
    virtual void log(LogSeverity severity, const std::string& text) = 0;
    virtual void flush() = 0;
    virtual void setChild(const std::weak_ptr<ILogger>& child) = 0;
    virtual std::weak_ptr<ILogger> getChild() const = 0;
};

// The host's base logger: everything but `log`.
class BaseLogger : public ILogger
{
public:
    InterfaceInfo interfaceInfo() const override
    {
        return {"1", korvel::ids::kLogger, "ILogger", "v0.0.1", "Logger shared interface", {}};
    }
    void setLogSeverity(LogSeverity severity, LogSeverity upper) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_severity = severity;
        m_upper = upper;
    }
    void flush() override {}
    void setChild(const std::weak_ptr<ILogger>& child) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_child = child;
    }
    std::weak_ptr<ILogger> getChild() const override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_child;
    }

protected:
    // Guards the three fields below, and is mutable so the const getChild can lock it. It is not
    // recursive: a derived log holding it must not call getChild on itself.
    mutable std::mutex m_mutex;
    LogSeverity m_severity = Trace;
    LogSeverity m_upper = Alert;
    std::weak_ptr<ILogger> m_child;
};

}  // namespace korvel::logger

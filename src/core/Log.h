#pragma once
// One log line per statement: LOG_E << "Sensors is nullptr";
// The line goes to the host logger when the statement ends.
#include <memory>
#include <sstream>
#include <string>

#include "korvel/logger/ILogger.h"

class QString;

namespace korvel::logger {

class LOG
{
public:
    LOG(LogSeverity severity, const char* path, int line, const char* function, const char* tag = "Ecdis");
    ~LOG();
    LOG(const LOG&) = delete;
    LOG& operator=(const LOG&) = delete;

    template<class T> LOG& operator<<(const T& value)
    {
        m_text << value;
        return *this;
    }
    LOG& operator<<(const QString& value);

    // Binding happens from the plug-in object while worker threads may be logging.
    static void setLogger(const std::weak_ptr<ILogger>& logger);
    static std::shared_ptr<ILogger> logger();

private:
    LogSeverity m_severity;
    std::ostringstream m_text;
};

}  // namespace korvel::logger

#define KLOG_AT(severity, tag) ::korvel::logger::LOG(severity, __FILE__, __LINE__, __func__, tag)
#define KLOG(severity) KLOG_AT(static_cast<::korvel::logger::LogSeverity>(severity), "Ecdis")
#define LOG_T KLOG(0)
#define LOG_D KLOG(1)
#define LOG_I KLOG(2)
#define LOG_W KLOG(3)
#define LOG_E KLOG(4)
#define LOG_F KLOG(5)

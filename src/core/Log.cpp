/*
 * Text is gathered in a stream while the log statement runs, and the destructor hands it to the
 * bound logger. The binding is one weak reference behind one mutex, both shared by all threads.
 */
#include "core/Log.h"

#include <mutex>

#include <QString>

namespace korvel::logger {

namespace {
std::mutex& loggerMutex()
{
    static std::mutex m;
    return m;
}
std::weak_ptr<ILogger>& boundLogger()
{
    static std::weak_ptr<ILogger> logger;
    return logger;
}
}  // namespace

LOG::LOG(LogSeverity severity, const char* path, int line, const char* function, const char* tag) : m_severity(severity)
{
    m_text << '[' << tag << "] " << path << ':' << line << ' ' << function << "() ";
}

LOG::~LOG()
{
    try {
        if (auto target = logger())
            target->log(m_severity, m_text.str());
    } catch (...) {
        // A log line never fails visibly.
    }
}

LOG& LOG::operator<<(const QString& value)
{
    m_text << value.toStdString();
    return *this;
}

void LOG::setLogger(const std::weak_ptr<ILogger>& logger)
{
    std::lock_guard<std::mutex> lock(loggerMutex());
    boundLogger() = logger;
}

std::shared_ptr<ILogger> LOG::logger()
{
    // The mutex covers just this step to a strong reference; the destructor then calls the logger
    // with it released.
    std::lock_guard<std::mutex> lock(loggerMutex());
    return boundLogger().lock();
}

}  // namespace korvel::logger

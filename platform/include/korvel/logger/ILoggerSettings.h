#pragma once
#include <string>

namespace korvel::logger {

// The host logger's configuration, reached through the application settings.
class ILoggerSettings
{
public:
    virtual ~ILoggerSettings() = default;
    virtual std::string getType() const = 0;  // "syslog" or "console"
    virtual void setType(const std::string& type) = 0;
    virtual int getSeverity() const = 0;
    virtual void setSeverity(int severity) = 0;
    virtual void commit() = 0;
};

}  // namespace korvel::logger

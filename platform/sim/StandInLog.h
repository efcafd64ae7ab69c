#pragma once
// Where a stand-in's own lines go: to the host's logger when it has one, else to Qt's warning
// output (warnings and worse only).
#include <memory>

#include <QString>

#include "korvel/logger/ILogger.h"

namespace sim {

inline void logTo(const std::shared_ptr<korvel::logger::ILogger>& logger, korvel::logger::LogSeverity severity,
                  const QString& text)
{
    if (logger)
        logger->log(severity, text.toStdString());
    else if (severity >= korvel::logger::Warning)
        qWarning("%s", qPrintable(text));
}

}  // namespace sim

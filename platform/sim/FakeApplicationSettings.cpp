/*
 * Keeps application paths and logger settings in memory and hands them out through the host's
 * settings interfaces. The constructor builds a folder tree under one root and fills the paths
 * from it; setters can later swap the paths or the logger object. Each object guards its changing
 * values with its own mutex, and a helper turns the logger values into JSON.
 */
#include "FakeApplicationSettings.h"

#include <QDir>

namespace sim {

std::string FakeLoggerSettings::getType() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_type;
}

void FakeLoggerSettings::setType(const std::string& type)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_type = type;
}

int FakeLoggerSettings::getSeverity() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_severity;
}

void FakeLoggerSettings::setSeverity(int severity)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_severity = severity;
}

// Only counts the call; type and severity already took effect in their setters.
void FakeLoggerSettings::commit()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    ++m_commits;
}

int FakeLoggerSettings::commits() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_commits;
}

FakeApplicationSettings::FakeApplicationSettings(const QString& root)
{
    if (root.isEmpty()) {
        // The temporary folder is deleted with its QTemporaryDir, so m_temp must live as long as
        // the paths are in use.
        m_temp = std::make_unique<QTemporaryDir>();
        m_root = m_temp->path();
    } else {
        m_root = root;
    }
    // Reads m_root, so the root must be chosen first; root "/tmp/a" and name "data" give
    // "/tmp/a/data", created along with missing parents.
    const auto dir = [this](const char* name) {
        const QString path = m_root + "/" + name;
        QDir().mkpath(path);
        return path.toStdString();
    };
    // Filled by position, so the order must match the fields of ApplicationPaths.
    m_paths = {dir("path1"),  dir("path2"),  dir("path3"), dir("passwords"),
               dir("config"), dir("shared"), dir("data"),  dir("path8")};
}

InterfaceInfo FakeApplicationSettings::interfaceInfo() const
{
    return {"1",      korvel::ids::kApplicationSettings,       "IApplicationSettings",
            "v0.0.1", "Application settings shared interface", {}};
}

const korvel::application_settings::ApplicationPaths& FakeApplicationSettings::getApplicationPaths()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_paths;
}

std::weak_ptr<korvel::logger::ILoggerSettings> FakeApplicationSettings::getLoggerSettings()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_loggerSettings;
}

QString FakeApplicationSettings::root() const
{
    return m_root;
}

// Creates no folders and leaves root() as it was.
void FakeApplicationSettings::setApplicationPaths(const korvel::application_settings::ApplicationPaths& paths)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_paths = paths;
}

// Weak references from getLoggerSettings expire once the replaced object has no other owner; null
// leaves none to hand out.
void FakeApplicationSettings::setLoggerSettings(std::shared_ptr<FakeLoggerSettings> settings)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_loggerSettings = std::move(settings);
}

std::shared_ptr<FakeLoggerSettings> FakeApplicationSettings::loggerSettings() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_loggerSettings;
}

// Null gives an empty object, without any of the three keys.
QJsonObject loggerSettingsSection(const FakeLoggerSettings* settings)
{
    if (!settings)
        return {};
    return {{"type", QString::fromStdString(settings->getType())},
            {"severity", settings->getSeverity()},
            {"commits", settings->commits()}};
}

}  // namespace sim

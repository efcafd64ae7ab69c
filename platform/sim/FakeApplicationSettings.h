#pragma once
#include <QJsonObject>
#include <QTemporaryDir>
#include <memory>
#include <mutex>

#include "korvel/application_settings/IApplicationSettings.h"

namespace sim {

// The host logger's configuration, kept in memory; counts its commits.
class FakeLoggerSettings : public korvel::logger::ILoggerSettings
{
public:
    std::string getType() const override;
    void setType(const std::string& type) override;
    int getSeverity() const override;
    void setSeverity(int severity) override;
    void commit() override;
    int commits() const;

private:
    mutable std::mutex m_mutex;
    std::string m_type = "syslog";
    int m_severity = 2;
    int m_commits = 0;
};

// The eight paths live under one root: a fresh temporary directory unless one is given.
// Each path is a directory of its own, created at construction.
class FakeApplicationSettings : public korvel::application_settings::IApplicationSettings
{
public:
    explicit FakeApplicationSettings(const QString& root = {});

    InterfaceInfo interfaceInfo() const override;
    const korvel::application_settings::ApplicationPaths& getApplicationPaths() override;
    std::weak_ptr<korvel::logger::ILoggerSettings> getLoggerSettings() override;

    QString root() const;
    // For test set-up, before the module reads the paths.
    void setApplicationPaths(const korvel::application_settings::ApplicationPaths& paths);
    // Null makes the logger configuration absent.
    void setLoggerSettings(std::shared_ptr<FakeLoggerSettings> settings);
    std::shared_ptr<FakeLoggerSettings> loggerSettings() const;

private:
    std::unique_ptr<QTemporaryDir> m_temp;
    QString m_root;
    mutable std::mutex m_mutex;
    korvel::application_settings::ApplicationPaths m_paths;
    std::shared_ptr<FakeLoggerSettings> m_loggerSettings = std::make_shared<FakeLoggerSettings>();
};

// The run report's "loggerSettings": {"type", "severity", "commits"}; empty without one.
QJsonObject loggerSettingsSection(const FakeLoggerSettings* settings);

}  // namespace sim

#pragma once
// The settings aggregator: lays out the module's configuration tree under the host's
// configuration root and creates, owns and loads the eight settings objects.
#include <array>
#include <string>

#include <QObject>
#include <QString>

#include "korvel/application_settings/IApplicationSettings.h"

namespace korvel::ecs::settings {

class EcsSettings;
class ChartSettings;
class VesselSettings;
class GroundingCheckSettings;
class TargetsSettings;
class EchoSettings;
class CommonData;
class SensorSettings;

class Settings : public QObject
{
    Q_OBJECT
public:
    struct AppDirectories
    {
        QString applicationDir;
        QString currentConfigDir;
        QString usersDir;
    };

    Settings(const korvel::application_settings::ApplicationPaths& paths, QObject* parent = nullptr);
    ~Settings() override;

    // Loads every object but the chart display settings (those follow the chart window).
    bool loadSettings();
    // Tells the officer which files had to be completed from the built-in defaults.
    void showRestoredSettings();
    const korvel::application_settings::ApplicationPaths& getAppPaths() const { return m_paths; }
    const AppDirectories& directories() const { return m_dirs; }

    EcsSettings* ecsSettings() const { return m_ecs; }
    ChartSettings* chartSettings() const { return m_chart; }
    VesselSettings* vesselSettings() const { return m_vessel; }
    GroundingCheckSettings* groundingCheckSettings() const { return m_groundingCheck; }
    TargetsSettings* targetsSettings() const { return m_targets; }
    EchoSettings* echoSettings() const { return m_echo; }
    CommonData* commonData() const { return m_common; }
    SensorSettings* sensorSettings() const { return m_sensor; }

private:
    korvel::application_settings::ApplicationPaths m_paths;
    AppDirectories m_dirs;
    EcsSettings* m_ecs = nullptr;
    ChartSettings* m_chart = nullptr;
    VesselSettings* m_vessel = nullptr;
    GroundingCheckSettings* m_groundingCheck = nullptr;
    TargetsSettings* m_targets = nullptr;
    EchoSettings* m_echo = nullptr;
    CommonData* m_common = nullptr;
    SensorSettings* m_sensor = nullptr;
};

}  // namespace korvel::ecs::settings

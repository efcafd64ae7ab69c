#pragma once
// The settings aggregator: lays out the module's configuration tree under the host's
// configuration root, creates, owns and loads the eight settings objects, keeps the named user
// configurations and writes the settings records to the host logbook.
#include <functional>
#include <string>
#include <vector>

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

#include "core/Interfaces.h"
#include "core/utils/AtomicWriter.h"
#include "korvel/application_settings/IApplicationSettings.h"
#include "sdk/DisplayGroup.h"
#include "settings/ChartSettings.h"
#include "settings/CommonData.h"
#include "settings/EchoSettings.h"
#include "settings/EcsSettings.h"
#include "settings/GroundingCheckSettings.h"
#include "settings/SensorSettings.h"
#include "settings/TargetsSettings.h"
#include "settings/VesselSettings.h"

struct LogRecordSettings;

namespace korvel::ecs::settings {

// Timing of the settings records. Tests shorten the delays and pin the clock.
struct SettingsRecordTiming
{
    int startupDelayMs = 5000;
    int changeDelayMs = 5000;
    // How often the daily schedule is checked against the wall clock and the time zone.
    int clockCheckMs = 60000;
    std::function<QDateTime()> clock;  // empty: the system clock
};

class Settings : public QObject
{
    Q_OBJECT
    Q_PROPERTY(korvel::ecs::settings::EcsSettings* ECS READ ecsSettings NOTIFY ecsSettingsChanged)
    Q_PROPERTY(korvel::ecs::settings::ChartSettings* Chart READ chartSettings NOTIFY chartSettingsChanged)
    Q_PROPERTY(korvel::ecs::settings::VesselSettings* Vessel READ vesselSettings NOTIFY vesselSettingsChanged)
    Q_PROPERTY(korvel::ecs::settings::GroundingCheckSettings* GroundingCheck READ groundingCheckSettings NOTIFY
                   groundingCheckSettingsChanged)
    Q_PROPERTY(korvel::ecs::settings::TargetsSettings* Targets READ targetsSettings NOTIFY targetsSettingsChanged)
    Q_PROPERTY(korvel::ecs::settings::EchoSettings* Echo READ echoSettings NOTIFY echoChanged)
    Q_PROPERTY(korvel::ecs::settings::CommonData* Common READ commonData NOTIFY commonDataChanged)
    Q_PROPERTY(korvel::ecs::settings::SensorSettings* Sensor READ sensorSettings NOTIFY sensorSettingsChanged)
public:
    struct AppDirectories
    {
        QString applicationDir;
        QString currentConfigDir;
        QString usersDir;
    };

    using RecordTiming = SettingsRecordTiming;

    Settings(const korvel::application_settings::ApplicationPaths& paths, QObject* parent = nullptr,
             RecordTiming timing = RecordTiming());
    ~Settings() override;

    Q_INVOKABLE const korvel::application_settings::ApplicationPaths& getAppPaths() const { return m_paths; }
    const AppDirectories& directories() const { return m_dirs; }

    // Loads every object but the chart display settings (those follow the chart window).
    Q_INVOKABLE bool loadSettings();
    Q_INVOKABLE QString getCurrentUserDir();
    Q_INVOKABLE QStringList getCurrentUserConfigsList();
    Q_INVOKABLE bool saveSettings(const QString& name);
    Q_INVOKABLE bool loadSettings(const QString& name);
    Q_INVOKABLE bool deleteSettings(const QString& name);
    Q_INVOKABLE bool isConfigExists(const QString& name);
    Q_INVOKABLE bool resetToDefaults();
    Q_INVOKABLE bool deleteDefaultAppConfig();
    Q_INVOKABLE bool deleteGraphicConfig();

    // A configuration name becomes a directory name: 1 to 15 letters (Latin, Cyrillic), digits,
    // "_" and "-".
    static bool isValidConfigName(const QString& name);

    // Tells the officer which files had to be completed from the built-in defaults.
    void showRestoredSettings() const;

    // Depth first, each group before its children; `skipSelf` leaves `group` itself out.
    static void treeToVec(const DisplayGroup& group, std::vector<DisplayGroup>& out, bool skipSelf);

    EcsSettings* ecsSettings() const { return m_ecs; }
    ChartSettings* chartSettings() const { return m_chart; }
    VesselSettings* vesselSettings() const { return m_vessel; }
    GroundingCheckSettings* groundingCheckSettings() const { return m_groundingCheck; }
    TargetsSettings* targetsSettings() const { return m_targets; }
    EchoSettings* echoSettings() const { return m_echo; }
    CommonData* commonData() const { return m_common; }
    SensorSettings* sensorSettings() const { return m_sensor; }

    // Settings records.
    void createConnectionsOnSettingsChange();
    void getCurrentSettings(LogRecordSettings* record);
    void getChartObjectSettings(LogRecordSettings* record);
    const QTimer& changeLogTimer() const { return m_changeLogTimer; }
    const QTimer& dailyLogTimer() const { return m_dailyLogTimer; }
    bool radarImage() const { return m_radarImage; }
    // Re-arms the daily record when the wall clock was set or the time zone changed.
    void checkClock();

    // The configuration sets are copied through this; tests give it a fault.
    AtomicWriter& writer() { return m_writer; }

signals:
    void ecsSettingsChanged();
    void chartSettingsChanged();
    void vesselSettingsChanged();
    void groundingCheckSettingsChanged();
    void targetsSettingsChanged();
    void echoChanged();
    void commonDataChanged();
    void sensorSettingsChanged();

public slots:
    void onSettingsChanged();
    void onPlannedSettingsLogging();

private:
    // A settings file of the configuration with the line the load-error message gives it.
    struct LoadedFile
    {
        QString name;
        const char* line;
        SettingsFile* object;
    };
    std::vector<LoadedFile> loadedFiles() const;
    void showLoadError(const std::function<bool(const LoadedFile&)>& failed) const;
    void fillDirectories();
    void recoverInterruptedSwap();
    QString configsDir();
    // The names of the eight settings files: all that a set holds.
    QStringList settingsFileNames() const;
    bool copyFiles(const QString& from, const QString& to, const char* signature) const;
    bool activate(const QString& source);
    void afterReload();

    QDateTime now() const;
    void onStartupTimeout();
    void onDailyTimeout();
    void armDailyTimer();
    void restartChangeLog();
    void onEchoParametersChanged(const QVariant& value);
    void onRadarSettingSaved(IRadarOverlay::Saved what, const QVariant& value);
    template<class Record> void writeRecord();

    const QString m_applicationDirName;
    const QString m_currentConfigName;
    const QString m_usersName;
    const QString m_configsName;
    const QString m_defaultUserName;
    const QString m_appConfigsName;
    const QString m_defaultConfigName;

    EcsSettings* m_ecs = nullptr;
    ChartSettings* m_chart = nullptr;
    VesselSettings* m_vessel = nullptr;
    GroundingCheckSettings* m_groundingCheck = nullptr;
    TargetsSettings* m_targets = nullptr;
    EchoSettings* m_echo = nullptr;
    CommonData* m_common = nullptr;
    SensorSettings* m_sensor = nullptr;

    AppDirectories m_dirs;
    korvel::application_settings::ApplicationPaths m_paths;
    AtomicWriter m_writer;

    RecordTiming m_timing;
    QTimer m_changeLogTimer;
    QTimer m_dailyLogTimer;
    QTimer m_clockCheckTimer;
    qint64 m_nextPlannedMs = 0;  // UTC ms of the next daily record

    bool m_overlay = false;
    bool m_radarSelected = false;
    bool m_radarImage = false;
    double m_lastTransducerOffset = 0.0;
};

}  // namespace korvel::ecs::settings

#pragma once
// The time section of the units page: the system's time zones, the console's zone and its
// change, the last GNSS time and the console clock set from it (on request, and by itself when
// the clock is more than 5 s off while SYNC_TIME_IF_5_SEC_DIFF is on). Zone and clock changes
// need root rights and go through the maintenance tool.
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimeZone>

#include <functional>
#include <memory>

#include "sensors/SensorReceivers.h"
#include "system/MaintenanceTool.h"

namespace korvel::ecs::gui {

class TimeSettingModel : public QObject, public sensorsProc::TimeSettingsReceiver
{
    Q_OBJECT
public:
    // Milliseconds: UTC since 1970 (the wall clock) and a clock that never jumps (monotonic).
    using Clock = std::function<qint64()>;

    explicit TimeSettingModel(QObject* parent = nullptr);
    bool initialize() { return true; }

    Q_INVOKABLE QStringList timeZoneIds() const;
    Q_INVOKABLE QString getCurrentTimeZone() const;
    // The zone's offset name now ("UTC+03:00"); "" for a zone the system does not know.
    Q_INVOKABLE QString getCurrentTimeZoneDescription() const;
    Q_INVOKABLE QString getTimeZoneDescription(const QString& timeZone) const;
    // Starts the change; false for an unknown zone or while a change runs.
    Q_INVOKABLE bool changeTimeZone(const QString& timeZone);
    // "hh:mm:ss <date> UTC" of the last GNSS time, or "N/D".
    Q_INVOKABLE QString getGnssTime() const;
    // Starts setting the clock from the GNSS time; false without one, within a minute of the
    // last attempt, or when the tool cannot start.
    Q_INVOKABLE bool synchronizeGNSSTime();
    Q_INVOKABLE bool isSyncGnssTime5secsDiff() const;
    Q_INVOKABLE void setSyncGnssTime5secsDiff(bool sync);

    // The sensor intake's GNSS date and time (main thread); empty clears it.
    void setGnssTime(const std::shared_ptr<korvel::sensors::GnssDatetime>& time) override;

    MaintenanceTool& maintenanceTool() { return m_tool; }
    void setClocks(Clock wall, Clock monotonic);
    // The guard between two clock settings is shared by the whole process; tests start afresh.
    static void forgetLastSync();

signals:
    // A zone change ended: true when the tool ended normally with code 0.
    void timeZoneChangedSignal(bool success);

private:
    QString describeZone(const QTimeZone& zone) const;

    MaintenanceTool m_tool;
    Clock m_wall;
    Clock m_monotonic;
    std::shared_ptr<korvel::sensors::GnssDatetime> m_gnss;
    // When the GNSS time came, on the monotonic clock: it is aged by the time since.
    qint64 m_gnssReceivedAt = 0;
    bool m_zoneChanging = false;
};

}  // namespace korvel::ecs::gui

#pragma once
// The time section of the units page: the system's time zones, the console's zone and its
// change, the last GNSS time and the console clock set from it (on request, and by itself when
// the clock is more than 5 s off while SYNC_TIME_IF_5_SEC_DIFF is on). Zone and clock changes
// need root rights and go through the maintenance tool.
//
// A wrong clock spoils every logbook time, ETA and certificate check, so a GNSS time is taken
// only from a satellite fix, not before the day this software was built nor beyond its service
// life, and once the receiver has confirmed it with a few successive times that advance as the
// console's own clock does. The clock follows it by itself only by less than a day: a larger step
// (a receiver's date gone wrong by years) waits for the officer's Sync, and so does the ship's
// time.
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimeZone>

#include <functional>
#include <memory>

#include "core/Interfaces.h"
#include "sensors/SensorReceivers.h"
#include "system/MaintenanceTool.h"

namespace korvel::ecs::gui {

class TimeSettingModel : public QObject, public sensorsProc::TimeSettingsReceiver, public IShipTime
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
    // The officer's Sync: starts setting the clock from the GNSS time, whatever the step; false
    // without one, within a minute of the last attempt, or when the tool cannot start.
    Q_INVOKABLE bool synchronizeGNSSTime();
    Q_INVOKABLE bool isSyncGnssTime5secsDiff() const;
    Q_INVOKABLE void setSyncGnssTime5secsDiff(bool sync);

    // Whether the last GNSS time was taken, and if not why: "" while none came.
    Q_INVOKABLE QString getGnssTimeState() const;

    // The GNSS time taken, aged on the monotonic clock, less the console clock, while the clock
    // is to follow GNSS; 0 otherwise, within the 5 s the clock is let differ, and while a step of
    // a day or more waits for the officer.
    qint64 shipTimeOffsetMs() const override;
    // False while the clock is to follow GNSS and no GNSS time is taken yet.
    bool shipTimeKnown() const override;

    // The sensor intake's GNSS date and time (main thread); empty clears it.
    void setGnssTime(const std::shared_ptr<korvel::sensors::GnssDatetime>& time) override;

    // Successive times, each a new second, that confirm a GNSS time before it is taken; how far
    // their steps may differ from the monotonic clock's.
    static constexpr int kConfirmations = 3;
    static constexpr qint64 kConfirmToleranceMs = 2000;
    // The largest step the clock takes by itself; a larger one waits for the officer's Sync.
    static constexpr qint64 kLargestAutomaticStepMs = 24LL * 3600 * 1000;
    // Years after the build in which the console may still run: no real time lies beyond.
    static constexpr int kServiceLifeYears = 20;
    // UTC milliseconds of the day this software was built: no real time lies before it.
    static qint64 buildDateMs();

    MaintenanceTool& maintenanceTool() { return m_tool; }
    void setClocks(Clock wall, Clock monotonic);
    // Test seam: the earliest GNSS time taken (the build date by default).
    void setEarliestTime(qint64 utcMs) { m_earliestMs = utcMs; }
    // Test seam: the latest GNSS time taken (the build date and the service life by default).
    void setLatestTime(qint64 utcMs) { m_latestMs = utcMs; }
    // The guard between two clock settings is shared by the whole process; tests start afresh.
    static void forgetLastSync();

signals:
    // A zone change ended: true when the tool ended normally with code 0.
    void timeZoneChangedSignal(bool success);

private:
    enum class Taken { Nothing, Yes, NoFix, BeforeBuild, AfterServiceLife, Unconfirmed };

    QString describeZone(const QTimeZone& zone) const;
    // Decides about a new time; the run of confirming times goes on or starts again.
    Taken judge(const korvel::sensors::GnssDatetime& time, qint64 now);
    // The GNSS time taken as it is now, less the console clock; 0 when none is taken.
    qint64 stepMs() const;
    bool setClock();
    // A GNSS time is taken, the clock is to follow it, and the step is too large to take unasked.
    bool stepAwaitsOfficer() const;

    MaintenanceTool m_tool;
    Clock m_wall;
    Clock m_monotonic;
    qint64 m_earliestMs;
    qint64 m_latestMs;
    // The last time received, shown on the page whether or not it was taken.
    std::shared_ptr<korvel::sensors::GnssDatetime> m_gnss;
    Taken m_taken = Taken::Nothing;
    // The last time taken and when it came, on the monotonic clock: it is aged by the time
    // since. Negative: none.
    qint64 m_takenUtcMs = -1;
    qint64 m_takenAt = 0;
    // The officer asked for the clock to be set from the time taken: a large step is his.
    bool m_stepConfirmed = false;
    bool m_stepAwaited = false;  // told in the log
    // The run of successive times that agree with the monotonic clock.
    int m_run = 0;
    qint64 m_runUtcMs = 0;
    qint64 m_runAt = 0;
    bool m_zoneChanging = false;
};

}  // namespace korvel::ecs::gui

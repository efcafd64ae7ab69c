#pragma once
// The host's radar component: two radars with their parameters, no radar picture. It watches
// what the module publishes (48 a value, 50 add, 51 delete, 71 and 72 a recording) and answers
// through the dispatcher's delivery: 47 the whole map at start, 56 after a radar is added or
// deleted, 57 each value it took, 55 status values and diagnostic reports now and then, 73 and
// 75 a recording's start and stop. A recording is a file that grows each second.
#include <QDateTime>
#include <QMap>
#include <QObject>
#include <QString>
#include <QTimer>
#include <QVariant>

#include <chrono>
#include <functional>
#include <memory>

#include "FakeEventDispatcher.h"

namespace sim {

class FakeRadarComponent
{
public:
    using SettingsMap = QMap<int, QVariantMap>;
    static constexpr const char* kSenderName = "radar_component";

    // Recordings go to "<recordsRoot>/RadarRecords" (the host's seventh application path).
    FakeRadarComponent(std::shared_ptr<FakeEventDispatcher> dispatcher, const QString& recordsRoot);
    ~FakeRadarComponent();

    // Starts watching the dispatcher and delivers the first map (47).
    void start();
    void setStatusInterval(std::chrono::milliseconds interval);
    void setRecordTick(std::chrono::milliseconds interval);
    void setClock(std::function<QDateTime()> clock) { m_clock = std::move(clock); }
    // Each radar event the module posts, worded for the demo host's console.
    void setEventLog(std::function<void(const QString&)> log) { m_log = std::move(log); }

    SettingsMap settings() const { return m_settings; }
    int radars() const;
    int recordingsStarted() const { return m_recordings; }
    // The chunks the recording was to grow by, written or not.
    int recordTicks() const { return m_recordTicks; }
    QString recordingPath() const { return m_recordingPath; }
    // A line for an event the module posted; empty for one that is not the radar's.
    static QString describe(int id, const std::any& payload);

private:
    void onPosted(int id, const std::any& payload);
    void setValue(int radar, int key, const QVariant& value);
    void addRadar(int type);
    void deleteRadar(int radar);
    void startRecording();
    void stopRecording();
    void growRecording();
    void sendStatus();
    void deliver(int id, const std::any& payload);

    std::weak_ptr<FakeEventDispatcher> m_dispatcher;
    QString m_recordsDir;
    SettingsMap m_settings;
    // Values of numbers the catalogue lacks: answered, never put in the map.
    QMap<int, QMap<int, QVariant>> m_unnamed;
    std::unique_ptr<QObject> m_context = std::make_unique<QObject>();
    QTimer m_statusTimer;
    QTimer m_recordTimer;
    QString m_recordingPath;
    int m_recordings = 0;
    int m_recordTicks = 0;
    int m_statusTicks = 0;
    std::function<QDateTime()> m_clock;
    std::function<void(const QString&)> m_log;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

// The run report's "radar" section: radars held at the end, recordings started.
QJsonValue radarSection(const FakeRadarComponent* radar);

}  // namespace sim

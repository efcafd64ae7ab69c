#pragma once
#include <QGeoCoordinate>
#include <QObject>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "korvel/radar/IRadarPlugin.h"
#include "settings/TargetsSettings.h"

class IAisManager;
class ISdkManager;
class ITarget;

namespace korvel::bam {
class IAlertKey;
class IAlertsManager;
}  // namespace korvel::bam

namespace korvel::ecs::vessel {

// The one selected target (AIS, ARPA or radio station) and the monitoring worker "Targets
// proc": every 2 s it drops a selection whose target has gone, raises "Lost target" for lost
// SARTs and aids to navigation near own ship, and raises the AIS capacity alerts.
class Targets : public QObject
{
    Q_OBJECT
public:
    using ClickedPosInfo = ::ClickedPosInfo;

    // Counters of the AIS targets by the class bits of their ids, and their capacity alerts.
    class TargetCapacityAlerts
    {
    public:
        enum TargetType : int { AisTarget = 0, AisSynthetic = 1, AisAsm = 2 };

        class Processor
        {
        public:
            Processor(settings::TargetsSettings::E_TargetsSettings limitKey, const char* fullText,
                      const char* almostFullText);
            // Raises or rectifies the 100 % and 95 % alerts for the counter against the limit.
            void process(const std::shared_ptr<korvel::bam::IAlertsManager>& alerts,
                         const settings::TargetsSettings* settings);

            uint64_t counter = 0;

        private:
            const settings::TargetsSettings::E_TargetsSettings m_key;
            const std::wstring m_full;
            const std::wstring m_fullTranslated;
            const std::wstring m_almostFull;
            const std::wstring m_almostFullTranslated;
            std::shared_ptr<korvel::bam::IAlertKey> m_fullKey;
            std::shared_ptr<korvel::bam::IAlertKey> m_almostFullKey;
        };

        TargetCapacityAlerts();
        void reset();
        // Counts a target by its id's class bits.
        void count(unsigned long id);
        void process(const std::shared_ptr<korvel::bam::IAlertsManager>& alerts,
                     const settings::TargetsSettings* settings);
        uint64_t counter(TargetType type) const { return m_processors.at(type)->counter; }

    private:
        std::map<TargetType, std::shared_ptr<Processor>> m_processors;
    };

    explicit Targets(QObject* parent = nullptr);
    // `period`: the worker's wait between passes.
    Targets(std::chrono::milliseconds period, QObject* parent);
    ~Targets() override;

    void selectTarget(std::shared_ptr<ITarget> target);
    void selectTargetInt(std::shared_ptr<ITarget> target);
    bool clearSelection();
    std::shared_ptr<ITarget> getSelectedTarget() const;
    void onAISClicked(bool flag);
    void onArpaClicked(bool flag);
    void onUSWClicked(bool flag);

    // The ARPA tool's requests to the radar plug-in.
    bool aquireTrackerTarget(const QGeoCoordinate& position, double radius);
    bool cancelTrackerTarget(const QGeoCoordinate& position, double radius);
    bool createTrackerData(const QGeoCoordinate& position, double radius, ClickedPosInfo& info);

    Q_INVOKABLE int isTargetSelected();
    // foid: the low 32 bits of an AIS target's id.
    Q_INVOKABLE void setTargetActive(int foid, bool active);
    Q_INVOKABLE bool resetTargetsPastTrack();

    // One monitoring pass now, as the worker runs it.
    void processTargets();
    // Ends the worker (the core's release and the destructor); no pass starts after it.
    void stop();
    bool isRunning() const { return m_running; }
    // The worker thread's name as the system knows it.
    std::string workerName();

signals:
    void targetSelected(int type, int foid);
    void setAISActivateVisible(bool activate, int x, int y, int foid, bool visible);

private:
    void asyncProcessTargets();
    // Acquire or cancel at the position: the plug-in's request with -1 and the filled record.
    bool askRadar(void (IRadarPlugin::*request)(int, const ClickedPosInfo&), const QGeoCoordinate& position,
                  double radius);
    // One pass; the caller holds m_mutex.
    void pass();
    void checkSelection(ISdkManager& sdk, IAisManager& ais);
    void raiseLostTarget(const std::shared_ptr<korvel::bam::IAlertsManager>& alerts,
                         const std::shared_ptr<ITarget>& target, const settings::TargetsSettings& settings);
    // The selection's target pointer, swapped and copied under its own small lock.
    void storeSelection(std::shared_ptr<ITarget> target);

    mutable std::mutex m_selectionMutex;
    std::shared_ptr<ITarget> m_selected;

    const std::chrono::milliseconds m_period;
    std::mutex m_mutex;  // the worker's, for each pass
    std::condition_variable m_wake;
    std::atomic<bool> m_running{true};
    std::map<int, std::shared_ptr<korvel::bam::IAlertKey>> m_lostKeys;
    TargetCapacityAlerts m_capacity;
    std::thread m_thread;
};

}  // namespace korvel::ecs::vessel

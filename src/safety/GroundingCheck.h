#pragma once
// The anti-grounding watch: at each own-ship position a check on a worker of its own scans the
// zone ahead in the chart engine, narrows what it finds to the ship's manoeuvring zone, raises
// or rectifies the three grounding alerts and draws its zone, sector and beams.
#include <QHash>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <list>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include <QGeoCoordinate>

#include "korvel/routes/Route.h"
#include "safety/GroundingCheckBase.h"
#include "settings/GroundingCheckSettings.h"

class IGroundingCheckGeometryLayer;

namespace korvel::bam {
class IAlertKey;
class IAlertsManager;
}  // namespace korvel::bam

namespace korvel::ecs {

class GroundingCheck : public GroundingCheckBase
{
    Q_OBJECT
public:
    // Why a check could not look at the water ahead, as the status line says.
    enum class Stop {
        None,
        NoChartEngine,
        NoSafetyValues,
        NoAlertManager,
        NoPosition,
        NoCourseOrSpeed,
        NoChartData,
        InvalidZoneSettings,
    };

    // What one check works with, copied on the GUI thread when the check is asked for.
    struct CheckSettings
    {
        bool drawCheckZone = true;
        bool drawAlertBeams = false;
        bool drawSector = false;
        double guardZoneAngle = 0.0;  // degrees
        bool distanceByLength = true;
        double distanceLength = 0.0;  // NM
        double distanceTime = 0.0;  // min
        bool useCatzoc = false;
        bool useManualCatzoc = false;
        double manualCatzoc = 1000.0;  // m
        bool warningPriority = false;
        int velocityVectorLength = 0;  // s
        QHash<GroundCheckFilters, bool> filters;
        double safetyDepth = qQNaN();
        double safetyContour = qQNaN();
        double safetyHeight = qQNaN();
        bool guiPresent = false;
        std::weak_ptr<korvel::bam::IAlertsManager> alerts;
        // Taken from the core when the check is asked for: none once the core is released.
        vessel::OwnShip* ownShip = nullptr;
    };

    using Key = std::shared_ptr<korvel::bam::IAlertKey>;
    using Objects = std::vector<IChartObjectSP>;

    static constexpr int kGeometryLayer = 17;
    static constexpr int kSafetyContourId = 3031;
    static constexpr int kWarningHazardId = 3035;
    static constexpr int kCautionHazardId = 3036;
    static constexpr int kSpecialAreaId = 3035;
    static const char* const kStatusKey;  // "NoGroundingCheck"

    explicit GroundingCheck(QObject* parent = nullptr);
    ~GroundingCheck() override;

    bool initialize() override;
    void shutdown() override;

    Objects alertObjects() const;
    Objects maneurZoneObjects() const;
    // The objects behind the three grounding alerts (the crossed depth areas, the special
    // areas and the navigational hazards) as found by the last check the chart shows. GUI
    // thread: it changes with groundingCheckFinished, never between.
    Objects hazardObjects() const { return m_shownHazards; }
    int catzoc() const { return m_catzoc; }
    // The settings a check started now would use.
    CheckSettings currentSettings() const;
    // A check waits, runs, or has finished with a result the GUI thread has not taken yet.
    bool busy() const;

    // Zone geometry.
    bool createCheckGeometry(const CheckSettings& settings, std::shared_ptr<GroundingCheckParameters>& parameters,
                             std::list<QGeoCoordinate>& zone, Stop* why = nullptr) const;
    bool createAlertsGeometry(const CheckSettings& settings, std::shared_ptr<GroundingCheckParameters> parameters,
                              std::list<QGeoCoordinate>& alertZone, QGeoCoordinate& origin1, QGeoCoordinate& origin2,
                              Stop* why = nullptr);
    double calculateCCRPoffset(double a, double b) const;
    bool drawSector(const CheckSettings& settings, IGroundingCheckGeometryLayer* layer,
                    std::shared_ptr<GroundingCheckParameters> parameters);
    bool drawAlertBeams(const CheckSettings& settings, IGroundingCheckGeometryLayer* layer, double course,
                        const QGeoCoordinate& origin1, const QGeoCoordinate& origin2);

    // Hazards and alerts.
    void createAlertKey();
    bool processAlertHazards(const CheckSettings& settings, const std::list<QGeoCoordinate>& alertZone,
                             std::shared_ptr<IGroundingCheckResults> results, Stop* why = nullptr);
    bool filterAlertObject(IChartObjectSP object) const;
    void processCrosingSafetyContour(const CheckSettings& settings, Objects& alertObjects) const;
    void processSpecialConditionArea(const CheckSettings& settings, Objects& alertObjects) const;

    // The status line's words for a reason.
    static QString stopText(Stop stop);

protected:
    void onOwnshipPositionChanged(double latitude, double longitude) override;

private slots:
    // On the GUI thread: what the finished checks leave to draw and to tell.
    void deliverFinished();

private:
    struct Finished
    {
        CheckSettings settings;
        std::shared_ptr<IGroundingCheckResults> results;
        std::shared_ptr<GroundingCheckParameters> parameters;
        QGeoCoordinate origin1, origin2;
        Stop stop = Stop::None;
        Objects hazards;
    };

    // One check, on the worker.
    void runCheck(const CheckSettings& settings);
    void workerLoop();
    // Drops the waiting check and waits for the running one.
    void waitForWorker();
    // The scene's display and layer 17, the status line, the signal.
    void finishOnGui(const Finished& finished);
    void showStatus(Stop stop);
    void onSettingChanged(settings::GroundingCheckSettings::E_GroundingCheckSettings key, const QVariant& value);
    void applySetting(int key, const QVariant& value);
    // Makes the keys that are missing while the manager is there (at every check).
    void makeMissingKeys(const std::shared_ptr<korvel::bam::IAlertsManager>& alerts, bool warningPriority);
    // The same, with the key lock held.
    void makeKeysLocked(korvel::bam::IAlertsManager& alerts, bool warningPriority);
    // Raises or rectifies under the key lock; nothing without a key or a manager.
    void raiseOrRectify(const CheckSettings& settings, Key GroundingCheck::*key, bool raise, int priority, int category,
                        const char* shortText, const char* description) const;

    CheckSettings m_settings;  // GUI thread only
    QHash<settings::GroundingCheckSettings::E_GroundingCheckSettings, GroundCheckFilters> m_filterOfSetting;
    std::weak_ptr<korvel::bam::IAlertsManager> m_alertsManager;
    std::atomic<int> m_catzoc{6};

    mutable std::mutex m_keyMutex;  // only around alert-manager calls and key swaps
    Key m_navHazardKey;
    Key m_safetyContourKey;
    Key m_specialAreaKey;

    mutable std::mutex m_listMutex;  // only to copy or swap
    Objects m_alertObjects;
    Objects m_maneurZoneObjects;
    Objects m_checkHazards;  // every alert object of the last check, before the split
    Objects m_shownHazards;  // GUI thread: those of the last check delivered

    // One check at a time on a thread of its own, at most one waiting: the latest.
    std::thread m_worker;
    mutable std::mutex m_queueMutex;
    std::condition_variable m_queueChanged;
    std::optional<CheckSettings> m_pending;
    bool m_checking = false;
    bool m_stopWorker = false;
    mutable std::mutex m_finishedMutex;
    std::deque<Finished> m_finished;

    Stop m_shownStop = Stop::None;  // GUI thread
};

}  // namespace korvel::ecs

#pragma once
#include <QFuture>
#include <QObject>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/Interfaces.h"
#include "core/utils/HandOver.h"
#include "korvel/routes/Route.h"
#include "routes/StartVoyageResultFwd.h"
#include "sdk/IVoyageParameters.h"

class QTimer;

namespace korvel::bam {
class IAlertKey;
class IAlertsManager;
}  // namespace korvel::bam

Q_DECLARE_METATYPE(IVoyageParametersSP)

namespace korvel::ecs::settings {
class CommonData;
}  // namespace korvel::ecs::settings

namespace korvel::ecs::voyage {

// The active voyage: asks the chart engine to start, stop and restart following a route (from
// pool threads; the answers come back as host events 36 and 37), reads the voyage parameters
// every second, publishes them and turns them into the route-monitoring alerts. The active
// route's uid is kept in the common data, and the route is taken up again at start-up.
class VoyageProcessor : public QObject, public IVoyageState
{
    Q_OBJECT
    Q_PROPERTY(bool isVoyageActivated READ isVoyageActivated WRITE setIsVoyageActivated NOTIFY isVoyageActivatedChanged)
    Q_PROPERTY(bool isVoyageStatusProcessing READ isVoyageStatusProcessing WRITE setIsVoyageStatusProcessing NOTIFY
                   isVoyageStatusProcessingChanged)
public:
    static const std::string kXTDErrorMnemonic;
    static const std::string kXTDPredictErrorMnemonic;
    static const std::string kTwolAlertMnemonic;
    static const std::string kTurnAlertMnemonic;
    static const QString kActiveEventMarkMnemonic;

    explicit VoyageProcessor(QObject* parent = nullptr);
    ~VoyageProcessor() override;

    void initialize();
    // The period of the start-up attempts and of the tracking (tests shorten it).
    void setIntervalMs(int ms) { m_intervalMs = ms; }
    // No start, stop or restart task runs on the pool (each has told what it reached).
    bool tasksFinished() const;

    // False while a voyage is held (also while it starts) or for an empty route; else a copy of
    // the route becomes the voyage and the engine is asked to follow it from `startIndex`.
    bool activateVoyage(std::shared_ptr<Route> route, unsigned startIndex);
    bool deactivateVoyage();
    // Follow the held voyage again, steering to waypoint `index`.
    void restartVoyage(unsigned index);

    void onVoyageActivated(StartVoyageResult result);
    void onVoyageDeactivated();

    std::shared_ptr<Route> getVoyage() const override { return m_voyage; }
    IVoyageParametersSP lastVoyageParameters() const override { return m_lastParameters; }
    bool isVoyageActivated() const override { return m_isVoyageActivated; }
    bool isVoyageStatusProcessing() const { return m_isVoyageStatusProcessing; }
    QMetaObject::Connection followVoyageActivated(QObject* receiver, std::function<void(bool)> slot) override
    {
        return connect(this, &VoyageProcessor::isVoyageActivatedChanged, receiver, std::move(slot));
    }
    Arrival arrival() const override;

    // What the engine predicts the cross-track corridor from; empty without engine or own ship.
    std::shared_ptr<VoyagePredictParameters> getPredictParameters();
    void startTrackingVoyage();
    void stopTrackingVoyage();

    // One tracking step of each monitoring alert.
    void processTurningAlerts(IVoyageParametersSP parameters);
    void processXTDErrorAlerts(IVoyageParametersSP parameters);
    void processActiveEventMarks(IVoyageParametersSP parameters);
    // The event mark with that index, counted over all marks of the voyage in route order.
    bool findEventMark(unsigned index, RouteEventMark& mark) const;
    // Removes the monitoring alerts a previous run left standing.
    void clearAlerts();

signals:
    void isVoyageActivatedChanged(bool isVoyageActivated);
    void voyageParametersChanged(IVoyageParametersSP parameters);
    void isVoyageStatusProcessingChanged();

private slots:
    void activateRouteOnStart();
    void trackVoyage();
    // A tracking step for own ship's new position, once a pass.
    void scheduleStepAtFix();
    void setIsVoyageActivated(bool newIsVoyageActivated);
    void setIsVoyageStatusProcessing(bool newIsVoyageStatusProcessing);

private:
    enum class Task { Start, Stop, Restart };
    // The turn own ship is in: the waypoint it turns at and the course it turns onto.
    struct Turn
    {
        int waypoint;
        double course;
    };

    static std::optional<Turn> turnUnderWay(const IVoyageParameters& parameters);

    void runTask(Task task, std::function<bool()> body);
    // A task that could not reach the engine reports here, on the GUI thread.
    void onTaskFailed(Task task);
    void endVoyage();
    void removeVoyageAlerts();
    void storeActivatedRoute(const QString& uid);
    void startUpAttempt(const QString& uid);
    // The active route's record went with a damaged common data file: its uid as far as what is
    // left of the file names it; empty when none can be taken up (told until the officer acts).
    QString recoverLostRoute(settings::CommonData& common);
    // Route monitoring stopped at this start and cannot be taken up by itself: told until the
    // officer acts.
    void tellRouteLost(const QString& text);
    void settleRouteLoss();
    void holdVoyage(std::shared_ptr<Route> voyage);
    int turnAlertId() const;
    int turnAlertPriority() const;

    std::weak_ptr<korvel::bam::IAlertsManager> m_alertsManager;
    std::shared_ptr<Route> m_voyage;
    // Marks before each waypoint of the held voyage: finds a mark by its index.
    std::vector<unsigned> m_marksBefore;
    bool m_isVoyageActivated = false;
    bool m_isVoyageStatusProcessing = false;
    std::shared_ptr<korvel::bam::IAlertKey> m_turnAlertKey;
    std::shared_ptr<korvel::bam::IAlertKey> m_twolAlertKey;
    // The waypoints of the turn and wheel-over alerts standing.
    int m_turnWaypoint = -1;
    int m_twolWaypoint = -1;
    std::shared_ptr<korvel::bam::IAlertKey> m_xtdErrorKey;
    std::shared_ptr<korvel::bam::IAlertKey> m_xtdPredictErrorKey;
    std::unordered_map<unsigned, std::shared_ptr<korvel::bam::IAlertKey>> m_eventMarkKeys;
    IVoyageParametersSP m_lastParameters;
    QTimer* m_timer = nullptr;
    QMetaObject::Connection m_fixConnection;  // own ship's fixes, while the voyage is tracked
    bool m_stepAtFixScheduled = false;
    int m_intervalMs = 1000;
    int m_timeToTurn = 300;  // s
    bool m_turnAlertIsWarning = true;
    int m_deviationErrorTime = 10;  // min, the setting's default
    int m_startUpAttempts = 3;
    // The route being taken up was read back from what was left of a damaged file; why it was lost.
    QString m_recoveredBecause;
    bool m_restartUnderWay = false;
    bool m_useManualCatzoc = false;
    double m_manualCatzoc = 1000.0;  // m
    std::vector<QFuture<NoResult>> m_tasks;
};

}  // namespace korvel::ecs::voyage

/*
 * Runs the monitoring of one voyage at a time: it starts, stops and restarts it in the chart
 * engine, follows it step by step, and raises or ends its alerts. Engine calls go to the thread
 * pool through runTask, and their outcome comes back through onVoyageActivated,
 * onVoyageDeactivated or onTaskFailed. A successful start begins a timer that calls trackVoyage,
 * which fetches fresh parameters and hands them to the turn, cross-track and event mark steps. The
 * uid of the active route is stored in the common data, so that initialize can take the voyage up
 * again. Call initialize before anything else, as it finds the alerts manager and makes the
 * cross-track keys.
 */
#include "routes/VoyageProcessor.h"

#include <QCoreApplication>
#include <QTimer>
#include <QThreadPool>

#include <algorithm>
#include <cmath>
#include <limits>
#include <unordered_set>

#include "core/Log.h"
#include "core/Lookup.h"
#include "core/MessageSink.h"
#include "core/utils/DirectionText.h"
#include "core/utils/EcsUtils.h"
#include "core/utils/HandOver.h"
#include "korvel/bam/IAlertsManager.h"
#include "routes/ChartAccuracy.h"
#include "routes/Routes.h"
#include "routes/VoyageParameters.h"
#include "sdk/IGroundCheckManager.h"
#include "sdk/IRoutesManager.h"
#include "sdk/ISdkManager.h"
#include "sdk/StartVoyageResult.h"
#include "sensors/OwnShip.h"
#include "settings/CommonData.h"
#include "settings/EcsSettings.h"
#include "settings/GroundingCheckSettings.h"
#include "settings/Settings.h"

namespace korvel::ecs::voyage {

// These mnemonics serve twice: the alert keys are created with them, and clearAlerts recognises
// standing alerts by them. Change one and alerts already raised under the old name are no longer
// cleared.
const std::string VoyageProcessor::kXTDErrorMnemonic = "XTDError";
const std::string VoyageProcessor::kXTDPredictErrorMnemonic = "XTDPredictError";
const std::string VoyageProcessor::kTwolAlertMnemonic = "TwolIn";
const std::string VoyageProcessor::kTurnAlertMnemonic = "TurnCourse";
// Only looked for in clearAlerts. The event mark alerts raised below carry kEventMarkPrefix
// instead, and neither text contains the other.
const QString VoyageProcessor::kActiveEventMarkMnemonic = QStringLiteral("ActiveEvent_");

namespace {

using settings::CommonData;

// The standing line of a route monitoring lost with its record.
constexpr const char* kRouteLostMessageKey = "RouteMonitoringLost";
using settings::EcsSettings;
using settings::GroundingCheckSettings;

constexpr int kMessageSeconds = 15;
// The mark's id is appended, so a mark with id 7 gets the mnemonic "ActiveVoyageEvent_7".
const std::string kEventMarkPrefix = "ActiveVoyageEvent_";

// The text of each start result; empty for unknown codes. A successful start's is never shown:
// the active route itself says so.
QString startResultText(int result)
{
    // The empty text of the default case matters to onVoyageActivated, which stops there without a
    // message and without letting go of the voyage.
    switch (result) {
    case 0: return QObject::tr("Successful start of the route");
    case 1:
    case 2:
    case 13: return QObject::tr("Failed to activate route: Internal error");
    case 3: return QObject::tr("Failed to activate route: Incorrect route geometry");
    case 4: return QObject::tr("Failed to activate route: Turning radius is out of limit");
    case 5: return QObject::tr("Failed to activate route: Empty route");
    case 6: return QObject::tr("Failed to activate route: Invalid arguments");
    case 7: return QObject::tr("Failed to activate route: Another route activated");
    case 8: return QObject::tr("Failed to activate route: No ship position");
    case 9: return QObject::tr("Failed to activate route: No ownship speed");
    case 10: return QObject::tr("Failed to activate route: No ownship course");
    case 11: return QObject::tr("Failed to activate route: Uninitialized");
    case 12: return QObject::tr("Failed to activate route: Cannot find route");
    case 14: return QObject::tr("Failed to activate route: Tracking mode enabled");
    default: return {};
    }
}

// A turn's alert is its own. The key of every turn is the same: an earlier turn's alert, rectified
// and still waiting to be acknowledged, is ended before another turn's is raised, or the new one
// would take over its record and show the earlier raise time.
void endEarlierTurnsAlert(korvel::bam::IAlertsManager& alerts, const std::shared_ptr<korvel::bam::IAlertKey>& key)
{
    if (key && alerts.findAlert(key))
        alerts.terminate(key);
}

CommonData* commonData()
{
    settings::Settings* s = lookup::settings("settings is nullptr");
    if (!s)
        return nullptr;
    if (!s->commonData())
        LOG_E << "commonData is nullptr";
    return s->commonData();
}

void showMessage(const QString& text)
{
    if (IMessageSink* messages = lookup::messages())
        messages->addMessage(text, kMessageSeconds);
}

// The chart engine's routes manager, or null with the line of whoever asks.
IRoutesManager* routesManager(const std::shared_ptr<ISdkManager>& sdk)
{
    if (!sdk)
        return nullptr;
    IRoutesManager* routes = sdk->routesManager();
    if (!routes)
        LOG_E << "route manager is nullptr";
    return routes;
}

std::wstring wide(const QString& text)
{
    return text.toStdWString();
}

QString courseText(double degrees)
{
    return direction::text(ecsUtils::normalizeAngle(degrees), 1);
}

}  // namespace

// The timer has no parent, so this class must delete it itself. One pointer serves two roles in
// turn, the start-up attempts and then the tracking, and is null when neither has a timer.
VoyageProcessor::VoyageProcessor(QObject* parent) : QObject(parent), m_timer(new QTimer)
{
    // Needed for the parameters pointer to travel as a signal argument through a queued
    // connection.
    qRegisterMetaType<IVoyageParametersSP>("IVoyageParametersSP");
}

VoyageProcessor::~VoyageProcessor()
{
    // The tasks post back to this object.
    for (QFuture<NoResult>& task : m_tasks)
        waitForPoolTask(task);
    delete m_timer;
}

// The order counts: the alerts manager is looked up before clearAlerts uses it, and standing
// alerts are cleared before a voyage can raise new ones. Missing grounding settings end the method
// only after the route activation is under way, so monitoring does not depend on them.
void VoyageProcessor::initialize()
{
    settings::Settings* s = lookup::settings("settings is nullptr");
    if (!s)
        return;
    EcsSettings* ecs = s->ecsSettings();
    if (!ecs) {
        LOG_E << "ecs settings is nullptr";
        return;
    }
    // One function both reads the initial values and follows later changes, so the two cannot
    // drift apart. The time to turn is kept in seconds, the deviation time in minutes.
    const auto apply = [this](EcsSettings::E_EcsSettings key, const QVariant& value) {
        switch (key) {
        case EcsSettings::ROUTE_ALERT_TIME_TO_TURN: m_timeToTurn = value.toInt(); break;
        case EcsSettings::ROUTE_ALERT_TIME_TO_TURN_IS_WARNING: m_turnAlertIsWarning = value.toBool(); break;
        case EcsSettings::ROUTE_ALERT_TIME_DEVIATION_ERROR: m_deviationErrorTime = value.toInt(); break;
        default: break;
        }
    };
    for (auto key : {EcsSettings::ROUTE_ALERT_TIME_TO_TURN, EcsSettings::ROUTE_ALERT_TIME_TO_TURN_IS_WARNING,
                     EcsSettings::ROUTE_ALERT_TIME_DEVIATION_ERROR})
        apply(key, ecs->getSetting(key));
    connect(ecs, &EcsSettings::settingChanged, this, apply);

    m_alertsManager = lookup::alertsManager();
    clearAlerts();

    activateRouteOnStart();

    GroundingCheckSettings* gc = s->groundingCheckSettings();
    if (!gc) {
        LOG_E << "gcSettings is nullptr";
        return;
    }
    m_useManualCatzoc = gc->getSetting(GroundingCheckSettings::ALERT_USE_CATZOC_MANUAL_INPUT).toBool();
    m_manualCatzoc = gc->getSetting(GroundingCheckSettings::ALERT_CATZOC_MANUAL_INPUT_VALUE).toDouble();
    connect(gc, &GroundingCheckSettings::settingChanged, this,
            [this](GroundingCheckSettings::E_GroundingCheckSettings key, const QVariant& value) {
                if (key == GroundingCheckSettings::ALERT_USE_CATZOC_MANUAL_INPUT)
                    m_useManualCatzoc = value.toBool();
                else if (key == GroundingCheckSettings::ALERT_CATZOC_MANUAL_INPUT_VALUE)
                    m_manualCatzoc = value.toDouble();
            });
}

// Sets the held voyage together with the running count of its event marks, which must always match
// it. Waypoints with 2, 0 and 3 marks give 0, 2, 2, 5: the entry of each waypoint is the number of
// marks before it, and the extra last one is the total. findEventMark relies on both.
void VoyageProcessor::holdVoyage(std::shared_ptr<Route> voyage)
{
    m_voyage = std::move(voyage);
    m_marksBefore.clear();
    if (!m_voyage)
        return;
    unsigned count = 0;
    for (const Waypoint& wp : m_voyage->waypoints) {
        m_marksBefore.push_back(count);
        count += static_cast<unsigned>(wp.eventMarks.size());
    }
    m_marksBefore.push_back(count);
}

// True means only that the start was handed to the pool; the outcome comes later. A voyage already
// held refuses the call, so each path on which a start fails must let go of it before another
// attempt can succeed.
bool VoyageProcessor::activateVoyage(std::shared_ptr<Route> route, unsigned startIndex)
{
    if (m_voyage || !route)
        return false;
    // A copy of its own: later changes to the caller's route object do not reach the monitored
    // voyage or put its mark counts out of step.
    holdVoyage(std::make_shared<Route>(*route));
    setIsVoyageStatusProcessing(true);
    runTask(Task::Start, [voyage = m_voyage, startIndex] {
        IRoutesManager* routes = routesManager(lookup::sdkManager("SDK manager is nullptr"));
        if (!routes)
            return false;
        routes->startVoyage(voyage, startIndex);
        return true;
    });
    return true;
}

// True says that the stop was requested, not that it succeeded. The voyage stays held and tracked
// until onVoyageDeactivated; if the engine refuses, onTaskFailed only ends the processing state.
bool VoyageProcessor::deactivateVoyage()
{
    setIsVoyageStatusProcessing(true);
    runTask(Task::Stop, [] {
        IRoutesManager* routes = routesManager(lookup::sdkManager("SDK manager is nullptr"));
        return routes && routes->stopVoyage();
    });
    return true;
}

void VoyageProcessor::restartVoyage(unsigned index)
{
    // Set before the task runs, because the stop inside it can be reported at any time from then
    // on. onVoyageDeactivated ignores that report while the flag is set, or the voyage would be
    // dropped between the stop and the new start.
    m_restartUnderWay = true;
    setIsVoyageStatusProcessing(true);
    // The voyage held now: only the GUI thread replaces it.
    runTask(Task::Restart, [voyage = m_voyage, index] {
        IRoutesManager* routes = routesManager(lookup::sdkManager("SDK manager is nullptr"));
        if (!routes || !routes->stopVoyage())
            return false;
        routes->startVoyage(voyage, index);
        return true;
    });
}

// Runs an engine call on the pool and keeps its future for the destructor to wait on. The body
// returns true when the engine took the request and will answer with an event; false or an
// exception leads to onTaskFailed instead.
void VoyageProcessor::runTask(Task task, std::function<bool()> body)
{
    // Finished futures are dropped at each new task, which keeps the list from growing over a long
    // run.
    m_tasks.erase(std::remove_if(m_tasks.begin(), m_tasks.end(), poolTaskDone<NoResult>), m_tasks.end());
    m_tasks.push_back(runOnPool(*QThreadPool::globalInstance(), [this, task, body = std::move(body)] {
        bool reached = false;
        try {
            reached = body();
        } catch (const std::exception& e) {
            LOG_E << "voyage task failed: " << e.what();
        } catch (...) {
            LOG_E << "voyage task failed";
        }
        // No event will follow: the GUI thread must hear of it, or "processing" stays set.
        if (!reached)
            postTo(this, [this, task] { onTaskFailed(task); });
    }));
}

bool VoyageProcessor::tasksFinished() const
{
    return std::all_of(m_tasks.begin(), m_tasks.end(), poolTaskDone<NoResult>);
}

// Ends the processing state for a request that will get no answer from the engine. After a failed
// stop or restart the voyage and the activated flag stay as they were; only a failed start has a
// voyage to give up.
void VoyageProcessor::onTaskFailed(Task task)
{
    m_restartUnderWay = false;
    setIsVoyageStatusProcessing(false);
    if (task != Task::Start)
        return;
    holdVoyage(nullptr);
    m_isVoyageActivated = false;
    // Emitted directly, since setIsVoyageActivated stays silent when the flag was already false,
    // and that is the usual case for a failed start.
    emit isVoyageActivatedChanged(false);
    showMessage(startResultText(SVR_InternalError1));
}

// Takes the engine's answer to a start or a restart. Success begins tracking and stores the
// route's uid. Failure lets go of the voyage but leaves the stored uid alone unless this was a
// restart, so a start-up timer still running can try again.
void VoyageProcessor::onVoyageActivated(StartVoyageResult result)
{
    // Remembered before the flag is cleared, because the failure path at the end still has to tell
    // a restart from a plain start.
    const bool restarting = m_restartUnderWay;
    m_restartUnderWay = false;
    setIsVoyageStatusProcessing(false);
    const int code = static_cast<int>(result);
    if (code == SVR_Started) {
        setIsVoyageActivated(true);
        startTrackingVoyage();
        if (m_voyage)
            storeActivatedRoute(QString::fromStdWString(m_voyage->uid));
        // Monitoring runs: whatever was lost of the record of it is whole again.
        settleRouteLoss();
        if (!m_recoveredBecause.isEmpty() && m_voyage)
            showMessage(tr("Route monitoring of %1 taken up again: the record of the active route was read back "
                           "from what is left of the damaged common data file (%2).")
                            .arg(QString::fromStdWString(m_voyage->name), m_recoveredBecause));
        m_recoveredBecause.clear();
        return;
    }
    const QString text = startResultText(code);
    if (text.isEmpty())
        return;
    showMessage(text);
    // Told also when already inactive: the route list waits for the outcome.
    m_isVoyageActivated = false;
    emit isVoyageActivatedChanged(false);
    holdVoyage(nullptr);
    // The stop of a restart was answered, but its end went unheard.
    if (restarting)
        endVoyage();
}

// Reached when the engine has ended the voyage. During a restart it does nothing, and
// onVoyageActivated or onTaskFailed finishes the job.
void VoyageProcessor::onVoyageDeactivated()
{
    if (m_restartUnderWay)
        return;
    setIsVoyageStatusProcessing(false);
    setIsVoyageActivated(false);
    holdVoyage(nullptr);
    endVoyage();
}

// Clears what a running voyage leaves behind: tracking, last parameters, stored uid and alerts.
// Tracking stops first, so that no further timer step raises an alert again after its removal.
void VoyageProcessor::endVoyage()
{
    stopTrackingVoyage();
    m_lastParameters.reset();
    storeActivatedRoute(QString());
    removeVoyageAlerts();
}

// An empty uid means that no route is active, and activateRouteOnStart reads it that way at the
// next start.
void VoyageProcessor::storeActivatedRoute(const QString& uid)
{
    if (CommonData* common = commonData())
        common->setCommonData(CommonData::ACTIVATED_ROUTE_ID, uid);
}

// Built from the held voyage and the parameters of the last tracking step. Without a voyage the
// result stays at its defaults; before the first step the destination is filled but the arrival
// time is not.
IVoyageState::Arrival VoyageProcessor::arrival() const
{
    Arrival arrival;
    if (!m_voyage)
        return arrival;
    if (!m_voyage->waypoints.empty())
        arrival.destination = QString::fromStdWString(m_voyage->waypoints.back().name).toStdString();
    QVariant eta;
    bool ok = false;
    // Read without the strict type check of parameter(): whatever QVariant can convert to a whole
    // number is accepted, and anything else gives 0.
    if (m_lastParameters && m_lastParameters->getAttributeValue(VP_EtaSeconds, eta)) {
        const qint64 seconds = eta.toLongLong(&ok);
        arrival.etaSeconds = ok ? seconds : 0;
    }
    return arrival;
}

// Looks up the stored route and, if there is one, begins the repeated start-up attempts. The first
// comes one interval later, once the event loop runs, not within this call.
void VoyageProcessor::activateRouteOnStart()
{
    settings::Settings* s = lookup::settings(lookup::quiet);
    CommonData* common = s ? s->commonData() : nullptr;
    if (!common)
        return;
    QString uid = common->getCommonData(CommonData::ACTIVATED_ROUTE_ID).toString();
    if (uid.isEmpty())
        uid = recoverLostRoute(*common);
    if (uid.isEmpty() || !m_timer)
        return;
    LOG_T << "Voyage " << uid << " is active";
    m_timer->setInterval(m_intervalMs);
    m_timer->start();
    // The timer is its own context object, so the connection goes when the timer is deleted, and
    // disconnecting the timer in startTrackingVoyage or stopTrackingVoyage ends the attempts.
    connect(
        m_timer, &QTimer::timeout, m_timer, [this, uid] { startUpAttempt(uid); }, Qt::DirectConnection);
}

// One tick of the start-up timer. It waits while a request is still being processed, so two starts
// never overlap. Only a tick that cannot find the route uses up an attempt; once a start succeeds,
// startTrackingVoyage replaces this timer.
void VoyageProcessor::startUpAttempt(const QString& uid)
{
    if (m_isVoyageStatusProcessing)
        return;
    if (m_startUpAttempts <= 0) {
        LOG_T << "Failed to activate voyage " << uid;
        // A route read back from a damaged file gets a standing message, since the user may not
        // know that monitoring has ended. Otherwise a short message is enough.
        if (!m_recoveredBecause.isEmpty())
            tellRouteLost(tr("Route monitoring stopped at this start: the common data file could not be read (%1), "
                             "and the active route it named is no longer stored. Activate a route on the Routes "
                             "page if one is to be monitored.")
                              .arg(m_recoveredBecause));
        else
            showMessage(tr("Failed to activate existing route"));
        m_recoveredBecause.clear();
        m_timer->stop();
        // Deleted later rather than at once, because this code runs inside the timer's own timeout
        // signal.
        m_timer->deleteLater();
        m_timer = nullptr;
        setIsVoyageActivated(false);
        return;
    }
    LOG_T << "Try to activate voyage " << uid << " attempt " << m_startUpAttempts;
    std::shared_ptr<Route> route;
    Routes* routes = lookup::routes(lookup::quiet);
    if (routes && routes->getRoute(uid, route))
        activateVoyage(route, 0);
    else
        --m_startUpAttempts;
}

// Decides what an empty stored uid means. With no recorded loss, no route was active. With a loss
// there are three cases: a valid but empty value read back settles it, an invalid one leaves the
// route unknown and tells the user, and a uid is returned to be started.
QString VoyageProcessor::recoverLostRoute(CommonData& common)
{
    const QString key = settings::keyName(CommonData::ACTIVATED_ROUTE_ID);
    const std::optional<settings::SettingsStore::Refusal> loss = common.store().standingLoss(key);
    if (!loss)
        return {};
    const QVariant readBack = common.store().readBack(*loss);
    if (readBack.isValid() && readBack.toString().isEmpty()) {
        // What is left says no route was monitored: nothing was lost.
        LOG_I << "no active route in what is left of the common data file";
        settleRouteLoss();
        return {};
    }
    if (!readBack.isValid()) {
        LOG_W << "the active route is not known: " << loss->reason;
        tellRouteLost(tr("Route monitoring may have stopped at this start: the common data file could not be read "
                         "(%1), and which route was monitored is not known. Activate it again on the Routes page "
                         "if one was.")
                          .arg(loss->reason));
        return {};
    }
    // Kept until the start-up attempts end: it selects the wording in startUpAttempt on failure
    // and in onVoyageActivated on success, and both clear it.
    m_recoveredBecause = loss->reason;
    LOG_W << "the active route " << readBack.toString() << " read back from " << loss->copy << " (" << loss->reason
          << ")";
    return readBack.toString();
}

// The loss is confirmed in the store only when the user answers "Seen". Until then, or until a
// route is successfully activated, it stays on record.
void VoyageProcessor::tellRouteLost(const QString& text)
{
    IMessageSink* messages = lookup::messages();
    if (!messages)
        return;
    messages->addQuestion(QString::fromLatin1(kRouteLostMessageKey), text, {tr("Seen")}, this,
                          [this](int) { settleRouteLoss(); });
}

// Removes the standing message and marks the loss as dealt with in the store. It is also called
// when nothing was lost, in which case there is nothing to confirm and the file is not written.
void VoyageProcessor::settleRouteLoss()
{
    if (IMessageSink* messages = lookup::messages(lookup::quiet))
        messages->removePermanentMessage(QString::fromLatin1(kRouteLostMessageKey));
    settings::Settings* s = lookup::settings(lookup::quiet);
    CommonData* common = s ? s->commonData() : nullptr;
    if (!common)
        return;
    // Written at once: the next start tells it no more.
    if (common->store().confirm({settings::keyName(CommonData::ACTIVATED_ROUTE_ID)}))
        common->store().save();
}

// Starts from a clean state: stopTrackingVoyage ends an active timer, of either role, and the
// block after it removes one that was never started. Without this, old connections would go on
// beside the new timer.
void VoyageProcessor::startTrackingVoyage()
{
    stopTrackingVoyage();
    // The start-up timer, idle when nothing was to be taken up again.
    if (m_timer) {
        m_timer->disconnect();
        m_timer->deleteLater();
    }
    m_timer = new QTimer;
    m_timer->setInterval(m_intervalMs);
    connect(m_timer, &QTimer::timeout, this, &VoyageProcessor::trackVoyage);
    m_timer->start();
    // A step at each fix as well: the figures taken from own ship are those of where it is.
    if (vessel::OwnShip* ownShip = lookup::ownShip(lookup::quiet))
        m_fixConnection =
            connect(ownShip, &vessel::OwnShip::positionChanged, this, &VoyageProcessor::scheduleStepAtFix);
}

void VoyageProcessor::scheduleStepAtFix()
{
    if (m_stepAtFixScheduled)
        return;
    m_stepAtFixScheduled = true;
    // Later in the pass: the fix's course and speed have come too, and a fix's two sentences
    // make one step.
    postTo(this, [this] {
        m_stepAtFixScheduled = false;
        // Tracking may have ended between the posting and this call. The fix connection and the
        // timer are both cleared by stopTrackingVoyage, so either one missing means the step must
        // be dropped.
        if (!m_fixConnection || !m_timer)
            return;  // no longer tracking
        // The timer's next step a whole interval after this one: without fixes it steps on.
        m_timer->start();
        trackVoyage();
    });
}

void VoyageProcessor::stopTrackingVoyage()
{
    disconnect(m_fixConnection);
    m_fixConnection = {};
    // An inactive timer is left in place, since it is the start-up timer from the constructor that
    // has not been used yet. The fix connection is cut before this check, so it ends in either
    // case.
    if (!m_timer || !m_timer->isActive())
        return;
    m_timer->disconnect();
    m_timer->stop();
    m_timer->deleteLater();
    m_timer = nullptr;
}

// One tracking step, run by the timer and at fixes. If the engine gives no parameters the step
// ends early, and alerts already raised stay as they are until a later step can judge them.
void VoyageProcessor::trackVoyage()
{
    const std::shared_ptr<ISdkManager> sdk = lookup::sdkManager(lookup::quiet);
    if (!sdk)
        return;
    IRoutesManager* routes = sdk->routesManager();
    if (!routes) {
        LOG_E << "routes manager is nullptr";
        return;
    }
    const auto predict = getPredictParameters();
    if (!routes->voyageParameters(predict, m_lastParameters) || !m_lastParameters)
        return;
    emit voyageParametersChanged(m_lastParameters);
    processTurningAlerts(m_lastParameters);
    processXTDErrorAlerts(m_lastParameters);
    processActiveEventMarks(m_lastParameters);
}

// Collects own ship's state for the engine's look-ahead. A figure that cannot be worked out keeps
// the default of its field; null is returned only when the engine, its ground check or own ship is
// unavailable.
std::shared_ptr<VoyagePredictParameters> VoyageProcessor::getPredictParameters()
{
    const std::shared_ptr<ISdkManager> sdk = lookup::sdkManager("sdk nullptr");
    if (!sdk)
        return nullptr;
    IGroundCheckManager* gc = sdk->groundCheckManager();
    if (!gc) {
        LOG_E << "gc nullptr";
        return nullptr;
    }
    vessel::OwnShip* ownShip = lookup::ownShip("ownship nullptr");
    if (!ownShip)
        return nullptr;
    int category = 6;
    IChartObjectSP holder;
    gc->getCatzoc(ownShip->position(), holder, category);
    // The manual position error replaces the chart's only from category 3 upwards. With category 1
    // the chart's own figure is used even when manual input is switched on. The starting value of
    // 6 counts as needing the manual one.
    const bool manual = category >= 3 && m_useManualCatzoc;

    auto predict = std::make_shared<VoyagePredictParameters>();
    // A manual value from a hand-edited file may be no int at all: no zone rather than an
    // undefined conversion.
    if (!manual || std::abs(m_manualCatzoc) < static_cast<double>(std::numeric_limits<int>::max())) {
        // The fraction of a manual value is cut off, so 2.9 becomes 2.
        const int accuracy = manual ? static_cast<int>(m_manualCatzoc) : catzocPositionError(category);
        double value = 0.0;
        if (ownShip->getManeurZoneLength(accuracy, value))
            predict->zoneLengthM = value;
        if (ownShip->getManeurZoneWidth(accuracy, value))
            predict->zoneWidthM = value;
    } else {
        LOG_E << "invalid manual position error " << m_manualCatzoc;
    }
    // Speed over ground comes first, speed through water is the substitute. The run is knots times
    // minutes over 60: 12 knots and a deviation time of 10 minutes look 2 nautical miles ahead.
    // With neither speed known, the run stays at its default.
    double speed = ownShip->sog();
    if (std::isnan(speed))
        speed = ownShip->stw();
    if (!std::isnan(speed))
        predict->predictedRunNm = speed * m_deviationErrorTime / 60.0;
    predict->cog = ownShip->cog();
    predict->hdg = ownShip->hdg();
    predict->position = ownShip->position();
    return predict;
}

void VoyageProcessor::setIsVoyageActivated(bool newIsVoyageActivated)
{
    if (m_isVoyageActivated == newIsVoyageActivated)
        return;
    m_isVoyageActivated = newIsVoyageActivated;
    emit isVoyageActivatedChanged(m_isVoyageActivated);
}

void VoyageProcessor::setIsVoyageStatusProcessing(bool newIsVoyageStatusProcessing)
{
    if (m_isVoyageStatusProcessing == newIsVoyageStatusProcessing)
        return;
    m_isVoyageStatusProcessing = newIsVoyageStatusProcessing;
    emit isVoyageStatusProcessingChanged();
}

int VoyageProcessor::turnAlertId() const
{
    return m_turnAlertIsWarning ? 3028 : 3026;
}

int VoyageProcessor::turnAlertPriority() const
{
    return m_turnAlertIsWarning ? korvel::bam::Warning : korvel::bam::Caution;
}

// Chooses between the alarm for being outside the limit and the caution for a predicted exit,
// never both: being outside rectifies the caution, and being inside rectifies the alarm. A missing
// parameter leaves the alert it concerns unchanged.
void VoyageProcessor::processXTDErrorAlerts(IVoyageParametersSP parameters)
{
    const auto alerts = m_alertsManager.lock();
    if (!alerts || !parameters)
        return;
    const auto inside = parameter<bool>(*parameters, VP_InsideXtd);
    if (!inside)
        return;
    if (!*inside) {
        // Repeated every step while outside: the manager keeps one alert.
        if (m_xtdErrorKey)
            alerts->raise(m_xtdErrorKey, korvel::bam::Alarm, korvel::bam::CategoryA, L"XTD Limit Err.",
                          L"XTD Limit Error", wide(tr("XTD Limit error")));
        alerts->rectify(m_xtdPredictErrorKey);
        return;
    }
    alerts->rectify(m_xtdErrorKey);
    const auto predicted = parameter<bool>(*parameters, VP_PredictedInsideXtd);
    if (!predicted)
        return;
    if (*predicted) {
        alerts->rectify(m_xtdPredictErrorKey);
        return;
    }
    // Raised only when the manager has no record under this key, so the minutes shown stay those
    // of the first raise even if the setting changes meanwhile.
    if (!m_xtdPredictErrorKey || alerts->findAlert(m_xtdPredictErrorKey))
        return;
    alerts->raise(m_xtdPredictErrorKey, korvel::bam::Caution, korvel::bam::CategoryA, L"XTD Limit",
                  wide(QStringLiteral("XTD Limit: %1 min.").arg(m_deviationErrorTime)),
                  wide(tr("XTD Limit error in %1 min.").arg(m_deviationErrorTime)));
}

// Finds which turn is being made. Steering to waypoint 5 with 6 after the turn and the wheel-over
// distance at -0.1, it is the turn at 5 onto the next leg. With that distance still positive or
// not given, it is the turn at 4, onto the current leg.
std::optional<VoyageProcessor::Turn> VoyageProcessor::turnUnderWay(const IVoyageParameters& parameters)
{
    const auto next = parameter<int>(parameters, VP_NextWaypoint);
    if (!next)
        return std::nullopt;
    // Past the wheel-over line of a turn still ahead: the turn at the waypoint steered to, onto
    // the next leg; otherwise the one at the waypoint just passed, onto the leg now followed.
    const auto afterTurn = parameter<int>(parameters, VP_AfterTurn);
    const auto toWheelOver = parameter<double>(parameters, VP_DistanceToWheelOver);
    const bool ahead = afterTurn && *afterTurn != *next && toWheelOver && *toWheelOver <= 0.0;
    const auto course = parameter<double>(parameters, ahead ? VP_NextLegCourse : VP_CurrentLegCourse);
    if (!course)
        return std::nullopt;
    return Turn{ahead ? *next : *next - 1, *course};
}

// Handles two alerts in sequence: one before the wheel-over point, then one for the turn itself. A
// key that is set means the alert has been raised for the remembered waypoint; resetting the key
// lets it be raised again.
void VoyageProcessor::processTurningAlerts(IVoyageParametersSP parameters)
{
    const auto alerts = m_alertsManager.lock();
    if (!alerts || !parameters)
        return;
    const auto turning = parameter<bool>(*parameters, VP_Turning);
    if (!turning)
        return;
    // A wheel-over alert stands for the turn at the waypoint it was raised for: once the voyage
    // steers to another one, that turn is behind (or no longer wanted), sampled or not.
    const auto next = parameter<int>(*parameters, VP_NextWaypoint);
    if (m_twolAlertKey && next && *next != m_twolWaypoint) {
        alerts->rectify(m_twolAlertKey);
        m_twolAlertKey.reset();
    }
    if (*turning) {
        const auto turn = turnUnderWay(*parameters);
        if (!turn)
            return;
        if (m_turnAlertKey) {
            if (m_turnWaypoint == turn->waypoint)
                return;
            // The next turn follows without a straight step between them.
            alerts->rectify(m_turnAlertKey);
            m_turnAlertKey.reset();
        }
        // The turn replaces the wheel-over alert.
        if (m_twolAlertKey) {
            alerts->terminate(m_twolAlertKey);
            m_twolAlertKey.reset();
        }
        m_turnAlertKey = alerts->createKey("", kTurnAlertMnemonic, turnAlertId());
        if (!m_turnAlertKey)
            return;
        // m_turnWaypoint outlives the key. If turning stops and resumes at the same waypoint, the
        // alert continues its own record; only a different waypoint ends the earlier one first.
        if (m_turnWaypoint != turn->waypoint)
            endEarlierTurnsAlert(*alerts, m_turnAlertKey);
        m_turnWaypoint = turn->waypoint;
        const QString text = QStringLiteral("WOL: %1").arg(courseText(turn->course));
        alerts->raise(m_turnAlertKey, turnAlertPriority(), korvel::bam::CategoryA, wide(text), wide(text),
                      wide(tr("Turn on course %1").arg(courseText(turn->course))));
        return;
    }
    // On a straight step the turn is over. Its alert is rectified before the checks below, which
    // may return early.
    alerts->rectify(m_turnAlertKey);
    m_turnAlertKey.reset();
    const auto toWheelOver = parameter<int>(*parameters, VP_TimeToWheelOverMs);
    if (!toWheelOver || !next)
        return;
    const auto afterTurn = parameter<int>(*parameters, VP_AfterTurn);
    if (!afterTurn)
        return;
    // The division drops the part second. With a setting of 180, 180000 ms gives 180 and no alert
    // yet, while 179999 ms gives 179 and goes on to raise it.
    if (m_timeToTurn <= *toWheelOver / 1000) {
        alerts->rectify(m_twolAlertKey);
        m_twolAlertKey.reset();
        return;
    }
    // Equal waypoints mean that no further turn lies ahead, the same reading as in turnUnderWay. A
    // key already set means that this turn has been announced.
    if (*next == *afterTurn || m_twolAlertKey)
        return;
    const auto course = parameter<double>(*parameters, VP_NextLegCourse);
    if (!course)
        return;
    m_twolAlertKey = alerts->createKey("", kTwolAlertMnemonic, turnAlertId());
    if (!m_twolAlertKey)
        return;
    // The waypoint is remembered after the key is reset, so a time estimate that swings around the
    // limit does not end the record of the same turn.
    if (m_twolWaypoint != *next)
        endEarlierTurnsAlert(*alerts, m_twolAlertKey);
    m_twolWaypoint = *next;
    // The minutes of the setting, not those left.
    const int minutes = m_timeToTurn / 60;
    const QString text = QStringLiteral("WOL: %1, %2 min").arg(courseText(*course)).arg(minutes);
    alerts->raise(m_twolAlertKey, turnAlertPriority(), korvel::bam::CategoryA, wide(text), wide(text),
                  wide(tr("Turn on course: %1° in %2 min").arg(courseText(*course)).arg(minutes)));
}

// Compares the marks the engine reports as active with those already raised, raising the new ones
// and rectifying those no longer reported. The map goes by the mark's index over the whole voyage,
// the alert key by the mark's own id.
void VoyageProcessor::processActiveEventMarks(IVoyageParametersSP parameters)
{
    const auto alerts = m_alertsManager.lock();
    if (!alerts || !parameters)
        return;
    std::vector<unsigned> active;
    parameters->activeEventMarks(active);
    for (unsigned index : active) {
        if (m_eventMarkKeys.count(index))
            continue;
        RouteEventMark mark;
        if (!findEventMark(index, mark))
            continue;
        const auto key = alerts->createKey("", kEventMarkPrefix + std::to_string(mark.id), 3028);
        if (!key) {
            LOG_E << "Failed to create voyage event mark alert key";
            continue;
        }
        const QString description = QString::fromStdWString(mark.description);
        // The key is stored only after a successful raise, so a mark whose alert failed is tried
        // again at the next step.
        if (!alerts->raise(key, korvel::bam::Warning, korvel::bam::CategoryB, L"Event point",
                           L"Event point: " + mark.description, wide(tr("Event point: %1").arg(description)))) {
            LOG_E << "Failed to raise voyage event mark alert";
            continue;
        }
        m_eventMarkKeys.emplace(index, key);
    }
    const std::unordered_set<unsigned> still(active.begin(), active.end());
    for (auto it = m_eventMarkKeys.begin(); it != m_eventMarkKeys.end();) {
        if (still.count(it->first)) {
            ++it;
            continue;
        }
        alerts->rectify(it->second);
        it = m_eventMarkKeys.erase(it);
    }
}

// Turns an index over the whole voyage into a waypoint and a mark on it. False means that no
// voyage is held or the index is past the last mark, and the mark is then left untouched.
bool VoyageProcessor::findEventMark(unsigned index, RouteEventMark& mark) const
{
    if (!m_voyage || m_marksBefore.empty() || index >= m_marksBefore.back())
        return false;
    // The last waypoint whose marks begin at or before the index holds it.
    const auto after = std::upper_bound(m_marksBefore.begin(), m_marksBefore.end(), index);
    const size_t waypoint = static_cast<size_t>(after - m_marksBefore.begin()) - 1;
    mark = m_voyage->waypoints[waypoint].eventMarks[index - m_marksBefore[waypoint]];
    return true;
}

// Ends voyage alerts already standing in the manager when initialize runs, as this object has no
// keys for them and could not end them later. Alerts with other mnemonics are left alone.
void VoyageProcessor::clearAlerts()
{
    const auto alerts = m_alertsManager.lock();
    if (!alerts)
        return;
    for (const auto& alert : alerts->getAlerts(nullptr)) {
        const auto key = alert ? alert->key() : nullptr;
        if (!key) {
            LOG_E << "failed to get key";
            continue;
        }
        const std::string mnemonic = key->mnemonic();
        const QString text = QString::fromStdString(mnemonic);
        // The older-style test needs exactly one underscore: "ActiveEvent_7" splits into two parts
        // and matches, "ActiveEvent_7_2" does not. The last test asks for the prefix at the very
        // start of the mnemonic.
        const bool ours = mnemonic == kXTDErrorMnemonic || mnemonic == kXTDPredictErrorMnemonic ||
                          mnemonic == kTwolAlertMnemonic || mnemonic == kTurnAlertMnemonic ||
                          (text.contains(kActiveEventMarkMnemonic) && text.split('_').size() == 2) ||
                          mnemonic.rfind(kEventMarkPrefix, 0) == 0;
        if (ours)
            alerts->terminate(key);
    }
    // The two cross-track keys are made once and used by every voyage, unlike the turn keys, which
    // are created anew for each alert.
    if (!m_xtdErrorKey)
        m_xtdErrorKey = alerts->createKey("", kXTDErrorMnemonic, 3024);
    if (!m_xtdPredictErrorKey)
        m_xtdPredictErrorKey = alerts->createKey("", kXTDPredictErrorMnemonic, 3026);
}

// Ends whatever the finished voyage has raised. The cross-track keys are kept, because nothing
// after initialize would create them again and processXTDErrorAlerts raises nothing without them.
void VoyageProcessor::removeVoyageAlerts()
{
    // The manager the keys were made with.
    const auto alerts = m_alertsManager.lock();
    if (!alerts)
        return;
    alerts->terminate(m_twolAlertKey);
    alerts->terminate(m_turnAlertKey);
    alerts->terminate(m_xtdErrorKey);
    alerts->terminate(m_xtdPredictErrorKey);
    for (const auto& entry : m_eventMarkKeys)
        alerts->terminate(entry.second);
    // The indices belong to the voyage that has ended; kept, they would suppress marks with the
    // same index on the next one.
    m_eventMarkKeys.clear();
    // Forgotten, or the next voyage would count them as raised and stay silent.
    m_twolAlertKey.reset();
    m_turnAlertKey.reset();
}

}  // namespace korvel::ecs::voyage

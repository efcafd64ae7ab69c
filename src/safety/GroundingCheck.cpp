/*
 * Runs the grounding check on a worker thread and brings its results back to the GUI thread. A new
 * own-ship position copies the settings into the one-place m_pending; workerLoop takes them,
 * runCheck asks the chart engine and queues a Finished record, and deliverFinished draws it,
 * updates the status line and emits groundingCheckFinished. runCheck works from its copy, so
 * m_settings needs no lock. m_queueMutex guards the hand-over to the worker, m_finishedMutex the
 * way back and m_listMutex the object lists.
 */
#include "safety/GroundingCheck.h"

#include <pthread.h>
#include <QMetaObject>

#include "core/Log.h"
#include "core/Lookup.h"
#include "core/MessageSink.h"
#include "korvel/bam/IAlertsManager.h"
#include "sdk/CustomLayers.h"
#include "sdk/ISDKScene.h"
#include "sdk/ISdkManager.h"
#include "safety/UKCManager.h"
#include "sensors/OwnShip.h"
#include "settings/ChartSettings.h"
#include "settings/Settings.h"

namespace korvel::ecs {

using settings::GroundingCheckSettings;

const char* const GroundingCheck::kStatusKey = "NoGroundingCheck";

GroundingCheck::GroundingCheck(QObject* parent) : GroundingCheckBase(parent) {}

// Joins the worker before the members it uses are destroyed. The waiting check is dropped but a
// running one is finished first, so this can block for the length of a check. The flag is set
// under the mutex so that the worker cannot test it and then miss the wake-up.
GroundingCheck::~GroundingCheck()
{
    {
        std::lock_guard<std::mutex> lock(m_queueMutex);
        m_pending.reset();
        m_stopWorker = true;
    }
    m_queueChanged.notify_all();
    if (m_worker.joinable())
        m_worker.join();
}

bool GroundingCheck::initialize()
{
    using S = GroundingCheckSettings;
    // Must be filled before the first applySetting call, which looks filter settings up here and
    // ignores a key it does not find.
    m_filterOfSetting = {
        {S::FILTER_NAVIGATIONAL_HAZARDS, NAVIGATIONAL_HAZARDS},
        {S::FILTER_AREAS_WITH_SPECIAL_CONDITIONS, AREAS_SPECIAL_CONDITIONS},
        {S::FILTER_ANCHORAGE_AREA, ANCORAGE_AREA},
        {S::FILTER_CAUTION_AREA, CAUTION_AREA},
        {S::FILTER_MILLITARY_PRACTICE_AREA, MILITARY_PRACTICE_AREA},
        {S::FILTER_MARINE_FARM_CULTURE, MARINE_FARM_CULTURE},
        {S::FILTER_SEA_PLANE_LANDING_AREA, SEA_PLANE_LANDING_AREA},
        {S::FILTER_INSHORE_TRAFFIC_ZONE, INSHORE_TRAFFIC_ZONE},
        {S::FILTER_OFFSHORE_PRODUCTION_AREA, OFFSHORE_PODUCTION_AREA},
        {S::FILTER_RESTRICTED_AREA, RESTRICTED_AREA},
        {S::FILTER_AREAS_TO_BE_AVIODED, AREA_STOBEAVIODED},
        {S::FILTER_PARTICULARLY_SENSITIVE_SEA_AREA, PARTICULARY_SENSITIVE_SEA_AREA},
        {S::FILTER_SUBMARINE_TRANSIT_LANE, SUBMARINE_TRANSIT_LINE},
        {S::FILTER_TRAFFIC_SEPARATION_ZONE, TRAFFIC_SEPARATION_ZONE},
        {S::FILTER_SAFETY_CONTOUR, SAFETY_CONTOUR},
        {S::FILTER_USER_DEFINED_AREAS_FOR_WHICH_SPECIAL_CONDITION_EXIST,
         USER_DEFINED_AREAS_FOR_WHICH_SPECIAL_CONDITION_EXIST},
        {S::FILTER_INFORMATION_AREAS, INFORMATION_AREAS},
        {S::FILTER_PROTECTED_AREAS, PROTECTED_AREAS},
        {S::FILTER_SHIP_ROUTING_SYSTEMS_AND_FERRY_ROUTES, SHIP_ROUTING_SYSTEMS_AND_FERRY_ROUTES},
        {S::FILTER_MISCELLANEOUS, MISCELLANEOUS},
    };

    // Without the engine, own ship or the safety values no check ever starts; the officer is
    // told, and the setting copies below still follow the pages.
    if (!GroundingCheckBase::initialize())
        showStatus(!m_sdk.lock() || !m_gcManager ? Stop::NoChartEngine
                   : !m_ownShip                  ? Stop::NoPosition
                                                 : Stop::NoSafetyValues);

    settings::Settings* all = lookup::settings("settings is nullptr");
    if (!all)
        return false;
    GroundingCheckSettings* gc = all->groundingCheckSettings();
    if (!gc) {
        LOG_E << "gcSettings is nullptr";
        return false;
    }
    for (const S::E_GroundingCheckSettings key :
         {S::GUARD_ZONE_ANGLE, S::DISTANCE_TYPE, S::DISTANCE_LENGTH_VALUE, S::DISTANCE_TIME_VALUE, S::DRAW_CHECK_ZONE,
          S::DRAW_ALERT_BEAMS, S::ALERT_USE_CATZOC, S::ALERT_USE_CATZOC_MANUAL_INPUT,
          S::ALERT_CATZOC_MANUAL_INPUT_VALUE, S::ALERT_PRIORITY, S::DRAW_SECTOR})
        applySetting(key, gc->getSetting(key));
    for (int key = S::FILTER_NAVIGATIONAL_HAZARDS; key <= S::FILTER_MISCELLANEOUS; ++key)
        applySetting(key, gc->getSetting(S::E_GroundingCheckSettings(key)));
    connect(gc, &GroundingCheckSettings::settingChanged, this, &GroundingCheck::onSettingChanged);

    m_alertsManager = lookup::alertsManager(lookup::quiet);
    if (m_alertsManager.lock())
        createAlertKey();

    if (settings::ChartSettings* chart = all->chartSettings()) {
        m_settings.velocityVectorLength =
            chart->getSetting(settings::ChartSettings::OWNSHIP_VELOCITY_VECTOR_LENGTH).toInt();
        connect(chart, &settings::ChartSettings::settingChanged, this,
                [this](settings::ChartSettings::E_ChartSettings key, const QVariant& value) {
                    if (key == settings::ChartSettings::OWNSHIP_VELOCITY_VECTOR_LENGTH)
                        m_settings.velocityVectorLength = value.toInt();
                });
    }
    return true;
}

void GroundingCheck::applySetting(int key, const QVariant& value)
{
    using S = GroundingCheckSettings;
    CheckSettings& s = m_settings;
    switch (key) {
    case S::ALERT_PRIORITY: s.warningPriority = value.toInt() == 0; break;
    case S::DRAW_SECTOR: s.drawSector = value.toBool(); break;
    case S::DRAW_CHECK_ZONE:
        s.drawCheckZone = value.toBool();
        m_drawCheckZone = s.drawCheckZone;
        break;
    case S::DRAW_ALERT_BEAMS: s.drawAlertBeams = value.toBool(); break;
    case S::GUARD_ZONE_ANGLE: s.guardZoneAngle = value.toDouble(); break;
    case S::DISTANCE_TYPE: s.distanceByLength = value.toInt() != 0; break;
    case S::DISTANCE_TIME_VALUE: s.distanceTime = value.toDouble(); break;
    case S::DISTANCE_LENGTH_VALUE: s.distanceLength = value.toDouble(); break;
    case S::ALERT_USE_CATZOC: s.useCatzoc = value.toBool(); break;
    case S::ALERT_USE_CATZOC_MANUAL_INPUT: s.useManualCatzoc = value.toBool(); break;
    case S::ALERT_CATZOC_MANUAL_INPUT_VALUE: s.manualCatzoc = value.toDouble(); break;
    default: {
        const auto filter = m_filterOfSetting.constFind(S::E_GroundingCheckSettings(key));
        if (filter != m_filterOfSetting.constEnd())
            s.filters[*filter] = value.toBool();
    }
    }
}

void GroundingCheck::onSettingChanged(GroundingCheckSettings::E_GroundingCheckSettings key, const QVariant& value)
{
    applySetting(key, value);
    if (key == GroundingCheckSettings::ALERT_PRIORITY)
        createAlertKey();
}

// Copies the page settings and adds what can change between checks without a setting changing.
// With no m_ukc the three safety values stay NaN, which runCheck refuses before it asks the
// engine.
GroundingCheck::CheckSettings GroundingCheck::currentSettings() const
{
    CheckSettings s = m_settings;
    if (m_ukc) {
        s.safetyDepth = m_ukc->safetyDepth();
        s.safetyContour = m_ukc->safetyContour();
        s.safetyHeight = m_ukc->safetyHeight();
    }
    s.guiPresent = lookup::guiRoot(lookup::quiet) != nullptr;
    s.ownShip = lookup::ownShip(lookup::quiet);
    // The manager is asked for anew: one that comes back is used again.
    s.alerts = lookup::alertsManager(lookup::quiet);
    return s;
}

// Replaces a waiting check, so a slow one builds up no backlog: three positions during one running
// check lead to a single further check, with the settings taken at the third. The snapshot is
// taken before the lock so that the lookups do not hold up the worker.
void GroundingCheck::onOwnshipPositionChanged(double, double)
{
    if (!m_initialised || !m_ukc)
        return;
    CheckSettings settings = currentSettings();
    {
        std::lock_guard<std::mutex> lock(m_queueMutex);
        m_pending = std::move(settings);
        // Started at the first position; the new thread finds m_pending already set, so its first
        // check needs no wake-up.
        if (!m_worker.joinable())
            m_worker = std::thread([this] { workerLoop(); });
    }
    m_queueChanged.notify_all();
}

void GroundingCheck::workerLoop()
{
    pthread_setname_np(pthread_self(), "Grounding check");
    std::unique_lock<std::mutex> lock(m_queueMutex);
    for (;;) {
        m_queueChanged.wait(lock, [this] { return m_pending || m_stopWorker; });
        if (m_stopWorker)
            return;
        const CheckSettings settings = std::move(*m_pending);
        m_pending.reset();
        // Set in the same locked stretch that empties m_pending, so that busy and waitForWorker
        // cannot see a moment with neither set while a check is under way.
        m_checking = true;
        lock.unlock();
        runCheck(settings);
        lock.lock();
        m_checking = false;
        m_queueChanged.notify_all();
    }
}

bool GroundingCheck::busy() const
{
    // The queue first: a check that has stopped running has already handed its result over.
    {
        // If m_finished were read first, a check could hand over its result between the two tests
        // and both would find nothing.
        std::lock_guard<std::mutex> lock(m_queueMutex);
        if (m_pending || m_checking)
            return true;
    }
    std::lock_guard<std::mutex> lock(m_finishedMutex);
    return !m_finished.empty();
}

// Emptying m_pending and testing m_checking share one lock, so the loop cannot start the dropped
// check in between. The thread itself stays alive for later positions, and with no check running
// this returns at once.
void GroundingCheck::waitForWorker()
{
    std::unique_lock<std::mutex> lock(m_queueMutex);
    m_pending.reset();
    m_queueChanged.wait(lock, [this] { return !m_checking; });
}

// Tests the preconditions in order and leaves at the first that fails, with the reason in stop.
// These exits go through finish, so a stopped check also reaches the status line; the one
// exception is the missing GUI, which is logged and queues nothing.
void GroundingCheck::runCheck(const CheckSettings& settings)
{
    auto parameters = std::make_shared<GroundingCheckParameters>();
    parameters->safetyDepth = settings.safetyDepth;
    parameters->safetyContour = settings.safetyContour;
    parameters->safetyHeight = settings.safetyHeight;
    std::shared_ptr<IGroundingCheckResults> results;
    QGeoCoordinate origin1, origin2;
    Stop stop = Stop::None;

    // Captures by reference, so it sends stop, results and the origins as they stand when it is
    // called. The record is queued before the call is posted, because deliverFinished finds its
    // work in m_finished.
    const auto finish = [&] {
        storeLast(parameters, results);
        Objects hazards;
        {
            std::lock_guard<std::mutex> lock(m_listMutex);
            hazards = m_checkHazards;
        }
        {
            std::lock_guard<std::mutex> lock(m_finishedMutex);
            m_finished.push_back({settings, results, parameters, origin1, origin2, stop, std::move(hazards)});
        }
        QMetaObject::invokeMethod(this, "deliverFinished", Qt::QueuedConnection);
    };

    // Held for the whole check: the engine's managers live as long as it does.
    const auto sdk = m_sdk.lock();
    if (!sdk || !m_gcManager) {
        stop = Stop::NoChartEngine;
        return finish();
    }
    if (!settings.ownShip) {
        stop = Stop::NoPosition;
        return finish();
    }
    const double cog = settings.ownShip->cog();
    // Course over ground comes first and heading fills in: with cog NaN and heading 87 the check
    // looks along 87. Only when both are NaN does it stop.
    const double course = std::isnan(cog) ? settings.ownShip->hdg() : cog;
    if (std::isnan(course)) {
        stop = Stop::NoCourseOrSpeed;
        return finish();
    }
    parameters->course = course;
    if (!createCheckGeometry(settings, parameters, parameters->zone, &stop))
        return finish();
    if (!settings.guiPresent) {
        LOG_E << "gui is nullptr";
        return;
    }
    // A NaN would make every depth hazard vanish in the engine.
    if (!std::isfinite(settings.safetyDepth) || !std::isfinite(settings.safetyContour) ||
        !std::isfinite(settings.safetyHeight)) {
        stop = Stop::NoSafetyValues;
        return finish();
    }
    if (!m_gcManager->runGroundingCheck(parameters, results)) {
        LOG_E << "failed to process gc";
        stop = Stop::NoChartData;
        return finish();
    }
    if (results)
        results->setFilters(settings.filters);
    std::list<QGeoCoordinate> alertZone;
    // A failure here does not return: the engine's results still go to the chart, along with any
    // reason left in stop.
    if (createAlertsGeometry(settings, parameters, alertZone, origin1, origin2, &stop)) {
        processAlertHazards(settings, alertZone, results, &stop);
    } else {
        LOG_E << "failed to create gc alerts geometry";
    }
    finish();
}

// Takes all waiting records in order, so when two checks end before the GUI thread gets here, the
// second posted call finds an empty queue and does nothing.
void GroundingCheck::deliverFinished()
{
    std::deque<Finished> finished;
    {
        std::lock_guard<std::mutex> lock(m_finishedMutex);
        finished.swap(m_finished);
    }
    for (const Finished& f : finished)
        finishOnGui(f);
}

void GroundingCheck::finishOnGui(const Finished& f)
{
    if (ISDKScene* scene = lookup::sdkScene(QStringLiteral("main"), lookup::quiet)) {
        // The chart marks what the Hazards list holds, from the same check: an object the zone
        // ahead found but no alert stands for is not marked as a danger.
        if (f.results)
            f.results->showOnly({f.hazards.begin(), f.hazards.end()});
        scene->showGroundingCheckResults(f.results, f.settings.drawCheckZone);
        if (auto* layer = dynamic_cast<IGroundingCheckGeometryLayer*>(scene->getLayer(kGeometryLayer))) {
            // runCheck creates the parameters before its first exit, so they are there even for a
            // check that stopped early; the origins may then still be invalid coordinates.
            drawAlertBeams(f.settings, layer, f.parameters->course, f.origin1, f.origin2);
            drawSector(f.settings, layer, f.parameters);
        }
    }
    showStatus(f.stop);
    // Set before the signal, so that slots calling hazardObjects get the list of this check.
    m_shownHazards = f.hazards;
    emit groundingCheckFinished();
}

QString GroundingCheck::stopText(Stop stop)
{
    switch (stop) {
    case Stop::None: return {};
    case Stop::NoChartEngine: return tr("no chart engine");
    case Stop::NoSafetyValues: return tr("no safety values");
    case Stop::NoAlertManager: return tr("no alert manager");
    case Stop::NoPosition: return tr("no position");
    case Stop::NoCourseOrSpeed: return tr("no course or speed");
    case Stop::NoChartData: return tr("no chart data");
    case Stop::InvalidZoneSettings: return tr("invalid zone settings");
    }
    return {};
}

// Touches the message sink only when the reason changes: None, NoPosition, NoPosition, None gives
// one add and one remove. m_shownStop starts as None, so successful checks from the start send
// nothing.
void GroundingCheck::showStatus(Stop stop)
{
    if (stop == m_shownStop)
        return;
    m_shownStop = stop;
    IMessageSink* messages = lookup::messages();
    if (!messages)
        return;
    if (stop == Stop::None)
        messages->removePermanentMessage(kStatusKey);
    else
        messages->addPermanentMessage(kStatusKey, tr("Grounding check is not running: %1").arg(stopText(stop)));
}

// The running check is waited for before the lists are cleared, since it could fill them again.
// The list lock is taken only after the wait: finish in runCheck needs the same mutex, so waiting
// with it held would deadlock.
void GroundingCheck::shutdown()
{
    m_active.exchange(false);
    waitForWorker();
    GroundingCheckBase::shutdown();
    std::lock_guard<std::mutex> lock(m_listMutex);
    m_alertObjects.clear();
    m_maneurZoneObjects.clear();
    m_checkHazards.clear();
}

GroundingCheck::Objects GroundingCheck::alertObjects() const
{
    std::lock_guard<std::mutex> lock(m_listMutex);
    return m_alertObjects;
}

// Locked separately from alertObjects, so two calls in a row can straddle a check and give lists
// from different checks.
GroundingCheck::Objects GroundingCheck::maneurZoneObjects() const
{
    std::lock_guard<std::mutex> lock(m_listMutex);
    return m_maneurZoneObjects;
}

}  // namespace korvel::ecs

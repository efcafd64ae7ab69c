/*
 * Gathers ship, chart, target and alert state into properties for the user interface and into
 * permanent message lines for conditions the user must notice. initialize() reads the sources once
 * through the check methods and then connects them with followSources(), so later changes run
 * through the same checks. The checks end in writers that go through updateProperty(), or in
 * keepStatusLine(), which adds or removes a line by its key. The state that depends on today's
 * date is kept right by two timers: one waits for the next midnight, the other looks regularly
 * whether the clock or the time zone has moved. Some writers are fed from outside, such as those
 * for the chart in use and the overscale factor.
 */
#include "shell/SystemStatusModel.h"

#include <QThread>
#include <QTimeZone>

#include <algorithm>
#include <cmath>

#include "core/Log.h"
#include "core/Lookup.h"
#include "core/MessageSink.h"
#include "core/utils/ChangedValue.h"
#include "core/utils/HandOver.h"
#include "korvel/bam/IAlertsManager.h"
#include "sensors/MasterSlaveHandler.h"
#include "sensors/OwnShip.h"
#include "settings/Settings.h"
#include "targets/RadarSensorSettingsModel.h"

namespace korvel::ecs::gui {

using settings::ChartSettings;
using settings::EcsSettings;
using settings::TargetsSettings;
using settings::VesselSettings;

// A line is removed by the key it was added with, so each condition needs a key of its own.
const QString SystemStatusModel::kLatAbove85Key = QStringLiteral("latAbove85");
const QString SystemStatusModel::kSse27Key = QStringLiteral("SSE_27");
const QString SystemStatusModel::kPaperChartKey = QStringLiteral("LookPaperChart");
const QString SystemStatusModel::kTimeConditionalKey = QStringLiteral("TimeConditional");

namespace {

const QString kStatusWaterLevelKey = QStringLiteral("wllInitialize");
const QString kStatusSafetyDepthKey = QStringLiteral("safetyInitialize");
const QString kStatusVesselKey = QStringLiteral("vesselInitialize");
// Viewing dates are stored as text and parsed with this pattern; text that does not fit gives an
// invalid date, which isEncsTimeConditional() has to deal with.
const QString kStatusDateFormat = QStringLiteral("dd.MM.yyyy");

// Used twice: checkASM() requires every one of these to be on, and followSources() runs that check
// when one of them changes. A key added here is covered in both places.
constexpr ChartSettings::E_ChartSettings kStatusAsmKeys[] = {
    ChartSettings::AIS_SHOW_ASM,
    ChartSettings::AIS_SHOW_ASM_TidalWindow,
    ChartSettings::AIS_SHOW_ASM_WaterLevel,
    ChartSettings::AIS_SHOW_ASM_Current,
    ChartSettings::AIS_SHOW_ASM_Wind,
    ChartSettings::AIS_SHOW_ASM_SeaState,
    ChartSettings::AIS_SHOW_ASM_Weather,
    ChartSettings::AIS_SHOW_ASM_AirGap,
    ChartSettings::AIS_SHOW_ASM_AreaNotice,
    ChartSettings::AIS_SHOW_ASM_BerthingData,
    ChartSettings::AIS_SHOW_ASM_Routing,
    ChartSettings::AIS_SHOW_ASM_SignalStation,
};
// Serves both calcIsAtonsFilter() and the change handler, as the list above does for checkASM().
constexpr ChartSettings::E_ChartSettings kStatusAtonKeys[] = {
    ChartSettings::AIS_SHOW_BASE_STATION, ChartSettings::AIS_SHOW_REAL_ATONS, ChartSettings::AIS_SHOW_VIRT_ATONS,
    ChartSettings::AIS_SHOW_SART,         ChartSettings::AIS_SHOW_SAR_AIR,
};
// Must name each setting that isEncsTimeConditional() reads; a change to one left out would go
// unnoticed until the day changes.
constexpr ChartSettings::E_ChartSettings kStatusViewingKeys[] = {
    ChartSettings::CHART_OBJECTS_VIEW_TYPE,
    ChartSettings::CHART_OBJECTS_START_VIEWING_DATE,
    ChartSettings::CHART_OBJECTS_END_VIEWING_DATE,
    ChartSettings::CHART_OBJECTS_VIEWING_DATE,
};

template<class Key, size_t N> bool isStatusKey(Key key, const Key (&keys)[N])
{
    return std::find(std::begin(keys), std::end(keys), key) != std::end(keys);
}

// A stored switch; what does not read as a clear yes or no counts as off.
bool statusBool(const QVariant& value)
{
    // The type decides the reading. QVariant::toBool() would take a text such as "off" for true,
    // so texts are compared here: " TRUE " and "1" are on, "yes" and "2" are off.
    if (value.userType() == QMetaType::Bool)
        return value.toBool();
    if (value.userType() == QMetaType::QString) {
        const QString text = value.toString().trimmed();
        return text.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0 || text == QLatin1String("1");
    }
    // Other types go through a number: 2 is on, 0 is off, and an empty variant does not convert
    // and so is off.
    bool ok = false;
    const double number = value.toDouble(&ok);
    return ok && number != 0.0;
}

// An unreadable value becomes 0, which isEncsTimeConditional() treats as a view type without a
// date condition.
int statusInt(const QVariant& value)
{
    bool ok = false;
    const int number = value.toInt(&ok);
    return ok ? number : 0;
}

// A line shown while `on` holds; no GUI root, no line.
void keepStatusLine(const QString& key, bool on, const QString& text)
{
    // The sink is looked up on each call and nothing is queued: a line asked for while there is no
    // sink appears only when its check runs again.
    IMessageSink* sink = lookup::messages();
    if (!sink)
        return;
    if (on)
        sink->addPermanentMessage(key, text);
    else
        sink->removePermanentMessage(key);
}

QDateTime nextStatusMidnight(const QDateTime& at)
{
    // Takes the start of the next calendar day instead of adding 24 hours, because a day with a
    // daylight saving change lasts 23 or 25. The result stays in the time zone or offset of `at`;
    // startOfDay() also copes with zones where a day does not begin at 00:00.
    const QDate tomorrow = at.date().addDays(1);
    switch (at.timeSpec()) {
    case Qt::TimeZone: return tomorrow.startOfDay(at.timeZone());
    case Qt::OffsetFromUTC: return tomorrow.startOfDay(Qt::OffsetFromUTC, at.offsetFromUtc());
    default: return tomorrow.startOfDay(at.timeSpec());
    }
}

}  // namespace

SystemStatusModel::SystemStatusModel(QObject* parent) : QObject(parent)
{
    m_midnightTimer.setSingleShot(true);
    // Qt's coarse timers aim for 5 % of the interval, which over a full day would be as much as 72
    // minutes.
    m_midnightTimer.setTimerType(Qt::PreciseTimer);
    connect(&m_midnightTimer, &QTimer::timeout, this, &SystemStatusModel::onMidnight);
    // Neither timer runs yet; initialize() starts them once there are chart settings to evaluate.
    m_clockCheckTimer.setInterval(kClockCheckMs);
    connect(&m_clockCheckTimer, &QTimer::timeout, this, &SystemStatusModel::checkClock);
}

// Best called before initialize(): an armed midnight timer is not touched here, so a clock set
// later takes effect at the next clock check or midnight.
void SystemStatusModel::setClock(Clock clock, int clockCheckMs)
{
    m_clock = std::move(clock);
    m_clockCheckTimer.setInterval(clockCheckMs);
}

QDateTime SystemStatusModel::now() const
{
    // Every date decision in this class takes its time from here, so a clock that was set governs
    // them all; without one the local system time is used.
    return m_clock ? m_clock() : QDateTime::currentDateTime();
}

// Call it once: a second call would connect the sources again and each handler would run twice.
// Without the settings store it returns false and follows no source; a missing group of settings
// only skips its own part.
bool SystemStatusModel::initialize()
{
    // The silence indicator is right from the start, not only after the next alert change.
    alertsChanged();
    checkLayers();
    settings::Settings* settingsStore = lookup::settings("settings is nullptr");
    if (!settingsStore)
        return false;
    if (TargetsSettings* targets = settingsStore->targetsSettings())
        setIsAisAutoActivationEnabled(statusBool(targets->getSetting(TargetsSettings::AIS_AUTOACTIVATION)));
    if (ChartSettings* chart = settingsStore->chartSettings()) {
        checkASM();
        calcIsAtonsFilter();
        setIsAisFilterEnabled(statusBool(chart->getSetting(ChartSettings::AIS_FILTER_ENABLED)));
        setFilterAisClassA(statusBool(chart->getSetting(ChartSettings::AIS_SHOW_A_CLASS_TARGETS)));
        setFilterAisClassB(statusBool(chart->getSetting(ChartSettings::AIS_SHOW_B_CLASS_TARGETS)));
        setIsAisShowSleepingTargetsEnabled(statusBool(chart->getSetting(ChartSettings::AIS_SHOW_SLEEPING_TARGETS)));
    }
    if (settingsStore->ecsSettings()) {
        checkWlInitialized();
        checkSafetyDepth();
    }
    if (settingsStore->chartSettings()) {
        // Evaluated first, because checkClock() compares against the day stored there; the
        // periodic check starts last, when there is an armed midnight to compare with.
        evaluateTimeConditional();
        armMidnight();
        m_clockCheckTimer.start();
    }
    if (settingsStore->vesselSettings())
        checkOwnshipInitialized();
    if (MasterSlaveHandler* handler = lookup::masterSlaveHandler(lookup::quiet))
        setIsMaster(handler->isMaster());
    // Connected after the first reading, so the start values do not also arrive through the
    // handlers.
    followSources();
    return true;
}

void SystemStatusModel::followSources()
{
    settings::Settings* settingsStore = lookup::settings(lookup::quiet);
    if (TargetsSettings* targets = settingsStore ? settingsStore->targetsSettings() : nullptr) {
        // With `this` as context the handler runs in this object's thread and the connection ends
        // with it. Checks called from handlers read the store again, so they rely on the new value
        // being stored before settingChanged is emitted.
        connect(targets, &TargetsSettings::settingChanged, this,
                [this](TargetsSettings::E_TargetsSettings key, const QVariant& value) {
                    checkASM();
                    if (key == TargetsSettings::AIS_SHOW || key == TargetsSettings::ARPA_Show)
                        checkLayers();
                    else if (key == TargetsSettings::AIS_AUTOACTIVATION)
                        setIsAisAutoActivationEnabled(statusBool(value));
                });
    }
    if (ChartSettings* chart = settingsStore ? settingsStore->chartSettings() : nullptr) {
        connect(chart, &ChartSettings::settingChanged, this,
                [this](ChartSettings::E_ChartSettings key, const QVariant& value) {
                    // Single switches take the value from the signal; a switch that belongs to a
                    // group makes the whole group be read again.
                    if (key == ChartSettings::AIS_SHOW_SLEEPING_TARGETS) {
                        setIsAisShowSleepingTargetsEnabled(statusBool(value));
                        // Kept as it always was: no view reads the filter switch.
                        setIsAisFilterEnabled(statusBool(value));
                    } else if (isStatusKey(key, kStatusAtonKeys)) {
                        calcIsAtonsFilter();
                    } else if (key == ChartSettings::AIS_SHOW_A_CLASS_TARGETS) {
                        setFilterAisClassA(statusBool(value));
                    } else if (key == ChartSettings::AIS_SHOW_B_CLASS_TARGETS) {
                        setFilterAisClassB(statusBool(value));
                    } else if (isStatusKey(key, kStatusAsmKeys)) {
                        checkASM();
                    }
                });
        // A second handler on the same signal. Its keys do not overlap with those above, so one
        // change is handled by at most one of the two.
        connect(chart, &ChartSettings::settingChanged, this, [this](ChartSettings::E_ChartSettings key) {
            if (key == ChartSettings::SAFETY_DEPTH_INITIALIZED)
                checkSafetyDepth();
            else if (isStatusKey(key, kStatusViewingKeys))
                evaluateTimeConditional();
        });
    }
    if (EcsSettings* ecs = settingsStore ? settingsStore->ecsSettings() : nullptr) {
        connect(ecs, &EcsSettings::settingChanged, this, [this](EcsSettings::E_EcsSettings key) {
            if (key == EcsSettings::USER_CHART_OBJECTS_VISIBLE) {
                checkLayers();
            } else if (key == EcsSettings::WATER_LEVEL_IS_INITIALIZED || key == EcsSettings::UKC_MANAGEMENT_ENABLED) {
                // The UKC switch decides which of the two lines applies, so both are checked. With
                // neither value entered, turning UKC management off removes the water level line
                // and shows the safety depth line.
                checkWlInitialized();
                checkSafetyDepth();
            }
        });
    }
    // The change signal belongs to the concrete class, not to the interface checkLayers() uses;
    // with another overlay the radar line is refreshed only when another layer setting triggers
    // the check.
    if (auto* radar = dynamic_cast<RadarSensorSettingsModel*>(lookup::radarOverlay(lookup::quiet)))
        connect(radar, &RadarSensorSettingsModel::isRadarLayerOnChanged, this, &SystemStatusModel::checkLayers);
    if (VesselSettings* vessel = settingsStore ? settingsStore->vesselSettings() : nullptr) {
        connect(vessel, &VesselSettings::settingChanged, this, [this](VesselSettings::E_VesselSettings key) {
            if (key == VesselSettings::VESSEL_IS_INITIALIZED)
                checkOwnshipInitialized();
        });
    }
    if (vessel::OwnShip* ownShip = lookup::ownShip(lookup::quiet)) {
        connect(ownShip, &vessel::OwnShip::anchorWatchEnabledChanged, this, [this](bool enabled, bool headingValid) {
            // The property is a list of two: whether the watch is on, then whether the heading is
            // valid. onHeadingChanged() relies on this order.
            setIsAnchorWatchEnabled({enabled, headingValid});
        });
        connect(ownShip, &vessel::OwnShip::hdgChanged, this, &SystemStatusModel::onHeadingChanged);
    }
    if (MasterSlaveHandler* handler = lookup::masterSlaveHandler(lookup::quiet))
        connect(handler, &MasterSlaveHandler::isMasterChanged, this, &SystemStatusModel::setIsMaster);
}

void SystemStatusModel::alertsChanged()
{
    // May be called from any thread: the call is passed on to the thread this object lives in, so
    // the property is written only there. The alert state is read when the passed call runs, so a
    // late one still gets the current state.
    if (QThread::currentThread() != thread()) {
        postTo(this, [this] { alertsChanged(); });
        return;
    }
    auto alerts = lookup::alertsManager();
    if (!alerts)
        return;
    // Without a state the indicator keeps its last value.
    if (const auto state = alerts->getSilenceState())
        setIsAlertsSilenced(state->isSilenced());
}

void SystemStatusModel::onHeadingChanged()
{
    vessel::OwnShip* ownShip = lookup::ownShip(lookup::quiet);
    // The size test covers the time before the first anchor watch signal, when the list may not
    // hold its two values. With the watch off, the heading does not matter.
    if (!ownShip || m_anchorWatch.size() != 2 || !m_anchorWatch.at(0).toBool())
        return;
    QVariantList state = m_anchorWatch;
    // A missing heading is NaN: with the watch on, losing the heading turns {true, true} into
    // {true, false}. A turn from 90 to 91 degrees builds the same list again.
    state[1] = !std::isnan(ownShip->hdg());
    setIsAnchorWatchEnabled(state);
}

// Checks --------------------------------------------------------------------------------------

void SystemStatusModel::checkWlInitialized()
{
    settings::Settings* settingsStore = lookup::settings("settings in nullptr");
    if (!settingsStore)
        return;
    EcsSettings* ecs = settingsStore->ecsSettings();
    if (!ecs) {
        LOG_E << "ecs settings in nullptr";
        return;
    }
    if (!lookup::guiRoot(lookup::quiet))
        return;
    const bool ukc = statusBool(ecs->getSetting(EcsSettings::UKC_MANAGEMENT_ENABLED));
    const bool entered = statusBool(ecs->getSetting(EcsSettings::WATER_LEVEL_IS_INITIALIZED));
    // The water level is asked for only under UKC management: on and not entered shows the line,
    // any other combination removes it.
    keepStatusLine(kStatusWaterLevelKey, ukc && !entered, tr("The water level is not initialized!"));
}

void SystemStatusModel::checkSafetyDepth()
{
    settings::Settings* settingsStore = lookup::settings("settings in nullptr");
    if (!settingsStore)
        return;
    EcsSettings* ecs = settingsStore->ecsSettings();
    if (!ecs) {
        LOG_E << "ecs settings in nullptr";
        return;
    }
    ChartSettings* chart = settingsStore->chartSettings();
    if (!chart) {
        LOG_E << "chart settings in nullptr";
        return;
    }
    if (!lookup::guiRoot("gui in nullptr"))
        return;
    const bool ukc = statusBool(ecs->getSetting(EcsSettings::UKC_MANAGEMENT_ENABLED));
    const bool entered = statusBool(chart->getSetting(ChartSettings::SAFETY_DEPTH_INITIALIZED));
    // The counterpart of checkWlInitialized(): the safety depth is asked for only while UKC
    // management is off, so at most one of the two conditions holds at a time.
    keepStatusLine(kStatusSafetyDepthKey, !ukc && !entered,
                   tr("UKC management is disabled, but the safety depth is not initialized!"));
}

void SystemStatusModel::checkOwnshipInitialized()
{
    settings::Settings* settingsStore = lookup::settings("settings in nullptr");
    if (!settingsStore)
        return;
    VesselSettings* vessel = settingsStore->vesselSettings();
    if (!vessel) {
        LOG_E << "vesselSettings in nullptr";
        return;
    }
    if (!lookup::guiRoot("gui in nullptr"))
        return;
    const bool entered = statusBool(vessel->getSetting(VesselSettings::VESSEL_IS_INITIALIZED));
    keepStatusLine(kStatusVesselKey, !entered, tr("Ownship is not initialized! Setup vessel dimensions!"));
}

void SystemStatusModel::checkLayers()
{
    // One changed switch makes all layer lines be set again. A group of settings that is missing
    // leaves its lines as they are.
    if (!lookup::guiRoot("gui is nullptr"))
        return;
    settings::Settings* settingsStore = lookup::settings("settings is nullptr");
    if (!settingsStore)
        return;
    if (TargetsSettings* targets = settingsStore->targetsSettings()) {
        keepStatusLine(QStringLiteral("AISLayer"), !statusBool(targets->getSetting(TargetsSettings::AIS_SHOW)),
                       tr("AIS layer is disabled"));
        keepStatusLine(QStringLiteral("ARPALayer"), !statusBool(targets->getSetting(TargetsSettings::ARPA_Show)),
                       tr("ARPA layer is disabled"));
    }
    if (EcsSettings* ecs = settingsStore->ecsSettings()) {
        keepStatusLine(QStringLiteral("UserChartLayer"),
                       !statusBool(ecs->getSetting(EcsSettings::USER_CHART_OBJECTS_VISIBLE)),
                       tr("User chart layer is disabled"));
    }
    // The radar layer's state comes from the overlay itself, not from the settings store.
    if (IRadarOverlay* radar = lookup::radarOverlay(lookup::quiet))
        keepStatusLine(QStringLiteral("RadarLayer"), !radar->isRadarLayerOn(), tr("Radar layer is disabled"));
}

void SystemStatusModel::checkASM()
{
    settings::Settings* settingsStore = lookup::settings("failed to process asm");
    if (!settingsStore)
        return;
    ChartSettings* chart = settingsStore->chartSettings();
    if (!chart) {
        LOG_E << "failed to process asm ais is nullptr";
        return;
    }
    for (const auto key : kStatusAsmKeys) {
        // The first switch that is off settles the result; full show needs all twelve to be on.
        if (!statusBool(chart->getSetting(key))) {
            setIsAisASMFullShow(false);
            return;
        }
    }
    setIsAisASMFullShow(true);
}

void SystemStatusModel::calcIsAtonsFilter()
{
    settings::Settings* settingsStore = lookup::settings("failed to process asm ais is nullptr");
    if (!settingsStore)
        return;
    ChartSettings* chart = settingsStore->chartSettings();
    if (!chart) {
        LOG_E << "failed to process asm ais is nullptr";
        return;
    }
    // True only while all five switches are on; hiding one kind of station is enough to make it
    // false.
    setFilterAtons(
        std::all_of(std::begin(kStatusAtonKeys), std::end(kStatusAtonKeys),
                    [chart](ChartSettings::E_ChartSettings key) { return statusBool(chart->getSetting(key)); }));
}

bool SystemStatusModel::isEncsTimeConditional() const
{
    settings::Settings* settingsStore = lookup::settings(lookup::quiet);
    ChartSettings* chart = settingsStore ? settingsStore->chartSettings() : nullptr;
    if (!chart)
        return false;
    // Taken once, so both ends of a range are compared with the same day.
    const QDate today = now().date();
    const auto date = [chart](ChartSettings::E_ChartSettings key) {
        return QDate::fromString(chart->getSetting(key).toString(), kStatusDateFormat);
    };
    switch (statusInt(chart->getSetting(ChartSettings::CHART_OBJECTS_VIEW_TYPE))) {
    // An unreadable viewing date is invalid and never equals today, so it counts as conditional.
    case 1: return date(ChartSettings::CHART_OBJECTS_VIEWING_DATE) != today;
    case 2: {
        // An unreadable date lies below every valid one: no lower bound, an end already past.
        const QDate start = date(ChartSettings::CHART_OBJECTS_START_VIEWING_DATE);
        const QDate end = date(ChartSettings::CHART_OBJECTS_END_VIEWING_DATE);
        // Both ends belong to the range: for the 10th to the 20th, the 9th and the 21st are
        // conditional, the 10th and the 20th are not. An unreadable start raises nothing by
        // itself, an unreadable end always does.
        return (start.isValid() && today < start) || !end.isValid() || today > end;
    }
    default: return false;
    }
}

// The time-conditional state at midnight -------------------------------------------------------

void SystemStatusModel::evaluateTimeConditional()
{
    // The day is stored before the evaluation. Should midnight pass between the two lines, the
    // older day stays stored and the next clock check evaluates again.
    m_evaluatedDay = now().date();
    setIsENCTimeConditional(isEncsTimeConditional());
}

void SystemStatusModel::armMidnight()
{
    const QDateTime at = now();
    const QDateTime midnight = nextStatusMidnight(at);
    // Kept for checkClock(), which compares it with the midnight it works out anew.
    m_armedMidnightMs = midnight.toMSecsSinceEpoch();
    // At 23:59:30 this waits 30,000 ms. The upper bound of 25 hours covers the long day of a
    // daylight saving change and keeps the value within int. Starting a running timer restarts it.
    m_midnightTimer.start(static_cast<int>(std::clamp<qint64>(at.msecsTo(midnight), 0, 90'000'000)));
}

void SystemStatusModel::onMidnight()
{
    // A timer that fired a moment early finds the same day and waits out the rest.
    if (now().date() != m_evaluatedDay)
        evaluateTimeConditional();
    // Armed again in either case, because the timer is single shot: fired 5 ms early, it waits
    // those 5 ms, otherwise until the next midnight.
    armMidnight();
}

// Needed because a timer counts elapsed time and does not notice when the clock is set.
void SystemStatusModel::checkClock()
{
    const QDateTime at = now();
    // The clock was set or the zone changed to another day.
    if (at.date() != m_evaluatedDay) {
        onMidnight();
        return;
    }
    // The same day, but the midnight moved (zone) or the timer no longer matches it (clock set).
    constexpr qint64 toleranceMs = 2000;
    const qint64 midnight = nextStatusMidnight(at).toMSecsSinceEpoch();
    const qint64 expected = midnight - at.toMSecsSinceEpoch();
    // If the clock is put forward from 20:00 to 22:00, the timer still has four hours left while
    // midnight is two hours away; the difference of 7,200,000 ms arms it anew. Small deviations
    // within the tolerance are left alone.
    if (midnight != m_armedMidnightMs || std::abs(expected - m_midnightTimer.remainingTime()) > toleranceMs)
        armMidnight();
}

// Writers -------------------------------------------------------------------------------------

void SystemStatusModel::setIsAlertsSilenced(bool silenced)
{
    updateProperty(*this, m_alertsSilenced, silenced, &SystemStatusModel::isAlertsSilencedChanged);
}

void SystemStatusModel::setIsENCTimeConditional(bool conditional)
{
    // The line is touched only when the property was updated; the repeated evaluations at midnight
    // and on setting changes otherwise end here.
    if (!updateProperty(*this, m_encTimeConditional, conditional, &SystemStatusModel::isENCTimeConditionalChanged))
        return;
    keepStatusLine(kTimeConditionalKey, conditional, tr("Display time conditional"));
}

void SystemStatusModel::setIsAisFilterEnabled(bool enabled)
{
    updateProperty(*this, m_aisFilterEnabled, enabled, &SystemStatusModel::isAisFilterEnabledChanged);
}

void SystemStatusModel::setFilterAisClassA(bool shown)
{
    updateProperty(*this, m_classA, shown, &SystemStatusModel::filterAisClassAChanged);
}

void SystemStatusModel::setFilterAisClassB(bool shown)
{
    updateProperty(*this, m_classB, shown, &SystemStatusModel::filterAisClassBChanged);
}

void SystemStatusModel::setFilterAisCPA(double cpa)
{
    updateProperty(*this, m_cpa, cpa, &SystemStatusModel::filterAisCPAChanged);
}

void SystemStatusModel::setFilterAisTCPA(double tcpa)
{
    updateProperty(*this, m_tcpa, tcpa, &SystemStatusModel::filterAisTCPAChanged);
}

void SystemStatusModel::setIsFilterCPAEnabled(bool enabled)
{
    updateProperty(*this, m_cpaEnabled, enabled, &SystemStatusModel::isFilterCPAEnabledChanged);
}

void SystemStatusModel::setIsFilterTCPAEnabled(bool enabled)
{
    updateProperty(*this, m_tcpaEnabled, enabled, &SystemStatusModel::isFilterTCPAEnabledChanged);
}

void SystemStatusModel::setIsAisAutoActivationEnabled(bool enabled)
{
    updateProperty(*this, m_autoActivation, enabled, &SystemStatusModel::isAisAutoActivationEnabledChanged);
}

void SystemStatusModel::setIsAisShowSleepingTargetsEnabled(bool enabled)
{
    updateProperty(*this, m_sleepingTargets, enabled, &SystemStatusModel::isAisShowSleepingTargetsEnabledChanged);
}

void SystemStatusModel::setIsAisASMFullShow(bool full)
{
    updateProperty(*this, m_asmFullShow, full, &SystemStatusModel::isAisASMFullShowChanged);
}

void SystemStatusModel::setIsAnchorWatchEnabled(const QVariantList& state)
{
    updateProperty(*this, m_anchorWatch, state, &SystemStatusModel::isAnchorWatchEnabledChanged);
}

void SystemStatusModel::setIsMaster(bool master)
{
    updateProperty(*this, m_master, master, &SystemStatusModel::isMasterChanged);
}

void SystemStatusModel::setFilterAtons(bool shown)
{
    updateProperty(*this, m_filterAtons, shown, &SystemStatusModel::filterAtonsChanged);
}

void SystemStatusModel::setIsEncUnderOwnshipOfficial(bool official)
{
    updateProperty(*this, m_encOfficial, official, &SystemStatusModel::isEncUnderOwnshipOfficialChanged);
}

void SystemStatusModel::setBetterScaleInfo(bool available, const QString& cellName, int scale)
{
    // Name and scale are joined into one text, such as "ABC 1:22000"; an empty text means that no
    // better scale is available.
    setIsBetterScaleAvailableInfo(available ? cellName + QStringLiteral(" 1:") + QString::number(scale) : QString());
}

void SystemStatusModel::setIsBetterScaleAvailableInfo(const QString& info)
{
    updateProperty(*this, m_betterScale, info, &SystemStatusModel::isBetterScaleAvailableInfoChanged);
}

void SystemStatusModel::setOverScaleInfo(bool overscaled, double factor)
{
    // Rounded to two decimals before it is stored, so factors of 1.501 and 1.502 both give "1.50"
    // and count as the same value.
    setOverScaledInfo(overscaled ? QString::number(factor, 'f', 2) : QString());
}

void SystemStatusModel::setOverScaledInfo(const QString& info)
{
    updateProperty(*this, m_overScaled, info, &SystemStatusModel::overScaledInfoChanged);
}

void SystemStatusModel::setSse27EncName(const QString& cellName)
{
    if (!updateProperty(*this, m_sse27Name, cellName, &SystemStatusModel::sse27EncNameChanged))
        return;
    // An empty name removes the line. Going from one cell to another sets the line again under the
    // same key with the new name.
    keepStatusLine(kSse27Key, !cellName.isEmpty(),
                   tr("SSE 27 - ENC.%1 is not up to date.A New Edition, Re-issue or Update for this cell is missing "
                      "and therefore MUST NOT be used for Primary NAVIGATION")
                       .arg(cellName));
}

void SystemStatusModel::setIsScreenLatAbove85(bool above)
{
    if (!updateProperty(*this, m_latAbove85, above, &SystemStatusModel::isScreenLatAbove85Changed))
        return;
    // The key is shared by both directions, so coming back below the limit removes the line that
    // crossing it added.
    keepStatusLine(kLatAbove85Key, above, tr("The screen is beyond 85° latitude"));
}

void SystemStatusModel::setEncInUse(const QString& cellName)
{
    // The flag lets the first report through even if it equals the initial value; without it, a
    // start with no chart would return here and the paper chart line would not be set.
    if (m_encInUseReported && cellName == m_encInUse)
        return;
    m_encInUseReported = true;
    // The signal follows a real change only, while the line below is also set on the first report.
    if (storeIfChanged(m_encInUse, cellName))
        emit encInUseChanged(cellName);
    keepStatusLine(kPaperChartKey, cellName.isEmpty(), tr("No ENC, use paper chart"));
}

}  // namespace korvel::ecs::gui

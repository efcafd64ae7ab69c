#include "shell/SystemStatusModel.h"

#include <QThread>
#include <QTimeZone>

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <type_traits>

#include "core/Log.h"
#include "core/Lookup.h"
#include "core/MessageSink.h"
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

const QString SystemStatusModel::kLatAbove85Key = QStringLiteral("latAbove85");
const QString SystemStatusModel::kSse27Key = QStringLiteral("SSE_27");
const QString SystemStatusModel::kPaperChartKey = QStringLiteral("LookPaperChart");
const QString SystemStatusModel::kTimeConditionalKey = QStringLiteral("TimeConditional");

namespace {

const QString kWaterLevelKey = QStringLiteral("wllInitialize");
const QString kSafetyDepthKey = QStringLiteral("safetyInitialize");
const QString kVesselKey = QStringLiteral("vesselInitialize");
const QString kDateFormat = QStringLiteral("dd.MM.yyyy");

constexpr ChartSettings::E_ChartSettings kAsmKeys[] = {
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
constexpr ChartSettings::E_ChartSettings kAtonKeys[] = {
    ChartSettings::AIS_SHOW_BASE_STATION, ChartSettings::AIS_SHOW_REAL_ATONS, ChartSettings::AIS_SHOW_VIRT_ATONS,
    ChartSettings::AIS_SHOW_SART,         ChartSettings::AIS_SHOW_SAR_AIR,
};
constexpr ChartSettings::E_ChartSettings kViewingKeys[] = {
    ChartSettings::CHART_OBJECTS_VIEW_TYPE,
    ChartSettings::CHART_OBJECTS_START_VIEWING_DATE,
    ChartSettings::CHART_OBJECTS_END_VIEWING_DATE,
    ChartSettings::CHART_OBJECTS_VIEWING_DATE,
};

template<class Key, size_t N> bool oneOf(Key key, const Key (&keys)[N])
{
    return std::find(std::begin(keys), std::end(keys), key) != std::end(keys);
}

// A stored switch; what does not read as a clear yes or no counts as off.
bool asBool(const QVariant& value)
{
    if (value.userType() == QMetaType::Bool)
        return value.toBool();
    if (value.userType() == QMetaType::QString) {
        const QString text = value.toString().trimmed();
        return text.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0 || text == QLatin1String("1");
    }
    bool ok = false;
    const double number = value.toDouble(&ok);
    return ok && number != 0.0;
}

int asInt(const QVariant& value)
{
    bool ok = false;
    const int number = value.toInt(&ok);
    return ok ? number : 0;
}

// A line shown while `on` holds; no GUI root, no line.
void keepMessage(const QString& key, bool on, const QString& text)
{
    IMessageSink* sink = lookup::messages();
    if (!sink)
        return;
    if (on)
        sink->addPermanentMessage(key, text);
    else
        sink->removePermanentMessage(key);
}

QDateTime nextLocalMidnight(const QDateTime& at)
{
    const QDate tomorrow = at.date().addDays(1);
    switch (at.timeSpec()) {
    case Qt::TimeZone: return tomorrow.startOfDay(at.timeZone());
    case Qt::OffsetFromUTC: return tomorrow.startOfDay(Qt::OffsetFromUTC, at.offsetFromUtc());
    default: return tomorrow.startOfDay(at.timeSpec());
    }
}

template<class T> bool store(T& field, const T& value)
{
    if (field == value)
        return false;
    field = value;
    return true;
}

bool store(double& field, double value)
{
    if (qFuzzyCompare(field, value))
        return false;
    field = value;
    return true;
}

// Stores a changed value and announces it, with the value where the signal carries one.
template<class T, class Signal> bool update(SystemStatusModel& model, T& field, const T& value, Signal changed)
{
    if (!store(field, value))
        return false;
    if constexpr (std::is_invocable_v<Signal, SystemStatusModel&, const T&>)
        (model.*changed)(value);
    else
        (model.*changed)();
    return true;
}

}  // namespace

SystemStatusModel::SystemStatusModel(QObject* parent) : QObject(parent)
{
    m_midnightTimer.setSingleShot(true);
    m_midnightTimer.setTimerType(Qt::PreciseTimer);
    connect(&m_midnightTimer, &QTimer::timeout, this, &SystemStatusModel::onMidnight);
    m_clockCheckTimer.setInterval(kClockCheckMs);
    connect(&m_clockCheckTimer, &QTimer::timeout, this, &SystemStatusModel::checkClock);
}

void SystemStatusModel::setClock(Clock clock, int clockCheckMs)
{
    m_clock = std::move(clock);
    m_clockCheckTimer.setInterval(clockCheckMs);
}

QDateTime SystemStatusModel::now() const
{
    return m_clock ? m_clock() : QDateTime::currentDateTime();
}

bool SystemStatusModel::initialize()
{
    // The silence indicator is right from the start, not only after the next alert change.
    alertsChanged();
    checkLayers();
    settings::Settings* store = lookup::settings("settings is nullptr");
    if (!store)
        return false;
    if (TargetsSettings* targets = store->targetsSettings())
        setIsAisAutoActivationEnabled(asBool(targets->getSetting(TargetsSettings::AIS_AUTOACTIVATION)));
    if (ChartSettings* chart = store->chartSettings()) {
        checkASM();
        calcIsAtonsFilter();
        setIsAisFilterEnabled(asBool(chart->getSetting(ChartSettings::AIS_FILTER_ENABLED)));
        setFilterAisClassA(asBool(chart->getSetting(ChartSettings::AIS_SHOW_A_CLASS_TARGETS)));
        setFilterAisClassB(asBool(chart->getSetting(ChartSettings::AIS_SHOW_B_CLASS_TARGETS)));
        setIsAisShowSleepingTargetsEnabled(asBool(chart->getSetting(ChartSettings::AIS_SHOW_SLEEPING_TARGETS)));
    }
    if (store->ecsSettings()) {
        checkWlInitialized();
        checkSafetyDepth();
    }
    if (store->chartSettings()) {
        evaluateTimeConditional();
        armMidnight();
        m_clockCheckTimer.start();
    }
    if (store->vesselSettings())
        checkOwnshipInitialized();
    if (MasterSlaveHandler* handler = lookup::masterSlaveHandler(lookup::quiet))
        setIsMaster(handler->isMaster());
    followSources();
    return true;
}

void SystemStatusModel::followSources()
{
    settings::Settings* store = lookup::settings(lookup::quiet);
    if (TargetsSettings* targets = store ? store->targetsSettings() : nullptr) {
        connect(targets, &TargetsSettings::settingChanged, this,
                [this](TargetsSettings::E_TargetsSettings key, const QVariant& value) {
                    checkASM();
                    if (key == TargetsSettings::AIS_SHOW || key == TargetsSettings::ARPA_Show)
                        checkLayers();
                    else if (key == TargetsSettings::AIS_AUTOACTIVATION)
                        setIsAisAutoActivationEnabled(asBool(value));
                });
    }
    if (ChartSettings* chart = store ? store->chartSettings() : nullptr) {
        connect(chart, &ChartSettings::settingChanged, this,
                [this](ChartSettings::E_ChartSettings key, const QVariant& value) {
                    if (key == ChartSettings::AIS_SHOW_SLEEPING_TARGETS) {
                        setIsAisShowSleepingTargetsEnabled(asBool(value));
                        // Kept as it always was: no view reads the filter switch.
                        setIsAisFilterEnabled(asBool(value));
                    } else if (oneOf(key, kAtonKeys)) {
                        calcIsAtonsFilter();
                    } else if (key == ChartSettings::AIS_SHOW_A_CLASS_TARGETS) {
                        setFilterAisClassA(asBool(value));
                    } else if (key == ChartSettings::AIS_SHOW_B_CLASS_TARGETS) {
                        setFilterAisClassB(asBool(value));
                    } else if (oneOf(key, kAsmKeys)) {
                        checkASM();
                    }
                });
        connect(chart, &ChartSettings::settingChanged, this, [this](ChartSettings::E_ChartSettings key) {
            if (key == ChartSettings::SAFETY_DEPTH_INITIALIZED)
                checkSafetyDepth();
            else if (oneOf(key, kViewingKeys))
                evaluateTimeConditional();
        });
    }
    if (EcsSettings* ecs = store ? store->ecsSettings() : nullptr) {
        connect(ecs, &EcsSettings::settingChanged, this, [this](EcsSettings::E_EcsSettings key) {
            if (key == EcsSettings::USER_CHART_OBJECTS_VISIBLE) {
                checkLayers();
            } else if (key == EcsSettings::WATER_LEVEL_IS_INITIALIZED || key == EcsSettings::UKC_MANAGEMENT_ENABLED) {
                checkWlInitialized();
                checkSafetyDepth();
            }
        });
    }
    if (auto* radar = dynamic_cast<RadarSensorSettingsModel*>(lookup::radarOverlay(lookup::quiet)))
        connect(radar, &RadarSensorSettingsModel::isRadarLayerOnChanged, this, &SystemStatusModel::checkLayers);
    if (VesselSettings* vessel = store ? store->vesselSettings() : nullptr) {
        connect(vessel, &VesselSettings::settingChanged, this, [this](VesselSettings::E_VesselSettings key) {
            if (key == VesselSettings::VESSEL_IS_INITIALIZED)
                checkOwnshipInitialized();
        });
    }
    if (vessel::OwnShip* ownShip = lookup::ownShip(lookup::quiet)) {
        connect(ownShip, &vessel::OwnShip::anchorWatchEnabledChanged, this, [this](bool enabled, bool headingValid) {
            setIsAnchorWatchEnabled({enabled, headingValid});
        });
        connect(ownShip, &vessel::OwnShip::hdgChanged, this, &SystemStatusModel::onHeadingChanged);
    }
    if (MasterSlaveHandler* handler = lookup::masterSlaveHandler(lookup::quiet))
        connect(handler, &MasterSlaveHandler::isMasterChanged, this, &SystemStatusModel::setIsMaster);
}

void SystemStatusModel::alertsChanged()
{
    if (QThread::currentThread() != thread()) {
        QMetaObject::invokeMethod(
            this, [this] { alertsChanged(); }, Qt::QueuedConnection);
        return;
    }
    auto alerts = lookup::alertsManager();
    if (!alerts)
        return;
    if (const auto state = alerts->getSilenceState())
        setIsAlertsSilenced(state->isSilenced());
}

void SystemStatusModel::onHeadingChanged()
{
    vessel::OwnShip* ownShip = lookup::ownShip(lookup::quiet);
    if (!ownShip || m_anchorWatch.size() != 2 || !m_anchorWatch.at(0).toBool())
        return;
    QVariantList state = m_anchorWatch;
    state[1] = !std::isnan(ownShip->hdg());
    setIsAnchorWatchEnabled(state);
}

// Checks --------------------------------------------------------------------------------------

void SystemStatusModel::checkWlInitialized()
{
    settings::Settings* store = lookup::settings("settings in nullptr");
    if (!store)
        return;
    EcsSettings* ecs = store->ecsSettings();
    if (!ecs) {
        LOG_E << "ecs settings in nullptr";
        return;
    }
    if (!lookup::guiRoot(lookup::quiet))
        return;
    const bool ukc = asBool(ecs->getSetting(EcsSettings::UKC_MANAGEMENT_ENABLED));
    const bool entered = asBool(ecs->getSetting(EcsSettings::WATER_LEVEL_IS_INITIALIZED));
    keepMessage(kWaterLevelKey, ukc && !entered, tr("The water level is not initialized!"));
}

void SystemStatusModel::checkSafetyDepth()
{
    settings::Settings* store = lookup::settings("settings in nullptr");
    if (!store)
        return;
    EcsSettings* ecs = store->ecsSettings();
    if (!ecs) {
        LOG_E << "ecs settings in nullptr";
        return;
    }
    ChartSettings* chart = store->chartSettings();
    if (!chart) {
        LOG_E << "chart settings in nullptr";
        return;
    }
    if (!lookup::guiRoot("gui in nullptr"))
        return;
    const bool ukc = asBool(ecs->getSetting(EcsSettings::UKC_MANAGEMENT_ENABLED));
    const bool entered = asBool(chart->getSetting(ChartSettings::SAFETY_DEPTH_INITIALIZED));
    keepMessage(kSafetyDepthKey, !ukc && !entered,
                tr("UKC management is disabled, but the safety depth is not initialized!"));
}

void SystemStatusModel::checkOwnshipInitialized()
{
    settings::Settings* store = lookup::settings("settings in nullptr");
    if (!store)
        return;
    VesselSettings* vessel = store->vesselSettings();
    if (!vessel) {
        LOG_E << "vesselSettings in nullptr";
        return;
    }
    if (!lookup::guiRoot("gui in nullptr"))
        return;
    const bool entered = asBool(vessel->getSetting(VesselSettings::VESSEL_IS_INITIALIZED));
    keepMessage(kVesselKey, !entered, tr("Ownship is not initialized! Setup vessel dimensions!"));
}

void SystemStatusModel::checkLayers()
{
    if (!lookup::guiRoot("gui is nullptr"))
        return;
    settings::Settings* store = lookup::settings("settings is nullptr");
    if (!store)
        return;
    if (TargetsSettings* targets = store->targetsSettings()) {
        keepMessage(QStringLiteral("AISLayer"), !asBool(targets->getSetting(TargetsSettings::AIS_SHOW)),
                    tr("AIS layer is disabled"));
        keepMessage(QStringLiteral("ARPALayer"), !asBool(targets->getSetting(TargetsSettings::ARPA_Show)),
                    tr("ARPA layer is disabled"));
    }
    if (EcsSettings* ecs = store->ecsSettings()) {
        keepMessage(QStringLiteral("UserChartLayer"), !asBool(ecs->getSetting(EcsSettings::USER_CHART_OBJECTS_VISIBLE)),
                    tr("User chart layer is disabled"));
    }
    if (IRadarOverlay* radar = lookup::radarOverlay(lookup::quiet))
        keepMessage(QStringLiteral("RadarLayer"), !radar->isRadarLayerOn(), tr("Radar layer is disabled"));
}

void SystemStatusModel::checkASM()
{
    settings::Settings* store = lookup::settings("failed to process asm");
    if (!store)
        return;
    ChartSettings* chart = store->chartSettings();
    if (!chart) {
        LOG_E << "failed to process asm ais is nullptr";
        return;
    }
    for (const auto key : kAsmKeys) {
        if (!asBool(chart->getSetting(key))) {
            setIsAisASMFullShow(false);
            return;
        }
    }
    setIsAisASMFullShow(true);
}

void SystemStatusModel::calcIsAtonsFilter()
{
    settings::Settings* store = lookup::settings("failed to process asm ais is nullptr");
    if (!store)
        return;
    ChartSettings* chart = store->chartSettings();
    if (!chart) {
        LOG_E << "failed to process asm ais is nullptr";
        return;
    }
    setFilterAtons(std::all_of(std::begin(kAtonKeys), std::end(kAtonKeys),
                               [chart](ChartSettings::E_ChartSettings key) { return asBool(chart->getSetting(key)); }));
}

bool SystemStatusModel::isEncsTimeConditional() const
{
    settings::Settings* store = lookup::settings(lookup::quiet);
    ChartSettings* chart = store ? store->chartSettings() : nullptr;
    if (!chart)
        return false;
    const QDate today = now().date();
    const auto date = [chart](ChartSettings::E_ChartSettings key) {
        return QDate::fromString(chart->getSetting(key).toString(), kDateFormat);
    };
    switch (asInt(chart->getSetting(ChartSettings::CHART_OBJECTS_VIEW_TYPE))) {
    case 1: return date(ChartSettings::CHART_OBJECTS_VIEWING_DATE) != today;
    case 2: {
        // An unreadable date lies below every valid one: no lower bound, an end already past.
        const QDate start = date(ChartSettings::CHART_OBJECTS_START_VIEWING_DATE);
        const QDate end = date(ChartSettings::CHART_OBJECTS_END_VIEWING_DATE);
        return (start.isValid() && today < start) || !end.isValid() || today > end;
    }
    default: return false;
    }
}

// The time-conditional state at midnight -------------------------------------------------------

void SystemStatusModel::evaluateTimeConditional()
{
    m_evaluatedDay = now().date();
    setIsENCTimeConditional(isEncsTimeConditional());
}

void SystemStatusModel::armMidnight()
{
    const QDateTime at = now();
    const QDateTime midnight = nextLocalMidnight(at);
    m_armedMidnightMs = midnight.toMSecsSinceEpoch();
    m_midnightTimer.start(static_cast<int>(std::clamp<qint64>(at.msecsTo(midnight), 0, 90'000'000)));
}

void SystemStatusModel::onMidnight()
{
    // A timer that fired a moment early finds the same day and waits out the rest.
    if (now().date() != m_evaluatedDay)
        evaluateTimeConditional();
    armMidnight();
}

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
    const qint64 midnight = nextLocalMidnight(at).toMSecsSinceEpoch();
    const qint64 expected = midnight - at.toMSecsSinceEpoch();
    if (midnight != m_armedMidnightMs || std::abs(expected - m_midnightTimer.remainingTime()) > toleranceMs)
        armMidnight();
}

// Writers -------------------------------------------------------------------------------------

void SystemStatusModel::setIsAlertsSilenced(bool silenced)
{
    update(*this, m_alertsSilenced, silenced, &SystemStatusModel::isAlertsSilencedChanged);
}

void SystemStatusModel::setIsENCTimeConditional(bool conditional)
{
    if (!update(*this, m_encTimeConditional, conditional, &SystemStatusModel::isENCTimeConditionalChanged))
        return;
    keepMessage(kTimeConditionalKey, conditional, tr("Display time conditional"));
}

void SystemStatusModel::setIsAisFilterEnabled(bool enabled)
{
    update(*this, m_aisFilterEnabled, enabled, &SystemStatusModel::isAisFilterEnabledChanged);
}

void SystemStatusModel::setFilterAisClassA(bool shown)
{
    update(*this, m_classA, shown, &SystemStatusModel::filterAisClassAChanged);
}

void SystemStatusModel::setFilterAisClassB(bool shown)
{
    update(*this, m_classB, shown, &SystemStatusModel::filterAisClassBChanged);
}

void SystemStatusModel::setFilterAisCPA(double cpa)
{
    update(*this, m_cpa, cpa, &SystemStatusModel::filterAisCPAChanged);
}

void SystemStatusModel::setFilterAisTCPA(double tcpa)
{
    update(*this, m_tcpa, tcpa, &SystemStatusModel::filterAisTCPAChanged);
}

void SystemStatusModel::setIsFilterCPAEnabled(bool enabled)
{
    update(*this, m_cpaEnabled, enabled, &SystemStatusModel::isFilterCPAEnabledChanged);
}

void SystemStatusModel::setIsFilterTCPAEnabled(bool enabled)
{
    update(*this, m_tcpaEnabled, enabled, &SystemStatusModel::isFilterTCPAEnabledChanged);
}

void SystemStatusModel::setIsAisAutoActivationEnabled(bool enabled)
{
    update(*this, m_autoActivation, enabled, &SystemStatusModel::isAisAutoActivationEnabledChanged);
}

void SystemStatusModel::setIsAisShowSleepingTargetsEnabled(bool enabled)
{
    update(*this, m_sleepingTargets, enabled, &SystemStatusModel::isAisShowSleepingTargetsEnabledChanged);
}

void SystemStatusModel::setIsAisASMFullShow(bool full)
{
    update(*this, m_asmFullShow, full, &SystemStatusModel::isAisASMFullShowChanged);
}

void SystemStatusModel::setIsAnchorWatchEnabled(const QVariantList& state)
{
    update(*this, m_anchorWatch, state, &SystemStatusModel::isAnchorWatchEnabledChanged);
}

void SystemStatusModel::setIsMaster(bool master)
{
    update(*this, m_master, master, &SystemStatusModel::isMasterChanged);
}

void SystemStatusModel::setFilterAtons(bool shown)
{
    update(*this, m_filterAtons, shown, &SystemStatusModel::filterAtonsChanged);
}

void SystemStatusModel::setIsEncUnderOwnshipOfficial(bool official)
{
    update(*this, m_encOfficial, official, &SystemStatusModel::isEncUnderOwnshipOfficialChanged);
}

void SystemStatusModel::setBetterScaleInfo(bool available, const QString& cellName, int scale)
{
    setIsBetterScaleAvailableInfo(available ? cellName + QStringLiteral(" 1:") + QString::number(scale) : QString());
}

void SystemStatusModel::setIsBetterScaleAvailableInfo(const QString& info)
{
    update(*this, m_betterScale, info, &SystemStatusModel::isBetterScaleAvailableInfoChanged);
}

void SystemStatusModel::setOverScaleInfo(bool overscaled, double factor)
{
    setOverScaledInfo(overscaled ? QString::number(factor, 'f', 2) : QString());
}

void SystemStatusModel::setOverScaledInfo(const QString& info)
{
    update(*this, m_overScaled, info, &SystemStatusModel::overScaledInfoChanged);
}

void SystemStatusModel::setSse27EncName(const QString& cellName)
{
    if (!update(*this, m_sse27Name, cellName, &SystemStatusModel::sse27EncNameChanged))
        return;
    keepMessage(kSse27Key, !cellName.isEmpty(),
                tr("SSE 27 - ENC.%1 is not up to date.A New Edition, Re-issue or Update for this cell is missing "
                   "and therefore MUST NOT be used for Primary NAVIGATION")
                    .arg(cellName));
}

void SystemStatusModel::setIsScreenLatAbove85(bool above)
{
    if (!update(*this, m_latAbove85, above, &SystemStatusModel::isScreenLatAbove85Changed))
        return;
    keepMessage(kLatAbove85Key, above, tr("The screen is beyond 85° latitude"));
}

void SystemStatusModel::setEncInUse(const QString& cellName)
{
    if (m_encInUseReported && cellName == m_encInUse)
        return;
    m_encInUseReported = true;
    if (store(m_encInUse, cellName))
        emit encInUseChanged(cellName);
    keepMessage(kPaperChartKey, cellName.isEmpty(), tr("No ENC, use paper chart"));
}

}  // namespace korvel::ecs::gui

/*
 * Derives the safety depth, contour and height from own ship's values and a water level
 * correction, or takes the entered ones while UKC management is off. A new water level or a change
 * in own ship's vertical dimensions goes first through applyWaterLevel, which turns a refused
 * level into 0, and then on to the scenes and the properties. Beside this runs a timed control of
 * the correction: at the end of its period a warning is raised, and if that still stands at the
 * next due time the level is written to 0 and an alarm raised. initialize must come first, as it
 * fetches the settings and connects the signals.
 */
#include "safety/UKCManager.h"

#include <QDateTime>
#include <QTimer>
#include <QtGlobal>

#include <algorithm>
#include <chrono>
#include <cmath>

#include "core/App.h"
#include "core/Log.h"
#include "core/Lookup.h"
#include "core/MessageSink.h"
#include "core/utils/EcsUtils.h"
#include "korvel/bam/IAlertsManager.h"
#include "sdk/IScene.h"
#include "sdk/ISDKScene.h"
#include "sdk/PortrayalParameterScene.h"
#include "sensors/OwnShip.h"
#include "settings/ChartSettings.h"
#include "settings/EcsSettings.h"
#include "settings/Settings.h"
#include "settings/VesselSettings.h"

namespace korvel::ecs {

using settings::ChartSettings;
using settings::EcsSettings;

// Ids of the permanent messages. Adding and removing must use the same id, or the message would
// stay up.
const char* const UKCManager::kNoUkcSafety = "NoUKCSafety";
const char* const UKCManager::kWaterLevelRefused = "WaterLevelRefused";

namespace {

// NaN on either side, or a non-zero value against an exact zero, always counts as a change.
bool differs(double stored, double value)
{
    if (std::isnan(stored) || std::isnan(value))
        return true;
    // qFuzzyCompare is relative and does not work against zero, so zero is compared exactly: 0 and
    // 0 are equal, 0 and 1e-13 are not.
    if (stored == 0.0 || value == 0.0)
        return stored != value;
    return !qFuzzyCompare(stored, value);
}

// One scene's safety depth (3) and contour (2); false when the scene has no engine scene.
bool setSceneSafety(IScene* scene, const char* name, double depth, double contour)
{
    ISDKScene* sdkScene = scene->sdkScene();
    if (!sdkScene) {
        LOG_E << "sdk scene is nullptr";
        return false;
    }
    // A refused parameter is logged and the next one still tried; it does not turn the result into
    // false.
    if (!sdkScene->setPortrayalParameter(PP_SafetyDepth, QVariant(depth)))
        LOG_E << "Failed to set " << name << " scene safety depth";
    if (!sdkScene->setPortrayalParameter(PP_SafetyContour, QVariant(contour)))
        LOG_E << "Failed to set " << name << " scene safety contour";
    return true;
}

// Unaffected by changes to the system's date and time. Its zero point is arbitrary, so only
// differences between two readings mean anything.
qint64 steadyMilliseconds()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

}  // namespace

// The timer is a child of this object and is deleted with it. It neither runs nor is connected
// until initialize.
UKCManager::UKCManager(QObject* parent)
    : QObject(parent), m_waterLevelTimer(new QTimer(this)), m_clocks{[] { return QDateTime::currentSecsSinceEpoch(); },
                                                                     &steadyMilliseconds}
{
}

// An empty function keeps the clock in use, and a negative interval counts as 0. Set the clocks
// before a period starts: start and due times already taken are not converted to the new clock.
void UKCManager::setClocks(Clocks clocks, int checkMs)
{
    if (clocks.wallSeconds)
        m_clocks.wallSeconds = std::move(clocks.wallSeconds);
    if (clocks.monotonicMs)
        m_clocks.monotonicMs = std::move(clocks.monotonicMs);
    m_checkMs = std::max(checkMs, 0);
}

// The early returns all come before the connections, so after a failed call it can be called again
// without the handlers being connected twice. A missing alerts manager is logged and the depth
// calculation still goes on.
void UKCManager::initialize()
{
    if (auto alerts = lookup::alertsManager(lookup::quiet)) {
        if (!m_warningKey)
            m_warningKey = alerts->createKey("", "Water level correction out of date", kWaterLevelWarningId);
        if (!m_alarmKey)
            m_alarmKey = alerts->createKey("", "Water level correction set to zero", kWaterLevelAlarmId);
    } else {
        LOG_E << "alerts manager in nullptr";
    }

    settings::Settings* s = lookup::settings("settings in nullptr");
    if (!s)
        return;
    m_ecsSettings = s->ecsSettings();
    if (!m_ecsSettings) {
        LOG_E << "ecs settings in nullptr";
        return;
    }
    ChartSettings* chart = s->chartSettings();
    if (!chart) {
        LOG_E << "chart settings in nullptr";
        return;
    }
    vessel::OwnShip* ownShip = lookup::ownShip("ownship in nullptr");
    if (!ownShip)
        return;

    // Comes before the safety values, which subtract m_waterLevel. The handlers are not connected
    // yet, so each step is called directly.
    applyWaterLevel(m_ecsSettings->getSetting(EcsSettings::EXCEEDING_WATER_LEVEL).toDouble());
    setUkcEnabled(m_ecsSettings->getSetting(EcsSettings::UKC_MANAGEMENT_ENABLED).toBool());
    if (!m_ukcEnabled)
        setSafetyNonUKC();
    startUKC();

    connect(chart, &ChartSettings::settingChanged, this,
            [this](ChartSettings::E_ChartSettings key, const QVariant& value) { onChartSettingsChanged(key, value); });
    connect(m_ecsSettings, &EcsSettings::settingChanged, this,
            [this](EcsSettings::E_EcsSettings key, const QVariant& value) { onEcsSettingsChanged(key, value); });
    connect(ownShip, &vessel::OwnShip::verticalDimensionsChanged, this,
            &UKCManager::onOwnshipVerticalDimensionsChanged);
    connect(m_waterLevelTimer, &QTimer::timeout, this, &UKCManager::onTimerTimeout);
}

// Starts the period only if a water level was marked as initialized; the safety values are
// computed either way.
void UKCManager::startUKC()
{
    if (!m_ecsSettings) {
        LOG_E << "ecs settings in nullptr";
        return;
    }
    if (m_ecsSettings->getSetting(EcsSettings::WATER_LEVEL_IS_INITIALIZED).toBool())
        restartWLcontrol(m_ecsSettings->getSetting(EcsSettings::WATER_LEVEL_DURATION).toInt());
    setSafetyUKC();
}

// On false both outputs keep what the caller put in them, so a caller must test the result or
// preset them.
bool UKCManager::calculateSafetyUKC(double& depth, double& height) const
{
    vessel::OwnShip* ownShip = lookup::ownShip("ownship is nullptr");
    if (!ownShip)
        return false;
    // An unknown value would read as 0 and hide every depth hazard: nothing is computed.
    const double ownDepth = ownShip->safetyDepth(), ownHeight = ownShip->safetyHeight();
    if (!std::isfinite(ownDepth) || !std::isfinite(ownHeight) || !std::isfinite(m_waterLevel))
        return false;
    // A safety depth of 10.0 m with a level of 0.5 m gives 9.5 m; with -0.5 m it gives 10.5 m.
    depth = ecsUtils::wholeCentimetres(ownDepth - m_waterLevel);
    height = ecsUtils::wholeCentimetres(ownHeight - m_waterLevel);
    return true;
}

// Returns the reason why a level cannot be used, or an empty string when it can. Changes nothing
// itself; applyWaterLevel acts on the answer.
QString UKCManager::refusalOf(double level) const
{
    if (!std::isfinite(level))
        return tr("The water level is no number.");
    // The level's row: no tide sets the water further off chart datum.
    const settings::SettingRule* row = settings::ecsRules().rule(EcsSettings::EXCEEDING_WATER_LEVEL);
    // The limits themselves are accepted. The text names the larger of the two distances from
    // datum, whichever side the level is on.
    if (level < row->from || level > row->to)
        return tr("A water level of %1 m is more than %2 m from chart datum: no tide reaches that.")
            .arg(level, 0, 'f', 1)
            .arg(std::max(-row->from, row->to), 0, 'f', 0);
    const vessel::OwnShip* ownShip = lookup::ownShip(lookup::quiet);
    const double ownDepth = ownShip ? ownShip->safetyDepth() : qQNaN();
    // At 0 m no depth is shallower than the safety depth: every depth hazard would be off.
    // Reckoned as the officer does, to the centimetre: 3.1 + 0.8 with 3.9 is zero.
    const double depth = ecsUtils::wholeCentimetres(ownDepth - level);
    // Without own ship the depth is NaN and this test is skipped, so only the range decides. In
    // the text a negative zero is replaced by plain 0, to avoid showing "-0.0".
    if (std::isfinite(depth) && depth <= 0.0)
        return tr("A water level of %1 m would put the safety depth and contour at %2 m: at or below zero, no "
                  "depth would be dangerous.")
            .arg(level, 0, 'f', 1)
            .arg(depth == 0.0 ? 0.0 : depth, 0, 'f', 1);
    return {};
}

// The setting itself is not touched: a refused level stays stored and can come into force later,
// when own ship's dimensions change. Log, signal and message follow only a change of the reason,
// so the same refusal is not reported twice.
void UKCManager::applyWaterLevel(double stored)
{
    const QString why = refusalOf(stored);
    if (why != m_waterLevelRefusal) {
        m_waterLevelRefusal = why;
        emit waterLevelRefusalChanged();
        IMessageSink* messages = lookup::messages();
        if (why.isEmpty()) {
            if (messages)
                messages->removePermanentMessage(kWaterLevelRefused);
        } else {
            LOG_W << "water level " << stored << " m refused, no correction in force: " << why;
            if (messages)
                messages->addPermanentMessage(kWaterLevelRefused, tr("Water level correction refused: %1").arg(why));
        }
    }
    // With an own safety depth of 3.9 m, a level of 4.0 m would give -0.1 m; it is refused and 0
    // put in force, so the depth is reckoned as 3.9 m.
    setWaterLevel(why.isEmpty() ? stored : 0.0);
}

// Gives the derived depth even while UKC management is off. NaN means it cannot be computed, and
// callers must test for it, since ordinary comparisons with NaN are false.
double UKCManager::getUKCSafetyDepth() const
{
    double depth = qQNaN(), height = qQNaN();
    return calculateSafetyUKC(depth, height) ? depth : qQNaN();
}

// If the calculation fails, the values in force stay on the scenes and in the properties. While
// management is off nothing is applied; the derived values only serve for the comparison with the
// entered ones.
void UKCManager::setSafetyUKC()
{
    double depth = 0.0, height = 0.0;
    if (!calculateSafetyUKC(depth, height)) {
        LOG_E << "failed to calculate safety";
        return;
    }
    if (m_ukcEnabled) {
        // The one derived depth serves as both safety depth and contour.
        updateScenesSafety(depth, depth);
        setSafetyDepth(depth);
        setSafetyHeight(height);
        setSafetyContour(depth);
    } else {
        processNoUKCSafetyEqual(depth, height);
    }
}

// Puts the entered values in force: depth and contour from the chart settings, height from the
// vessel settings. Both groups must be there before anything changes, so the values are not mixed.
void UKCManager::setSafetyNonUKC()
{
    settings::Settings* s = lookup::settings("settings in nullptr");
    if (!s)
        return;
    if (!s->chartSettings()) {
        LOG_E << "chart settings in nullptr";
        return;
    }
    if (!s->vesselSettings()) {
        LOG_E << "vessel Settings in nullptr";
        return;
    }
    const double depth = s->chartSettings()->getSetting(ChartSettings::SAFETY_DEPTH).toDouble();
    const double contour = s->chartSettings()->getSetting(ChartSettings::SAFETY_CONTOUR).toDouble();
    const double height = s->vesselSettings()->getSetting(settings::VesselSettings::VESSEL_HEIGHT_MAX).toDouble();
    updateScenesSafety(depth, contour);
    setSafetyDepth(depth);
    setSafetyHeight(height);
    setSafetyContour(contour);
    // Has to follow the setters above, because the comparison reads the members they have just
    // stored.
    double ukcDepth = 0.0, ukcHeight = 0.0;
    if (calculateSafetyUKC(ukcDepth, ukcHeight))
        processNoUKCSafetyEqual(ukcDepth, ukcHeight);
    else
        LOG_E << "failed to calculate safety";
}

void UKCManager::processNoUKCSafetyEqual(double ukcDepth, double ukcHeight)
{
    IMessageSink* messages = lookup::messages();
    if (!messages)
        return;
    // Entered and derived values compared to the centimetre, so that equal ones are equal.
    const auto exceeds = [](double value, double limit) { return ecsUtils::wholeCentimetres(value - limit) > 0.0; };
    // The test is one-sided. With a derived depth of 9.5 m, an entered depth or contour of 10.0 m
    // is a mismatch and 9.0 m is not; for the height it is the derived value that must not be the
    // larger.
    const bool mismatch =
        exceeds(m_safetyDepth, ukcDepth) || exceeds(ukcHeight, m_safetyHeight) || exceeds(m_safetyContour, ukcDepth);
    if (mismatch)
        messages->addPermanentMessage(kNoUkcSafety, tr("UKC safety parameters do not match the entered values"));
    else
        messages->removePermanentMessage(kNoUkcSafety);
}

void UKCManager::updateScenesSafety(double depth, double contour)
{
    if (!lookup::guiRoot(lookup::quiet)) {
        LOG_E << "gui is nullptr";
        return;
    }
    // A "main" scene that does not exist is passed over and the overview still updated; one that
    // exists without its engine scene ends the update here.
    if (IScene* main = lookup::scene(QStringLiteral("main"), lookup::quiet)) {
        if (!setSceneSafety(main, "main", depth, contour))
            return;
    }
    if (IScene* overview = lookup::scene(QStringLiteral("overview"), lookup::quiet))
        setSceneSafety(overview, "overview", depth, contour);
}

// Begins a new period from now, dropping what was left of the old one, and rectifies both alerts,
// since they belong to the old correction.
void UKCManager::restartWLcontrol(int minutes)
{
    if (auto alerts = lookup::alertsManager(lookup::quiet)) {
        alerts->rectify(m_alarmKey);
        alerts->rectify(m_warningKey);
    }
    // The period's row: one of no length would warn in a loop.
    const settings::SettingRule* row = settings::ecsRules().rule(EcsSettings::WATER_LEVEL_DURATION);
    const int bounded = std::clamp(minutes, int(row->from), int(row->to));
    if (bounded != minutes)
        LOG_E << "water level duration " << minutes << " min out of range, " << bounded << " min used";
    // A non-zero start marks a running control for the remaining-time query; the due time is
    // reckoned from the monotonic reading alone.
    m_controlStart = m_clocks.wallSeconds();
    m_periodStartMs = m_clocks.monotonicMs();
    // Widened before multiplying, so that a long period cannot overflow an int: 90 min gives
    // 5400000 ms.
    m_periodMs = qint64(bounded) * 60000;
    m_dueMs = m_periodStartMs + m_periodMs;
    awaitDue();
}

// Sleeps until the due time, or at most m_checkMs when that is set: with an hour left and a check
// of 1000 ms the timer wakes after one second and onTimerTimeout waits on. A due time already past
// gives 0, which fires on the next turn of the event loop.
void UKCManager::awaitDue()
{
    const qint64 left = std::max<qint64>(m_dueMs - m_clocks.monotonicMs(), 0);
    m_waterLevelTimer->start(static_cast<int>(m_checkMs > 0 ? std::min<qint64>(left, m_checkMs) : left));
}

// Counts whole minutes elapsed, so the display drops only after a full one: in a 60 min period, 90
// s in, it is 60 - 1 = 59. Gives 0 before a control has started and once the warning is raised.
quint64 UKCManager::getWlControlTimeRemainigMin() const
{
    if (m_controlStart == 0 || !m_ecsSettings)
        return 0;
    // The same clock as the expiry: what the page says is what the timer will do.
    const qint64 left = m_periodMs / 60000 - (m_clocks.monotonicMs() - m_periodStartMs) / 60000;
    return left > 0 ? quint64(left) : 0;
}

// False also when there is no application object to ask.
bool UKCManager::canSwitchUKCEnabled() const
{
    const App* app = lookup::app(lookup::quiet);
    return app && app->applicationType() == App::Zintra_ECDIS;
}

// Runs in two stages, told apart by whether the warning is present. The first expiry raises it and
// sets a shorter wait; the second finds it, zeroes the level and raises the alarm.
void UKCManager::onTimerTimeout()
{
    // A timer rounded to the second, or one that looks before the due time, waits on.
    if (m_clocks.monotonicMs() < m_dueMs) {
        awaitDue();
        return;
    }
    const auto alerts = lookup::alertsManager(lookup::quiet);
    if (!alerts) {
        LOG_E << "alert manager is nullptr";
        // Asked again a period later, not at once in a loop.
        m_dueMs = m_clocks.monotonicMs() + std::max<qint64>(m_periodMs, kWarnedIntervalMs);
        awaitDue();
        return;
    }
    // The next due time is set before the warning is raised, and the level stays in force during
    // this interval. A new level or duration in the meantime restarts the period and rectifies the
    // warning.
    if (!alerts->findAlert(m_warningKey)) {
        m_dueMs = m_clocks.monotonicMs() + kWarnedIntervalMs;
        awaitDue();
        riseWarning();
        return;
    }
    // The write comes back through onEcsSettingsChanged before the alarm is raised.
    if (m_ecsSettings)
        m_ecsSettings->setSetting(EcsSettings::EXCEEDING_WATER_LEVEL, 0, true);
    // Must follow the write: the restart it sets off rectifies the alarm key, so an alarm raised
    // earlier would be rectified straight away.
    riseAlarm();
}

void UKCManager::riseWarning()
{
    const auto alerts = lookup::alertsManager(lookup::quiet);
    if (!alerts)
        return;
    alerts->raise(m_warningKey, korvel::bam::Warning, korvel::bam::CategoryB, L"Lvl corr. OOD",
                  L"Water level correction out of date", tr("Water level correction is outdated").toStdWString());
    // Makes the remaining time read 0 while the warning waits; the timer itself goes by m_dueMs
    // and is not affected.
    m_controlStart = 0;
}

void UKCManager::riseAlarm()
{
    const auto alerts = lookup::alertsManager(lookup::quiet);
    if (!alerts)
        return;
    // The alarm takes the warning's place, so the two do not stand side by side.
    alerts->terminate(m_warningKey);
    alerts->raise(m_alarmKey, korvel::bam::Alarm, korvel::bam::CategoryB, L"Lvl corr. 0",
                  L"Water level correction set to zero", tr("Water level correction is zeroed").toStdWString());
}

// Used when UKC management is switched off. Terminates the alerts, where restartWLcontrol only
// rectifies them.
void UKCManager::removeUKCAlerts() const
{
    if (const auto alerts = lookup::alertsManager(lookup::quiet)) {
        alerts->terminate(m_alarmKey);
        alerts->terminate(m_warningKey);
    }
}

// Each case brings the values up to date from the setting as it arrives. Writes made by this class
// come back here as well, such as the zeroing in onTimerTimeout.
void UKCManager::onEcsSettingsChanged(int setting, QVariant value)
{
    switch (setting) {
    case EcsSettings::WATER_LEVEL_DURATION: restartWLcontrol(value.toInt()); break;
    case EcsSettings::UKC_MANAGEMENT_ENABLED:
        setUkcEnabled(value.toBool());
        // The flag is set first, since setSafetyUKC branches on it. Switching on also removes the
        // mismatch message, which has a meaning only for entered values.
        if (!m_ukcEnabled) {
            removeUKCAlerts();
            setSafetyNonUKC();
        } else {
            setSafetyUKC();
            if (IMessageSink* messages = lookup::messages())
                messages->removePermanentMessage(kNoUkcSafety);
        }
        break;
    case EcsSettings::EXCEEDING_WATER_LEVEL: {
        bool ok = false;
        const double level = value.toDouble(&ok);
        // Text that is no number converts to 0, which would pass for a real level, so the
        // conversion flag is tested as well as the value.
        if (!ok || !std::isfinite(level)) {
            LOG_E << "water level " << value.toString() << " is no number; the values in force stay";
            return;
        }
        applyWaterLevel(level);
        if (m_ecsSettings) {
            // A new level starts a full period of the stored duration, even if the level itself
            // was refused. The safety values come after applyWaterLevel, which they depend on.
            restartWLcontrol(m_ecsSettings->getSetting(EcsSettings::WATER_LEVEL_DURATION).toInt());
            setSafetyUKC();
        }
        break;
    }
    default: break;
    }
}

// While management is on, depth and contour are derived and the entered ones are not in force, so
// a change to them waits until it is switched off.
void UKCManager::onChartSettingsChanged(int key, QVariant)
{
    if ((key == ChartSettings::SAFETY_CONTOUR || key == ChartSettings::SAFETY_DEPTH) && !m_ukcEnabled)
        setSafetyNonUKC();
}

void UKCManager::onOwnshipVerticalDimensionsChanged()
{
    // A level taken for one draught may be refused for another, and the other way round.
    if (m_ecsSettings)
        applyWaterLevel(m_ecsSettings->getSetting(EcsSettings::EXCEEDING_WATER_LEVEL).toDouble());
    // Both ways are needed even if the level stays the same, because own ship's safety depth and
    // height enter the calculation directly.
    if (m_ukcEnabled)
        setSafetyUKC();
    else
        setSafetyNonUKC();
}

void UKCManager::setSafetyContour(double value)
{
    assign(m_safetyContour, value, &UKCManager::safetyContourChanged);
}

void UKCManager::setSafetyDepth(double value)
{
    assign(m_safetyDepth, value, &UKCManager::safetyDepthChanged);
}

void UKCManager::setSafetyHeight(double value)
{
    assign(m_safetyHeight, value, &UKCManager::safetyHeightChanged);
}

void UKCManager::setWaterLevel(double value)
{
    assign(m_waterLevel, value, &UKCManager::waterLevelChanged);
}

// Shared by the four setters. The value is stored before the signal goes out, so a slot that reads
// the property sees the new one, and an unchanged value sends no signal.
void UKCManager::assign(double& member, double value, void (UKCManager::*changed)())
{
    if (!differs(member, value))
        return;
    member = value;
    emit(this->*changed)();
}

// Only the flag and its signal; the caller must then apply the matching safety values, as
// initialize and onEcsSettingsChanged do.
void UKCManager::setUkcEnabled(bool value)
{
    if (m_ukcEnabled == value)
        return;
    m_ukcEnabled = value;
    emit ukcEnabledChanged();
}

}  // namespace korvel::ecs

// The settings records of the aggregator: at start-up, after a burst of watched changes and
// daily, each a full snapshot handed to the host logbook.
#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <type_traits>
#include <limits>
#include <memory>

#include "core/Interfaces.h"
#include "core/Log.h"
#include "core/Lookup.h"
#include "core/utils/EcsUtils.h"
#include "korvel/logbook/ILogbookPlugin.h"
#include "korvel/routes/Route.h"
#include "korvel/sensors/SensorTypes.h"
#include "sdk/ISDKScene.h"
#include "settings/ChartInternal.h"
#include "settings/Settings.h"
#include "settings/SettingsRecord.h"

namespace korvel::ecs::settings {

namespace {

// Settings holding no number give 0, as every other reader of the files does.
int32_t truncated(double value)
{
    if (!std::isfinite(value))
        return 0;
    // The range is clamped while still a double, because casting a double outside the int32_t
    // range is undefined behaviour. 3e9 becomes 2147483647, and -2.7 becomes -2 since the fraction
    // is cut towards zero.
    constexpr double lo = std::numeric_limits<int32_t>::min();
    constexpr double hi = std::numeric_limits<int32_t>::max();
    return static_cast<int32_t>(std::trunc(std::min(hi, std::max(lo, value))));
}

template<class Key> bool oneOf(Key key, std::initializer_list<Key> keys)
{
    return std::find(keys.begin(), keys.end(), key) != keys.end();
}

}  // namespace

// Record times and the daily schedule both take their time from here, so a clock set in the timing
// drives them together.
QDateTime Settings::now() const
{
    return m_timing.clock ? m_timing.clock() : QDateTime::currentDateTime();
}

// Takes the radar state first, because the opening record copies m_radarImage and
// onRadarSettingSaved later compares against it. Without a radar overlay the flags keep their
// initial false.
void Settings::onStartupTimeout()
{
    if (IRadarOverlay* radar = lookup::radarOverlay(lookup::quiet)) {
        m_overlay = radar->isRadarLayerOn();
        m_radarSelected = radar->currentRadarIndex() != -1;
        m_radarImage = m_overlay && m_radarSelected;
    }
    // The snapshot comes before the connections: it already holds everything changed during
    // start-up, so those changes do not also start the change timer. With a logbook present it
    // also sets m_lastTransducerOffset, which the echo handler compares against.
    onPlannedSettingsLogging();
    createConnectionsOnSettingsChange();
}

// Each call counts the whole interval anew, so a run of changes that follow each other faster than
// the interval leads to one record after the last of them, not one per change.
void Settings::restartChangeLog()
{
    m_changeLogTimer.start();  // restarts a running timer
}

// Meant to run once per object: lambda connections cannot be recognised as duplicates, so a second
// call would make each change be handled twice. Settings objects that are null are skipped.
// Passing this as context ends the connections when the aggregator is destroyed. A key left out of
// these lists can still be part of the snapshot, but changing it does not start the timer.
void Settings::createConnectionsOnSettingsChange()
{
    if (m_ecs)
        connect(m_ecs, &EcsSettings::settingChanged, this, [this](EcsSettings::E_EcsSettings key) {
            if (oneOf(key, {EcsSettings::SYSTEM_DISPLAY_PALETTE, EcsSettings::SYSTEM_SOUND,
                            EcsSettings::CHART_ORIENTATION, EcsSettings::MOTION_MODE}))
                restartChangeLog();
        });
    if (m_chart)
        connect(m_chart, &ChartSettings::settingChanged, this, [this](ChartSettings::E_ChartSettings key) {
            if (oneOf(key, {ChartSettings::SAFETY_CONTOUR, ChartSettings::SAFETY_DEPTH, ChartSettings::SCAMIN,
                            ChartSettings::CHART_OBJECTS_CURRENT_PRESET, ChartSettings::CHART_OBJECTS_VIEW_TYPE}))
                restartChangeLog();
        });
    if (m_vessel)
        connect(m_vessel, &VesselSettings::settingChanged, this, [this](VesselSettings::E_VesselSettings key) {
            if (oneOf(key, {VesselSettings::VESSEL_CCRP_A, VesselSettings::VESSEL_CCRP_B, VesselSettings::VESSEL_CCRP_C,
                            VesselSettings::VESSEL_CCRP_D, VesselSettings::VESSEL_HEIGHT_MAX,
                            VesselSettings::VESSEL_DRAUGHT_CURRENT, VesselSettings::VESSEL_CLEARENCE,
                            VesselSettings::VESSEL_DRAUGHT_DESIGNED_WATERLINE}))
                restartChangeLog();
        });
    if (m_groundingCheck)
        connect(m_groundingCheck, &GroundingCheckSettings::settingChanged, this,
                [this](GroundingCheckSettings::E_GroundingCheckSettings key) {
                    if (oneOf(key, {GroundingCheckSettings::ALERT_USE_CATZOC_MANUAL_INPUT,
                                    GroundingCheckSettings::ALERT_CATZOC_MANUAL_INPUT_VALUE}))
                        restartChangeLog();
                });
    if (m_targets)
        connect(m_targets, &TargetsSettings::settingChanged, this, [this](TargetsSettings::E_TargetsSettings key) {
            if (oneOf(key, {TargetsSettings::AIS_SHOW, TargetsSettings::AIS_AUTOACTIVATION_RADIUS}))
                restartChangeLog();
        });
    if (m_echo)
        connect(m_echo, &EchoSettings::settingChanged, this,
                [this](EchoSettings::E_EchoSettings key, const QVariant& value) {
                    // The echo parameters arrive as one map for all echo sounders, so the value is
                    // examined before the timer is started, unlike the plain key checks above.
                    if (key == EchoSettings::ECHOSOUNDERS_PARAMS)
                        onEchoParametersChanged(value);
                });
    if (ISensorsList* sensors = lookup::sensorsList(lookup::quiet))
        sensors->followSensorParameters(this, [this] { restartChangeLog(); });
    if (IRadarOverlay* radar = lookup::radarOverlay(lookup::quiet))
        radar->followSavedOverlay(
            this, [this](IRadarOverlay::Saved what, const QVariant& value) { onRadarSettingSaved(what, value); });
}

// Starts the timer only if the current echo sounder's offset differs from the last one noted. An
// empty map, or one without the current sounder, is ignored and leaves the noted offset alone.
void Settings::onEchoParametersChanged(const QVariant& value)
{
    // The record holds the offset of the current echo sounder, so that one is compared.
    const QVariantMap all = value.toMap();
    if (all.isEmpty() || !m_echo)
        return;
    const QString current = m_echo->getSetting(EchoSettings::CURRENT_ECHOSOUNDER).toString();
    const auto it = all.constFind(current);
    if (it == all.constEnd())
        return;
    // A sounder entry without "ze" reads as 0, the same value getCurrentSettings would put in the
    // record.
    const double offset = it.value().toMap().value(QStringLiteral("ze")).toDouble();
    if (record::fuzzyEqual(offset, m_lastTransducerOffset))
        return;
    m_lastTransducerOffset = offset;
    restartChangeLog();
}

// Keeps the two saved radar values apart and derives the recorded flag from both, since each
// arrives on its own.
void Settings::onRadarSettingSaved(IRadarOverlay::Saved what, const QVariant& value)
{
    // Null needs its own test: an invalid value converts to 0, which differs from -1 and would
    // count as a selected radar.
    const bool null = !value.isValid() || value.isNull();
    if (what == IRadarOverlay::Saved::Overlay)
        m_overlay = null ? false : value.toBool();
    else
        m_radarSelected = null ? false : value.toInt() != -1;
    const bool image = m_overlay && m_radarSelected;
    // Only a change of the combined flag matters. Going from radar 0 to radar 1 with the overlay
    // on leaves it true and starts nothing; switching the overlay off makes it false and does.
    if (image == m_radarImage)
        return;
    m_radarImage = image;
    restartChangeLog();
}

// Fills a fresh record of the given type, stamps it and passes its ownership to the logbook.
// Without a logbook it returns before the snapshot, so nothing is logged and
// m_lastTransducerOffset stays as it was.
template<class Record> void Settings::writeRecord()
{
    std::shared_ptr<ILogBook> logBook = lookup::logBook(lookup::quiet);
    if (!logBook)
        return;
    auto entry = std::make_unique<Record>();
    getCurrentSettings(entry.get());
    const QDateTime at = now();
    // UTC milliseconds; the offset below is turned from seconds into minutes, so UTC+5:30 gives
    // 19800 / 60 = 330.
    entry->time = at.toMSecsSinceEpoch();
    // The offset in force at that moment, daylight saving included: the logbook shows local
    // times from it.
    entry->utcOffset = at.offsetFromUtc() / 60;
    uint64_t scratch = 0;
    bool written = false;
    // An exception from the logbook counts as a failed write, so it ends in the error line below
    // and does not escape into the timer's slot call.
    try {
        // The choice is made at compile time because each call takes its own record type; the
        // branch not taken is never instantiated for the other type.
        if constexpr (std::is_same_v<Record, LogRecordSettingsChanged>)
            written = logBook->writeSettingsChanged(std::move(entry), scratch);
        else
            written = logBook->writeSettingsActual(std::move(entry), scratch);
    } catch (...) {
        written = false;
    }
    if (written)
        LOG_I << "Current settings recorded in the logbook";
    else
        LOG_E << "Current settings not recorded in the logbook";
}

void Settings::onSettingsChanged()
{
    writeRecord<LogRecordSettingsChanged>();
}

void Settings::onPlannedSettingsLogging()
{
    writeRecord<LogRecordSettingsActual>();
}

void Settings::onDailyTimeout()
{
    onPlannedSettingsLogging();
    armDailyTimer();
}

// Keeps the planned moment as absolute time beside the running timer. The timer counts elapsed
// time and does not notice a clock change, so checkClock needs both to see that they have drifted
// apart.
void Settings::armDailyTimer()
{
    const QDateTime at = now();
    const QDateTime next = record::nextPlannedRecord(at);
    m_nextPlannedMs = next.toMSecsSinceEpoch();
    const qint64 wait = at.msecsTo(next);
    // At 23:00:00 the wait is 3,603,000 ms. The bounds keep it from going negative and cap it at
    // 25 hours, the length of a day on which clocks go back one hour, which also fits an int.
    m_dailyLogTimer.start(static_cast<int>(std::max<qint64>(0, std::min<qint64>(wait, 90'000'000))));
}

// Needs armDailyTimer to have run before: the initial m_nextPlannedMs of 0 lies in the past and
// would cause a record at once.
void Settings::checkClock()
{
    const QDateTime at = now();
    const qint64 nowMs = at.toMSecsSinceEpoch();
    // The clock was set past the planned moment: the record is due now.
    if (nowMs >= m_nextPlannedMs) {
        onDailyTimeout();
        return;
    }
    constexpr qint64 toleranceMs = 2000;
    const qint64 planned = record::nextPlannedRecord(at).toMSecsSinceEpoch();
    const qint64 remaining = m_dailyLogTimer.remainingTime();
    // A new date or zone shifts the planned moment; a clock moved within the day shows only in the
    // remaining time. Set back from 22:00 to 21:00, the timer has 7,203,000 ms left where
    // 10,803,000 are needed, so it is armed again. The tolerance absorbs ordinary timer
    // inaccuracy.
    if (planned != m_nextPlannedMs || std::abs((m_nextPlannedMs - nowMs) - remaining) > toleranceMs)
        armDailyTimer();
}

// Each block depends on its own source, and fields whose source is absent keep the values the
// record was created with. Besides filling the record, it updates m_lastTransducerOffset.
void Settings::getCurrentSettings(LogRecordSettings* record)
{
    if (!record)
        return;
    IUnderKeelClearance* ukc = lookup::underKeelClearance(lookup::quiet);

    if (m_vessel) {
        record->currentDraught = m_vessel->getSetting(VesselSettings::VESSEL_DRAUGHT_CURRENT).toDouble();
        record->draughtByCwl = m_vessel->getSetting(VesselSettings::VESSEL_DRAUGHT_DESIGNED_WATERLINE).toDouble();
        record->underKeelAllowance = m_vessel->getSetting(VesselSettings::VESSEL_CLEARENCE).toDouble();
        record->verticalDimension = m_vessel->getSetting(VesselSettings::VESSEL_HEIGHT_MAX).toDouble();
        if (ukc)
            record->waterLevelCorrection = ukc->waterLevel();
        record->ccrpToBow = m_vessel->getSetting(VesselSettings::VESSEL_CCRP_A).toDouble();
        record->ccrpToStern = m_vessel->getSetting(VesselSettings::VESSEL_CCRP_B).toDouble();
        record->ccrpToPort = m_vessel->getSetting(VesselSettings::VESSEL_CCRP_C).toDouble();
        record->ccrpToStarboard = m_vessel->getSetting(VesselSettings::VESSEL_CCRP_D).toDouble();
    }

    if (m_chart) {
        getChartObjectSettings(record);
        record->scaminEnabled = m_chart->getSetting(ChartSettings::SCAMIN).toBool();
        record->conditionalTime = m_chart->getSetting(ChartSettings::CHART_OBJECTS_VIEW_TYPE).toBool();
        if (ukc) {
            record->safetyContour = ukc->safetyContour();
            record->safetyDepth = ukc->safetyDepth();
        } else {
            LOG_E << "ukc manager is nullptr";
        }
    }

    if (m_targets) {
        record->ais = m_targets->getSetting(TargetsSettings::AIS_SHOW).toBool();
        record->targetActivationDistance =
            ecsUtils::convertNmToKm(m_targets->getSetting(TargetsSettings::AIS_AUTOACTIVATION_RADIUS).toDouble());
    }

    if (m_ecs) {
        record->palette = static_cast<int16_t>(m_ecs->getSetting(EcsSettings::SYSTEM_DISPLAY_PALETTE).toInt());
        record->orientation = static_cast<uint16_t>(m_ecs->getSetting(EcsSettings::CHART_ORIENTATION).toUInt());
        record->trueMotion = !m_ecs->getSetting(EcsSettings::MOTION_MODE).toBool();
        record->sound = true;
    }

    if (m_common) {
        const QVariantMap scales = m_common->getCommonData(CommonData::SCENES_SCALES).toMap();
        const auto main = scales.constFind(QStringLiteral("main"));
        // A missing "main" entry leaves the scale untouched instead of recording 0.
        if (main != scales.constEnd())
            record->scale = truncated(main.value().toDouble());
    }

    // The voyage's route: its route-check minimum distance (whole metres) and its name.
    if (IVoyageState* voyage = lookup::voyageState(lookup::quiet)) {
        if (const std::shared_ptr<Route> route = voyage->getVoyage()) {
            record->permissibleDistance = static_cast<double>(route->checkSettings.minDist);
            record->activatedRoute = QString::fromStdWString(route->name).toUtf8().toStdString();
        }
    }

    if (m_groundingCheck) {
        const bool manual =
            m_groundingCheck->getSetting(GroundingCheckSettings::ALERT_USE_CATZOC_MANUAL_INPUT).toBool();
        record->catzocInputMode = manual ? 'm' : 'a';
        record->hazardDetectionDistance = ecsUtils::convertNmToKm(
            m_groundingCheck->getSetting(GroundingCheckSettings::DISTANCE_LENGTH_VALUE).toDouble());
        // The factor is applied before the cut, so a stored 12.5 gives 750 and not 720.
        record->hazardDetectionTime =
            truncated(m_groundingCheck->getSetting(GroundingCheckSettings::DISTANCE_TIME_VALUE).toDouble() * 60.0);
        // The value is recorded only for manual input; in mode 'a' the field stays as created.
        if (manual)
            record->catzoc =
                m_groundingCheck->getSetting(GroundingCheckSettings::ALERT_CATZOC_MANUAL_INPUT_VALUE).toInt();
    }

    if (ISensorsList* model = lookup::sensorsList(lookup::quiet)) {
        const std::vector<korvel::sensors::SensorConfig> all = model->getSensors();
        const auto position = record::sensorsByRank(all, static_cast<int>(korvel::sensors::SensorType::Position));
        const auto arpa = record::sensorsByRank(all, static_cast<int>(korvel::sensors::SensorType::Arpa));
        const auto echo = record::sensorsByRank(all, static_cast<int>(korvel::sensors::SensorType::Echo));
        // Positions go into optionals: with fewer sensors than slots the rest stay empty, which
        // differs from a sensor mounted at 0, 0. Index 0 is the best ranked sensor, index 1 the
        // next.
        const auto place = [](const auto& list, std::size_t i, std::optional<double>& along,
                              std::optional<double>& across) {
            if (i >= list.size())
                return;
            along = static_cast<double>(list[i].posX);
            across = static_cast<double>(list[i].posY);
        };
        place(position, 0, record->gps1Along, record->gps1Across);
        place(position, 1, record->gps2Along, record->gps2Across);
        place(arpa, 0, record->radar1Along, record->radar1Across);
        place(arpa, 1, record->radar2Along, record->radar2Across);
        place(echo, 0, record->transducerAlong, record->transducerAcross);
    }

    if (m_echo) {
        const QString current = m_echo->getSetting(EchoSettings::CURRENT_ECHOSOUNDER).toString();
        const double offset = m_echo->getParameters(current).value(QStringLiteral("ze")).toDouble();
        record->transducerOffset = offset;
        // Remembered so that onEchoParametersChanged compares against the offset of the latest
        // snapshot.
        m_lastTransducerOffset = offset;
    }

    // Without vessel settings the mode is 'm'.
    const bool rmsFromSensor = m_vessel && m_vessel->getSetting(VesselSettings::RMS_FROM_SENSOR).toBool();
    record->rmsInputMode = rmsFromSensor ? 'a' : 'm';
    record->radarImage = m_radarImage;
}

// Any early return leaves both group lists of the record as they were, while the rest of the
// snapshot goes on.
void Settings::getChartObjectSettings(LogRecordSettings* record)
{
    if (!record)
        return;
    if (!lookup::guiRoot("gui is nullptr"))
        return;
    QObject* item = lookup::sceneItem(QStringLiteral("main"), "main scene is nullptr");
    ISDKScene* scene = item ? lookup::present(chart::sdkSceneOf(item), "sdk scene is nullptr") : nullptr;
    if (!scene)
        return;
    std::vector<DisplayGroupsTree> trees;
    if (!scene->getDisplayGroupsTrees(trees))
        return;
    // Only a warning: displayGroupLists checks each index and skips trees that are not there.
    if (trees.size() < 3)
        LOG_W << "getDisplayGroupsTrees retured less than three display group trees!";
    record::DisplayGroupLists lists = record::displayGroupLists(trees);
    record->excludedDisplayGroups = std::move(lists.excluded);
    record->addedDisplayGroups = std::move(lists.added);
}

}  // namespace korvel::ecs::settings

/*
 * Keeps radio-station ships, keyed by MMSI, from position reports and DSC distress calls, and
 * mirrors them on the chart, in the alert manager and in a JSON store. An event updates a record
 * under the shared mutex; then, with the mutex released, the layers, the alarm, the distress flags
 * and the file are brought into line. The mutex is not recursive, so helpers that lock it must be
 * called without it, while `find` and `onChart` expect it held. `initialize` must run before
 * anything can be saved, since it sets the storage directory. A timer tick expires old records,
 * retries unknown positions and saves. `UswTarget` is a view that holds a record weakly and shares
 * the mutex, so it may outlive both the record and the handler.
 */
#include "targets/UswRadioStationHandler.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimerEvent>

#include <cmath>
#include <set>
#include <tuple>

#include "core/GuiRoot.h"
#include "core/Log.h"
#include "core/Lookup.h"
#include "core/utils/EcsUtils.h"
#include "korvel/bam/IAlertsManager.h"
#include "sdk/CustomLayers.h"
#include "sdk/IAisManager.h"
#include "sdk/IScene.h"
#include "sdk/ISDKScene.h"
#include "sdk/ISdkManager.h"
#include "sensors/OwnShip.h"
#include "settings/ChartSettings.h"
#include "settings/EcsSettings.h"
#include "settings/Settings.h"
#include "targets/TargetReads.h"
#include "targets/Targets.h"
#include "core/utils/FileReader.h"

using korvel::ecs::AtomicWriter;
using korvel::ecs::settings::ChartSettings;
using korvel::ecs::settings::EcsSettings;
using korvel::sensors::DistressAdditionalInfo;
using korvel::sensors::DistressInfo;
using korvel::sensors::SensorDataEvent;
using korvel::sensors::SensorDatatype;
using korvel::sensors::UswRadioTargetInfo;
using korvel::tolvek_sdk::IRuvantaTargetsLayer;
using korvel::tolvek_sdk::RuvantaTarget;
namespace lookup = korvel::ecs::lookup;

namespace {

// Marks a report that carries no ship identity; handlePruvsInfo drops such a report before any
// record is looked up or made.
constexpr uint64_t kNoMmsi = UINT64_MAX;

// Gives null when the scene is missing, when it has no such layer, or when the layer is of another
// type, so callers test the result before use. Scenes are looked up anew at each call and no layer
// pointer is kept between calls.
IRuvantaTargetsLayer* uswLayer(const QString& sceneName, const char* sceneMissing = "scene is nullptr",
                               bool quiet = false)
{
    ISDKScene* scene = korvel::ecs::targets::targetSdkScene(sceneName, sceneMissing, quiet);
    return scene ? dynamic_cast<IRuvantaTargetsLayer*>(scene->getLayer(UswRadioStationHandler::kLayer)) : nullptr;
}

// The layer's picture of a record.
RuvantaTarget layerRecordOf(const UswTargetInfo& info)
{
    // A copy by value: the caller fills it under the mutex and hands it to the layers after
    // releasing the mutex.
    RuvantaTarget t;
    t.mmsi = info.mmsi;
    t.position = info.position;
    t.distCode = info.distCode;
    t.cog = info.cog;
    t.sog = info.sog;
    return t;
}

// The position of a distress call: degrees and whole minutes from its first half, the
// ten-thousandths of a minute from its expansion. A quadrant, minutes or degrees no position
// has make no position at all (DSC's "9999999999" among them), never one in another quadrant.
QGeoCoordinate distressPosition(const DistressInfo& first, int32_t latMinutesExt, int32_t lonMinutesExt)
{
    // Both ends are inclusive, and negative values fail.
    const auto within = [](int32_t value, int32_t highest) { return value >= 0 && value <= highest; };
    // The fields are checked one by one, so latitude 90 with 30 minutes passes here. It then gives
    // 90.5, which QGeoCoordinate holds as invalid, so callers must still test isValid.
    if (!within(first.quadrant, 3) || !within(first.latDegrees, 90) || !within(first.latMinutes, 59) ||
        !within(first.lonDegrees, 180) || !within(first.lonMinutes, 59) || !within(latMinutesExt, 9999) ||
        !within(lonMinutesExt, 9999))
        return {};
    // The extension is a fraction of a minute, not of a degree. For 59 degrees, 30 minutes and an
    // extension of 5000: 30 + 0.5 = 30.5 minutes, divided by 60 is 0.50833, so the result is
    // 59.50833.
    double lat = double(first.latDegrees) + (double(first.latMinutes) + double(latMinutesExt) / 10000.0) / 60.0;
    double lon = double(first.lonDegrees) + (double(first.lonMinutes) + double(lonMinutesExt) / 10000.0) / 60.0;
    // The quadrant carries both signs: 0 leaves both positive, 1 makes the longitude negative, 2
    // the latitude, and 3 both. The magnitudes are worked out unsigned before this.
    if (first.quadrant == 1 || first.quadrant == 3)
        lon = -lon;
    if (first.quadrant == 2 || first.quadrant == 3)
        lat = -lat;
    return QGeoCoordinate(lat, lon);
}

std::wstring wide(const QString& text)
{
    return text.toStdWString();
}

// Where an AIS target of that MMSI is, when the engine holds one with a position, and when it
// reported it (`fallback` when the engine does not say).
QGeoCoordinate aisPosition(uint64_t mmsi, uint64_t& reportedAt, uint64_t fallback)
{
    auto sdk = lookup::sdkManager(lookup::quiet);
    IAisManager* ais = sdk ? sdk->aisManager() : nullptr;
    std::shared_ptr<ITarget> target;
    QGeoCoordinate position;
    // `reportedAt` is written only on success, so the caller's value stands when no position is
    // found.
    if (!ais || !ais->getTarget(static_cast<unsigned long>(mmsi), target) || !target ||
        !target->getPosition(position) || !position.isValid())
        return {};
    QVariant last;
    bool ok = false;
    // A last report that is missing, not a number or 0 counts as not told, and the fallback is
    // used.
    const qulonglong at = target->getAttributeValue(TA_LastReport, last) ? last.toULongLong(&ok) : 0;
    reportedAt = ok && at != 0 ? at : fallback;
    return position;
}

// A stored time: decimal text, as "time" is written.
uint64_t storedTime(const QJsonObject& object, const char* key, uint64_t absent)
{
    // A key that is present but holds no decimal text gives 0, not `absent`. 0 is the value that
    // stands for an unknown time in a record.
    return object.contains(key) ? object.value(key).toString().toULongLong() : absent;
}

// A JSON number, or NaN when absent or null.
double optionalNumber(const QJsonObject& object, const char* key)
{
    // An unknown latitude, longitude, course or speed is NaN in a record and null in the file,
    // since JSON has no NaN; this turns it back.
    const QJsonValue value = object.value(key);
    if (value.isUndefined() || value.isNull())
        return qQNaN();
    return value.toDouble(0.0);
}

}  // namespace

// Maps any code to one that has a text. A call with nature -1, 11 or 13 becomes
// kUndesignatedDistress, so a received call can't be mistaken for the -1 that means "no distress"
// in a record.
int32_t designatedNature(int32_t natureCode)
{
    // 11 is no nature of distress; the call still is one.
    const bool named = natureCode >= 0 && natureCode <= 12 && natureCode != 11;
    return named ? natureCode : kUndesignatedDistress;
}

// Accepts any code, since designatedNature brings it into the table's range before it is used as
// an index.
QString distressNatureText(int code)
{
    // Indexed by the nature code, so the order matters and the empty entry at 11 must stay to keep
    // 12 in its place. The macro only marks the texts for translation; the translation itself is
    // done at each call below.
    static const char* const kTexts[] = {QT_TRANSLATE_NOOP("QObject", "Fire, explosion"),
                                         QT_TRANSLATE_NOOP("QObject", "Flood"),
                                         QT_TRANSLATE_NOOP("QObject", "Collision"),
                                         QT_TRANSLATE_NOOP("QObject", "Stranding"),
                                         QT_TRANSLATE_NOOP("QObject", "Roll, danger of overturning"),
                                         QT_TRANSLATE_NOOP("QObject", "Sinking"),
                                         QT_TRANSLATE_NOOP("QObject", "The ship is disabled and drifting"),
                                         QT_TRANSLATE_NOOP("QObject", "Undesignated distress"),
                                         QT_TRANSLATE_NOOP("QObject", "The crew leaves the ship"),
                                         QT_TRANSLATE_NOOP("QObject", "Pirate/Armed attack"),
                                         QT_TRANSLATE_NOOP("QObject", "Person overboard"),
                                         "",
                                         QT_TRANSLATE_NOOP("QObject", "EPIRB transmission (EPIRB)")};
    return QObject::tr(kTexts[designatedNature(code)]);
}

// ---- UswTargetInfo

UswTargetInfo::UswTargetInfo(uint64_t mmsi_, const QGeoCoordinate& position_, uint64_t time_)
    : mmsi(mmsi_), position(position_), cog(qQNaN()), sog(qQNaN()), time(time_),
      positionTime(position_.isValid() ? time_ : 0)
{
}

// Whoever releases the last shared pointer runs this, engine calls included. The handler therefore
// keeps removed records in a local list and lets them go outside the mutex.
UswTargetInfo::~UswTargetInfo()
{
    dropMarks();
}

// Takes the ship off both scenes and ends its alarm, once. The handler calls it explicitly when it
// drops a record, and the destructor's later call then returns at the flag.
void UswTargetInfo::dropMarks()
{
    if (m_marksDropped)
        return;
    // Set before the work, so an attempt that throws halfway is not repeated from the destructor.
    m_marksDropped = true;
    // Never throws into the list that drops it.
    try {
        for (const char* scene : {"main", "overview"})
            if (IRuvantaTargetsLayer* layer = uswLayer(scene, "scene is nullptr", true))
                layer->removeTarget(mmsi);
        if (alertKey)
            if (auto alerts = lookup::alertsManager(lookup::quiet))
                alerts->terminate(alertKey);
        // Forgotten even when no alert manager could be had to end the alarm.
        alertKey.reset();
    } catch (...) {
        LOG_E << "removing radio-station target " << mmsi << " failed";
    }
}

// ---- UswRadioStationHandler

UswRadioStationHandler::UswRadioStationHandler(QObject* parent)
    : QObject(parent), m_clock([] { return uint64_t(QDateTime::currentSecsSinceEpoch()); })
{
    // Expiry, the retry of unknown positions and the regular save all hang on this timer. It fires
    // only in a thread with a running Qt event loop.
    m_timer = startTimer(kTickMs, Qt::CoarseTimer);
    korvel::ecs::settings::Settings* settings = lookup::settings(lookup::quiet);
    // Without the settings `m_showAll` keeps its initial value and later changes are not followed.
    if (EcsSettings* ecs = settings ? settings->ecsSettings() : nullptr) {
        m_showAll = ecs->getSetting(EcsSettings::RUVANTA_TARGETS_SHOW).toBool();
        // With `this` as the context object the connection ends with the handler, so the lambda
        // can't run on a destroyed one.
        connect(ecs, &EcsSettings::settingChanged, this, [this](EcsSettings::E_EcsSettings key, const QVariant& value) {
            // A notification that repeats the present value is ignored, which spares redrawing all
            // records on both scenes.
            if (key != EcsSettings::RUVANTA_TARGETS_SHOW || value.toBool() == m_showAll)
                return;
            m_showAll = value.toBool();
            applyLayerSetting();
        });
    }
}

UswRadioStationHandler::~UswRadioStationHandler()
{
    // The list is emptied under the mutex, but the marks are dropped after it is released. The
    // engine and the alert manager are called there, and a call that came back for the mutex would
    // block for good. Views still held elsewhere find their record gone and answer false.
    std::list<Record> gone;
    {
        std::lock_guard<std::mutex> lock(*m_mutex);
        gone.swap(m_targets);
    }
    for (const Record& r : gone)
        r->dropMarks();
}

// Empty until `initialize` has set the directory; saveJson and readJson return false until then.
QString UswRadioStationHandler::storeFile() const
{
    return m_storageDir.isEmpty() ? QString() : QDir(m_storageDir).filePath(kFileName);
}

// Loads the store, tries to place stored ships by AIS, then applies the chart settings. Without
// settings it returns before the directory is set, so the handler still works but saves nothing.
void UswRadioStationHandler::initialize()
{
    korvel::ecs::settings::Settings* settings = lookup::settings("settings nullptr");
    if (!settings)
        return;
    const QString root = QString::fromStdString(settings->getAppPaths().configRoot);
    m_storageDir = root + "/" + kDirName;
    if (!QDir().mkpath(m_storageDir))
        LOG_E << "failed to create " << m_storageDir;
    // No store yet is a first start, not an error.
    if (!readJson() && QFileInfo::exists(storeFile()))
        LOG_E << "failed to load usw targets";
    // A stored ship in distress whose position was unknown may be known by AIS by now.
    if (placeUnplacedByAis())
        saveJson();
    // The vector settings apply and are followed whatever the read gave.
    ChartSettings* chart = settings->chartSettings();
    if (!chart) {
        LOG_E << "chartSettings nullptr";
        return;
    }
    applyChartSettings();
    // Needed for an empty store: the layers are otherwise shown or hidden only when some record is
    // updated, and the show-all setting has to count without one.
    applyLayerVisibility();
    connect(chart, &ChartSettings::settingChanged, this, [this](ChartSettings::E_ChartSettings key, const QVariant&) {
        if (key == ChartSettings::AIS_VELOCITY_VECTOR_OVER_GROUND || key == ChartSettings::AIS_VELOCITY_VECTOR_LENGTH ||
            key == ChartSettings::AIS_VELOCITY_VECTOR_TIME_MARK_STEP)
            applyChartSettings();
    });
}

// The vectors of radio-station ships follow the settings of the AIS vectors. Only the main scene's
// layer receives them.
void UswRadioStationHandler::applyChartSettings()
{
    korvel::ecs::settings::Settings* settings = lookup::settings(lookup::quiet);
    ChartSettings* chart = settings ? settings->chartSettings() : nullptr;
    if (!chart)
        return;
    const bool show = chart->getSetting(ChartSettings::AIS_VELOCITY_VECTOR_OVER_GROUND).toBool();
    const int length = chart->getSetting(ChartSettings::AIS_VELOCITY_VECTOR_LENGTH).toInt();
    const int step = chart->getSetting(ChartSettings::AIS_VELOCITY_VECTOR_TIME_MARK_STEP).toInt();
    if (IRuvantaTargetsLayer* layer = uswLayer("main", "main scene is nullptr"))
        layer->setVectorsDisplay(show, length, step);
}

// The caller must hold the mutex. The returned shared pointer keeps the record alive after the
// mutex is released, even if a tick removes it from the list meanwhile; its fields must still be
// read under the mutex.
UswRadioStationHandler::Record UswRadioStationHandler::find(uint64_t mmsi) const
{
    for (const Record& r : m_targets)
        if (r->mmsi == mmsi)
            return r;
    return {};
}

// Takes a position report: updates the ship's record or makes one, then redraws it. The distress
// code is left alone, so a report neither starts nor ends a distress. Nothing is written to the
// file here; the next save by any other path takes it along, the tick's at the latest.
void UswRadioStationHandler::handlePruvsInfo(const SensorDataEvent& event)
{
    const auto report = std::dynamic_pointer_cast<UswRadioTargetInfo>(event.data);
    if (!report)
        return;
    // A report without course or speed is dropped whole, and the record keeps its earlier
    // position. A NaN longitude is not tested here, but makes the coordinate invalid below.
    if (report->mmsi == kNoMmsi || std::isnan(report->latitude) || std::isnan(report->cog) || std::isnan(report->sog)) {
        LOG_T << "; invalid target";
        return;
    }
    const QGeoCoordinate position(report->latitude, report->longitude);
    if (!position.isValid())
        return;
    Record record;
    bool created = false;
    bool placed = false;  // a ship in distress whose position was unknown
    {
        std::lock_guard<std::mutex> lock(*m_mutex);
        record = find(report->mmsi);
        if (record) {
            // Must be worked out before the position is overwritten in the next line, or a ship in
            // distress that was without a position could not be told from one already placed.
            placed = record->distCode != -1 && !record->position.isValid();
            record->position = position;
            record->cog = report->cog;
            record->sog = report->sog;
            record->time = now();
            record->positionTime = record->time;
        } else {
            record = std::make_shared<UswTargetInfo>(report->mmsi, position, now());
            record->cog = report->cog;
            record->sog = report->sog;
            created = true;
        }
    }
    // Called after the mutex is released, since it locks the mutex itself.
    updateTargetOnLayers(record);
    if (created || placed)
        processDistress(record);  // a placed ship's alarm loses "position unknown"
    if (created) {
        std::lock_guard<std::mutex> lock(*m_mutex);
        m_targets.push_back(record);
    }
}

void UswRadioStationHandler::addDistressInfo(const SensorDataEvent& event)
{
    // A payload that isn't of the type its event names casts to null, and both handlers return on
    // null.
    switch (event.dataType) {
    case SensorDatatype::DistressInfo: handleDistressInfo(std::dynamic_pointer_cast<DistressInfo>(event.data)); break;
    case SensorDatatype::DistressAdditionalInfo:
        handleDistressAdditionalInfo(std::dynamic_pointer_cast<DistressAdditionalInfo>(event.data));
        break;
    default: LOG_T << "; Unknown info type"; break;
    }
}

// Records a distress call, then marks the ship, raises its alarm and saves. The position comes
// from the call itself, else from the ship's record, else from its AIS target, else it stays
// unknown and a later report or AIS target fills it in. Calls with a callCode other than "12"
// change nothing.
void UswRadioStationHandler::handleDistressInfo(const std::shared_ptr<DistressInfo>& info)
{
    if (!info || info->callCode != "12")
        return;
    // A distress call alarms whatever its position. Without a usable one (DSC's "9999999999"
    // when none is given) the ship stays where it was last known.
    const QGeoCoordinate called = distressPosition(*info, 0, 0);
    const bool placed = called.isValid();
    QGeoCoordinate known;
    // The record is asked before the AIS target, so a position already held spares the engine's
    // call.
    if (!placed) {
        std::lock_guard<std::mutex> lock(*m_mutex);
        if (const Record held = find(info->mmsi))
            known = held->position;
    }
    uint64_t aisReportedAt = 0;  // of a position from the ship's AIS target
    if (!placed && !known.isValid())
        known = aisPosition(info->mmsi, aisReportedAt, now());  // outside the guard: the engine's call
    Record record;
    {
        std::lock_guard<std::mutex> lock(*m_mutex);
        // An expansion refines only a position its call gave; one still awaited belongs to an
        // earlier call, which this one replaces.
        if (placed && info->expansionFollows)
            m_pendingDistress[info->mmsi] = {info, now()};
        else
            m_pendingDistress.erase(info->mmsi);
        // Looked up afresh rather than kept from the block above: the mutex was released in
        // between, and a record may have been added or removed.
        record = find(info->mmsi);
        if (!record) {
            record = std::make_shared<UswTargetInfo>(info->mmsi, placed ? called : known, now());
            m_targets.push_back(record);
        }
        if (placed) {
            record->position = called;
            record->positionTime = now();
        } else if (!record->position.isValid()) {
            record->position = known;
            record->positionTime = known.isValid() ? aisReportedAt : 0;
        }
        // Never -1, so from here the record counts as in distress: it stops ageing, is shown
        // whatever the show-all setting, and gets an alarm.
        record->distCode = designatedNature(info->natureCode);
        record->time = now();
        record->calledAt = record->time;
        // `calledAt` has whole seconds, so two calls can share it. This running number tells which
        // came later when centerOnFirstDistressTarget compares them.
        record->callOrder = ++m_calls;
        // Only raised here, never lowered: another ship may still be without a position.
        // placeUnplacedByAis works the flag out again from the whole list.
        m_unplaced = m_unplaced || !record->position.isValid();
    }
    if (!placed)
        LOG_W << "distress call of " << info->mmsi
              << " without a position: " << (known.isValid() ? "shown at its last known position" : "position unknown");
    // The alarm is raised before the flags are worked out, so that the unacknowledged flag looks
    // at the alarm's present key and not at one that has just been ended.
    refresh(record);
    calcHasDistressTarget();
    saveJson();
}

// Joins the second half of a call to the first half held in `m_pendingDistress`. Without a waiting
// first half it is ignored, as after a call without a usable position or after the wait has run
// out in `tick`.
void UswRadioStationHandler::handleDistressAdditionalInfo(const std::shared_ptr<DistressAdditionalInfo>& info)
{
    if (!info)
        return;
    std::shared_ptr<DistressInfo> first;
    {
        std::lock_guard<std::mutex> lock(*m_mutex);
        const auto it = m_pendingDistress.find(info->mmsi);
        if (it == m_pendingDistress.end())
            return;
        first = it->second.first;
        // The first half is used up even if the extension turns out unusable, so a second
        // expansion of the same call finds nothing to refine.
        m_pendingDistress.erase(it);
    }
    // Worked out from the two halves together, not added to the record's position. Where the first
    // half alone gave 34.0 minutes, an extension of 5678 gives 34.5678.
    const QGeoCoordinate position = distressPosition(*first, info->latMinutesExt, info->lonMinutesExt);
    // An extension out of range leaves the record at the whole-minute position of the first half.
    if (!position.isValid())
        return;
    // The alarm stands since the first half: only the position is refined.
    Record record;
    {
        std::lock_guard<std::mutex> lock(*m_mutex);
        record = find(first->mmsi);
        if (record) {
            // The call's own position, to the digits it was sent with: as old as the call.
            record->position = position;
            record->time = now();
            record->positionTime = record->calledAt != 0 ? record->calledAt : record->time;
        }
    }
    if (!record)
        return;
    updateTargetOnLayers(record);
    saveJson();
}

// For changes that touch the distress itself or whether the position is known, since both the mark
// and the alarm text depend on them. The caller must not hold the mutex, as both calls take it.
void UswRadioStationHandler::refresh(const Record& record)
{
    updateTargetOnLayers(record);
    processDistress(record);
}

// Places one ship by its AIS target and tells whether it did. The mutex is taken twice, before and
// after the engine's call, and not held during it. The closing `refresh` draws the mark and takes
// "position unknown" out of the alarm text.
bool UswRadioStationHandler::placeByAis(const Record& record)
{
    uint64_t mmsi = 0;
    {
        std::lock_guard<std::mutex> lock(*m_mutex);
        if (record->position.isValid())
            return false;
        mmsi = record->mmsi;
    }
    uint64_t reportedAt = 0;
    const QGeoCoordinate position = aisPosition(mmsi, reportedAt, now());
    if (!position.isValid())
        return false;
    {
        std::lock_guard<std::mutex> lock(*m_mutex);
        record->position = position;
        record->positionTime = reportedAt;
    }
    LOG_I << "ship in distress " << mmsi << " placed at its AIS position";
    refresh(record);
    return true;
}

bool UswRadioStationHandler::placeUnplacedByAis()
{
    std::vector<Record> unplaced;
    {
        std::lock_guard<std::mutex> lock(*m_mutex);
        // The cheap way out for the usual case: this runs for AIS targets heard and at each tick,
        // and the list need not be searched while no ship in distress lacks a position.
        if (!m_unplaced)
            return false;
        for (const Record& r : m_targets)
            if (r->distCode != -1 && !r->position.isValid())
                unplaced.push_back(r);
        // Reflects the search, not the placing that follows. If the one ship found is placed
        // below, the flag stays true, and the next call searches once more, finds none and clears
        // it.
        m_unplaced = !unplaced.empty();
    }
    bool placed = false;
    // placeByAis stands first in the expression on purpose: the other way round, the first success
    // would short-circuit it and leave the remaining ships unplaced.
    for (const Record& r : unplaced)
        placed = placeByAis(r) || placed;
    return placed;
}

void UswRadioStationHandler::aisTargetHeard()
{
    // The mark and the banner's centre while the alarm stands, not at the next tick.
    if (placeUnplacedByAis())
        saveJson();
}

// The caller must hold the mutex, as the record's fields and `m_selected` are read. Being in
// distress or selected outweighs a switched-off show-all setting, but nothing outweighs an unknown
// position.
bool UswRadioStationHandler::onChart(const UswTargetInfo& info) const
{
    // A ship whose position is unknown has no mark. The selected ship keeps its mark (after its
    // distress was ended, say): its page and the chart show the same ship.
    return info.position.isValid() && (m_showAll || info.distCode != -1 || info.mmsi == m_selected);
}

// Brings a ship's mark in line with its record on both scenes. The picture and the decision are
// taken together under the mutex, so they describe one state of the record; the layers are called
// after it is released.
void UswRadioStationHandler::updateTargetOnLayers(const Record& record)
{
    RuvantaTarget picture;
    bool shown = false;
    {
        std::lock_guard<std::mutex> lock(*m_mutex);
        picture = layerRecordOf(*record);
        shown = onChart(*record);
    }
    for (const char* scene : {"main", "overview"})
        if (IRuvantaTargetsLayer* layer = uswLayer(scene)) {
            // Removal is asked for whenever the ship should not be shown, without checking that it
            // was. This is how the mark goes after a distress has ended or show-all was switched
            // off.
            if (shown)
                layer->addOrUpdateTarget(picture);
            else
                layer->removeTarget(picture.mmsi);
        }
    // A single ship can turn the whole layer on or off: a distress call with show-all off needs
    // the layer visible, and the end of the last one hides it.
    applyLayerVisibility();
}

// An MMSI without a record does nothing, so setTargetSelection can pass the 0 of an empty
// selection here.
void UswRadioStationHandler::updateTargetOnLayers(uint64_t mmsi)
{
    Record record;
    {
        std::lock_guard<std::mutex> lock(*m_mutex);
        record = find(mmsi);
    }
    if (record)
        updateTargetOnLayers(record);
}

void UswRadioStationHandler::applyLayerSetting()
{
    // The pointers are copied so that the mutex is free while the marks are updated, since each
    // update locks it.
    std::vector<Record> records;
    {
        std::lock_guard<std::mutex> lock(*m_mutex);
        records.assign(m_targets.begin(), m_targets.end());
    }
    for (const Record& r : records)
        updateTargetOnLayers(r);
    // With an empty list the loop above never reaches this, and the changed setting must still
    // show or hide the layers.
    applyLayerVisibility();
}

// The layers are visible when show-all is on, even with no ships, or when at least one ship earns
// its mark by itself. An unchanged visibility isn't set again.
void UswRadioStationHandler::applyLayerVisibility()
{
    bool shown = m_showAll;
    {
        std::lock_guard<std::mutex> lock(*m_mutex);
        for (const Record& r : m_targets)
            shown = shown || onChart(*r);
    }
    for (const char* scene : {"main", "overview"})
        if (IRuvantaTargetsLayer* layer = uswLayer(scene, "scene is nullptr", true))
            if (layer->isVisible() != shown)
                layer->setVisible(shown);
}

// Raises, renews or ends a ship's alarm according to its distress code. The state is copied under
// the mutex, the alert manager is called without it, and the key is then stored back. Without an
// alert manager nothing changes, and the record keeps whatever key it had.
void UswRadioStationHandler::processDistress(const Record& record)
{
    auto alerts = lookup::alertsManager("alert manager is nullptr");
    if (!alerts)
        return;
    uint64_t mmsi = 0;
    int32_t code = -1;
    int32_t alarmCode = -1;
    bool placed = false;
    std::shared_ptr<korvel::bam::IAlertKey> held;
    {
        std::lock_guard<std::mutex> lock(*m_mutex);
        mmsi = record->mmsi;
        code = record->distCode;
        alarmCode = record->alarmCode;
        placed = record->position.isValid();
        held = record->alertKey;
        // The key is taken out of the record under the same lock that saw the distress ended, so a
        // second pass finds no key and can't end the alarm twice.
        if (code == -1) {
            record->alertKey.reset();
            record->alarmCode = -1;
        }
    }
    if (code == -1) {
        if (held)
            alerts->terminate(held);
        return;
    }
    // A repeated call of the same ship is the same situation: its standing alarm is raised
    // again (texts refreshed, acknowledgement kept). Another nature of distress is a new call:
    // an alarm acknowledged for the earlier one is ended and raised anew for the officer.
    auto key = held;
    // Take an alarm raised for nature 3, then a call with nature 5. If the alarm was acknowledged,
    // it is ended and a new key is made, so it asks for acknowledgement again. If not, the same
    // key is raised with the new text. A repeat with nature 3 skips this.
    if (held && code != alarmCode) {
        const auto standing = alerts->findAlert(held);
        if (standing && standing->isAcknowledged()) {
            alerts->terminate(held);
            key.reset();
        }
    }
    // The MMSI is part of the identifier, for instance "USW123456789", so ships have separate
    // alarms.
    if (!key)
        key = alerts->createKey("", "USW" + std::to_string(mmsi), kAlertId);
    const QString number = QString::number(mmsi);
    const QString shortText = QStringLiteral("%1 %2 SOS").arg("Vessel", number);
    QString text = QStringLiteral("%1 %2 %3").arg("Vessel", number, distressNatureText(code));
    if (!placed)
        text += QStringLiteral(", position unknown");
    alerts->raise(key, 2, 1, wide(shortText), wide(text), wide(text));
    std::lock_guard<std::mutex> lock(*m_mutex);
    record->alertKey = std::move(key);
    // Remembers which nature the alarm was raised for; the comparison at the next call needs it,
    // since `distCode` will by then hold the new one.
    record->alarmCode = code;
}

// Must run after any change that can start or end a distress. Both flags are worked out from the
// whole list and not counted up and down, so a missed or repeated call leaves no lasting error.
void UswRadioStationHandler::calcHasDistressTarget()
{
    bool any = false;
    {
        std::lock_guard<std::mutex> lock(*m_mutex);
        for (const Record& r : m_targets)
            any = any || r->distCode != -1;
    }
    setHasDistressTarget(any);
    calcDistressUnacknowledged();
}

void UswRadioStationHandler::alertsChanged()
{
    // An acknowledgement changes no record, so the flag has to be worked out again from the alert
    // manager's present answer. Whether a distress exists is not affected.
    calcDistressUnacknowledged();
}

// True while at least one ship in distress has no acknowledged alarm: with two calls, one
// acknowledged and one not, it stays true. Without any distress it is false. The keys are copied
// under the mutex and the alert manager is asked after it is released.
void UswRadioStationHandler::calcDistressUnacknowledged()
{
    std::vector<std::shared_ptr<korvel::bam::IAlertKey>> keys;
    bool unkeyed = false;
    {
        std::lock_guard<std::mutex> lock(*m_mutex);
        for (const Record& r : m_targets)
            if (r->distCode != -1) {
                if (r->alertKey)
                    keys.push_back(r->alertKey);
                else
                    unkeyed = true;
            }
    }
    // A distress whose alarm cannot be had cannot be acknowledged either: it keeps flashing.
    bool waiting = unkeyed;
    auto alerts = lookup::alertsManager(lookup::quiet);
    for (const auto& key : keys) {
        // An alert the manager doesn't find counts as waiting, and so does every key when there is
        // no manager.
        const auto alert = alerts ? alerts->findAlert(key) : nullptr;
        waiting = waiting || !alert || !alert->isAcknowledged();
    }
    if (waiting == m_distressUnacknowledged)
        return;
    m_distressUnacknowledged = waiting;
    emit distressUnacknowledgedChanged(waiting);
}

void UswRadioStationHandler::setHasDistressTarget(bool value)
{
    if (m_hasDistressTarget == value)
        return;
    m_hasDistressTarget = value;
    emit hasDistressTargetChanged(value);
}

void UswRadioStationHandler::timerEvent(QTimerEvent* event)
{
    if (event->timerId() == m_timer)
        tick();
}

// The steps have an order: old records leave first, so that the flags and the file written at the
// end no longer contain them, and ships are placed by AIS before the save, so that their positions
// are stored with it.
void UswRadioStationHandler::tick()
{
    std::list<Record> gone;
    {
        std::lock_guard<std::mutex> lock(*m_mutex);
        const uint64_t current = now();
        for (auto it = m_pendingDistress.begin(); it != m_pendingDistress.end();) {
            // The difference is unsigned here too. A first half stamped 105 with the clock now at
            // 100 gives 2^64 - 5, far above the limit, so it is dropped instead of waiting for the
            // clock to catch up.
            if (current - it->second.since > kExpansionWaitSeconds)
                it = m_pendingDistress.erase(it);
            else
                ++it;
        }
        // Ships in distress are never removed by age; they stay until the distress is ended, and
        // their age then counts from that moment.
        for (auto it = m_targets.begin(); it != m_targets.end();) {
            // Unsigned: a record stamped in the future ages at once.
            if ((*it)->distCode == -1 && current - (*it)->time > kMaxAgeSeconds) {
                // The copy keeps the record alive past the erase. Otherwise its destructor could
                // run here and call the engine with the mutex held.
                gone.push_back(*it);
                it = m_targets.erase(it);
            } else {
                ++it;
            }
        }
    }
    bool selectedGone = false;
    {
        std::lock_guard<std::mutex> lock(*m_mutex);
        for (const Record& r : gone)
            selectedGone = selectedGone || r->mmsi == m_selected;
        // A selection left on a removed ship would bring its mark back, selected, as soon as it
        // reported again.
        if (selectedGone)
            m_selected = 0;
    }
    for (const Record& r : gone)
        r->dropMarks();  // outside the guard
    if (selectedGone)
        if (IRuvantaTargetsLayer* layer = uswLayer("main", "main scene is nullptr", true))
            layer->selectTarget(0);
    // The removed ships may have been the ones that kept the layer visible, and dropMarks does not
    // look at the visibility.
    if (!gone.empty())
        applyLayerVisibility();
    // An engine that learns of an AIS target by other roads than its sentences.
    placeUnplacedByAis();
    calcHasDistressTarget();
    // Cheap when nothing changed, since saveJson compares the text with the last one written.
    saveJson();
}

bool UswRadioStationHandler::getTarget(unsigned long mmsi, std::shared_ptr<ITarget>& target) const
{
    std::lock_guard<std::mutex> lock(*m_mutex);
    const Record record = find(mmsi);
    if (!record)
        return false;
    // A new view at each call, so two views of the same ship are different objects; compare them
    // with `isEqual`, not by pointer.
    target = std::make_shared<UswTarget>(record, m_mutex);
    return true;
}

// Appends to `targets` without clearing it, so a caller can gather several kinds of targets in one
// list.
void UswRadioStationHandler::getAllTargets(std::vector<std::shared_ptr<ITarget>>& targets) const
{
    std::lock_guard<std::mutex> lock(*m_mutex);
    for (const Record& r : m_targets)
        targets.push_back(std::make_shared<UswTarget>(r, m_mutex));
}

// Follows the selection so that the selected ship keeps its mark. A null target, one without an
// id, or `selected` false all clear it, with 0 standing for none.
void UswRadioStationHandler::setTargetSelection(std::shared_ptr<ITarget> target, bool selected)
{
    unsigned long id = 0;
    const bool known = target && target->getId(id);
    uint64_t before = 0;
    uint64_t now = 0;
    {
        std::lock_guard<std::mutex> lock(*m_mutex);
        before = m_selected;
        m_selected = selected && known ? id : 0;
        now = m_selected;
    }
    // Both ships are redrawn after `m_selected` has changed, because `onChart` reads it. The one
    // left behind may lose a mark it had only by being selected, and the new one may gain one.
    if (before != now) {
        updateTargetOnLayers(before);
        updateTargetOnLayers(now);
    }
    IRuvantaTargetsLayer* layer = uswLayer("main", "main scene is nullptr");
    if (!layer)
        return;
    // Comes after the redraw, so that the mark is on the layer before it is selected there.
    layer->selectTarget(now);
}

// Serves both the detail page and the stored file. Keep values that change with time or own ship
// out of it: they would make the text differ at each tick and the file be written each time.
// getSelectedTargetData adds such values to its own copy. It locks the mutex, so don't call it
// with the mutex held.
QVariantMap UswRadioStationHandler::targetInfoToMap(const std::shared_ptr<UswTargetInfo>& info) const
{
    std::lock_guard<std::mutex> lock(*m_mutex);
    // The type matters for the file: unsigned long ends up as decimal text, and readJson skips an
    // element whose "mmsi" is a JSON number.
    QVariantMap map{{"mmsi", QVariant::fromValue(static_cast<unsigned long>(info->mmsi))},
                    {"cog", info->cog},
                    {"sog", info->sog},
                    {"distCode", info->distCode},
                    {"time", QVariant::fromValue(static_cast<unsigned long>(info->time))},
                    {"lat", info->position.latitude()},
                    {"lon", info->position.longitude()}};
    // "time" is the last news of any kind (an End too); how old the position and the call are is
    // kept apart, so that it holds across a restart.
    if (info->positionTime != 0)
        map.insert("positionTime", QVariant::fromValue(static_cast<unsigned long>(info->positionTime)));
    // A time of 0 means unknown and leaves its key out, so the reader of the map tests for the key
    // and not for 0.
    if (info->calledAt != 0)
        map.insert("calledAt", QVariant::fromValue(static_cast<unsigned long>(info->calledAt)));
    return map;
}

QVariantMap UswRadioStationHandler::getSelectedTargetData() const
{
    auto* targets = lookup::targets("targets is nullptr");
    if (!targets)
        return {};
    // The selection may be a target of another kind, such as an AIS one; the cast then gives null
    // and the result is an empty map.
    const auto selected = std::dynamic_pointer_cast<UswTarget>(targets->getSelectedTarget());
    unsigned long mmsi = 0;
    if (!selected || !selected->getId(mmsi))
        return {};
    Record record;
    {
        std::lock_guard<std::mutex> lock(*m_mutex);
        record = find(mmsi);
    }
    if (!record)
        return {};
    QVariantMap map = targetInfoToMap(record);
    QGeoCoordinate position;
    uint64_t positionTime = 0;
    {
        std::lock_guard<std::mutex> lock(*m_mutex);
        position = record->position;
        positionTime = record->positionTime;
    }
    // From own ship as it is now, never as it was at the ship's last report.
    double bearing = qQNaN(), distance = qQNaN();
    // Both are reset, so a failure can't leave one figure filled in beside a missing one.
    if (!korvel::ecs::vessel::bearingDistanceFromOwnShip(position, bearing, distance))
        bearing = distance = qQNaN();
    map.insert("brg", bearing);
    map.insert("dist", distance);
    const uint64_t current = now();
    // Subtracted as signed numbers: with the clock set back to 100 and a position from 130 this
    // gives -30, not a huge unsigned value.
    if (position.isValid() && positionTime != 0)
        map.insert("positionAge", QVariant::fromValue(static_cast<qlonglong>(current) - qlonglong(positionTime)));
    return map;
}

// Ends the distress but keeps the ship. `refresh` sees code -1 and ends the alarm, and the mark
// stays while the ship is selected or show-all is on.
void UswRadioStationHandler::stopSelectedTargetDistress()
{
    auto* targets = lookup::targets("targets is nullptr");
    if (!targets)
        return;
    const auto selected = std::dynamic_pointer_cast<UswTarget>(targets->getSelectedTarget());
    if (!selected)
        return;
    unsigned long mmsi = 0;
    if (selected->getId(mmsi)) {
        Record record;
        {
            std::lock_guard<std::mutex> lock(*m_mutex);
            record = find(mmsi);
            if (record) {
                record->distCode = -1;
                // The ship may have been in distress far longer than records are kept. Without a
                // new stamp the next tick would remove it at once.
                record->time = now();
            }
        }
        if (record)
            refresh(record);
    }
    saveJson();
    calcHasDistressTarget();
}

// Selects and centres on one ship in distress: calls still waiting for acknowledgement come before
// acknowledged ones, and within each group the latest wins. If no ship is in distress, it centres
// on the first record with a position and selects nothing.
void UswRadioStationHandler::centerOnFirstDistressTarget()
{
    ISDKScene* scene = korvel::ecs::targets::targetSdkScene("main", "main scene is nullptr");
    if (!scene)
        return;
    // A snapshot of what the choice needs, so that the comparison and the alert manager's calls
    // run without the mutex.
    struct Call
    {
        Record record;
        std::shared_ptr<korvel::bam::IAlertKey> key;
        uint64_t at = 0;
        uint64_t order = 0;
    };
    std::vector<Call> calls;
    QGeoCoordinate first;  // of the first record with a position
    {
        std::lock_guard<std::mutex> lock(*m_mutex);
        for (const Record& r : m_targets) {
            if (r->distCode != -1)
                calls.push_back({r, r->alertKey, r->calledAt, r->callOrder});
            if (!first.isValid() && r->position.isValid())
                first = r->position;
        }
    }
    if (calls.empty()) {
        if (first.isValid())
            scene->setCenter(first);
        return;
    }
    // Asked outside the guard: the alert manager's call.
    auto alerts = lookup::alertsManager(lookup::quiet);
    const auto waiting = [&alerts](const Call& c) {
        const auto alert = alerts && c.key ? alerts->findAlert(c.key) : nullptr;
        // The same rule as in calcDistressUnacknowledged: a call without a key or a findable alert
        // counts as waiting. The two should stay alike, so that the flashing and this choice point
        // at the same ships.
        return !alert || !alert->isAcknowledged();
    };
    const Call* chosen = nullptr;
    bool chosenWaits = false;
    for (const Call& c : calls) {
        const bool waits = waiting(c);
        // Compares the time first and the running number on a tie: of two calls both at 500 with
        // orders 7 and 8, the second is later.
        const bool later = chosen && std::tie(c.at, c.order) > std::tie(chosen->at, chosen->order);
        // Take an acknowledged call at 600 and a waiting one at 500. The waiting one wins in
        // either order of the list, since the times count only when both wait or neither does.
        if (!chosen || (waits && !chosenWaits) || (waits == chosenWaits && later)) {
            chosen = &c;
            chosenWaits = waits;
        }
    }
    // Chosen again when already selected would take the selection away.
    if (auto* targets = lookup::targets("targets is nullptr")) {
        auto view = std::make_shared<UswTarget>(chosen->record, m_mutex);
        if (!view->isEqual(targets->getSelectedTarget()))
            targets->selectTarget(view);
    }
    QGeoCoordinate position;
    {
        std::lock_guard<std::mutex> lock(*m_mutex);
        // Read again, not taken from the snapshot, since the mutex was released and a report may
        // have moved or placed the ship. Without a position the ship is still selected, and the
        // chart stays where it is.
        position = chosen->record->position;
    }
    if (position.isValid())
        scene->setCenter(position);
}

// ---- the store

QByteArray UswRadioStationHandler::serialize() const
{
    // The pointers are copied because targetInfoToMap locks the mutex for each record; holding it
    // over the loop would deadlock.
    std::vector<Record> records;
    {
        std::lock_guard<std::mutex> lock(*m_mutex);
        records.assign(m_targets.begin(), m_targets.end());
    }
    QJsonArray array;
    for (const Record& r : records)
        array.append(QJsonObject::fromVariantMap(targetInfoToMap(r)));
    return QJsonDocument(array).toJson();
}

// Returns true also when the file already holds the present records. `m_loaded` says that a read
// or write has settled the file's state, so `m_written` may be compared with the new text.
bool UswRadioStationHandler::saveJson()
{
    if (m_storageDir.isEmpty())
        return false;
    const QByteArray content = serialize();
    if (m_loaded && content == m_written)
        return true;  // nothing changed since the last write
    const AtomicWriter::Result result = m_writer.write(storeFile(), content);
    if (!result) {
        // `m_written` keeps the earlier text, so the next save sees a difference and tries again.
        LOG_E << "failed to write " << storeFile() << ": " << result.error;
        return false;
    }
    m_written = content;
    m_loaded = true;
    return true;
}

// True means the file has been dealt with, not that records were loaded: a refused or unreadable
// one gives true as well. False leaves it to the caller to tell a missing file from a failed read.
bool UswRadioStationHandler::readJson()
{
    if (m_storageDir.isEmpty())
        return false;
    const korvel::ecs::FileRead read = korvel::ecs::readFile(storeFile(), korvel::ecs::filekinds::radioTargets);
    if (read.refused()) {
        // Kept aside unread: the records held stay and the next write makes a new file.
        LOG_E << read.told();
        m_loaded = true;
        return true;
    }
    if (!read.ok())
        return false;
    QByteArray bytes = read.data;
    const int nul = bytes.indexOf('\0');
    // Anything from the first zero byte on is cut off, since the parser would reject the whole
    // document for it.
    if (nul >= 0)
        bytes.truncate(nul);
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !document.isArray()) {
        // Unreadable: kept aside, the records held stay and the next write makes a new file.
        const QString aside = korvel::ecs::keepAside(storeFile());
        LOG_E << "radio-station targets file unreadable ("
              << (error.error != QJsonParseError::NoError ? error.errorString() : QStringLiteral("not an array"))
              << "), kept as " << aside;
        m_loaded = true;
        calcHasDistressTarget();
        return true;
    }
    const QJsonArray array = document.array();
    // Records received before the load are newer than the stored ones of their MMSI.
    std::set<uint64_t> held;
    {
        std::lock_guard<std::mutex> lock(*m_mutex);
        for (const Record& r : m_targets)
            held.insert(r->mmsi);
    }
    // A faulty element is skipped by itself, so the ships stored beside it still load.
    for (int i = 0; i < array.size(); ++i) {
        if (!array.at(i).isObject()) {
            LOG_W << "radio-station targets file: element " << i << " is no object, skipped";
            continue;
        }
        const QJsonObject o = array.at(i).toObject();
        if (!o.contains("mmsi") || !o.contains("lat") || !o.contains("lon"))
            continue;
        bool mmsiOk = false;
        const uint64_t mmsi = o.value("mmsi").toString().toULongLong(&mmsiOk, 10);
        // Both tests are needed: a JSON number is refused for its type, and text such as "12a" for
        // its content.
        if (!o.value("mmsi").isString() || !mmsiOk) {
            LOG_W << "radio-station targets file: element " << i << " has no decimal \"mmsi\", skipped";
            continue;
        }
        int32_t code = -1;
        if (o.contains("distCode")) {
            const QJsonValue v = o.value("distCode");
            const double d = v.toDouble(qQNaN());
            // A value that isn't a number becomes NaN and is refused by the type test, and 3.5
            // fails because its floor is 3. The range test must precede the cast below, which is
            // undefined for a double outside int32_t.
            if (!v.isDouble() || d != std::floor(d) || d < INT32_MIN || d > INT32_MAX) {
                LOG_W << "radio-station targets file: element " << i << " has no whole \"distCode\", skipped";
                continue;
            }
            code = static_cast<int32_t>(d);
            if (code != -1)
                code = designatedNature(code);  // a file of an earlier version may hold 11 or more
        }
        if (held.count(mmsi))
            continue;
        // A ship whose position was unknown is stored with nulls: still unknown, not at 0° 0'.
        auto record =
            std::make_shared<UswTargetInfo>(mmsi, QGeoCoordinate(optionalNumber(o, "lat"), optionalNumber(o, "lon")),
                                            o.contains("time") ? o.value("time").toString().toULongLong() : 0);
        record->cog = optionalNumber(o, "cog");
        record->sog = optionalNumber(o, "sog");
        record->distCode = code;
        // A file of an earlier version keeps only the last news: the best there is of both.
        if (record->position.isValid())
            record->positionTime = storedTime(o, "positionTime", record->time);
        record->calledAt = storedTime(o, "calledAt", code != -1 ? record->time : 0);
        {
            std::lock_guard<std::mutex> lock(*m_mutex);
            if (code != -1) {
                // The running number is not stored, so loaded calls are numbered anew in the
                // file's order, ahead of calls received later.
                record->callOrder = ++m_calls;
                m_unplaced = m_unplaced || !record->position.isValid();
            }
            m_targets.push_back(record);
        }
        // For a stored ship in distress this raises the alarm again, as keys don't outlive the
        // program. The record is already in the list, which the layers' visibility depends on.
        refresh(record);
    }
    // The text as read, so an unchanged set of records isn't written back. Elements skipped as
    // malformed make the next serialized text differ, and the file is then rewritten without them.
    m_written = bytes;
    m_loaded = true;
    // The alarms of the stored ships stand again: so do the banner and its flashing.
    calcHasDistressTarget();
    return true;
}

// ---- UswTarget

UswTarget::UswTarget(std::weak_ptr<UswTargetInfo> info, std::shared_ptr<std::mutex> guard)
    : m_info(std::move(info)), m_guard(std::move(guard))
{
}

// Runs `reader` with the mutex held, and returns false without calling it when the record is gone.
// The reader should just copy fields: one that locked the mutex again, as another view's read
// would, would deadlock.
bool UswTarget::read(const std::function<void(const UswTargetInfo&)>& reader) const
{
    std::lock_guard<std::mutex> lock(*m_guard);
    const auto info = m_info.lock();
    if (!info)
        return false;
    reader(*info);
    return true;
}

// Equal means another radio-station target with the same MMSI. An AIS target of that MMSI is a
// different target.
bool UswTarget::isEqual(std::shared_ptr<ITarget> other) const
{
    uint64_t mmsi = 0;
    // The own MMSI is copied out and the mutex released before `other` is asked, because `other`
    // may be a view that locks the same mutex.
    if (!read([&](const UswTargetInfo& i) { mmsi = i.mmsi; }) || !other)
        return false;
    unsigned long id = 0;
    return other->getId(id) && other->getType() == ITarget::RadioStation && id == mmsi;
}

bool UswTarget::getId(unsigned long& id) const
{
    return read([&](const UswTargetInfo& i) { id = i.mmsi; });
}

bool UswTarget::getPosition(QGeoCoordinate& position) const
{
    // False both for a record that is gone and for a ship without a position; in either case
    // `position` is left as it was.
    bool known = false;
    return read([&](const UswTargetInfo& i) {
               known = i.position.isValid();
               if (known)
                   position = i.position;
           }) &&
           known;
}

bool UswTarget::getAttributeValue(int code, QVariant& value) const
{
    if (code == TA_Selected) {
        // The empty reader asks nothing but whether the record still exists.
        if (!read([](const UswTargetInfo&) {}))
            return false;
        // Asked outside the guard: the selection may be a view of this handler too.
        auto* targets = lookup::targets(lookup::quiet);
        if (!targets)
            return false;
        const auto selected = targets->getSelectedTarget();
        value = selected ? isEqual(selected) : false;
        return true;
    }
    if (code == TA_TrueBearing || code == TA_Distance) {
        // Worked out at each read from own ship's present position, outside the guard: the
        // engine's call.
        QGeoCoordinate position;
        if (!read([&](const UswTargetInfo& i) { position = i.position; }))
            return false;
        double bearing = 0.0, distance = 0.0;
        if (!korvel::ecs::vessel::bearingDistanceFromOwnShip(position, bearing, distance))
            return false;
        value = code == TA_TrueBearing ? bearing : distance;
        return true;
    }
    if (code == TA_AisCpa || code == TA_AisTcpa) {
        // As for any moving target: from the course and speed the ship last reported.
        QGeoCoordinate position;
        // A ship known only from a distress call has no reported course or speed, and both stay
        // NaN here.
        double cog = qQNaN(), sog = qQNaN();
        if (!read([&](const UswTargetInfo& i) {
                position = i.position;
                cog = i.cog;
                sog = i.sog;
            }))
            return false;
        double cpa = 0.0, tcpa = 0.0;
        if (!korvel::ecs::vessel::closestApproachToOwnShip(position, cog, sog, cpa, tcpa))
            return false;
        value = code == TA_AisCpa ? cpa : tcpa;
        return true;
    }
    // Left unset for a code not listed below, which makes the method return false and leave
    // `value` untouched. An unknown course or speed is different: it is answered with true and a
    // NaN.
    QVariant out;
    const bool known = read([&](const UswTargetInfo& i) {
        switch (code) {
        case TA_Cog: out = i.cog; break;
        case TA_Sog: out = i.sog; break;
        case TA_LastReport: out = QVariant::fromValue(static_cast<unsigned long>(i.time)); break;
        case TA_Mmsi: out = QVariant::fromValue(static_cast<unsigned long>(i.mmsi)); break;
        // Answered for ships not in distress too, with -1, so the caller must look at the value
        // and not just at the result.
        case TA_DistressCode: out = int(i.distCode); break;
        default: break;
        }
    });
    if (!known || !out.isValid())
        return false;
    value = out;
    return true;
}

QString UswTarget::getSourceName() const
{
    return QObject::tr("DSC");
}

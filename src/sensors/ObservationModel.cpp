/*
 * Keeps the table of lines of position behind a manual observation, computes a fix from them
 * through the SDK and lets the result become the manual position or a logbook record. Rows come
 * from chart objects picked under the cursor, get a device, a measurement and a time through
 * setData, and are sent to the chart's observation layer after an edit. The rows, the fix and the
 * ship's values share m_observation: calculate fills it, getCorrection, apply and saveToLogbook
 * read it, and reset empties it. Device choices are indexes into m_devices, so rebuilding that
 * list clears the choice in the rows. A timer separately removes old marks from the chart.
 */
#include "sensors/ObservationModel.h"

#include <QDateTime>
#include <QQuickWindow>
#include <QTimeZone>

#include <cmath>

#include "core/GuiRoot.h"
#include "core/Interfaces.h"
#include "core/Log.h"
#include "core/Lookup.h"
#include "core/MessageSink.h"
#include "core/utils/EcsUtils.h"
#include "korvel/logbook/ILogbookPlugin.h"
#include "korvel/sensors/ISensorManager.h"
#include "sdk/IPositionFixCalculator.h"
#include "sdk/ISdkManager.h"
#include "core/utils/Methods.h"
#include "sensors/OwnShip.h"
#include "settings/ChartSettings.h"
#include "settings/Settings.h"

namespace korvel::ecs::gui {

using korvel::sensors::SensorDatatype;
using korvel::sensors::SensorType;

namespace {

// Marks of a value the logbook record does not carry.
constexpr double kNotComputed = 2.2250738585072014e-308;
// Radar settings: the antenna's position on board and the radar's name.
constexpr int kRadarAntennaX = 1020;
constexpr int kRadarAntennaY = 1021;
constexpr int kRadarDisplayedName = 1025;
// How far before the fix time the logbook's track is searched for the logged position.
constexpr qint64 kLoggedPositionWindowMs = 5000;
// The character '0' (code 48), not the number 0.
constexpr int kNoModeIndicatorChar = '0';

// NaN marks what has not been entered, since 0 is a valid coordinate, bearing or distance.
LopPoint newLop()
{
    LopPoint lop;
    lop.latitude = qQNaN();
    lop.longitude = qQNaN();
    lop.distance = std::numeric_limits<float>::quiet_NaN();
    lop.bearing = std::numeric_limits<float>::quiet_NaN();
    return lop;
}

// A cell attribute as a number; 0 when missing or not a number.
template<class T> T cellNumber(const IChartCellSP& cell, int code)
{
    QVariant value;
    bool ok = false;
    try {
        if (!cell->getAttributeValue(code, value))
            return 0;
    } catch (...) {
        // A throwing attribute read counts as a missing one, so one bad attribute does not stop
        // the object from being chosen.
        return 0;
    }
    // Signed types go through the 64-bit conversion and unsigned ones through toUInt. A text such
    // as "abc" leaves ok false and gives 0.
    const T number =
        std::is_signed<T>::value ? static_cast<T>(value.toLongLong(&ok)) : static_cast<T>(value.toUInt(&ok));
    return ok ? number : 0;
}

// Describes the chart cell an object was taken from, as the text saveToLogbook writes with the
// line. A number the cell does not have appears as 0.
QString encInfoOf(const IChartCellSP& cell)
{
    std::wstring name;
    cell->getName(name);
    return QStringLiteral("name:%1;issue_date:%2;last_update_number:%3;last_update_date:%4")
        .arg(QString::fromStdWString(name))
        .arg(cellNumber<qint64>(cell, CA_IssueDate))
        .arg(cellNumber<uint>(cell, CA_UpdateNumber))
        .arg(cellNumber<qint64>(cell, CA_UpdateDate));
}

// Letter of the calculation type for the logbook: 0 gives 'B' (bearings), 1 gives 'D' (distances)
// and 2 gives 'A' (both). Anything else, such as the -1 set by reset, gives '0', and saveToLogbook
// then writes neither measurement.
int32_t lineType(int calculationType)
{
    switch (calculationType) {
    case 0: return 'B';
    case 1: return 'D';
    case 2: return 'A';
    default: return '0';
    }
}

}  // namespace

ObservationModel::ObservationModel(QObject* parent) : QAbstractTableModel(parent) {}

Observation ObservationModel::emptyObservation()
{
    Observation observation;
    observation.modeIndicator = kNoModeIndicatorChar;
    return observation;
}

// Seconds since the epoch, the unit of the fix and mark times it is compared with. m_clock, when
// set, replaces the system clock.
qint64 ObservationModel::now() const
{
    return m_clock ? m_clock() : QDateTime::currentSecsSinceEpoch();
}

// Later calls return at once, so the callbacks and the timer are set up a single time.
bool ObservationModel::initialize()
{
    if (m_initialized)
        return true;
    m_initialized = true;
    if (lookup::guiRoot(lookup::quiet)) {
        if (IRadarOverlay* radar = lookup::radarOverlay(lookup::quiet))
            radar->followCurrentRadar(this, [this] { rereadAvaliableDevices(); });
        if (ISensorsList* sensors = lookup::sensorsList(lookup::quiet))
            sensors->followSensorsList(this, [this] { rereadAvaliableDevices(); });
    }
    m_cleanupTimer = new QTimer(this);
    m_cleanupTimer->setInterval(kCleanupIntervalMs);
    connect(m_cleanupTimer, &QTimer::timeout, this, &ObservationModel::removeStaleMarks);
    m_cleanupTimer->start();
    // First fill of the device list; later changes to the radar or the sensors come in through the
    // callbacks above.
    rereadAvaliableDevices();
    return true;
}

int ObservationModel::rowCount(const QModelIndex& parent) const
{
    // A table has no child rows, so a valid parent gets 0, as Qt expects of flat models.
    return parent.isValid() ? 0 : static_cast<int>(m_observation.lops.size());
}

int ObservationModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : kColumns;
}

QHash<int, QByteArray> ObservationModel::roleNames() const
{
    return {{NameRole, "NameRole"},       {LatRole, "LatRole"},   {LonRole, "LonRole"},  {SensorRole, "SensorRole"},
            {BearingRole, "BearingRole"}, {DistRole, "DistRole"}, {TimeRole, "TimeRole"}};
}

QVariant ObservationModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || !validRow(index.row()))
        return {};
    const LopPoint& lop = m_observation.lops[index.row()];
    switch (role) {
    case NameRole: return lop.name;
    case LatRole: return ecsUtils::latToStr(lop.latitude);
    case LonRole: return ecsUtils::lonToStr(lop.longitude);
    case SensorRole:
        // Turns the stored id back into an index of getAvalDevices. With the list {none, radar,
        // pelorus} a pelorus row gives 2; a row without a device, or whose id is no longer listed,
        // gives 0, the empty entry.
        if (!lop.sensorId.isEmpty())
            for (size_t i = 1; i < m_devices.size(); ++i)
                if (m_devices[i].id == lop.sensorId)
                    return static_cast<int>(i);
        return 0;
    case BearingRole: return lop.bearing;
    case DistRole: return lop.distance;
    case TimeRole: return static_cast<qlonglong>(lop.time);
    default: return {};
    }
}

// Edits one field of a row and then sends all rows to the chart. A rejected value returns false
// before anything is stored or sent.
bool ObservationModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    const int row = index.row();
    if (!validRow(row) || role < NameRole || role > TimeRole)
        return false;
    LopPoint& lop = m_observation.lops[row];
    switch (role) {
    case NameRole: lop.name = value.toString(); break;
    case LatRole:
    case LonRole: {
        // The page's editors write valid texts; anything else changes nothing.
        double parsed = 0.0;
        // Parsed into a local first, so a bad text leaves the stored coordinate as it was.
        const bool ok = role == LatRole ? ecsUtils::parseLatitude(value.toString(), parsed)
                                        : ecsUtils::parseLongitude(value.toString(), parsed);
        if (!ok)
            return false;
        (role == LatRole ? lop.latitude : lop.longitude) = parsed;
        break;
    }
    case SensorRole: {
        const int device = value.toInt();
        // Index 0 is accepted: it is the empty entry, and choosing it takes the device away, so
        // calculate returns -1 for the row.
        if (device < 0 || device >= static_cast<int>(m_devices.size()))
            return false;
        const LopSensorData& chosen = m_devices[device];
        beginResetModel();
        // The device's data are copied into the row, so the row does not depend on its place in
        // m_devices. kind 0 stands for a radar and 1 for another device; placeFixMark relies on
        // these values.
        lop.sensorName = chosen.name;
        lop.sensorId = chosen.id;
        lop.sensorX = chosen.x;
        lop.sensorY = chosen.y;
        lop.kind = chosen.isRadar ? 0 : 1;
        endResetModel();
        // A mounting coordinate of exactly 0 is taken as a sign of missing configuration. This is
        // only a hint: the choice stays.
        if (chosen.x == 0.0 || chosen.y == 0.0)
            emit showInfo(tr("Check that the sensor is configured correctly") + chosen.name);
        break;
    }
    case BearingRole: lop.bearing = static_cast<float>(value.toDouble()); break;
    case DistRole: lop.distance = static_cast<float>(value.toDouble()); break;
    case TimeRole:
        lop.time = value.toLongLong();
        emit dataChanged(this->index(row, 0), this->index(row, kColumns - 1), {TimeRole});
        break;
    }
    sendLopsToSdk();
    return true;
}

void ObservationModel::setCalculationType(int type)
{
    if (type == m_calculationType)
        return;
    m_calculationType = type;
    emit calculationTypeChanged(type);
}

void ObservationModel::setIsCalculated(bool calculated)
{
    if (calculated == m_isCalculated)
        return;
    m_isCalculated = calculated;
    emit isCalculatedChanged(calculated);
}

// Switches the main window's chart tool along with the flag. The signal goes out before the window
// is looked up, so the page follows the flag even when there is no window to switch.
void ObservationModel::setIsObjectSelectingMode(bool selecting)
{
    if (selecting == m_isObjectSelectingMode)
        return;
    m_isObjectSelectingMode = selecting;
    emit isObjectSelectingModeChanged(selecting);
    IGuiRoot* gui = lookup::guiRoot("gui is nullptr");
    if (!gui)
        return;
    // The cast gives null both for a missing window and for one without chart tools; both are
    // logged.
    auto* window = dynamic_cast<IChartToolStates*>(gui->getQuickWindow(IGuiRoot::kMainWindow));
    if (!window) {
        LOG_E << "window is nullptr";
        return;
    }
    if (selecting)
        window->activateToolState(kLopToolState);
    else
        window->deactivateToolState();
}

// Rebuilds the devices in a fixed order: the empty entry, the current radar if there is one, then
// the active peloruses.
void ObservationModel::rereadAvaliableDevices()
{
    m_devices.clear();
    // Index 0 must stay the empty entry: data returns 0 for "no device" and starts its search at
    // 1.
    m_devices.push_back({});
    if (IRadarOverlay* radar = lookup::radarOverlay(lookup::quiet)) {
        const int current = radar->currentRadarIndex();
        if (current != -1)
            m_devices.push_back({radar->setting(current, kRadarAntennaX).toDouble(),
                                 radar->setting(current, kRadarAntennaY).toDouble(), true,
                                 radar->setting(current, kRadarDisplayedName).toString(), QString::number(current)});
    }
    if (ISensorsList* sensors = lookup::sensorsList(lookup::quiet)) {
        for (const auto& config : sensors->getSpecificSensors(SensorType::Pelorus))
            if (config.active && !config.id.empty())
                m_devices.push_back({config.posX, config.posY, false, QString::fromStdString(config.name),
                                     QString::fromStdString(config.id)});
    }
    emit devicesListChanged();
    // The rows' devices may be gone or mean another radar now: each is chosen again.
    for (LopPoint& lop : m_observation.lops) {
        lop.sensorId = QString();
        // -1 is neither radar nor other device, so such a row counts for neither in placeFixMark,
        // and its empty id makes calculate return -1 until a device is chosen.
        lop.kind = -1;
    }
}

// Same order and length as m_devices, the empty entry first, so a position in this list can go to
// setData as the SensorRole value.
QStringList ObservationModel::getAvalDevices() const
{
    QStringList names;
    for (const auto& device : m_devices)
        names << device.name;
    return names;
}

// Null when there is no scene or when the layer found is not an observation layer; callers have to
// check.
IObservationLayer* ObservationModel::observationLayer() const
{
    ISDKScene* sdkScene = mainSdkScene();
    return sdkScene ? dynamic_cast<IObservationLayer*>(sdkScene->getLayer(CLT_Observation)) : nullptr;
}

// Sends the complete list each time, so the layer needs no record of single changes. The editing
// methods ignore the result: the model stays usable without a chart.
bool ObservationModel::sendLopsToSdk() const
{
    IObservationLayer* layer = observationLayer();
    if (!layer)
        return false;
    layer->setLops(m_observation.lops);
    return true;
}

// The erase has to sit between the begin and end calls so that views stay in step; the chart is
// updated once the model is consistent again.
void ObservationModel::removeLop(int row)
{
    if (!validRow(row))
        return;
    beginRemoveRows({}, row, row);
    m_observation.lops.erase(m_observation.lops.begin() + row);
    endRemoveRows();
    sendLopsToSdk();
}

void ObservationModel::centerMapOnLop(int row)
{
    if (!validRow(row))
        return;
    ISDKScene* sdkScene = mainSdkScene();
    if (!sdkScene)
        return;
    const LopPoint& lop = m_observation.lops[row];
    if (!sdkScene->setCenter(QGeoCoordinate(lop.latitude, lop.longitude)))
        LOG_E << "setGeoCentr error";
}

// Takes the result of a pick on the chart and builds the list the user chooses from. Objects
// without a point, a name or a cell are left out: three objects, one of them unnamed, give three
// entries including the cursor.
void ObservationModel::setObjectInfo(QGeoCoordinate coords, std::vector<IChartObjectSP> objects)
{
    setIsObjectSelectingMode(false);
    m_objectsUnderCursor.clear();
    // The bare cursor position always comes first, with no cell, so there is something to choose
    // even where no object qualifies.
    m_objectsUnderCursor.push_back({tr("Cursor"), coords, nullptr});
    for (const auto& object : objects) {
        if (!object)
            continue;
        std::vector<QGeoCoordinate> points;
        QString name;
        IChartCellSP cell;
        try {
            if (!object->getGeometryPoints(points) || points.empty())
                continue;
        } catch (...) {
            // An object whose geometry cannot be read is skipped, and the others are still
            // offered.
            continue;
        }
        if (!object->getAttributeValueT<QString>(OBJNAM, name))
            continue;
        try {
            if (!object->getCell(cell) || !cell)
                continue;
        } catch (...) {
            continue;
        }
        // The first geometry point stands for the whole object, even if it has many.
        m_objectsUnderCursor.push_back({name, points.front(), cell});
    }
    emit objectsUnderCursorChanged();
}

// One "name;latitude;longitude" text per entry, in list order, so that a text's position is the
// index chooseObjectUnderCursor expects.
QStringList ObservationModel::getObjectsUnderCursor() const
{
    QStringList texts;
    for (const auto& object : m_objectsUnderCursor)
        texts << object.name + ';' + ecsUtils::latToStr(object.coordinate.latitude()) + ';' +
                     ecsUtils::lonToStr(object.coordinate.longitude());
    return texts;
}

// Adds a row at the chosen position. The list is kept, so another entry can be chosen from the
// same pick. The row still needs a device and a time before calculate accepts it.
void ObservationModel::chooseObjectUnderCursor(int index)
{
    if (index < 0 || index >= static_cast<int>(m_objectsUnderCursor.size()))
        return;
    const MapObject& object = m_objectsUnderCursor[index];
    LopPoint lop = newLop();
    lop.name = object.name;
    lop.latitude = object.coordinate.latitude();
    lop.longitude = object.coordinate.longitude();
    // The cursor entry has no cell, so a row made from it carries no chart information.
    if (object.cell)
        lop.encInfo = encInfoOf(object.cell);
    beginResetModel();
    m_observation.lops.push_back(std::move(lop));
    endResetModel();
    sendLopsToSdk();
}

// Returns 0 on success, -1 for a row without a device, -2 for a row without a time, -3 when there
// is no calculator, and otherwise the calculator's own code. The first unfinished row decides: if
// row 0 lacks a time and row 1 a device, the result is -2.
int ObservationModel::calculate()
{
    for (const LopPoint& lop : m_observation.lops) {
        if (lop.sensorId.isEmpty())
            return -1;
        if (lop.time == 0)
            return -2;
    }
    const auto sdk = lookup::sdkManager(lookup::quiet);
    IPositionFixCalculator* calculator = sdk ? sdk->getPositionFixCalculator() : nullptr;
    if (!calculator)
        return -3;
    QGeoCoordinate fix;
    const int result = calculator->calculateFix(m_calculationType, m_observation.lops, fix, m_observation);
    if (result != 0)
        return result;
    if (!lookup::ownShip(lookup::quiet)) {
        setIsCalculated(true);
        return 0;
    }
    m_observation.fixLatitude = fix.latitude();
    m_observation.fixLongitude = fix.longitude();

    // Cleared first, so that a position found for an earlier fix is not taken as a match for this
    // one.
    m_loggedPositionFound = false;
    if (auto logBook = lookup::logBook(lookup::quiet); logBook && logBook->isOpen()) {
        std::vector<LogRecordTrack> track;
        uint64_t out = 0;
        // Observation times are in seconds and the logbook's in milliseconds: a fix at 1000 s is
        // searched for from 995000 to 1000000 ms.
        const qint64 to = m_observation.time * 1000;
        if (logBook->getTrack(to - kLoggedPositionWindowMs, to, 0, 1, track, out) && !track.empty() &&
            track.front().lat && track.front().lon) {
            m_observation.latitude = *track.front().lat;
            m_observation.longitude = *track.front().lon;
            m_loggedPositionFound = true;
        }
    }
    takeOwnShipValues();
    // The mark needs the fix and the logged position, so it comes after both. isCalculated is set
    // last, so listeners find the observation complete.
    placeFixMark();
    setIsCalculated(true);
    return 0;
}

// Stores the ship's state with the fix for the logbook record; apply reads speed and course afresh
// instead.
void ObservationModel::takeOwnShipValues()
{
    vessel::OwnShip* ownShip = lookup::ownShip(lookup::quiet);
    if (!ownShip)
        return;
    const auto mode = static_cast<int32_t>(ownShip->gnssModeIndicator());
    // The ship's "no indicator" value is replaced by the character '0' that an empty observation
    // also carries.
    m_observation.modeIndicator =
        mode == static_cast<int32_t>(vessel::OwnShip::kNoModeIndicator) ? kNoModeIndicatorChar : mode;
    const double hdop = ownShip->hdop();
    if (!qFuzzyCompare(hdop, vessel::OwnShip::kNoHdop))
        m_observation.hdop = hdop;
    // A NaN reading leaves the slot as it was, while 0 is a real value and is stored, as for a
    // ship lying still.
    const auto take = [](std::optional<double>& slot, double value) {
        if (!std::isnan(value))
            slot = value;
    };
    take(m_observation.cog, ownShip->cog());
    take(m_observation.heading, ownShip->hdg());
    take(m_observation.sog, ownShip->sog());
    take(m_observation.stw, ownShip->stw());
}

void ObservationModel::placeFixMark()
{
    ObservationPoint mark;
    if (auto manager = lookup::sensorManager(lookup::quiet)) {
        const std::string name =
            manager->getSensorName(manager->getActiveSensorId(SensorType::Position, SensorDatatype::GnssLatLon));
        // These three names count as dead reckoning. Any other name, an empty one included, is
        // marked as GNSS.
        mark.source = name == "DR" || name == "EP" || name == "MAN" ? "DR" : "GNSS";
    }
    bool radar = false;
    bool other = false;
    for (const LopPoint& lop : m_observation.lops) {
        radar = radar || lop.kind == 0;
        other = other || lop.kind == 1;
    }
    // Rows from both a radar and another device give 50, radar rows alone give 5, and everything
    // else gives 3. One radar row and one pelorus row therefore make 50.
    mark.kind = radar && other ? 50 : radar ? 5 : 3;
    // The mark holds both ends: the position the ship had logged and the position computed from
    // the lines.
    mark.position = QGeoCoordinate(m_observation.latitude, m_observation.longitude);
    mark.fix = QGeoCoordinate(m_observation.fixLatitude, m_observation.fixLongitude);
    mark.time = m_observation.time;
    if (IObservationLayer* layer = observationLayer()) {
        layer->removeObservationPoint(-1);
        layer->addObservationPoint(mark);
    }
}

QString ObservationModel::getCalculatedCoords() const
{
    return ecsUtils::latToStr(m_observation.fixLatitude) + ';' + ecsUtils::lonToStr(m_observation.fixLongitude);
}

// Returns bearing first, then distance, or an empty vector when there is no fix or the calculation
// fails; callers have to check the size before reading.
QVector<double> ObservationModel::getCorrection() const
{
    if (std::isnan(m_observation.fixLatitude) || std::isnan(m_observation.fixLongitude))
        return {};
    double distance = 0.0, bearing = 0.0;
    // A failed calculation is no correction of 0.
    if (!vessel::bearingDistanceFromOwnShip(QGeoCoordinate(m_observation.fixLatitude, m_observation.fixLongitude),
                                            bearing, distance))
        return {};
    return {bearing, distance};
}

// Moves the fix along the present course at the present speed for the time since it was taken, and
// sets the result as the manual position. Each check returns before setManualPosition, so a
// failure leaves the manual position unchanged.
bool ObservationModel::apply()
{
    vessel::OwnShip* ownShip = lookup::ownShip(lookup::quiet);
    const auto sdk = lookup::sdkManager(lookup::quiet);
    const auto manager = lookup::sensorManager(lookup::quiet);
    if (!ownShip || !sdk || !manager)
        return false;
    // A fix time ahead of the clock (a time entered a little early, a clock step) is not run
    // backwards: the fix is then taken as it is.
    const double hours = std::max<qint64>(0, now() - m_observation.time) / 3600.0;
    const double sog = ownShip->sog();
    const double cog = ownShip->cog();
    // A fix 360 s old is 0.1 h old; at a speed of 10 the run is 1.
    const double run = hours * sog;
    // The DR origin is what the ship navigates by: never a made-up position.
    if (!std::isfinite(sog) || !std::isfinite(cog) || !std::isfinite(run))
        return false;
    double latitude = qQNaN(), longitude = qQNaN();
    if (!sdk->directGreatCircle(latitude, longitude, m_observation.fixLatitude, m_observation.fixLongitude, cog, run))
        return false;
    // Checked even after a successful call, as the start coordinates may themselves be NaN.
    if (!std::isfinite(latitude) || !std::isfinite(longitude))
        return false;
    manager->setManualPosition({latitude, longitude, true});
    return true;
}

// Run by the cleanup timer. Marks live as long as the past track setting says, so without settings
// or a layer nothing is removed.
void ObservationModel::removeStaleMarks()
{
    settings::Settings* settings = lookup::settings(lookup::quiet);
    if (!settings || !settings->chartSettings())
        return;
    IObservationLayer* layer = observationLayer();
    if (!layer)
        return;
    const int count = layer->observationPointCount();
    if (count <= 0)
        return;
    const QVariant length = settings->chartSettings()->getSetting(settings::ChartSettings::OWNSHIP_PAST_TRACK_LENGTH);
    // Compared with ages in seconds; the fallback of 10800 is three hours. With it, a mark exactly
    // 10800 s old stays and one of 10801 s goes.
    const qint64 maxAge = length.isValid() ? length.toInt() : 10800;
    const qint64 current = now();
    // From the highest index down, so that a removal leaves the indexes still to look at alone.
    for (int i = count - 1; i >= 0; --i) {
        ObservationPoint mark;
        // A mark that cannot be read is kept, since its age is unknown.
        if (layer->getObservationPoint(i, mark) && current - mark.time > maxAge)
            layer->removeObservationPoint(i);
    }
}

// Drops rows, fix and picked objects together, so that no index or flag refers to data already
// gone.
bool ObservationModel::reset()
{
    beginResetModel();
    m_observation = emptyObservation();
    m_loggedPositionFound = false;
    m_objectsUnderCursor.clear();
    emit objectsUnderCursorChanged();
    setIsCalculated(false);
    endResetModel();
    // The rows are empty by now, so this clears the lines from the chart.
    sendLopsToSdk();
    // -1 means that no calculation type is chosen.
    setCalculationType(-1);
    return true;
}

// Writes the observation with all its lines as one record. isApplied is only noted in the record:
// this method does not set the position, apply does.
bool ObservationModel::saveToLogbook(bool isApplied) const
{
    const auto logBook = lookup::logBook("logbook is nullptr");
    if (!logBook)
        return false;
    const auto sdk = lookup::sdkManager("sdk is nullptr");
    if (!sdk)
        return false;
    // Also guards the back() below, which must not be called on an empty list.
    if (m_observation.lops.empty()) {
        LOG_E << "no lines of position to write";
        return false;
    }
    LogRecordManualObservation record;
    // The record takes the time of the last row, converted from seconds to milliseconds.
    record.time = m_observation.lops.back().time * 1000;
    const QDateTime current = QDateTime::currentDateTime();
    // The zone's standard offset without daylight saving, in minutes: 7200 s becomes 120.
    record.utcOffset = QTimeZone::systemTimeZone().standardTimeOffset(current) / 60;
    record.id = 0;
    record.lat = m_observation.latitude;
    record.lon = m_observation.longitude;
    record.modeIndicator = m_observation.modeIndicator;
    record.hdop = m_observation.hdop;
    record.cog = m_observation.cog;
    record.sog = m_observation.sog;
    record.hdg = m_observation.heading;
    record.stw = m_observation.stw;
    record.observedLat = m_observation.fixLatitude;
    record.observedLon = m_observation.fixLongitude;
    // The "not computed" marks stay in place unless the comparison below succeeds, so a reader can
    // tell a missing difference from one of 0.
    record.misclosureDistance = kNotComputed;
    record.misclosureBearing = kNotComputed;
    // Without a logged position there is nothing to measure the fix against.
    double distance = 0.0, azimuth = 0.0, back = 0.0;
    if (m_loggedPositionFound &&
        sdk->inverseGreatCircle(distance, azimuth, back, m_observation.latitude, m_observation.longitude,
                                m_observation.fixLatitude, m_observation.fixLongitude)) {
        record.misclosureDistance = distance;
        record.misclosureBearing = azimuth;
    }
    // One type holds for the whole observation, so each line is written with the same letter.
    const int32_t type = lineType(m_calculationType);
    for (const LopPoint& lop : m_observation.lops) {
        PositionLine line;
        line.sensorName = lop.sensorName.toStdString();
        line.time = lop.time * 1000;
        line.type = type;
        // Only the measurements that the type uses are written. Type 'B' keeps the bearing and
        // marks the distance as not computed, 'D' does the reverse, 'A' keeps both and '0'
        // neither.
        line.bearing = type == 'B' || type == 'A' ? static_cast<double>(lop.bearing) : kNotComputed;
        line.distance = type == 'D' || type == 'A' ? static_cast<double>(lop.distance) : kNotComputed;
        line.enc = lop.encInfo.toStdString();
        line.mark = lop.name.toStdString();
        line.markLat = lop.latitude;
        line.markLon = lop.longitude;
        record.lops.push_back(std::move(line));
    }
    record.applied = isApplied;
    uint64_t out = 0;
    if (!logBook->writeManualObservation(record, out)) {
        LOG_E << "failed to write LogRecordManualObservation";
        return false;
    }
    return true;
}

}  // namespace korvel::ecs::gui

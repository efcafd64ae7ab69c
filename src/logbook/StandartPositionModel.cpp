/*
 * Presents the ship's recorded track as a table, draws it on the chart and measures its length.
 * Refreshing, drawing and measuring each prepare on the GUI thread what they need, then leave the
 * slow part to a worker. Drawing reads the track again from the logbook for the time span of the
 * rows, while measuring works on the list already held. The switch for time marks shares the map
 * of column switches but also has a flag of its own, which the drawing copies.
 */
#include "logbook/StandartPositionModel.h"

#include <algorithm>
#include <cmath>

#include "core/Log.h"
#include "core/Lookup.h"
#include "core/utils/DirectionText.h"
#include "core/utils/EcsUtils.h"
#include "core/utils/HandOver.h"
#include "korvel/logbook/ILogbookPlugin.h"
#include "logbook/LogbookTexts.h"
#include "sdk/CustomLayers.h"
#include "sdk/ISDKScene.h"
#include "sdk/ISdkManager.h"
#include "settings/CommonData.h"

namespace korvel::ecs::gui {

namespace {

using settings::CommonData;

// Speeds are recorded in metres per second and shown in knots: 5 m/s becomes 9.72 and reads "9.7".
constexpr double kKnotsPerMetrePerSecond = 1.944;

const char* const kSwitches[] = {"cbNavMode",       "cbHDOP",    "cbCOG", "cbSOG", "cbHDG", "cbBladeRotation",
                                 "cbBladeReversal", "cbRotRole", "cbDpt", "cbRms", "cbStw"};
// Stored along with the column switches but absent from the defaults above, so when the map has no
// such entry the marks start off.
const QString kTimeMarks = QStringLiteral("cbTimeMarks");

// Half a position is no point. Both the distance and the highlighting use this test, so they skip
// the same records.
bool positioned(const LogRecordTrack& r)
{
    return r.lat.has_value() && r.lon.has_value();
}

// The unit is added only to a real value: 12.34 with a degree sign reads "12.3°", a missing value
// plain "N/D".
QString oneDecimal(const std::optional<double>& value, const QString& unit = {})
{
    return value ? QString::number(*value, 'f', 1) + unit : StandartPositionModel::tr("N/D");
}

// Unlike oneDecimal(), this also turns NaN and infinity into "N/D", before the value reaches the
// direction formatter.
QString trackDirection(const std::optional<double>& degrees, const QString& unit = {})
{
    return degrees && std::isfinite(*degrees) ? direction::text(*degrees, 1) + unit : StandartPositionModel::tr("N/D");
}

// Converts optionals of other number types so that oneDecimal() can take them; an empty one stays
// empty rather than becoming zero.
template<class T> std::optional<double> wide(const std::optional<T>& value)
{
    return value ? std::optional<double>(*value) : std::nullopt;
}

// A missing speed is the number -1, not the "N/D" text of the other values, so whoever reads the
// speed roles has to check for it.
QVariant speed(const std::optional<double>& metresPerSecond)
{
    if (!metresPerSecond)
        return -1;
    return QString::number(*metresPerSecond * kKnotsPerMetrePerSecond, 'f', 1);
}

}  // namespace

StandartPositionModel::StandartPositionModel(QObject* parent) : RecordTable(parent)
{
    QVariantMap defaults;
    for (const char* key : kSwitches)
        defaults.insert(QString::fromLatin1(key), true);
    m_columns = logbookText::columnSwitches(CommonData::LOGBOOK_STDPOS_COLUMNS_VISIBLE, defaults);
    // A copy of the switch in an atomic of its own, so reading it needs no lookup in the map.
    m_timeMarks = m_columns.value(kTimeMarks).toBool();
}

int StandartPositionModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : kColumns;
}

QHash<int, QByteArray> StandartPositionModel::roleNames() const
{
    return {{DateRole, "dateRole"},
            {IdRole, "idRole"},
            {TimeRole, "timeRole"},
            {TimeZoneRole, "timeZoneRole"},
            {LatRole, "latRole"},
            {LonRole, "lonRole"},
            {NavModeRole, "navModeRole"},
            {HdopRole, "hdopRole"},
            {CogRole, "cogRole"},
            {SpeedRole, "speedRole"},
            {StwRole, "stwRole"},
            {HdgRole, "hdgRole"},
            {BladeRotationRole, "bladeRotationRole"},
            {BladeReversalRole, "bladeReversalRole"},
            {RotRole, "rotRole"},
            {DptRole, "dptRole"},
            {RmsRole, "rmsRole"},
            {CrcRole, "crcRole"}};
}

QString StandartPositionModel::modeText(const std::optional<int32_t>& mode)
{
    return logbookText::gnssMode(mode, tr("Estimated"));
}

QString StandartPositionModel::zoneText(int32_t minutes)
{
    return logbookText::zone(minutes);
}

QVariant StandartPositionModel::data(const QModelIndex& index, int role) const
{
    LogRecordTrack r;
    if (!record(index, r))
        return {};
    switch (role) {
    case DateRole: return logbookText::localTime(r.time, QStringLiteral("dd/MM/yyyy"));
    case IdRole: return QString::number(r.id);
    case TimeRole: return logbookText::localTime(r.time, QStringLiteral("hh:mm:ss"));
    case TimeZoneRole: return zoneText(r.utcOffset);
    case LatRole: return r.lat ? ecsUtils::latToStr(*r.lat) : tr("N/D");
    case LonRole: return r.lon ? ecsUtils::lonToStr(*r.lon) : tr("N/D");
    case NavModeRole: return modeText(r.modeIndicator);
    case HdopRole: return oneDecimal(r.hdop);
    case CogRole: return trackDirection(r.cog);
    case SpeedRole: return speed(r.sog);
    case StwRole: return speed(r.stw);
    case HdgRole: return trackDirection(r.hdg, QStringLiteral("°"));
    case BladeRotationRole: return oneDecimal(wide(r.bladeRotation));
    case BladeReversalRole: return oneDecimal(wide(r.bladeReversal), QStringLiteral("°"));
    case RotRole: return oneDecimal(r.rot);
    case DptRole: return oneDecimal(r.depth);
    case RmsRole: return oneDecimal(r.rms);
    case CrcRole: return tr("N/D");
    default: return {};
    }
}

Workers::Work StandartPositionModel::refreshWork()
{
    // The track table says the same whether the logbook is missing or closed.
    return queryWork("External logbook is nullptr", [](ILogBook& book, const Window& window, Rows& rows) {
        // Required by the call and not used here. A failed select is logged, and the table then
        // takes whatever rows holds.
        uint64_t unused = 0;
        if (!book.getTrack(window.from, window.to, window.interval, 1, rows, unused))
            LOG_E << "select failed";
    });
}

std::function<void(bool)> StandartPositionModel::showWork()
{
    // The chart's scene is found on the GUI thread, where its items live; the engine takes the
    // layer calls from the worker.
    QString missing;
    // A text left in missing means there is no scene to use; the worker checks it before it
    // touches the pointer.
    ISDKScene* scene = mainChartScene(missing);

    // The span of the table, whichever order the host delivered it in.
    const auto list = rows();
    // Only the first and last rows are compared, which is enough for a list sorted either way:
    // rows running from time 500 down to 100 give start 100 and end 500. For an empty list both
    // stay 0 and are not used, since the track is then not read.
    int64_t start = 0;
    int64_t end = 0;
    if (!list->empty()) {
        start = std::min(list->front().time, list->back().time);
        end = std::max(list->front().time, list->back().time);
    }
    // Copied here, so a switch changed while the worker runs affects the next drawing and not this
    // one.
    const bool labels = m_timeMarks;
    return [window = m_window, missing, scene, empty = list->empty(), start, end, labels](bool show) {
        if (!lookup::sdkManager(lookup::quiet)) {
            LOG_E << "SDK is nullptr";
            return;
        }
        // Nothing to draw on: the track is not read for nothing.
        if (!missing.isEmpty()) {
            LOG_E << missing;
            return;
        }
        // Stays empty when hiding or when the table has no rows; the layer is then handed an empty
        // track.
        std::vector<LogRecordTrack> track;
        if (show && !empty) {
            auto logBook = lookup::logBook(lookup::quiet);
            if (!logBook) {
                LOG_E << "External logbook is nullptr";
                return;
            }
            uint64_t unused = 0;
            // Leaves before the layer is touched, so a failed read does not replace what is drawn.
            if (!logBook->getTrack(start, end, 1, 1, track, unused))
                return;
        }
        ILayer* layer = scene->getLayer(4);
        if (!layer) {
            LOG_E << "layer is nullptr";
            return;
        }
        // The scene returns a general layer, and setTrack() belongs to the logbook track layer, so
        // the kind is checked before use.
        auto* trackLayer = dynamic_cast<ILogbookTrackLayer*>(layer);
        if (!trackLayer) {
            LOG_E << "track layer is nullptr";
            return;
        }
        // If the layer does not accept the track, the window is marked as showing nothing, and a
        // later change of the time marks will not try to redraw.
        if (!trackLayer->setTrack(track, labels))
            window->objectsVisible = false;
    };
}

void StandartPositionModel::setVisibilityColumn(QString columnName, bool visible)
{
    if (columnName == kTimeMarks) {
        // Set before setObjectsVisibility(), so that a drawing prepared from there copies the new
        // value.
        m_timeMarks = visible;
        if (m_window->objectsVisible)
            setObjectsVisibility(visible);
    }
    m_columns.insert(columnName, visible);
    emit visibilityColumnsChanged();
    if (CommonData* common = logbookText::commonData())
        common->setCommonData(CommonData::LOGBOOK_STDPOS_COLUMNS_VISIBLE, m_columns);
}

// Adds up the great-circle legs between neighbouring rows on the thread pool and reports the sum
// through trackDistanceCalculated(). The task holds the list it was given, so a refresh in the
// meantime does not disturb it.
bool StandartPositionModel::calculateTrackDistance()
{
    auto sdk = lookup::sdkManager("sdk is nullptr");
    if (!sdk)
        return true;
    startWorker(PoolTask, nullptr, [this, sdk, list = rows()]() -> Workers::Step {
        double sum = 0.0;
        // Written as i + 1 < size because size - 1 would wrap round to a huge number for an empty
        // list. A single row gives no leg and a sum of 0.
        for (size_t i = 0; i + 1 < list->size(); ++i) {
            const LogRecordTrack& a = (*list)[i];
            const LogRecordTrack& b = (*list)[i + 1];
            // A row without a position drops the leg before it and the leg after it: with A, none,
            // C nothing is added, and A to C is not joined up.
            if (!positioned(a) || !positioned(b))
                continue;
            double nm = 0.0;
            double azimuth1 = 0.0;
            double azimuth2 = 0.0;
            // A leg that cannot be computed adds nothing. The azimuths are outputs the call
            // insists on and are not needed for the sum.
            if (sdk->inverseGreatCircle(nm, azimuth1, azimuth2, *a.lat, *a.lon, *b.lat, *b.lon))
                sum += nm;
        }
        // Told after busy has fallen: queued behind the end of this task.
        return [this, sum] { postTo(this, [this, sum] { emit trackDistanceCalculated(sum); }); };
    });
    return true;
}

// Translates a count of positioned records into a table row. If row 1 of three has no position,
// index 1 means row 2. An index beyond the last positioned record selects nothing.
void StandartPositionModel::highlightTrackPoint(const uint64_t& index)
{
    const auto list = rows();
    uint64_t seen = 0;
    for (size_t row = 0; row < list->size(); ++row) {
        if (!positioned((*list)[row]))
            continue;
        if (seen++ == index) {
            // The table may expose only part of its list, so the row is exposed before it is
            // selected.
            exposeUpTo(static_cast<int>(row));
            emit selectRow(static_cast<int>(row));
            return;
        }
    }
}

}  // namespace korvel::ecs::gui

/*
 * Shows manual observations as table rows, lists the position lines of a chosen row and draws the
 * observations on the chart. refreshWork fills the rows through the base table's query; data words
 * one record for each role. loadLOPs hands a row's lines to m_lops, which is emptied again when
 * the rows are replaced. showWork converts the held rows with toObservation and gives them to the
 * chart's observation layer.
 */
#include "logbook/ObservationsModel.h"

#include <limits>

#include "core/Log.h"
#include "core/utils/EcsUtils.h"
#include "logbook/LOPsModel.h"
#include "logbook/LogbookTexts.h"
#include "sdk/CustomLayers.h"
#include "sdk/ISDKScene.h"

namespace korvel::ecs::gui {

namespace {

// The host's "not set": the smallest positive normal double.
bool observationSet(double value)
{
    // An exact comparison, so the value must arrive unrounded. Zero counts as set: a latitude of
    // 0.0 is the equator, not a missing position.
    return value != std::numeric_limits<double>::min();
}

QVariant numberOrMinusOne(const std::optional<double>& value)
{
    // Tests presence, not value, so a recorded 0 stays 0 and only an absent number becomes -1.
    return value ? QVariant(*value) : QVariant(-1);
}

LopPoint toLopPoint(const PositionLine& line)
{
    LopPoint point;
    point.latitude = line.markLat;
    point.longitude = line.markLon;
    point.name = QString::fromStdString(line.mark);
    // A line without a distance is drawn at a fixed length.
    point.distance = line.distance == 0.0 ? 20.0f : static_cast<float>(line.distance);
    point.bearing = static_cast<float>(line.bearing);
    // Milliseconds to whole seconds, rounded down on both sides of the epoch: 1500 gives 1, -1
    // gives -1 and -1500 gives -2. Plain division would turn -1 into 0.
    point.time = line.time >= 0 ? line.time / 1000 : -((-line.time + 999) / 1000);
    point.kind = -1;
    point.sensorName = QString();
    point.sensorId = QString();
    return point;
}

}  // namespace

// The lines model is a QObject child of this one and is deleted with it.
ObservationsModel::ObservationsModel(QObject* parent) : RecordTable(parent), m_lops(new LOPsModel(this)) {}

int ObservationsModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : kColumns;
}

QHash<int, QByteArray> ObservationsModel::roleNames() const
{
    return {{DateRole, "dateRole"},
            {TimeRole, "timeRole"},
            {TimeZoneRole, "timeZoneRole"},
            {LatRole, "latRole"},
            {LonRole, "lonRole"},
            {ModeIndicatorRole, "modeIndicatorRole"},
            {HdopRole, "hdopRole"},
            {CogRole, "cogRole"},
            {SogRole, "sogRole"},
            {HdgRole, "hdgRole"},
            {StwRole, "stwRole"},
            {EncRole, "encRole"},
            {ObservedLatRole, "observedLatRole"},
            {ObservedLonRole, "observedLonRole"},
            {DiscrepancyRole, "discrepancyRole"},
            {ApplyStatusRole, "applyStatusRole"}};
}

QVariant ObservationsModel::data(const QModelIndex& index, int role) const
{
    // Works on a copy of the record, so the formatting below does not depend on the row staying in
    // the table.
    LogRecordManualObservation r;
    if (!record(index, r))
        return {};
    switch (role) {
    case DateRole: return logbookText::localTime(r.time, QStringLiteral("dd/MM/yyyy"));
    case TimeRole: return logbookText::localTime(r.time, QStringLiteral("hh:mm:ss"));
    case TimeZoneRole: return logbookText::zone(r.utcOffset);
    case LatRole: return ecsUtils::latToStr(r.lat);
    case LonRole: return ecsUtils::lonToStr(r.lon);
    case ModeIndicatorRole: return logbookText::gnssMode(r.modeIndicator, tr("Estimated mode"));
    case HdopRole: return r.hdop ? QVariant(*r.hdop) : QVariant(tr("N/D"));
    case CogRole: return numberOrMinusOne(r.cog);
    case SogRole: return numberOrMinusOne(r.sog);
    case HdgRole: return numberOrMinusOne(r.hdg);
    case StwRole: return numberOrMinusOne(r.stw);
    case EncRole: return r.enc.empty() ? tr("N/D") : QString::fromStdString(r.enc);
    case ObservedLatRole: return observationSet(r.observedLat) ? ecsUtils::latToStr(r.observedLat) : tr("N/D");
    case ObservedLonRole: return observationSet(r.observedLon) ? ecsUtils::lonToStr(r.observedLon) : tr("N/D");
    case DiscrepancyRole:
        // A list of two, bearing then distance. Each falls back to -1 by itself, so the positions
        // stay fixed when only one is set.
        return QVariantList{observationSet(r.misclosureBearing) ? QVariant(r.misclosureBearing) : QVariant(-1),
                            observationSet(r.misclosureDistance) ? QVariant(r.misclosureDistance) : QVariant(-1)};
    case ApplyStatusRole: return r.applied ? tr("Accepted") : tr("Not accepted");
    default: return {};
    }
}

Workers::Work ObservationsModel::refreshWork()
{
    return queryWork("Logbook database is not open", [](ILogBook& book, const Window& window, Rows& rows) {
        uint64_t unused = 0;
        book.getObservations(window.from, window.to, window.interval, 1, rows, unused);
    });
}

void ObservationsModel::tookRows()
{
    // The lines shown belonged to the list just replaced.
    m_lops->setLOPs({});
}

// Returns false for a row outside the table and leaves the lines shown as they are. A record
// without lines returns true and empties them.
bool ObservationsModel::loadLOPs(int row)
{
    // Bounds check and access use the same held list, so a refresh in between cannot make the row
    // invalid.
    const auto list = rows();
    if (row < 0 || static_cast<size_t>(row) >= list->size() || !m_lops)
        return false;
    m_lops->setLOPs((*list)[static_cast<size_t>(row)].lops);
    return true;
}

// Goes through takeRows with an empty list, the same way new rows come in, instead of emptying the
// held list, which a show in progress may still be reading.
void ObservationsModel::clear()
{
    takeRows(std::make_shared<Rows>());
}

// Carries over only the position lines and the observed position. The other fields get fixed
// values, so `applied` is false here even for an accepted record.
Observation ObservationsModel::toObservation(const LogRecordManualObservation& record)
{
    Observation o;
    o.time = 0;
    for (const PositionLine& line : record.lops)
        o.lops.push_back(toLopPoint(line));
    o.latitude = 0;
    o.longitude = 0;
    o.modeIndicator = '0';
    o.fixLatitude = record.observedLat;
    o.fixLongitude = record.observedLon;
    o.distance = 0;
    o.bearing = 0;
    o.applied = false;
    return o;
}

std::function<void(bool)> ObservationsModel::showWork()
{
    // The chart's scene is found on the GUI thread, where its items live; the engine takes the
    // layer call from the worker.
    QString missing;
    ISDKScene* scene = mainChartScene(missing);
    // The rows are captured now, so a refresh before the work runs does not change what it draws.
    return [missing, scene, list = rows()](bool show) {
        // `missing` has text when the scene was not found; the return keeps `scene` from being
        // used in that case.
        if (!missing.isEmpty()) {
            LOG_E << missing;
            return;
        }
        // Null when the scene has no such layer or the layer lacks this interface; nothing is
        // drawn then.
        auto* layer = dynamic_cast<IObservationLayer*>(scene->getLayer(CLT_Observation));
        if (!layer)
            return;
        std::vector<Observation> drawn;
        if (show) {
            drawn.reserve(list->size());
            for (const LogRecordManualObservation& r : *list)
                drawn.push_back(toObservation(r));
        }
        // With `show` false the vector is still empty, and handing it over replaces the
        // observations set before with none.
        layer->setObservations(drawn);
    };
}

}  // namespace korvel::ecs::gui

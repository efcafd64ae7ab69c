/*
 * Keeps a short list of position markers in step across a database, a Qt table model and the chart
 * layers. Edits by row or by marker number go through the database before the list changes, except
 * for a dragged marker, which changes the list first. sendMarkersToSdk() is the common way out: it
 * recomputes the figures from own ship's position and hands the whole list to both scenes.
 * initialize() has to run for the first drawing and to follow own ship's movement.
 */
#include "userobjects/MarkersModel.h"

#include <algorithm>
#include <cmath>

#include "core/GuiRoot.h"
#include "core/Log.h"
#include "core/Lookup.h"
#include "core/utils/DirectionText.h"
#include "core/utils/EcsUtils.h"
#include "sdk/CustomLayers.h"
#include "sdk/ISDKScene.h"
#include "sdk/ISdkManager.h"
#include "sensors/OwnShip.h"
#include "userobjects/GuiLinks.h"

namespace korvel::ecs::gui {

namespace {

QString bearingText(double degrees)
{
    return direction::text(degrees, 2) + QStringLiteral("°");
}

// Relative comparison: the two may differ by one part in 10^12 of the smaller, about 4.5e-11
// degrees at 45. Zero therefore equals only an exact zero, and NaN equals nothing.
bool sameValue(double a, double b)
{
    return std::abs(a - b) * 1e12 <= std::min(std::abs(a), std::abs(b));
}

// "DD°MM.mmm'H" after the row editors: degrees and minutes, S and W negative, at most `limit`.
// Minutes of 60 or more, or a text that does not read, give false.
bool parseCoordinate(const QString& text, double limit, QChar negative, double& value)
{
    if (text.size() < 2)
        return false;
    const QChar hemisphere = text.back();
    // The last two characters, minute mark and hemisphere letter, are cut off before the split:
    // "55°30.500'S" leaves "55" and "30.500".
    const QStringList parts = text.left(text.size() - 2).split(QStringLiteral("°"));
    if (parts.size() != 2)
        return false;
    bool degreesOk = false;
    bool minutesOk = false;
    const double degrees = parts[0].toDouble(&degreesOk);
    const double minutes = parts[1].toDouble(&minutesOk);
    if (!degreesOk || !minutesOk || !std::isfinite(degrees) || !(minutes >= 0 && minutes < 60))
        return false;
    // The cap comes before the sign, so both hemispheres stop at the same size: 55°30.500' S gives
    // -55.508333, 90°30' S gives -90. `value` is written only on success.
    value = std::min(degrees + minutes / 60.0, limit);
    if (hemisphere == negative)
        value = -value;
    return true;
}

}  // namespace

MarkersModel::MarkersModel(QObject* parent) : QAbstractTableModel(parent)
{
    const auto database = lookup::markersDatabase("markersDB is nullptr");
    if (database && !database->getAllMarkers(m_markers))
        LOG_E << "Getting all markers error";
}

int MarkersModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_markers.size());
}

int MarkersModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : 7;
}

QVariant MarkersModel::data(const QModelIndex& index, int role) const
{
    // An index kept by a view can outlive its row, and isValid() does not compare it with the
    // list, so the row is checked before the vector is read. The column plays no part: the role
    // alone picks the value.
    if (!index.isValid() || index.row() < 0 || index.row() >= rowCount())
        return {};
    const Marker& marker = m_markers[static_cast<size_t>(index.row())];
    switch (role) {
    case IndexRole: return marker.index;
    case LatRole: return ecsUtils::latToStr(marker.position.latitude());
    case LonRole: return ecsUtils::lonToStr(marker.position.longitude());
    // Empty text until own ship's position was known, rather than the zeros a new marker starts
    // with. Six significant digits: 1234.5678 reads 1234.57.
    case DistanceRole: return m_computed ? QString::number(marker.distance, 'g', 6) : QString();
    case PelengRole: return m_computed ? bearingText(marker.peleng) : QString();
    case ReversePelengRole: return m_computed ? bearingText(marker.reversePeleng) : QString();
    default: return {};
    }
}

QHash<int, QByteArray> MarkersModel::roleNames() const
{
    return {{IndexRole, "IndexRole"},       {LatRole, "LatRole"},       {LonRole, "LonRole"},
            {DistanceRole, "DistanceRole"}, {PelengRole, "PelengRole"}, {ReversePelengRole, "ReversePelengRole"}};
}

void MarkersModel::initialize()
{
    sendMarkersToSdk();
    // Qt::UniqueConnection keeps a repeated call from connecting twice, which would redraw twice
    // per position. Without own ship at this moment nothing is connected, and a later call can
    // make up for it.
    if (vessel::OwnShip* ownShip = lookup::ownShip(lookup::quiet))
        connect(ownShip, &vessel::OwnShip::positionChanged, this, &MarkersModel::onOwnshipPositionChanged,
                Qt::UniqueConnection);
}

void MarkersModel::onOwnshipPositionChanged(double, double)
{
    sendMarkersToSdk();
}

void MarkersModel::sendMarkersToSdk()
{
    vessel::OwnShip* ownShip = lookup::ownShip("ownship is nullptr");
    if (!ownShip)
        return;
    const QGeoCoordinate position = ownShip->position();
    // Done before the GUI lookup, so the table gets its new figures even when there is no GUI to
    // draw on.
    calculateMarkers();
    IGuiRoot* gui = lookup::guiRoot("gui is nullptr");
    if (!gui)
        return;
    for (const char* name : {"main", "overview"}) {
        auto* scene = dynamic_cast<IScene*>(gui->getScene(QString::fromLatin1(name), IGuiRoot::kMainWindow));
        if (!scene)
            continue;
        ISDKScene* sdkScene = scene->sdkScene();
        if (!sdkScene) {
            LOG_E << "sdk scene is nullptr";
            continue;
        }
        auto* layer = dynamic_cast<IMarkersLayer*>(sdkScene->getLayer(CLT_Markers));
        if (!layer) {
            LOG_E << "markers layer is nullptr";
            continue;
        }
        layer->setMarkers(position, m_markers);
    }
}

void MarkersModel::calculateMarkers()
{
    const auto sdk = lookup::sdkManager("sdk is nullptr");
    vessel::OwnShip* ownShip = lookup::ownShip("ownship is nullptr");
    if (!sdk || !ownShip)
        return;
    // Without a position there is nothing to measure from: the table shows no stale figures.
    const bool known = ownShip->position().isValid();
    if (known) {
        for (Marker& marker : m_markers) {
            double distance = 0, bearing = 0, back = 0;
            if (vessel::bearingDistanceFromOwnShip(marker.position, bearing, distance, &back)) {
                marker.distance = distance;
                marker.peleng = bearing;
                marker.reversePeleng = back;
            }
        }
    }
    // Set before dataChanged goes out, because views answer it by calling data(), which reads this
    // flag.
    m_computed = known;
    // An empty list has no first or last index to name, so no signal is sent.
    if (!m_markers.empty())
        emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
}

void MarkersModel::createMarker(const QGeoCoordinate& coords)
{
    if (rowCount() >= kMaxMarkers)
        return;
    // The lowest unused number is taken: with 1, 2 and 4 in use the new marker gets 3. Fewer than
    // four markers are present here, so the search ends at 4 at the latest.
    int free = 1;
    while (rowOf(free) >= 0)
        ++free;
    const Marker marker{free, coords, 0, 0, 0};
    const auto database = lookup::markersDatabase("markersDB is nullptr");
    if (!database)
        return;
    if (!database->insertMarker(marker)) {
        LOG_E << "Inserting marker error";
        return;
    }
    // A reused number can land in the middle after the sort and shift later rows, so the model is
    // reset instead of announcing one appended row.
    beginResetModel();
    m_markers.push_back(marker);
    std::sort(m_markers.begin(), m_markers.end(), [](const Marker& a, const Marker& b) { return a.index < b.index; });
    sendMarkersToSdk();
    endResetModel();
}

void MarkersModel::placeMarkerInCenter()
{
    ISDKScene* scene =
        engineSceneOf(QStringLiteral("main"), {"gui is nullptr", "main scene is nullptr", "sdk scene is nullptr"});
    if (!scene)
        return;
    QGeoCoordinate centre;
    if (!scene->getCenter(centre)) {
        LOG_E << "failed to get coordinates";
        return;
    }
    createMarker(centre);
}

void MarkersModel::btnMarkerDeleteClicked(int row)
{
    if (row < 0 || row >= rowCount()) {
        LOG_E << "row is larger than markers size";
        return;
    }
    removeRow(row);
}

void MarkersModel::deleteMarker(int id)
{
    const int row = rowOf(id);
    if (row >= 0)
        removeRow(row);
}

// Expects a valid row, which both callers check. The marker leaves the database first, so a failed
// removal keeps it in the list.
void MarkersModel::removeRow(int row)
{
    const auto database = lookup::markersDatabase("markersDB is nullptr");
    if (!database)
        return;
    const int id = m_markers[static_cast<size_t>(row)].index;
    if (!database->removeMarker(id)) {
        LOG_E << "Removing marker " << id << " error";
        return;
    }
    beginResetModel();
    m_markers.erase(m_markers.begin() + row);
    endResetModel();
    sendMarkersToSdk();
}

void MarkersModel::updateMarkerPosition(int id, const QGeoCoordinate& coords)
{
    const int row = rowOf(id);
    if (row < 0)
        return;
    Marker& marker = m_markers[static_cast<size_t>(row)];
    marker.position = coords;
    const auto database = lookup::markersDatabase("markersDB is nullptr");
    if (!database)
        return;
    if (!database->updateMarker(marker))
        LOG_E << "Updating marker " << id << " error";
    calculateMarkers();
}

void MarkersModel::setMarkerLatitude(int row, const QString& latitude)
{
    setCoordinate(row, latitude, true);
}

void MarkersModel::setMarkerLongitude(int row, const QString& longitude)
{
    setCoordinate(row, longitude, false);
}

void MarkersModel::setCoordinate(int row, const QString& text, bool latitude)
{
    double value = 0;
    if (!parseCoordinate(text, latitude ? 90.0 : 180.0, latitude ? QLatin1Char('S') : QLatin1Char('W'), value))
        return;
    if (row < 0 || row >= rowCount())
        return;
    // Edited as a copy, so a database failure leaves the listed marker untouched.
    Marker changed = m_markers[static_cast<size_t>(row)];
    const double current = latitude ? changed.position.latitude() : changed.position.longitude();
    if (sameValue(value, current))
        return;
    if (latitude)
        changed.position.setLatitude(value);
    else
        changed.position.setLongitude(value);
    const auto database = lookup::markersDatabase("markersDB is nullptr");
    if (!database)
        return;
    if (!database->updateMarker(changed)) {
        LOG_E << "Updating marker " << changed.index << " error";
        return;
    }
    m_markers[static_cast<size_t>(row)] = changed;
    sendMarkersToSdk();
}

void MarkersModel::markerCenterMap(int row)
{
    if (row < 0 || row >= rowCount()) {
        LOG_E << "row is larger than markers size";
        return;
    }
    ISDKScene* scene =
        engineSceneOf(QStringLiteral("main"), {"gui is nullptr", "main scene is nullptr", "sdk scene is nullptr"});
    if (scene && !scene->setCenter(m_markers[static_cast<size_t>(row)].position))
        LOG_E << "setGeoCentr error";
}

void MarkersModel::setBtnPlacePressed(bool pressed)
{
    // Only a real change is signalled, so a two-way binding in QML cannot bounce the value back
    // and forth.
    if (pressed == m_btnPlacePressed)
        return;
    m_btnPlacePressed = pressed;
    emit btnPlacePressedChanged(pressed);
}

void MarkersModel::setBtnReplacePressed(bool pressed)
{
    if (pressed == m_btnReplacePressed)
        return;
    m_btnReplacePressed = pressed;
    emit btnReplacePressedChanged(pressed);
}

// Turns a marker number into its present row, or -1. Rows shift when markers come and go while
// numbers stay, and createMarker() uses -1 to recognise a free number.
int MarkersModel::rowOf(int id) const
{
    for (size_t i = 0; i < m_markers.size(); ++i)
        if (m_markers[i].index == id)
            return static_cast<int>(i);
    return -1;
}

}  // namespace korvel::ecs::gui

/*
 * Turns mouse and touch input into edits of the point list held by the engine's geometry edit
 * layer. The layer is the single store of the points: handlers pick chart objects under the
 * cursor, read from each the index it carries, and change the layer's list at that index. After an
 * edit sendPoints reads the list back and passes it to the owners. A press or touch holds a point
 * in m_draggedPoint until release, and a right click holds one in m_selectedPoint for the delete
 * button. Without the layer, found once in the constructor, editing does nothing.
 */
#include "chart/EditGeometryState.h"

#include <cmath>
#include <limits>

#include <QMouseEvent>
#include <QTouchEvent>

#include "chart/TolvekWindow.h"
#include "core/GuiRoot.h"
#include "core/Log.h"
#include "core/Lookup.h"
#include "sdk/CustomLayers.h"
#include "sdk/IChartObject.h"
#include "sdk/ISDKScene.h"
#include "sdk/IScene.h"
#include "userobjects/CellExtent.h"

namespace korvel::ecs::gui {

namespace {

// 3600 arc seconds times 1000, so one unit is a thousandth of an arc second; 10.5° becomes
// 37800000.
constexpr double kGeoIntPerDegree = 3600000.0;

// The engine's integer position units, kept in double so that products cannot overflow.
std::pair<double, double> geoInt(const QGeoCoordinate& c)
{
    return {std::trunc(c.longitude() * kGeoIntPerDegree), std::trunc(c.latitude() * kGeoIntPerDegree)};
}

// Only Stop ends the loop in editPointsUnder; Skip and Other both just move on to the next object.
enum class Pick { Skip, Stop, Match, Other };

// Whether the object is an edit point; an unreadable kind is passed over, an unreadable class
// ends the search.
Pick editPoint(const IChartObject& object)
{
    int group = 0, featureClass = 0;
    try {
        if (!object.getObjectGroup(group))
            return Pick::Skip;
        if (!object.getFeatureClass(featureClass))
            return Pick::Stop;
    } catch (...) {
        // A throw from either getter ends the search, so a kind that throws is treated more
        // strictly than one that returns false.
        return Pick::Stop;
    }
    return group == IGeometryEditLayer::kEditPointGroup && featureClass == IGeometryEditLayer::kEditPointClass
               ? Pick::Match
               : Pick::Other;
}

// Longitude within a boundary from west to east that may cross 180°.
bool longitudeInside(double longitude, double west, double east)
{
    // With west 170 and east -170 the second form applies: 175 and -175 are inside, 0 is not. Both
    // edges themselves count as outside.
    return west <= east ? west < longitude && longitude < east : longitude > west || longitude < east;
}

}  // namespace

double minDistance(std::pair<double, double> a, std::pair<double, double> b, std::pair<double, double> p)
{
    const double abx = b.first - a.first, aby = b.second - a.second;
    const double apx = p.first - a.first, apy = p.second - a.second;
    const double bpx = p.first - b.first, bpy = p.second - b.second;
    const double length = std::hypot(abx, aby);
    // Tested first because the last line divides by this length.
    if (length == 0.0)
        return std::hypot(apx, apy);
    // A positive dot product at B means P lies beyond B, so B is the nearest point. For A (0,0), B
    // (10,0), P (13,4) it is 30 and the distance is 5.
    if (abx * bpx + aby * bpy > 0)
        return std::hypot(bpx, bpy);
    if (abx * apx + aby * apy < 0)
        return std::hypot(apx, apy);
    // P projects onto the segment, so the cross product over the length gives the perpendicular
    // distance: for P (5,3) and the same A and B, 30 / 10 = 3.
    return std::abs(abx * apy - aby * apx) / length;
}

EditGeometryState::EditGeometryState(QObject* parent)
    : ViewingState(StateType::EditGeometry, QStringLiteral("cursor_cross.png"), parent)
{
    // Each missing link in its own words.
    if (!lookup::guiRoot("gui nullptr"))
        return;
    IScene* scene = lookup::scene(QStringLiteral("main"), "main scene nullptr");
    if (!scene)
        return;
    ISDKScene* sdkScene = scene->sdkScene();
    if (!sdkScene) {
        LOG_E << "sdkScene nullptr";
        return;
    }
    ILayer* layer = sdkScene->getLayer(CLT_GeometryEdit);
    if (!layer) {
        LOG_E << "layer nullptr";
        return;
    }
    m_editLayer = dynamic_cast<IGeometryEditLayer*>(layer);
    if (!m_editLayer)
        LOG_E << "edit layer nullptr";
}

void EditGeometryState::deactivate()
{
    ViewingState::deactivate();
    // The layer's points go when the state is left; what the owners keep is what earlier
    // sendPoints calls gave them.
    if (m_editLayer)
        m_editLayer->clearGeometry();
    disconnect(m_deleteConnection);
    m_deleteConnection = {};
    m_draggedPoint.reset();
    m_selectedPoint.reset();
    if (m_window)
        emit m_window->hideCustomButton();
}

std::vector<std::shared_ptr<IChartObject>> EditGeometryState::editPointsUnder(IScene* scene, const QPointF& position)
{
    ISDKScene* sdkScene = scene ? scene->sdkScene() : nullptr;
    if (!sdkScene) {
        LOG_E << "sdk scene is nullptr";
        return {};
    }
    QGeoCoordinate first, second;
    std::list<std::shared_ptr<IChartObject>> objects;
    if (!createRectangleGeometry(scene, position, first, second) || !sdkScene->getObjectsInRect(first, second, objects))
        return {};
    std::vector<std::shared_ptr<IChartObject>> points;
    for (const auto& object : objects) {
        if (!object)
            continue;
        const Pick pick = editPoint(*object);
        if (pick == Pick::Stop)
            break;
        if (pick == Pick::Match)
            points.push_back(object);
    }
    return points;
}

std::shared_ptr<IChartObject> EditGeometryState::pointUnderCursor(IScene* scene, const QPointF& position)
{
    const auto points = editPointsUnder(scene, position);
    return points.empty() ? nullptr : points.front();
}

void EditGeometryState::processSelector(IScene* scene, const QPointF& position)
{
    if (!m_editLayer)
        return;
    // Cleared before the search, so moving off a point removes its highlight even when nothing new
    // is found.
    m_editLayer->clearSelection();
    for (const auto& point : editPointsUnder(scene, position)) {
        std::vector<QGeoCoordinate> where;
        try {
            if (!point->getGeometryPoints(where) || where.empty())
                continue;
        } catch (...) {
            // A point whose geometry cannot be read is passed over, and the next one in the pick
            // square may be highlighted instead.
            continue;
        }
        m_editLayer->setSelection(where);
        return;
    }
}

bool EditGeometryState::pointIndex(const std::shared_ptr<IChartObject>& point, int& index)
{
    QVariant value;
    try {
        if (!point || !point->getAttributeValue(IGeometryEditLayer::kEditPointIndexAttribute, value))
            return false;
    } catch (...) {
        return false;
    }
    // The index is the first element of a list attribute; an empty list leaves converts false and
    // is refused. Values above the int maximum are refused too, so the cast cannot turn negative
    // and callers need to check only the upper bound.
    const QVariantList list = value.toList();
    bool converts = false;
    const uint first = list.isEmpty() ? 0 : list.first().toUInt(&converts);
    if (!converts || first > static_cast<uint>(std::numeric_limits<int>::max()))
        return false;
    index = static_cast<int>(first);
    return true;
}

void EditGeometryState::moveDragPoint(IScene* scene, const QPointF& position)
{
    int index = 0;
    if (!m_editLayer || !m_draggedPoint || !pointIndex(m_draggedPoint, index))
        return;
    QGeoCoordinate geo;
    if (!scenePosToGeoCoordinate(scene, position, geo))
        return;
    // An index the layer no longer has moves nothing.
    if (index >= static_cast<int>(m_editLayer->getPoints().size()))
        return;
    // Fitted before it is stored, so a drag past a two-point boundary leaves the point on it
    // rather than outside.
    fitPointIntoBoundary(geo);
    m_editLayer->setPointAt(index, geo);
    sendPoints();
    // Picks again after the move, so the highlight is taken from the point's new place.
    processSelector(scene, position);
}

int EditGeometryState::caclNearestPoint(const std::vector<QGeoCoordinate>& points, const QGeoCoordinate& position)
{
    const size_t n = points.size();
    if (n <= 1)
        return 0;
    const auto p = geoInt(position);
    int best = 0;
    double bestDistance = std::numeric_limits<double>::infinity();
    // The modulo adds the closing segment. For points (0,0), (10,0), (10,10) and a click at
    // (10.5,5) the segment distances are about 5.02, 0.5 and 3.89 degrees, so the second wins and
    // the result is 2, between the last two points. If the closing segment wins, the result is n,
    // which appends.
    for (size_t i = 0; i < n; ++i) {
        const double distance = minDistance(geoInt(points[i]), geoInt(points[(i + 1) % n]), p);
        if (distance < bestDistance) {
            bestDistance = distance;
            best = static_cast<int>(i) + 1;
        }
    }
    return best;
}

bool EditGeometryState::isWithinBorder(const QGeoCoordinate& position) const
{
    if (!m_editLayer)
        return false;
    const std::vector<QGeoCoordinate> boundary = m_editLayer->getBoundary();
    // Any boundary without exactly two points counts as not containing the position, whereas
    // fitPointIntoBoundary leaves the position unchanged for the same boundary.
    if (boundary.size() != 2)
        return false;
    const QGeoCoordinate& sw = boundary[0];
    const QGeoCoordinate& ne = boundary[1];
    return sw.latitude() < position.latitude() && position.latitude() < ne.latitude() &&
           longitudeInside(position.longitude(), sw.longitude(), ne.longitude());
}

void EditGeometryState::fitPointIntoBoundary(QGeoCoordinate& position) const
{
    if (!m_editLayer)
        return;
    const std::vector<QGeoCoordinate> boundary = m_editLayer->getBoundary();
    if (boundary.size() != 2)
        return;
    const QGeoCoordinate& sw = boundary[0];
    const QGeoCoordinate& ne = boundary[1];
    fitIntoExtent(position, sw.latitude(), sw.longitude(), ne.latitude(), ne.longitude());
}

void EditGeometryState::sendPoints()
{
    IGuiRoot* gui = lookup::guiRoot("gui nullptr");
    if (!gui || !m_editLayer)
        return;
    const std::vector<QGeoCoordinate> points = m_editLayer->getPoints();
    for (IEditedGeometryOwner* owner : gui->editedGeometryOwners())
        owner->takeEditedGeometry(points);
}

void EditGeometryState::showDeleteButton(IScene* scene, const QPointF& position)
{
    if (!scene || !m_selectedPoint || !m_window)
        return;
    // Dropping the earlier connection first keeps repeated right clicks from stacking up, which
    // would run the deletion several times for one press of the button.
    disconnect(m_deleteConnection);
    m_deleteConnection =
        connect(m_window, &TolvekWindow::customButtonClicked, this, &EditGeometryState::deleteSelectedPoint);
    emit m_window->showCustomButton(position, tr("Delete"));
}

void EditGeometryState::deleteSelectedPoint()
{
    int index = 0;
    if (!m_editLayer || !m_selectedPoint || !pointIndex(m_selectedPoint, index))
        return;
    // An index beyond the layer's list deletes nothing.
    if (index < static_cast<int>(m_editLayer->getPoints().size())) {
        m_editLayer->removePointAt(index);
        sendPoints();
    }
    // The selection ends here even if the index was out of range: it held an index into the list
    // as it was before the removal.
    m_selectedPoint.reset();
    disconnect(m_deleteConnection);
    m_deleteConnection = {};
    if (m_window)
        emit m_window->hideCustomButton();
}

void EditGeometryState::buttonClicked(IScene* scene, Qt::MouseButton button, const QPointF& position)
{
    if (!isMainScene(scene))
        return;
    if (button == Qt::RightButton) {
        m_selectedPoint = pointUnderCursor(scene, position);
        if (m_selectedPoint)
            showDeleteButton(scene, position);
        return;
    }
    if (button != Qt::LeftButton || !m_editLayer)
        return;
    // A click on an existing point adds nothing, so pressing a point to drag it does not put a
    // second one on top.
    if (pointUnderCursor(scene, position))
        return;
    QGeoCoordinate geo;
    if (!scenePosToGeoCoordinate(scene, position, geo))
        return;
    const int type = m_editLayer->getGeometryType();
    const std::vector<QGeoCoordinate> points = m_editLayer->getPoints();
    const int count = static_cast<int>(points.size());
    // No boundary at all lets a point go anywhere; otherwise the click must fall strictly inside
    // it.
    const bool free = m_editLayer->getBoundary().empty() || isWithinBorder(geo);
    switch (type) {
    case IGeometryEditLayer::Point:
        if (free) {
            // This kind holds one point, so a new click replaces the old one.
            if (count > 0)
                m_editLayer->clearGeometry();
            m_editLayer->insertPointAt(0, geo);
        }
        break;
    case IGeometryEditLayer::Line:
    case IGeometryEditLayer::SearchAndRescueArea:
    case IGeometryEditLayer::Area:
        if (free)
            m_editLayer->insertPointAt(count >= 2 ? caclNearestPoint(points, geo) : count, geo);
        break;
    case IGeometryEditLayer::Circle:
        // The first two clicks add the points; later ones move only the second and leave index 0
        // where it is.
        if (count >= 2)
            m_editLayer->setPointAt(1, geo);
        else if (free)
            m_editLayer->insertPointAt(count, geo);
        break;
    default: break;
    }
    // Also reached when the click inserted nothing; the owners then receive the list unchanged.
    sendPoints();
}

void EditGeometryState::onMousePress(IScene* scene, QMouseEvent* event)
{
    ViewingState::onMousePress(scene, event);
    if (scene && event && isMainScene(scene))
        m_draggedPoint = pointUnderCursor(scene, rounded(event->localPos()));
}

void EditGeometryState::onMouseRelease(IScene* scene, QMouseEvent* event)
{
    // Let go before the base handles the release, so nothing it calls from there finds a point
    // still held.
    m_draggedPoint.reset();
    ViewingState::onMouseRelease(scene, event);
}

void EditGeometryState::onMouseMove(IScene* scene, QMouseEvent* event)
{
    if (!event)
        return;
    // While a point is held the base does not see the move at all; without one, or off the main
    // scene, the base handles it as usual.
    if (!isMainScene(scene) || !m_draggedPoint) {
        ViewingState::onMouseMove(scene, event);
        return;
    }
    moveDragPoint(scene, rounded(event->localPos()));
}

void EditGeometryState::buttonDrag(IScene* scene, Qt::MouseButton button, const QPointF& position)
{
    // No scene test is needed to know where the point came from: it is taken only on the main
    // scene, by a press or a touch.
    if (m_draggedPoint && button == Qt::LeftButton) {
        moveDragPoint(scene, position);
        return;
    }
    ViewingState::buttonDrag(scene, button, position);
}

void EditGeometryState::onHoverEvent(IScene* scene, QHoverEvent* event)
{
    if (scene && event && isMainScene(scene))
        processSelector(scene, rounded(event->posF()));
    ViewingState::onHoverEvent(scene, event);
}

void EditGeometryState::onTouchEvent(IScene* scene, QTouchEvent* event)
{
    // The base runs first here, so at TouchEnd it still finds the point held, unlike on a mouse
    // release. This method only highlights, takes and lets go of points; moving one is left to
    // buttonDrag and onMouseMove.
    ViewingState::onTouchEvent(scene, event);
    if (!scene || !event || event->touchPoints().size() != 1 || !isMainScene(scene))
        return;
    const QPointF position = event->touchPoints().first().pos();
    processSelector(scene, position);
    if (event->type() == QEvent::TouchBegin)
        m_draggedPoint = pointUnderCursor(scene, position);
    else if (event->type() == QEvent::TouchEnd)
        m_draggedPoint.reset();
}

}  // namespace korvel::ecs::gui

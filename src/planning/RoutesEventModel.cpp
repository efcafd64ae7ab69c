/*
 * Edits the event marks of one waypoint straight in the route's own data and passes additions,
 * removals and moves on to the route builder. marks() is the gate to that data: it finds the
 * current waypoint's list afresh at each call and returns null without a route or with a waypoint
 * index out of range, and then the table is empty and edits do nothing. Calls that name a mark by
 * id go through rowOf to find its row; calls from the page bring the row itself. setRoute and
 * setWaypointIndex choose what is shown, and both reset the table.
 */
#include "planning/RoutesEventModel.h"

#include <cmath>

#include "core/Log.h"
#include "core/utils/EcsUtils.h"
#include "planning/EditorScene.h"
#include "sdk/IRouteEdit.h"
#include "sdk/ISDKScene.h"

namespace korvel::ecs::gui {

RoutesEventModel::RoutesEventModel(QObject* parent) : QAbstractTableModel(parent) {}

std::vector<RouteEventMark>* RoutesEventModel::marks() const
{
    // The sign is tested before the cast: -1, the starting index, would turn into a huge unsigned
    // number.
    if (!m_route || m_waypointIndex < 0 || static_cast<size_t>(m_waypointIndex) >= m_route->waypoints.size())
        return nullptr;
    return &m_route->waypoints[static_cast<size_t>(m_waypointIndex)].eventMarks;
}

// Rows shift with each removal, so an id is looked up again whenever it is needed. The answer is
// -1 for an id outside the current waypoint, even if another waypoint has it.
int RoutesEventModel::rowOf(uint64_t id) const
{
    const auto* list = marks();
    if (!list)
        return -1;
    for (size_t i = 0; i < list->size(); ++i) {
        if ((*list)[i].id == id)
            return static_cast<int>(i);
    }
    return -1;
}

int RoutesEventModel::rowCount(const QModelIndex& parent) const
{
    const auto* list = marks();
    return parent.isValid() || !list ? 0 : static_cast<int>(list->size());
}

int RoutesEventModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : 6;
}

QVariant RoutesEventModel::data(const QModelIndex& index, int role) const
{
    const auto* list = marks();
    if (!index.isValid() || !list || index.row() < 0 || static_cast<size_t>(index.row()) >= list->size())
        return {};
    const RouteEventMark& mark = (*list)[static_cast<size_t>(index.row())];
    switch (role) {
    case LatRole: return ecsUtils::latToStr(mark.position.latitude());
    case LonRole: return ecsUtils::lonToStr(mark.position.longitude());
    case DescriptionRole: return QString::fromStdWString(mark.description);
    case DistAlarmRole: return mark.warningDistance;
    case TimeAlarmRole: return mark.warningTime;
    default: return {};
    }
}

QHash<int, QByteArray> RoutesEventModel::roleNames() const
{
    return {{LatRole, "latRole"},
            {LonRole, "lonRole"},
            {DescriptionRole, "descriptionRole"},
            {DistAlarmRole, "distAlarmRole"},
            {TimeAlarmRole, "timeAlarmRole"}};
}

void RoutesEventModel::setRoute(std::shared_ptr<IRouteBuilder> builder, std::shared_ptr<Route> route)
{
    // The rows follow the route: a reset keeps views from reading the old route's marks.
    beginResetModel();
    // The waypoint index is left as it was. If the new route is too short for it, marks() returns
    // null and the table shows no rows.
    m_builder = std::move(builder);
    m_route = std::move(route);
    endResetModel();
}

void RoutesEventModel::setWaypointIndex(int index)
{
    if (index == m_waypointIndex)
        return;
    // An index out of range is accepted and empties the table. The signal follows the reset, so a
    // listener that reads the model already sees the new waypoint's rows.
    beginResetModel();
    m_waypointIndex = index;
    endResetModel();
    emit waypointIndexChanged();
}

bool RoutesEventModel::createEventPoint(const QGeoCoordinate& position)
{
    auto* list = marks();
    if (!list)
        return false;
    RouteEventMark mark;
    mark.position = position;
    // The builder is called before the mark joins the list, so an id it writes to mark.id is the
    // one rowOf finds later. Without a builder the mark keeps its default id.
    if (m_builder)
        m_builder->addEventMark(m_waypointIndex, position, mark.id);
    // New marks go to the end: with three marks present, the new one becomes row 3.
    const int row = static_cast<int>(list->size());
    beginInsertRows({}, row, row);
    list->push_back(std::move(mark));
    endInsertRows();
    return true;
}

bool RoutesEventModel::deleteEventPoint(uint64_t id)
{
    const int row = rowOf(id);
    if (row < 0)
        return false;
    if (m_builder)
        m_builder->deleteEventMark(id);
    // The erase has to stand between the begin and end calls, because views adjust their own
    // indexes around it.
    beginRemoveRows({}, row, row);
    marks()->erase(marks()->begin() + row);
    endRemoveRows();
    return true;
}

bool RoutesEventModel::setEventPointPosition(uint64_t id, const QGeoCoordinate& position)
{
    const int row = rowOf(id);
    if (row < 0)
        return false;
    (*marks())[static_cast<size_t>(row)].position = position;
    emit dataChanged(index(row, 0), index(row, 0), {LatRole, LonRole});
    // The route holds the new position before the builder is told, so both agree even if the
    // builder reads the route.
    if (m_builder)
        m_builder->moveEventMark(id, position);
    return true;
}

bool RoutesEventModel::setSelectedEventPoint(uint64_t id)
{
    const int row = rowOf(id);
    if (row < 0)
        return false;
    // Turns the id picked on the chart into the row that the page selects.
    emit selectPoint(row);
    return true;
}

void RoutesEventModel::setRouteEventData(int row, const QString& role, const QVariant& data)
{
    auto* list = marks();
    if (!list || row < 0 || static_cast<size_t>(row) >= list->size())
        return;
    // The page names the field by its role name, such as "latRole". Role codes start above
    // Qt::UserRole, so -1 can only mean an unknown name.
    const int code = roleNames().key(role.toUtf8(), -1);
    if (code < 0)
        return;
    RouteEventMark& mark = (*list)[static_cast<size_t>(row)];
    bool moved = false;
    switch (code) {
    case LatRole:
    case LonRole: {
        // Text that does not parse keeps the old value: a typo must not send the mark to 0°.
        double value = 0.0;
        const bool parsed = code == LatRole ? ecsUtils::parseLatitude(data.toString(), value)
                                            : ecsUtils::parseLongitude(data.toString(), value);
        if (!parsed) {
            LOG_W << "event mark position not understood:" << data.toString();
            return;
        }
        if (code == LatRole)
            mark.position.setLatitude(value);
        else
            mark.position.setLongitude(value);
        moved = true;
        break;
    }
    case DescriptionRole: mark.description = data.toString().toStdWString(); break;
    case DistAlarmRole: {
        bool ok = false;
        const double nm = data.toDouble(&ok);
        // The finite test is needed besides the range: NaN compares false with both limits and
        // would pass them.
        if (!ok || !std::isfinite(nm) || nm < 0.0 || nm > kMaxWarningDistanceNm) {
            LOG_W << "event mark warning distance refused:" << data.toString();
            return;
        }
        mark.warningDistance = nm;
        break;
    }
    case TimeAlarmRole: {
        bool ok = false;
        const double minutes = data.toDouble(&ok);
        if (!ok || !std::isfinite(minutes) || minutes < 0.0 || minutes > kMaxWarningTimeMin) {
            LOG_W << "event mark warning time refused:" << data.toString();
            return;
        }
        // The range check above keeps the value within int32_t. Fractions are cut off, so 12.7
        // minutes is stored as 12.
        mark.warningTime = static_cast<int32_t>(minutes);
        break;
    }
    default: return;
    }
    // Columns follow the order of the roles, so TimeAlarmRole is announced on column 4. The empty
    // role list tells views that every role of that cell may have changed.
    const int column = code - LatRole;
    emit dataChanged(index(row, column), index(row, column), {});
    // Only a new position goes to the builder; description and warning limits are kept in the
    // route alone.
    if (moved && m_builder)
        m_builder->moveEventMark(mark.id, mark.position);
}

void RoutesEventModel::btnCreatePointClicked()
{
    ISDKScene* scene = editorscene::mainSdkScene();
    if (!scene)
        return;
    QGeoCoordinate centre;
    if (!scene->getCenter(centre)) {
        LOG_E << "failed to get coords";
        return;
    }
    // A centre that is not a valid coordinate creates no mark.
    if (centre.isValid())
        createEventPoint(centre);
}

void RoutesEventModel::btnDeletePointsClicked(const QVector<int>& indexes)
{
    const auto* list = marks();
    if (!list)
        return;
    // The ids first: each deletion moves the rows after it.
    std::vector<uint64_t> ids;
    // With ids 7, 8, 9 and indexes {0, 1}, deleting by row would remove 7 and then 9. Rows out of
    // range are skipped.
    for (int row : indexes) {
        if (row >= 0 && static_cast<size_t>(row) < list->size())
            ids.push_back((*list)[static_cast<size_t>(row)].id);
    }
    for (uint64_t id : ids)
        deleteEventPoint(id);
}

void RoutesEventModel::centerOnRouteEvent(int row)
{
    const auto* list = marks();
    if (!list || row < 0 || static_cast<size_t>(row) >= list->size())
        return;
    editorscene::centreMainScene((*list)[static_cast<size_t>(row)].position);
}

}  // namespace korvel::ecs::gui

/*
 * Holds the one route being edited as a table of waypoints and keeps three things in step with it:
 * the edit copy in the route store, the engine's route behind m_builder, and the views. Opening
 * puts a copy under a prefixed uid into the store; Save writes it over its source and drops the
 * copy, Cancel drops it alone. A geometry edit changes m_route, passes the change to the builder,
 * signals the rows, then resets the check status and starts a recalculation. Results come back
 * later from pool tasks, so schedule and check results can be shorter than the waypoints.
 */
#include "planning/RoutesEditModel.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QQuickItem>
#include <QtConcurrent>

#include <algorithm>
#include <cmath>
#include <limits>
#include <set>

#include "core/GuiRoot.h"
#include "core/Log.h"
#include "core/Lookup.h"
#include "core/MessageSink.h"
#include "core/utils/EcsUtils.h"
#include "planning/EditorScene.h"
#include "planning/RouteHazardsModel.h"
#include "planning/RoutesListModel.h"
#include "sdk/IGroundCheckManager.h"
#include "sdk/IRouteEdit.h"
#include "sdk/IRoutesManager.h"
#include "sdk/ISDKScene.h"
#include "sdk/ISdkManager.h"
#include "settings/Settings.h"
#include "settings/VesselSettings.h"

namespace korvel::ecs::gui {

namespace {

using settings::VesselSettings;

constexpr int kSaveFailedSeconds = 10;
constexpr int kEventMarksMode = 7;

QString editText(const std::wstring& value)
{
    return QString::fromStdWString(value);
}

QString timeText(int64_t seconds)
{
    return QDateTime::fromSecsSinceEpoch(seconds, Qt::LocalTime).toString(QStringLiteral("dd.MM.yyyy hh:mm"));
}

// The tolerance is relative, so 0 differs from any other number however small.
bool fuzzyEqual(double a, double b)
{
    return qFuzzyCompare(a, b) || (a == 0.0 && b == 0.0);
}

// Both the same number, or both none.
bool sameNumber(double a, double b)
{
    return a == b || (std::isnan(a) && std::isnan(b));
}

bool samePlace(const QGeoCoordinate& a, const QGeoCoordinate& b)
{
    // A coordinate without an altitude holds NaN there, which is unequal to itself; a plain
    // comparison would find two copies of one place different.
    return sameNumber(a.latitude(), b.latitude()) && sameNumber(a.longitude(), b.longitude()) &&
           sameNumber(a.altitude(), b.altitude());
}

// The number is the waypoint's place in the route, which the order compares: a stored copy may
// hold the numbers from before its last renumbering.
bool sameWaypoint(const Waypoint& a, const Waypoint& b)
{
    if (!samePlace(a.position, b.position) || a.name != b.name || !sameNumber(a.turnRadius, b.turnRadius) ||
        !sameNumber(a.plannedSpeed, b.plannedSpeed) || !sameNumber(a.speedScale, b.speedScale) ||
        !sameNumber(a.reserved7, b.reserved7) || !sameNumber(a.xtdPort, b.xtdPort) ||
        !sameNumber(a.xtdStarboard, b.xtdStarboard) || a.reserved10 != b.reserved10 || a.isStreamUp != b.isStreamUp ||
        a.legGeometry != b.legGeometry || a.stayTime != b.stayTime || a.eventMarks.size() != b.eventMarks.size())
        return false;
    // Equal counts were tested above, so the index is valid in both lists.
    for (size_t i = 0; i < a.eventMarks.size(); ++i) {
        const RouteEventMark& x = a.eventMarks[i];
        const RouteEventMark& y = b.eventMarks[i];
        if (!samePlace(x.position, y.position) || x.description != y.description ||
            !sameNumber(x.warningDistance, y.warningDistance) || x.warningTime != y.warningTime || x.id != y.id)
            return false;
    }
    return true;
}

// What an edit holds: everything of the route but its uid, version and time of change, which a
// Save sets.
bool sameEditContent(const Route& a, const Route& b)
{
    const RouteCheckSettingsParams& x = a.checkSettings;
    const RouteCheckSettingsParams& y = b.checkSettings;
    // A field added to Route has to be added here or in sameWaypoint. setEditRoute drops a copy
    // that compares equal to a stored route, so a forgotten field could cost the user an
    // interrupted edit.
    return a.name == b.name && a.author == b.author && a.createdTime == b.createdTime && a.etd == b.etd &&
           a.checkStatus == b.checkStatus && x.catzoc == y.catzoc && x.minDist == y.minDist &&
           sameNumber(x.skp, y.skp) && x.isBouy == y.isBouy && x.checkSettings == y.checkSettings &&
           std::equal(a.waypoints.begin(), a.waypoints.end(), b.waypoints.begin(), b.waypoints.end(), sameWaypoint);
}

// The pointer comes from the engine: callers keep their shared pointer to it for as long as they
// use the result.
IRoutesManager* routesManagerOf(const std::shared_ptr<ISdkManager>& sdk)
{
    if (!sdk) {
        LOG_E << "sdkManager is nullptr";
        return nullptr;
    }
    IRoutesManager* manager = sdk->routesManager();
    if (!manager)
        LOG_E << "route manager is nullptr";
    return manager;
}

}  // namespace

// With nothrow new a failed allocation leaves a null member, which is why m_events and the hazards
// model are tested before use.
RoutesEditModel::RoutesEditModel(QObject* parent)
    : QAbstractTableModel(parent), m_events(new (std::nothrow) RoutesEventModel(this)),
      m_hazards(new (std::nothrow) RouteHazardsModel(this))
{
}

RoutesEditModel::~RoutesEditModel() = default;

// Has to run before a route can be opened or saved: setEditRoute gives up while m_routes is null.
void RoutesEditModel::initialize()
{
    if (!lookup::guiRoot("gui is nullptr"))
        return;
    m_scene = lookup::sceneItem(QStringLiteral("main"), "main scene is nullptr");
    m_routes = lookup::routes("routes is nullptr");
}

// Table

// A table: cells have no children, as views and the model tester expect.
int RoutesEditModel::rowCount(const QModelIndex& parent) const
{
    return m_route && !parent.isValid() ? static_cast<int>(m_route->waypoints.size()) : 0;
}

int RoutesEditModel::columnCount(const QModelIndex& parent) const
{
    // data does not look at the column; a cell's content is chosen by role.
    return parent.isValid() ? 0 : 12;
}

QVariant RoutesEditModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || !m_route || index.row() < 0 ||
        static_cast<size_t>(index.row()) >= m_route->waypoints.size())
        return {};
    const size_t row = static_cast<size_t>(index.row());
    const auto& wps = m_route->waypoints;
    const Waypoint& wp = wps[row];
    // The last waypoint starts no leg: its distance and bearing are 0 and it shows no departure.
    const bool last = row + 1 == wps.size();
    switch (role) {
    case NameRole: return editText(wp.name);
    case LatRole: return ecsUtils::latToStr(wp.position.latitude());
    case LonRole: return ecsUtils::lonToStr(wp.position.longitude());
    // The radius together with whether it is within the vessel's setting, in one value.
    case TurnRadiusRole: return QVariantList{wp.turnRadius, getTurnRadiusStatus(index.row())};
    case DevPortRole: return wp.xtdPort;
    case DevStarRole: return wp.xtdStarboard;
    case PlannedSpeedRole: return wp.plannedSpeed;
    case LegGeometryRole: return wp.legGeometry;
    // Leg values are worked out from the positions at each call and follow an edit at once, while
    // the times below wait for calculateEditableRoute's task.
    case LegDistRole: return last ? 0.0 : ecsUtils::convertMetersToNm(wp.position.distanceTo(wps[row + 1].position));
    case LegBearRole: return last ? 0.0 : wp.position.azimuthTo(wps[row + 1].position);
    case IndexRole: return index.row() + 1;
    case IsStreamUpRole: return wp.isStreamUp;
    // Row 0 has no arrival. With five waypoints and a schedule that ended after three, rows 3 and
    // 4 show no time.
    case EtaRole: return row == 0 || row >= m_schedule.size() ? noTimeText() : timeText(m_schedule[row].eta);
    case EtdRole: return last || row >= m_schedule.size() ? noTimeText() : timeText(m_schedule[row].etd);
    case StayTimeRole: return wp.stayTime;
    // 0 stands for a row without a result, before a check too.
    case DangerRole: return row < m_checkResults.size() && m_checkResults[row] ? m_checkResults[row]->status : 0;
    default: return {};
    }
}

// wpDataNewValue finds the role of an edit by these names, so changing one breaks edits as well as
// the views bound to it. Some names have no case in data and give an empty value.
QHash<int, QByteArray> RoutesEditModel::roleNames() const
{
    return {{NameRole, "nameRole"},
            {CoordRole, "coordRole"},
            {DataRole, "dataRole"},
            {TimeRole, "timeRole"},
            {TextRole, "textRole"},
            {PosiXRole, "posiXRole"},
            {LatRole, "latRole"},
            {LonRole, "lonRole"},
            {TurnRadiusRole, "turnRadiusRole"},
            {DevPortRole, "devPortRole"},
            {DevStarRole, "devStarRole"},
            {PlannedSpeedRole, "plannedSpeedRole"},
            {LegGeometryRole, "legGeometryRole"},
            {LegDistRole, "legDistRole"},
            {LegBearRole, "legBearRole"},
            {ArrivalTimeRole, "arrivalTimeRole"},
            {IndexRole, "indexRole"},
            {MinDepthRole, "minDepthRole"},
            {IsStreamUpRole, "isStreamUpRole"},
            {EtaRole, "EtaRole"},
            {EtdRole, "EtdRole"},
            {StayTimeRole, "StayTimeRole"},
            {DangerRole, "dangerRole"}};
}

void RoutesEditModel::signalAllRows(const QVector<int>& roles)
{
    const int rows = rowCount();
    if (rows > 0)
        emit dataChanged(index(0, 0), index(rows - 1, 0), roles);
}

// Busy

void RoutesEditModel::startBusy()
{
    // fetch_add returns the count before the call. With two tasks overlapping the count goes 0, 1,
    // 2, 1, 0, and the flag changes at the first start and the last finish.
    if (m_busyCount.fetch_add(1) == 0)
        setBusy(true);
}

void RoutesEditModel::finishBusy()
{
    if (m_busyCount.fetch_sub(1) == 1)
        setBusy(false);
}

void RoutesEditModel::setBusy(bool busy)
{
    if (m_isBusy == busy)
        return;
    m_isBusy = busy;
    emit isBusyChanged();
}

void RoutesEditModel::setFullDistance(double distance)
{
    if (fuzzyEqual(distance, m_fullDistance))
        return;
    m_fullDistance = distance;
    emit fullDistanceChanged();
}

void RoutesEditModel::repaint()
{
    if (auto* item = qobject_cast<QQuickItem*>(m_scene.data()))
        item->update();
}

// Missing vessel settings and a setting of 0 both give 0.0; present tells them apart.
double RoutesEditModel::vesselSetting(int key, bool* present)
{
    settings::Settings* s = lookup::settings(lookup::quiet);
    VesselSettings* vessel = s ? s->vesselSettings() : nullptr;
    if (present)
        *present = vessel != nullptr;
    return vessel ? vessel->getSetting(static_cast<VesselSettings::E_VesselSettings>(key)).toDouble() : 0.0;
}

// Opening, saving and closing

void RoutesEditModel::setEditRoute(std::shared_ptr<Route> route)
{
    // One edit at a time: while a route is open another one is ignored.
    if (m_route || !route)
        return;
    const auto sdk = lookup::sdkManager(lookup::quiet);
    IRoutesManager* manager = routesManagerOf(sdk);
    if (!manager)
        return;
    if (!m_routes) {
        LOG_E << "routes is nullptr";
        return;
    }
    const QString uid = editText(route->uid);
    // An edit interrupted by a stop left its copy in the store: that copy is the edit.
    std::shared_ptr<Route> listed;
    const bool adopt = uid.contains(QLatin1String("EditableRoute")) && m_routes->getRoute(uid, listed) && listed;
    // Unless a Save stopped between its two writes: the route it stored holds what the copy
    // holds, and the copy is no edit to go on with.
    if (adopt && isSavedCopy(*listed)) {
        LOG_W << "dropped the edit copy " << uid << ": a Save had stored it as its route";
        if (!m_routes->deleteRoute(uid))
            LOG_E << "failed to delete route uid:" << uid;
        return;
    }

    beginResetModel();
    // The listed copy is edited directly; it is in the store already and keeps its uid.
    if (adopt) {
        m_route = listed;
    } else {
        // A copy of its own, so the source stays as it was until a Save. The prefix ties the copy
        // to its source: the Save cuts it off to get the uid to replace. A route with an empty uid
        // gets the bare prefix, which marks it as new.
        m_route = std::make_shared<Route>(*route);
        if (!uid.contains(QLatin1String("EditableRoute")))
            m_route->uid = (QLatin1String(kEditablePrefix) + uid).toStdWString();
    }
    m_checkResults.clear();
    m_schedule.clear();
    // Tasks started for an earlier route must not apply their results to this one.
    ++m_generation;
    endResetModel();

    if (!adopt && !m_routes->addRoute(m_route)) {
        LOG_E << "failed to add route";
        return;
    }
    // Without a builder the route stays open but insertWaypoint refuses; the other edits test for
    // it and change the route alone.
    m_builder = manager->editRoute(m_route);
    if (!m_builder)
        LOG_E << "sdk route is nullptr";
    if (m_events)
        m_events->setRoute(m_builder, m_route);
    calculateEditableRoute();
    emit routeLoaded();
}

bool RoutesEditModel::isSavedCopy(const Route& copy) const
{
    QString source = editText(copy.uid);
    // A uid without the prefix names no source to compare with.
    if (!source.startsWith(QLatin1String(kEditablePrefix)))
        return false;
    source.remove(0, static_cast<int>(std::char_traits<char>::length(kEditablePrefix)));
    if (!source.isEmpty()) {
        std::shared_ptr<Route> stored;
        return m_routes->getRoute(source, stored) && stored && sameEditContent(*stored, copy);
    }
    // A new route's copy: its route took a uid of its own at the Save.
    const auto* routes = m_routes->getRoutes();
    // A stored route that is no edit copy and holds the same content counts as the saved one.
    return std::any_of(routes->begin(), routes->end(), [&copy](const std::shared_ptr<Route>& stored) {
        return stored && !editText(stored->uid).contains(QLatin1String("EditableRoute")) &&
               sameEditContent(*stored, copy);
    });
}

// Tries suffixes from 1 up: with "1000" and "1000_1" taken the result is "1000_2". Without a store
// nothing can be looked up and the uid comes back unchanged.
QString RoutesEditModel::uniqueUid(QString uid) const
{
    std::shared_ptr<Route> taken;
    if (!m_routes || !m_routes->getRoute(uid, taken))
        return uid;
    for (int suffix = 1;; ++suffix) {
        const QString candidate = uid + QLatin1Char('_') + QString::number(suffix);
        if (!m_routes->getRoute(candidate, taken))
            return candidate;
    }
}

void RoutesEditModel::btnSaveEditRouteClicked()
{
    if (!m_routes || !m_route)
        return;
    const QString copyUid = editText(m_route->uid);
    QString sourceUid = copyUid;
    if (sourceUid.startsWith(QLatin1String(kEditablePrefix)))
        sourceUid.remove(0, static_cast<int>(std::char_traits<char>::length(kEditablePrefix)));
    // Nothing after the prefix marks a new route; it gets the current time in seconds as its uid.
    const bool isNew = sourceUid.isEmpty();
    if (isNew)
        sourceUid = uniqueUid(QString::number(m_clock().toSecsSinceEpoch()));

    // Version, time and uid are set on a copy: if the store refuses it, the edit goes on with its
    // old values.
    auto saved = std::make_shared<Route>(*m_route);
    saved->version += 1;
    saved->changedTime = m_clock().toSecsSinceEpoch();
    saved->uid = sourceUid.toStdWString();

    // The source is replaced in one transaction and the copy dropped after it: a stop at any
    // point leaves the source, old or new, and a failed replacement leaves it as it was.
    if (!m_routes->replaceRoute(saved)) {
        LOG_E << "failed to save route uid:" << sourceUid;
        if (IMessageSink* messages = lookup::messages())
            messages->addMessage(tr("The route could not be saved; the edit stays open"), kSaveFailedSeconds);
        return;
    }
    // Reached with the route already stored, so a failure is logged and no more; setEditRoute
    // recognises a leftover copy through isSavedCopy and drops it.
    if (!m_routes->deleteRoute(copyUid))
        LOG_E << "failed to delete route uid:" << copyUid;
    cancelEditRoute();
}

bool RoutesEditModel::btnCancelEditRouteClicked()
{
    if (!m_routes || !m_route)
        return false;
    // Read now, as cancelEditRoute lets go of m_route.
    const QString copyUid = editText(m_route->uid);
    // The copy goes only once the engine has let the edit go: an edit kept open keeps its copy.
    if (!cancelEditRoute())
        return false;
    m_routes->deleteRoute(copyUid);
    return true;
}

// Ends the edit for Save and Cancel alike. The engine is asked first: if it will not stop, the
// model keeps its route, schedule and results.
bool RoutesEditModel::cancelEditRoute()
{
    const auto sdk = lookup::sdkManager(lookup::quiet);
    IRoutesManager* manager = routesManagerOf(sdk);
    if (!manager)
        return false;
    if (!manager->stopRouteEdit()) {
        LOG_E << "failed to stop route edit";
        return false;
    }
    beginResetModel();
    m_route.reset();
    m_builder.reset();
    m_schedule.clear();
    m_checkResults.clear();
    // Tasks still running find another generation, and their results are not applied.
    ++m_generation;
    endResetModel();
    if (m_events)
        m_events->setRoute(nullptr, nullptr);
    emit cancelEditRouteSignal();
    return true;
}

// Stores the edit copy under its own uid, not the source. On failure the change stays in the model
// and the user is told.
bool RoutesEditModel::saveEditableRoute()
{
    if (!m_route) {
        LOG_E << "route is nullptr";
        return false;
    }
    if (!m_routes) {
        LOG_E << "routes is nullptr";
        return false;
    }
    if (m_routes->saveRoute(editText(m_route->uid)))
        return true;
    // The store keeps what it held before this change.
    if (IMessageSink* messages = lookup::messages())
        messages->addMessage(tr("The change could not be saved"), kSaveFailedSeconds);
    return false;
}

// To be called when something the check depends on has changed. It stores the route as well; the
// result tells whether a route is open, not whether it was stored.
bool RoutesEditModel::resetRouteCheckStatus()
{
    if (!m_route)
        return false;
    m_route->checkStatus = RCS_NotChecked;
    m_checkResults.clear();
    if (saveEditableRoute())
        signalAllRows({DangerRole});
    return true;
}

QString RoutesEditModel::editRouteName() const
{
    if (!m_route) {
        LOG_E << "route is nullptr";
        return {};
    }
    return editText(m_route->name);
}

void RoutesEditModel::setEditRouteName(const QString& name)
{
    if (!m_route)
        return;
    m_route->name = name.toStdWString();
    saveEditableRoute();
}

// Waypoints

int RoutesEditModel::rowOfNumber(unsigned number) const
{
    // Numbers match the rows as of the last calculateEditableRoute; -1 for a number no waypoint
    // has.
    if (!m_route)
        return -1;
    const auto& wps = m_route->waypoints;
    const auto it = std::find_if(wps.begin(), wps.end(), [&](const Waypoint& wp) { return wp.number == number; });
    return it == wps.end() ? -1 : static_cast<int>(it - wps.begin());
}

void RoutesEditModel::selectPoint(const RouteElement& element)
{
    if (m_isBusy)
        return;
    if (element.kind == RouteElement::WaypointKind) {
        emit selectWp(static_cast<int>(element.number));
    } else if (element.kind == RouteElement::EventMarkKind) {
        IGuiRoot* gui = lookup::guiRoot("gui is nullptr");
        if (RoutesListModel* list = gui ? gui->routesListModel() : nullptr)
            list->setWidgetMode(kEventMarksMode);
        if (m_events) {
            // The waypoint comes first, as marks are looked up among its own. It stays chosen
            // afterwards, so the next insertWaypoint adds a mark rather than a waypoint.
            m_events->setWaypointIndex(static_cast<int>(element.number));
            m_events->setSelectedEventPoint(element.eventMarkId);
        }
    }
}

void RoutesEditModel::insertWaypoint(unsigned index, const QGeoCoordinate& position)
{
    if (m_isBusy)
        return;
    if (!lookup::sdkManager(lookup::quiet)) {
        LOG_E << "sdk manager is nullptr";
        return;
    }
    if (!m_route || !m_builder) {
        LOG_E << "route is nullptr";
        return;
    }
    // With a waypoint chosen for event marks, the new point becomes a mark and the route's
    // waypoints stay as they are.
    if (m_events && m_events->waypointIndex() != -1) {
        m_events->createEventPoint(position);
        return;
    }
    // An index equal to the count is valid and appends.
    if (index > m_route->waypoints.size() || !position.isValid()) {
        LOG_E << "bad index or position for a new waypoint:" << index;
        return;
    }
    Waypoint wp;
    wp.position = position;
    // 1 is not a rhumb line: the builder's flag below is set for 0.
    wp.legGeometry = 1;
    bool vesselPresent = false;
    // Presence is asked for once, since the other settings come from the same source. Without it
    // all four values are 0 and the waypoint is still added.
    wp.turnRadius = vesselSetting(VesselSettings::TURN_RADIUS, &vesselPresent);
    wp.plannedSpeed = vesselSetting(VesselSettings::ECONOMIC_SPEED);
    wp.xtdStarboard = vesselSetting(VesselSettings::DEVIATION_STBD);
    wp.xtdPort = vesselSetting(VesselSettings::DEVIATION_PORT);
    if (!vesselPresent)
        LOG_E << "VesselSettings is nullptr";
    // A planned departure stays; a route without one departs now.
    if (m_route->etd == 0)
        m_route->etd = m_clock().toSecsSinceEpoch();

    const int row = static_cast<int>(index);
    beginInsertRows({}, row, row);
    m_route->waypoints.insert(m_route->waypoints.begin() + row, wp);
    endInsertRows();
    // Model and builder use the same row, and the point goes into the builder before its
    // attributes are set.
    m_builder->insertPoint(row, position);
    m_builder->setPointAttribute(row, RPA_XtdPort, wp.xtdPort);
    m_builder->setPointAttribute(row, RPA_XtdStarboard, wp.xtdStarboard);
    m_builder->setPointAttribute(row, RPA_RhumbLineLeg, wp.legGeometry == 0);
    m_builder->setPointAttribute(row, RPA_TurnRadius, wp.turnRadius);
    m_builder->setPointAttribute(row, RPA_PlannedSpeed, wp.plannedSpeed);
    repaint();
    // Stores the route with the new waypoint and drops check results that no longer match the
    // rows.
    resetRouteCheckStatus();
    calculateEditableRoute();
}

// Appends a waypoint at the centre of the main scene, through the checks of insertWaypoint; with a
// waypoint chosen for event marks it adds a mark there.
void RoutesEditModel::btnCreateWpClicked()
{
    if (!m_route) {
        LOG_E << "route is nullptr";
        return;
    }
    ISDKScene* scene = editorscene::mainSdkScene();
    if (!scene)
        return;
    QGeoCoordinate centre;
    if (!scene->getCenter(centre)) {
        LOG_E << "failed to get coordinate";
        return;
    }
    // The insertion recalculates the route itself.
    insertWaypoint(static_cast<unsigned>(m_route->waypoints.size()), centre);
}

// The caller has checked the row and signals the change to the views; route and builder lose the
// same point.
void RoutesEditModel::removeWaypointRow(int row)
{
    m_route->waypoints.erase(m_route->waypoints.begin() + row);
    if (m_builder)
        m_builder->removePoint(row);
}

bool RoutesEditModel::btnDeleteWpClicked(const QVariantList& list)
{
    // The pool tasks read the route while busy; rows are taken from the last, each once.
    if (m_isBusy || !m_route)
        return false;
    // Descending and without duplicates: with rows 1 and 3, erasing 1 first would move the old row
    // 3 to 2, and the wrong waypoint would go.
    std::set<int, std::greater<int>> rows;
    for (const QVariant& value : list) {
        bool ok = false;
        const int row = value.toInt(&ok);
        if (ok && row >= 0 && static_cast<size_t>(row) < m_route->waypoints.size())
            rows.insert(row);
    }
    if (rows.empty())
        return false;
    // One reset covers rows that need not be adjacent.
    beginResetModel();
    for (int row : rows)
        removeWaypointRow(row);
    endResetModel();
    repaint();
    resetRouteCheckStatus();
    calculateEditableRoute();
    // resetRouteCheckStatus stored the route before it was renumbered; this save holds the new
    // numbers.
    return saveEditableRoute();
}

bool RoutesEditModel::deletePoint(const RouteElement& element)
{
    if (m_isBusy || !m_route)
        return false;
    if (element.kind == RouteElement::WaypointKind) {
        const int row = rowOfNumber(element.number);
        if (row < 0)
            return false;
        beginRemoveRows({}, row, row);
        removeWaypointRow(row);
        endRemoveRows();
        repaint();
        resetRouteCheckStatus();
        calculateEditableRoute();
    } else if (element.kind == RouteElement::EventMarkKind) {
        if (!m_events)
            return false;
        // The waypoint chosen before is put back afterwards, also when the deletion fails.
        const int previous = m_events->waypointIndex();
        // The mark is looked up among its own waypoint's marks.
        m_events->setWaypointIndex(static_cast<int>(element.number));
        const bool deleted = m_events->deleteEventPoint(element.eventMarkId);
        m_events->setWaypointIndex(previous);
        if (!deleted)
            return false;
        repaint();
    }
    return saveEditableRoute();
}

// Calls with finished false are the steps of a move still going on: they move the point and
// refresh the views but store and recalculate nothing. True is returned just for a finished call
// whose route was stored.
bool RoutesEditModel::movePoint(const RouteElement& element, bool finished)
{
    if (m_isBusy || !m_route)
        return false;
    if (element.kind == RouteElement::WaypointKind) {
        const int row = rowOfNumber(element.number);
        if (row < 0 || !element.position.isValid())
            return false;
        m_route->waypoints[static_cast<size_t>(row)].position = element.position;
        if (m_builder)
            m_builder->movePoint(row, element.position);
        repaint();
        emit dataChanged(index(row, 0), index(row, 0), {LatRole, LonRole, LegDistRole, LegBearRole});
        // The leg into the moved waypoint changed too.
        if (row > 0)
            emit dataChanged(index(row - 1, 0), index(row - 1, 0), {LegDistRole, LegBearRole});
        if (!finished)
            return false;
        // Left to the end of the move: a task started at a step in between would set the model
        // busy, and the next step would be refused.
        resetRouteCheckStatus();
        calculateEditableRoute();
        return saveEditableRoute();
    }
    if (element.kind == RouteElement::EventMarkKind) {
        if (!m_events)
            return false;
        const int previous = m_events->waypointIndex();
        m_events->setWaypointIndex(static_cast<int>(element.number));
        const bool moved = m_events->setEventPointPosition(element.eventMarkId, element.position);
        m_events->setWaypointIndex(previous);
        repaint();
        return moved && finished ? saveEditableRoute() : false;
    }
    return finished ? saveEditableRoute() : false;
}

// Until stopEventMarkEdit sets -1, insertWaypoint adds marks instead of waypoints.
void RoutesEditModel::startEventMarkEdit(int index)
{
    if (m_events)
        m_events->setWaypointIndex(index);
}

void RoutesEditModel::stopEventMarkEdit()
{
    if (m_events)
        m_events->setWaypointIndex(-1);
}

void RoutesEditModel::wpCenterMap(int index)
{
    if (!m_route || index < 0 || static_cast<size_t>(index) >= m_route->waypoints.size()) {
        LOG_E << "RoutesEditModel::wpCenterMap error: index is out of range";
        return;
    }
    editorscene::centreMainScene(m_route->waypoints[static_cast<size_t>(index)].position);
}

QString RoutesEditModel::getWpName(int index) const
{
    if (!m_route || index < 0 || static_cast<size_t>(index) >= m_route->waypoints.size()) {
        LOG_E << "bad index";
        return {};
    }
    const Waypoint& wp = m_route->waypoints[static_cast<size_t>(index)];
    // Rows count from 0, names from 1: an unnamed first waypoint is "WP 1".
    return wp.name.empty() ? QStringLiteral("WP %1").arg(index + 1) : editText(wp.name);
}

// Cell edits

bool RoutesEditModel::applyCoordinate(int row, int role, const QString& value)
{
    Waypoint& wp = m_route->waypoints[static_cast<size_t>(row)];
    double parsed = 0.0;
    bool clamped = false;
    const bool isLat = role == LatRole;
    const bool ok =
        isLat ? ecsUtils::parseLatitude(value, parsed, &clamped) : ecsUtils::parseLongitude(value, parsed, &clamped);
    bool changed = false;
    if (ok) {
        const double stored = isLat ? wp.position.latitude() : wp.position.longitude();
        // Text brought into range counts as a change even if the result equals what is stored.
        // Within the range an equal value ends here, without a save or a new calculation.
        if (!clamped && fuzzyEqual(parsed, stored))
            return false;
        if (isLat)
            wp.position.setLatitude(parsed);
        else
            wp.position.setLongitude(parsed);
        changed = true;
    } else {
        LOG_W << "position text not understood:" << value;
    }
    // Also reached with text that could not be read: the builder is then given the position
    // unchanged.
    if (m_builder)
        m_builder->movePoint(row, wp.position);
    return changed;
}

// The first row's departure is the route's own. A later one is not stored as such: it becomes the
// stay time counted from the calculated arrival, so it needs a schedule that reaches the row.
bool RoutesEditModel::applyEtd(int row, const QVariant& data)
{
    bool ok = false;
    const qint64 etd = data.toLongLong(&ok);
    if (!ok || etd < 0) {
        LOG_W << "departure time refused:" << data.toString();
        return false;
    }
    if (row == 0) {
        if (m_route->etd == etd)
            return false;
        m_route->etd = etd;
        return true;
    }
    if (static_cast<size_t>(row) >= m_schedule.size()) {
        LOG_W << "no schedule for waypoint" << row << "; departure time ignored";
        return false;
    }
    const qint64 d = etd - m_schedule[static_cast<size_t>(row)].eta;
    // Whole minutes after the arrival plus one more: 90 seconds give 60 + 60 = 120. The lower
    // bound keeps a much earlier departure from giving a negative stay, the upper one keeps the
    // cast below in range.
    const qint64 stay = std::clamp<qint64>((d / 60) * 60 + 60, 0, std::numeric_limits<int32_t>::max());
    Waypoint& wp = m_route->waypoints[static_cast<size_t>(row)];
    if (wp.stayTime == stay)
        return false;
    wp.stayTime = static_cast<int32_t>(stay);
    return true;
}

// Applies one value to one waypoint. The outcome's first flag asks for a reset of the check
// status, the second for a save and a recalculation; wpDataNewValue acts on both after the last
// row.
RoutesEditModel::RuleOutcome RoutesEditModel::applyRule(int row, int role, const QVariant& data)
{
    Waypoint& wp = m_route->waypoints[static_cast<size_t>(row)];
    // Shared by the number fields: refuses what is negative or not finite, skips an equal value,
    // and passes the rest to route and builder.
    auto number = [&](double& field, int attribute) -> RuleOutcome {
        bool ok = false;
        const double value = data.toDouble(&ok);
        if (!ok || !std::isfinite(value) || value < 0.0) {
            LOG_W << "value refused:" << data.toString();
            return {};
        }
        if (fuzzyEqual(value, field))
            return {};
        field = value;
        if (m_builder)
            m_builder->setPointAttribute(row, attribute, value);
        return {true, true};
    };
    switch (role) {
    case NameRole: wp.name = data.toString().toStdWString(); return {};
    case LatRole:
    case LonRole: {
        const bool changed = applyCoordinate(row, role, data.toString());
        return {changed, changed};
    }
    case TurnRadiusRole: return number(wp.turnRadius, RPA_TurnRadius);
    case DevPortRole: return number(wp.xtdPort, RPA_XtdPort);
    case DevStarRole: return number(wp.xtdStarboard, RPA_XtdStarboard);
    case PlannedSpeedRole: return number(wp.plannedSpeed, RPA_PlannedSpeed);
    case LegGeometryRole: {
        bool ok = false;
        const int geometry = data.toInt(&ok);
        if (!ok || (geometry != 0 && geometry != 1) || geometry == wp.legGeometry)
            return {};
        wp.legGeometry = geometry;
        if (m_builder)
            m_builder->setPointAttribute(row, RPA_RhumbLineLeg, geometry == 0);
        return {true, true};
    }
    case IsStreamUpRole:
        wp.isStreamUp = data.toBool();
        emit dataChanged(index(row, 0), index(row, 0), {});
        return {};
    // Times leave the geometry as it is, so this edit and the stay time below keep the check
    // status.
    case EtdRole: return {false, applyEtd(row, data)};
    case StayTimeRole: {
        bool ok = false;
        const int stay = data.toInt(&ok);
        if (!ok || stay < 0) {
            LOG_W << "stay time refused:" << data.toString();
            return {};
        }
        wp.stayTime = stay;
        return {false, true};
    }
    default: return {};
    }
}

void RoutesEditModel::wpDataNewValue(const QVariantList& rows, const QString& roleString, const QVariant& data)
{
    if (!m_route)
        return;
    // The reverse lookup gives -1 for a name that is not in roleNames.
    const int role = roleNames().key(roleString.toUtf8(), -1);
    if (role < 0)
        return;
    bool geometryChanged = false;
    bool applied = false;
    for (const QVariant& value : rows) {
        bool ok = false;
        const int row = value.toInt(&ok);
        if (!ok || row < 0 || static_cast<size_t>(row) >= m_route->waypoints.size())
            continue;
        const RuleOutcome outcome = applyRule(row, role, data);
        geometryChanged = geometryChanged || outcome.geometryChanged;
        applied = applied || outcome.applied;
        // Sent for a refused value too, so the views read the stored one again in place of the
        // typed text.
        emit dataChanged(index(row, 0), index(row, 0), {role});
    }
    // Once for all rows, since it writes to the store.
    if (geometryChanged)
        resetRouteCheckStatus();
    if (applied) {
        repaint();
        saveEditableRoute();
        calculateEditableRoute();
    }
}

}  // namespace korvel::ecs::gui

/*
 * Lists the stored routes by creation time and carries out the page's actions on them: showing,
 * editing, checking, activating, importing and exporting. Rows follow the store's signals, so a
 * deletion asks the store and the row goes when the store answers. Distances and checks run on the
 * global pool, and the search for route files runs on its own thread, polled by a timer. m_mutex
 * guards the rows and the found paths, and is released before signals are sent, since their
 * receivers may read the model again. Pool tasks reach the model only through TaskGuard, which the
 * destructor clears. initialize() has to run before the store is followed.
 */
#include "planning/RoutesListModel.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QRegularExpression>
#include <QThreadPool>

#include <sys/prctl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cmath>

#include "core/GuiRoot.h"
#include "core/Log.h"
#include "core/Lookup.h"
#include "core/utils/EcsUtils.h"
#include "core/utils/HandOver.h"
#include "core/utils/SystemPaths.h"
#include "korvel/routes/IRoutes.h"
#include "planning/RoutesEditModel.h"
#include "routes/Routes.h"
#include "routes/VoyageProcessor.h"
#include "sdk/IRoutesManager.h"
#include "sdk/IScene.h"
#include "sdk/ISDKScene.h"
#include "sdk/ISdkManager.h"
#include "settings/AppSettings.h"
#include "settings/EcsSettings.h"
#include "shell/CommonModel.h"

namespace korvel::ecs::gui {

using settings::EcsSettings;

namespace {

constexpr int kColumns = 10;
constexpr int kShowColumn = 6;

QString routeText(const std::wstring& value)
{
    return QString::fromStdWString(value);
}

QVariant waypointText(const Waypoint& wp)
{
    if (!wp.name.empty())
        return routeText(wp.name);
    return ecsUtils::latToStr(wp.position.latitude()) + QLatin1Char(' ') + ecsUtils::lonToStr(wp.position.longitude());
}

// Length in NM and arrival at the last waypoint (0 = none) of a route departing at `etd`.
void distanceAndEta(const Route& route, int64_t etd, double& distanceNm, int64_t& eta)
{
    const auto& wps = route.waypoints;
    double metres = 0.0;
    // Sums the great-circle legs between neighbours; a route with fewer than two waypoints has
    // length 0.
    for (size_t i = 1; i < wps.size(); ++i)
        metres += wps[i - 1].position.distanceTo(wps[i].position);
    distanceNm = ecsUtils::convertMetersToNm(metres);
    eta = 0;
    if (etd == 0)
        return;
    // Example: departure at 1000000, a leg of 10 NM at speed 20 takes 1800 s, so eta is 1001800. A
    // stay of 600 s moves running to 1002400, and a second leg of 5 NM at 10 gives 1004200. The
    // stay at the last waypoint does not count, since eta is taken before it is added.
    int64_t running = etd;
    // Written as i + 1 < size() because size() - 1 would wrap around for an empty route.
    for (size_t i = 0; i + 1 < wps.size(); ++i) {
        // A leg uses the speed planned at its starting waypoint. The walk stops at zero, before
        // the division below.
        const double speed = wps[i].plannedSpeed;
        if (speed == 0.0)
            break;
        const double legNm = ecsUtils::convertMetersToNm(wps[i].position.distanceTo(wps[i + 1].position));
        eta = running + static_cast<int64_t>(std::trunc(legNm / speed * 3600.0));
        running = eta + wps[i + 1].stayTime;
    }
}

IRoutesManager* routesManager()
{
    const auto sdk = lookup::sdkManager("sdk manager is nullptr");
    if (!sdk)
        return nullptr;
    IRoutesManager* manager = sdk->routesManager();
    if (!manager)
        LOG_E << "route Manager is nullptr";
    return manager;
}

RoutesEditModel* editModel()
{
    IGuiRoot* gui = lookup::guiRoot("gui nullptr");
    if (!gui)
        return nullptr;
    RoutesEditModel* editor = gui->routesEditModel();
    if (!editor)
        LOG_E << "route edit model nullptr";
    return editor;
}

// What a lstat tells of a path, without following a last link.
bool regularFileSize(const QString& path, qint64& size)
{
    struct stat info
    {
    };
    // lstat reports on a link itself, so a symbolic link fails S_ISREG just as a directory, a pipe
    // or a device does.
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0 || !S_ISREG(info.st_mode))
        return false;
    size = static_cast<qint64>(info.st_size);
    return true;
}

}  // namespace

// The state a pool task needs to reach the model: cleared by the model's destructor.
struct RoutesListModel::TaskGuard
{
    // A task holds this mutex for as long as it uses model, so the destructor waits for it instead
    // of freeing the model under its hands.
    std::mutex mutex;
    RoutesListModel* model = nullptr;
};

// m_encs is allocated without throwing and may be null, which is why btnChartsByRouteClicked tests
// it. The guard is shared, so a task that outlives the model still has a valid object to look at.
RoutesListModel::RoutesListModel(QObject* parent)
    : QAbstractTableModel(parent), m_encs(new (std::nothrow) RoutesEncsModel(this)),
      m_guard(std::make_shared<TaskGuard>())
{
    m_guard->model = this;
    m_searchTimer.setInterval(kSearchTickMs);
    m_searchTimer.setSingleShot(false);
    connect(&m_searchTimer, &QTimer::timeout, this, &RoutesListModel::onSearchTick);
}

// The search thread uses m_found and m_mutex directly, so it is stopped and joined before the
// members go. The guard is cleared under its mutex: a task already inside finishes first, a later
// one finds null and leaves.
RoutesListModel::~RoutesListModel()
{
    m_searching.exchange(false);
    joinWorker();
    std::lock_guard<std::mutex> lock(m_guard->mutex);
    m_guard->model = nullptr;
}

void RoutesListModel::initialize()
{
    // A second run would connect each signal twice.
    if (m_initialized)
        return;
    m_initialized = true;
    IGuiRoot* gui = lookup::guiRoot(lookup::quiet);
    // The common model's rule, applied to the setting's value: the common model may hear of a
    // change after this model.
    settings::followEcsSetting(this, EcsSettings::UNITS_DATE_FORMAT, [this](const QVariant& value) {
        const QString format = CommonModel::dateFormatText(value.toInt());
        if (format == m_dateFormat)
            return;
        m_dateFormat = format;
        // Only the text of the times depends on the format, so the rows stay and just these two
        // roles are announced.
        signalAllRows({EtdRole, EtaRole});
    });
    m_routes = lookup::routes("routes is nullptr");
    if (m_routes) {
        // Connected before the walk, so that no route added meanwhile is missed; a route listed
        // twice on the way is kept once (onRouteAdded).
        connect(m_routes, &Routes::routeAdded, this, &RoutesListModel::onRouteAdded);
        connect(m_routes, &Routes::routeDeleted, this, &RoutesListModel::onRouteDeleted);
        connect(m_routes, &Routes::allRoutesCheckStatusReseted, this, [this] { signalAllRows({DangerRole}); });
        // The uids are gathered first, so that onRouteAdded, which can reach views and the editor,
        // does not run in the middle of the walk over the store's routes.
        std::vector<QString> uids;
        for (const auto& route : *m_routes->getRoutes())
            if (route)
                uids.push_back(routeText(route->uid));
        for (const QString& uid : uids)
            onRouteAdded(uid);
    }
    if (RoutesEditModel* editor = gui ? gui->routesEditModel() : nullptr) {
        // The editor drives the page: it opens once a route is loaded there and gives way to the
        // list when the edit is cancelled.
        connect(editor, &RoutesEditModel::cancelEditRouteSignal, this, [this] { setWidgetMode(ListMode); });
        connect(editor, &RoutesEditModel::routeLoaded, this, [this] { setWidgetMode(EditorMode); });
    }
    setIsRoute450TransferLogicEnabled(true);
}

// Table

int RoutesListModel::rowCount(const QModelIndex& parent) const
{
    if (parent.isValid())
        return 0;
    std::lock_guard<std::mutex> lock(m_mutex);
    return static_cast<int>(m_rows.size());
}

int RoutesListModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : kColumns;
}

// Zero stands for "no time"; other values are seconds since the epoch, shown in local time with
// the date format from the settings.
QString RoutesListModel::timeText(int64_t seconds) const
{
    if (seconds == 0)
        return RoutesEditModel::noTimeText();
    return QDateTime::fromSecsSinceEpoch(seconds, Qt::LocalTime).toString(m_dateFormat + QStringLiteral(" hh:mm"));
}

QVariant RoutesListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return {};
    // Works on a copy of the record, so the lock is not held while texts are built. A row that is
    // gone gives an empty record, caught by the null route.
    const WidgetRoute row = rowRecord(index.row());
    if (!row.route)
        return {};
    const Route& route = *row.route;
    switch (role) {
    case NameRole: return routeText(route.name);
    case DistanceRole: return row.distance;
    case TimeRole: return 0;
    case FromRole: return route.waypoints.empty() ? QVariant() : waypointText(route.waypoints.front());
    case ToRole: return route.waypoints.empty() ? QVariant() : waypointText(route.waypoints.back());
    case UidRole: return routeText(route.uid);
    case ShowRole: return row.shown;
    case DangerRole: return route.checkStatus;
    case EtaRole: return timeText(static_cast<uint32_t>(row.eta));
    case EtdRole: return timeText(route.etd);
    case VersionRole: return route.version;
    case TimeChangedRole: return route.changedTime == 0 ? tr("N/D") : timeText(route.changedTime);
    default: return {};
    }
}

QHash<int, QByteArray> RoutesListModel::roleNames() const
{
    return {
        {NameRole, "NameRole"},       {DistanceRole, "DistanceRole"},
        {TimeRole, "TimeRole"},       {FromRole, "FromRole"},
        {ToRole, "ToRole"},           {UidRole, "UidRole"},
        {ShowRole, "ShowRole"},       {DangerRole, "DangerRole"},
        {EtaRole, "EtaRole"},         {EtdRole, "EtdRole"},
        {VersionRole, "VersionRole"}, {TimeChangedRole, "TimeChangedRole"},
    };
}

RoutesListModel::WidgetRoute RoutesListModel::rowRecord(int row) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (row < 0 || static_cast<size_t>(row) >= m_rows.size())
        return {};
    return m_rows[static_cast<size_t>(row)];
}

// The answer holds only for the moment of the call, as the lock is released on return; rowRecord
// therefore checks the range again.
bool RoutesListModel::validRow(int row) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return row >= 0 && static_cast<size_t>(row) < m_rows.size();
}

// The caller must hold m_mutex. It is not recursive, so functions that lock it themselves, such as
// rowRecord or rowCount, must not be called from the same locked block. Rows are matched by the
// route object, not by uid.
int RoutesListModel::rowOfLocked(const Route* route) const
{
    const auto it = std::find_if(m_rows.begin(), m_rows.end(),
                                 [route](const WidgetRoute& row) { return row.route.get() == route; });
    return it == m_rows.end() ? -1 : static_cast<int>(it - m_rows.begin());
}

// m_mutex must be free here: index() checks its arguments through rowCount(), which locks it.
void RoutesListModel::signalRow(int row, int column, const QVector<int>& roles)
{
    const QModelIndex at = index(row, column);
    emit dataChanged(at, at, roles);
}

void RoutesListModel::signalAllRows(const QVector<int>& roles)
{
    const int rows = rowCount();
    // An empty table is skipped, because its last row would be -1 and the index invalid.
    if (rows > 0)
        emit dataChanged(index(0, 0), index(rows - 1, 0), roles);
}

// Following the store

void RoutesListModel::onRouteAdded(const QString& uid)
{
    if (!m_routes) {
        LOG_E << "routes is nullptr";
        return;
    }
    std::shared_ptr<Route> route;
    if (!m_routes->getRoute(uid, route) || !route)
        return;
    // A route with this text in its uid goes to the editor and does not become a row.
    if (uid.contains(QLatin1String("EditableRoute"))) {
        if (RoutesEditModel* editor = editModel())
            editor->setEditRoute(route);
        return;
    }
    int row = 0;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // A refused add signals the uid of a route already listed.
        if (rowOfLocked(route.get()) >= 0)
            return;
        // Rows stay in ascending order of creation. With 100, 200, 300 listed, a route created at
        // 200 goes to row 1, ahead of its equal.
        const auto at = std::find_if(m_rows.begin(), m_rows.end(), [&](const WidgetRoute& r) {
            return r.route && r.route->createdTime >= route->createdTime;
        });
        row = static_cast<int>(at - m_rows.begin());
    }
    // Begin and end are called with the lock released, since views answer them by reading the
    // model. Only the insertion itself is locked.
    beginInsertRows({}, row, row);
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        WidgetRoute record;
        record.route = route;
        m_rows.insert(m_rows.begin() + row, record);
    }
    endInsertRows();
    // Distance and arrival come later from a pool task, so the row appears without waiting for
    // them.
    calculateRouteDistanceEta(row);
}

void RoutesListModel::onRouteDeleted(const QString& uid)
{
    if (!m_routes) {
        LOG_E << "routes is nullptr";
        return;
    }
    // Compared with the uid in the rows rather than fetched from the store, which may no longer
    // have the route.
    const std::wstring wanted = uid.toStdWString();
    int row = -1;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        const auto it = std::find_if(m_rows.begin(), m_rows.end(),
                                     [&](const WidgetRoute& r) { return r.route && r.route->uid == wanted; });
        if (it == m_rows.end())
            return;
        row = static_cast<int>(it - m_rows.begin());
    }
    // The route leaves the chart first, while its row can still supply it to btnHideRouteClicked.
    if (rowRecord(row).shown)
        btnHideRouteClicked(row);
    beginRemoveRows({}, row, row);
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_rows.erase(m_rows.begin() + row);
    }
    endRemoveRows();
}

// The task holds the route, not its row: rows move while it runs (an insertion in creation
// order, a deletion), so it writes into the row that holds the route when it ends.
void RoutesListModel::calculateRouteDistanceEta(int row)
{
    std::shared_ptr<Route> route;
    int64_t etd = 0;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (row < 0 || static_cast<size_t>(row) >= m_rows.size() || !m_rows[static_cast<size_t>(row)].route)
            return;
        route = m_rows[static_cast<size_t>(row)].route;
        // Read under the lock because setRouteEtd changes the departure under the same mutex; the
        // task then works with this copy.
        etd = route->etd;
    }
    std::shared_ptr<TaskGuard> guard = m_guard;
    runOnPool(*QThreadPool::globalInstance(), [guard, route, etd] {
        if (route->waypoints.empty())
            return;
        double distance = 0.0;
        int64_t eta = 0;
        distanceAndEta(*route, etd, distance, eta);
        // Held until the task ends, so the model cannot be destroyed between the test and the
        // post. m_mutex is taken inside it; taking the two in the opposite order elsewhere could
        // deadlock.
        std::lock_guard<std::mutex> alive(guard->mutex);
        RoutesListModel* model = guard->model;
        if (!model)
            return;
        {
            std::lock_guard<std::mutex> lock(model->m_mutex);
            // The route may have been deleted during the calculation; then there is no row to
            // write to.
            const int at = model->rowOfLocked(route.get());
            if (at < 0)
                return;
            WidgetRoute& record = model->m_rows[static_cast<size_t>(at)];
            record.distance = distance;
            if (etd != 0)
                record.eta = eta;
        }
        const Route* key = route.get();
        // The signal belongs on the model's thread, so it is posted. The row is searched again
        // there, because it may have moved in the meantime; key is only compared, not
        // dereferenced.
        postTo(model, [model, key] {
            int at = -1;
            {
                std::lock_guard<std::mutex> lock(model->m_mutex);
                at = model->rowOfLocked(key);
            }
            if (at >= 0)
                model->signalRow(at, 0, {EtaRole, DistanceRole});
        });
    });
}

// Chart and voyage

std::shared_ptr<Route> RoutesListModel::routeAt(int row, const char* badRow) const
{
    // badRow is the caller's log text. A bad row and a row without a route both give null, so
    // callers need a single test.
    if (!validRow(row)) {
        LOG_E << badRow;
        return nullptr;
    }
    std::shared_ptr<Route> route = rowRecord(row).route;
    if (!route)
        LOG_E << "route is nullptr";
    return route;
}

std::shared_ptr<Route> RoutesListModel::chartRoute(int row, IRoutesManager*& manager) const
{
    if (!validRow(row)) {
        LOG_E << "index invalid";
        return nullptr;
    }
    // A missing manager also returns a null route, so callers that got a route may use manager
    // without testing it.
    manager = routesManager();
    return manager ? routeAt(row, "index invalid") : nullptr;
}

void RoutesListModel::btnShowRouteClicked(int row)
{
    IRoutesManager* manager = nullptr;
    const std::shared_ptr<Route> route = chartRoute(row, manager);
    if (!route)
        return;
    // The shown flag is set only after the manager has accepted the route, so a refused one is not
    // marked as visible.
    if (!manager->showRoute(route)) {
        LOG_E << "failed to add showed route";
        return;
    }
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_rows[static_cast<size_t>(row)].shown = true;
    }
    signalRow(row, kShowColumn, {ShowRole});
    // Centring is an extra: from here on a failure leaves the route shown and the chart where it
    // was.
    if (route->waypoints.empty() || !lookup::guiRoot("gui is nullptr"))
        return;
    IScene* scene = lookup::scene(QStringLiteral("main"), "main scene is nullptr");
    if (!scene)
        return;
    ISDKScene* sdkScene = scene->sdkScene();
    if (!sdkScene) {
        LOG_E << "sdk scene is nullptr";
        return;
    }
    sdkScene->setCenter(route->waypoints.front().position);
}

void RoutesListModel::btnHideRouteClicked(int row)
{
    IRoutesManager* manager = nullptr;
    const std::shared_ptr<Route> route = chartRoute(row, manager);
    if (!route)
        return;
    // If the manager refuses, the flag stays set and the row goes on reading as shown.
    if (!manager->hideRoute(*route)) {
        LOG_E << "failed to hide route " << routeText(route->uid);
        return;
    }
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_rows[static_cast<size_t>(row)].shown = false;
    }
    signalRow(row, kShowColumn, {ShowRole});
}

bool RoutesListModel::btnActivateRouteClicked(int row)
{
    if (!validRow(row)) {
        LOG_E << "index invalid";
        return false;
    }
    voyage::VoyageProcessor* voyage = lookup::voyageProcessor("voyage processor is nullptr");
    if (!voyage)
        return false;
    return voyage->activateVoyage(rowRecord(row).route, 0);
}

bool RoutesListModel::btnDeactivateRouteClicked()
{
    voyage::VoyageProcessor* voyage = lookup::voyageProcessor("voyageProcessor is nullptr");
    return voyage && voyage->deactivateVoyage();
}

// Editing

void RoutesListModel::btnEditRouteClicked(int row)
{
    if (!m_routes) {
        LOG_E << "routes nullptr";
        return;
    }
    if (!validRow(row)) {
        LOG_E << "invalid index";
        return;
    }
    // The page does not change here but when the editor emits routeLoaded, connected in
    // initialize().
    if (RoutesEditModel* editor = editModel())
        editor->setEditRoute(rowRecord(row).route);
}

void RoutesListModel::btnCreateRouteClicked()
{
    if (!m_routes) {
        LOG_E << "routes nullptr";
        return;
    }
    RoutesEditModel* editor = editModel();
    if (!editor)
        return;
    // The new route goes only to the editor. It becomes a row when the store announces it through
    // onRouteAdded.
    auto route = std::make_shared<Route>();
    route->name = tr("New route").toStdWString();
    editor->setEditRoute(route);
}

QString RoutesListModel::newRouteName() const
{
    const QString base = tr("New route");
    // Names are copied under the lock and compared after it.
    std::vector<std::wstring> names;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        for (const WidgetRoute& row : m_rows)
            if (row.route)
                names.push_back(row.route->name);
    }
    // Takes the first free name: with "New route" and "New route 1" listed, the result is "New
    // route 2". The list is finite, so the loop ends.
    QString candidate = base;
    for (int n = 1; std::find(names.begin(), names.end(), candidate.toStdWString()) != names.end(); ++n)
        candidate = base + QLatin1Char(' ') + QString::number(n);
    return candidate;
}

void RoutesListModel::btnDeleteRouteClicked(int row)
{
    if (!m_routes) {
        LOG_E << "routes is nullptr";
        return;
    }
    const std::shared_ptr<Route> route = routeAt(row, "route index invalid");
    if (!route)
        return;
    // No row is removed here; the store's routeDeleted signal does that through onRouteDeleted,
    // which also takes the route off the chart.
    if (!m_routes->deleteRoute(routeText(route->uid)))
        LOG_E << "routesDb delete failed";
}

// The task holds its own copy of the shared route; the icon goes to the row holding the route
// when the check ends (none: only the message).
void RoutesListModel::btnCheckRouteClicked(int row)
{
    if (!validRow(row)) {
        LOG_E << "bad index";
        return;
    }
    const std::shared_ptr<Route> route = rowRecord(row).route;
    if (!route)
        return;
    // Pairs with stopCheckRoute, which the posted call below emits after a failed check as well.
    emit startCheckRoute();
    std::shared_ptr<TaskGuard> guard = m_guard;
    ISDKScene* scene = Routes::checkScene();
    runOnPool(*QThreadPool::globalInstance(), [guard, route, scene] {
        std::vector<std::shared_ptr<WaypointCheckResult>> results;
        bool checked = false;
        // An exception leaves checked false, so it ends in the same message as a check that
        // reports failure.
        try {
            checked = Routes::checkRoute(scene, route, false, results);
        } catch (const std::exception& e) {
            LOG_E << "route check failed: " << e.what();
        }
        const QString message = checked ? tr("Route") + QStringLiteral(" \"") + routeText(route->name) +
                                              QStringLiteral("\" ") + tr("checked.")
                                        : tr("An error occurred while checking the route.");
        std::lock_guard<std::mutex> alive(guard->mutex);
        RoutesListModel* model = guard->model;
        if (!model)
            return;
        const Route* key = route.get();
        // The row is looked up at delivery, since rows may have been inserted or removed while the
        // check ran.
        postTo(model, [model, key, checked, message] {
            if (checked) {
                int at = -1;
                {
                    std::lock_guard<std::mutex> lock(model->m_mutex);
                    at = model->rowOfLocked(key);
                }
                if (at >= 0)
                    model->signalRow(at, 0, {DangerRole});
            }
            emit model->showInfo(message);
            emit model->stopCheckRoute();
        });
    });
}

void RoutesListModel::btnChartsByRouteClicked(int row)
{
    if (!m_encs) {
        LOG_E << "encs model nullptr";
        return;
    }
    // No route chosen (none in the list): the officer is told, the last route's cells are not
    // searched again.
    if (!validRow(row)) {
        m_encs->setRoute(nullptr);
        emit showInfo(tr("Choose a route in the list first."));
        return;
    }
    // The route is set before the mode changes, so a page that opens on the mode signal already
    // finds it.
    m_encs->setRoute(rowRecord(row).route);
    setWidgetMode(EncsMode);
}

void RoutesListModel::setRouteEtd(int row, const QVariant& time)
{
    if (!m_routes) {
        LOG_E << "routes is nullptr";
        return;
    }
    const std::shared_ptr<Route> route = routeAt(row, "route index invalid");
    if (!route)
        return;
    // The distance task reads the departure under the same lock.
    const auto setEtd = [&](int64_t etd) {
        std::lock_guard<std::mutex> lock(m_mutex);
        // The swap leaves the old departure in the parameter, which is returned so that a failed
        // save can put it back.
        std::swap(route->etd, etd);
        return etd;
    };
    const int64_t previous = setEtd(static_cast<int64_t>(time.toULongLong()));
    if (!m_routes->saveRoute(routeText(route->uid))) {
        LOG_E << "failed to save route";
        setEtd(previous);
        emit showInfo(tr("The departure time could not be saved"));
        return;
    }
    // The new departure is announced at once; distance and arrival follow when the pool task ends.
    signalRow(row, 0, {EtdRole});
    calculateRouteDistanceEta(row);
}

// Queries

QString RoutesListModel::getRouteNameByIndex(int row) const
{
    const std::shared_ptr<Route> route = routeAt(row, "invalid index");
    return route ? routeText(route->name) : tr("N/D");
}

// On a bad row the caller's pointer is left untouched. True says only that the row exists.
bool RoutesListModel::getRouteByIndex(int row, std::shared_ptr<Route>& route) const
{
    if (!validRow(row)) {
        LOG_E << "invalid index";
        return false;
    }
    route = rowRecord(row).route;
    return true;
}

int RoutesListModel::getRouteCheckStatus(int row) const
{
    if (!validRow(row)) {
        LOG_E << "route index invalid";
        return -1;
    }
    const std::shared_ptr<Route> route = rowRecord(row).route;
    if (!route) {
        LOG_E << "route is nullptr";
        return 0;
    }
    // The page gets plain numbers: 0 for clear, 1 for not checked, 2 for other states. A bad row
    // was answered with -1 above.
    switch (route->checkStatus) {
    case RCS_Clear: return 0;
    case RCS_NotChecked: return 1;
    default: return 2;
    }
}

bool RoutesListModel::hasLegsWithoutXtdLimits(int row) const
{
    const std::shared_ptr<Route> route = routeAt(row, "route index invalid");
    if (!route)
        return false;
    for (size_t i = 0; i < route->waypoints.size(); ++i)
        if (Routes::legWithoutXtdLimit(route->waypoints, i))
            return true;
    return false;
}

QStringList RoutesListModel::getOffCheckSettings(int row) const
{
    const std::shared_ptr<Route> route = routeAt(row, "route index invalid");
    return route ? RoutesEditModel::offCheckSettings(route->checkSettings) : QStringList();
}

bool RoutesListModel::isValidRouteNameByIndex(int row) const
{
    const std::shared_ptr<Route> route = routeAt(row, "route index invalid");
    if (!route)
        return false;
    // The whole name has to match: "Route_1" passes, "Route 1" fails on the space, and an empty
    // name fails because at least one character is required.
    static const QRegularExpression valid(QRegularExpression::anchoredPattern(QStringLiteral("([a-zA-Z0-9_]+)")));
    return valid.match(routeText(route->name)).hasMatch();
}

void RoutesListModel::resetAllRoutesCheckStatus()
{
    beginResetModel();
    {
        // The lock ends before endResetModel(), which makes views read the rows again through
        // functions that take it.
        std::lock_guard<std::mutex> lock(m_mutex);
        for (WidgetRoute& row : m_rows)
            if (row.route)
                row.route->checkStatus = RCS_NotChecked;
    }
    endResetModel();
}

void RoutesListModel::selectedRouteChanged(int) {}

// Widget modes and plain properties

void RoutesListModel::setWidgetMode(int mode)
{
    if (mode == m_widgetMode)
        return;
    m_widgetMode = mode;
    emit widgetModeChanged(mode);
}

// Returns a copy, because the search thread may be appending to the list.
QStringList RoutesListModel::importRoutePathes() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_found;
}

void RoutesListModel::setImportRoutePathes(const QStringList& paths)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_found == paths)
            return;
        m_found = paths;
    }
    // Sent after the lock is released, so a receiver may call importRoutePathes(), which takes the
    // same mutex.
    emit importRoutePathesChanged(paths);
}

void RoutesListModel::setMediaDirs(const QStringList& dirs)
{
    if (m_mediaDirs == dirs)
        return;
    // btnExportRouteClicked picks the target by its position in this list.
    m_mediaDirs = dirs;
    emit mediaDirsChanged();
}

void RoutesListModel::setExportRouteId(int id)
{
    if (m_exportRouteId == id)
        return;
    m_exportRouteId = id;
    emit exportRouteIdChanged(id);
}

void RoutesListModel::setIsRoute450TransferLogicEnabled(bool enabled)
{
    if (m_isRoute450TransferLogicEnabled == enabled)
        return;
    m_isRoute450TransferLogicEnabled = enabled;
    emit isRoute450TransferLogicEnabledChanged(enabled);
}

// Route files on removable media

void RoutesListModel::btnScanRoutesClicked()
{
    // The thread object stays until joinWorker drops it, so a second click during a search is
    // ignored.
    if (m_worker)
        return;
    setImportRoutePathes({});
    // Set before the thread starts: searchFile clears the flag when it ends, and setting it
    // afterwards could overwrite that, leaving the timer waiting for an end already past.
    m_searching.exchange(true);
    // Moved, not shared: this thread would let go of its copy while the search still reads.
    QStringList roots{SystemPaths::current().mediaRoot};
    m_worker = std::make_unique<std::thread>([this, roots = std::move(roots)] {
        QStringList* found = &m_found;
        searchFile(roots, QStringLiteral(".rtz"), *found);
    });
    m_searchTimer.start();
    emit startImportRoutesSearching();
}

bool RoutesListModel::isImportableFile(const QString& path, const QString& root)
{
    qint64 size = 0;
    if (!regularFileSize(path, size) || size > kMaxRouteFileBytes)
        return false;
    // Both paths are resolved, so a link in a parent directory cannot lead outside the root
    // unnoticed. The slash after the base matters: without it "/media/usb2/a.rtz" would count as
    // lying in "/media/usb". The root "/" is tested apart, as adding a slash would give "//".
    const QString resolved = QFileInfo(path).canonicalFilePath();
    const QString base = QFileInfo(root).canonicalFilePath();
    return !resolved.isEmpty() && !base.isEmpty() &&
           (base == QLatin1String("/") || resolved.startsWith(base + QLatin1Char('/')));
}

void RoutesListModel::searchFile(const QStringList& roots, const QString& pattern, QStringList& found)
{
    // The system keeps 15 bytes of a thread's name: "RoutesListM sea".
    ::prctl(PR_SET_NAME, "RoutesListM search", 0, 0, 0);
    try {
        for (const QString& root : roots) {
            if (!m_searching.load())
                break;
            QDirIterator it(root, QDirIterator::Subdirectories);
            // The flag is tested before each entry, so a cancelled search ends after the one in
            // hand.
            while (m_searching.load() && it.hasNext()) {
                const QString path = it.next();
                const QFileInfo info = it.fileInfo();
                // The pattern may stand anywhere in the name and in either case, so ".rtz" also
                // finds "a.RTZ" and "a.rtzp".
                if (info.isDir() || !info.fileName().contains(pattern, Qt::CaseInsensitive))
                    continue;
                if (!isImportableFile(path, root))
                    continue;
                // Locked for each path rather than for the whole walk, so onSearchTick can show
                // the files found so far.
                std::lock_guard<std::mutex> lock(m_mutex);
                found.append(info.absoluteFilePath());
            }
        }
    } catch (const std::exception& e) {
        LOG_E << "route file search failed: " << e.what();
    }
    // Cleared as the last step, also after an exception; onSearchTick takes it as the end of the
    // search.
    m_searching.exchange(false);
}

void RoutesListModel::onSearchTick()
{
    // Read before the list is copied: once the flag is down nothing more is appended, so the final
    // copy is complete. A search that ends just after this line is handled at the next tick.
    const bool ended = !m_searching.load() && m_worker;
    if (ended) {
        joinWorker();
        emit stopImportRoutesSearching();
        emit showInfo(tr("Route Search Succeeded"));
    }
    QStringList copy;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        copy = m_found;
    }
    emit importRoutePathesChanged(copy);
    // The list stands still from here on: a tick more would only reset the page's selection.
    if (ended)
        m_searchTimer.stop();
}

void RoutesListModel::joinWorker()
{
    if (!m_worker)
        return;
    // A std::thread destroyed while joinable ends the program, so it is joined before the reset.
    // The empty pointer then allows a new scan.
    if (m_worker->joinable())
        m_worker->join();
    m_worker.reset();
}

void RoutesListModel::btnCancelScanRoutesClicked()
{
    // The timer stops first, so a cancelled search is not reported as a success by a later tick.
    // The join then blocks until the thread has finished its current entry; paths already found
    // stay in the list.
    m_searchTimer.stop();
    m_searching.exchange(false);
    joinWorker();
}

void RoutesListModel::btnImportRouteClicked(int index)
{
    // One copy serves both the range test and the lookup, so the list cannot change between them.
    const QStringList found = importRoutePathes();
    if (index < 0 || index >= found.size())
        return;
    if (!m_routes) {
        LOG_E << "routes is nullptr";
        return;
    }
    const QString path = found.at(index);
    bool imported = false;
    // Checked again: the file may have changed since the search listed it.
    if (!isImportableFile(path, SystemPaths::current().mediaRoot))
        LOG_E << "refused to import " << path << ": not a regular file of at most 32 MiB on the medium";
    else
        imported = m_routes->importRoute(path, path.endsWith(QLatin1String(".rtzp"), Qt::CaseInsensitive), QString());
    emit showInfo(imported ? tr("Import succeeded") : tr("Import failure"));
}

void RoutesListModel::btnScanMedia()
{
    setMediaDirs(ecsUtils::getAvaliableFlashes());
}

void RoutesListModel::btnExportRouteClicked(int mediaIndex, int routeIndex)
{
    // The index refers to the list filled by btnScanMedia, so that has to run first; with no media
    // found each index is refused.
    if (mediaIndex < 0 || mediaIndex >= m_mediaDirs.size()) {
        LOG_E << "media dirs index invalid";
        return;
    }
    // rowRecord gives an empty record for a bad row, so the null test covers a wrong index as
    // well.
    const std::shared_ptr<Route> route = rowRecord(routeIndex).route;
    if (!route) {
        LOG_E << "route index invalid";
        return;
    }
    const auto database = lookup::routesDatabaseManager("routes db manager invalid");
    if (!database)
        return;
    const bool exported = database->exportRouteFile(m_mediaDirs.at(mediaIndex), *route, false);
    emit showInfo(exported ? tr("Export succeeded.") : tr("Export failed."));
}

QString RoutesListModel::checkIfRouteExist(const RouteTranserStruct& transfer) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    for (const WidgetRoute& row : m_rows) {
        if (!row.route)
            continue;
        const Route& route = *row.route;
        // Name, version and time of change must all agree; a route with the same name but another
        // version counts as different. The uid of the first match is returned, or an empty string
        // if there is none.
        if (route.name == transfer.RouteName && route.version == transfer.RouteVersion &&
            route.changedTime == transfer.RouteChangedTime)
            return routeText(route.uid);
    }
    return QString();
}

}  // namespace korvel::ecs::gui

// The default links of route exchange: the module's core and GUI root, asked at each use.
#include "planning/RouteExchangeLinks.h"

#include <QDateTime>

#include "core/GuiRoot.h"
#include "core/Interfaces.h"
#include "core/Lookup.h"
#include "core/MessageSink.h"
#include "core/utils/SystemPaths.h"
#include "korvel/routes/IRoutes.h"
#include "korvel/routes/Route.h"
#include "korvel/sensors/ISensorManager.h"
#include "planning/RoutesListModel.h"
#include "routes/Routes.h"
#include "settings/Settings.h"

namespace korvel::ecs::gui {

using korvel::sensors::ISensorManager;

// Asked anew at each call, so a GUI root that appears or goes later is noticed.
bool RouteExchangeLinks::hasGui() const
{
    return lookup::guiRoot(lookup::quiet) != nullptr;
}

std::shared_ptr<ISensorManager> RouteExchangeLinks::sensorManager() const
{
    return lookup::sensorManager(lookup::quiet);
}

std::shared_ptr<IRoutesDatabaseManager> RouteExchangeLinks::routesDatabase() const
{
    return lookup::routesDatabaseManager(lookup::quiet);
}

bool RouteExchangeLinks::hasRouteStore() const
{
    // Lets a caller tell a missing store from one that refuses, since the import and delete below
    // answer false for both.
    return lookup::routes(lookup::quiet) != nullptr;
}

bool RouteExchangeLinks::importRoute(const QString& path, bool zipped, const QString& newName) const
{
    // The store pointer is used within this call only and not kept, as the store may be gone by
    // the next one.
    Routes* routes = lookup::routes(lookup::quiet);
    return routes && routes->importRoute(path, zipped, newName);
}

bool RouteExchangeLinks::deleteRoute(const QString& uid) const
{
    Routes* routes = lookup::routes(lookup::quiet);
    return routes && routes->deleteRoute(uid);
}

bool RouteExchangeLinks::isRouteNameTaken(const QString& name) const
{
    // With no store the answer is false, the same as for a free name.
    Routes* routes = lookup::routes(lookup::quiet);
    return routes && routes->hasRouteNamed(name);
}

RoutesListModel* RouteExchangeLinks::routeList() const
{
    // Null has two causes here: no GUI root, or a root that has no route list.
    IGuiRoot* gui = lookup::guiRoot(lookup::quiet);
    return gui ? gui->routesListModel() : nullptr;
}

bool RouteExchangeLinks::hasRouteList() const
{
    return routeList() != nullptr;
}

bool RouteExchangeLinks::getRouteByIndex(int row, std::shared_ptr<Route>& route) const
{
    // Without a list the answer is false and the caller's route pointer is left as it was.
    RoutesListModel* list = routeList();
    return list && list->getRouteByIndex(row, route);
}

QString RouteExchangeLinks::checkIfRouteExist(const RouteTranserStruct& record) const
{
    // An empty string stands for a missing list too, so it does not by itself prove that the list
    // was searched.
    RoutesListModel* list = routeList();
    return list ? list->checkIfRouteExist(record) : QString();
}

IVoyageState* RouteExchangeLinks::voyage() const
{
    return lookup::voyageState(lookup::quiet);
}

QString RouteExchangeLinks::configurationRoot() const
{
    // Empty without settings; a caller that appends a folder name to it must check first, or it
    // gets a path that is not below any root.
    settings::Settings* settings = lookup::settings(lookup::quiet);
    return settings ? QString::fromStdString(settings->getAppPaths().configRoot) : QString();
}

QString RouteExchangeLinks::sentSpool() const
{
    return SystemPaths::current().sentRoutesSpool;
}

QString RouteExchangeLinks::receivedSpool() const
{
    return SystemPaths::current().receivedRoutesSpool;
}

int64_t RouteExchangeLinks::now() const
{
    return QDateTime::currentSecsSinceEpoch();
}

IMessageSink* RouteExchangeLinks::messages() const
{
    // Unlike the lookups above, this one is not asked to be quiet.
    return lookup::messages();
}

// The receiver is the connection's context: the callback runs in its thread's event loop and the
// connection ends with it, so the callback may use the receiver. With no store at the time of the
// call nothing is connected, and nothing tries again later.
void RouteExchangeLinks::followStore(QObject* receiver, std::function<void()> stored) const
{
    // Queued: the store signals inside an import, which may be the exchange's own.
    if (Routes* routes = lookup::routes(lookup::quiet))
        QObject::connect(
            routes, &Routes::routeAdded, receiver, [stored = std::move(stored)] { stored(); }, Qt::QueuedConnection);
}

}  // namespace korvel::ecs::gui

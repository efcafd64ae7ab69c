#pragma once
// What route exchange reaches outside itself. The default asks the core and the GUI root at each
// use (any of them may be missing); a second station in a test gives its own.
#include <QObject>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>

#include "planning/RouteTranserStruct.h"

class IRoutesDatabaseManager;
struct Route;
namespace korvel::sensors {
class ISensorManager;
}
namespace korvel::ecs {
class IMessageSink;
class IVoyageState;
}  // namespace korvel::ecs

namespace korvel::ecs::gui {

class RoutesListModel;

class RouteExchangeLinks
{
public:
    virtual ~RouteExchangeLinks() = default;
    virtual bool hasGui() const;
    virtual std::shared_ptr<korvel::sensors::ISensorManager> sensorManager() const;
    virtual std::shared_ptr<IRoutesDatabaseManager> routesDatabase() const;
    // The route store's import and delete; hasRouteStore false when there is no store.
    virtual bool hasRouteStore() const;
    virtual bool importRoute(const QString& path, bool zipped, const QString& newName) const;
    virtual bool deleteRoute(const QString& uid) const;
    // A stored route bears that name, in any case of its letters.
    virtual bool isRouteNameTaken(const QString& name) const;
    // The GUI root's route list: the routes to send, the stored twin of a received route, and
    // the information bar (routeList, null for none).
    virtual bool hasRouteList() const;
    virtual bool getRouteByIndex(int row, std::shared_ptr<Route>& route) const;
    virtual QString checkIfRouteExist(const RouteTranserStruct& record) const;
    virtual RoutesListModel* routeList() const;
    virtual IVoyageState* voyage() const;
    // The module's configuration root; the lists live in "routes_plugin" below it.
    virtual QString configurationRoot() const;
    virtual QString sentSpool() const;
    virtual QString receivedSpool() const;
    // Seconds since the epoch.
    virtual int64_t now() const;
    // Where the officer is told what stands (null: nowhere).
    virtual IMessageSink* messages() const;
    // Calls `stored` on the receiver's thread, later, after each route the store takes.
    virtual void followStore(QObject* receiver, std::function<void()> stored) const;
};

}  // namespace korvel::ecs::gui

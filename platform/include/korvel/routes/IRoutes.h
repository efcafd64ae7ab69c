#pragma once
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "korvel/IBaseInterface.h"
#include "korvel/routes/Route.h"

class IRoutesDatabase
{
public:
    virtual ~IRoutesDatabase() = default;
    virtual bool listRouteUids(std::vector<std::wstring>& uids) = 0;
    virtual bool insertRoute(const Route& route) = 0;  // stored under its uid
    virtual bool readRoute(const std::wstring& uid, Route& route) = 0;
    virtual bool eraseRoute(const std::wstring& uid) = 0;
    virtual bool writeRouteStatus(const std::wstring& uid, int status) = 0;  // 0–4
    virtual bool resetAllRouteStatuses() = 0;
    // Stores the route in place of the first one stored under its uid (as a new one when none
    // is), in one transaction: a failure or an interruption leaves what was stored.
    virtual bool replaceRoute(const Route& route) = 0;
};

class IRoutesDatabaseManager
{
public:
    virtual ~IRoutesDatabaseManager() = default;
    virtual std::weak_ptr<IRoutesDatabase> routesDatabase() = 0;
    virtual bool exportRouteFile(const QString& directory, const Route& route, bool zipped) = 0;
    // What the caller completes in a file's route before it is stored: told whether the file
    // names the route's minimum distance to hazards (files of other systems carry no
    // route-check settings).
    using ImportPreparation = std::function<void(Route& route, bool minDistGiven)>;
    // Stores the file's route as a new route with a fresh uid; an empty newName keeps the name.
    // `prepare`, when given, is called with the route as it is about to be stored, once, before
    // the one write. Overrides repeat the default.
    virtual bool importRouteFile(const QString& path, QString& uidOut, bool zipped, const QString& newName,
                                 const ImportPreparation& prepare = {}) = 0;
    // Writes "<directory>/<route name>.rtz" or ".rtzp".
    virtual bool writeTransferFile(const Route& route, const QString& directory, bool zipped) = 0;
    virtual bool readRouteFileInfo(const QString& path, bool zipped, int& version, int64_t& changedTime) = 0;
};

class IRoutes : public ISharedInterface
{
public:
    virtual std::weak_ptr<IRoutesDatabaseManager> getRoutesDatabaseManager() = 0;
};

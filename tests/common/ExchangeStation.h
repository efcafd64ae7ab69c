/*
 * Runs a RouteTransferModel against fakes that answer from one shared state. Station owns the
 * directory and the StationState, and gives the model a StationLinks holding the same state by
 * shared pointer. When the model asks for a service, a path, the time or the voyage, the links
 * look it up in the state at that moment. A test therefore changes a field and the next call sees
 * it, with no need to touch the model.
 */
#pragma once
// A station of route exchange without the module's core: a RouteTransferModel with links of its
// own, a sensor manager stand-in, a routes database stand-in with its store, its own
// configuration root and spools in a temporary directory, a clock and a voyage that tests set.
#include <QDir>
#include <QTemporaryDir>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "FakeSensorManager.h"
#include "core/Interfaces.h"
#include "core/MessageSink.h"
#include "korvel/routes/Route.h"
#include "planning/RouteTransferModel.h"
#include "routes/FakeRoutesDatabaseManager.h"
#include "sdk/IVoyageParameters.h"

namespace exchangetest {

// The voyage as the exchange reads it: the route followed and the latest parameters.
class FakeVoyage : public korvel::ecs::IVoyageState
{
public:
    // A null route is what "no voyage" means here; `parameters` is independent of it and may be
    // set without a route.
    std::shared_ptr<Route> route;
    std::shared_ptr<IVoyageParameters> parameters;

    bool isVoyageActivated() const override { return route != nullptr; }
    std::shared_ptr<Route> getVoyage() const override { return route; }
    std::shared_ptr<IVoyageParameters> lastVoyageParameters() const override { return parameters; }
    // The callback is dropped and an invalid connection returned, so setting `route` notifies
    // nobody.
    QMetaObject::Connection followVoyageActivated(QObject*, std::function<void(bool)>) override { return {}; }
    Arrival arrival() const override { return {}; }
};

// Voyage parameters holding one value under the next-waypoint code (none when invalid).
class NextWaypoint : public IVoyageParameters
{
public:
    explicit NextWaypoint(QVariant value) : m_value(std::move(value)) {}
    bool getAttributeValue(int code, QVariant& value) const override
    {
        // On false `value` stays as it was. NextWaypoint(QVariant()) thus stands for parameters
        // that lack a next waypoint.
        if (code != VP_NextWaypoint || !m_value.isValid())
            return false;
        value = m_value;
        return true;
    }
    bool timeToWaypoint(int, int64_t&) const override { return false; }
    void activeEventMarks(std::vector<unsigned>&) const override {}

private:
    QVariant m_value;
};

// The officer's message column: the standing lines by key, and the passing ones.
class FakeMessages : public korvel::ecs::IMessageSink
{
public:
    void addMessage(const QString& message, int) override { passing.push_back(message); }
    void addPermanentMessage(const QString& key, const QString& message) override { standing[key] = message; }
    void removePermanentMessage(const QString& key) override { standing.erase(key); }
    void addQuestion(const QString& key, const QString& message, const QStringList&, QObject*,
                     std::function<void(int)>) override
    {
        // Questions share the map with the standing lines: one under a key in use replaces that
        // line, and removePermanentMessage removes it. The answer callback is not kept, so a test
        // checks only that the question was put.
        standing[key] = message;
    }

    std::map<QString, QString> standing;
    std::vector<QString> passing;
};

struct StationState
{
    std::shared_ptr<sim::FakeSensorManager> sensorManager = std::make_shared<sim::FakeSensorManager>();
    std::shared_ptr<sim::FakeRoutesDatabaseManager> database = std::make_shared<sim::FakeRoutesDatabaseManager>();
    std::vector<std::shared_ptr<Route>> routes;  // the route list's rows
    FakeVoyage voyage;
    FakeMessages messages;
    QString root;
    // The clock stands still until a test changes it, so times taken from it are repeatable.
    int64_t now = 1'700'000'000;
    // Each flag changes just one answer of StationLinks, to null or false. With withStore = false,
    // for example, only hasRouteStore changes; importRoute and deleteRoute still reach the
    // database.
    bool withGui = true, withSensorManager = true, withDatabase = true, withStore = true, withList = true,
         withVoyage = true;
};

class StationLinks : public korvel::ecs::gui::RouteExchangeLinks
{
public:
    explicit StationLinks(std::shared_ptr<StationState> state) : m_state(std::move(state)) {}
    bool hasGui() const override { return m_state->withGui; }
    std::shared_ptr<korvel::sensors::ISensorManager> sensorManager() const override
    {
        return m_state->withSensorManager ? m_state->sensorManager : nullptr;
    }
    std::shared_ptr<IRoutesDatabaseManager> routesDatabase() const override
    {
        return m_state->withDatabase ? m_state->database : nullptr;
    }
    bool hasRouteStore() const override { return m_state->withStore; }
    bool importRoute(const QString& path, bool zipped, const QString& newName) const override
    {
        // The uid of the new route is dropped, as the link reports only success.
        QString uid;
        return m_state->database->importRouteFile(path, uid, zipped, newName);
    }
    bool deleteRoute(const QString& uid) const override
    {
        const auto db = m_state->database->database();
        return db && db->eraseRoute(uid.toStdWString());
    }
    bool isRouteNameTaken(const QString& name) const override
    {
        const auto db = m_state->database->database();
        std::vector<std::wstring> uids;
        // Without a database or a readable list the name counts as free.
        if (!db || !db->listRouteUids(uids))
            return false;
        for (const std::wstring& uid : uids) {
            Route route;
            // Case and surrounding blanks do not matter: " North Leg" is taken once "north leg" is
            // stored. A route that cannot be read is skipped.
            if (db->readRoute(uid, route) &&
                QString::fromStdWString(route.name).trimmed().compare(name.trimmed(), Qt::CaseInsensitive) == 0)
                return true;
        }
        return false;
    }
    bool hasRouteList() const override { return m_state->withList; }
    bool getRouteByIndex(int row, std::shared_ptr<Route>& route) const override
    {
        // Valid rows run from 0 to size - 1; for others `route` is left unchanged.
        if (row < 0 || static_cast<size_t>(row) >= m_state->routes.size())
            return false;
        route = m_state->routes[static_cast<size_t>(row)];
        return true;
    }
    QString checkIfRouteExist(const korvel::ecs::gui::RouteTranserStruct& record) const override
    {
        const auto db = m_state->database->database();
        std::vector<std::wstring> uids;
        if (!db || !db->listRouteUids(uids))
            return {};
        for (const std::wstring& uid : uids) {
            Route route;
            // All three fields must match exactly, unlike the loose comparison in
            // isRouteNameTaken: the same name and version with another change time is a different
            // route. The first match gives the uid; an empty string means no match or no readable
            // list.
            if (db->readRoute(uid, route) && route.name == record.RouteName && route.version == record.RouteVersion &&
                route.changedTime == record.RouteChangedTime)
                return QString::fromStdWString(uid);
        }
        return {};
    }
    // Rows are reached through getRouteByIndex; there is no list model even when hasRouteList() is
    // true.
    korvel::ecs::gui::RoutesListModel* routeList() const override { return nullptr; }
    // Points into the shared state, so it is valid as long as the state lives and the caller must
    // not delete it.
    korvel::ecs::IVoyageState* voyage() const override { return m_state->withVoyage ? &m_state->voyage : nullptr; }
    QString configurationRoot() const override { return m_state->root + "/config"; }
    QString sentSpool() const override { return m_state->root + "/spool/sentRoutes"; }
    QString receivedSpool() const override { return m_state->root + "/spool/receivedRoutes"; }
    int64_t now() const override { return m_state->now; }
    korvel::ecs::IMessageSink* messages() const override { return &m_state->messages; }

private:
    std::shared_ptr<StationState> m_state;
};

// One station: its state, its model (not yet initialised) and its directory.
struct Station
{
    // Declared first and so destroyed last: the model and the state are gone before the directory
    // is removed.
    QTemporaryDir dir;
    std::shared_ptr<StationState> state = std::make_shared<StationState>();
    std::unique_ptr<korvel::ecs::gui::RouteTransferModel> model;

    explicit Station(const std::string& sfi = "EI0002")
    {
        // The state is filled before makeModel, so whatever the model reads on getting its links
        // is already in place.
        state->root = dir.path();
        state->sensorManager->setSfi(sfi);
        state->sensorManager->setConfigs({routeSensor("routes-1")});
        makeModel();
    }

    // A new model over the same state and files, as after a restart.
    korvel::ecs::gui::RouteTransferModel& makeModel()
    {
        // The old model is destroyed by this assignment, after the new one is built, so references
        // from an earlier makeModel call are no longer valid.
        model = std::make_unique<korvel::ecs::gui::RouteTransferModel>();
        model->setLinks(std::make_unique<StationLinks>(state));
        return *model;
    }

    static korvel::sensors::SensorConfig routeSensor(const std::string& id, bool active = true, int type = 12)
    {
        korvel::sensors::SensorConfig config;
        config.id = id;
        config.type = type;
        config.active = active;
        return config;
    }

    // Must agree with sentSpool and receivedSpool of StationLinks, through which the model gets
    // the same directories; change them together.
    QString spool(bool received) const
    {
        return state->root + (received ? "/spool/receivedRoutes" : "/spool/sentRoutes");
    }
};

}  // namespace exchangetest

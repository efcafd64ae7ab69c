#pragma once
// Stand-ins of the smaller host services: markers, routes (the database and its files in
// routes/), NAVTEX, synchronisation, bridge.
#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "Droppable.h"
#include "../engine/Gate.h"
#include "korvel/bridge/IBridgeModule.h"
#include "korvel/markers/IMarkers.h"
#include "korvel/navtex/INavtexPlugin.h"
#include "korvel/routes/IRoutes.h"
#include "korvel/sync/ISynchronizationPlugin.h"
#include "routes/FakeRoutesDatabase.h"
#include "routes/FakeRoutesDatabaseManager.h"

namespace sim {

// Markers in insertion order; a marker's index is unique.
class FakeMarkersDatabase : public IMarkersDatabase
{
public:
    bool getAllMarkers(std::vector<Marker>& markers) override;
    bool insertMarker(const Marker& marker) override;
    bool removeMarker(int index) override;
    bool updateMarker(const Marker& marker) override;

    void setRefuseAll(bool refuse);
    std::vector<Marker> markers() const;

private:
    mutable std::mutex m_mutex;
    std::vector<Marker> m_markers;
    bool m_refuse = false;
};

class FakeMarkers : public IMarkers
{
public:
    InterfaceInfo interfaceInfo() const override;
    std::weak_ptr<IMarkersDatabase> getMarkersDatabase() override { return m_database.get(); }
    std::shared_ptr<FakeMarkersDatabase> database() const { return m_database.get(); }
    void dropDatabase() { m_database.drop(); }

private:
    Droppable<FakeMarkersDatabase> m_database;
};

class FakeRoutes : public IRoutes
{
public:
    FakeRoutes() = default;
    explicit FakeRoutes(std::shared_ptr<FakeRoutesDatabaseManager> manager) : m_manager(std::move(manager)) {}
    InterfaceInfo interfaceInfo() const override;
    std::weak_ptr<IRoutesDatabaseManager> getRoutesDatabaseManager() override { return m_manager.get(); }
    std::shared_ptr<FakeRoutesDatabaseManager> manager() const { return m_manager.get(); }
    void dropManager() { m_manager.drop(); }

private:
    Droppable<FakeRoutesDatabaseManager> m_manager;
};

// Messages in memory, per-frequency filters, and the position parser of navtex/NavtexDecoder.h.
// Any thread may call it; a test can hold the parser running or make it fail. Like a receiver
// out of the box, every frequency it knows starts with a filter that lets every station and
// subject through.
class FakeNavtex : public korvel::INavtex
{
public:
    FakeNavtex();
    bool deleteMessage(int number) override;
    bool setMessageRead(int number) override;
    bool getMessageHeaders(std::vector<korvel::NavtexMessageHeader>& headers) override;
    bool getMessage(int number, korvel::NavtexMessage& message) override;
    void setFilter(int frequency, const korvel::NavtexFilter& filter) override;
    bool getFilter(int frequency, korvel::NavtexFilter& filter) override;
    bool parseCoordinates(const std::string& textUtf8, std::vector<QGeoCoordinate>& coordinates) override;

    // Kept with the number it carries.
    void addMessage(const korvel::NavtexMessage& message);
    // Numbered in arrival order after the highest stored number.
    void addReceived(std::vector<korvel::NavtexMessage> messages);
    std::vector<korvel::NavtexMessage> messages() const;

    // Parsing waits at the latch until it is released; waitParsingHeld tells when a caller waits.
    void holdParsing();
    bool waitParsingHeld(std::chrono::milliseconds timeout = std::chrono::seconds(10));
    void releaseParsing();
    void setParseFailing(bool failing);
    // The texts given to parseCoordinates, in order.
    std::vector<std::string> parsedTexts() const;

private:
    mutable std::mutex m_mutex;
    std::vector<korvel::NavtexMessage> m_messages;
    std::map<int, korvel::NavtexFilter> m_filters;
    std::shared_ptr<Gate> m_latch;
    bool m_parseFailing = false;
    std::vector<std::string> m_parsedTexts;
};

class FakeNavtexPlugin : public INavtexPlugin
{
public:
    InterfaceInfo interfaceInfo() const override;
    std::weak_ptr<korvel::INavtex> getNavtex() override { return m_navtex.get(); }
    std::shared_ptr<FakeNavtex> navtex() const { return m_navtex.get(); }
    void dropNavtex() { m_navtex.drop(); }

private:
    Droppable<FakeNavtex> m_navtex;
};

class FakeSynchronizationPlugin : public korvel::sync::ISynchronizationPlugin
{
public:
    InterfaceInfo interfaceInfo() const override;
};

// Answers onlineNodes with a scripted node map, or false when none is set.
class FakeBridgeModule : public IBridgeModule
{
public:
    InterfaceInfo interfaceInfo() const override;
    bool onlineNodes(std::map<std::string, NodeInfo>& nodes) override;
    void setOnlineNodes(std::optional<std::map<std::string, NodeInfo>> nodes);

private:
    mutable std::mutex m_mutex;
    std::optional<std::map<std::string, NodeInfo>> m_nodes;
};

}  // namespace sim

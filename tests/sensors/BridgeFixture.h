/*
 * Runs the core's master/slave handling against a fake bridge. SetUp swaps the bridge in after the
 * core is up; a test then calls start() with the stations online, feeds events through receive()
 * and reads the workstation list back row by row. Events go straight to the handler, not through
 * the bridge module.
 */
#pragma once
// A started core with the bridge stand-in: the core's own master/slave handler, workstation
// list and synchronisation state, as the plug-in builds them.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "common/HostFixture.h"
#include "FakeServices.h"
#include "gui/GuiBase.h"
#include "korvel/bridge/IBridgeModule.h"
#include "plugin/Gui.h"
#include "sensors/DataServer.h"
#include "sensors/DeviceNodesSettings.h"
#include "sensors/MasterSlaveHandler.h"
#include "sensors/SyncModel.h"
#include "shell/MessagesModel.h"

namespace bridge_test {

inline NodeInfo node(const std::string& id, const std::string& sfi, const std::wstring& name = L"",
                     std::vector<std::string> ips = {}, bool master = false, int64_t syncFlags = 0)
{
    NodeInfo n;
    n.id = id;
    n.sfi = sfi;
    n.name = name;
    n.ips = std::move(ips);
    n.master = master;
    n.syncFlags = syncFlags;
    return n;
}

// Parts left out stay empty, so a test names only what its event needs to carry.
inline BridgeEvent bridgeEvent(BridgeEventType type, bool result = false, NodeInfo about = {},
                               std::vector<NodeInfo> nodes = {})
{
    BridgeEvent event;
    event.type = static_cast<int32_t>(type);
    event.result = result;
    event.node = std::move(about);
    event.nodes = std::move(nodes);
    return event;
}

struct BridgeTest : ::testing::Test
{
    testsupport::HostEnv env;
    // Shared with the core, so that a test can change the online nodes after setup.
    std::shared_ptr<sim::FakeBridgeModule> bridge = std::make_shared<sim::FakeBridgeModule>();

    void SetUp() override
    {
        env.initializeCore();
        env.app->setBridgeModule(bridge);
        env.sensorManager->setSfi("EI0001");
        // A failure here keeps the test body from running, so tests may use these pointers
        // unchecked.
        ASSERT_TRUE(handler() && list() && sync());
        // As the plug-in sets it at start.
        env.app->GetDataServer()->talker = "EI";
    }

    korvel::ecs::MasterSlaveHandler* handler() const { return env.app->GetMasterSlaveHandler(); }
    // The cast is unchecked and relies on the core having built the plug-in's Gui.
    korvel::ecs::gui::Gui* gui() const { return static_cast<korvel::ecs::gui::Gui*>(env.app->GetGui()); }
    korvel::ecs::gui::DeviceNodesSettings* list() const { return gui() ? gui()->deviceNodes() : nullptr; }
    korvel::ecs::gui::SyncModel* sync() const { return gui() ? gui()->syncModel() : nullptr; }
    korvel::ecs::gui::MessagesModel* messages() const { return gui()->messagesModel(); }

    // The list and the handler started in the plug-in's order, with these stations online.
    void start(std::map<std::string, NodeInfo> online = {})
    {
        // Set first, so the stations are already online when the list and the handler start.
        bridge->setOnlineNodes(online);
        // The log is cleared before the start and the dispatcher after it: log lines from starting
        // stay for the test to check, dispatched entries do not.
        env.logger->clear();
        ASSERT_TRUE(list()->initialize());
        handler()->initialize();
        env.dispatcher->clear();
    }

    void receive(const BridgeEvent& event) { handler()->handleBridgeEvent(event); }

    QStringList shownMessages() const { return messages()->messageTexts(); }

    QVariant cell(int row, int role) const { return list()->data(list()->index(row), role); }
    std::vector<std::string> ids() const
    {
        std::vector<std::string> out;
        for (int i = 0; i < list()->rowCount(); ++i)
            out.push_back(cell(i, korvel::ecs::gui::DeviceNodesSettings::IdRole).toString().toStdString());
        return out;
    }
    // Same row order as ids(), so entry i of both describes one station.
    std::vector<bool> masters() const
    {
        std::vector<bool> out;
        for (int i = 0; i < list()->rowCount(); ++i)
            out.push_back(cell(i, korvel::ecs::gui::DeviceNodesSettings::MasterRole).toBool());
        return out;
    }
};

}  // namespace bridge_test

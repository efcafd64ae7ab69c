// Route exchange with other stations, and the route editor and list.
#include <gtest/gtest.h>

#include <QSignalSpy>

#include "common/ViewModelFixture.h"
#include "planning/RouteTransferModel.h"
#include "core/Lookup.h"
#include "planning/RoutesEditModel.h"
#include "planning/RoutesEventModel.h"
#include "planning/RoutesListModel.h"

namespace {

using namespace korvel::ecs::gui;
using namespace korvel::sensors;
using namespace viewmodels_test;

SensorBinaryDataEvent received(const std::string& path, const std::any& sfi)
{
    SensorBinaryDataEvent event;
    event.path = path;
    if (sfi.has_value())
        event.properties[MEIProperty::SenderSfi] = sfi;
    return event;
}

TEST(RouteTransferModelTest, ReceivedRoutesGoOnTopOfTheList)
{
    HostEnv env;
    RouteTransferModel model;
    model.addNewReceivedRoute(received("/spool/received/Bergen-Oslo.rtz", std::string("II0002")));
    model.addNewReceivedRoute(received("/spool/received/Harbour.rtz", std::string("II0003")));
    ASSERT_EQ(model.rowCount(), 2);
    EXPECT_EQ(model.rows().at(0).value("name").toString(), "Harbour");
    EXPECT_EQ(model.rows().at(0).value("sfi").toString(), "II0003");
    EXPECT_EQ(model.rows().at(1).value("name").toString(), "Bergen-Oslo");
    EXPECT_TRUE(env.logged("GET ROUTE Bergen-Oslo FROM SFI II0002", 2));
}

TEST(RouteTransferModelTest, UnreadablePropertiesAddNothing)
{
    struct Case
    {
        const char* what;
        SensorBinaryDataEvent event;
    };
    const Case cases[] = {
        {"no sender", received("/spool/a.rtz", {})},
        {"sender of another type", received("/spool/a.rtz", 42)},
        {"empty sender", received("/spool/a.rtz", std::string())},
        {"no file", received("", std::string("II0002"))},
    };
    for (const Case& c : cases) {
        HostEnv env;
        RouteTransferModel model;
        model.addNewReceivedRoute(c.event);
        EXPECT_EQ(model.rowCount(), 0) << c.what;
        EXPECT_TRUE(env.logged("failed to read MEI properties")) << c.what;
    }
}

// Stands in for the sentence library of route exchange.
class RrtTransferModel : public RouteTransferModel
{
protected:
    std::string buildRrt(const SentRoute& route) const override { return "$IIRRT," + route.name.toStdString(); }
};

TEST(RouteTransferModelTest, WriteResultSendsTheRrtOnceAndPrunesTheEntry)
{
    HostEnv env;
    env.sensorManager->setConfigs({sensor("r1", SensorType::Routes)});
    RrtTransferModel model;
    model.addSentRoute({11, "Alpha", "II0009"});
    model.addSentRoute({12, "Beta", "II0009"});

    SensorWriteStatus unrelated;
    unrelated.messageNumber = 99;
    model.updateSendRouteStatus(unrelated);
    EXPECT_EQ(model.sentRoutes().size(), 2u);
    EXPECT_TRUE(env.sensorManager->writes().empty());

    SensorWriteStatus status;
    status.messageNumber = 11;
    status.success = true;
    model.updateSendRouteStatus(status);
    ASSERT_EQ(env.sensorManager->writes().size(), 1u);
    EXPECT_EQ(env.sensorManager->writes()[0].sensorId, "r1");
    EXPECT_EQ(env.sensorManager->writes()[0].data, "$IIRRT,Alpha");
    EXPECT_TRUE(env.logged("SEND RRT FOR ROUTE Alpha TO SFI II0009", 2));
    ASSERT_EQ(model.sentRoutes().size(), 1u);
    EXPECT_EQ(model.sentRoutes()[0].name, "Beta");

    model.updateSendRouteStatus(status);  // already handled
    EXPECT_EQ(env.sensorManager->writes().size(), 1u);
}

TEST(RouteTransferModelTest, SendingFailuresAreLogged)
{
    struct Case
    {
        const char* message;
        bool routeSensor;
        bool rrtBuilt;
        bool writesRefused;
    };
    const Case cases[] = {
        {"No working route sensor", false, true, false},
        {"Failed to create RRT", true, false, false},
        {"Failed to send RRT", true, true, true},
    };
    for (const Case& c : cases) {
        HostEnv env;
        if (c.routeSensor)
            env.sensorManager->setConfigs({sensor("r1", SensorType::Routes), sensor("g1", SensorType::Position)});
        else
            env.sensorManager->setConfigs({sensor("r1", SensorType::Routes, false)});
        env.sensorManager->setWritesRefused(c.writesRefused);
        std::unique_ptr<RouteTransferModel> model =
            c.rrtBuilt ? std::make_unique<RrtTransferModel>() : std::make_unique<RouteTransferModel>();
        model->addSentRoute({5, "Gamma", "II0004"});
        SensorWriteStatus status;
        status.messageNumber = 5;
        model->updateSendRouteStatus(status);
        EXPECT_TRUE(env.logged(c.message)) << c.message;
        EXPECT_FALSE(env.logged("SEND RRT FOR ROUTE", 2)) << c.message;
        EXPECT_TRUE(model->sentRoutes().empty()) << c.message;
    }
}

TEST(RouteTransferModelTest, InitializeStartsTheReplyTimer)
{
    RouteTransferModel model;
    EXPECT_FALSE(model.replyTimer()->isActive());
    model.initialize();
    EXPECT_TRUE(model.replyTimer()->isActive());
}

TEST(RouteEditorTest, SubModelsBelongToTheirOwners)
{
    QObject root;
    auto* edit = new RoutesEditModel(&root);
    auto* list = new RoutesListModel(&root);
    ASSERT_NE(edit->eventModel(), nullptr);
    ASSERT_NE(edit->hazardsModel(), nullptr);
    ASSERT_NE(list->getEncsModel(), nullptr);
    EXPECT_EQ(edit->eventModel()->parent(), edit);
    EXPECT_EQ(edit->hazardsModel()->parent(), edit);
    EXPECT_EQ(list->getEncsModel()->parent(), list);
}

TEST(RouteEditorTest, InitializeTakesTheRouteStore)
{
    HostEnv env;
    env.initializeCore();
    RoutesEditModel edit;
    edit.initialize();
    EXPECT_EQ(edit.routes(), env.app->GetRoutes());
    EXPECT_EQ(edit.scene(), korvel::ecs::lookup::sceneItem("main", korvel::ecs::lookup::quiet));
}

}  // namespace

// Two stations exchange routes through real files, the station bus and the RRT text. Station A
// is the module as the plug-in builds it: its sensor manager ("EI0001") is on the bus and its
// events enter the module's intake from the bus's thread. Station B is a second exchange model
// with links of its own (sensor manager "EI0002", routes database, directories, clock); a queued
// adapter hands it its events on the main thread.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QPointer>
#include <QQmlApplicationEngine>
#include <QTest>

#include "FakeSdkWrapper.h"
#include "Platform.h"
#include "StationBus.h"
#include "common/CoreReset.h"
#include "common/ExchangeStation.h"
#include "common/RouteFixture.h"
#include "common/TestSupport.h"
#include "core/App.h"
#include "core/utils/HandOver.h"
#include "core/utils/SystemPaths.h"
#include "planning/RoutesListModel.h"
#include "plugin/EcdisPlugin.h"
#include "plugin/Gui.h"
#include "routes/Routes.h"
#include "sensors/Sensors.h"

ECS_STARTS_THREADS;

namespace {

using namespace korvel::sensors;
using korvel::ecs::App;
using korvel::ecs::gui::RouteTranserStruct;
using korvel::ecs::gui::RouteTransferModel;
using ulvaric::nmea::data::NmeaRRT;

constexpr int kWaitMs = 20000;

// A's exchange with the module's links and a clock the test moves.
class ClockedLinks : public korvel::ecs::gui::RouteExchangeLinks
{
public:
    explicit ClockedLinks(const int64_t* clock) : m_clock(clock) {}
    int64_t now() const override { return *m_clock; }

private:
    const int64_t* m_clock;
};

korvel::sensors::SensorConfig routeSensor(const std::string& id)
{
    return exchangetest::Station::routeSensor(id);
}

class RouteExchange : public ::testing::TestWithParam<bool>
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        paths = std::make_unique<korvel::ecs::ScopedSystemPaths>(korvel::ecs::SystemPaths::under(dir.filePath("a")));
        testsupport::releaseCore();
        platform = std::make_unique<sim::Platform>();
        bus->setLogger(platform->logger());
        auto wrapper = std::make_shared<sim::FakeSdkWrapper>();
        platform->add(korvel::ids::kSdkWrapper, wrapper);
        managerA->setSfi("EI0001");
        managerA->setConfigs({routeSensor("routes-a")});
        platform->add(korvel::ids::kSensorManager, managerA);
        plugin = std::make_shared<korvel::ecs::EcdisPlugin>();
        plugin->acceptInterfaceManager(platform->interfaceManager());
        app = App::GetInstance();
        app->setSdkManager(wrapper->getSdkManager());
        app->setSensorManager(managerA);
        app->setRoutesDatabaseManager(platform->routes()->manager());
        app->Initialize(App::Zintra_VARUVO, platform->applicationSettings()->getApplicationPaths());
        for (QObject* root : app->getEngine()->rootObjects())
            delete root;
        testsupport::takeQtWarnings();  // no chart window here
        app->GetSensors()->initialize();
        auto* gui = qobject_cast<korvel::ecs::gui::Gui*>(app->GetGui());
        ASSERT_TRUE(gui && gui->routeTransferModel() && gui->routesListModel());
        gui->routesListModel()->initialize();
        a = gui->routeTransferModel();
        a->setLinks(std::make_unique<ClockedLinks>(&clockA));
        a->initialize();
        // The host hands A's events to the module from the bus's thread.
        std::weak_ptr<korvel::ecs::EcdisPlugin> intake = plugin;
        managerA->setEventSink([intake](int id, const std::any& payload, const auto& identity) {
            if (auto p = intake.lock())
                p->onEvent(id, identity, payload);
        });
        managerA->joinBus(bus, dir.filePath("a/inbox"));

        b.model->initialize();
        QPointer<RouteTransferModel> modelB = b.model.get();
        b.state->sensorManager->setEventSink([modelB](int id, const std::any& payload, const auto&) {
            // From the bus's thread to the GUI thread, as the plug-in hands events over.
            korvel::ecs::postTo(QCoreApplication::instance(), [modelB, id, payload] {
                if (!modelB)
                    return;
                if (const auto* file = std::any_cast<SensorBinaryDataEvent>(&payload))
                    modelB->addNewReceivedRoute(*file);
                else if (const auto* status = std::any_cast<SensorWriteStatus>(&payload))
                    modelB->updateSendRouteStatus(*status);
                else if (const auto* data = std::any_cast<SensorDataEvent>(&payload))
                    modelB->readRrtSentention(*data);
            });
        });
        b.state->sensorManager->joinBus(bus, b.dir.filePath("inbox"));

        alpha = std::make_shared<Route>(routetest::fullRoute(L"alpha-uid"));
        alpha->name = L"Alpha";
        ASSERT_TRUE(app->GetRoutes()->addRoute(alpha));
        ASSERT_TRUE(routetest::waitUntil([&] { return row(L"Alpha") >= 0; }));
    }

    void TearDown() override
    {
        managerA->leaveBus();
        b.state->sensorManager->leaveBus();
        plugin.reset();
        testsupport::drainEvents();
        testsupport::releaseCore();
        paths.reset();
    }

    int row(const std::wstring& name) const
    {
        auto* list = qobject_cast<korvel::ecs::gui::Gui*>(app->GetGui())->routesListModel();
        for (int i = 0; i < list->rowCount(); ++i) {
            std::shared_ptr<Route> route;
            if (list->getRouteByIndex(i, route) && route && route->name == name)
                return i;
        }
        return -1;
    }

    void sendAlpha(const QStringList& to = {"EI0002"}) { a->sendRouteToReceivers(row(L"Alpha"), to, GetParam()); }

    // Sends Alpha and waits until B shows it waiting and A has its 'P'.
    void sendAndWait()
    {
        const size_t before = b.model->receivedRoutes().size();
        sendAlpha();
        ASSERT_TRUE(testsupport::waitFor(
            [&] {
                return b.model->receivedRoutes().size() > before && b.model->receivedRoutes()[0].TransferStatus == 0 &&
                       !a->sentRoutes().empty() && a->sentRoutes()[0].IsProcessed;
            },
            kWaitMs));
        settle();
    }

    // Until the bus and both stations' queues are quiet twice in a row, the main thread's posted
    // events taken in between (a delivery handled may send another).
    void settle()
    {
        const auto quiet = [this] {
            testsupport::drainEvents();
            return bus->waitIdle(std::chrono::milliseconds(0)) && plugin->eventsWaiting() == 0;
        };
        ASSERT_TRUE(testsupport::waitFor([&] { return quiet() && quiet(); }, kWaitMs));
    }

    bool waitSent(int status) const
    {
        return testsupport::waitFor(
            [&] { return !a->sentRoutes().empty() && a->sentRoutes()[0].TransferStatus == status; }, kWaitMs);
    }

    std::vector<std::string> sentencesOf(sim::FakeSensorManager& manager) const
    {
        std::vector<std::string> out;
        for (const auto& w : manager.writes())
            if (w.messageNumber != 0 && w.data.rfind("$", 0) == 0)
                out.push_back(w.data);
        return out;
    }

    QTemporaryDir dir;
    std::unique_ptr<korvel::ecs::ScopedSystemPaths> paths;
    std::shared_ptr<sim::StationBus> bus = std::make_shared<sim::StationBus>();
    std::unique_ptr<sim::Platform> platform;
    std::shared_ptr<sim::FakeSensorManager> managerA = std::make_shared<sim::FakeSensorManager>();
    std::shared_ptr<korvel::ecs::EcdisPlugin> plugin;
    App* app = nullptr;
    RouteTransferModel* a = nullptr;
    int64_t clockA = 1'700'000'000;
    exchangetest::Station b{"EI0002"};
    std::shared_ptr<Route> alpha;
};

TEST_P(RouteExchange, ASentRouteWaitsAndIsReceivedIntoTheOtherStation)
{
    std::vector<int> firstStatus;
    QObject::connect(b.model.get(), &QAbstractItemModel::rowsInserted, b.model.get(),
                     [&] { firstStatus.push_back(b.model->receivedRoutes()[0].TransferStatus); });
    sendAndWait();
    EXPECT_EQ(firstStatus, std::vector<int>{-1});
    EXPECT_EQ(a->sentRoutes()[0].TransferStatus, 0) << "Waiting";
    EXPECT_TRUE(b.model->isWaitingReceivedRoute());
    const RouteTranserStruct& waiting = b.model->receivedRoutes()[0];
    EXPECT_EQ(waiting.RouteName, L"Alpha");
    EXPECT_EQ(waiting.RouteVersion, alpha->version);
    EXPECT_EQ(waiting.IsZipped, GetParam());
    EXPECT_EQ(sentencesOf(*b.state->sensorManager).size(), 1u) << "one 'P'";

    ASSERT_TRUE(b.model->acceptRoute(0));
    ASSERT_TRUE(waitSent(1)) << "Received";
    std::vector<std::wstring> uids;
    const auto db = b.state->database->database();
    ASSERT_TRUE(db->listRouteUids(uids));
    ASSERT_EQ(uids.size(), 1u);
    Route stored;
    ASSERT_TRUE(db->readRoute(uids[0], stored));
    Route expected = *alpha;
    expected.checkStatus = 0;
    EXPECT_SAME_ROUTE_BUT_UID(stored, expected);
    EXPECT_NE(stored.uid, alpha->uid);

    // The spools are empty again; nothing else lies in the stations' directories.
    EXPECT_TRUE(QDir(korvel::ecs::SystemPaths::current().sentRoutesSpool).isEmpty());
    EXPECT_TRUE(QDir(b.spool(true)).isEmpty());
    const auto journal = bus->journal();
    ASSERT_EQ(journal.size(), 4u) << "file, information, 'P', 'A'";
    EXPECT_TRUE(journal[0].isFile);
    EXPECT_EQ(journal[0].mime, GetParam() ? "application/zip" : "application/xml");
    EXPECT_EQ(journal[1].blockId, "N1");
    for (const auto& entry : journal)
        EXPECT_EQ(entry.fate, "delivered");
}

TEST_P(RouteExchange, ARejectedRouteShowsRejectAtTheSender)
{
    sendAndWait();
    ASSERT_TRUE(b.model->rejectRoute(0));
    ASSERT_TRUE(waitSent(2));
    const auto db = b.state->database->database();
    std::vector<std::wstring> uids;
    db->listRouteUids(uids);
    EXPECT_TRUE(uids.empty());
}

TEST_P(RouteExchange, ALostOrDamagedTransferTimesOutAtTheSender)
{
    struct Case
    {
        const char* what;
        std::function<void(sim::StationBus&)> fault;
        const char* line;
    };
    const Case cases[] = {
        {"truncated file", [](sim::StationBus& bus) { bus.truncateNextFile(40); }, "Failed to read rtz file"},
        {"bad checksum", [](sim::StationBus& bus) { bus.flipNextSentence(); }, "unreadable sentence"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        platform->logger()->clear();
        c.fault(*bus);
        const size_t received = b.model->receivedRoutes().size();
        sendAlpha();
        ASSERT_TRUE(testsupport::waitFor([&] { return platform->logger()->contains(c.line); }, kWaitMs)) << c.line;
        settle();
        ASSERT_EQ(b.model->receivedRoutes().size(), received + 1);
        EXPECT_EQ(b.model->receivedRoutes()[0].TransferStatus, -1);
        EXPECT_EQ(a->sentRoutes()[0].TransferStatus, 0);
        clockA += 16;
        a->checkForRepliesTimeout();
        EXPECT_EQ(a->sentRoutes()[0].TransferStatus, 5) << "No responce";
        // The record stays until the officer removes it.
        b.model->removeRoute(0);
    }
}

TEST_P(RouteExchange, AnErrorReportShowsErrorAndDuplicatesChangeNothing)
{
    // The information sentence comes twice: B answers once.
    sendAlpha();
    bus->duplicateNext();
    ASSERT_TRUE(waitSent(0));
    ASSERT_TRUE(testsupport::waitFor([&] { return a->sentRoutes()[0].IsProcessed; }, kWaitMs));
    settle();
    ASSERT_EQ(b.model->receivedRoutes().size(), 1u);
    EXPECT_EQ(b.model->receivedRoutes()[0].TransferStatus, 0);
    EXPECT_EQ(sentencesOf(*b.state->sensorManager).size(), 1u);

    // B's 'A' comes twice: A shows it once.
    bus->duplicateNext();
    ASSERT_TRUE(b.model->acceptRoute(0));
    ASSERT_TRUE(waitSent(1));
    settle();
    EXPECT_EQ(a->sentRoutes().size(), 1u);
    EXPECT_EQ(a->sentRoutes()[0].TransferStatus, 1);

    // An error report, written by hand at B.
    NmeaRRT error;
    error.setAddress("$EI");
    error.setRouteName("Alpha");
    error.setRouteVersion(std::to_string(alpha->version));
    error.setRouteStatus('A');
    error.setReport('E');
    error.setIntendedAppStatus(NmeaRRT::Accepted);
    ASSERT_NE(b.state->sensorManager->writeWithOptions(
                  "routes-1", error.serialize(),
                  {{WriteOption::IsFile, false}, {WriteOption::Destinations, std::vector<std::string>{"EI0001"}}}),
              0u);
    ASSERT_TRUE(waitSent(4)) << "Error";
}

TEST_P(RouteExchange, ARefusedReceiverGetsNoRecord)
{
    // The hook is copied for each write: the count lives outside it.
    auto writes = std::make_shared<int>(0);
    managerA->setWriteHook([this, writes](const sim::FakeSensorManager::Write&) {
        if ((*writes)++ == 0)
            bus->refuseNextWrite();
    });
    sendAlpha({"EI0002", "EI0003", "EI0004"});
    managerA->setWriteHook({});
    ASSERT_EQ(a->sentRoutes().size(), 2u);
    EXPECT_EQ(a->sentRoutes()[0].ReceiverSfi, "EI0004");
    EXPECT_EQ(a->sentRoutes()[1].ReceiverSfi, "EI0002");
    // No station EI0004 on the bus: its write fails, its record waits for its time-out.
    ASSERT_TRUE(testsupport::waitFor([&] { return a->sentRoutes()[1].IsProcessed; }, kWaitMs));
    settle();
    EXPECT_FALSE(a->sentRoutes()[0].IsProcessed);
    bool unknown = false;
    for (const auto& entry : bus->journal())
        unknown = unknown || (entry.to == "EI0004" && entry.fate == "unknown receiver");
    EXPECT_TRUE(unknown);
}

TEST_P(RouteExchange, OverwriteAndNewNameKeepTheStoredRoute)
{
    // B holds Alpha already.
    sendAndWait();
    ASSERT_TRUE(b.model->acceptRoute(0));
    ASSERT_TRUE(waitSent(1));
    const auto db = b.state->database->database();

    // "Overwrite" while B's store refuses: B's route stays and the received one waits to be
    // stored, A told nothing of a failure; once B's store takes it, it replaces B's route and A
    // shows "Received".
    sendAndWait();
    const QString uid = b.model->links().checkIfRouteExist(b.model->receivedRoutes()[0]);
    ASSERT_FALSE(uid.isEmpty());
    b.model->setStoreRetryInterval(10);
    b.state->database->setFailing("importRouteFile", true);
    ASSERT_TRUE(b.model->acceptRoute(0, uid, 1));
    EXPECT_EQ(b.model->receivedRoutes()[0].TransferStatus, RouteTransferModel::kNotStoredYet);
    Route kept;
    EXPECT_TRUE(db->readRoute(uid.toStdWString(), kept));
    settle();
    EXPECT_EQ(a->sentRoutes()[0].TransferStatus, 0) << "still waiting";
    b.state->database->setFailing("importRouteFile", false);
    ASSERT_TRUE(waitSent(1));
    EXPECT_FALSE(db->readRoute(uid.toStdWString(), kept)) << "replaced";

    // "Save with a new name", the name offered taken.
    sendAndWait();
    ASSERT_TRUE(b.model->acceptRoute(0, uid, 2, b.model->suggestedRouteName(0)));
    ASSERT_TRUE(waitSent(1));
    std::vector<std::wstring> uids, names;
    db->listRouteUids(uids);
    for (const auto& u : uids) {
        Route r;
        db->readRoute(u, r);
        names.push_back(r.name);
    }
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::wstring>{L"Alpha", L"Alpha_copy"}));
}

TEST_P(RouteExchange, ANewModelReadsBothListsBack)
{
    sendAndWait();
    // A second file whose sentence is held: B lists it in status -1.
    sendAlpha();
    bus->holdNext();  // its information sentence, posted once A has the file's outcome
    ASSERT_TRUE(testsupport::waitFor([&] { return b.model->receivedRoutes().size() == 2; }, kWaitMs));
    settle();
    EXPECT_EQ(b.model->receivedRoutes()[0].TransferStatus, -1);

    RouteTransferModel& restartedB = b.makeModel();
    restartedB.initialize();
    ASSERT_EQ(restartedB.receivedRoutes().size(), 2u);
    EXPECT_EQ(restartedB.receivedRoutes()[0].TransferStatus, -1);
    EXPECT_EQ(restartedB.receivedRoutes()[1].TransferStatus, 0);
    EXPECT_TRUE(QFile::exists(QString::fromStdString(restartedB.receivedRoutes()[0].PathToFile)));

    RouteTransferModel restartedA;
    restartedA.initialize();
    ASSERT_EQ(restartedA.sentRoutes().size(), a->sentRoutes().size());
    EXPECT_EQ(restartedA.sentRoutes()[1].TransferStatus, 0);
    EXPECT_TRUE(restartedA.sentRoutes()[1].IsProcessed);
    bus->release();
}

INSTANTIATE_TEST_SUITE_P(Formats, RouteExchange, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "RTZP" : "RTZ"; });

}  // namespace

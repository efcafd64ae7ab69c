#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QQmlApplicationEngine>
#include <QTest>
#include <QThread>

#include <thread>

#include "FakeSdkWrapper.h"
#include "FakeSensorManager.h"

#include "Platform.h"
#include "common/CoreReset.h"
#include "common/TestSupport.h"
#include "core/App.h"
#include "plugin/EcdisPlugin.h"
#include "sensors/OwnShip.h"
#include "sensors/Sensors.h"

ECS_STARTS_THREADS;

using korvel::ecs::App;
using korvel::event_dispatch::EventIdentity;
using sim::FakeEventDispatcher;

// The host publishes positions from its own thread; the module applies them on the main thread.
TEST(SensorRoadThreadTest, PositionsPostedFromAForeignThreadMoveOwnShipOnTheMainThread)
{
    // Drops any core left by an earlier test, so that the plug-in below starts with a new one.
    testsupport::releaseCore();
    {
        sim::Platform platform;
        auto wrapper = std::make_shared<sim::FakeSdkWrapper>();
        platform.add(korvel::ids::kSdkWrapper, wrapper);
        platform.add(korvel::ids::kSensorManager, std::make_shared<sim::FakeSensorManager>());
        auto plugin = std::make_shared<korvel::ecs::EcdisPlugin>();
        // Both services are registered by now, before the plug-in is handed the interface manager.
        plugin->acceptInterfaceManager(platform.interfaceManager());
        App* app = App::GetInstance();
        app->setSdkManager(wrapper->getSdkManager());
        app->Initialize(App::Zintra_VARUVO, platform.applicationSettings()->getApplicationPaths());
        // rootObjects() returns its list by value, so deleting a root does not change the list
        // being walked.
        for (QObject* root : app->getEngine()->rootObjects())
            delete root;
        testsupport::takeQtWarnings();  // no chart window here: see SensorRoadFixture.h
        auto* ownShip = app->GetOwnShip();
        ASSERT_TRUE(ownShip && app->GetSensors());
        ownShip->initialize();
        app->GetSensors()->initialize();
        auto engine = wrapper->manager();
        // Start-up may have written to the engine already; clearing the journal leaves only the
        // writes caused by the positions.
        engine->journal().clear();

        std::vector<std::pair<double, bool>> moves;  // latitude, on the main thread
        QObject::connect(ownShip, &korvel::ecs::vessel::OwnShip::positionChanged, [&](double lat, double) {
            // A lambda connected without a context object runs in the thread that emits, so this
            // records where own ship was really moved.
            moves.emplace_back(lat, QThread::currentThread() == QCoreApplication::instance()->thread());
        });

        auto dispatcher = platform.dispatcher();
        constexpr int kPositions = 20;
        for (int i = 0; i < kPositions; ++i) {
            auto record = std::make_shared<korvel::sensors::GnssLatLon>();
            record->latitude = 54.0 + i * 0.001;
            record->longitude = 10.0;
            record->modeIndicator = korvel::sensors::GnssModeIndicator::Autonomous;
            korvel::sensors::SensorDataEvent event;
            event.dataType = korvel::sensors::SensorDatatype::GnssLatLon;
            event.data = record;
            event.source = "GPS1";
            dispatcher->deliver(14, EventIdentity::empty(), event, FakeEventDispatcher::Delivery::ForeignThread);
        }
        // First the foreign thread has to finish delivering. The moves may still be waiting for
        // the main event loop, which is why a second wait follows.
        ASSERT_TRUE(dispatcher->waitForeignIdle());
        for (const auto& delivered : dispatcher->delivered())
            EXPECT_EQ(delivered.thread, dispatcher->foreignThreadId());

        ASSERT_TRUE(testsupport::waitFor([&] { return moves.size() == kPositions; }, 5000)) << moves.size();
        for (int i = 0; i < kPositions; ++i) {
            // Order is checked by value: entry i must be 54.0 + i * 0.001, up to 54.019 for the
            // last.
            EXPECT_DOUBLE_EQ(moves[i].first, 54.0 + i * 0.001);
            EXPECT_TRUE(moves[i].second) << i;
        }
        const auto writes = engine->journal().entries("ISdkOwnShip::setPosition");
        // Exactly one engine write per position, none merged or repeated.
        ASSERT_EQ(writes.size(), static_cast<size_t>(kPositions));
        for (const auto& write : writes)
            EXPECT_EQ(write.thread, std::this_thread::get_id());
        const auto last = engine->fakeOwnShipManager().fakeOwnShip(0)->snapshot().position;
        EXPECT_DOUBLE_EQ(last.latitude(), 54.0 + (kPositions - 1) * 0.001);
        EXPECT_EQ(ownShip->position(), last);

        // The plug-in goes first and the pending events are run while the platform still exists.
        plugin.reset();
        testsupport::drainEvents();
    }
    testsupport::releaseCore();
}

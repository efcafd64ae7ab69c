#pragma once
// A started core with the SQLite logbook stand-in and the chart engine; the track layer of the
// main scene is at hand.
#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTest>

#include "FakeLayers.h"
#include "FakeLogBook.h"
#include "SceneFBO.h"
#include "common/HostFixture.h"
#include "common/TestSupport.h"
#include "core/Lookup.h"
#include "logbook/LogbookBaseModel.h"
#include "sdk/IScene.h"
#include "sdk/ISDKScene.h"

namespace logbook_test {

class LogbookFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        sim::registerEngineQmlTypes();
        env.initializeCore();
        env.app->setLogBook(book);
    }

    void TearDown() override
    {
        if (HasFailure())
            for (const auto& t : env.logger->texts())
                std::cerr << "log: " << t << "\n";
        EXPECT_TRUE(testsupport::takeQtWarnings().isEmpty());
    }

    // The main scene's track layer (made when the window has not made it yet).
    sim::FakeLogbookTrackLayer* trackLayer()
    {
        IScene* scene = korvel::ecs::lookup::scene(QStringLiteral("main"));
        auto* fake = scene ? dynamic_cast<sim::FakeSDKScene*>(scene->sdkScene()) : nullptr;
        if (!fake)
            return nullptr;
        if (!fake->getLayer(4))
            fake->addLayer(4);
        return dynamic_cast<sim::FakeLogbookTrackLayer*>(fake->getLayer(4));
    }

    // Waits until no worker of the model runs.
    static bool idle(const korvel::ecs::gui::LogbookBaseModel& model, int ms = 10000)
    {
        return QTest::qWaitFor([&] { return !model.isBusy(); }, ms);
    }

    testsupport::HostEnv env;
    std::shared_ptr<sim::FakeLogBook> book = std::make_shared<sim::FakeLogBook>();
};

inline LogRecordTrack track(int64_t time, std::optional<double> lat = 60.0, std::optional<double> lon = 5.0)
{
    LogRecordTrack r;
    r.time = time;
    r.lat = lat;
    r.lon = lon;
    return r;
}

}  // namespace logbook_test

#pragma once
// The module started with its chart window drawn, as the console shows it: the alert manager's
// changes and the engine's voyage answers come back through the module's intake.
#include <gtest/gtest.h>

#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>

#include <iostream>
#include <memory>

#include "SceneFBO.h"
#include "common/HostFixture.h"
#include "common/ModuleIntake.h"
#include "common/QuickItems.h"
#include "common/TestSupport.h"
#include "core/GuiRoot.h"
#include "core/Lookup.h"
#include "gui/GuiBase.h"
#include "nmea/NmeaDecoder.h"
#include "plugin/EventHandOver.h"
#include "plugin/EventProcessor.h"

class ConsoleWindowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        sim::registerEngineQmlTypes();
        // The alert manager's changes come back as event 11, the engine's voyage answers as
        // events 36 and 37, through the module's intake as on the console.
        env.alerts->setEventDispatcher(env.dispatcher);
        env.dispatcher->setDelivery(sim::FakeEventDispatcher::Delivery::Synchronous);
        env.dispatcher->subscribe(intake, 1);
        env.initializeCore();
        handOver = std::make_unique<korvel::ecs::EventHandOver>(
            [this](int id, const korvel::event_dispatch::EventIdentity& identity, const std::any& payload) {
                voyageEvents.ProcessEvent(id, identity, payload);
            });
        env.sdk->fakeRoutesManager().setEventSink(
            [hand = handOver.get()](int id, const std::any& payload,
                                    const korvel::event_dispatch::EventIdentity& identity) {
                hand->post(id, identity, payload);
            });
        ready = std::make_unique<QSignalSpy>(env.app->GetGui(), &korvel::ecs::gui::GuiBase::scenesReady);
        window = korvel::ecs::lookup::guiRoot()->getQuickWindow(0);
        ASSERT_NE(window, nullptr);
        windowMade();
        ASSERT_TRUE(ready->count() > 0 || ready->wait(testsupport::scaled(20000))) << "the chart window started";
    }
    // The window is made; its chart and the components start once the event loop runs.
    virtual void windowMade() {}
    // The console of the voyages with its DSC radio station: the log's sensors, the AIS unit and
    // the station.
    void setUpWithDscRadio()
    {
        auto sensors = sim::nmeaSensorConfigs();
        sensors.push_back(testsupport::sensor(sim::NmeaSources().dsc, korvel::sensors::SensorType::DscRadio));
        env.sensorManager->setConfigs(sensors);
        ConsoleWindowTest::SetUp();
    }
    void TearDown() override
    {
        if (HasFailure())
            for (const auto& line : env.logger->texts())
                std::cerr << "log: " << line << "\n";
        env.sdk->fakeRoutesManager().setEventSink({});
        env.sdk->fakeRoutesManager().waitEventsPosted();
        ready.reset();
        EXPECT_EQ(testsupport::takeQtWarnings(), QStringList());
    }

    QQuickItem* item(const QString& name) const
    {
        return testsupport::quickItems(window->contentItem(), name).value(0);
    }
    void click(QQuickItem* at) const
    {
        ASSERT_NE(at, nullptr);
        QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier, testsupport::centreOf(at));
    }

    testsupport::HostEnv env;
    std::shared_ptr<testsupport::ModuleIntake> intake = std::make_shared<testsupport::ModuleIntake>();
    korvel::ecs::EventProcessorEcdis voyageEvents;
    std::unique_ptr<korvel::ecs::EventHandOver> handOver;
    std::unique_ptr<QSignalSpy> ready;
    QQuickWindow* window = nullptr;
};

#pragma once
// The window tests of pages that talk to the platform's services: the whole core started, with
// service privileges, on the private system bus that carries the demo host's mock services, and
// a page document in a window of its own on the core's QML engine and context.
#include <gtest/gtest.h>

#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QSize>
#include <QTest>

#include <memory>

#include "FakeAlertsManager.h"
#include "FakeApplicationSettings.h"
#include "SceneFBO.h"
#include "common/CoreFixture.h"
#include "common/PrivateBus.h"
#include "common/QuickItems.h"
#include "common/StubWindow.h"
#include "common/TestSupport.h"
#include "core/App.h"
#include "gui/GuiBase.h"

namespace testsupport {

class PageWindowTest : public BusTest
{
protected:
    void SetUp() override
    {
        BusTest::SetUp();
        if (IsSkipped())
            return;
        for (const sim::MockService& mock : mocks())
            startMock(mock);
        beforeStart();
        if (HasFatalFailure())
            return;
        releaseCore();
        sim::registerEngineQmlTypes();
        takeQtWarnings();
        m_app = korvel::ecs::App::GetInstance();
        // The module's pages on the test's connection, which waited for the mocks.
        handBusToCore();
        m_app->setAlertManager(m_alerts);
        m_app->Initialize(korvel::ecs::App::Zintra_VARUVO, m_paths.getApplicationPaths());
        m_gui = m_app->GetGui();
        ASSERT_TRUE(m_gui);
        QSignalSpy ready(m_gui, &korvel::ecs::gui::GuiBase::scenesReady);
        ASSERT_TRUE(ready.count() > 0 || ready.wait(testsupport::scaled(20000)));
        m_gui->setIsAdminPrivilegesEnabled(true);
    }
    void TearDown() override
    {
        m_page.reset();
        releaseCore();
        BusTest::TearDown();
    }

    // The services on the bus when the core starts: the demo host's.
    virtual std::vector<sim::MockService> mocks() const { return sim::platformMocks(); }
    // Runs once the services are up, before the core starts.
    virtual void beforeStart() {}

    // The page `type` of the document folder `folder` ("qrc:/...") in a window of that size,
    // with the main window's surroundings; the page is named "page".
    QQuickItem* showPage(const QString& folder, const QString& type, QSize size)
    {
        QString error;
        m_page = stubWindow(*m_app->getEngine(), QString("import \"%1\"").arg(folder),
                            type + " { objectName: \"page\"; anchors.fill: parent }", size, &error);
        EXPECT_TRUE(m_page) << error.toStdString();
        return m_page ? m_page->findChild<QQuickItem*>("page") : nullptr;
    }
    // The first item of that name on the page shown.
    QQuickItem* item(const QString& name) const
    {
        const auto found = quickItems(m_page->contentItem(), name);
        return found.isEmpty() ? nullptr : found.first();
    }
    // The text of the first item of that name within `within`.
    static QString textIn(QQuickItem* within, const QString& name) { return text(quickItems(within, name).value(0)); }
    // The network devices page's row of the demo host's wired device, once it shows the device's
    // address (none after `ms`).
    QQuickItem* waitForWiredDeviceRow(int ms) const
    {
        QQuickItem* row = nullptr;
        const bool shown = waitFor(
            [&] {
                row = item("deviceRow_eth0");
                return row && textIn(row, "ip4").contains("192.168.10.20");
            },
            ms);
        return shown ? row : nullptr;
    }
    static QString text(QObject* object) { return object ? object->property("text").toString() : QString(); }
    static void click(QQuickItem* target)
    {
        ASSERT_TRUE(target);
        QTest::mouseClick(target->window(), Qt::LeftButton, {}, centreOf(target));
    }

    coretest::BoundLogger m_log;
    sim::FakeApplicationSettings m_paths;
    std::shared_ptr<sim::FakeAlertsManager> m_alerts = std::make_shared<sim::FakeAlertsManager>();
    korvel::ecs::App* m_app = nullptr;
    korvel::ecs::gui::GuiBase* m_gui = nullptr;
    std::unique_ptr<QQuickWindow> m_page;
};

}  // namespace testsupport

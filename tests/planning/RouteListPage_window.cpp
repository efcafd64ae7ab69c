// The route list page on a real (virtual) display with the whole core started: the officer picks
// a route and activates it with the mouse, and the question asked first.
#include <gtest/gtest.h>

#include <QQmlContext>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <memory>
#include <set>

#include "common/QuickItems.h"
#include "common/StubWindow.h"
#include "common/TestSupport.h"
#include "core/utils/SystemPaths.h"
#include "planning/RouteTransferModel.h"
#include "planning/RoutesEditModel.h"
#include "planning/RoutesListModel.h"
#include "plugin/Gui.h"
#include "settings/EcsSettings.h"
#include "settings/Settings.h"
#include "routes/VoyageFixture.h"

ECS_STARTS_THREADS;

namespace routelistpagewindow {

// The core with the engine answering voyage starts (no main window: the page has one of its own).
class RouteListPageTest : public voyagetest::VoyageFixture
{
protected:
    void SetUp() override
    {
        VoyageFixture::SetUp();
        auto* gui = qobject_cast<korvel::ecs::gui::Gui*>(env.app->GetGui());
        ASSERT_TRUE(gui);
        gui->routesListModel()->initialize();
    }
    void TearDown() override
    {
        m_page.reset();
        VoyageFixture::TearDown();
    }

    // Two waypoints, stored as checked and clear.
    void store(const std::wstring& name, double xtdNm)
    {
        auto route = std::make_shared<Route>();
        route->uid = name;
        route->name = name;
        route->createdTime = ++m_created;
        route->checkStatus = RCS_Clear;
        for (double lon : {2.93, 2.96}) {
            Waypoint wp;
            wp.position = QGeoCoordinate(54.489, lon);
            wp.xtdPort = wp.xtdStarboard = xtdNm;
            route->waypoints.push_back(wp);
        }
        ASSERT_TRUE(env.app->GetRoutes()->addRoute(route));
    }
    QQuickItem* showPage(const QString& type = QStringLiteral("RoutesTablePage"))
    {
        QString error;
        m_page = testsupport::stubWindow(*env.app->getEngine(), "import \"qrc:/common/qml/Routes\"",
                                         type + " { objectName: \"page\"; anchors.fill: parent }", {1100, 600}, &error);
        EXPECT_TRUE(m_page) << error.toStdString();
        return m_page ? m_page->findChild<QQuickItem*>("page") : nullptr;
    }
    QQuickItem* find(const QString& name) const
    {
        const auto found = testsupport::quickItems(m_page->contentItem(), name);
        return found.isEmpty() ? nullptr : found.first();
    }
    void click(QQuickItem* target)
    {
        ASSERT_TRUE(target);
        ASSERT_TRUE(target->isVisible()) << target->objectName().toStdString();
        QTest::mouseClick(m_page.get(), Qt::LeftButton, {}, testsupport::centreOf(target));
    }

    std::unique_ptr<QQuickWindow> m_page;
    int64_t m_created = 0;
};

// A checked, clear route starts at once; one whose legs have no cross-track limit is started
// only when the officer confirms it.
TEST_F(RouteListPageTest, ARouteWithoutXtdLimitsIsActivatedOnlyAfterAQuestion)
{
    store(L"Limited", 0.1);
    store(L"Open", 0.0);
    QQuickItem* page = showPage();
    ASSERT_TRUE(page);
    QQuickItem* table = find("routeTable");
    ASSERT_TRUE(table);
    ASSERT_TRUE(testsupport::waitFor([&] { return table->property("count").toInt() == 2; }, 5000));
    QQuickItem* question = find("activateDialog");
    ASSERT_TRUE(question);

    click(find("routeRow1"));
    ASSERT_EQ(page->property("currentRow").toInt(), 1);
    click(find("activate"));
    ASSERT_TRUE(testsupport::waitFor([&] { return question->isVisible(); }, 5000));
    EXPECT_EQ(question->property("title").toString(),
              "Route \"Open\"\nLegs without XTD limits: no cross-track alarm on them.\nContinue?");
    EXPECT_FALSE(voyage->isVoyageStatusProcessing());
    click(testsupport::quickItems(question, "cancelButton").value(0));
    ASSERT_TRUE(testsupport::waitFor([&] { return !question->isVisible(); }, 5000));
    EXPECT_FALSE(voyage->isVoyageStatusProcessing());

    click(find("activate"));
    ASSERT_TRUE(testsupport::waitFor([&] { return question->isVisible(); }, 5000));
    click(testsupport::quickItems(question, "applyButton").value(0));
    ASSERT_TRUE(testsupport::waitFor([&] { return !question->isVisible(); }, 5000));
    ASSERT_TRUE(routetest::waitUntil([&] { return voyage->isVoyageActivated(); }));
    EXPECT_EQ(voyage->getVoyage()->name, L"Open");
    voyage->deactivateVoyage();
    ASSERT_TRUE(routetest::waitUntil([&] { return !voyage->isVoyageActivated(); }));

    // The clear route with its limits: no question.
    click(find("routeRow0"));
    ASSERT_EQ(page->property("currentRow").toInt(), 0);
    click(find("activate"));
    EXPECT_FALSE(question->isVisible());
    ASSERT_TRUE(voyage->getVoyage());
    EXPECT_EQ(voyage->getVoyage()->name, L"Limited");
    ASSERT_TRUE(routetest::waitUntil([&] { return voyage->isVoyageActivated(); }));
}

// The planning page's speed column: stored in knots, shown and typed in the speed unit of the
// settings, the unit in its heading; a rounded value accepted unchanged stays as stored.
TEST_F(RouteListPageTest, ThePlannedSpeedIsEditedInTheSpeedUnitOfTheSettings)
{
    using korvel::ecs::settings::EcsSettings;
    EcsSettings* ecs = env.app->GetSettings()->ecsSettings();
    ASSERT_TRUE(ecs);
    const QVariant unitBefore = ecs->getSetting(EcsSettings::UNITS_VESSEL_SPEED);
    auto* editor = qobject_cast<korvel::ecs::gui::Gui*>(env.app->GetGui())->routesEditModel();
    ASSERT_TRUE(editor);
    editor->initialize();
    store(L"Speeds", 0.1);
    std::shared_ptr<Route> route;
    ASSERT_TRUE(env.app->GetRoutes()->getRoute(QStringLiteral("Speeds"), route));
    editor->setEditRoute(route);
    ASSERT_TRUE(routetest::waitUntil([&] { return !editor->isBusy(); }));
    ASSERT_TRUE(editor->isEditing());
    QQuickItem* page = showPage(QStringLiteral("RoutePlaningPage"));
    ASSERT_TRUE(page);
    QQuickItem* speed = find("speed");
    ASSERT_TRUE(speed);
    const auto stored = [&] { return editor->editableRoute()->waypoints[0].plannedSpeed; };
    const auto type = [&](const QString& text) {
        click(speed);
        if (!text.isEmpty()) {
            QTest::keyClick(m_page.get(), Qt::Key_A, Qt::ControlModifier);
            for (const QChar ch : text)
                QTest::keyClick(m_page.get(), ch.toLatin1());
        }
        QTest::keyClick(m_page.get(), Qt::Key_Return);
        ASSERT_TRUE(routetest::waitUntil([&] { return !editor->isBusy(); }));
    };

    const struct
    {
        int unit;  // 0 km/h, 1 kn
        const char* heading;
        const char* shownFirst;  // 8 kn
        const char* typed;
        double storedKnots;
        const char* shownAfter;
    } cases[] = {{0, "SPEED (km/h)", "14.82", "20", 20 / 1.852, "20.00"}, {1, "SPEED (kn)", "8.0", "9.5", 9.5, "9.5"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.heading);
        editor->wpDataNewValue({0}, "plannedSpeedRole", 8.0);
        ecs->setSetting(EcsSettings::UNITS_VESSEL_SPEED, c.unit, false);
        EXPECT_TRUE(testsupport::itemWithText(page, c.heading));
        EXPECT_EQ(speed->property("text").toString(), c.shownFirst);
        // Accepted as shown: the rounded text is not written back.
        type({});
        EXPECT_EQ(stored(), 8.0);
        type(c.typed);
        EXPECT_DOUBLE_EQ(stored(), c.storedKnots);
        Route saved;
        ASSERT_TRUE(env.routesDb->database()->readRoute(editor->editableRoute()->uid, saved));
        EXPECT_DOUBLE_EQ(saved.waypoints[0].plannedSpeed, c.storedKnots);
        EXPECT_EQ(speed->property("text").toString(), c.shownAfter);
    }
    ecs->setSetting(EcsSettings::UNITS_VESSEL_SPEED, unitBefore, false);
    const QStringList warnings = testsupport::takeQtWarnings();
    EXPECT_TRUE(warnings.isEmpty()) << warnings.join("\n").toStdString();
}

// While a received route waits, "Route exchange" calls the officer by day, at dusk and at night:
// the picture around it changes with the flash phase, and its label stays legible (4.5 : 1) in
// every picture, as any other button's.
TEST_F(RouteListPageTest, TheRouteExchangeButtonCallsTheOfficerAndStaysLegible)
{
    auto* gui = qobject_cast<korvel::ecs::gui::Gui*>(env.app->GetGui());
    gui->routesListModel()->setIsRoute450TransferLogicEnabled(true);
    QQuickItem* page = showPage();
    ASSERT_TRUE(page);
    QQuickItem* button = find("exchange");
    ASSERT_TRUE(button && button->isVisible());
    auto* label = button->property("contentItem").value<QQuickItem*>();
    ASSERT_TRUE(label);
    QObject* stub = env.app->getEngine()->rootContext()->contextProperty("sdkView").value<QObject*>();
    ASSERT_TRUE(stub);
    QTest::mouseMove(m_page.get(), QPoint(2, 2));
    gui->routeTransferModel()->setIsWaitingReceivedRoute(true);
    // Just outside the button's top edge, in its middle.
    const QPoint around = button->mapToScene(QPointF(button->width() / 2, -2)).toPoint();
    for (int palette : {0, 1, 2}) {
        SCOPED_TRACE(testing::Message() << "palette " << palette);
        stub->setProperty("palette", palette);
        std::set<QRgb> seen;
        double worst = 100;
        // A picture a frame through a whole flash cycle (the console's phase on, off and on
        // again), with all that fades between.
        QObject* style = stub->property("styles").value<QObject*>();
        ASSERT_TRUE(style);
        bool phase = style->property("flashOn").toBool();
        int changes = 0;
        ASSERT_TRUE(testsupport::waitFor(
            [&] {
                testsupport::waitFrames(m_page.get(), 1);
                const QImage image = m_page->grabWindow();
                worst = std::min(worst, testsupport::textContrast(image, label));
                seen.insert(image.pixel(around));
                if (style->property("flashOn").toBool() != phase) {
                    phase = !phase;
                    ++changes;
                }
                return changes >= 3;
            },
            testsupport::longestWaitMs()));
        EXPECT_GE(worst, 4.5) << "the label in its worst picture";
        EXPECT_GE(seen.size(), 2u) << "the call shows around the button";
    }
    gui->routeTransferModel()->setIsWaitingReceivedRoute(false);
}

// A route from another station that the officer receives while the routes database is full
// waits on the exchange page as "Not stored yet", told in the message column; the next route the
// store takes brings it in, and it is listed.
TEST_F(RouteListPageTest, AReceivedRouteTheFullStoreRefusedIsToldAndStoredLater)
{
    QTemporaryDir root;
    korvel::ecs::ScopedSystemPaths paths(korvel::ecs::SystemPaths::under(root.path()));
    auto* gui = qobject_cast<korvel::ecs::gui::Gui*>(env.app->GetGui());
    korvel::ecs::gui::RouteTransferModel* transfer = gui->routeTransferModel();
    ASSERT_TRUE(transfer->initialize());
    korvel::sensors::SensorConfig sensor;
    sensor.id = "routes-1";
    sensor.type = 12;
    sensor.active = true;
    env.sensorManager->setConfigs({sensor});
    QTemporaryDir inbox;
    Route west;
    west.uid = L"west";
    west.name = L"West";
    // More than the room a full database has left.
    for (int i = 0; i < 400; ++i)
        west.waypoints.push_back(voyagetest::at(54.0, 3.0 - 0.001 * i));
    ASSERT_TRUE(env.routesDb->writeTransferFile(west, inbox.path(), false));
    korvel::sensors::SensorBinaryDataEvent file;
    file.path = (inbox.path() + "/West.rtz").toStdString();
    file.properties[korvel::sensors::MEIProperty::MimeType] = std::string("application/xml");
    file.properties[korvel::sensors::MEIProperty::SenderSfi] = std::string("EI0003");
    file.properties[korvel::sensors::MEIProperty::BlockNumber] = uint32_t(7);
    transfer->addNewReceivedRoute(file);
    auto rrt = std::make_shared<korvel::sensors::RouteSentenceRRT>();
    rrt->routeName = "West";
    rrt->routeVersion = "1";
    rrt->routeStatus = 'A';
    rrt->properties[korvel::sensors::MEIProperty::SenderSfi] = std::string("EI0003");
    rrt->properties[korvel::sensors::MEIProperty::BlockId] = std::string("N7");
    korvel::sensors::SensorDataEvent sentence;
    sentence.dataType = korvel::sensors::SensorDatatype::Rrt;
    sentence.data = rrt;
    transfer->readRrtSentention(sentence);
    ASSERT_EQ(transfer->receivedRoutes().size(), 1u);
    ASSERT_EQ(transfer->receivedRoutes()[0].TransferStatus, 0);

    QQuickItem* page = showPage("RoutesTransferPage");
    ASSERT_TRUE(page);
    QQuickItem* row = nullptr;
    ASSERT_TRUE(testsupport::waitFor([&] { return (row = find("transferRow0")) != nullptr; }));
    const auto status = [&] {
        const auto labels = testsupport::quickItems(find("transferRow0"), "status");
        return labels.isEmpty() ? QString() : labels.first()->property("text").toString();
    };
    env.routesDb->database()->setFull(true);
    click(row);
    click(find("receive"));
    EXPECT_TRUE(testsupport::waitFor([&] { return status() == "Not stored yet"; })) << status().toStdString();
    EXPECT_EQ(find("info")->property("text").toString(), "Route West from EI0003 is not stored yet");
    const auto told = [&] {
        for (const QString& text : gui->messagesModel()->permanentMessagesList())
            if (text.startsWith("Route West from EI0003 is not stored yet"))
                return true;
        return false;
    };
    EXPECT_TRUE(testsupport::waitFor(told)) << gui->messagesModel()->permanentMessagesList().join("\n").toStdString();
    EXPECT_FALSE(find("receive")->isEnabled());
    // The stand-in database says why it refused; a clone without the shared RTZ schemas is told
    // of them too.
    for (const QString& warning : testsupport::takeQtWarnings())
        if (!warning.contains("not found or unreadable in")) {
            EXPECT_TRUE(warning.contains("routes database is full")) << warning.toStdString();
        }

    // The room is back: the next route stored brings the waiting one in.
    env.routesDb->database()->setFull(false);
    store(L"Other", 0.1);
    EXPECT_TRUE(testsupport::waitFor([&] { return status() == "Received"; })) << status().toStdString();
    EXPECT_FALSE(told());
    EXPECT_TRUE(gui->messagesModel()->messageTexts().contains("Route West from EI0003 is stored now."));
    const auto listed = [&] {
        for (int i = 0; i < gui->routesListModel()->rowCount(); ++i) {
            std::shared_ptr<Route> route;
            if (gui->routesListModel()->getRouteByIndex(i, route) && route && route->name == L"West")
                return true;
        }
        return false;
    };
    EXPECT_TRUE(testsupport::waitFor(listed));
}

}  // namespace routelistpagewindow

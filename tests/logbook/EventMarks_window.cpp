// Event marks and alarms in the real main window under Xvfb: a press returns before its capture
// runs, the capture centres "main" on the ship and grabs the screen into the screenshot
// directory; the demo voyage played fast raises and rectifies the HDOP caution, two marks are
// added, the Events and Alerts pages list and draw them. Screenshots go to $ECS_SCREENSHOT_DIR
// when it is set.
#include <QImage>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>

#include "common/ModuleIntake.h"
#include "FakeLayers.h"
#include "Gate.h"
#include "LogbookFixture.h"
#include "common/TestSupport.h"
#include "core/GuiRoot.h"
#include "core/utils/SystemPaths.h"
#include "logbook/EventModel.h"
#include "logbook/LogBookAlertModel.h"
#include "logbook/LogbookModel.h"
#include "logbook/LogbookRecorder.h"
#include "nmea/NmeaDecoder.h"
#include "nmea/NmeaFeeder.h"
#include "plugin/EventProcessor.h"
#include "sdk/CustomLayers.h"
#include "sensors/OwnShip.h"
#include "settings/EcsSettings.h"
#include "settings/Settings.h"

ECS_STARTS_THREADS;

namespace logbook_test {
namespace {

using korvel::ecs::ScopedSystemPaths;
using korvel::ecs::SystemPaths;
using korvel::ecs::gui::EventModel;
using korvel::ecs::settings::EcsSettings;
namespace lookup = korvel::ecs::lookup;

enum Page { AlertsPage = 2, EventsPage = 4 };

// The screenshot directory moves under a temporary root before the core makes its models.
struct ScreenshotRoot
{
    ScreenshotRoot() { QDir().mkpath(QFileInfo(SystemPaths::current().screenshotsDir).path()); }
    QTemporaryDir root;
    ScopedSystemPaths paths{SystemPaths::under(root.path())};
};

class MarksWindow : private ScreenshotRoot, public LogbookFixture, protected MainWindowParts
{
protected:
    MarksWindow() : LogbookFixture(true) {}

    void SetUp() override
    {
        LogbookFixture::SetUp();
        takeMainWindow(env);
        events = hub->logbookEventModel();
        ASSERT_NE(events, nullptr);
        events->setScreenshotWait(std::chrono::milliseconds(0));
        ASSERT_TRUE(testsupport::waitFor([] { return lookup::sdkScene("main", lookup::quiet) != nullptr; }, 10000));
        main = lookup::sdkScene("main");
    }

    static QString shots() { return SystemPaths::current().screenshotsDir; }
    QGeoCoordinate centre() const
    {
        QGeoCoordinate c;
        main->getCenter(c);
        return c;
    }
    QQuickItem* page() const { return frame() ? frame()->property("page").value<QQuickItem*>() : nullptr; }
    // The Logbook page of the lower panel on one of its pages, its refresh ended.
    void openPage(Page index, korvel::ecs::gui::LogbookBaseModel* model)
    {
        if (!frame() || !item("basement")->isVisible()) {
            lookup::guiRoot()->showWidget("Logbook");
            ASSERT_TRUE(testsupport::waitFor([&] { return frame() != nullptr; }, 10000));
            QMetaObject::invokeMethod(item("basement"), "maximize");
        }
        QQuickItem* selector = item("pageSelector");
        selector->setProperty("currentIndex", int(index));
        QMetaObject::invokeMethod(selector, "activated", Q_ARG(int, int(index)));
        ASSERT_TRUE(
            testsupport::waitFor([&] { return frame()->property("pageIndex").toInt() == index && page(); }, 5000));
        ASSERT_TRUE(idle(*model));
    }

    // Own ship at the demo's anchorage; it takes positions once the chart window has started the
    // components.
    static bool shipPlaced()
    {
        auto* ship = lookup::ownShip();
        return ship && testsupport::waitFor(
                           [&] {
                               ship->SetPosition(54.4895, 2.945, 0, 0, 0, 0);
                               return ship->position().isValid();
                           },
                           10000);
    }

    EventModel* events = nullptr;
    ISDKScene* main = nullptr;
};

TEST_F(MarksWindow, PressReturnsAtOnceAndTheCaptureGrabsTheScreenCentredOnTheShip)
{
    ASSERT_TRUE(shipPlaced());
    main->setCenter(QGeoCoordinate(54.3, 2.7));
    env.app->GetSettings()->ecsSettings()->setSetting(EcsSettings::EVENT_MARKS_SAVE_SCREENSHOT, true, false);
    const int64_t pressed = QDateTime(QDate(2026, 12, 9), QTime(15, 30, 5), Qt::UTC).toMSecsSinceEpoch();
    events->setClock([pressed] { return pressed; });

    auto gate = std::make_shared<sim::Gate>();
    events->setCaptureHook([gate] { gate->pass(); });
    QSignalSpy done(events, &EventModel::markCaptured);
    events->addEventMark();
    ASSERT_TRUE(gate->waitHeld()) << "the capture waits at its hook while the press has returned";
    EXPECT_TRUE(storedMarks(*book).empty());
    EXPECT_EQ(done.count(), 0);
    gate->open();
    ASSERT_TRUE(testsupport::waitFor([&] { return done.count() == 1; }, 30000));

    EXPECT_NEAR(centre().latitude(), 54.4895, 1e-9);
    EXPECT_NEAR(centre().longitude(), 2.945, 1e-9);
    const QString file = shots() + "/09_12_2026_15_30_05.png";
    ASSERT_TRUE(QFileInfo::exists(file));
    EXPECT_GT(QFileInfo(file).size(), 0);
    const QImage grabbed(file);
    EXPECT_FALSE(grabbed.isNull());
    const auto marks = storedMarks(*book);
    ASSERT_EQ(marks.size(), 1u);
    EXPECT_EQ(marks[0].screenshotPath, file.toStdString());
}

TEST_F(MarksWindow, DemoVoyageMarksAndAlarmsListedAndDrawn)
{
    const QString voyage = testsupport::sourceDir() + "/data/nmea/default.nmea";
    if (!QFileInfo::exists(voyage))
        GTEST_SKIP() << "no demo voyage in " << voyage.toStdString();

    // The host logbook records the voyage and the alert manager's alarms, on today's clock.
    env.alerts->setLogBook(book);
    auto recorder = std::make_shared<sim::LogbookRecorder>(book, env.sensorManager);
    int64_t clock = QDateTime(QDate::currentDate(), QTime(1, 0)).toMSecsSinceEpoch();
    recorder->setClock([&clock] { return clock += 250; });
    env.sensorManager->setConfigs(sim::nmeaSensorConfigs());
    // As on the host's bus: what the player posts reaches the recorder and the module at once.
    env.dispatcher->setDelivery(sim::FakeEventDispatcher::Delivery::Synchronous);
    env.dispatcher->setLoopBack(true);
    recorder->subscribe(env.dispatcher);
    auto intake = std::make_shared<testsupport::ModuleIntake>();
    env.dispatcher->subscribe(intake, 1);
    sim::NmeaFeeder feeder(env.dispatcher);
    ASSERT_TRUE(feeder.start(voyage, 100.0));
    // The HDOP caution halfway: raised, then rectified when the fix is good again.
    const auto hdopRecords = [&] {
        int n = 0;
        for (const LogRecordAlarm& a : book->alarms())
            n += a.alertId == 3056;
        return n;
    };
    ASSERT_TRUE(testsupport::waitFor([&] { return hdopRecords() >= 2; }, 60000)) << feeder.played() << " played";
    feeder.stop();
    for (const QString& warning : testsupport::takeQtWarnings())
        EXPECT_TRUE(warning.contains("bad checksum")) << warning.toStdString();

    // Two marks where the ship is now, the second with a screenshot.
    EcsSettings* ecs = env.app->GetSettings()->ecsSettings();
    QSignalSpy done(events, &EventModel::markCaptured);
    ecs->setSetting(EcsSettings::EVENT_MARKS_SAVE_SCREENSHOT, false, false);
    events->addEventMark();
    ASSERT_TRUE(testsupport::waitFor([&] { return done.count() == 1; }, 30000));
    ecs->setSetting(EcsSettings::EVENT_MARKS_SAVE_SCREENSHOT, true, false);
    events->addEventMark();
    ASSERT_TRUE(testsupport::waitFor([&] { return done.count() == 2; }, 30000));
    auto marks = storedMarks(*book);
    ASSERT_EQ(marks.size(), 2u);
    EXPECT_FALSE(marks[0].screenshotPath);
    ASSERT_TRUE(marks[1].screenshotPath);
    EXPECT_TRUE(QFileInfo::exists(QString::fromStdString(*marks[1].screenshotPath)));
    ASSERT_TRUE(events->updateMark(1, "Pilot", "Boarded at the fairway buoy"));

    // The Events page: the two marks, drawn on the chart with "Show on ENC".
    openPage(EventsPage, events);
    EXPECT_EQ(frame()->property("title").toString(), "Event log");
    EXPECT_FALSE(item("intervalSelector")->isVisible()) << "marks are not thinned";
    events->refresh(QString::number(marks[0].time / 1000 - 60), QString::number(marks[1].time / 1000 + 60), 0);
    ASSERT_TRUE(idle(*events));
    click("updateButton");
    ASSERT_TRUE(idle(*events));
    ASSERT_EQ(events->rowCount(), 2);
    click("showButton");
    ASSERT_TRUE(idle(*events));
    ASSERT_TRUE(testsupport::waitFor([&] { return item("showButton")->property("text").toString() == "Hide"; }, 5000));
    QMetaObject::invokeMethod(page(), "select", Q_ARG(QVariant, 1));
    shoot("logbook-events.png");

    // The Alerts page: the HDOP caution's records, drawn; a row's location button centres the chart.
    auto* alerts = hub->logbookAlertModel();
    openPage(AlertsPage, alerts);
    EXPECT_TRUE(item("intervalSelector")->isVisible());
    EXPECT_EQ(frame()->property("title").toString(), "Alerts log");
    click("updateButton");
    ASSERT_TRUE(idle(*alerts));
    ASSERT_GE(alerts->rowCount(), 2);
    click("showButton");
    ASSERT_TRUE(idle(*alerts));
    ASSERT_TRUE(alerts->isObjectsVisible());
    main->setCenter(QGeoCoordinate(54.3, 2.7));
    int row = -1;
    for (int r = 0; r < alerts->rowCount() && row < 0; ++r)
        if (alerts->data(alerts->index(r, 0), korvel::ecs::gui::LogBookAlertModel::LatRole).toString() != "N/D")
            row = r;
    ASSERT_GE(row, 0) << "alarms carry where the ship was";
    QQuickItem* location = nullptr;
    ASSERT_TRUE(testsupport::waitFor(
        [&] {
            return (location = item((QByteArray("alarmLocation_") + QByteArray::number(row)).constData())) != nullptr;
        },
        5000));
    EXPECT_TRUE(location->isEnabled());
    QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier, testsupport::centreOf(location));
    EXPECT_GT(centre().latitude(), 54.4) << "centred on the alarm";
    // Highlighted as a clicked row is, so that its text in the highlight colour stays readable.
    EXPECT_EQ(item("LogbookAlertsTable")->property("selectedRows").toList(), QVariantList{row});
    shoot("logbook-alerts.png");

    // The chart with the drawn marks and alarms, centred on the first mark.
    QMetaObject::invokeMethod(item("basement"), "minimize");
    main->setCenter(QGeoCoordinate(marks[0].lat, marks[0].lon));
    {
        auto* eventLayer = dynamic_cast<sim::FakeEventMarksLayer*>(main->getLayer(CLT_EventMarks));
        ASSERT_NE(eventLayer, nullptr);
        std::lock_guard<std::mutex> lock(eventLayer->mutex);
        EXPECT_EQ(eventLayer->marks.size(), 2u);
    }
    shoot("logbook-marks-chart.png");
}

// The Events page and the chart by touch: the page chosen in the frame's selector, a click on a
// row opens the panel of its mark; a mark just captured, touched on the chart, is named in its
// edit box and saved into the logbook.
TEST_F(MarksWindow, ARowClickOpensItsMarkAndANewMarkIsNamedOnTheChart)
{
    const QDate today = QDate::currentDate();
    LogRecordOperationalMark first;
    first.time = QDateTime(today, QTime(0, 10)).toMSecsSinceEpoch();
    first.number = 1;
    first.name = "Anchorage";
    first.description = "Anchored off the pier";
    first.lat = 54.4;
    first.lon = 2.9;
    LogRecordOperationalMark second = first;
    second.time += 60'000;
    second.number = 2;
    second.name = "Pilot";
    second.description = "Pilot on board";
    ASSERT_TRUE(book->seed(std::vector<LogRecordOperationalMark>{first, second}));

    // The window may reopen the lower panel's page of an earlier run by itself.
    if (!testsupport::waitFor([&] { return frame() && item("basement")->isVisible(); }, 1000))
        lookup::guiRoot()->showWidget("Logbook");
    ASSERT_TRUE(testsupport::waitFor(
        [&] {
            QQuickItem* selector = item("pageSelector");
            return frame() && selector && selector->isVisible() && selector->isEnabled();
        },
        10000));
    QMetaObject::invokeMethod(item("basement"), "maximize");
    ASSERT_TRUE(idle(*hub->logbookStandartPosModel()));
    ASSERT_TRUE(testsupport::chooseInDropDown(window, item("pageSelector"), "Events"));
    ASSERT_TRUE(
        testsupport::waitFor([&] { return frame()->property("pageIndex").toInt() == EventsPage && page(); }, 5000));
    ASSERT_TRUE(testsupport::waitFor([&] { return !events->isBusy() && events->rowCount() == 2; }, 10000));

    QQuickItem* table = item("LogbookEventsTable");
    ASSERT_NE(table, nullptr);
    const QString date = events->data(events->index(1, 0), EventModel::DateTimeRole).toString();
    QQuickItem* cell = nullptr;
    ASSERT_TRUE(testsupport::waitFor([&] { return (cell = testsupport::itemWithText(table, date)) != nullptr; }, 5000));
    EXPECT_FALSE(item("eventInfoPanel")->isVisible());
    QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier, testsupport::centreOf(cell));
    ASSERT_TRUE(testsupport::waitFor([&] { return !table->property("clickPending").toBool(); }, 3000));
    EXPECT_TRUE(item("eventInfoPanel")->isVisible());
    EXPECT_EQ(item("eventShortName")->property("text").toString(), "Pilot");
    EXPECT_EQ(item("eventDescription")->property("text").toString(), "Pilot on board");
    shoot("logbook-events-row-clicked.png");

    // A click on the other row's name field chooses that row as well: highlighted, its mark open.
    // The row's face shows beside the name, at the field's right end.
    const auto face = [&](int row) {
        QQuickItem* name = testsupport::quickItems(table, QString("markNameCell_%1").arg(row)).value(0);
        EXPECT_NE(name, nullptr) << row;
        const QImage shot = window->grabWindow();
        return name ? shot.pixelColor(name->mapToScene(QPointF(name->width() - 3, name->height() / 2)).toPoint())
                    : QColor();
    };
    const QColor chosen = face(1);
    const QColor plain = face(0);
    ASSERT_NE(chosen, plain);
    QQuickItem* name = testsupport::quickItems(table, "markNameCell_0").value(0);
    ASSERT_NE(name, nullptr);
    QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier, testsupport::centreOf(name));
    ASSERT_TRUE(testsupport::waitFor(
        [&] { return item("eventDescription")->property("text").toString() == "Anchored off the pier"; }, 3000));
    EXPECT_TRUE(testsupport::waitFor([&] { return face(0) == chosen; }, 3000)) << face(0).name().toStdString();
    EXPECT_NE(face(1), chosen) << "one row chosen";
    EXPECT_TRUE(name->property("selected").toBool()) << "the name in the chosen row's text colour";
    QTest::keyClick(window, Qt::Key_Escape);
    shoot("logbook-events-name-clicked.png");

    // A capture where the ship is; the ship sails on, so that the touch finds the mark alone.
    ASSERT_TRUE(shipPlaced());
    auto* ship = lookup::ownShip();
    QSignalSpy done(events, &EventModel::markCaptured);
    events->addEventMark();
    ASSERT_TRUE(testsupport::waitFor([&] { return done.count() == 1; }, 30000));
    ship->SetPosition(54.6, 3.3, 0, 0, 0, 0);
    QMetaObject::invokeMethod(item("basement"), "minimize");
    main->setCenter(QGeoCoordinate(54.4895, 2.945));
    auto* scene = dynamic_cast<sim::FakeSDKScene*>(main);
    auto* chart = dynamic_cast<QQuickItem*>(lookup::scene("main"));
    ASSERT_TRUE(scene && chart);
    QPointF at;
    scene->convertPoint(ISDKScene::GeoToItem, QPointF(2.945, 54.4895), at);
    QQuickItem* box = item("eventMarkEditor");
    ASSERT_NE(box, nullptr);
    QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier, chart->mapToScene(at).toPoint());
    ASSERT_TRUE(testsupport::waitFor([&] { return box->isVisible(); }, 5000));
    EXPECT_EQ(box->property("number").toInt(), 3) << "the number the logbook gave the new mark";

    QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier, testsupport::centreOf(item("markName")));
    for (char key : std::string("Buoy"))
        QTest::keyClick(window, key);
    QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier, testsupport::centreOf(item("saveMark")));
    ASSERT_TRUE(testsupport::waitFor([&] { return !box->isVisible(); }, 3000)) << "saved, the box closes";
    // Mark 3 by its number: just after midnight it is older than the seeded marks of 00:10. The
    // logbook stores on its own thread: the box may close before the record lands.
    const auto third = [&]() -> std::string {
        for (const LogRecordOperationalMark& mark : storedMarks(*book))
            if (mark.number == 3)
                return mark.name.value_or(std::string());
        return std::string();
    };
    QTRY_COMPARE(third(), std::string("Buoy"));
    shoot("logbook-mark-named-on-chart.png");
}

}  // namespace
}  // namespace logbook_test

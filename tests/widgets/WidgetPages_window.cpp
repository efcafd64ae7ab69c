// The navigation data widget in a window: a sentence with a wrong checksum raises the sensor
// manager's trouble, the host's event brings it to the widget, and the operator opens its pane.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include <QFile>
#include <QQuickWindow>
#include <QTest>

#include "FakeSensorManager.h"
#include "FakeServices.h"
#include "korvel/event_dispatch/Events.h"
#include "WidgetPagesFixture.h"
#include "chart/TolvekWindow.h"
#include "common/TestSupport.h"
#include "nmea/NmeaDecoder.h"
#include "korvel/event_dispatch/Events.h"
#include "plugin/EventProcessor.h"
#include "sensors/OwnShip.h"
#include "widgets/NavtexModel.h"
#include "widgets/WaterpostsModel.h"

ECS_STARTS_THREADS;

namespace {

using namespace widgetpages_test;

TEST_F(WidgetPagesTest, TroublePaneOfABadSentenceInAWindow)
{
    // The host's road: sensor manager → event 23 → event processor → the GUI root's model.
    korvel::ecs::EventProcessorEcdis processor;
    env.sensorManager->setConfigs(sim::nmeaSensorConfigs());
    env.sensorManager->setEventSink(
        [&processor](int id, const std::any& payload, const korvel::event_dispatch::EventIdentity& identity) {
            processor.ProcessEvent(id, identity, payload);
        });

    QQuickWindow window;
    window.setColor(Qt::darkGray);
    QQuickItem* widget = showNavigationWidget(window);
    ASSERT_NE(widget, nullptr);
    widget->setPosition({460, 10});

    sim::NmeaDecoder decoder;
    for (const char* line : {"$YXMTW,14.0,C*17", "$YXMTW,14.0,C*4D"})
        for (const auto& event : decoder.decode(line).events)
            env.sensorManager->watchData(event);
    ASSERT_EQ(navigation->sensorsStatusList(), QStringList{"Echo sounder sensor MTW sentence invalid CRC"});

    QQuickItem* button = find(widget, "sensorTroublesButton");
    QQuickItem* pane = find(widget, "sensorTroubles");
    ASSERT_TRUE(button && pane);
    ASSERT_TRUE(testsupport::waitFor([&] { return button->isVisible() && button->width() > 0; }, 2000));
    const QPointF centre = button->mapToScene({button->width() / 2, button->height() / 2});
    QTest::mouseClick(&window, Qt::LeftButton, Qt::NoModifier, centre.toPoint());
    ASSERT_TRUE(testsupport::waitFor([&] { return pane->isVisible(); }, 2000));
    EXPECT_EQ(testsupport::quickItems(pane, "troubleLine").size(), 1);

    // The pane stands over the chart, left of the widget, in its own colours.
    const QImage shot = window.grabWindow();
    const QPointF inPane = pane->mapToScene({pane->width() - 4, pane->height() - 3});
    EXPECT_EQ(shot.pixelColor(inPane.toPoint()), pane->property("color").value<QColor>());
    EXPECT_LT(inPane.x(), widget->x());
    EXPECT_TRUE(testsupport::screenshotIfAsked(&window, "sensor-troubles"));

    // The next good sentence of that formatter ends the trouble and closes the pane.
    for (const auto& event : decoder.decode("$YXMTW,14.0,C*17").events)
        env.sensorManager->watchData(event);
    EXPECT_TRUE(navigation->sensorsStatusList().isEmpty());
    EXPECT_FALSE(pane->isVisible());
    const QStringList warnings = testsupport::takeQtWarnings();
    EXPECT_TRUE(warnings.isEmpty()) << warnings.join("\n").toStdString();
}

// The wind page's reference buttons in the right panel: at any width of the panel each name is
// read whole, in as many rows as that takes.
TEST_F(WidgetPagesTest, TheWindReferencesReadWholeAtEveryWidth)
{
    QQuickWindow window;
    QQuickItem* page = loadShown(window, {800, 600}, "qrc:/common/qml/Weather/WindWidget.qml", 300, 420);
    ASSERT_NE(page, nullptr);
    wind->setWindAvailable(true);
    wind->setAvailableWindTypes(
        {korvel::ecs::gui::WindQmlModel::WIND_TRUE, korvel::ecs::gui::WindQmlModel::WIND_MAGNETIC,
         korvel::ecs::gui::WindQmlModel::WIND_RELATIVE, korvel::ecs::gui::WindQmlModel::WIND_THEORETICAL});
    wind->setWindInfo({10, 350, korvel::ecs::gui::WindQmlModel::WIND_TRUE});
    for (const qreal width : {150.0, 220.0, 300.0, 600.0}) {
        SCOPED_TRACE(width);
        page->setWidth(width);
        QQuickItem* last = find(page, "windType3");
        ASSERT_NE(last, nullptr);
        // Laid out when the next frame is drawn.
        ASSERT_TRUE(testsupport::waitFrames(&window));
        ASSERT_TRUE(last->width() > 0 && last->width() <= width);
        for (const char* name : {"windType0", "windType1", "windType2", "windType3"}) {
            QQuickItem* tab = find(page, name);
            ASSERT_NE(tab, nullptr) << name;
            QQuickItem* label = tab->property("contentItem").value<QQuickItem*>();
            ASSERT_NE(label, nullptr);
            EXPECT_FALSE(label->property("truncated").toBool()) << name;
            EXPECT_LE(tab->mapRectToItem(page, {0, 0, tab->width(), tab->height()}).right(), width + 0.5) << name;
        }
    }
    const QStringList warnings = testsupport::takeQtWarnings();
    EXPECT_TRUE(warnings.isEmpty()) << warnings.join("\n").toStdString();
}

// The right panel's navigation data at its narrowest (150 pixels, the default) on a touch screen,
// at the scale factors of a small screen, the default and a large one: every value, short text
// and source reads whole, wrapped where it must be, never cut. The demo voyage's first sentences
// give the values and their sources.
TEST_F(WidgetPagesTest, TheNavigationDataReadsWholeInTheNarrowPanel)
{
    korvel::ecs::EventProcessorEcdis processor;
    env.sensorManager->setConfigs(sim::nmeaSensorConfigs());
    // The area is set by hand below: the chart window's survey of own ship's place, over an engine
    // without charts, would say there is none.
    auto* gui = qobject_cast<korvel::ecs::gui::Gui*>(env.app->GetGui());
    ASSERT_TRUE(gui && gui->getWindow(0));
    gui->getWindow(0)->stopSceneInfoCollection();
    stub->setProperty("touchScreen", true);
    QQuickWindow window;
    QQuickItem* widget =
        loadShown(window, {800, 700}, "qrc:/common/qml/NavigationWidget/NavigationWidget.qml", 150, 600);
    ASSERT_NE(widget, nullptr);
    QFile demo(testsupport::sourceDir() + "/data/nmea/default.nmea");
    ASSERT_TRUE(demo.open(QIODevice::ReadOnly));
    sim::NmeaDecoder decoder;
    // As the host hands each decoded sentence to the module: event 14 with its data.
    for (int line = 0; line < 20 && !demo.atEnd(); ++line) {
        for (auto event : decoder.decode(demo.readLine().toStdString()).events) {
            event.time = korvel::sensors::nowMs();
            processor.ProcessEvent(static_cast<int>(Events::SensorData), korvel::event_dispatch::EventIdentity::empty(),
                                   std::any(event));
        }
    }
    navigation->setAreaName("Skarvel Sound");

    const auto shown = [&](const char* name) {
        QStringList texts;
        for (QQuickItem* text : testsupport::quickItems(widget, name))
            if (text->isVisible())
                texts << text->property("text").toString();
        return texts.join("|");
    };
    ASSERT_TRUE(testsupport::waitFor(
        [&] {
            const QString sources = shown("sourceText"), values = shown("valueText");
            return sources.contains("Anemometer") && sources.contains("Echo sounder") && values.contains("m/s") &&
                   values.contains("Skarvel Sound");
        },
        5000))
        << shown("valueText").toStdString() << " / " << shown("sourceText").toStdString();
    for (const double sf : {0.8, 1.0, 1.25}) {
        SCOPED_TRACE(testing::Message() << "scale " << sf);
        stub->setProperty("sf", sf);
        QCoreApplication::processEvents();
        widget->setHeight(widget->implicitHeight());
        QCoreApplication::processEvents();
        for (const char* name : {"valueText", "infoText", "sourceText"}) {
            for (QQuickItem* text : testsupport::quickItems(widget, name)) {
                if (!text->isVisible() || text->property("text").toString().isEmpty())
                    continue;
                SCOPED_TRACE(text->property("text").toString().toStdString());
                EXPECT_FALSE(text->property("truncated").toBool()) << name;
                EXPECT_LE(text->property("contentWidth").toReal(), text->width() + 0.5) << name;
                EXPECT_GE(text->height() + 0.5, text->property("contentHeight").toReal()) << name;
                const QRectF box = text->mapRectToItem(widget, {0, 0, text->width(), text->height()});
                EXPECT_GE(box.left(), -0.5) << name;
                EXPECT_LE(box.right(), widget->width() + 0.5) << name;
            }
        }
        EXPECT_TRUE(testsupport::screenshotIfAsked(&window, qPrintable(QString("navigation-data-narrow-%1").arg(sf))));
    }
    stub->setProperty("sf", 1.0);
    const QStringList warnings = testsupport::takeQtWarnings();
    EXPECT_TRUE(warnings.isEmpty()) << warnings.join("\n").toStdString();
}

// The water level at the activated post reads once, as the post reports it, and stays readable
// when the post's name is long: the name gives way.
TEST_F(WidgetPagesTest, TheWaterRowShowsTheActivatedPostsLevelOnce)
{
    auto* posts = env.app->GetGui()->viewModel<korvel::ecs::gui::WaterpostsModel>("WaterpostsModel");
    ASSERT_NE(posts, nullptr);
    engine->rootContext()->setContextProperty("WaterpostsModel", posts);
    QQuickWindow window;
    QQuickItem* widget = showNavigationWidget(window);
    ASSERT_NE(widget, nullptr);
    QQuickItem* row = find(widget, "waterLevelRow");
    ASSERT_NE(row, nullptr);
    EXPECT_FALSE(row->isVisible()) << "no post activated, no source connected";

    posts->setPosts({{L"sc", L"Skarvel Centre, the old pilot station's gauge by the north quay", 54.5, 2.9, 1.2}});
    posts->postActivated(0);
    posts->setWaterMarks({L"sc", 7200, {{3600, 1.7}, {7200, 1.9}}});
    ASSERT_TRUE(row->isVisible());
    QQuickItem* level = find(widget, "waterLevelText");
    QQuickItem* name = find(widget, "waterLevelPost");
    ASSERT_TRUE(level && name);
    EXPECT_EQ(level->property("text").toString(), "1.9") << "the altitude is in the level already";
    EXPECT_EQ(name->property("text").toString(), "Skarvel Centre, the old pilot station's gauge by the north quay");
    // Laid out when the next frame is drawn.
    ASSERT_TRUE(testsupport::waitFrames(&window));
    ASSERT_TRUE(row->width() > 0 && level->width() > 0);
    EXPECT_LT(name->width(), name->property("implicitWidth").toReal()) << "the long name gives way";
    const QRectF levelBox = level->mapRectToItem(row, {0, 0, level->width(), level->height()});
    EXPECT_GE(level->width(), level->property("implicitWidth").toReal());
    EXPECT_LE(levelBox.right(), row->width());
    EXPECT_GE(levelBox.left(), name->mapRectToItem(row, {0, 0, name->width(), 0}).right());

    posts->setWaterMarks({L"sc", 7300, {}});
    EXPECT_EQ(level->property("text").toString(), "N/D");
}

// A NAVTEX message of `station` as the store keeps it.
korvel::NavtexMessage widgetPagesWindowNavtex(int number, const std::string& station, int64_t time)
{
    korvel::NavtexMessage m;
    m.header = {number, station + "A0" + std::to_string(number), korvel::Frequency518, time, true, true};
    m.text = "MESSAGE FROM STATION " + station;
    return m;
}

// The NAVTEX page in `window`, the store holding message 1 of station A and 2 of station B.
QQuickItem* showNavtexPage(WidgetPagesTest& test, QQuickWindow& window)
{
    for (int number : {1, 2})
        test.env.navtex->addMessage(widgetPagesWindowNavtex(number, number == 1 ? "A" : "B", 1717236000 + number));
    test.engine->rootContext()->setContextProperty(
        "NavtexModel", test.env.app->getEngine()->rootContext()->contextProperty("NavtexModel"));
    return test.loadShown(window, {1200, 600}, "qrc:/common/qml/Navtex/NavtexWidget.qml", 1200, 560);
}

// The NAVTEX table by touch, as the officer deletes one message: a click on its row opens it and
// enables Open and Delete; Delete removes that message from the store and no other.
TEST_F(WidgetPagesTest, NavtexDeletesTheClickedMessage)
{
    QQuickWindow window;
    QQuickItem* page = showNavtexPage(*this, window);
    ASSERT_NE(page, nullptr);

    QQuickItem* table = find(page, "navtexTable");
    QQuickItem* open = find(page, "openButton");
    QQuickItem* remove = find(page, "deleteButton");
    ASSERT_TRUE(table && open && remove);
    QQuickItem* stationB = nullptr;
    ASSERT_TRUE(
        testsupport::waitFor([&] { return (stationB = testsupport::itemWithText(table, "B")) != nullptr; }, 5000));
    EXPECT_FALSE(open->isEnabled());
    EXPECT_FALSE(remove->isEnabled());

    QTest::mouseClick(&window, Qt::LeftButton, Qt::NoModifier, testsupport::centreOf(stationB));
    ASSERT_TRUE(testsupport::waitFor([&] { return !table->property("clickPending").toBool(); }, 3000));
    EXPECT_TRUE(open->isEnabled());
    EXPECT_TRUE(remove->isEnabled());
    QQuickItem* body = find(page, "messageBody");
    ASSERT_NE(body, nullptr);
    EXPECT_EQ(body->property("text").toString(), "MESSAGE FROM STATION B") << "the clicked message opens";

    QTest::mouseClick(&window, Qt::LeftButton, Qt::NoModifier, testsupport::centreOf(remove));
    const auto kept = env.navtex->messages();
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(kept[0].header.number, 1);
    EXPECT_FALSE(remove->isEnabled()) << "nothing is left selected for a second press";
    EXPECT_TRUE(testsupport::screenshotIfAsked(&window, "navtex-after-delete"));
    const QStringList warnings = testsupport::takeQtWarnings();
    EXPECT_TRUE(warnings.isEmpty()) << warnings.join("\n").toStdString();
}

// The clicked message's row, highlighted, reads in every palette: each of its texts at least
// 4.5 : 1 against the highlight and in the row's middle, not at its top edge.
TEST_F(WidgetPagesTest, NavtexChosenRowReadsInEveryPalette)
{
    QQuickWindow window;
    QQuickItem* page = showNavtexPage(*this, window);
    ASSERT_NE(page, nullptr);
    QQuickItem* table = find(page, "navtexTable");
    ASSERT_NE(table, nullptr);
    QQuickItem* station = nullptr;
    ASSERT_TRUE(
        testsupport::waitFor([&] { return (station = testsupport::itemWithText(table, "B")) != nullptr; }, 5000));
    QTest::mouseClick(&window, Qt::LeftButton, Qt::NoModifier, testsupport::centreOf(station));
    ASSERT_TRUE(testsupport::waitFor([&] { return !table->property("clickPending").toBool(); }, 3000));
    QQuickItem* number = testsupport::itemWithText(table, "02");
    ASSERT_NE(number, nullptr);
    for (int palette : {0, 1, 2}) {
        SCOPED_TRACE(testing::Message() << "palette " << palette);
        stub->setProperty("palette", palette);
        QCoreApplication::processEvents();
        const QImage shot = window.grabWindow();
        for (QQuickItem* cell : {station, number}) {
            SCOPED_TRACE(cell->property("text").toString().toStdString());
            EXPECT_GE(testsupport::textContrast(shot, cell), 4.5);
            // The rows of pixels that carry ink, against the cell's face at its right end.
            const QRect area = testsupport::shownRect(cell) & shot.rect();
            const QColor face = shot.pixelColor(area.right() - 1, area.top() + 1);
            int top = -1, bottom = -1;
            for (int y = area.top(); y <= area.bottom(); ++y)
                for (int x = area.left(); x <= area.right(); ++x)
                    if (testsupport::contrastRatio(shot.pixelColor(x, y), face) > 2.0) {
                        top = top < 0 ? y : top;
                        bottom = y;
                    }
            ASSERT_GE(top, 0);
            EXPECT_NEAR((top + bottom) / 2.0, area.center().y(), 3.0) << "ink " << top << ".." << bottom;
        }
        testsupport::screenshotIfAsked(&window, qPrintable(QString("navtex-chosen-row-%1").arg(palette)));
    }
    stub->setProperty("palette", -1);
    const QStringList warnings = testsupport::takeQtWarnings();
    EXPECT_TRUE(warnings.isEmpty()) << warnings.join("\n").toStdString();
}

// Messages that arrive while one is read move its row: Delete still removes the message read
// and highlighted, not the one that came to its old row.
TEST_F(WidgetPagesTest, NavtexDeleteFollowsTheReadMessageAsOthersArrive)
{
    for (int number : {1, 2})
        env.navtex->addMessage(widgetPagesWindowNavtex(number, number == 1 ? "A" : "B", 1717236000 + number));
    QObject* model = env.app->getEngine()->rootContext()->contextProperty("NavtexModel").value<QObject*>();
    auto* navtex = qobject_cast<korvel::ecs::gui::NavtexModel*>(model);
    ASSERT_NE(navtex, nullptr);
    engine->rootContext()->setContextProperty("NavtexModel", navtex);
    QQuickWindow window;
    QQuickItem* page = loadShown(window, {1200, 600}, "qrc:/common/qml/Navtex/NavtexWidget.qml", 1200, 560);
    ASSERT_NE(page, nullptr);
    QQuickItem* table = find(page, "navtexTable");
    QQuickItem* remove = find(page, "deleteButton");
    ASSERT_TRUE(table && remove);
    QQuickItem* stationB = nullptr;
    ASSERT_TRUE(
        testsupport::waitFor([&] { return (stationB = testsupport::itemWithText(table, "B")) != nullptr; }, 5000));
    QTest::mouseClick(&window, Qt::LeftButton, Qt::NoModifier, testsupport::centreOf(stationB));
    ASSERT_TRUE(testsupport::waitFor([&] { return !table->property("clickPending").toBool(); }, 3000));
    const int readRow = navtex->readMessageRow();
    ASSERT_GE(readRow, 0);

    // One sorts before the read message whichever column and order the table sorts by.
    env.navtex->addMessage(widgetPagesWindowNavtex(0, "A", 1717235000));
    env.navtex->addMessage(widgetPagesWindowNavtex(9, "C", 1717237000));
    navtex->refreshHeaders();
    ASSERT_NE(navtex->readMessageRow(), readRow) << "the read message's row must move for this case";
    EXPECT_EQ(table->property("currentRow").toInt(), navtex->readMessageRow());

    ASSERT_TRUE(remove->isEnabled());
    QTest::mouseClick(&window, Qt::LeftButton, Qt::NoModifier, testsupport::centreOf(remove));
    std::vector<int> kept;
    for (const auto& m : env.navtex->messages())
        kept.push_back(m.header.number);
    std::sort(kept.begin(), kept.end());
    EXPECT_EQ(kept, (std::vector<int>{0, 1, 9}));
    const QStringList warnings = testsupport::takeQtWarnings();
    EXPECT_TRUE(warnings.isEmpty()) << warnings.join("\n").toStdString();
}

// Before the first fix own ship stands where it was last: POS shows that position marked as no
// fix, in the warning's colour; the receiver's first fix, as the host delivers it, ends the mark.
TEST_F(WidgetPagesTest, APositionBeforeTheFirstFixIsMarkedAsNoFix)
{
    korvel::ecs::EventProcessorEcdis processor;
    env.sensorManager->setConfigs(sim::nmeaSensorConfigs());
    korvel::ecs::vessel::OwnShip* ship = env.app->GetOwnShip();
    ASSERT_TRUE(testsupport::waitFor([&] { return ship->position().isValid(); }, 20000)) << "the stored position";
    QQuickWindow window;
    QQuickItem* widget = showNavigationWidget(window);
    ASSERT_NE(widget, nullptr);
    QQuickItem* row = find(widget, "navigationRow5");
    ASSERT_NE(row, nullptr);
    QQuickItem* value = find(row, "value");
    const auto text = [&](const char* name) { return find(row, name)->property("text").toString(); };
    ASSERT_TRUE(testsupport::waitFor([&] { return text("valueText").contains(QChar(0xb0)); }, 5000));
    EXPECT_EQ(text("infoText"), "No fix: last position");
    const QColor warning = value->property("color").value<QColor>();
    EXPECT_GT(warning.alpha(), 0) << "a face of its own";

    sim::NmeaDecoder decoder;
    for (const char* line : {"$GPGGA,100000.00,5429.3410,N,00256.3410,E,1,09,0.9,12.0,M,45.0,M,,*54",
                             "$GPRMC,100000.00,A,5429.3410,N,00256.3410,E,12.1,78.9,010624,,,A*51"})
        for (auto& event : decoder.decode(line).events) {
            event.time = korvel::sensors::nowMs();
            processor.ProcessEvent(static_cast<int>(Events::SensorData), korvel::event_dispatch::EventIdentity::empty(),
                                   std::any(event));
        }
    ASSERT_TRUE(testsupport::waitFor([&] { return text("valueText").startsWith("54"); }, 5000))
        << text("valueText").toStdString();
    EXPECT_NE(text("infoText"), "No fix: last position");
    EXPECT_EQ(value->property("color").value<QColor>().alpha(), 0);
    const QStringList warnings = testsupport::takeQtWarnings();
    EXPECT_TRUE(warnings.isEmpty()) << warnings.join("\n").toStdString();
}

}  // namespace

// The NAVTEX, geodetic calculator and water-level pages on the core's real models: they load,
// show what the models hold, and raise no QML warning.
#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTest>

#include "WidgetPagesFixture.h"
#include "core/diagram/ChartDrawer.h"
#include "plugin/Gui.h"
#include "widgets/NavtexModel.h"
#include "widgets/WaterpostController.h"
#include "widgets/WaterpostsModel.h"
#include "common/TestSupport.h"

// Loads the information pages into the fixture's QML engine while the models behind them belong to
// a started core, so a change in a model can be checked in the page and the other way round. Setup
// makes those models known to the engine and stores three NAVTEX messages before a test loads its
// page. The tests then call the models or QML functions directly and read the properties of items
// found by name. Teardown fails a test that leaves an untaken Qt warning behind.
ECS_STARTS_THREADS;

namespace {

using namespace widgetpages_test;
using namespace korvel::ecs::gui;

struct InformationPagesTest : WidgetPagesTest
{
    Gui* gui = nullptr;
    NavtexModel* navtex = nullptr;
    WaterpostsModel* posts = nullptr;

    void SetUp() override
    {
        WidgetPagesTest::SetUp();
        QQmlContext* core = env.app->getEngine()->rootContext();
        // The pages look these names up in the context of the engine that loads them, which is not
        // the core's engine, so the properties have to be handed over before the first load().
        for (const char* name : {"NavtexModel", "ToolsModel", "WaterpostsModel", "WaterpostsController"})
            engine->rootContext()->setContextProperty(name, core->contextProperty(name));
        gui = qobject_cast<Gui*>(env.app->GetGui());
        navtex = gui->navtexModel();
        posts = gui->waterpostsModel();
        ASSERT_TRUE(navtex && posts);
        for (int number = 1; number <= 3; ++number) {
            korvel::NavtexMessage m;
            // The time grows with the number, which makes SA03 the newest. In the newest-first
            // table row 0 is SA03, row 1 SA02 and row 2 SA01, and the tests below rely on that.
            m.header = {number, "SA0" + std::to_string(number), korvel::Frequency518, 1717236000 + number, true, true};
            m.text = "WRECK IN 54-30.0N 003-00.0E";
            // The messages go to the store and not to the model, which picks them up when a page
            // opens or its headers are refreshed.
            env.navtex->addMessage(m);
        }
    }
    void TearDown() override
    {
        // Checked before the base teardown, so warnings from that teardown do not count here.
        EXPECT_TRUE(testsupport::takeQtWarnings().isEmpty()) << testsupport::takeQtWarnings().join("\n").toStdString();
        WidgetPagesTest::TearDown();
    }
};

TEST_F(InformationPagesTest, EveryPageLoads)
{
    for (const char* url : {"qrc:/common/qml/Navtex/NavtexWidget.qml", "qrc:/common/qml/Navtex/NavtexModalWindow.qml",
                            "qrc:/common/qml/Settings/TamrixSettingsPages/Navtex/NavtexFilterPage.qml",
                            "qrc:/common/qml/Settings/TamrixSettingsPages/GeoCalcWidget.qml",
                            "qrc:/common/qml/Settings/TamrixSettingsPages/Waterposts.qml",
                            "qrc:/common/qml/Waterposts/WaterpostWidget.qml"}) {
        SCOPED_TRACE(url);
        QQuickItem* page = load(url, 1200, 500);
        ASSERT_NE(page, nullptr);
        // Gives queued work of the new page a chance to run, so that its warnings are there when
        // they are collected.
        QCoreApplication::processEvents();
        // Taken once per page, so a warning is reported under the URL that caused it and not again
        // by the next page or by TearDown().
        const QStringList warnings = testsupport::takeQtWarnings();
        EXPECT_TRUE(warnings.isEmpty()) << warnings.join("\n").toStdString();
        delete page;
    }
}

TEST_F(InformationPagesTest, NavtexPageShowsTheTableAndTheReadMessage)
{
    QQuickItem* page = load("qrc:/common/qml/Navtex/NavtexWidget.qml", 1200, 500);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(navtex->rowCount(), 3) << "the page reloads when it opens";
    QQuickItem* read = find(page, "navtexReadMessage");
    ASSERT_NE(read, nullptr);
    EXPECT_FALSE(read->isVisible());
    // The message view stays hidden until a message is loaded; row 0 is the newest, hence the SA03
    // header below.
    ASSERT_TRUE(navtex->loadMessage(0));
    EXPECT_TRUE(read->isVisible());
    QQuickItem* body = find(read, "messageBody");
    ASSERT_NE(body, nullptr);
    EXPECT_EQ(body->property("text").toString(), "WRECK IN 54-30.0N 003-00.0E");
    EXPECT_TRUE(find(read, "messageHeader")->property("text").toString().startsWith("SA03"));

    // The edited text is what the parser gets.
    body->setProperty("text", "EDITED 5430N 00300E");
    ASSERT_TRUE(navtex->parseCoordsToUO());
    // Parsing goes on after parseCoordsToUO() has returned, so the event loop runs until the model
    // reports the end, for at most 20 seconds. Reading the results earlier could find the old
    // ones.
    QTRY_VERIFY_WITH_TIMEOUT(!navtex->parsingActive(), 20000);
    EXPECT_EQ(env.navtex->parsedTexts().back(), "EDITED 5430N 00300E");
    // In degrees and minutes, as every position of the console reads.
    const QString positions = find(read, "messagePositions")->property("text").toString();
    EXPECT_TRUE(positions.contains("54\u00b030.000'N 003\u00b000.000'E")) << positions.toStdString();
}

// A message that arrives while one is read moves the rows: the highlight stays with the message
// being read; when that one is gone, nothing is highlighted.
TEST_F(InformationPagesTest, NavtexHighlightFollowsTheMessageBeingRead)
{
    QQuickItem* page = load("qrc:/common/qml/Navtex/NavtexWidget.qml", 1200, 500);
    ASSERT_NE(page, nullptr);
    QQuickItem* table = find(page, "navtexTable");
    ASSERT_NE(table, nullptr);
    // A function and not a stored value, because the property has to be read again after each
    // change of the rows.
    const auto highlighted = [&] { return table->property("selectedRows").toList(); };
    // Newest first: row 1 is SA02.
    QMetaObject::invokeMethod(table, "setRows", Q_ARG(QVariant, QVariantList{1}));
    ASSERT_TRUE(navtex->loadMessage(1));
    EXPECT_EQ(navtex->readMessageRow(), 1);

    korvel::NavtexMessage newer;
    // One second newer than SA03, so it enters at row 0 and pushes SA02, the message being read,
    // from row 1 to row 2.
    newer.header = {4, "SA04", korvel::Frequency518, 1717236000 + 4, true, true};
    newer.text = "NEW";
    env.navtex->addMessage(newer);
    ASSERT_TRUE(navtex->refreshHeaders());
    EXPECT_EQ(navtex->readMessageRow(), 2);
    EXPECT_EQ(highlighted(), QVariantList{2});

    // The message read is deleted: no row is highlighted.
    ASSERT_TRUE(navtex->removeMessage(2));
    EXPECT_EQ(navtex->readMessageRow(), -1);
    EXPECT_EQ(highlighted(), QVariantList{});
}

TEST_F(InformationPagesTest, FilterPageReadsAndStoresTheReceptionFilter)
{
    // Set before the page loads, since the page takes its check marks from the stored filter: A is
    // checked and C is not.
    ASSERT_TRUE(navtex->setFilters(2, "AB", "D"));
    QQuickItem* page = load("qrc:/common/qml/Settings/TamrixSettingsPages/Navtex/NavtexFilterPage.qml", 900, 500);
    ASSERT_NE(page, nullptr);
    EXPECT_TRUE(find(page, "station_A")->property("checked").toBool());
    EXPECT_FALSE(find(page, "station_C")->property("checked").toBool());
    EXPECT_TRUE(find(page, "subject_D")->property("checked").toBool());
    page->setProperty("stations", "XAC");
    QMetaObject::invokeMethod(page, "store");
    // Storing replaces the stations instead of adding to them, so B is gone, and the letters come
    // back sorted: XAC is read as ACX. The subject D, which was not touched, survives.
    EXPECT_EQ(navtex->getFilters(2), QStringList({"ACX", "D"}));
}

TEST_F(InformationPagesTest, WaterPageShowsTheDiagramOfTheSelectedPost)
{
    QQuickItem* page = load("qrc:/common/qml/Waterposts/WaterpostWidget.qml", 1200, 400);
    ASSERT_NE(page, nullptr);
    auto* chart = qobject_cast<ChartDrawer*>(find(page, "waterpostChart"));
    ASSERT_NE(chart, nullptr);
    // The posts arrive when the page is already open, so its list has to follow the model to reach
    // a count of two.
    posts->setPosts({{L"p1", L"Skarvel West", 54.49, 2.95, 0.5}, {L"p2", L"Skarvel East", 54.51, 3.05, 0.8}});
    QQuickItem* list = find(page, "waterpostList");
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->property("count").toInt(), 2);
    posts->postSelected(0);
    // Position 0 is the first post set above. Only the start is compared, because the title may go
    // on after the name.
    EXPECT_TRUE(find(page, "waterpostTitle")->property("text").toString().startsWith("Skarvel West"));
}

}  // namespace

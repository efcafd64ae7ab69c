// The route editor's pages on a started core: they load and work without a QML warning, with and
// without an open edit, and ask for other pages through their signal.
#include <gtest/gtest.h>

#include <QQmlApplicationEngine>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QSignalSpy>

#include <memory>

#include "SceneFBO.h"
#include "EditorFixture.h"
#include "common/ControlStub.h"
#include "common/HostFixture.h"
#include "common/QuickItems.h"
#include "common/RouteFixture.h"
#include "common/TestSupport.h"
#include "core/App.h"
#include "plugin/Gui.h"
#include "planning/RoutesEditModel.h"
#include "planning/RoutesListModel.h"
#include "routes/VoyageProcessor.h"
#include "routes/Routes.h"

namespace {

using korvel::ecs::gui::RoutesEditModel;
using korvel::ecs::gui::RoutesListModel;

const char* const kPages[] = {"RoutePlaningPage", "RoutesSchedulePage",  "RoutesCheckSettings",
                              "RouteDangerList",  "RouteEventMarksPage", "RoutesTablePage",
                              "ImportRoutePage",  "ExportRoutePage",     "RoutesWidget"};

struct RoutePagesTest : ::testing::Test
{
    testsupport::HostEnv env;
    std::unique_ptr<QQmlEngine> engine;
    QQuickItem* stub = nullptr;
    RoutesEditModel* editor = nullptr;

    void SetUp() override
    {
        sim::registerEngineQmlTypes();
        env.initializeCore();
        // The main window cannot be drawn offscreen, and the edit's tasks run events.
        for (QObject* root : env.app->getEngine()->rootObjects())
            delete root;
        auto* gui = qobject_cast<korvel::ecs::gui::Gui*>(env.app->GetGui());
        ASSERT_NE(gui, nullptr);
        editor = gui->routesEditModel();
        ASSERT_NE(editor, nullptr);
        editor->initialize();
    }
    // The pages' engine and the stub window. Events are not run from here on: the stub is a
    // window that cannot be drawn offscreen.
    void start(bool withEdit)
    {
        if (withEdit)
            openEdit();
        testsupport::takeQtWarnings();
        QQmlContext* core = env.app->getEngine()->rootContext();
        engine = std::make_unique<QQmlEngine>();
        QString error;
        stub =
            qobject_cast<QQuickItem*>(testsupport::installControlStub(*engine, core, testsupport::sourceDir(), &error));
        ASSERT_NE(stub, nullptr) << error.toStdString();
        for (const char* name :
             {"RoutesEditModel", "RoutesEventModel", "RoutesHazardsModel", "RoutesListModel", "VoyageProcessor"})
            engine->rootContext()->setContextProperty(name, core->contextProperty(name));
    }
    void TearDown() override
    {
        engine.reset();
        routetest::waitUntil([this] { return !editor->isBusy(); });
    }

    QQuickItem* load(const QString& page)
    {
        QQmlComponent component(engine.get(), QUrl("qrc:/common/qml/Routes/" + page + ".qml"));
        auto* item = qobject_cast<QQuickItem*>(component.create());
        EXPECT_NE(item, nullptr) << page.toStdString() << component.errorString().toStdString();
        if (!item)
            return nullptr;
        item->setParent(stub);
        item->setParentItem(stub);
        item->setSize({900, 500});
        return item;
    }
    QQuickItem* find(QQuickItem* root, const QString& name) const
    {
        const auto found = testsupport::quickItems(root, name);
        return found.isEmpty() ? nullptr : found.first();
    }
    void openEdit()
    {
        auto route = editortest::straightRoute(L"R1", 3);
        route->name = L"Harbour";
        route->etd = 1750000000;
        ASSERT_TRUE(env.app->GetRoutes()->addRoute(route));
        editor->setEditRoute(route);
        ASSERT_TRUE(routetest::waitUntil([this] { return !editor->isBusy(); }));
        ASSERT_TRUE(editor->isEditing());
    }
};

TEST_F(RoutePagesTest, EveryPageLoadsWithAndWithoutAnEdit)
{
    for (bool editing : {false, true}) {
        start(editing);
        for (const char* name : kPages) {
            SCOPED_TRACE(std::string(name) + (editing ? " editing" : ""));
            QQuickItem* page = load(name);
            ASSERT_NE(page, nullptr);
            delete page;
            const QStringList warnings = testsupport::takeQtWarnings();
            EXPECT_TRUE(warnings.isEmpty()) << warnings.join("\n").toStdString();
        }
        engine.reset();
    }
}

TEST_F(RoutePagesTest, ThePlanningPageShowsTheRouteAndAsksForPages)
{
    start(true);
    QQuickItem* page = load("RoutePlaningPage");
    ASSERT_NE(page, nullptr);
    QSignalSpy mode(page, SIGNAL(requestWidgetMode(int)));
    QQuickItem* table = find(page, "waypointTable");
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->property("count").toInt(), 3);
    EXPECT_TRUE(find(page, "fullDistance")->property("text").toString().startsWith("DISTANCE: 6.9"));
    // The turn radius in the small-distance unit (metres by default) both ways.
    editor->wpDataNewValue({0}, "turnRadiusRole", 0.05);
    QQuickItem* turning = find(page, "turning");
    ASSERT_NE(turning, nullptr);
    EXPECT_EQ(turning->property("text").toString(), "93");
    QMetaObject::invokeMethod(turning, "clicked");  // selects the row the edit goes to
    QMetaObject::invokeMethod(turning, "accepted", Q_ARG(QString, "185.2"));
    EXPECT_DOUBLE_EQ(editor->editableRoute()->waypoints[0].turnRadius, 0.1);
    ASSERT_TRUE(routetest::waitUntil([this] { return !editor->isBusy(); }));
    // "Calculate XTD" asks first; "Yes" starts the calculation.
    QQuickItem* xtd = find(page, "xtdDialog");
    ASSERT_NE(xtd, nullptr);
    QMetaObject::invokeMethod(find(page, "calculateXtd"), "clicked");
    EXPECT_TRUE(xtd->isVisible());
    QSignalSpy busy(editor, &RoutesEditModel::isBusyChanged);
    QMetaObject::invokeMethod(find(xtd, "applyButton"), "clicked");
    EXPECT_GE(busy.count(), 1);
    ASSERT_TRUE(routetest::waitUntil([this] { return !editor->isBusy(); }));
    QMetaObject::invokeMethod(find(page, "schedule"), "clicked");
    ASSERT_EQ(mode.count(), 1);
    EXPECT_EQ(mode.front().at(0).toInt(), 11);
    QMetaObject::invokeMethod(find(page, "cancel"), "clicked");
    EXPECT_EQ(mode.back().at(0).toInt(), 0);
    EXPECT_FALSE(editor->isEditing());
    EXPECT_EQ(table->property("count").toInt(), 0);
    const QStringList warnings = testsupport::takeQtWarnings();
    EXPECT_TRUE(warnings.isEmpty()) << warnings.join("\n").toStdString();
}

TEST_F(RoutePagesTest, TheCheckSettingsPageSendsItsClasses)
{
    start(true);
    QQuickItem* page = load("RoutesCheckSettings");
    ASSERT_NE(page, nullptr);
    QQuickItem* navigational = find(page, "class100");
    ASSERT_NE(navigational, nullptr);
    QMetaObject::invokeMethod(navigational, "clicked");
    EXPECT_FALSE(find(page, "buoys")->isEnabled());
    QMetaObject::invokeMethod(find(page, "apply"), "clicked");
    const auto& params = editor->editableRoute()->checkSettings;
    EXPECT_FALSE(params.checkSettings.value(NAVIGATIONAL_HAZARDS));
    EXPECT_TRUE(params.checkSettings.value(CAUTION_AREA));
    EXPECT_FALSE(params.isBouy);
    const QStringList warnings = testsupport::takeQtWarnings();
    EXPECT_TRUE(warnings.isEmpty()) << warnings.join("\n").toStdString();
}

// The list page's questions before an activation, a check that leaves classes out and a
// deletion; a clear route starts at once.
TEST_F(RoutePagesTest, TheListPageAsksBeforeItActs)
{
    auto* gui = qobject_cast<korvel::ecs::gui::Gui*>(env.app->GetGui());
    RoutesListModel* list = gui->routesListModel();
    ASSERT_NE(list, nullptr);
    list->initialize();
    struct Stored
    {
        const wchar_t* name;
        int32_t status;
    };
    for (const Stored& s :
         {Stored{L"Unchecked", RCS_NotChecked}, Stored{L"Dangerous", RCS_Alarm}, Stored{L"Clear", RCS_Clear}}) {
        auto route = std::make_shared<Route>();
        route->uid = s.name;
        route->name = s.name;
        route->createdTime = list->rowCount() + 1;
        route->checkStatus = s.status;
        route->waypoints.resize(2);
        route->checkSettings.checkSettings[CAUTION_AREA] = s.status == RCS_Clear;
        ASSERT_TRUE(env.app->GetRoutes()->addRoute(route));
    }
    ASSERT_EQ(list->rowCount(), 3);
    start(false);
    QQuickItem* page = load("RoutesTablePage");
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(find(page, "routeTable")->property("count").toInt(), 3);
    QQuickItem* question = find(page, "activateDialog");
    ASSERT_NE(question, nullptr);
    auto* voyage = env.app->GetVoyageProcessor();

    const char* const expected[] = {"Route \"Unchecked\" not checked.\nContinue?",
                                    "Route \"Dangerous\" dangerous.\nContinue?"};
    for (int row : {0, 1}) {
        page->setProperty("currentRow", row);
        QMetaObject::invokeMethod(find(page, "activate"), "clicked");
        EXPECT_TRUE(question->isVisible()) << row;
        EXPECT_EQ(question->property("title").toString(), expected[row]);
        QMetaObject::invokeMethod(find(question, "cancelButton"), "clicked");
        EXPECT_FALSE(voyage->isVoyageStatusProcessing()) << row;
    }
    page->setProperty("currentRow", 1);
    QMetaObject::invokeMethod(find(page, "activate"), "clicked");
    QMetaObject::invokeMethod(find(question, "applyButton"), "clicked");
    EXPECT_TRUE(voyage->isVoyageStatusProcessing());
    EXPECT_EQ(find(page, "activate")->property("text").toString(), "Processing...");

    QSignalSpy checks(list, &RoutesListModel::startCheckRoute);
    QQuickItem* excluded = find(page, "excludedDialog");
    page->setProperty("currentRow", 0);
    QMetaObject::invokeMethod(find(page, "check"), "clicked");
    EXPECT_TRUE(excluded->isVisible());
    EXPECT_EQ(find(page, "excludedText")->property("text").toString(),
              korvel::ecs::Routes::getTrStringFromHazard(CAUTION_AREA));
    EXPECT_EQ(checks.count(), 0);
    QMetaObject::invokeMethod(find(excluded, "applyButton"), "clicked");
    EXPECT_EQ(checks.count(), 1);
    page->setProperty("currentRow", 2);
    QMetaObject::invokeMethod(find(page, "check"), "clicked");
    EXPECT_EQ(checks.count(), 2);

    QQuickItem* deletion = find(page, "deleteDialog");
    QMetaObject::invokeMethod(find(page, "delete"), "clicked");
    EXPECT_TRUE(deletion->property("title").toString().contains("\"Clear\""));
    EXPECT_EQ(list->rowCount(), 3);
    QMetaObject::invokeMethod(find(deletion, "applyButton"), "clicked");
    EXPECT_EQ(list->rowCount(), 2);
    const QStringList warnings = testsupport::takeQtWarnings();
    EXPECT_TRUE(warnings.isEmpty()) << warnings.join("\n").toStdString();
}

}  // namespace

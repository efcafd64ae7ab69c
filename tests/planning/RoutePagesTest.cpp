// The route editor's pages on a started core: they load and work without a QML warning, with and
// without an open edit, and ask for other pages through their signal.
#include <gtest/gtest.h>

#include <QQmlApplicationEngine>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QDir>
#include <QSignalSpy>
#include <QTemporaryDir>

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
#include "core/utils/SystemPaths.h"
#include "planning/RoutePrintModel.h"
#include "planning/RoutesEditModel.h"
#include "planning/RoutesListModel.h"
#include "routes/VoyageProcessor.h"
#include "routes/Routes.h"

// Loads the route QML pages into an engine of their own, against the models of a started core, and
// drives them by invoking signals on items found by name. SetUp starts the core and borrows its
// editor; a test then calls start for the engine and the stub, and load for a page. The pages
// reach the core's models through context properties handed over in start, so a click changes the
// same objects the test reads. Qt warnings raised since start must be none, which catches broken
// bindings that no other check would notice.
ECS_STARTS_THREADS;

namespace {

using korvel::ecs::gui::RoutePrintModel;
using korvel::ecs::gui::RoutesEditModel;
using korvel::ecs::gui::RoutesEncsModel;
using korvel::ecs::gui::RoutesListModel;

// Each name completes a resource path in load. RoutePrintPage is not among them because it has to
// be loaded hidden; the loading test handles it apart.
const char* const kPages[] = {"RoutePlaningPage",    "RoutesSchedulePage", "RoutesCheckSettings",   "RouteDangerList",
                              "RouteEventMarksPage", "RoutesTablePage",    "ImportRoutePage",       "ExportRoutePage",
                              "RoutesWidget",        "RouteEncPage",       "RoutePrintSettingsPage"};

struct RoutePagesTest : ::testing::Test
{
    testsupport::HostEnv env;
    // Declared after env, so members going in reverse order destroy the engine before the core
    // whose models its pages use.
    std::unique_ptr<QQmlEngine> engine;
    // Null until start sets it; load makes it both the QObject parent and the visual parent of a
    // page.
    QQuickItem* stub = nullptr;
    // Borrowed from the core's Gui, so it must not be used once env is gone.
    RoutesEditModel* editor = nullptr;

    void SetUp() override
    {
        // QML resolves types when a component loads, so registration comes before both the core's
        // own engine and the pages can load anything.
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
        // Drops the warnings raised while the core started and the edit opened, so that what a
        // test reads later comes from the pages.
        testsupport::takeQtWarnings();
        QQmlContext* core = env.app->getEngine()->rootContext();
        // The pages get an engine apart from the core's, whose root objects SetUp deleted. On a
        // second start the assignment also replaces the earlier engine.
        engine = std::make_unique<QQmlEngine>();
        QString error;
        stub =
            qobject_cast<QQuickItem*>(testsupport::installControlStub(*engine, core, testsupport::sourceDir(), &error));
        ASSERT_NE(stub, nullptr) << error.toStdString();
        // The properties carry object pointers, so a page works on the very models the test reads
        // and not on copies.
        for (const char* name : {"RoutesEditModel", "RoutesEventModel", "RoutesHazardsModel", "RoutesListModel",
                                 "VoyageProcessor", "RoutesEncsModel", "PrintController"})
            engine->rootContext()->setContextProperty(name, core->contextProperty(name));
    }
    void TearDown() override
    {
        // Without the engine the pages' bindings no longer follow the models while the wait below
        // runs events. The wait then lets the editor's work end before env takes the core down.
        engine.reset();
        routetest::waitUntil([this] { return !editor->isBusy(); });
    }

    // A hidden page starts no web engine (the print preview's).
    QQuickItem* load(const QString& page, bool visible = true)
    {
        QQmlComponent component(engine.get(), QUrl("qrc:/common/qml/Routes/" + page + ".qml"));
        // Creation is split in two so that the visibility is set before completeCreate runs the
        // page's completion handlers. A single create() would run them with the page still shown.
        auto* item = qobject_cast<QQuickItem*>(component.beginCreate(engine->rootContext()));
        if (item)
            item->setVisible(visible);
        component.completeCreate();
        EXPECT_NE(item, nullptr) << page.toStdString() << component.errorString().toStdString();
        if (!item)
            return nullptr;
        // Both parents are needed: the QObject parent deletes the page, while the parent item
        // places it in the scene and decides with its own state whether the page counts as
        // visible.
        item->setParent(stub);
        item->setParentItem(stub);
        item->setSize({900, 500});
        return item;
    }
    QQuickItem* find(QQuickItem* root, const QString& name) const
    {
        // Gives null when no item has the name. Where a name repeats the first match is taken, so
        // a dialog's applyButton is looked up from the dialog and not from the page, which holds
        // several dialogs.
        const auto found = testsupport::quickItems(root, name);
        return found.isEmpty() ? nullptr : found.first();
    }
    void openEdit()
    {
        // Stores a route of three waypoints and hands it to the editor. setEditRoute finishes in
        // the background, so the edit is checked only after isBusy has fallen.
        auto route = editortest::straightRoute(L"R1", 3);
        route->name = L"Harbour";
        // Seconds since the Unix epoch, here 15 June 2025 15:06:40 UTC; a fixed departure keeps
        // the schedule the same on every run.
        route->etd = 1750000000;
        ASSERT_TRUE(env.app->GetRoutes()->addRoute(route));
        editor->setEditRoute(route);
        ASSERT_TRUE(routetest::waitUntil([this] { return !editor->isBusy(); }));
        ASSERT_TRUE(editor->isEditing());
    }
};

TEST_F(RoutePagesTest, EveryPageLoadsWithAndWithoutAnEdit)
{
    // The round without an edit has to come first: both rounds share one editor, and the edit
    // opened by start(true) stays open.
    for (bool editing : {false, true}) {
        start(editing);
        for (const char* name : kPages) {
            SCOPED_TRACE(std::string(name) + (editing ? " editing" : ""));
            QQuickItem* page = load(name);
            ASSERT_NE(page, nullptr);
            // Deleted before the warnings are read, so those raised by a page's destruction count
            // as well.
            delete page;
            // load itself reports a page that could not be made, and deleting null does nothing,
            // so no assertion is needed here.
            delete load("RoutePrintPage", false);
            const QStringList warnings = testsupport::takeQtWarnings();
            EXPECT_TRUE(warnings.isEmpty()) << warnings.join("\n").toStdString();
        }
        // The next start opens an edit and waits for it by running events, so the engine of this
        // round goes first.
        engine.reset();
    }
}

TEST_F(RoutePagesTest, ThePlanningPageShowsTheRouteAndAsksForPages)
{
    start(true);
    QQuickItem* page = load("RoutePlaningPage");
    ASSERT_NE(page, nullptr);
    // The signal is declared in QML and has no C++ member pointer, so the spy takes it by its
    // signature text.
    QSignalSpy mode(page, SIGNAL(requestWidgetMode(int)));
    QQuickItem* table = find(page, "waypointTable");
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->property("count").toInt(), 3);
    EXPECT_TRUE(find(page, "fullDistance")->property("text").toString().startsWith("DISTANCE: 6.9"));
    // The turn radius in the small-distance unit (metres by default) both ways.
    editor->wpDataNewValue({0}, "turnRadiusRole", 0.05);
    QQuickItem* turning = find(page, "turning");
    ASSERT_NE(turning, nullptr);
    // The route holds nautical miles: 0.05 x 1852 = 92.6 m, shown rounded as 93.
    EXPECT_EQ(turning->property("text").toString(), "93");
    QMetaObject::invokeMethod(turning, "clicked");  // selects the row the edit goes to
    QMetaObject::invokeMethod(turning, "accepted", Q_ARG(QString, "185.2"));
    // The way back: 185.2 m / 1852 = 0.1 NM.
    EXPECT_DOUBLE_EQ(editor->editableRoute()->waypoints[0].turnRadius, 0.1);
    ASSERT_TRUE(routetest::waitUntil([this] { return !editor->isBusy(); }));
    // "Calculate XTD" asks first; "Yes" starts the calculation.
    QQuickItem* xtd = find(page, "xtdDialog");
    ASSERT_NE(xtd, nullptr);
    QMetaObject::invokeMethod(find(page, "calculateXtd"), "clicked");
    EXPECT_TRUE(xtd->isVisible());
    // Made after the earlier work has ended, so a change counted here belongs to the calculation
    // just confirmed.
    QSignalSpy busy(editor, &RoutesEditModel::isBusyChanged);
    QMetaObject::invokeMethod(find(xtd, "applyButton"), "clicked");
    EXPECT_GE(busy.count(), 1);
    ASSERT_TRUE(routetest::waitUntil([this] { return !editor->isBusy(); }));
    QMetaObject::invokeMethod(find(page, "schedule"), "clicked");
    // Asserted and not only expected, because front() on an empty spy is undefined.
    ASSERT_EQ(mode.count(), 1);
    EXPECT_EQ(mode.front().at(0).toInt(), 11);
    // A refused save keeps the edit and its page: the database refuses the name's write to the
    // copy and the replacement of the source.
    env.routesDb->database()->failNext("replaceRoute", 2);
    QMetaObject::invokeMethod(find(page, "save"), "clicked");
    EXPECT_TRUE(editor->isEditing());
    EXPECT_EQ(mode.count(), 1);
    QMetaObject::invokeMethod(find(page, "cancel"), "clicked");
    EXPECT_EQ(mode.back().at(0).toInt(), 0);
    EXPECT_FALSE(editor->isEditing());
    // The table is still the same item; it follows the editor's waypoints and empties when the
    // edit is cancelled, without a reload.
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
    // The buoy box hangs on this class: with the class off it is disabled, and isBouy arrives
    // false below although the box itself was never clicked.
    EXPECT_FALSE(find(page, "buoys")->isEnabled());
    QMetaObject::invokeMethod(find(page, "apply"), "clicked");
    const auto& params = editor->editableRoute()->checkSettings;
    EXPECT_FALSE(params.checkSettings.value(NAVIGATIONAL_HAZARDS));
    // CAUTION_AREA was not touched and stays on, which shows that the click took out one class and
    // not all of them.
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
    // Rows 0 and 1 bring up a question on activation, each with its own text; row 2 leaves no
    // class out and can be checked without a question.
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
        // rowCount has grown by one at each pass, so the creation times are 1, 2 and 3 and the
        // rows keep the order of adding. The row numbers used below rest on that.
        route->createdTime = list->rowCount() + 1;
        route->checkStatus = s.status;
        route->waypoints.resize(2);
        for (Waypoint& wp : route->waypoints)
            wp.xtdPort = wp.xtdStarboard = 0.1;
        // The clear route keeps CAUTION_AREA in its check; the other two leave it out, which is
        // what brings up excludedDialog for row 0.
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
    // One dialog serves both rows, so its title has to change with the route. Cancelling must
    // leave the voyage processor idle, or the next row would meet a start already under way.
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
    // Read straight after the click: the processor is already at work before the test runs the
    // event loop again.
    EXPECT_TRUE(voyage->isVoyageStatusProcessing());
    EXPECT_EQ(find(page, "activate")->property("text").toString(), "Processing...");

    // Counts the model's requests for a check; the result of a check is not looked at here.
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
    // Row 2 leaves nothing out, so its check goes out at the click and the count rises from 1 to 2
    // with no dialog to answer.
    page->setProperty("currentRow", 2);
    QMetaObject::invokeMethod(find(page, "check"), "clicked");
    EXPECT_EQ(checks.count(), 2);

    QQuickItem* deletion = find(page, "deleteDialog");
    QMetaObject::invokeMethod(find(page, "delete"), "clicked");
    EXPECT_TRUE(deletion->property("title").toString().contains("\"Clear\""));
    // The click has only opened the question; the route goes with the answer.
    EXPECT_EQ(list->rowCount(), 3);
    // A route listed above it while the question is open: the answer still concerns "Clear".
    auto early = std::make_shared<Route>();
    early->uid = L"Early";
    early->name = L"Early";
    early->waypoints.resize(2);
    ASSERT_TRUE(env.app->GetRoutes()->addRoute(early));
    ASSERT_EQ(list->rowCount(), 4);
    // The new row stands above the current one, so the page moves from row 2 to row 3 along with
    // its route.
    EXPECT_EQ(page->property("currentRow").toInt(), 3);
    QMetaObject::invokeMethod(find(deletion, "applyButton"), "clicked");
    EXPECT_EQ(list->rowCount(), 3);
    std::shared_ptr<Route> found;
    EXPECT_FALSE(env.app->GetRoutes()->getRoute("Clear", found));
    // Guards against a deletion by the old row number 2, at which another route now stands.
    EXPECT_TRUE(env.app->GetRoutes()->getRoute("Dangerous", found));
    const QStringList warnings = testsupport::takeQtWarnings();
    EXPECT_TRUE(warnings.isEmpty()) << warnings.join("\n").toStdString();
}

// The ENC page: a search through the date dialog, the CSV through the media dialog, and back.
TEST_F(RoutePagesTest, TheEncPageSearchesExportsAndGoesBack)
{
    QTemporaryDir media;
    QDir(media.path()).mkpath("USB");
    korvel::ecs::SystemPaths paths = korvel::ecs::SystemPaths::current();
    paths.mediaRoot = media.path();
    // Declared after media, so the redirection ends before the temporary directory is deleted.
    korvel::ecs::ScopedSystemPaths redirected(paths);
    auto* gui = qobject_cast<korvel::ecs::gui::Gui*>(env.app->GetGui());
    RoutesEncsModel* encs = gui->routesListModel()->getEncsModel();
    auto route = editortest::straightRoute(L"enc", 3);
    route->name = L"Harbour";
    route->waypoints[0].position = QGeoCoordinate(54.5, 2.7);
    encs->setRoute(route);
    start(false);
    QQuickItem* page = load("RouteEncPage");
    ASSERT_NE(page, nullptr);
    QSignalSpy mode(page, SIGNAL(requestWidgetMode(int)));
    EXPECT_EQ(find(page, "title")->property("text").toString(), "Charts by route: Harbour");

    QMetaObject::invokeMethod(find(page, "findCharts"), "clicked");
    QQuickItem* date = find(page, "dateDialog");
    EXPECT_TRUE(date->isVisible());
    // 1 January 2025 00:00 UTC in seconds, passed as a double because that is the number type of
    // QML; a value of this size stays exact in it.
    date->setProperty("secondsSinceEpoche", 1735689600.0);
    QMetaObject::invokeMethod(find(date, "applyButton"), "clicked");
    // Busy is set within the click, so the page has disabled its table before the search has run.
    EXPECT_TRUE(encs->isBusy());
    EXPECT_FALSE(find(page, "cellTable")->isEnabled());
    ASSERT_TRUE(routetest::waitUntil([encs] { return !encs->isBusy(); }, 20000));
    EXPECT_EQ(encs->searchDate(), 1735689600u);
    const int rows = find(page, "cellTable")->property("count").toInt();
    // The number of charts is left open; what counts is that the search finds some and that table
    // and model agree.
    EXPECT_GT(rows, 0);
    EXPECT_EQ(rows, encs->rowCount());
    // Clicked for the warnings it might raise; no other effect is checked.
    QMetaObject::invokeMethod(find(page, "locate"), "clicked");

    QMetaObject::invokeMethod(find(page, "export"), "clicked");
    QQuickItem* devices = find(page, "mediaDialog");
    EXPECT_TRUE(devices->isVisible());
    EXPECT_EQ(devices->property("listModel").toStringList(), QStringList{media.path() + "/USB"});
    // An untyped parameter of a QML function is a QVariant to the meta-object system, so the
    // argument must be one too for the call to find its match.
    QMetaObject::invokeMethod(devices, "toggle", Q_ARG(QVariant, 0));
    QMetaObject::invokeMethod(find(devices, "applyButton"), "clicked");
    ASSERT_TRUE(routetest::waitUntil([encs] { return !encs->isBusy(); }, 20000));
    EXPECT_EQ(QDir(media.path() + "/USB").entryList(QDir::Files).size(), 1);

    QMetaObject::invokeMethod(find(page, "back"), "clicked");
    EXPECT_EQ(encs->rowCount(), 0);
    ASSERT_EQ(mode.count(), 1);
    EXPECT_EQ(mode.back().at(0).toInt(), 0);
    const QStringList warnings = testsupport::takeQtWarnings();
    EXPECT_TRUE(warnings.isEmpty()) << warnings.join("\n").toStdString();
}

// The list's print button, the preview's "Save" onto a medium, the settings page and "Back".
TEST_F(RoutePagesTest, ThePrintPagesPrepareSaveAndReturn)
{
    QTemporaryDir media;
    auto* gui = qobject_cast<korvel::ecs::gui::Gui*>(env.app->GetGui());
    RoutesListModel* list = gui->routesListModel();
    list->initialize();
    // The list's document needs at least one stored route, as an empty store makes none and the
    // wait below would run out.
    ASSERT_TRUE(env.app->GetRoutes()->addRoute(editortest::straightRoute(L"listed", 2)));
    auto* printer = gui->viewModel<RoutePrintModel>("PrintController");
    ASSERT_NE(printer, nullptr);
    // No printers are offered, so saving as PDF is the one choice and the preview's button reads
    // "Save".
    printer->setPrinterSource([] { return QVector<korvel::ecs::gui::PrinterEntry>(); });
    printer->initialize();
    start(false);

    QQuickItem* table = load("RoutesTablePage");
    QSignalSpy tableMode(table, SIGNAL(requestWidgetMode(int)));
    QSignalSpy documents(printer, &RoutePrintModel::documentChanged);
    QMetaObject::invokeMethod(find(table, "print"), "clicked");
    EXPECT_EQ(printer->prevMode(), 0);
    ASSERT_EQ(tableMode.count(), 1);
    EXPECT_EQ(tableMode.back().at(0).toInt(), 9);
    // The document is made in the background. It may already have come, and then wait alone would
    // run into its time limit, so the count is asked first.
    ASSERT_TRUE(documents.count() > 0 || documents.wait(testsupport::scaled(20000)));

    QQuickItem* preview = load("RoutePrintPage", false);
    ASSERT_NE(preview, nullptr);
    QSignalSpy previewMode(preview, SIGNAL(requestWidgetMode(int)));
    EXPECT_EQ(find(preview, "print")->property("text").toString(), "Save");
    EXPECT_FALSE(find(preview, "settings")->isVisible());
    // "Save" scans the media: the one medium here is a redirected media root's folder.
    korvel::ecs::SystemPaths paths = korvel::ecs::SystemPaths::current();
    paths.mediaRoot = media.path();
    korvel::ecs::ScopedSystemPaths redirected(paths);
    QDir(media.path()).mkpath("USB");
    QMetaObject::invokeMethod(find(preview, "print"), "clicked");
    QQuickItem* devices = find(preview, "mediaDialog");
    EXPECT_EQ(devices->property("listModel").toStringList(), QStringList{media.path() + "/USB"});
    QMetaObject::invokeMethod(devices, "toggle", Q_ARG(QVariant, 0));
    QMetaObject::invokeMethod(find(devices, "applyButton"), "clicked");
    EXPECT_EQ(printer->mediaIndex(), 0);
    EXPECT_TRUE(printer->isPrinting());
    ASSERT_TRUE(routetest::waitUntil([printer] { return !printer->isPrinting(); }, 60000));
    const QStringList saved = QDir(media.path() + "/USB").entryList(QDir::Files);
    ASSERT_EQ(saved.size(), 1);
    EXPECT_TRUE(saved.first().startsWith("Route_list_"));

    QMetaObject::invokeMethod(find(preview, "back"), "clicked");
    ASSERT_EQ(previewMode.count(), 1);
    EXPECT_EQ(previewMode.back().at(0).toInt(), 0);
    // Back leaves the values of RoutePrintModel::cleanup: no page to return to and no medium
    // chosen.
    EXPECT_EQ(printer->prevMode(), -1);
    EXPECT_EQ(printer->mediaIndex(), -1);

    // The settings page hands its boxes to the model and asks for the preview again.
    openEdit();
    QQuickItem* settings = load("RoutePrintSettingsPage");
    QSignalSpy settingsMode(settings, SIGNAL(requestWidgetMode(int)));
    find(settings, "onlyNamed")->setProperty("checked", true);
    // Column 3 is the turn radius in getRouteColumnList. Its neighbour 4 is read further down, so
    // boxes shifted by one would show.
    QQuickItem* turnRadius = find(settings, "column3");
    ASSERT_NE(turnRadius, nullptr);
    turnRadius->setProperty("checked", false);
    // Forgets the list's document, so that the wait below ends with the one "apply" asked for.
    documents.clear();
    QMetaObject::invokeMethod(find(settings, "apply"), "clicked");
    EXPECT_FALSE(printer->getColumnInclude(3));
    EXPECT_TRUE(printer->getColumnInclude(4));
    EXPECT_TRUE(printer->getIsOnlyNamed());
    EXPECT_TRUE(printer->getIsRoutePrint());
    ASSERT_EQ(settingsMode.count(), 1);
    EXPECT_EQ(settingsMode.back().at(0).toInt(), 9);
    ASSERT_TRUE(documents.count() > 0 || documents.wait(testsupport::scaled(20000)));
    EXPECT_TRUE(printer->document().contains("ROUTE INFORMATION"));
    printer->cleanup();
    const QStringList warnings = testsupport::takeQtWarnings();
    EXPECT_TRUE(warnings.isEmpty()) << warnings.join("\n").toStdString();
}

}  // namespace

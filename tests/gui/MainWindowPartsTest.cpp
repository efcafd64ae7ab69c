// Pieces of the main window that work without a chart: the scale steps, the bottom panel's
// page switching and height and the right panel's offered pages.
#include <gtest/gtest.h>

#include <QQmlComponent>
#include <QQuickItem>
#include <QSignalSpy>
#include <QQmlContext>
#include <QQmlEngine>
#include <memory>

#include "SceneFBO.h"

#include "common/ControlStub.h"
#include "common/TestSupport.h"
#include "core/diagram/ChartDrawer.h"
#include "safety/GroundCheckWidgetPainter.h"
#include "settings/EchoSettings.h"
#include "settings/EcsSettings.h"
#include "settings/SettingsQml.h"
#include "shell/TooltipController.h"
#include "widgets/NavigationWidgetModel.h"
#include "widgets/WindPaintedItem.h"
#include "widgets/WindQmlModel.h"

// Builds single QML components in a bare engine, with no core started and no window opened, and
// checks them through their properties, functions and signals. The fixture first registers the QML
// types and installs the stubbed surroundings; each test then passes inline QML to create(), in
// which plain QtObjects stand in for the devices and the voyage, and drives the result by
// setProperty, call() or invokeMethod. Qt warnings are shared state: SetUp discards the earlier
// ones and TearDown fails the test on any that came since, so a QML warning fails a test whose own
// checks all pass.
ECS_STARTS_THREADS;

namespace {

class MainWindowPartsTest : public ::testing::Test
{
protected:
    // The registrations come before any create(), since QML resolves its imports and type names
    // when a component is compiled. Module names, versions and type names have to match the import
    // lines of the QML under test, or create() returns null.
    void SetUp() override
    {
        sim::registerEngineQmlTypes();
        qmlRegisterType<korvel::ecs::gui::TooltipController>("Tooltips", 1, 0, "TooltipController");
        // The voyage strips read their units by the settings' key names.
        using korvel::ecs::settings::EcsSettings;
        korvel::ecs::settings::registerSettingsType<EcsSettings, EcsSettings::E_EcsSettings>("EcsSettings",
                                                                                             "E_EcsSettings");
        // The route pages take their units from the settings' QML helper.
        EcsSettings::registerQmlHelpers();
        // The right panel's widgets name the module's own types, as the GUI root registers them.
        qmlRegisterUncreatableType<korvel::ecs::settings::EcsSettings>("tolvek.settings", 1, 0, "EcsSettings", {});
        korvel::ecs::gui::NavigationWidgetModel::registerQml();
        korvel::ecs::gui::WindPaintedItem::registerQml();
        korvel::ecs::gui::WindQmlModel::registerQml();
        qmlRegisterType<korvel::ecs::gui::GroundCheckWidgetPainter>("GroundCheckWidgetPainter", 1, 0,
                                                                    "GroundCheckWidgetPainter");
        qmlRegisterType<ChartDrawer>("Charts", 1, 0, "ChartDrawer");
        using korvel::ecs::settings::EchoSettings;
        korvel::ecs::settings::registerSettingsType<EchoSettings, EchoSettings::E_EchoSettings>("EchoSettings",
                                                                                                "E_EchoSettings");
        // The main window's surroundings of the controls, and the abbreviation texts.
        ASSERT_TRUE(testsupport::installControlStub(m_engine, nullptr, testsupport::sourceDir()));
        // The root context takes no ownership of the controller, and bindings may read it for as
        // long as the engine lives.
        m_engine.rootContext()->setContextProperty("TooltipControllerObj", &m_tips);
        // Discards what registration and the stub may have logged, so that TearDown counts the
        // warnings of the test body alone.
        testsupport::takeQtWarnings();
    }
    // The test's local root object is already destroyed at this point, so warnings from its
    // destruction count too; the engine still lives, and what it logs when it goes is not checked.
    void TearDown() override { EXPECT_TRUE(testsupport::takeQtWarnings().isEmpty()); }

    // The import line is put in front, so a body may start with further imports of its own. The
    // caller owns the object. A compile error gives null and a non-fatal failure with the error
    // text, as ASSERT cannot be used in a function that returns a value; callers therefore assert
    // on the root before using it.
    std::unique_ptr<QObject> create(const QByteArray& body)
    {
        QQmlComponent component(&m_engine);
        // No file needs to exist at this URL. It is the base for relative names: Basement and
        // RightPanel are found as neighbours in qrc:/Ecdis/, and the import of "CursorWidget" as a
        // folder below it.
        component.setData("import QtQuick 2.15\n" + body, QUrl("qrc:/Ecdis/PartsTest.qml"));
        std::unique_ptr<QObject> object(component.create());
        EXPECT_TRUE(object) << component.errorString().toStdString();
        return object;
    }
    // QML functions with untyped parameters take and return QVariant, so arguments and result are
    // passed as exactly that type. If the method is not found the result stays invalid and reads
    // as 0, false or empty.
    static QVariant call(QObject* object, const char* method, const QVariant& a = {}, const QVariant& b = {})
    {
        QVariant result;
        // An invalid second argument means "one argument": the count must match the QML
        // function's, so a function of two arguments cannot be given an invalid QVariant as its
        // second here.
        if (b.isValid())
            QMetaObject::invokeMethod(object, method, Q_RETURN_ARG(QVariant, result), Q_ARG(QVariant, a),
                                      Q_ARG(QVariant, b));
        else
            QMetaObject::invokeMethod(object, method, Q_RETURN_ARG(QVariant, result), Q_ARG(QVariant, a));
        return result;
    }

    // Declared before the engine: members are destroyed in reverse order, so the engine and its
    // bindings go before the controller they refer to.
    korvel::ecs::gui::TooltipController m_tips;
    QQmlEngine m_engine;
};

TEST_F(MainWindowPartsTest, ScaleSteps)
{
    // A script imported into QML is not reachable from C++, so the root object wraps its two
    // functions.
    auto root = create(R"(
import "qrc:/Ecdis/ScaleSteps.js" as ScaleSteps
QtObject {
    function up(s) { return ScaleSteps.increase(s) }
    function down(s) { return ScaleSteps.decrease(s) }
}
)");
    ASSERT_TRUE(root);
    struct Case
    {
        double scale;
        double up;
        double down;
    };
    // 600 lies between the steps 500 and 1000 and goes to one or the other. 100 lies below the
    // first step: up leads to 500, while down leaves it at 100 instead of lifting it to the step.
    const Case cases[] = {
        {300000, 350000, 180000}, {600, 1000, 500},
        {500, 1000, 500},  // nothing below the first step
        {100, 500, 100},          {100000000, 100000000, 45000000},  // nothing above the last step
        {2500, 4000, 1000},  // a step itself moves to its neighbours
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scale);
        EXPECT_EQ(call(root.get(), "up", c.scale).toDouble(), c.up);
        EXPECT_EQ(call(root.get(), "down", c.scale).toDouble(), c.down);
    }
}

TEST_F(MainWindowPartsTest, BasementShowsTogglesAndIgnoresUnknownPages)
{
    auto root = create(R"(
Basement { width: 800; maxHeight: 600; sf: 1 }
)");
    ASSERT_TRUE(root);
    QObject* basement = root.get();
    // Pins the number of pages, so adding or removing one has to be matched here.
    EXPECT_EQ(basement->property("pageNames").toStringList().size(), 16);

    struct Step
    {
        const char* name;
        bool known;
        bool opened;
        const char* current;
    };
    // The rows run in order on one panel, each from the state the row before left. What toggle
    // returns is whether the page is known, not whether the panel is open: the second row gives
    // true with the panel closed, and the unknown page gives false with the panel still open on
    // Routes.
    const Step steps[] = {
        {"Routes", true, true, "Routes"},
        {"Routes", true, false, "Routes"},  // the same page again hides the panel
        {"Markers", true, true, "Markers"},
        {"Routes", true, true, "Routes"},  // another page replaces it
        {"NoSuchPage", false, true, "Routes"},  // unknown: nothing changes
        {"ObjectInfo", true, true, "ObjectInfo"},
        {"ObjectInfo", true, true, "ObjectInfo"},  // the object inspector stays open
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        EXPECT_EQ(call(basement, "toggle", QString(s.name)).toBool(), s.known);
        EXPECT_EQ(basement->property("opened").toBool(), s.opened);
        EXPECT_EQ(basement->property("currentName").toString(), s.current);
    }
    // Exactly the current page is visible, found by its object name.
    QObject* page = call(basement, "page", QString("ObjectInfo")).value<QObject*>();
    ASSERT_NE(page, nullptr);
    EXPECT_TRUE(page->property("visible").toBool());
    // A page replaced by another can still be looked up; it is hidden, not gone.
    EXPECT_FALSE(call(basement, "page", QString("Routes")).value<QObject*>()->property("visible").toBool());
}

TEST_F(MainWindowPartsTest, BasementHeightStaysWithinItsBounds)
{
    auto root = create(R"(
Basement { width: 800; maxHeight: 600; sf: 1.5 }
)");
    ASSERT_TRUE(root);
    QObject* basement = root.get();
    // No stored height: 200 scaled.
    EXPECT_DOUBLE_EQ(basement->property("panelHeight").toDouble(), 300.0);
    struct Case
    {
        double stored;
        double shown;
    };
    // With sf 1.5 the lower bound is 200 * 1.5 = 300, so 100 becomes 300; the upper bound is
    // maxHeight as given, so 900 becomes 600. A stored height in between is taken as it is,
    // without scaling: 450 stays 450.
    for (const Case& c : {Case{450, 450}, Case{100, 300}, Case{900, 600}}) {
        basement->setProperty("storedHeight", c.stored);
        EXPECT_DOUBLE_EQ(basement->property("panelHeight").toDouble(), c.shown) << c.stored;
    }
    // Closed, it takes no room.
    EXPECT_DOUBLE_EQ(basement->property("height").toDouble(), 0.0);
}

TEST_F(MainWindowPartsTest, RightPanelOffersPagesByAvailability)
{
    // In "devices: devices" the right side is the stub's id, since QML looks up ids before the
    // properties of the object being bound; the same holds for voyage.
    auto root = create(R"(
Item {
    property alias panel: panel
    QtObject { id: devices; property bool isEchoAvailable: false; property bool isAisAvailable: true
               property bool isArpaAvailable: false; property bool isUswStationAvailable: false
               property bool isWeatherDeviceAvailable: true }
    QtObject { id: voyage; property bool isVoyageActivated: false }
    function setEcho(on) { devices.isEchoAvailable = on }
    function setVoyage(on) { voyage.isVoyageActivated = on }
    RightPanel { id: panel; width: 200; height: 600; devices: devices; voyage: voyage }
}
)");
    ASSERT_TRUE(root);
    QObject* panel = root->property("panel").value<QObject*>();
    // Reads the property afresh at each call, so the second check sees whether the list follows
    // the devices and the voyage live.
    auto offered = [&] {
        QList<int> list;
        for (const QVariant& v : panel->property("offered").toList())
            list.append(v.toInt());
        return list;
    };
    EXPECT_EQ(offered(), (QList<int>{0, 2, 6}));
    QMetaObject::invokeMethod(root.get(), "setEcho", Q_ARG(QVariant, true));
    QMetaObject::invokeMethod(root.get(), "setVoyage", Q_ARG(QVariant, true));
    EXPECT_EQ(offered(), (QList<int>{0, 1, 2, 4, 6}));

    // A stored page that is not offered shows the overview.
    panel->setProperty("pageIndex", 3);
    EXPECT_EQ(panel->property("shownIndex").toInt(), 0);
    panel->setProperty("pageIndex", 4);
    EXPECT_EQ(panel->property("shownIndex").toInt(), 4);
    // The arrows walk through the offered pages only, round the ends (from page 4 each time).
    QSignalSpy chosen(panel, SIGNAL(pageChosen(int)));
    // The offered pages are 0, 1, 2, 4, 6 and page 4 is at position 3. One step on gives page 6,
    // two back position 1 and page 1, two on runs past the end to position 0 and page 0. Each step
    // starts from 4 because nothing here writes the chosen page back to pageIndex.
    QMetaObject::invokeMethod(panel, "step", Q_ARG(QVariant, 1));
    QMetaObject::invokeMethod(panel, "step", Q_ARG(QVariant, -2));
    QMetaObject::invokeMethod(panel, "step", Q_ARG(QVariant, 2));
    ASSERT_EQ(chosen.count(), 3);
    EXPECT_EQ(chosen.at(0).at(0).toInt(), 6);
    EXPECT_EQ(chosen.at(1).at(0).toInt(), 1);
    EXPECT_EQ(chosen.at(2).at(0).toInt(), 0);
    // The overview scene is there whichever page shows.
    EXPECT_NE(panel->findChild<QObject*>("overview"), nullptr);
}

// The cursor readout's devices: the Wi-Fi tooltip by device and switch, the battery text on each
// change, and the external-connection indicator blinking between the first opening and the
// last closing.
TEST_F(MainWindowPartsTest, CursorReadoutShowsTheDevices)
{
    // charge() stores the new battery state before it emits the signal, so a handler that asks for
    // the state on the signal gets the new one. openConnections() is empty, so the indicator
    // starts with nothing open.
    auto root = create(R"(
import "CursorWidget"
Item {
    property alias widget: widget
    QtObject {
        id: devices
        property bool isWifiExist: false
        property bool isWifiEnabled: false
        property bool isWifiConnected: false
        property string wifiInfo: "Not connected"
        property var battery: ({ serviceAvailable: true, onBattery: true, info: "85, left: 01. 23.",
                                 state: 2, percentage: 85 })
        signal batteryInfoChanged()
        signal externalNetworkConnectionOpened(string source)
        signal externalNetworkConnectionClosed(string source)
        function getBatteryInfoQML() { return battery }
        function openConnections() { return [] }
    }
    function setWifi(exist, enabled, connected, info) {
        devices.isWifiExist = exist
        devices.isWifiEnabled = enabled
        devices.isWifiConnected = connected
        devices.wifiInfo = info
    }
    function charge(text) {
        devices.battery = { serviceAvailable: true, onBattery: false, info: text, state: 1, percentage: 40 }
        devices.batteryInfoChanged()
    }
    function open(name) { devices.externalNetworkConnectionOpened(name) }
    function close(name) { devices.externalNetworkConnectionClosed(name) }
    CursorWidget { id: widget; width: 220; devices: devices; cursorText: "Lat 59.9" }
}
)");
    ASSERT_TRUE(root);
    auto* widget = root->property("widget").value<QObject*>();
    // This is the widget's own child of that object name, which holds wifiTooltip and wifiOn, not
    // the stub with the id devices.
    QObject* devices = widget->findChild<QObject*>("devices");
    QObject* battery = widget->findChild<QObject*>("batteryText");
    QObject* indicator = widget->findChild<QObject*>("externalConnection");
    ASSERT_TRUE(devices && battery && indicator);

    // The conditions rank in order: a missing adapter wins over the switch, and a switched-off one
    // over the connection, so the second row says disabled although it is connected to "Bridge".
    // After that the info text is shown, trimmed of its blanks and line break. Only all three
    // flags together light the sign.
    const struct
    {
        bool exist, enabled, connected;
        const char *info, *tooltip;
        bool lit;
    } wifi[] = {
        {false, true, false, "Not connected", "Wi-Fi unavailable", false},
        {true, false, true, "Bridge", "Wi-Fi disabled", false},
        {true, true, false, "Not connected", "Not connected", false},
        {true, true, true, "  Bridge 5G \n", "Bridge 5G", true},
    };
    for (const auto& w : wifi) {
        SCOPED_TRACE(w.tooltip);
        QMetaObject::invokeMethod(root.get(), "setWifi", Q_ARG(QVariant, w.exist), Q_ARG(QVariant, w.enabled),
                                  Q_ARG(QVariant, w.connected), Q_ARG(QVariant, QString(w.info)));
        EXPECT_EQ(devices->property("wifiTooltip").toString(), w.tooltip);
        EXPECT_EQ(devices->property("wifiOn").toBool(), w.lit);
    }

    // The text is there from the start, before any change signal.
    EXPECT_EQ(battery->property("text").toString(), "85, left: 01. 23.");
    call(root.get(), "charge", "40, time to full charge: 25. 00.");
    EXPECT_EQ(battery->property("text").toString(), "40, time to full charge: 25. 00.");

    QObject* blink = widget->findChild<QObject*>("blinkTimer");
    ASSERT_TRUE(blink);
    EXPECT_FALSE(indicator->property("visible").toBool());
    EXPECT_EQ(indicator->property("tooltip").toString(), "Uncontrolled connection");
    call(root.get(), "open", "VNC");
    EXPECT_TRUE(indicator->property("visible").toBool());
    EXPECT_TRUE(blink->property("running").toBool());
    EXPECT_EQ(blink->property("interval").toInt(), 1000);
    const double lit = indicator->property("opacity").toDouble();
    // Fires the timer by hand instead of waiting out its 1000 ms. No event loop runs between the
    // two opacity readings, so the timer cannot fire by itself as well and turn the opacity back.
    QMetaObject::invokeMethod(blink, "triggered");
    EXPECT_NE(indicator->property("opacity").toDouble(), lit);
    call(root.get(), "close", "VNC");
    // VNC was the one connection open, so its closing both hides the indicator and stops the
    // timer.
    EXPECT_FALSE(indicator->property("visible").toBool());
    EXPECT_FALSE(blink->property("running").toBool());
}

}  // namespace

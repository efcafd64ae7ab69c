// The sensors page in the main window on a real (virtual) display, over the sensor manager
// stand-in: the list with its switches, deletion, adding and misclosures, and the editors with
// their sentence monitor and the outcome of a save; a switch while the system log's daemon
// reads nothing. With ECS_SCREENSHOT_DIR set, the list and the editor leave a screenshot there.
#include <gtest/gtest.h>

#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cmath>

#include "SceneFBO.h"
#include "common/BasicRenderLoop.h"
#include "common/GuiThreadProbe.h"
#include "common/HostFixture.h"
#include "common/LogDaemon.h"
#include "common/QuickItems.h"
#include "common/TestSupport.h"
#include "core/utils/SystemLog.h"
#include "core/utils/SystemPaths.h"
#include "plugin/Gui.h"
#include "sensors/SensorsListModel.h"

ECS_STARTS_THREADS;

using korvel::ecs::gui::GuiBase;
using korvel::ecs::gui::SensorsListModel;
using namespace korvel::sensors;

namespace {

// Starts from the test support's default configuration and sets only what these pages show or sort
// by. Address and port keep their defaults unless the caller sets them, which is why the info line
// of GPS 1 ends in "Port: 0".
SensorConfig sensorOf(const std::string& id, SensorType type, uint64_t priority, const std::string& name,
                      uint32_t portType = PortNone)
{
    SensorConfig c = testsupport::sensor(id, type);
    c.priority = priority;
    c.name = name;
    c.portType = portType;
    return c;
}

// The tests reach the page by QML object names and by row index, so renaming an item or changing
// the sort order breaks them even where the behaviour stays the same.
class SensorsPagesTest : public ::testing::Test
{
protected:
    // The sensor manager is filled before initializeCore, so the application finds its sensors at
    // start. A failed ASSERT here skips the test body but not TearDown, so the pointers may still
    // be null there.
    void SetUp() override
    {
        sim::registerEngineQmlTypes();
        // The result is dropped on purpose: what earlier code warned about must not count in
        // TearDown's check of this test.
        testsupport::takeQtWarnings();
        SensorConfig vdr = sensorOf("vdr", SensorType::Vdr, 0, "VDR", 2);
        vdr.address = "239.192.0.4";
        vdr.port = 60004;
        // GPS 2 is given ahead of GPS 1 and the heading sensor between them, so the order the list
        // test expects can only come from sorting by type and priority.
        m_env.sensorManager->setConfigs({sensorOf("gps2", SensorType::Position, 2, "GPS 2"),
                                         sensorOf("hdg", SensorType::Heading, 0, "Gyro"),
                                         sensorOf("gps1", SensorType::Position, 1, "GPS 1", 4), vdr});
        m_env.sensorManager->setSupportedSentences(SensorType::Position, {"GGA", "GLL", "RMC"});
        // The order matters to the list test, which adds by index: 0 is Position and 1 is Vdr.
        m_env.sensorManager->setAvailableDeviceTypes({SensorType::Position, SensorType::Vdr});
        m_env.initializeCore();
        m_gui = m_env.app->GetGui();
        ASSERT_TRUE(m_gui);
        QSignalSpy ready(m_gui, &GuiBase::scenesReady);
        // The spy counts from its creation, and wait() looks for a further emission while it runs
        // the event loop. The count is therefore asked first.
        ASSERT_TRUE(ready.count() > 0 || ready.wait(testsupport::scaled(20000)));
        // A static_cast checks nothing at run time, so the fixture relies on the application
        // having made a Gui.
        m_model = static_cast<korvel::ecs::gui::Gui*>(m_gui)->sensorsListModel();
        ASSERT_TRUE(m_model);
        m_window = m_gui->getQuickWindow(0);
        ASSERT_TRUE(m_window);
    }
    void TearDown() override
    {
        // -1 names no row, so no editor stays open at the end of a test. The null check covers a
        // SetUp that stopped early.
        if (m_model)
            m_model->editDevice(-1);
        // One warning left over fails the test, even if all its own checks passed. A test that
        // expects warnings has to take them before it ends.
        EXPECT_EQ(testsupport::takeQtWarnings().join("\n").toStdString(), "");
    }

    // Settings → Sensors in the bottom panel, with room for the rows; the page's root.
    QQuickItem* openSensorsPage()
    {
        emit m_gui->openWidget("Settings");
        QQuickItem* basement = item(m_window->contentItem(), "basement");
        EXPECT_TRUE(basement);
        // ASSERT cannot be used in a function that returns a value, so each step here is an EXPECT
        // with a return of nullptr, and the caller asserts on the page.
        if (!basement)
            return nullptr;
        // A list view creates items only for rows in or near its visible height. The tests look
        // rows up by index, so too low a panel would leave some of them missing.
        basement->setProperty("storedHeight", m_window->height() / 2);
        QVariant loader;
        // QML functions take and return QVariant when called this way. If the call fails, loader
        // stays invalid, settings becomes null and the check below reports it.
        QMetaObject::invokeMethod(basement, "page", Q_RETURN_ARG(QVariant, loader),
                                  Q_ARG(QVariant, QVariant(QStringLiteral("Settings"))));
        QObject* settings =
            loader.value<QObject*>() ? loader.value<QObject*>()->property("item").value<QObject*>() : nullptr;
        EXPECT_TRUE(settings);
        if (!settings)
            return nullptr;
        // Stays invalid if the call does not go through, and an invalid variant reads as false.
        QVariant opened;
        QMetaObject::invokeMethod(settings, "open", Q_RETURN_ARG(QVariant, opened),
                                  Q_ARG(QVariant, QVariant(QStringLiteral("Sensors"))));
        EXPECT_TRUE(opened.toBool());
        return qobject_cast<QQuickItem*>(settings->property("currentPage").value<QObject*>());
    }
    // The page the sensors page shows now (the list or an editor).
    static QQuickItem* shownPage(QQuickItem* sensorsPage)
    {
        // Read the page again after each move between list and editor, since the property then
        // holds another object. The cast gives null when there is none.
        return qobject_cast<QQuickItem*>(sensorsPage->property("currentPage").value<QObject*>());
    }
    static QList<QQuickItem*> items(QQuickItem* root, const QString& name)
    {
        return testsupport::quickItems(root, name);
    }
    // Gives the first match, or null when nothing has that name, as value() returns a default for
    // an index out of range.
    static QQuickItem* item(QQuickItem* root, const QString& name)
    {
        const QList<QQuickItem*> found = items(root, name);
        return found.value(0);
    }
    static QStringList texts(const QList<QQuickItem*>& found)
    {
        // An item without a text adds an empty string instead of being left out, so an index into
        // the result stays the index of the row.
        QStringList out;
        for (QQuickItem* i : found)
            out << i->property("text").toString();
        return out;
    }
    // The list view keeps section headers it no longer shows.
    static QStringList sections(QQuickItem* list)
    {
        QList<QQuickItem*> shown = items(list, "sensorSection");
        // Hidden headers are dropped and the rest keep their order: once the only heading sensor
        // is deleted, Position, Heading, VDR becomes Position, VDR.
        shown.erase(std::remove_if(shown.begin(), shown.end(), [](QQuickItem* i) { return !i->isVisible(); }),
                    shown.end());
        return texts(shown);
    }
    // Emits the button's signal by name, without a mouse event, so it works whether or not the
    // button is enabled, visible or covered. Handlers on the same thread have run when it returns,
    // which lets some tests check the outcome with no settle in between.
    static void click(QObject* button) { QMetaObject::invokeMethod(button, "clicked"); }
    // What the model and the pages did is laid out and drawn.
    void settle() { ASSERT_TRUE(testsupport::waitFramesEverywhere()); }
    void screenshot(const char* name) { EXPECT_TRUE(testsupport::screenshotIfAsked(m_window, name)); }
    // Gives -1 for an id the model does not hold. Passed on to editDevice, that opens no editor,
    // and the check of the shown page's object name then fails.
    int rowOf(const QString& id) const
    {
        for (int row = 0; row < m_model->rowCount(); ++row)
            if (m_model->data(m_model->index(row), SensorsListModel::IdRole).toString() == id)
                return row;
        return -1;
    }

    // Declared first, so it is destroyed last: the three pointers below lead into what it holds
    // and own nothing.
    testsupport::HostEnv m_env;
    GuiBase* m_gui = nullptr;
    SensorsListModel* m_model = nullptr;
    QQuickWindow* m_window = nullptr;
};

}  // namespace

// The steps share one list and build on each other: GPS 2 is switched off, the gyro is deleted,
// and only then is a sensor added. The row indices follow the first order: 0 GPS 1, 1 GPS 2, 2
// Gyro, 3 VDR.
TEST_F(SensorsPagesTest, ListShowsTheSensorsByTypeAndActsWithServicePrivileges)
{
    QQuickItem* page = openSensorsPage();
    ASSERT_TRUE(page);
    QQuickItem* list = shownPage(page);
    ASSERT_TRUE(list);
    EXPECT_EQ(list->objectName(), "devicesListPage");
    EXPECT_TRUE(page->property("backVisible").toBool());
    settle();
    EXPECT_EQ(sections(list), (QStringList{"Position", "Heading", "VDR"}));
    EXPECT_EQ(texts(items(list, "sensorTitle")), (QStringList{"Priority: 1 Name: GPS 1", "Priority: 2 Name: GPS 2",
                                                              "Priority: 0 Name: Gyro", "Priority: 0 Name: VDR"}));
    // Port type 4, given to GPS 1 in SetUp, reads as "UDP receive".
    EXPECT_EQ(texts(items(list, "sensorInfo")).value(0), "UDP receive | Port: 0");

    // Without service privileges nothing can be changed.
    QList<QQuickItem*> switches = items(list, "sensorSwitch");
    ASSERT_EQ(switches.size(), 4);
    EXPECT_FALSE(switches[0]->isEnabled());
    EXPECT_FALSE(item(list, "addSensor")->isEnabled());
    m_gui->setIsAdminPrivilegesEnabled(true);
    settle();
    // The same item as before the privileges were granted, so the change has to reach rows that
    // already exist.
    EXPECT_TRUE(switches[0]->isEnabled());
    EXPECT_EQ(item(list, "privileges")->property("text").toString(), "Cancel privileges");
    screenshot("sensors-list");

    // The switch goes to the host and the system log; a refusal leaves the switch as it was.
    std::vector<std::string> logged;
    // The sink writes into logged by reference. The vector is declared before it and so outlives
    // it.
    korvel::ecs::systemLog::ScopedSink sink([&](int, const std::string& line) { logged.push_back(line); });
    click(switches[1]);
    settle();
    EXPECT_EQ(logged, (std::vector<std::string>{"SNS-CHN - Sensor 'GPS 2' disabled"}));
    // The switch is looked up anew after the model has changed, so the check holds even if the
    // view has made a new item for the row.
    EXPECT_FALSE(items(list, "sensorSwitch")[1]->property("active").toBool());
    // The switch is off by now, so this click asks to turn it on. The host's refusal must leave it
    // off and add no second line to the log.
    m_env.sensorManager->refuse("changeSensor");
    click(items(list, "sensorSwitch")[1]);
    settle();
    EXPECT_FALSE(items(list, "sensorSwitch")[1]->property("active").toBool());
    EXPECT_EQ(logged.size(), 1u);
    m_env.sensorManager->clearRefusals();

    // Deleting asks first, with the sensor's name.
    QObject* deleteDialog = list->findChild<QObject*>("deleteDialog");
    // The dialogs are found through the object tree with findChild, whereas items() is given a
    // root in the item tree.
    ASSERT_TRUE(deleteDialog);
    // The click only opens the question. The sensor goes when apply is called, which stands for
    // the user's consent.
    click(items(list, "sensorDelete")[2]);
    EXPECT_EQ(deleteDialog->property("title").toString(), "Delete sensor Gyro?");
    QMetaObject::invokeMethod(deleteDialog, "apply");
    settle();
    EXPECT_EQ(rowOf("hdg"), -1);
    EXPECT_EQ(sections(list), (QStringList{"Position", "VDR"}));

    // A second VDR is refused with the type named; another position sensor is added.
    QObject* single = list->findChild<QObject*>("singleInstanceDialog");
    ASSERT_TRUE(single);
    // The index given to add counts in the list of offered types, which is brought up to date here
    // first.
    QMetaObject::invokeMethod(list, "refreshOffered");
    QMetaObject::invokeMethod(list, "add", Q_ARG(QVariant, 1));
    EXPECT_TRUE(single->property("opened").toBool());
    // The text is compared letter by letter, so a change of the page's wording has to be made here
    // as well.
    EXPECT_EQ(single->property("title").toString(), "Only one sensor of this type is allowed, witch type is \"VDR\".");
    QMetaObject::invokeMethod(list, "add", Q_ARG(QVariant, 0));
    settle();
    // GPS 1, GPS 2 and the new one. The refused VDR left nothing behind that would stop this
    // second add.
    EXPECT_EQ(m_model->getSpecificSensors(SensorType::Position).size(), 3u);
}

TEST_F(SensorsPagesTest, MisclosuresShowOnTheirRowsAndTheChosenSourceOnTheChart)
{
    m_env.sensorManager->setActiveSensorId(SensorType::Position, SensorDatatype::GnssLatLon, "gps1");
    // This id belongs to none of the configured sensors, so the gyro "hdg" is not the active
    // source and may show a misclosure.
    m_env.sensorManager->setActiveSensorId(SensorType::Heading, SensorDatatype::CompassHeading, "gyro-2");
    QQuickItem* page = openSensorsPage();
    ASSERT_TRUE(page);
    QQuickItem* list = shownPage(page);
    ASSERT_TRUE(list);

    // The two points share longitude 3.0 and differ by 0.001° of latitude, 0.06 nautical miles.
    // The second lies due north of the first, hence the bearing of 0.0° below.
    auto position = std::make_shared<PositionDifference>();
    position->fromLat = 54.0;
    position->fromLon = 3.0;
    position->latitude = position->toLat = 54.001;
    position->longitude = position->toLon = 3.0;
    m_model->setDiscrepansy({int(SensorDatatype::GnssLatLon), position, "gps2"});
    auto heading = std::make_shared<HeadingDifference>();
    heading->value = 1.5;
    m_model->setDiscrepansy({int(SensorDatatype::CompassHeading), heading, "hdg"});
    settle();
    const QStringList shown = texts(items(list, "sensorMisclosure"));
    // Each row has a misclosure item, with empty text where there is nothing to tell, so four are
    // found although only two sensors were given a difference.
    ASSERT_EQ(shown.size(), 4);
    EXPECT_TRUE(shown[0].isEmpty()) << "the active source has none";
    EXPECT_TRUE(shown[1].startsWith("LAT: 54")) << shown[1].toStdString();
    EXPECT_TRUE(shown[1].contains("Bearing: 0.0°")) << shown[1].toStdString();
    EXPECT_EQ(shown[2], "Misclosure: 1.5°");

    QQuickItem* button = items(list, "drMisclosure")[1];
    ASSERT_TRUE(button->isVisible());
    // The button toggles: the first click chooses gps2 and sets the chart's parameter to true, the
    // second clears the id and sets it back to false.
    click(button);
    EXPECT_EQ(m_model->showDiscrepancySensorId(), "gps2");
    auto* main = qobject_cast<sim::SceneFBO*>(m_gui->getScene("main", 0));
    ASSERT_TRUE(main);
    EXPECT_EQ(main->fakeScene()->portrayalParameter(1011), QVariant(true));
    EXPECT_TRUE(button->property("buttonHighlighted").toBool());
    click(button);
    EXPECT_EQ(m_model->showDiscrepancySensorId(), "");
    EXPECT_EQ(main->fakeScene()->portrayalParameter(1011), QVariant(false));
}

TEST_F(SensorsPagesTest, SensorEditorShowsTheMonitorAndTellsWhatBecameOfASave)
{
    QQuickItem* page = openSensorsPage();
    ASSERT_TRUE(page);
    // Set before the editor opens. The line is only sent on when traceOnce is called, so the test
    // decides when the monitor gets one.
    m_env.sensorManager->setTraceLine("gps2", "$GPGGA,120000,5400.000,N,00300.000,E,1,08,0.9,5,M,46,M,,*47\r\n");
    m_model->editDevice(rowOf("gps2"));
    settle();
    QQuickItem* editor = shownPage(page);
    ASSERT_TRUE(editor);
    EXPECT_EQ(editor->objectName(), "sensorEditor");
    EXPECT_FALSE(page->property("backVisible").toBool());
    EXPECT_EQ(item(editor, "sensorName")->property("text").toString(), "GPS 2");
    EXPECT_EQ(texts(items(editor, "sentenceName")), (QStringList{"GGA", "GLL", "RMC"}));

    // The monitor follows the host's trace, one view at a time, and stands still when stopped.
    m_env.sensorManager->traceOnce();
    QQuickItem* lines = item(editor, "monitorLines");
    ASSERT_TRUE(lines);
    // The line need not have arrived when traceOnce returns, so the count is waited for.
    ASSERT_TRUE(testsupport::waitFor([&] { return lines->property("count").toInt() == 1; }, 5000));
    EXPECT_EQ(item(editor, "monitorView")->property("text").toString(), "As is");
    // This button carries the name of the view it leads to, while monitorView names the present
    // one. From "As is" it offers "Sorted", then "Raw", then "As is" again.
    QQuickItem* next = item(editor, "monitorNextView");
    const QStringList cycle{"Sorted", "Raw", "As is"};
    for (const QString& view : cycle) {
        EXPECT_EQ(next->property("text").toString(), view);
        click(next);
        EXPECT_EQ(item(editor, "monitorView")->property("text").toString(), view);
    }
    click(item(editor, "monitorStop"));
    m_env.sensorManager->traceOnce();
    // Gives the second line time to arrive, so that the unchanged count below means it was held
    // back and not merely late.
    settle();
    EXPECT_EQ(lines->property("count").toInt(), 1);
    click(item(editor, "monitorStop"));
    // The line that came during the stop was kept and appears as soon as the monitor runs again,
    // without a new trace.
    EXPECT_EQ(lines->property("count").toInt(), 2);
    screenshot("sensors-editor");

    // A reserved name is refused before anything is sent; a host refusal is no "Settings saved".
    QObject* reserved = editor->findChild<QObject*>("reservedNameDialog");
    QObject* result = editor->findChild<QObject*>("editorResult");
    ASSERT_TRUE(reserved && result);
    // One editor goes through all cases in turn, and the last must be the accepted one, since its
    // name is looked for in the model afterwards.
    const struct
    {
        const char* name;
        bool refused;
        bool reservedShown;
        const char* result;
    } cases[] = {
        {"M_GPS", false, true, ""},
        {"GPS 2a", true, false, "Settings not saved: The sensor manager refused the change"},
        {"GPS 2b", false, false, "Settings saved"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Both outcomes are reset for each case; otherwise the dialog opened by "M_GPS" would
        // still count as open for "GPS 2a".
        result->setProperty("title", QString());
        reserved->setProperty("opened", false);
        if (c.refused)
            m_env.sensorManager->refuse("changeSensor");
        else
            m_env.sensorManager->clearRefusals();
        item(editor, "sensorName")->setProperty("text", QString(c.name));
        click(item(editor, "editorSave"));
        EXPECT_EQ(reserved->property("opened").toBool(), c.reservedShown);
        EXPECT_EQ(result->property("title").toString(), c.result);
    }
    // Index 1 is the sensor with priority 2, the one edited here; GPS 1 comes before it.
    EXPECT_EQ(m_model->getSpecificSensors(SensorType::Position).at(1).name, "GPS 2b");

    // "Back" ends the trace and returns to the list.
    click(item(editor, "editorBack"));
    settle();
    EXPECT_EQ(shownPage(page)->objectName(), "devicesListPage");
    // The open editor had a callback registered with the manager. One left behind would go on
    // receiving lines for a page no longer shown.
    EXPECT_EQ(m_env.sensorManager->traceCallbackCount(), 0u);
}

TEST_F(SensorsPagesTest, EveryEditorOpensForItsTypeAndSaves)
{
    SensorConfig route = sensorOf("routes", SensorType::Routes, 0, "Routes", 2);
    SensorConfig sfi = sensorOf("sfi", SensorType::SfiTransmitter, 0, "SFI", 2);
    m_env.sensorManager->setConfigs({sensorOf("gps1", SensorType::Position, 1, "GPS 1", 1), route, sfi,
                                     sensorOf("vdr", SensorType::Vdr, 0, "VDR", 2)});
    m_env.sensorManager->setSerialPorts({"/dev/ttyS0", "/dev/ttyS1"});
    m_env.sensorManager->setNetworkInterfaces({{"eth0", "10.0.0.5"}});
    // The model was filled with the sensors from SetUp, so it has to read the replaced set before
    // the page opens.
    m_model->readSensors();
    QQuickItem* page = openSensorsPage();
    ASSERT_TRUE(page);
    const struct
    {
        const char* id;
        const char* editor;
    } cases[] = {{"gps1", "sensorEditor"}, {"vdr", "vdrEditor"}, {"routes", "routeEditor"}, {"sfi", "sfiEditor"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        m_model->editDevice(rowOf(c.id));
        settle();
        QQuickItem* editor = shownPage(page);
        ASSERT_TRUE(editor);
        EXPECT_EQ(editor->objectName(), c.editor);
        QObject* result = editor->findChild<QObject*>("editorResult");
        ASSERT_TRUE(result);
        // Saved untouched: the values an editor loads from a configuration must also pass its own
        // checks on the way back.
        click(item(editor, "editorSave"));
        EXPECT_EQ(result->property("title").toString(), "Settings saved");
        // Taken in each pass, so that a warning is reported with the sensor that caused it and not
        // only at the end of the test.
        EXPECT_EQ(testsupport::takeQtWarnings().join("\n").toStdString(), "");
        click(item(editor, "editorBack"));
        settle();
    }
}

namespace {

// Each number an editor offers, at either end of the field's range: saved as it is; one step past
// either end, the page model refuses it as well, so that the page and the model hold one range.
TEST_F(SensorsPagesTest, EachNumberAnEditorOffersTheModelTakesAndNothingPastIt)
{
    m_env.sensorManager->setConfigs(
        {sensorOf("gps1", SensorType::Position, 1, "GPS 1"), sensorOf("routes", SensorType::Routes, 0, "Routes", 2)});
    m_model->readSensors();
    QQuickItem* page = openSensorsPage();
    ASSERT_TRUE(page);
    const struct
    {
        const char* id;
        const char* field;
        // The key of the field in the form that collect returns. It must match the form's own
        // spelling, or insert below would add an entry instead of replacing the value.
        const char* name;
    } cases[] = {{"gps1", "sensorPriority", "Priority"}, {"gps1", "sensorTimeout", "Timeout"},
                 {"gps1", "sensorPosX", "PosX"},         {"gps1", "sensorPosY", "PosY"},
                 {"routes", "routeDevice", "Device"},    {"routes", "routeChannel", "Chanel"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_model->editDevice(rowOf(c.id));
        settle();
        QQuickItem* editor = shownPage(page);
        ASSERT_TRUE(editor);
        QQuickItem* field = item(editor, c.field);
        ASSERT_TRUE(field);
        QObject* result = editor->findChild<QObject*>("editorResult");
        ASSERT_TRUE(result);
        const double from = field->property("from").toDouble();
        const double to = field->property("to").toDouble();
        // The smallest change the field can show: 1 with no decimals, 0.01 with two.
        const double step = std::pow(10.0, -field->property("decimals").toInt());
        // A field lacking these properties would read 0 for both and fail here, instead of passing
        // with an empty range.
        EXPECT_LT(from, to);
        for (const double end : {from, to}) {
            field->setProperty("value", end);
            result->setProperty("title", QString());
            click(item(editor, "editorSave"));
            EXPECT_EQ(result->property("title").toString(), "Settings saved") << end;
        }
        QVariant form;
        // The form now holds the upper end, which was just saved, so every other value in it is
        // acceptable and a refusal can only come from the one replaced below.
        ASSERT_TRUE(QMetaObject::invokeMethod(editor, "collect", Q_RETURN_ARG(QVariant, form)));
        // These values go straight to the model, past the field, each in a fresh copy of the form.
        for (const double past : {from - step, to + step}) {
            QVariantMap values = form.toMap();
            values.insert(c.name, past);
            EXPECT_FALSE(m_model->setEditableSensorParameters(values)) << past;
        }
        click(item(editor, "editorBack"));
        settle();
    }
}

// The window drawn on its own thread, where the probe counts the drawing as the thread's own
// work (the threaded loop has it sleep while a render thread draws, as for an answer).
class SensorsPagesHeldLogTest : public SensorsPagesTest
{
protected:
    // Being a member, it is in place before SetUp starts the application and brings up the window.
    testsupport::BasicRenderLoop m_renderLoop;
    testsupport::GuiThreadProbe m_probe;
};

// The officer switches a sensor off while the system log's daemon reads nothing: the window goes
// on at once, and the line reaches the daemon once it reads. Sent on the window's thread as
// syslog(3) sends, the switch would hold the window until the daemon read (here after 3 s).
TEST_F(SensorsPagesHeldLogTest, ASwitchWhileTheSystemLogReadsNothingHoldsNoWindow)
{
    QQuickItem* page = openSensorsPage();
    ASSERT_TRUE(page);
    QQuickItem* list = shownPage(page);
    ASSERT_TRUE(list);
    m_gui->setIsAdminPrivilegesEnabled(true);
    settle();
    QTemporaryDir dir;
    testsupport::LogDaemon daemon(dir.filePath("log"));
    // Once the socket takes no more, a blocking send has to wait. Without this the line would go
    // through at once and the test would prove nothing.
    ASSERT_TRUE(daemon.fill());
    // The delay has an end, so a send that blocks the window shows up as a long hold and not as a
    // test that hangs.
    daemon.readAfter(3000);
    korvel::ecs::SystemPaths paths = korvel::ecs::SystemPaths::current();
    paths.systemLogSocket = dir.filePath("log");
    const korvel::ecs::ScopedSystemPaths scoped(paths);
    // An empty sink takes no lines itself, so they go to the socket set above, where the daemon
    // can receive them.
    const korvel::ecs::systemLog::ScopedSink syslog({});

    QQuickItem* gps2 = items(list, "sensorSwitch").value(1);
    ASSERT_TRUE(gps2);
    // Were the switch already off, the wait below would be met without the click having done
    // anything.
    ASSERT_TRUE(gps2->property("active").toBool());
    m_probe.start();
    // A real mouse event through the window, unlike click(), so the time measured includes the
    // whole way from the input to the switch.
    QTest::mouseClick(m_window, Qt::LeftButton, Qt::NoModifier, testsupport::centreOf(gps2));
    ASSERT_TRUE(
        testsupport::waitFor([&] { return !items(list, "sensorSwitch").value(1)->property("active").toBool(); }));
    // Ten more ticks after the switch has changed keep the probe running, so that a hold coming
    // just after the change is measured too.
    const int seen = m_probe.ticks();
    ASSERT_TRUE(testsupport::waitFor([&] { return m_probe.ticks() >= seen + 10; }));
    m_probe.stop();
    // The limit lies well below the 3000 ms that a blocked send would take, and leaves room for a
    // slow machine.
    EXPECT_LT(m_probe.worstHeldMs(), 1000) << "late by " << m_probe.worstLatenessMs() << " ms";

    daemon.now();
    const std::string line = "SNS-CHN - Sensor 'GPS 2' disabled";
    EXPECT_TRUE(testsupport::pollFor(
        [&] {
            const std::vector<std::string> got = daemon.lines();
            return std::any_of(got.begin(), got.end(), [&](const std::string& l) {
                // Only the end is compared, as the sent line may carry a prefix. The text has 33
                // characters, so a line of 40 is compared from position 7. The size is tested
                // first because the unsigned subtraction would wrap for a shorter line.
                return l.size() >= line.size() && l.compare(l.size() - line.size(), line.size(), line) == 0;
            });
        },
        10000));
}

}  // namespace

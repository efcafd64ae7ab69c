// The safety views' documents over the GUI root's models: they load without a QML warning, show
// the most dangerous alert and the list, pass the officer's acknowledge and silence on, mark the
// grounding-check strip's margins, course to steer and turn, and write the echo settings.
#include <gtest/gtest.h>

#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>

#include "common/ControlStub.h"
#include "common/QuickItems.h"
#include "common/TestSupport.h"
#include "common/ViewModelFixture.h"
#include "korvel/event_dispatch/Events.h"
#include "nmea/NmeaDecoder.h"
#include "plugin/EventProcessor.h"
#include "safety/AlertModel.h"
#include "safety/EchoSounderDiagramModel.h"
#include "safety/GroundCheckWidgetModel.h"
#include "settings/EchoSettings.h"
#include "settings/Settings.h"

// Loads QML documents from the application's resources in an engine of its own and feeds them the
// models that a started application has put in its root context. A test changes a model or a
// setting, gives the change time to reach the document where that is needed, and reads back
// properties of items looked up by name. In the other direction it emits a control's signal and
// checks what arrived in the alert manager, the echo settings or the model. Qt's warnings are
// emptied at the end of the set-up and must still be none when the documents and their engine are
// gone, so each test also fails on a warning from its documents.
ECS_STARTS_THREADS;

namespace {

using namespace korvel::ecs::gui;
using korvel::ecs::settings::EchoSettings;
namespace bam = korvel::bam;

// Members are destroyed in reverse order, so whatever a failed set-up leaves behind still goes in
// the right sequence: documents, then their engine, then the host environment with the models. The
// model pointers and the stub are borrowed and not deleted here.
struct SafetyDocumentsTest : ::testing::Test
{
    testsupport::HostEnv env;
    std::unique_ptr<QQmlEngine> qml;
    std::vector<std::unique_ptr<QObject>> documents;
    AlertModel* alerts = nullptr;
    GroundCheckWidgetModel* strip = nullptr;
    EchoSounderDiagramModel* echo = nullptr;
    QObject* stub = nullptr;  // the main window's stand-in: palette and scale

    void SetUp() override
    {
        // The sensor list is set before the core starts, so an echo sounder named ES1 is
        // configured from the beginning; the echo settings test addresses it by that name.
        env.sensorManager->setConfigs({testsupport::sensor("ES1", korvel::sensors::SensorType::Echo)});
        env.initializeCore();
        QQmlContext* core = env.app->getEngine()->rootContext();
        // The cast gives null when the property is absent or holds another type, which the
        // assertion below turns into a failed set-up instead of a crash in a test.
        alerts = qobject_cast<AlertModel*>(core->contextProperty("AlertModel").value<QObject*>());
        strip = qobject_cast<GroundCheckWidgetModel*>(core->contextProperty("GroundCheckModel").value<QObject*>());
        echo =
            qobject_cast<EchoSounderDiagramModel*>(core->contextProperty("EchoSounderDiagramModel").value<QObject*>());
        ASSERT_TRUE(alerts && strip && echo);
        // The alert and echo models are initialized here; the strip is not, and its test drives it
        // through its setters and its signal.
        alerts->initialize();
        echo->initialize();
        qml = std::make_unique<QQmlEngine>();
        stub = testsupport::installControlStub(*qml, core, testsupport::sourceDir());
        ASSERT_TRUE(stub);
        // The variants hold pointers, so the documents see the very objects that the tests change
        // through `alerts`, `strip` and `echo`, not copies.
        for (const char* name : {"AlertModel", "GroundCheckModel", "EchoSounderDiagramModel"})
            qml->rootContext()->setContextProperty(name, core->contextProperty(name));
        // Warnings up to this point belong to the start of the application. Taking them empties
        // the record, so that TearDown judges the documents alone.
        testsupport::takeQtWarnings();
    }
    // The documents go before the engine that made them, and the warnings are read last, so that a
    // binding that complains while things are being torn down is counted too.
    void TearDown() override
    {
        documents.clear();
        qml.reset();
        EXPECT_EQ(testsupport::takeQtWarnings(), QStringList());
    }

    // Creates a document and keeps it in `documents`, so the returned pointer is good until
    // TearDown. It returns null, with a failure already recorded, if the document can't be
    // created, and also null if its root isn't a QQuickItem. Callers therefore check the result
    // before they use it.
    QQuickItem* load(const QString& path, double width, double height)
    {
        QQmlComponent component(qml.get(), QUrl("qrc:/common/qml/" + path));
        QObject* object = component.create();
        // An EXPECT with a return of its own, because the ASSERT macros can't be used in a
        // function that returns a value. The component's error string names the QML line at fault.
        EXPECT_NE(object, nullptr) << path.toStdString() << ": " << component.errorString().toStdString();
        if (!object)
            return nullptr;
        // The size is set after creation, so the document's bindings first run with its own size
        // and then follow this one, as they do when a window is resized.
        object->setProperty("width", width);
        object->setProperty("height", height);
        documents.emplace_back(object);
        return qobject_cast<QQuickItem*>(object);
    }
    // Gives the item only when exactly one has the name. None and duplicates both give null, so an
    // ambiguous name fails a test instead of letting it read some other item.
    static QQuickItem* item(QQuickItem* root, const QString& name)
    {
        const auto found = testsupport::quickItems(root, name);
        return found.size() == 1 ? found.front() : nullptr;
    }
    // A missing item reads as "<missing>", which shows up in the failed comparison, while an item
    // without text reads as an empty string.
    static QString text(QQuickItem* root, const QString& name)
    {
        QQuickItem* found = item(root, name);
        return found ? found->property("text").toString() : QStringLiteral("<missing>");
    }
    // Emits the control's signal directly, without a mouse event, so it also works on a disabled
    // or hidden button; tests that care check isEnabled() first. The assertion leaves only this
    // helper, and the calling test goes on.
    static void click(QQuickItem* button) { ASSERT_TRUE(button && QMetaObject::invokeMethod(button, "clicked")); }
};

TEST_F(SafetyDocumentsTest, EveryDocumentLoadsWithoutWarnings)
{
    // Each path is relative to the QML directory that load() puts in front of it.
    const char* const paths[] = {
        "AlertsManager/AlertTableRect.qml",
        "AlertsManager/AlertButtonDelegate.qml",
        "AlertsManager/AlertMostDangerousView.qml",
        "AlertsManager/AlertMostDangerousSideView.qml",
        "AlertsManager/AlertMostDangerousSmallView.qml",
        "AlertsManager/AlertsWidget.qml",
        "AlertsManager/NavHazardsInfoPage.qml",
        "GroundCheck/GroundCheckWidget.qml",
        "EchoSounder/EchoGramma.qml",
        "EchoSounder/EchoTopBar.qml",
        "EchoSounder/EchoBottomBar.qml",
        "EchoSounder/EchoDiagramWidget.qml",
        "Settings/TamrixSettingsPages/Echosounder.qml",
        "Settings/TamrixSettingsPages/Alarms/Depth.qml",
    };
    for (const char* path : paths)
        EXPECT_NE(load(path, 600, 300), nullptr) << path;
    // Delivers posted events while the documents are still alive, so that warnings from deferred
    // work reach the check in TearDown.
    QCoreApplication::processEvents();
}

TEST_F(SafetyDocumentsTest, TheAlertViewsShowTheListAndPassActionsOn)
{
    QQuickItem* side = load("AlertsManager/AlertMostDangerousSideView.qml", 400, 24);
    QQuickItem* page = load("AlertsManager/AlertsWidget.qml", 800, 400);
    ASSERT_TRUE(side && page);
    EXPECT_EQ(text(side, "message"), "No alerts");

    const auto key = env.alerts->createKey("", "Crossing safety contour", 3031);
    env.alerts->raise(key, bam::Alarm, bam::CategoryA, L"Cont", L"Crossing safety contour", L"Crossing safety contour");
    // The test hands the change to the model itself, with the reason and the alert as the manager
    // now holds it. The events are then processed so that the views have caught up before they are
    // read.
    alerts->onAlertsChanged({bam::ReasonRaised, env.alerts->findAlert(key)});
    QCoreApplication::processEvents();
    // Only the end is compared, because the view may put something in front of the alert's text.
    EXPECT_TRUE(text(side, "message").endsWith("Crossing safety contour"));
    EXPECT_EQ(text(item(page, "mostDangerous"), "kind"), "Alarm");
    // The unacknowledged alarm flashes: its colour goes in the off phase.
    auto* flash = side->property("source").value<QObject*>();
    ASSERT_NE(flash, nullptr);
    EXPECT_TRUE(flash->property("flashing").toBool());
    // The phase is the style's, running: the on phase first, then the off phase.
    flash->setProperty("blink", true);
    // The colours are compared with each other and not with fixed values, so the check holds
    // whatever colours the style gives an alarm.
    const QColor lit = side->property("color").value<QColor>();
    flash->setProperty("blink", false);
    EXPECT_NE(side->property("color").value<QColor>(), lit) << "off phase";
    flash->setProperty("blink", true);
    EXPECT_EQ(side->property("color").value<QColor>(), lit);
    QQuickItem* table = item(page, "alertTable");
    ASSERT_NE(table, nullptr);
    QQuickItem* rows = item(table, "rows");
    ASSERT_NE(rows, nullptr);
    EXPECT_EQ(rows->property("count").toInt(), 1);

    click(item(side, "acknowledge"));
    EXPECT_EQ(env.alerts->count("acknowledge", 3031), 1u);
    click(item(side, "silence"));
    // Silence is not aimed at one alert: it arrives as silenceAll, counted under id 0 and not
    // under 3031.
    EXPECT_EQ(env.alerts->count("silenceAll", 0), 1u);
    // The row's acknowledge button needs a chosen row whose alert waits for acknowledgement.
    QQuickItem* rowButton = item(page, "acknowledgeRow");
    ASSERT_NE(rowButton, nullptr);
    // No row is chosen yet, so there is nothing to acknowledge.
    EXPECT_FALSE(rowButton->isEnabled());
    table->setProperty("selectedRow", 0);
    EXPECT_FALSE(rowButton->isEnabled()) << "acknowledged already";
    // A newer alarm comes first; the chosen row goes with its alert.
    const auto newer = env.alerts->createKey("", "Navigational hazard", 3030);
    env.alerts->raise(newer, bam::Alarm, bam::CategoryA, L"Haz", L"Navigational hazard", L"Navigational hazard");
    alerts->onAlertsChanged({bam::ReasonRaised, env.alerts->findAlert(newer)});
    QCoreApplication::processEvents();
    ASSERT_EQ(rows->property("count").toInt(), 2);
    // The older alarm has moved from row 0 to row 1 and the selection with it. Had the index
    // stayed at 0, the button would now acknowledge an alert that the officer did not choose.
    EXPECT_EQ(table->property("selectedRow").toInt(), 1);
    EXPECT_FALSE(rowButton->isEnabled());
    table->setProperty("selectedRow", 0);
    EXPECT_TRUE(rowButton->isEnabled());
    // The count under 3030 shows that the button acts on the chosen row's alert; the
    // acknowledgement of 3031 above can't be mistaken for it.
    click(rowButton);
    EXPECT_EQ(env.alerts->count("acknowledge", 3030), 1u);
}

// Every row has its kind's colour and the icon of its kind and state; an unacknowledged alarm
// flashes between its colour and the plain row, its text legible in both phases and palettes.
TEST_F(SafetyDocumentsTest, AlertListRowsFlashBetweenTwoLegibleStates)
{
    QQuickItem* table = load("AlertsManager/AlertTableRect.qml", 800, 300);
    ASSERT_NE(table, nullptr);
    // One alert of each kind, so that the alarm's flashing can be told from the steady rows of the
    // warning and the caution.
    const struct
    {
        const char* title;
        unsigned id;
        int priority;
        const wchar_t* text;
    } raised[] = {{"CPA257400001", 3050, bam::Alarm, L"Dangerous target 257400001"},
                  {"Navigational hazard", 3032, bam::Warning, L"Navigational hazard"},
                  {"HDOP", 3056, bam::Caution, L"HDOP above 4"}};
    for (const auto& r : raised) {
        const auto key = env.alerts->createKey("", r.title, r.id);
        env.alerts->raise(key, r.priority, bam::CategoryB, L"", r.text, r.text);
        alerts->onAlertsChanged({bam::ReasonRaised, env.alerts->findAlert(key)});
    }
    QCoreApplication::processEvents();
    const auto rows = testsupport::quickItems(table, "alertListRow");
    // Stops the test on a wrong count, since the loops below go through these items by index.
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(testsupport::quickItems(table, "alertIcon").size(), 3);
    for (int palette : {0, 1, 2}) {
        stub->setProperty("palette", palette);
        for (const bool phase : {true, false}) {
            // The phase is set by hand on the table, so both phases are tested without waiting for
            // a timer.
            table->setProperty("blink", phase);
            for (int i = 0; i < rows.size(); ++i) {
                SCOPED_TRACE(testing::Message() << "palette " << palette << " phase " << phase << " row " << i);
                const QColor face = rows[i]->property("color").value<QColor>();
                const QColor text = rows[i]->property("textColor").value<QColor>();
                EXPECT_GE(testsupport::contrastRatio(face, text), 4.5)
                    << face.name().toStdString() << " / " << text.name().toStdString();
                // The comparison below works both ways: the face must be plain for an alarm in the
                // off phase and must differ from plain otherwise. Of the 3 palettes × 2 phases × 3
                // rows = 18 combinations, the one alarm gives just 3 plain faces.
                const QColor plain = rows[i]->property("plain").value<QColor>();
                // The alarm alone leaves its colour in the off phase.
                EXPECT_EQ(face == plain, rows[i]->property("alarm").toBool() && !phase);
            }
        }
    }
    // Acknowledged, the alarm is steady in its colour.
    env.alerts->acknowledge(env.alerts->createKey("", "CPA257400001", 3050));
    // The keys made in the loop are gone; a key created again from the same title and id finds the
    // same alert.
    alerts->onAlertsChanged(
        {bam::ReasonAcknowledged, env.alerts->findAlert(env.alerts->createKey("", "CPA257400001", 3050))});
    QCoreApplication::processEvents();
    // This is the phase in which the unacknowledged alarm showed the plain face, so only here does
    // a steady colour prove anything.
    table->setProperty("blink", false);
    QQuickItem* alarm = nullptr;
    // The rows are looked up afresh, since the change in the model may have replaced or reordered
    // the items held in `rows`.
    for (QQuickItem* row : testsupport::quickItems(table, "alertListRow"))
        if (row->property("alarm").toBool())
            alarm = row;
    ASSERT_NE(alarm, nullptr);
    EXPECT_NE(alarm->property("color").value<QColor>(), alarm->property("plain").value<QColor>());

    // Rectified before it was acknowledged, the warning is over: its row keeps the plain face in
    // both phases, says so and shows the rectified icon.
    const auto hazard = env.alerts->createKey("", "Navigational hazard", 3032);
    env.alerts->rectify(hazard);
    alerts->onAlertsChanged({bam::ReasonRectified, env.alerts->findAlert(hazard)});
    QCoreApplication::processEvents();
    QQuickItem* rectified = nullptr;
    for (QQuickItem* row : testsupport::quickItems(table, "alertListRow"))
        if (row->property("rectified").toBool())
            rectified = row;
    ASSERT_NE(rectified, nullptr);
    for (const bool phase : {true, false}) {
        table->setProperty("blink", phase);
        EXPECT_EQ(rectified->property("color").value<QColor>(), rectified->property("plain").value<QColor>());
    }
    // The first cell carries kind and state together, so the row can be told from a standing
    // warning without its colour.
    EXPECT_EQ(rectified->property("cells").toList().value(0).toString(), "Warning, rectified");
    const auto icons = testsupport::quickItems(rectified, "alertIcon");
    ASSERT_EQ(icons.size(), 1);
    EXPECT_TRUE(icons[0]->property("source").toString().endsWith("/1_3.png"));
    stub->setProperty("palette", 0);
}

// The priority's number is not a rank: 4 is the emergency alarm, while 1 is the ordinary alarm.
// The values 0 and 5, next to the named ones on either side, must both read as "N/D".
TEST_F(SafetyDocumentsTest, HazardPrioritiesReadAsTheirKinds)
{
    QQuickItem* page = load("AlertsManager/NavHazardsInfoPage.qml", 600, 300);
    ASSERT_NE(page, nullptr);
    const std::pair<int, const char*> cases[] = {{0, "N/D"},     {1, "Alarm"},           {2, "Warning"},
                                                 {3, "Caution"}, {4, "Emergency alarm"}, {5, "N/D"}};
    for (const auto& [priority, kind] : cases) {
        QVariant shown;
        // A QML function without declared types takes and returns QVariant, so both the argument
        // and the result have to be passed as one.
        ASSERT_TRUE(
            QMetaObject::invokeMethod(page, "priorityText", Q_RETURN_ARG(QVariant, shown), Q_ARG(QVariant, priority)));
        EXPECT_EQ(shown.toString(), kind) << priority;
    }
}

// The check's hazards changed (here: none are left): the shown page lists them afresh, keeping
// no row of a hazard the chart no longer marks.
TEST_F(SafetyDocumentsTest, TheHazardsPageFollowsTheCheck)
{
    QQuickItem* page = load("AlertsManager/NavHazardsInfoPage.qml", 600, 300);
    ASSERT_NE(page, nullptr);
    // This row is planted in the page and is unknown to the model, so it can disappear only if the
    // page reads the model's list again.
    page->setProperty("hazards", QVariantList{QVariantMap{{"name", "Coastline"}, {"info", ""}, {"alertPriority", 1}}});
    page->setProperty("selectedRow", 0);
    // The slots run inside the emit, so the page can be checked straight away. The selection has
    // to fall back to -1, as row 0 no longer exists.
    emit alerts->hazardsChanged();
    EXPECT_TRUE(page->property("hazards").toList().isEmpty());
    EXPECT_EQ(page->property("selectedRow").toInt(), -1);
}

TEST_F(SafetyDocumentsTest, TheStripShowsMarginsCourseToSteerAndTurns)
{
    strip->setScanZoneAngle(60);  // widget angle 150
    QQuickItem* root = load("GroundCheck/GroundCheckWidget.qml", 300, 24);
    ASSERT_NE(root, nullptr);
    // The strip shows 150 degrees on 300 pixels, 2 pixels a degree. The scan zone takes 60
    // degrees, which leaves 45 on each side, so the port margin is 90 pixels wide.
    EXPECT_DOUBLE_EQ(item(root, "portMargin")->width(), (150.0 - 60.0) / 2 * 300 / 150);
    EXPECT_FALSE(item(root, "courseToSteer")->isVisible());
    EXPECT_FALSE(item(root, "turnArrow")->isVisible());

    strip->setIsVoyaging(true);
    strip->setCtsRelativeHdg(30);  // the widget angle becomes 1.25 × 60, raised to 120
    QQuickItem* mark = item(root, "courseToSteer");
    EXPECT_TRUE(mark->isVisible());
    // With 120 degrees on 300 pixels the scale is 2.5 pixels a degree, so a course 30 degrees to
    // starboard puts the mark's centre 75 pixels right of the middle, at 225. Half the width is
    // added because x is the mark's left edge.
    EXPECT_DOUBLE_EQ(mark->x() + mark->width() / 2, 150 + 30.0 * 300 / 120);
    emit strip->prepareToTurn();
    QQuickItem* arrow = item(root, "turnArrow");
    EXPECT_TRUE(arrow->isVisible());
    EXPECT_GT(arrow->x(), 150) << "to starboard";
    // Ending the voyage is enough to take the arrow away; no second signal is needed.
    strip->setIsVoyaging(false);
    EXPECT_FALSE(arrow->isVisible());
}

TEST_F(SafetyDocumentsTest, TheEchoViewsWriteTheirSettings)
{
    EchoSettings* settings = env.app->GetSettings()->echoSettings();
    // Set before the diagram is loaded; this 20 is also the upper limit for the control line
    // dragged below.
    settings->setSetting(EchoSettings::CURRENT_SCALE, 20);
    QQuickItem* diagram = load("EchoSounder/EchoGramma.qml", 400, 220);
    ASSERT_NE(diagram, nullptr);
    // A dragged control line is stored with one decimal, within the diagram's range.
    for (const auto& [dragged, stored] : {std::pair{7.26, 7.3}, {25.0, 20.0}, {-2.0, 0.0}}) {
        // 7.26 is rounded to 7.3, 25 is cut to the range of 20, and -2 is raised to 0.
        QMetaObject::invokeMethod(diagram, "storeControlDepth", Q_ARG(QVariant, dragged));
        EXPECT_DOUBLE_EQ(settings->getSetting(EchoSettings::ALARMS_DEPTH_CONTROL_DEPTH).toDouble(), stored) << dragged;
    }

    QQuickItem* bar = load("EchoSounder/EchoTopBar.qml", 400, 30);
    ASSERT_NE(bar, nullptr);
    QMetaObject::invokeMethod(item(bar, "range"), "activated", Q_ARG(int, 4));
    // The setting holds the range itself, 100, and not the index 4 of the chosen entry. The
    // diagram loaded earlier follows the setting without being told by the bar.
    EXPECT_EQ(settings->getSetting(EchoSettings::CURRENT_SCALE).toInt(), 100);
    EXPECT_DOUBLE_EQ(diagram->property("depthScale").toDouble(), 100);
    QMetaObject::invokeMethod(item(bar, "reference"), "activated", Q_ARG(int, 2));
    // Here, unlike the range, the index of the entry is itself the stored value.
    EXPECT_EQ(echo->depthType(), 2);

    settings->setSetting(EchoSettings::CURRENT_ECHOSOUNDER, "ES1");
    // zt starts at 0.3 and not at 0, so that the zero found at the end must come from the page's
    // writing.
    settings->modifyParameters("ES1", {{"ze", 1.0}, {"zk", 0.5}, {"zt", 0.3}, {"sentIndex", 0}});
    QQuickItem* page = load("Settings/TamrixSettingsPages/Echosounder.qml", 600, 500);
    ASSERT_NE(page, nullptr);
    QQuickItem* ze = item(page, "ze");
    ASSERT_NE(ze, nullptr);
    QObject* field = ze->property("field").value<QObject*>();
    ASSERT_NE(field, nullptr);
    // The value comes first and the signal second, since a handler called in the other order would
    // still find the old value.
    field->setProperty("value", 2.5);
    QMetaObject::invokeMethod(field, "valueModified");
    // One edited field writes the set back: ze has the new value and zk keeps its own.
    const QVariantMap parameters = settings->getParameters("ES1");
    EXPECT_DOUBLE_EQ(parameters.value("ze").toDouble(), 2.5);
    EXPECT_DOUBLE_EQ(parameters.value("zk").toDouble(), 0.5);
    EXPECT_DOUBLE_EQ(parameters.value("zt").toDouble(), 0.0) << "the further offsets are written as zeros";
    EXPECT_DOUBLE_EQ(echo->ze(), 2.5);
}

// The echo side page at its 20 m range while the demo's bottom lies at 57.6 m: the diagram
// takes the first range that holds the depth and says so in the plot, the range box shows it,
// and the depth is drawn; back within 20 m the chosen range holds again. Beyond the largest
// range the plot says where the bottom is. Depths arrive as the host delivers them and are shown
// on the display's pace.
TEST_F(SafetyDocumentsTest, TheEchoDiagramFollowsADepthBeyondItsRange)
{
    EchoSettings* settings = env.app->GetSettings()->echoSettings();
    settings->setSetting(EchoSettings::CURRENT_SCALE, 20);
    QQuickItem* diagram = load("EchoSounder/EchoGramma.qml", 300, 400);
    QQuickItem* bar = load("EchoSounder/EchoTopBar.qml", 300, 30);
    ASSERT_TRUE(diagram && bar);
    korvel::ecs::EventProcessorEcdis processor;
    sim::NmeaDecoder decoder;
    // Plays one sentence through the decoder and the event processor, the way a sensor's data
    // takes. The checksum is the exclusive or of the characters between "$" and "*".
    const auto sound = [&](const char* body) {
        char sum = 0;
        for (const char* c = body; *c; ++c)
            sum ^= *c;
        // Two upper-case hex digits are needed, so a sum of 7 is written as "07". The cast to
        // uchar keeps a negative char from turning into a long number.
        const std::string line = "$" + std::string(body) + "*" +
                                 QString::number(uchar(sum), 16).rightJustified(2, '0').toUpper().toStdString();
        for (auto& event : decoder.decode(line).events) {
            // The decoder's time is replaced by the present one, as for a reading that has just
            // come in.
            event.time = korvel::sensors::nowMs();
            processor.ProcessEvent(static_cast<int>(Events::SensorData), korvel::event_dispatch::EventIdentity::empty(),
                                   std::any(event));
        }
    };
    // A missing item counts as not shown; the cases that expect true prove that the names exist.
    const auto shows = [&](const char* name) {
        QQuickItem* found = item(diagram, name);
        return found && found->isVisible();
    };
    // The sentence body, the range the diagram should take, whether it says that it left the
    // chosen range, and whether the bottom lies beyond the largest range.
    struct Case
    {
        const char* dpt;
        double range;
        bool follows;
        bool offScale;
    };
    // The order counts, as each case starts from what the one before left. 57.6 moves the range
    // from 20 to 100, 15.2 brings it back to 20, and 250 exceeds even the largest range, 200, so
    // both notices show.
    for (const Case& c : {Case{"SDDPT,57.6,0.0,100", 100, true, false}, Case{"SDDPT,15.2,0.0,100", 20, false, false},
                          Case{"SDDPT,250.0,0.0,300", 200, true, true}}) {
        SCOPED_TRACE(c.dpt);
        for (int i = 0; i < 3; ++i)
            sound(c.dpt);
        // The depth is shown on the display's pace.
        QTRY_COMPARE(diagram->property("depthScale").toDouble(), c.range);
        // The stored setting remains 20, so this text has to come from the range in use.
        EXPECT_EQ(item(bar, "range")->property("displayText").toString(), QString::number(c.range) + " m");
        EXPECT_EQ(shows("rangeFollowsDepth"), c.follows);
        if (c.follows) {
            EXPECT_EQ(item(diagram, "rangeFollowsDepthText")->property("text").toString(),
                      QStringLiteral("Range %1 m: the depth is beyond 20 m").arg(c.range));
        }
        EXPECT_EQ(shows("offScale"), c.offScale);
        if (!c.offScale) {
            // The first point of the first list is the latest sounding: in the second case it is
            // the 15.2, though 57.6 was played before. Depths are drawn downwards, hence the minus
            // sign; section() takes the depth from the sentence's second field.
            const auto drawn = echo->getPointsLists();
            ASSERT_FALSE(drawn.empty());
            ASSERT_FALSE(drawn.front().empty());
            EXPECT_DOUBLE_EQ(drawn.front().front().y(), -QString(c.dpt).section(',', 1, 1).toDouble())
                << "the depth is drawn";
        }
    }
    EXPECT_EQ(settings->getSetting(EchoSettings::CURRENT_SCALE).toInt(), 20) << "the officer's choice stays";
}

}  // namespace

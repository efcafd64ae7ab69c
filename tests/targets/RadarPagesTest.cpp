// The radar documents on a started core's radar models, fed by the radar component stand-in:
// each loads and runs without a QML warning; the list and the parameter editors reach the model;
// the radar page's switches, in a window, look and act as switches.
#include <gtest/gtest.h>

#include <QQmlComponent>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTest>

#include "../widgets/WidgetPagesFixture.h"
#include "FakeRadarComponent.h"
#include "targets/RadarSensorSettingsModel.h"
#include "common/TestSupport.h"

ECS_STARTS_THREADS;

namespace {

using Radar = korvel::ecs::gui::RadarSensorSettingsModel;

struct RadarPagesTest : widgetpages_test::WidgetPagesTest
{
    QTemporaryDir data;
    std::unique_ptr<sim::FakeRadarComponent> component;
    Radar* radar = nullptr;

    void SetUp() override
    {
        // The base comes first, because the lines below need its engine and the started core.
        WidgetPagesTest::SetUp();
        QQmlContext* core = env.app->getEngine()->rootContext();
        for (const char* name : {"RadarSensorSettingsModel", "RadarRecordModel", "RadarListModel", "LogbookModel"})
            engine->rootContext()->setContextProperty(name, core->contextProperty(name));
        radar = core->contextProperty("RadarSensorSettingsModel").value<Radar*>();
        ASSERT_NE(radar, nullptr);
        component = std::make_unique<sim::FakeRadarComponent>(env.dispatcher, data.path());
        radar->setSettingsMap(component->settings());
        // Index 1 is the second radar of the list, so tests can tell the radar in use from the
        // first row.
        radar->setCurrentRadarIndex(1);
        // Warnings from setting up are thrown away here, so those found later belong to the test.
        testsupport::takeQtWarnings();
    }
    void TearDown() override
    {
        // Taken before the base tears down, so that warnings from closing the engine do not count
        // against the test.
        const QStringList warnings = testsupport::takeQtWarnings();
        EXPECT_TRUE(warnings.isEmpty()) << warnings.join("\n").toStdString();
        WidgetPagesTest::TearDown();
    }
};

}  // namespace

TEST_F(RadarPagesTest, EveryDocumentLoads)
{
    const QString pages = "qrc:/common/qml/Settings/DeviceSettingsPage/RadarSettings/";
    const QStringList documents = {
        "qrc:/common/qml/Settings/TamrixSettingsPages/RadarsSettingsWidget.qml",
        pages + "RadarList.qml",
        pages + "RadarListDelegate.qml",
        pages + "RadarSettingsDemo.qml",
        pages + "RadarSettingsRTE.qml",
        pages + "RadarExtRib6.qml",
        pages + "RadarRpuSettings.qml",
        pages + "RadarOnwaSettings.qml",
        pages + "RadarSettingsAsterix240.qml",
        pages + "RadarOscWindow.qml",
        pages + "RadarSettingsArpaFilters.qml",
        pages + "RadarSettingsArpaFilterSTC.qml",
        pages + "RadarSettingsArpaTracker.qml",
        pages + "RecordRadarPage.qml",
        "qrc:/common/qml/Radar/Radar.qml",
        "qrc:/common/qml/Radar/RadarViewDelegate.qml",
        "qrc:/common/qml/Radar/RadarViewPanelDefault.qml",
        "qrc:/common/qml/Radar/RadarViewPanelONWA.qml",
        "qrc:/common/qml/Radar/RadarViewPanelRPU.qml",
        "qrc:/common/qml/Radar/RadarControlsArpaTracker.qml",
    };
    // A radar is put under edit before loading, so the settings pages have one to refer to.
    radar->editRadar(1);
    for (const QString& url : documents) {
        SCOPED_TRACE(url.toStdString());
        QQuickItem* page = load(url, 900, 600);
        ASSERT_NE(page, nullptr);
        // Work the page has put off runs now, while the page still exists, so its warnings are
        // caught. Taking them also empties the store, and the next document starts with none.
        QCoreApplication::processEvents();
        EXPECT_EQ(testsupport::takeQtWarnings(), QStringList());
        delete page;
    }
}

TEST_F(RadarPagesTest, TheDocumentsNameParametersByTheCatalogue)
{
    QQmlComponent component(engine.get());
    // The names are resolved by the QML engine itself. A name missing from the registered type
    // would be undefined there, so the comparison with 1032 would give false.
    component.setData("import QtQml 2.15\nimport tolvek.settings 1.3\n"
                      "QtObject { property bool gain: RadarSettings.FilterGain === 1032;"
                      " property int onwa: RadarSettings.HandlerONWA_KRA_1007;"
                      " property int cfar: RadarSettings.RadarVideoFilter_Default }",
                      QUrl());
    std::unique_ptr<QObject> object(component.create());
    ASSERT_NE(object, nullptr) << component.errorString().toStdString();
    EXPECT_TRUE(object->property("gain").toBool());
    EXPECT_EQ(object->property("onwa").toInt(), 5);
    EXPECT_EQ(object->property("cfar").toInt(), 2);
}

TEST_F(RadarPagesTest, TheListShowsTheRadarsAndTheSettingsPageFollowsTheModel)
{
    QQuickItem* widget = load("qrc:/common/qml/Settings/TamrixSettingsPages/RadarsSettingsWidget.qml", 900, 600);
    ASSERT_NE(widget, nullptr);
    QCoreApplication::processEvents();
    const auto names = testsupport::quickItems(widget, "radarName");
    ASSERT_EQ(names.size(), 2);
    EXPECT_EQ(names[0]->property("text").toString(), "Radar 1");
    EXPECT_EQ(names[1]->property("text").toString(), "Radar 2");
    // Only the radar in use offers its settings; they open its handler's page.
    const auto edit = testsupport::quickItems(widget, "editRadarButton");
    ASSERT_EQ(edit.size(), 2);
    // Radar 2 is in use since SetUp, so the first row must hide its button.
    EXPECT_FALSE(edit[0]->isVisible());
    ASSERT_TRUE(edit[1]->isVisible());
    // The signal is invoked directly because this page is not shown in a window that could take a
    // mouse click.
    QMetaObject::invokeMethod(edit[1], "clicked");
    QCoreApplication::processEvents();
    EXPECT_EQ(radar->radarSource(), Radar::kPagesDir + "RadarOnwaSettings.qml");
    QQuickItem* onwa = find(widget, "radarOnwaSettings");
    ASSERT_NE(onwa, nullptr);

    // A switch of the page writes the radar in use.
    QQuickItem* motor = find(onwa, "radarParameter1215");
    ASSERT_NE(motor, nullptr);
    QQuickItem* toggle = find(motor, "parameterSwitch");
    ASSERT_NE(toggle, nullptr);
    EXPECT_TRUE(toggle->property("active").toBool());
    ASSERT_TRUE(QMetaObject::invokeMethod(toggle, "clicked"));
    // The switch was on, so one click must write false to radar 1, and the event checked next
    // shows that the change was also sent on.
    EXPECT_EQ(radar->getSetting(1, Radar::ONWA_motor), QVariant(false));
    EXPECT_FALSE(env.dispatcher->posted(48).empty());

    // Back at the list.
    QMetaObject::invokeMethod(find(onwa, "radarBackButton"), "clicked");
    QCoreApplication::processEvents();
    EXPECT_EQ(radar->radarSource(), Radar::kRadarListPage);
}

// In the radar display mode the ONWA tile leaves the transmission to the mode's own button.
TEST_F(RadarPagesTest, OnwaTileLeavesTheTransmissionToTheRadarDisplayMode)
{
    QQmlComponent mode(engine.get());
    mode.setData("import QtQml 2.15\nQtObject { property bool isRadarModeOn: false }", QUrl());
    std::unique_ptr<QObject> radarMode(mode.create());
    ASSERT_NE(radarMode, nullptr) << mode.errorString().toStdString();
    // The property has to be in the context before the tile is loaded, since the tile reads the
    // mode from it.
    engine->rootContext()->setContextProperty("RadarModeMng", radarMode.get());
    QQuickItem* tile = load("qrc:/common/qml/Radar/RadarViewPanelONWA.qml", 400, 600);
    ASSERT_NE(tile, nullptr);
    const QString transmit = QStringLiteral("radarParameter%1").arg(int(Radar::ONWA_transmit));
    const QString gain = QStringLiteral("radarParameter%1").arg(int(Radar::FilterGain));
    // The mode goes on and off again, so the button must come back as well as disappear.
    for (bool on : {false, true, false}) {
        radarMode->setProperty("isRadarModeOn", on);
        QCoreApplication::processEvents();
        // processEvents() does not carry out deferred deletions by itself here, so an item the
        // tile has dropped would still be found without this call.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(find(tile, transmit) != nullptr, !on) << on;
        EXPECT_NE(find(tile, gain), nullptr) << on;
    }
    // The tile goes before the mode is taken from the context. In the other order its bindings
    // could read a null object and leave warnings that fail the tear-down.
    delete tile;
    engine->rootContext()->setContextProperty("RadarModeMng", nullptr);
}

// The radar page's switches read as switches at any width of the page: a track of their own
// size at the row's left, never a page-wide track that reads as a slider at zero. A click on it
// switches; a click on the empty row beside it does not.
TEST_F(RadarPagesTest, TheRadarPageSwitchesAreSwitchesNotSliders)
{
    QQuickWindow window;
    QQuickItem* page = loadShown(window, {1900, 420}, "qrc:/common/qml/Radar/Radar.qml", 1900, 400);
    ASSERT_NE(page, nullptr);
    QList<QQuickItem*> switches;
    ASSERT_TRUE(testsupport::waitFor(
        [&] {
            // The condition is polled, so the list is emptied on each try. Otherwise it would
            // collect the same switches twice and reach two too early.
            switches.clear();
            for (QQuickItem* s : testsupport::quickItems(page, "parameterSwitch"))
                if (s->isVisible() && s->width() > 0)
                    switches << s;
            return switches.size() >= 2;
        },
        5000));
    for (QQuickItem* toggle : switches) {
        QQuickItem* groove = find(toggle, "switchGroove");
        ASSERT_NE(groove, nullptr);
        // The limit follows the track's own height: one 20 high may be at most 40 wide, however
        // wide the page is.
        EXPECT_LE(groove->width(), 2 * groove->height());
        EXPECT_LE(groove->mapToItem(toggle, QPointF(0, 0)).x(), 1.0);
    }
    EXPECT_TRUE(testsupport::screenshotIfAsked(&window, "radar-page-switches"));

    QQuickItem* toggle = switches.front();
    QQuickItem* groove = find(toggle, "switchGroove");
    const bool before = toggle->property("active").toBool();
    const QPointF beside = toggle->mapToScene(QPointF(toggle->width() - 10, toggle->height() / 2));
    // The point lies 10 from the row's right end. This makes sure that it is more than 100 clear
    // of the track, so the click really tests the empty row.
    ASSERT_GT(beside.x(), groove->mapToScene(QPointF(groove->width(), 0)).x() + 100) << "a wide row";
    QTest::mouseClick(&window, Qt::LeftButton, Qt::NoModifier, beside.toPoint());
    QCoreApplication::processEvents();
    EXPECT_EQ(toggle->property("active").toBool(), before) << "the empty row is no switch";
    QTest::mouseClick(&window, Qt::LeftButton, Qt::NoModifier, testsupport::centreOf(groove));
    EXPECT_TRUE(testsupport::waitFor([&] { return toggle->property("active").toBool() != before; }, 3000));
}

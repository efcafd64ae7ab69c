// The navigation data widget, its trouble pane and the wind page on the core's real models:
// what they show of the models, and that they load and run without a QML warning.
#include <gtest/gtest.h>

#include <QSignalSpy>

#include <cmath>

#include "WidgetPagesFixture.h"
#include "chart/TolvekWindow.h"
#include "core/utils/HandOver.h"
#include "gui/GuiBase.h"
#include "plugin/Gui.h"
#include "safety/EchoSounderDiagramModel.h"
#include "sensors/OwnShip.h"
#include "settings/EcsSettings.h"
#include "settings/Settings.h"
#include "common/TestSupport.h"

ECS_STARTS_THREADS;

namespace {

using namespace widgetpages_test;
using korvel::ecs::gui::NavigationWidgetModel;
using korvel::ecs::gui::WindQmlModel;
using namespace korvel::sensors;

QString rowText(QQuickItem* widget, int row, const char* part)
{
    QQuickItem* r = WidgetPagesTest::find(widget, QString("navigationRow%1").arg(row));
    QQuickItem* text = r ? WidgetPagesTest::find(r, part) : nullptr;
    return text ? text->property("text").toString() : QString("<no %1>").arg(part);
}

QColor rowColor(QQuickItem* widget, int row, const char* part)
{
    QQuickItem* r = WidgetPagesTest::find(widget, QString("navigationRow%1").arg(row));
    QQuickItem* rect = r ? WidgetPagesTest::find(r, part) : nullptr;
    return rect ? rect->property("color").value<QColor>() : QColor();
}

TEST_F(WidgetPagesTest, NavigationWidgetShowsValuesStatesAndSources)
{
    QQuickItem* widget = load("qrc:/common/qml/NavigationWidget/NavigationWidget.qml", 320, 420);
    ASSERT_NE(widget, nullptr);
    for (int row = 0; row < 10; ++row)
        EXPECT_NE(find(widget, QString("navigationRow%1").arg(row)), nullptr) << row;
    // Nothing known yet.
    EXPECT_EQ(rowText(widget, 0, "valueText"), "N/D");
    EXPECT_EQ(rowText(widget, 4, "valueText"), "N/D");

    // Where the ship was when the console went off comes first.
    QTRY_VERIFY(!std::isnan(widget->property("lat").toDouble()));
    auto* ownShip = env.app->GetOwnShip();
    emit ownShip->cogChanged(78.94);
    emit ownShip->sogChanged(12.06);
    emit ownShip->positionChanged(54.5, 2.9);
    QTRY_COMPARE(rowText(widget, 0, "valueText"), QString("078.9°"));
    // Speeds in the units of the settings: km/h by default.
    EXPECT_EQ(rowText(widget, 2, "valueText"), "22.3 km/h");
    EXPECT_EQ(rowText(widget, 5, "valueText"), "54°30.000'N\n002°54.000'E");
    auto* echo = static_cast<korvel::ecs::gui::Gui*>(env.app->GetGui())->echoSounderDiagramModel();
    ASSERT_NE(echo, nullptr);
    echo->setCurrentDepth(12.34);
    QTRY_COMPARE(rowText(widget, 4, "valueText"), QString("12.3 m"));  // the echo sounder's current depth
    EXPECT_EQ(rowColor(widget, 0, "value").alpha(), 0);

    auto fix = std::make_shared<GnssCogSog>();
    fix->modeIndicator = GnssModeIndicator::NotValid;
    fix->valid = true;
    navigation->onSensorDataReceived({SensorDatatype::GnssCogSog, fix, "gps1"});
    EXPECT_EQ(rowText(widget, 0, "infoText"), "Not valid");
    EXPECT_EQ(rowText(widget, 0, "sourceText"), "name-gps1");
    EXPECT_GT(rowColor(widget, 0, "value").alpha(), 0);  // in alarm

    // The chart window's survey names the area from the chart (none charted here) at each tick:
    // held off, and the one under way ended, so that the name set here is the one shown.
    if (auto* chart = static_cast<korvel::ecs::gui::GuiBase*>(env.app->GetGui())->getWindow(0)) {
        chart->setSceneInfoInterval(24 * 3600 * 1000);
        ASSERT_TRUE(korvel::ecs::waitForPool(chart->sceneInfoPool(), testsupport::scaled(10000)));
        QCoreApplication::processEvents();
    }
    navigation->setAreaName("Skarvel Sound");
    QTRY_COMPARE(rowText(widget, 7, "valueText"), QString("Skarvel Sound"));
    EXPECT_EQ(rowText(widget, 7, "infoText"), "N/D");

    // The stored order and visibility.
    QVariantList rows;
    for (int r : {5, 1, 0})
        rows << QVariantMap{{"navigationRole", r}, {"index", rows.size()}, {"isVisible", true}};
    rows << QVariantMap{{"navigationRole", 2}, {"index", 3}, {"isVisible", false}};
    navigation->saveNavDataOrderAndVisible(rows);
    EXPECT_EQ(find(widget, "navigationRow2"), nullptr);
    EXPECT_NE(find(widget, "navigationRow5"), nullptr);
    EXPECT_EQ(widget->property("rows").toList(), (QVariantList{5, 1, 0}));

    const QStringList warnings = testsupport::takeQtWarnings();
    EXPECT_TRUE(warnings.isEmpty()) << warnings.join("\n").toStdString();
}

// Own ship's values come with the sensors (a heading ten times a second): the widget shows the
// newest of each on the display's pace, with one change of the text however many came between.
TEST_F(WidgetPagesTest, NavigationWidgetShowsTheNewestSensorValueOnThePace)
{
    QQuickItem* widget = load("qrc:/common/qml/NavigationWidget/NavigationWidget.qml", 320, 420);
    ASSERT_NE(widget, nullptr);
    QQuickItem* row = find(widget, "navigationRow1");
    QQuickItem* heading = row ? find(row, "valueText") : nullptr;
    ASSERT_NE(heading, nullptr);
    QSignalSpy shown(heading, SIGNAL(textChanged(QString)));

    auto* ownShip = env.app->GetOwnShip();
    for (const double hdg : {10.0, 11.0, 12.5, 13.0})
        emit ownShip->hdgChanged(hdg);
    EXPECT_EQ(rowText(widget, 1, "valueText"), "N/D") << "shown before the display's pace";
    QTRY_COMPARE(rowText(widget, 1, "valueText"), QString("013.0°"));
    EXPECT_EQ(shown.count(), 1);

    // The model repeats a row's state with every sentence: only a change of it is shown again.
    QSignalSpy states(widget, SIGNAL(valuesChanged()));
    for (int i = 0; i < 3; ++i)
        emit navigation->dataTypeDataChanged(NavigationWidgetModel::HDG_ROLE, NavigationWidgetModel::DataState_Normal,
                                             "MAG");
    EXPECT_EQ(states.count(), 1);
    EXPECT_EQ(rowText(widget, 1, "infoText"), "MAG");

    const QStringList warnings = testsupport::takeQtWarnings();
    EXPECT_TRUE(warnings.isEmpty()) << warnings.join("\n").toStdString();
}

TEST_F(WidgetPagesTest, TroublePaneOpensWhileTroublesStand)
{
    QQuickItem* widget = load("qrc:/common/qml/NavigationWidget/NavigationWidget.qml", 320, 420);
    ASSERT_NE(widget, nullptr);
    QQuickItem* button = find(widget, "sensorTroublesButton");
    QQuickItem* pane = find(widget, "sensorTroubles");
    ASSERT_NE(button, nullptr);
    ASSERT_NE(pane, nullptr);
    EXPECT_FALSE(button->isVisible());

    const SensorTrouble crc{"GNSS", 1, SensorDatatype::GnssLatLon, "GGA"};
    navigation->sensorStatusAdded(crc);
    navigation->sensorStatusAdded({"Gyro", 0, SensorDatatype::CompassHeading, ""});
    EXPECT_TRUE(button->isVisible());
    QMetaObject::invokeMethod(button, "clicked");
    EXPECT_TRUE(pane->isVisible());
    const auto lines = testsupport::quickItems(pane, "troubleLine");
    ASSERT_EQ(lines.size(), 2);

    navigation->sensorStatusRemoved(crc);
    EXPECT_EQ(testsupport::quickItems(pane, "troubleLine").size(), 1);
    navigation->sensorStatusRemoved({"Gyro", 0, SensorDatatype::CompassHeading, ""});
    EXPECT_FALSE(button->isVisible());
    EXPECT_FALSE(pane->isVisible());

    const QStringList warnings = testsupport::takeQtWarnings();
    EXPECT_TRUE(warnings.isEmpty()) << warnings.join("\n").toStdString();
}

TEST_F(WidgetPagesTest, WindPageShowsTheChosenWind)
{
    QQuickItem* page = load("qrc:/common/qml/Weather/WindWidget.qml", 300, 420);
    ASSERT_NE(page, nullptr);
    QQuickItem* speed = find(page, "windSpeed");
    QQuickItem* arrow = find(page, "windArrow");
    QQuickItem* rose = find(page, "windRose");
    ASSERT_TRUE(speed && arrow && rose);
    EXPECT_EQ(speed->property("text").toString(), "N/D");
    EXPECT_FALSE(arrow->isVisible());

    wind->setWindAvailable(true);
    wind->setAvailableWindTypes({WindQmlModel::WIND_TRUE, WindQmlModel::WIND_RELATIVE, WindQmlModel::WIND_THEORETICAL});
    wind->setNordAngle(20);
    wind->setWindInfo({10, 350, WindQmlModel::WIND_TRUE});
    // The wind comes with the sensors: shown on the display's pace. 10 kn in the wind's units of
    // the settings: m/s by default.
    EXPECT_EQ(speed->property("text").toString(), "N/D") << "shown before the display's pace";
    QTRY_COMPARE(speed->property("text").toString(), QString("5.1 m/sec"));
    EXPECT_EQ(find(page, "windDirection")->property("text").toString(), "350.0°");
    EXPECT_EQ(find(page, "windForce")->property("text").toString(), "3");
    EXPECT_TRUE(arrow->isVisible());
    EXPECT_DOUBLE_EQ(arrow->rotation(), 10);
    EXPECT_DOUBLE_EQ(rose->property("nordAngle").toDouble(), 20);
    EXPECT_DOUBLE_EQ(rose->property("windAngle").toDouble(), 10);

    // The operator's choice goes to the controller through the model.
    QSignalSpy chosen(wind, &WindQmlModel::displayWindTypeChanged);
    QQuickItem* relative = find(page, "windType2");
    ASSERT_NE(relative, nullptr);
    EXPECT_EQ(find(page, "windType1"), nullptr);
    QMetaObject::invokeMethod(relative, "clicked");
    ASSERT_EQ(chosen.count(), 1);
    EXPECT_EQ(chosen.at(0).at(0).toInt(), WindQmlModel::WIND_RELATIVE);

    // True wind without a heading: nothing to point at.
    wind->setNordAngle(361);
    wind->setWindInfo({10, 350, WindQmlModel::WIND_TRUE});
    QTRY_VERIFY(!arrow->isVisible());
    EXPECT_EQ(speed->property("text").toString(), "5.1 m/sec");

    // A hidden page takes no value on the pace (each would cost the window a frame); shown again
    // it shows the newest at once.
    QObject* styles = qvariant_cast<QObject*>(stub->property("styles"));
    ASSERT_NE(styles, nullptr);
    page->setVisible(false);
    wind->setNordAngle(20);
    wind->setWindInfo({20, 90, WindQmlModel::WIND_TRUE});
    QSignalSpy paced(styles, SIGNAL(paced()));
    ASSERT_TRUE(testsupport::waitFor([&] { return paced.count() >= 2; }));
    EXPECT_EQ(speed->property("text").toString(), "5.1 m/sec") << "taken while hidden";
    page->setVisible(true);
    EXPECT_EQ(speed->property("text").toString(), "10.3 m/sec");
    EXPECT_TRUE(arrow->isVisible());

    const QStringList warnings = testsupport::takeQtWarnings();
    EXPECT_TRUE(warnings.isEmpty()) << warnings.join("\n").toStdString();
}

}  // namespace

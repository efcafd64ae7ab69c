// Information widgets: navigation status, navtex, water levels and wind.
#include <gtest/gtest.h>

#include <QSignalSpy>

#include <cmath>

#include "common/ViewModelFixture.h"
#include "sdk/ICellsInfo.h"
#include "sensors/Odometer.h"
#include "sensors/OwnShip.h"
#include "sensors/Sensors.h"
#include "widgets/NavigationWidgetModel.h"
#include "widgets/NavtexModel.h"
#include "widgets/WaterpostsModel.h"
#include "widgets/WindModelController.h"
#include "widgets/WindQmlModel.h"

namespace {

using namespace korvel::ecs::gui;
using namespace korvel::sensors;
using namespace viewmodels_test;

SensorTrouble trouble(const std::string& sensor, int kind)
{
    SensorTrouble t;
    t.sensorName = sensor;
    t.kind = kind;
    t.dataType = SensorDatatype::GnssLatLon;
    t.sentence = "GGA";
    return t;
}

TEST(NavigationWidgetModelTest, SensorTroublesAreListedOnce)
{
    NavigationWidgetModel model;
    QSignalSpy spy(&model, &NavigationWidgetModel::sensorsStatusChanged);
    model.sensorStatusAdded(trouble("GPS1", 2));
    model.sensorStatusAdded(trouble("GPS1", 2));  // already listed
    model.sensorStatusAdded(trouble("GPS1", 3));
    EXPECT_EQ(model.troubles().size(), 2u);
    EXPECT_EQ(spy.count(), 2);

    model.sensorStatusRemoved(trouble("GPS2", 2));  // not listed
    EXPECT_EQ(spy.count(), 2);
    model.sensorStatusRemoved(trouble("GPS1", 2));
    ASSERT_EQ(model.troubles().size(), 1u);
    EXPECT_EQ(model.troubles()[0].kind, 3);
    EXPECT_EQ(model.sensorsStatus().at(0).toMap().value("sensorName").toString(), "GPS1");
    EXPECT_EQ(spy.count(), 3);
}

TEST(NavigationWidgetModelTest, OdometerDistancesAndTheirChanges)
{
    HostEnv env;
    env.initializeCore();
    auto* odometer = env.app->GetOwnShip()->odometer();
    ASSERT_NE(odometer, nullptr);
    NavigationWidgetModel model;
    model.initialize();
    model.initialize();  // connected once
    QSignalSpy relayed(&model, &NavigationWidgetModel::odometerDistanceChanged);
    emit odometer->distanceChanged(1.5, 120.25);
    ASSERT_EQ(relayed.count(), 1);
    EXPECT_EQ(relayed.at(0), (QList<QVariant>{1.5, 120.25}));
    EXPECT_EQ(model.getTripDistance(), odometer->tripDistance());
    EXPECT_EQ(model.getTotalDistance(), odometer->totalDistance());
    EXPECT_TRUE(env.logger->lines().empty());
}

TEST(NavigationWidgetModelTest, WithoutOwnShipTheDistancesAreUnknown)
{
    HostEnv env;  // no core components
    NavigationWidgetModel model;
    model.initialize();
    EXPECT_TRUE(env.logged("ownship is nullptr"));
    env.logger->clear();
    EXPECT_EQ(model.getTripDistance(), -1.0);
    EXPECT_EQ(model.getTotalDistance(), -1.0);
    EXPECT_EQ(env.logger->lines().size(), 2u);
    EXPECT_TRUE(env.logged("ownship is nullptr"));
}

TEST(NavigationWidgetModelTest, DistanceMarkTexts)
{
    NavigationWidgetModel model;
    EXPECT_EQ(model.distanceMark(), "N/D");
    const struct
    {
        bool relative;
        double distance;
        const wchar_t* name;
        const char* text;
    } cases[] = {
        {true, -35.4, L"km 512", "km 512 -35 m"},
        {true, 35.6, L"km 512", "km 512 +36 m"},
        {false, 12.34, L"km 512", "12.3 km"},
        {false, -0.0, L"", "N/D"},
        {true, 0.0, L"km 512", "N/D"},
        // Never "nan km" from a mark the engine could not measure.
        {false, std::nan(""), L"", "N/D"},
    };
    QSignalSpy changed(&model, &NavigationWidgetModel::distanceMarkChanged);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        DistanceMarkInfo mark;
        mark.relative = c.relative;
        mark.distance = c.distance;
        mark.name = c.name;
        model.setDistMark(mark);
        EXPECT_EQ(model.distanceMark(), c.text);
        EXPECT_EQ(changed.takeLast().at(0).toString(), c.text);
    }
    // The area name is announced at every report, changed or not.
    QSignalSpy area(&model, &NavigationWidgetModel::areaNameChanged);
    model.setAreaName("Skarvel Sound");
    model.setAreaName("Skarvel Sound");
    EXPECT_EQ(area.count(), 2);
    EXPECT_EQ(model.areaName(), "Skarvel Sound");
}

TEST(NavtexModelTest, RefreshReloadsTheHeadersOfTheStore)
{
    HostEnv env;
    NavtexModel model;
    EXPECT_TRUE(model.initialize());
    for (int number : {3, 4}) {
        korvel::NavtexMessage m;
        m.header.number = number;
        m.header.code = "NA0" + std::to_string(number);
        m.header.unread = true;
        env.navtex->addMessage(m);
    }
    QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
    model.refreshHeaders();
    EXPECT_EQ(reset.count(), 1);
    ASSERT_EQ(model.rowCount(), 2);
    QStringList codes;
    for (const auto& row : model.rows())
        codes << row.value("code").toString();
    EXPECT_TRUE(codes.contains("NA03"));
    EXPECT_TRUE(codes.contains("NA04"));
}

TEST(NavtexModelTest, WithoutTheStoreTheListStays)
{
    HostEnv env(false);
    NavtexModel model;
    model.refreshHeaders();
    EXPECT_TRUE(env.logged("navtex is nullptr"));
    EXPECT_EQ(model.rowCount(), 0);
}

TEST(WaterpostsModelTest, RepliesOfTheWaterLevelSourceAreKept)
{
    WaterpostsModel model;
    QSignalSpy status(&model, &WaterpostsModel::connectionStatusUpdated);
    QSignalSpy networking(&model, &WaterpostsModel::networkingStatusUpdated);
    model.setCredentials({"10.0.0.5", "user", "secret"});
    model.setPosts({{L"p1", L"Pier", 59.9, 10.7, 2.0}});
    WaterMarkInfo marks;
    marks.postId = L"p1";
    marks.marks = {{100, 1.25}, {200, 1.5}};
    model.setWaterMarks(marks);
    model.connectionStatusChanged(Status::Connected);
    model.connectionStatusChanged(Status::Connected);
    model.networkingStatusChanged(true);

    EXPECT_EQ(model.credentials().login, "user");
    ASSERT_EQ(model.rowCount(), 1);
    EXPECT_EQ(model.rows().at(0).value("name").toString(), "Pier");
    ASSERT_EQ(model.waterMarks().count(L"p1"), 1u);
    EXPECT_EQ(model.waterMarks().at(L"p1").marks.size(), 2u);
    EXPECT_EQ(model.connectionStatus(), int(Status::Connected));
    EXPECT_EQ(status.count(), 1);
    EXPECT_TRUE(model.isNetworking());
    EXPECT_EQ(networking.count(), 1);
}

SensorDataEvent wind(float angle, float speed)
{
    auto data = std::make_shared<AnemometerData>();
    data->angle = angle;
    data->speed = speed;
    data->windType = WindType::Relative;
    SensorDataEvent event;
    event.dataType = SensorDatatype::Anemometer;
    event.data = data;
    return event;
}

TEST_F(SensorFedTest, WindControllerFeedsTheModelUntilTheReadingGoesStale)
{
    ASSERT_NE(sensors(), nullptr);
    WindQmlModel model;
    WindModelController controller(&model);
    controller.initialize();
    emit sensors()->sensorDataReceived(wind(45, 12));
    EXPECT_TRUE(model.isValid());
    EXPECT_DOUBLE_EQ(model.angle(), 45);
    EXPECT_DOUBLE_EQ(model.speed(), 12);
    EXPECT_EQ(model.windType(), static_cast<int>(WindType::Relative));
    EXPECT_TRUE(controller.staleTimer()->isActive());

    SensorDataEvent other;
    other.dataType = SensorDatatype::CompassHeading;
    emit sensors()->sensorDataReceived(other);
    EXPECT_DOUBLE_EQ(model.angle(), 45);

    emit controller.staleTimer()->timeout({});
    EXPECT_FALSE(model.isValid());
}

}  // namespace

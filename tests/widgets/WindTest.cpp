// The wind indicator: the model, the controller that feeds it from the anemometer and own
// ship, and the rose item.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QSignalSpy>

#include <cmath>
#include <limits>
#include <memory>

#include "common/TestSupport.h"
#include "common/ViewModelFixture.h"
#include "sensors/OwnShip.h"
#include "sensors/Sensors.h"
#include "widgets/WindModelController.h"
#include "widgets/WindPaintedItem.h"
#include "widgets/WindQmlModel.h"

// Checks a wind display in three stages: the values and signals a model offers, the way sensor
// data become those values, and the pixels a painted rose makes of a north angle. The controller
// tests emit sensor, own ship and model signals by hand and read the result from the model at
// once, so they count on delivery within the emit. Time is a plain number in the fixture, which a
// test moves before it calls the timeout itself. A north angle of 361 means that no heading is
// known. The rose is painted into an image, without a window.
ECS_STARTS_THREADS;

namespace {

using namespace korvel::ecs::gui;
using namespace korvel::sensors;
using namespace viewmodels_test;

using testsupport::kNaN;

// --- Model

TEST(WindQmlModelTest, FreshModelHasNothingToShow)
{
    WindQmlModel model;
    QSignalSpy north(&model, &WindQmlModel::nordAngleChanged);
    EXPECT_TRUE(model.windInfo().isEmpty());
    EXPECT_EQ(model.nordAngle(), 361.0);
    EXPECT_FALSE(model.windAvailable());
    EXPECT_FALSE(model.isWindTypeAvailable(WindQmlModel::WIND_TRUE));
    // A fresh model already holds 361, so setting it tells nobody, and the one signal counted
    // below comes from the step to 20.
    model.setNordAngle(361);
    EXPECT_EQ(north.count(), 0);
    model.setNordAngle(20);
    model.setNordAngle(20.0 + 1e-14);  // fuzzy: the same angle
    EXPECT_EQ(north.count(), 1);
}

// The third entry is the wind's angle from the bow. True and magnetic wind add the north angle and
// wrap at 360: 350 + 20 = 370 gives 10. Relative and theoretical wind are measured from the bow
// already and keep 350, with or without a heading. The last entry is the type itself, and an
// unknown type gives an empty list.
TEST(WindQmlModelTest, WindInfoTurnsNorthReferencedWindToTheBow)
{
    const struct
    {
        WindQmlModel::WindTypes type;
        double north;
        QVariantList info;
    } cases[] = {
        {WindQmlModel::WIND_TRUE, 20, {10.0, 350.0, 10.0, 3, 0}},
        {WindQmlModel::WIND_MAGNETIC, 20, {10.0, 350.0, 10.0, 3, 1}},
        {WindQmlModel::WIND_RELATIVE, 20, {10.0, 350.0, 350.0, 3, 2}},
        {WindQmlModel::WIND_THEORETICAL, 20, {10.0, 350.0, 350.0, 3, 3}},
        // Without a heading a north-referenced wind has no place on a bow-up rose.
        {WindQmlModel::WIND_TRUE, 361, {10.0, 350.0, 361.0, 3, 0}},
        {WindQmlModel::WIND_RELATIVE, 361, {10.0, 350.0, 350.0, 3, 2}},
        {WindQmlModel::WIND_UNKNOWN, 20, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        WindQmlModel model;
        QSignalSpy changed(&model, &WindQmlModel::windInfoChanged);
        model.setNordAngle(c.north);
        model.setWindInfo({10, 350, c.type});
        model.setWindInfo({10, 350, c.type});
        // Two calls of setWindInfo make two signals, so the new north angle set before them does
        // not signal windInfoChanged.
        EXPECT_EQ(changed.count(), 2);  // told every time
        EXPECT_EQ(model.windInfo(), c.info);
    }
}

// A limit belongs to the higher force: 2.99 is still 1 and 3 is 2, 63.9 is 11 and 64 is 12. Force
// 12 has no upper end, and NaN gives -1, which cannot be taken for the 0 of a calm.
TEST(WindQmlModelTest, BeaufortForce)
{
    WindQmlModel model;
    const std::pair<double, int> cases[] = {{0, 0},  {0.59, 0},  {0.6, 1}, {2.99, 1},  {3, 2},    {15.9, 4},
                                            {16, 5}, {63.9, 11}, {64, 12}, {1000, 12}, {kNaN, -1}};
    for (const auto& [speed, force] : cases)
        EXPECT_EQ(model.getBeaufortScale(speed), force) << speed;
}

// The set of types signals at each call, even with equal content, while the availability flag
// signals only when it changes.
TEST(WindQmlModelTest, AvailabilityIsToldAsSet)
{
    WindQmlModel model;
    QSignalSpy types(&model, &WindQmlModel::availableWindTypesChanged);
    QSignalSpy available(&model, &WindQmlModel::windAvailableChanged);
    model.setAvailableWindTypes({WindQmlModel::WIND_RELATIVE});
    model.setAvailableWindTypes({WindQmlModel::WIND_RELATIVE});
    EXPECT_EQ(types.count(), 2);
    EXPECT_TRUE(model.isWindTypeAvailable(WindQmlModel::WIND_RELATIVE));
    EXPECT_FALSE(model.isWindTypeAvailable(WindQmlModel::WIND_TRUE));
    model.setWindAvailable(true);
    model.setWindAvailable(true);
    EXPECT_EQ(available.count(), 1);
}

// --- Controller

SensorDataEvent windEvent(float angle, float speed, WindType type, int unit = 2)
{
    auto data = std::make_shared<AnemometerData>();
    data->angle = angle;
    data->speed = speed;
    data->windType = type;
    // The default unit, 2, reaches the model unconverted, so the other tests can expect the very
    // speed they sent.
    data->speedUnit = unit;
    SensorDataEvent event;
    event.dataType = SensorDatatype::Anemometer;
    event.data = data;
    event.source = "wind";
    return event;
}

// The controller on a started core, its clock in the test's hand.
struct WindControllerTest : SensorFedTest
{
    WindQmlModel model;
    // Holds a pointer to the model and is declared after it, so it is destroyed first.
    std::unique_ptr<WindModelController> controller;
    quint64 now = 1000000;

    void SetUp() override
    {
        SensorFedTest::SetUp();
        controller = std::make_unique<WindModelController>(&model);
        // Set before initialize, so the controller starts on the test's time. The lambda reads the
        // member at each call, so a test only has to add to it.
        controller->setClock([this] { return now; });
        ASSERT_TRUE(controller->initialize());
    }
    // Emits the ship's signals without storing anything in the ship, which lets a case report a
    // NaN heading as a lost one.
    void own(double heading, double stw)
    {
        auto* ship = env.app->GetOwnShip();
        emit ship->stwChanged(stw);
        emit ship->hdgChanged(heading);
    }
    void send(const SensorDataEvent& event) { emit sensors()->sensorDataReceived(event); }
    // Stands in for the operator: the controller listens to this signal of the model and takes the
    // type as its display type.
    void choose(WindQmlModel::WindTypes type) { emit model.displayWindTypeChanged(type); }
    // Runs the timer's slot directly, so no test waits for the real interval. The slot is looked
    // up by name at run time and must stay invokable as "timeout".
    void tick() { QMetaObject::invokeMethod(controller.get(), "timeout"); }
    // Asks for the type values 0 to 4 in turn, so the result is in ascending order and can be
    // compared with a plain list.
    QList<int> available() const
    {
        QList<int> types;
        for (int t = 0; t <= 4; ++t)
            if (model.isWindTypeAvailable(static_cast<WindQmlModel::WindTypes>(t)))
                types << t;
        return types;
    }
};

// Compares speed, angle and type, and leaves the third and fourth entries unchecked. The size
// comes first because windInfo is empty when there is nothing to show, and indexing it would then
// fail.
void expectWind(const QVariantList& info, double speed, double angle, int type)
{
    ASSERT_EQ(info.size(), 5);
    EXPECT_NEAR(info[0].toDouble(), speed, 1e-3);
    EXPECT_NEAR(info[1].toDouble(), angle, 1e-3);
    EXPECT_EQ(info[4].toInt(), type);
}

// Own motion is taken out of the measured wind. With 10 knots from 90 degrees and 10 knots through
// the water, the parts are 10 to starboard and 0 - 10 = -10 ahead: speed 14.142, angle 135 from
// the bow. That is the theoretical angle, and adding the heading gives the true one: stopped on
// heading 30, 40 becomes 70.
TEST_F(WindControllerTest, TrueAndTheoreticalWindFromRelativeWind)
{
    const struct
    {
        const char* name;
        double heading, stw;
        float angle, speed;
        double trueSpeed, trueAngle, theoretical;
    } cases[] = {
        {"beam wind", 0, 10, 90, 10, 14.142, 135, 135},
        {"beam wind to port", 0, 10, 270, 10, 14.142, 225, 225},
        {"stopped", 30, 0, 40, 12, 12, 70, 40},
        {"calm", 100, 8, 0, 0, 8, 100, 0},
        // Rounding makes the cosine's argument 1 + 1e-16 here: still a wind from astern.
        {"from astern", 0, 2.4, 180, 5, 7.4, 180, 180},
    };
    // One datum serves all three choices: the controller keeps it and fills the model anew when
    // the type changes.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        own(c.heading, c.stw);
        send(windEvent(c.angle, c.speed, WindType::Relative));
        choose(WindQmlModel::WIND_TRUE);
        expectWind(model.windInfo(), c.trueSpeed, c.trueAngle, WindQmlModel::WIND_TRUE);
        choose(WindQmlModel::WIND_THEORETICAL);
        expectWind(model.windInfo(), c.trueSpeed, c.theoretical, WindQmlModel::WIND_THEORETICAL);
        choose(WindQmlModel::WIND_RELATIVE);
        expectWind(model.windInfo(), c.speed, c.angle, WindQmlModel::WIND_RELATIVE);
    }
    // North lies opposite the heading on a bow-up rose.
    own(100, 8);
    // 360 - 100 = 260.
    EXPECT_EQ(model.nordAngle(), 260.0);
}

TEST_F(WindControllerTest, SpeedsAreShownInKnots)
{
    // Unit 0 multiplies by 1.94 and unit 1 by 0.5399, and 2 and 5 pass through. The tolerance of
    // 0.001 pins these rounded factors: 1.944 would give 19.44 instead of 19.4 and fail.
    const struct
    {
        int unit;
        float speed;
        double knots;
    } cases[] = {{0, 10, 19.4}, {1, 36, 19.4364}, {2, 12, 12}, {5, 12, 12}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.unit);
        send(windEvent(30, c.speed, WindType::Theoretical, c.unit));
        expectWind(model.windInfo(), c.knots, 30, WindQmlModel::WIND_THEORETICAL);
    }
}

TEST_F(WindControllerTest, WithoutHeadingOnlyRelativeWindShows)
{
    own(kNaN, 10);
    send(windEvent(90, 10, WindType::Relative));
    EXPECT_EQ(model.nordAngle(), 361.0);
    // A relative wind brings true and theoretical into the set even when they cannot be worked
    // out, so the lowest, true, is displayed although it has no values yet.
    EXPECT_EQ(available(), (QList<int>{0, 2, 3}));
    EXPECT_EQ(controller->displayType(), 0);
    for (auto type : {WindQmlModel::WIND_TRUE, WindQmlModel::WIND_THEORETICAL}) {
        choose(type);
        EXPECT_TRUE(model.windInfo().isEmpty()) << type;
    }
    choose(WindQmlModel::WIND_RELATIVE);
    expectWind(model.windInfo(), 10, 90, WindQmlModel::WIND_RELATIVE);
    // A heading lost later takes north away as well.
    own(45, 10);
    EXPECT_EQ(model.nordAngle(), 315.0);
    own(kNaN, 10);
    EXPECT_EQ(model.nordAngle(), 361.0);
}

TEST_F(WindControllerTest, ReferencesAvailableFromWhatArrives)
{
    QSignalSpy shown(&model, &WindQmlModel::windInfoChanged);
    send(windEvent(40, 15, WindType::Theoretical));
    EXPECT_TRUE(model.windAvailable());
    EXPECT_EQ(available(), QList<int>{3});
    EXPECT_EQ(controller->displayType(), 3);
    expectWind(model.windInfo(), 15, 40, WindQmlModel::WIND_THEORETICAL);

    // The operator's choice of an unknown reference keeps what is shown.
    const int before = shown.count();
    choose(WindQmlModel::WIND_MAGNETIC);
    // Choosing a type outside the available set leaves the display type at 4, and data that arrive
    // meanwhile do not reach the model.
    EXPECT_EQ(controller->displayType(), 4);
    send(windEvent(50, 16, WindType::Theoretical));
    EXPECT_EQ(shown.count(), before);
    expectWind(model.windInfo(), 15, 40, WindQmlModel::WIND_THEORETICAL);

    // A new reference resets the choice to the lowest available one.
    send(windEvent(200, 20, WindType::True));
    EXPECT_EQ(available(), (QList<int>{0, 3}));
    EXPECT_EQ(controller->displayType(), 0);
    expectWind(model.windInfo(), 20, 200, WindQmlModel::WIND_TRUE);
}

// A measured true wind takes precedence over the one derived from relative wind. The first datum
// alone would give about 11.18 knots from 126.6 degrees (116.6 from the bow plus heading 10), so
// 12 from 300 can only come from the second.
TEST_F(WindControllerTest, SecondTrueKindShowsAsTrueWind)
{
    own(10, 5);
    send(windEvent(90, 10, WindType::Relative));
    send(windEvent(300, 12, WindType::TrueReferenced));
    EXPECT_EQ(available(), (QList<int>{0, 2, 3}));
    choose(WindQmlModel::WIND_TRUE);
    expectWind(model.windInfo(), 12, 300, WindQmlModel::WIND_TRUE);
}

// A reference leaves when its last datum is more than 5000 old: at exactly 5000 it stays, at 5001
// it goes. True and theoretical rest on the same relative datum here, so all three go together.
TEST_F(WindControllerTest, ReferencesThatStopArrivingLeaveTheSet)
{
    own(0, 10);
    send(windEvent(90, 10, WindType::Relative));
    choose(WindQmlModel::WIND_RELATIVE);
    EXPECT_TRUE(controller->timer().isActive());
    EXPECT_EQ(controller->timer().interval(), 5000);

    now += 5000;  // not older than the limit yet
    tick();
    EXPECT_EQ(available(), (QList<int>{0, 2, 3}));
    now += 1;
    tick();
    EXPECT_TRUE(available().isEmpty());
    // The last values stay on show; nothing else changes.
    EXPECT_EQ(controller->displayType(), 2);
    expectWind(model.windInfo(), 10, 90, WindQmlModel::WIND_RELATIVE);
    EXPECT_TRUE(model.windAvailable());

    // Its next datum brings it back.
    send(windEvent(95, 10, WindType::Relative));
    EXPECT_EQ(available(), (QList<int>{0, 2, 3}));
}

// The switch of the wind source takes effect at once, without waiting for the data to grow old,
// and the next datum starts the timer and the display again.
TEST_F(WindControllerTest, LosingTheSourceStopsTheWatch)
{
    send(windEvent(90, 10, WindType::Relative));
    emit sensors()->sensorSwitched({SensorType::Weather, SensorDatatype::Anemometer, "wind", ""});
    EXPECT_FALSE(controller->timer().isActive());
    EXPECT_FALSE(model.windAvailable());
    send(windEvent(90, 10, WindType::Relative));
    EXPECT_TRUE(controller->timer().isActive());
    EXPECT_TRUE(model.windAvailable());

    // Another data type's switch stops nothing.
    emit sensors()->sensorSwitched({SensorType::Heading, SensorDatatype::CompassHeading, "gyro", ""});
    EXPECT_TRUE(controller->timer().isActive());
}

// Data type and payload class must both fit. The three events have no payload, a compass payload
// labelled as anemometer, and an anemometer payload labelled as compass; none may touch the model
// or start the timer.
TEST_F(WindControllerTest, OtherDataAreIgnored)
{
    QSignalSpy shown(&model, &WindQmlModel::windInfoChanged);
    SensorDataEvent empty;
    empty.dataType = SensorDatatype::Anemometer;
    SensorDataEvent wrongClass = windEvent(1, 1, WindType::True);
    wrongClass.data = std::make_shared<CompassHeading>();
    SensorDataEvent otherType = windEvent(1, 1, WindType::True);
    otherType.dataType = SensorDatatype::CompassHeading;
    for (const auto& event : {empty, wrongClass, otherType})
        send(event);
    EXPECT_EQ(shown.count(), 0);
    EXPECT_FALSE(model.windAvailable());
    EXPECT_FALSE(controller->timer().isActive());
}

// --- Rose item

// Counts the repaints the item asks for.
class CountingRose : public WindPaintedItem
{
public:
    int repaints = 0;

protected:
    // Does not call the base, so each request is counted by itself and at once, without a window.
    void requestRepaint() override { ++repaints; }
};

// The image takes the item's size, so the size must be set before. It starts transparent, which
// lets alpha tell painted pixels from bare ones.
QImage paintRose(WindPaintedItem& item)
{
    QImage image(int(item.width()), int(item.height()), QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    item.paint(&painter);
    return image;
}

// Pixels of the red north mark within `area`.
int markPixels(const QImage& image, const QRect& area)
{
    // QRect's bottom and right are the last row and column inside it, hence the inclusive loops:
    // QRect(80, 10, 40, 30) covers x 80 to 119 and y 10 to 39. The alpha and colour limits leave
    // out the faint pixels of smoothed edges.
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            n += c.alpha() > 128 && c.red() > 150 && c.green() < 110 && c.blue() < 110;
        }
    return n;
}

bool painted(const QImage& image, int x, int y)
{
    return image.pixelColor(x, y).alpha() > 64;
}

// The margin is a fifth of the shorter side: 100 gives 20 all round and leaves 60 to paint in. The
// square starts at the item's top left corner and is not centred in the longer side.
TEST(WindPaintedItemTest, GeometryFollowsTheShorterSide)
{
    WindPaintedItem item;
    item.setSize({200, 100});
    EXPECT_EQ(item.side(), 100.0);
    EXPECT_EQ(item.margin(), 20.0);
    EXPECT_EQ(item.rect(), QRectF(0, 0, 100, 100));
    EXPECT_EQ(item.paintRect(), QRectF(20, 20, 60, 60));
    ASSERT_FALSE(item.northMark().isNull()) << WindPaintedItem::kNorthMark;
    EXPECT_LE(item.northMark().width(), 12);
    EXPECT_LE(item.northMark().height(), 12);
}

TEST(WindPaintedItemTest, NorthCrossAndMarkFollowTheNorthAngle)
{
    WindPaintedItem item;
    item.setSize({200, 200});  // paint rectangle (40, 40, 120, 120), hull centre (100, 100)
    // Both areas lie in the margin outside the paint rectangle, which spans 40 to 160: one above
    // the ring, one to its right. A mark found in one and missing in the other shows that it
    // turned clockwise.
    const QRect above(80, 10, 40, 30);
    const QRect right(160, 80, 30, 40);

    const QImage none = paintRose(item);  // 361: no north
    EXPECT_FALSE(painted(none, 100, 58));
    EXPECT_FALSE(painted(none, 142, 100));
    EXPECT_EQ(markPixels(none, QRect(0, 0, 200, 200)), 0);

    item.setNordAngle(0);
    const QImage up = paintRose(item);
    EXPECT_TRUE(painted(up, 100, 58));  // the cross runs from the hull to the ring
    EXPECT_TRUE(painted(up, 142, 100));
    EXPECT_GT(markPixels(up, above), 10);
    EXPECT_EQ(markPixels(up, right), 0);

    item.setNordAngle(90);
    const QImage starboard = paintRose(item);
    EXPECT_GT(markPixels(starboard, right), 10);
    EXPECT_EQ(markPixels(starboard, above), 0);

    // Not the placeholder: drawn, and nothing breaks.
    item.setNordAngle(std::nan(""));
    EXPECT_NO_FATAL_FAILURE(paintRose(item));
}

TEST(WindPaintedItemTest, StyleRepaintsButTheArrowDoesNot)
{
    CountingRose item;
    QSignalSpy angle(&item, &WindPaintedItem::windAngleChanged);
    QSignalSpy speed(&item, &WindPaintedItem::windSpeedChanged);
    item.setWindAngle(45);
    item.setWindSpeed(12);
    item.setWindAvailable(true);
    EXPECT_EQ(angle.count(), 1);
    EXPECT_EQ(speed.count(), 1);
    EXPECT_EQ(item.repaints, 0);

    item.setNordAngle(10);
    item.setNordAngle(10);
    item.setCircleInnerColor(Qt::black);
    item.setCircleInnerColor(Qt::black);
    item.setVesselWidth(0.3);
    item.setSectorArc(11.25);  // the default: no change
    // One each for the north angle, the inner colour and the vessel width; repeated and default
    // values add none.
    EXPECT_EQ(item.repaints, 3);
    // Asks for a repaint although no property has changed.
    item.updateData();
    EXPECT_EQ(item.repaints, 4);
}

TEST(WindPaintedItemTest, DefaultsAndQmlTypes)
{
    WindPaintedItem::registerQml();
    WindQmlModel::registerQml();
    // Drops the warnings gathered so far, so the check at the end sees only those from loading
    // this component.
    testsupport::takeQtWarnings();
    QQmlEngine engine;
    QQmlComponent component(&engine);
    component.setData(R"(
        import QtQuick 2.15
        import WindPaintedItem 1.0
        import WindQmlModel 1.0
        Item {
            property var rose: rose
            property int relative: WindQmlModel.WIND_RELATIVE
            WindQmlModel { id: model }
            WindPaintedItem { id: rose; width: 300; height: 300; nordAngle: model.nordAngle }
        })",
                      QUrl());
    std::unique_ptr<QObject> root(component.create());
    ASSERT_TRUE(root) << component.errorString().toStdString();
    EXPECT_EQ(root->property("relative").toInt(), 2);
    // In QML an id is found before a property of the same name, so the root's property "rose"
    // holds the item and not itself.
    auto* rose = root->property("rose").value<WindPaintedItem*>();
    ASSERT_NE(rose, nullptr);
    EXPECT_EQ(rose->windAngle(), 361.0);
    EXPECT_EQ(rose->windSpeed(), 9999.0);
    EXPECT_EQ(rose->circleBorderColor(), QColor(Qt::lightGray));
    EXPECT_EQ(rose->vesselBorderColor(), QColor(Qt::darkGray));
    EXPECT_EQ(rose->windSectorColor(), QColor(Qt::blue));
    EXPECT_EQ(rose->circleWholeWidth(), 8.0);
    EXPECT_EQ(rose->vesselWidth(), 0.34);
    EXPECT_EQ(rose->sectorArc(), 11.25);
    EXPECT_EQ(rose->paintRect(), QRectF(60, 60, 180, 180));
    EXPECT_TRUE(testsupport::takeQtWarnings().isEmpty());
}

}  // namespace

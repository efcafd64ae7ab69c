// The user position markers over a started chart window, the host's markers database stand-in
// and own ship.
#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QQmlContext>
#include <QRegularExpression>
#include <QSignalSpy>

#include "FakeLayers.h"
#include "MarkersStandIn.h"
#include "chart/ChartFixture.h"
#include "common/HostFixture.h"
#include "core/utils/EcsUtils.h"
#include "gui/GuiBase.h"
#include "sdk/CustomLayers.h"
#include "sensors/OwnShip.h"
#include "userobjects/MarkersModel.h"
#include "common/TestSupport.h"

ECS_STARTS_THREADS;

namespace {

using charttest::ChartEnv;
using korvel::ecs::gui::MarkersModel;

// The model and main pointers stay null until start has run, so a test calls it before anything
// else. The tester is declared last and is therefore destroyed first, while the application that
// holds its model still exists.
struct Markers : ::testing::Test
{
    ChartEnv env{true, false};
    std::shared_ptr<sim::RefusingMarkersDatabase> database = std::make_shared<sim::RefusingMarkersDatabase>();
    MarkersModel* model = nullptr;
    sim::SceneFBO* main = nullptr;
    std::unique_ptr<QAbstractItemModelTester> tester;

    // The stored markers at start, by number.
    void start(std::vector<int> stored)
    {
        // The latitude encodes the number, so marker 1 lies at 54.41 and marker 2 at 54.42, both
        // on longitude 3.
        for (int index : stored)
            database->insertMarker({index, QGeoCoordinate(54.4 + 0.01 * index, 3.0), 0, 0, 0});
        env.app->setMarkersDatabase(database);
        env.app->Initialize(korvel::ecs::App::Zintra_VARUVO, env.paths.getApplicationPaths());
        ASSERT_TRUE(env.load());
        // No scene survey: neither its timer nor own ship's fixes start one.
        env.window->stopSceneInfoCollection();
        env.startUp();
        main = env.item("main");
        model =
            qobject_cast<MarkersModel*>(env.app->GetRootContext()->contextProperty("MarkersModel").value<QObject*>());
        ASSERT_TRUE(main && model);
        // In Fatal mode an inconsistent index or a badly announced row insertion or removal aborts
        // the run, so the tests built on start also check the model's signals without asserting
        // them.
        tester =
            std::make_unique<QAbstractItemModelTester>(model, QAbstractItemModelTester::FailureReportingMode::Fatal);
        model->initialize();
        // Startup lines are dropped here so that later log checks see what the test itself caused.
        env.logger->clear();
    }
    void ownShipAt(double lat, double lon) { env.app->GetOwnShip()->SetPosition(lat, lon, 0, 0, 0, 0); }
    // Gives null both for a scene that is not there and for a layer of another type, so callers
    // can assert on the result.
    sim::FakeMarkersLayer* layer(const char* scene) const
    {
        sim::SceneFBO* item = env.item(scene);
        return item ? dynamic_cast<sim::FakeMarkersLayer*>(item->fakeScene()->layer(CLT_Markers)) : nullptr;
    }
    // Lists the marker numbers in row order without sorting, which lets a test check the order as
    // well as the content.
    std::vector<int> numbers() const
    {
        std::vector<int> list;
        for (const Marker& m : model->markers())
            list.push_back(m.index);
        return list;
    }
    QString text(int row, int role) const { return model->data(model->index(row, 0), role).toString(); }
};

TEST_F(Markers, DistanceAndBearingsFollowOwnShipOnBothScenes)
{
    start({2, 1});
    ASSERT_EQ(model->rowCount(), 2);
    EXPECT_EQ(numbers(), std::vector<int>({2, 1}));  // as the database gave them
    EXPECT_EQ(model->columnCount(), 7);
    // Custom roles start just above Qt::UserRole, which is 256, so 257 is the first of them.
    EXPECT_EQ(model->roleNames().value(257), "IndexRole");
    EXPECT_EQ(model->roleNames().value(262), "ReversePelengRole");
    // Own ship without a position: nothing measured, nothing shown.
    env.app->GetOwnShip()->setNoPosition();
    for (int role : {MarkersModel::DistanceRole, MarkersModel::PelengRole, MarkersModel::ReversePelengRole})
        EXPECT_EQ(text(0, role), "") << role;
    // Row 1 holds marker 1, since the rows were stored as 2, 1; its latitude is 54.4 + 0.01 =
    // 54.41. The position texts do not depend on own ship.
    EXPECT_EQ(text(1, MarkersModel::LatRole), ecsUtils::latToStr(54.41));
    EXPECT_EQ(text(1, MarkersModel::LonRole), ecsUtils::lonToStr(3.0));

    QSignalSpy changed(model, &MarkersModel::dataChanged);
    ownShipAt(54.3, 3.0);
    ASSERT_GE(changed.count(), 1);
    // The changed range reaches the last cell, row 1 of two and column 6 of seven, so a view
    // refreshes the whole table after a fix.
    EXPECT_EQ(changed.last()[1].toModelIndex(), model->index(1, 6));
    const Marker& two = model->markers()[0];
    // Marker 2 at 54.42 is 0.12° north of own ship at 54.30. At 60 nautical miles to a degree that
    // is 7.2; the tolerance covers the difference between a sphere and the ellipsoid.
    EXPECT_NEAR(two.distance, 0.12 * 60, 0.05);
    EXPECT_EQ(text(0, MarkersModel::DistanceRole), QString::number(two.distance, 'g', 6));
    EXPECT_EQ(text(0, MarkersModel::PelengRole), "0.00°");  // due north
    EXPECT_EQ(text(0, MarkersModel::ReversePelengRole), "180.00°");
    // Both scenes draw the same two markers and receive the fix, so neither view may lag behind
    // the other.
    for (const char* scene : {"main", "overview"}) {
        ASSERT_TRUE(layer(scene)) << scene;
        EXPECT_EQ(layer(scene)->markers.size(), 2u) << scene;
        EXPECT_NEAR(layer(scene)->ownShip.latitude(), 54.3, 1e-9) << scene;
    }
    // A failed inverse problem keeps the last figures.
    env.sdk->setGeodesyFailing("inverseGreatCircle", true);
    ownShipAt(50.0, 3.0);
    EXPECT_EQ(model->markers()[0].distance, two.distance);
}

TEST_F(Markers, BearingTexts)
{
    start({1, 2, 3});
    ownShipAt(0.0, 0.0);
    // Marker positions as the engine measures them from (0, 0).
    const struct
    {
        QGeoCoordinate at;
        QString bearing;
    } cases[] = {
        {{1.0, -0.00007}, "0.00°"},  // 359.996° rounds to 360.00: north, in the same digits
        {{0.0, 1.0}, "90.00°"},
        {{-1.0, 0.0}, "180.00°"},
    };
    // updateMarkerPosition takes the marker's number, which starts at 1 here, while text takes the
    // zero-based row; hence row + 1.
    for (int row = 0; row < 3; ++row)
        model->updateMarkerPosition(row + 1, cases[row].at);
    for (int row = 0; row < 3; ++row)
        EXPECT_EQ(text(row, MarkersModel::PelengRole), cases[row].bearing) << row;
    // Row 1 lies due east, so its reverse bearing is near 270°. The pattern checks the form alone:
    // one to three digits, a point, two decimals and the degree sign.
    const QRegularExpression form(R"(^\d{1,3}\.\d\d°$)");
    EXPECT_TRUE(form.match(text(1, MarkersModel::ReversePelengRole)).hasMatch());
}

TEST_F(Markers, NewMarkersTakeTheSmallestFreeNumberUpToFour)
{
    start({1, 2, 4});
    ownShipAt(54.3, 3.0);
    // Numbers 1, 2 and 4 are taken, so the new marker becomes 3 and its row goes between 2 and 4
    // rather than to the end.
    model->createMarker(QGeoCoordinate(54.5, 3.1));
    EXPECT_EQ(numbers(), std::vector<int>({1, 2, 3, 4}));
    EXPECT_EQ(database->markers().size(), 4u);
    EXPECT_EQ(layer("main")->markers.size(), 4u);
    // The new marker is measured at once from the last known own ship position, without waiting
    // for another fix.
    EXPECT_GT(model->markers()[2].distance, 0.0);
    env.logger->clear();
    model->createMarker(QGeoCoordinate(54.5, 3.2));  // a fifth: nothing, silently
    EXPECT_EQ(model->rowCount(), 4);
    EXPECT_TRUE(env.logger->lines().empty());
    // deleteMarker goes by number, unlike btnMarkerDeleteClicked, which goes by row. An unknown
    // number leaves the rows alone.
    model->deleteMarker(1);
    model->deleteMarker(7);  // no such marker
    EXPECT_EQ(numbers(), std::vector<int>({2, 3, 4}));
    EXPECT_EQ(layer("overview")->markers.size(), 3u);
    // Number 1 is free again, so it is reused and its row returns to the front.
    model->createMarker(QGeoCoordinate(54.5, 3.3));
    EXPECT_EQ(numbers(), std::vector<int>({1, 2, 3, 4}));

    // A refused insert changes nothing, on the chart neither.
    model->deleteMarker(4);
    database->setFailing("insertMarker", true);
    const size_t drawn = layer("main")->markers.size();
    model->createMarker(QGeoCoordinate(54.5, 3.3));
    EXPECT_TRUE(env.logged("Inserting marker error", 4));
    EXPECT_EQ(numbers(), std::vector<int>({1, 2, 3}));
    EXPECT_EQ(layer("main")->markers.size(), drawn);
}

TEST_F(Markers, RowsAreDeletedOnlyWhenTheDatabaseDeletes)
{
    start({1, 2});
    // With two rows the valid ones are 0 and 1; -1 and 2 are the nearest values outside at either
    // end.
    for (int row : {-1, 2}) {
        env.logger->clear();
        model->btnMarkerDeleteClicked(row);
        EXPECT_TRUE(env.logged("row is larger than markers size", 4)) << row;
        model->markerCenterMap(row);
        EXPECT_TRUE(env.logged("row is larger than markers size", 4)) << row;
    }
    // The same click is made twice, first refused and then accepted, so the database's answer
    // alone decides whether the row goes.
    database->setFailing("removeMarker", true);
    model->btnMarkerDeleteClicked(0);
    EXPECT_EQ(numbers(), std::vector<int>({1, 2}));
    database->setFailing("removeMarker", false);
    model->btnMarkerDeleteClicked(0);
    EXPECT_EQ(numbers(), std::vector<int>({2}));
    EXPECT_EQ(database->markers().size(), 1u);
}

TEST_F(Markers, ADragMovesTheMarkerBeforeTheDatabaseAnswers)
{
    start({1});
    ownShipAt(54.3, 3.0);
    // Copied before the drag, so that the layer can be compared with what it showed earlier.
    const std::vector<Marker> drawn = layer("main")->markers;
    database->setFailing("updateMarker", true);
    model->updateMarkerPosition(1, QGeoCoordinate(54.6, 3.2));
    EXPECT_EQ(model->markers()[0].position, QGeoCoordinate(54.6, 3.2));
    // From 54.3 to 54.6 is 18 miles north, and 0.2° of longitude at this latitude is about 7 miles
    // east. Together that is roughly 19.3, inside the allowed band.
    EXPECT_NEAR(model->markers()[0].distance, 18.9, 0.5);  // measured again
    // The refused update leaves the stored position at 54.41 although the model already shows
    // 54.6.
    EXPECT_EQ(database->markers()[0].position, QGeoCoordinate(54.41, 3.0));
    // The dragging tool moves the drawing itself.
    EXPECT_EQ(layer("main")->markers[0].position, drawn[0].position);
    model->updateMarkerPosition(3, QGeoCoordinate(54.6, 3.2));  // no such marker
    EXPECT_EQ(model->rowCount(), 1);
}

TEST_F(Markers, CoordinateTexts)
{
    start({1});
    const struct
    {
        const char* text;
        bool latitude;
        double expected;  // NaN: nothing changes
    } cases[] = {
        {"95°00.000'N", true, 90.0},    {"59°30.000'S", true, -59.5},
        {"10°75.000'N", true, qQNaN()},  // minutes of 60 or more
        {"10°60.000'N", true, qQNaN()}, {"1000.000'N", true, qQNaN()},  // no degree sign
        {"ab°cd.efg'N", true, qQNaN()}, {"", true, qQNaN()},
        {"003°30.000'W", false, -3.5},  {"190°00.000'E", false, 180.0},
    };
    for (const auto& c : cases) {
        // The cases share one marker and are not reset, so a rejected text is compared with
        // whatever the case before it left.
        const Marker before = model->markers()[0];
        if (c.latitude)
            model->setMarkerLatitude(0, QString::fromUtf8(c.text));
        else
            model->setMarkerLongitude(0, QString::fromUtf8(c.text));
        const QGeoCoordinate now = model->markers()[0].position;
        const QGeoCoordinate stored = database->markers()[0].position;
        if (std::isnan(c.expected)) {
            EXPECT_EQ(now, before.position) << c.text;
        } else {
            EXPECT_DOUBLE_EQ(c.latitude ? now.latitude() : now.longitude(), c.expected) << c.text;
            EXPECT_EQ(stored, now) << c.text;
        }
    }
    // The same value again makes no database call (a refusal would be logged); a row outside the
    // list changes nothing; a refusal keeps the old position.
    database->setFailing("updateMarker", true);
    env.logger->clear();
    model->setMarkerLatitude(0, QString::fromUtf8("59°30.000'S"));
    model->setMarkerLatitude(3, QString::fromUtf8("10°00.000'S"));
    EXPECT_TRUE(env.logger->lines().empty());
    // This latitude differs from the current -59.5, so the database is asked and refuses. Unlike a
    // drag, a typed coordinate is not shown until it has been stored.
    model->setMarkerLatitude(0, QString::fromUtf8("10°00.000'S"));
    EXPECT_DOUBLE_EQ(model->markers()[0].position.latitude(), -59.5);
    EXPECT_FALSE(env.logger->lines().empty());
}

TEST_F(Markers, TheChartCentresOnAMarkerAndANewOneGoesToItsCentre)
{
    start({1});
    ASSERT_TRUE(main->fakeScene()->setCenterLatLon(54.45, 2.95));
    // The new marker takes the chart's centre as its position, and becomes row 1 because number 1
    // is already used.
    model->placeMarkerInCenter();
    ASSERT_EQ(model->rowCount(), 2);
    EXPECT_NEAR(model->markers()[1].position.latitude(), 54.45, 1e-9);
    EXPECT_NEAR(model->markers()[1].position.longitude(), 2.95, 1e-9);
    model->markerCenterMap(0);
    QGeoCoordinate centre;
    ASSERT_TRUE(main->fakeScene()->getCenter(centre));
    EXPECT_NEAR(centre.latitude(), 54.41, 1e-9);
    main->fakeScene()->setFailing("getCenter", true);
    model->placeMarkerInCenter();
    EXPECT_TRUE(env.logged("failed to get coordinates", 4));
    main->fakeScene()->setFailing("setCenter", true);
    model->markerCenterMap(0);
    EXPECT_TRUE(env.logged("setGeoCentr error", 4));

    // Setting true twice signals once, and clearing the replace button, which was not pressed,
    // neither signals here nor releases the place button.
    QSignalSpy place(model, &MarkersModel::btnPlacePressedChanged);
    model->setBtnPlacePressed(true);
    model->setBtnPlacePressed(true);
    model->setBtnReplacePressed(false);
    EXPECT_EQ(place.count(), 1);
    EXPECT_TRUE(model->btnPlacePressed());
}

TEST(MarkersStart, AFailedReadKeepsWhatItGaveAndNoDatabaseIsLogged)
{
    testsupport::HostEnv env;
    auto database = std::make_shared<sim::RefusingMarkersDatabase>();
    for (int index : {1, 2, 3})
        database->insertMarker({index, QGeoCoordinate(54.4, 3.0), 0, 0, 0});
    // The read gives two of the three markers and then fails; the model keeps those two rows and
    // logs the error.
    database->setFailing("getAllMarkers", true, 2);
    env.app->setMarkersDatabase(database);
    MarkersModel partly;
    EXPECT_EQ(partly.rowCount(), 2);
    EXPECT_TRUE(env.logged("Getting all markers error"));
    env.app->setMarkersDatabase(std::weak_ptr<IMarkersDatabase>());
    MarkersModel none;
    EXPECT_EQ(none.rowCount(), 0);
    EXPECT_TRUE(env.logged("markersDB is nullptr"));
    // With no database to store it in, a new marker is not added to the rows either.
    none.createMarker(QGeoCoordinate(54.4, 3.0));
    EXPECT_EQ(none.rowCount(), 0);
}

}  // namespace

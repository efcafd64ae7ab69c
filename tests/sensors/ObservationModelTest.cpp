// The manual position fix from lines of position over a started chart window: the table, its
// devices, the marks picked on the chart, the fix through the engine's calculator, its advance
// as the manual position, the mark cleanup and the logbook record.
#include <gtest/gtest.h>

#include <QSignalSpy>

#include <cmath>

#include "FakeChartObjects.h"
#include "FakeLayers.h"
#include "FakeLogBook.h"
#include "FakeSensorManager.h"
#include "chart/ChartFixture.h"
#include "chart/StateType.h"
#include "common/HostFixture.h"
#include "core/utils/EcsUtils.h"
#include "gui/GuiBase.h"
#include "plugin/Gui.h"
#include "sensors/ObservationModel.h"
#include "sensors/OwnShip.h"
#include "sensors/SensorsListModel.h"
#include "settings/ChartSettings.h"
#include "settings/Settings.h"
#include "targets/RadarSensorSettingsModel.h"
#include "common/TestSupport.h"

// Runs the real ObservationModel against a fake sensor manager, logbook, chart layer and engine
// calculator. The fixture brings up a chart window, fills the device list and gives the model a
// settable clock; tests then add marks as rows, give each row a device, bearing, distance and
// time, and call calculate(). A successful fix is kept in the model's observation, from which
// apply() sets the manual position and saveToLogbook() writes a record. Row times and the clock
// are in seconds, logbook times in milliseconds, hence the factors of 1000.
ECS_STARTS_THREADS;

namespace {

using namespace korvel::ecs::gui;
using korvel::sensors::SensorType;
using Roles = ObservationModel::Roles;

// The value the logbook record holds for a quantity that was not computed. It is the smallest
// positive normal double, so unlike NaN it equals itself and can be checked with EXPECT_EQ.
constexpr double kNotComputed = 2.2250738585072014e-308;
constexpr qint64 kFixTime = 1900000000;  // s

// Members are destroyed in reverse order, so the model goes before the fakes and the chart
// environment it works with. The raw pointers are looked up in the environment during SetUp and
// are not owned here.
struct Fixing : ::testing::Test
{
    charttest::ChartEnv env;
    std::shared_ptr<sim::FakeSensorManager> sensors = std::make_shared<sim::FakeSensorManager>();
    std::shared_ptr<sim::FakeLogBook> logBook = std::make_shared<sim::FakeLogBook>();
    sim::SceneFBO* main = nullptr;
    sim::FakeObservationLayer* layer = nullptr;
    RadarSensorSettingsModel* radars = nullptr;
    std::unique_ptr<ObservationModel> model;
    qint64 clock = kFixTime;

    // A failed ASSERT here keeps the test body from running, so the tests use main, layer, radars
    // and model without checking them again.
    void SetUp() override
    {
        env.app->setSensorManager(sensors);
        env.app->setLogBook(logBook);
        ASSERT_TRUE(env.load());
        // No scene survey: neither its timer nor own ship's fixes start one.
        env.window->stopSceneInfoCollection();
        env.startUp();
        main = env.item("main");
        ASSERT_TRUE(main);
        layer = dynamic_cast<sim::FakeObservationLayer*>(main->fakeScene()->layer(CLT_Observation));
        radars = env.app->GetGui()->viewModel<RadarSensorSettingsModel>("RadarSensorSettingsModel");
        ASSERT_TRUE(layer && radars);
        // The current radar 1 and two peloruses, one switched off.
        auto pelorus = testsupport::sensor("p1", SensorType::Pelorus);
        pelorus.posX = 2.0f;
        pelorus.posY = 1.5f;
        // Besides p1, each entry has a reason to be left out of the device list: p2 is switched
        // off, the next has an empty id and g1 is a position sensor. The devices become 0 for the
        // empty entry, 1 for the radar and 2 for p1, and these indexes are what SensorRole takes.
        sensors->setConfigs({pelorus, testsupport::sensor("p2", SensorType::Pelorus, false),
                             testsupport::sensor("", SensorType::Pelorus),
                             testsupport::sensor("g1", SensorType::Position)});
        sensorsList()->readSensors();
        setRadar(1, 3.5, -1.0, "Radar S");
        model = std::make_unique<ObservationModel>();
        // The lambda reads the fixture's clock at each call, so a test moves the model's time just
        // by assigning to clock.
        model->setClock([this] { return clock; });
        ASSERT_TRUE(model->initialize());
        // Drops what start-up logged, so that later checks of the log see messages from the test
        // itself.
        env.logger->clear();
    }

    SensorsListModel* sensorsList() const { return qobject_cast<Gui*>(env.app->GetGui())->sensorsListModel(); }
    // Builds a fresh settings map with one radar in it and makes that radar current. Keys 1020 and
    // 1021 carry its x and y on board and 1025 its name; passing another index therefore replaces
    // the current radar rather than adding a second device.
    void setRadar(int index, double x, double y, const QString& name)
    {
        RadarSensorSettingsModel::SettingsMap map;
        map[RadarSensorSettingsModel::kGlobalEntry]
           [RadarSensorSettingsModel::key(RadarSensorSettingsModel::RadarCurrentId)] = index;
        map[index][RadarSensorSettingsModel::key(1020)] = x;
        map[index][RadarSensorSettingsModel::key(1021)] = y;
        map[index][RadarSensorSettingsModel::key(1025)] = name;
        radars->setSettingsMap(map);
    }
    korvel::ecs::vessel::OwnShip* ownShip() const { return env.app->GetOwnShip(); }
    QModelIndex row(int r) const { return model->index(r, 0); }

    // A row on a mark at (lat, lon) through the cursor entry of a pick there.
    void addRow(double lat, double lon, const QString& name)
    {
        model->setObjectInfo(QGeoCoordinate(lat, lon), {});
        model->chooseObjectUnderCursor(0);
        model->setData(row(model->rowCount() - 1), name, Roles::NameRole);
    }
    // Where `ship` is seen from the mark: the bearing from the mark and the distance to it.
    void measure(int r, const QGeoCoordinate& mark, const QGeoCoordinate& ship, int device, qint64 time)
    {
        double distance = 0, azimuth = 0, back = 0;
        ASSERT_TRUE(env.sdk->inverseGreatCircle(distance, azimuth, back, mark.latitude(), mark.longitude(),
                                                ship.latitude(), ship.longitude()));
        ASSERT_TRUE(model->setData(row(r), device, Roles::SensorRole));
        ASSERT_TRUE(model->setData(row(r), azimuth, Roles::BearingRole));
        ASSERT_TRUE(model->setData(row(r), distance, Roles::DistRole));
        ASSERT_TRUE(model->setData(row(r), time, Roles::TimeRole));
    }
    // Two marks measured from the ship at 54.45 N 3.00 E with the radar and the pelorus.
    const QGeoCoordinate ship{54.45, 3.0};
    // The type selects what each line uses: 0 the bearing, 1 the distance, 2 both. Both values are
    // filled in regardless, so one table serves all three. Row 0 is the radar's line and row 1 the
    // pelorus's, 30 s later; the fix takes the time of the last row, kFixTime - 30.
    void twoLines(int type = 0)
    {
        model->setCalculationType(type);
        const QGeoCoordinate a(54.50, 2.95), b(54.42, 3.08);
        addRow(a.latitude(), a.longitude(), "Tower");
        addRow(b.latitude(), b.longitude(), "Light");
        measure(0, a, ship, 1, kFixTime - 60);
        measure(1, b, ship, 2, kFixTime - 30);
    }
    // Returns a copy made under the layer's mutex, so a test can inspect the marks after the lock
    // is released.
    std::vector<ObservationPoint> marks() const
    {
        std::lock_guard<std::mutex> lock(layer->mutex);
        return layer->points;
    }
    size_t shownLops() const
    {
        std::lock_guard<std::mutex> lock(layer->mutex);
        return layer->lops.size();
    }
    // Records pile up over a test, so callers that save more than once look at back() for the
    // newest.
    std::vector<LogRecordManualObservation> written() const
    {
        std::vector<LogRecordManualObservation> records;
        uint64_t out = 0;
        logBook->getObservations(0, INT64_MAX, 0, 1, records, out);
        return records;
    }
};

TEST_F(Fixing, DevicesAreTheCurrentRadarAndTheActivePeloruses)
{
    // Entry 0 is the empty choice, meaning no device, so real devices start at index 1.
    EXPECT_EQ(model->getAvalDevices(), (QStringList{"", "Radar S", "name-p1"}));
    ASSERT_EQ(model->devices().size(), 3u);
    EXPECT_TRUE(model->devices()[1].isRadar);
    EXPECT_EQ(model->devices()[1].id, "1");
    EXPECT_DOUBLE_EQ(model->devices()[1].x, 3.5);
    EXPECT_DOUBLE_EQ(model->devices()[2].y, 1.5);
    EXPECT_EQ(model->cleanupTimer()->interval(), 60000);
    EXPECT_TRUE(model->cleanupTimer()->isActive());

    // A chosen device is forgotten when the radar or the sensor list changes.
    twoLines();
    EXPECT_EQ(model->data(row(0), Roles::SensorRole).toInt(), 1);
    EXPECT_EQ(model->data(row(1), Roles::SensorRole).toInt(), 2);
    QSignalSpy devices(model.get(), &ObservationModel::devicesListChanged);
    // Changing the radar drops the chosen device in both rows, even in row 1, whose pelorus is
    // still in the list at the same index. Such a row has sensor 0 and kind -1 until a device is
    // chosen again.
    setRadar(2, 1.0, 1.0, "Radar X");
    EXPECT_EQ(devices.count(), 1);
    EXPECT_EQ(model->getAvalDevices(), (QStringList{"", "Radar X", "name-p1"}));
    EXPECT_EQ(model->data(row(0), Roles::SensorRole).toInt(), 0);
    EXPECT_EQ(model->observation().lops[1].kind, -1);
    EXPECT_EQ(model->calculate(), -1) << "a row without device is refused before the engine";
    EXPECT_EQ(env.sdk->fakePositionFixCalculator().callCount(), 0);

    // The model learns of the new configuration when the sensor list is read again. The spy counts
    // from its creation, so 2 means one more signal after the radar change.
    sensors->setConfigs({});
    sensorsList()->readSensors();
    EXPECT_EQ(devices.count(), 2);
    EXPECT_EQ(model->getAvalDevices(), (QStringList{"", "Radar X"}));
}

TEST_F(Fixing, RowsTakeValidEditsOnly)
{
    addRow(54.5, 3.0, "Tower");
    QSignalSpy changed(model.get(), &QAbstractItemModel::dataChanged);
    QSignalSpy info(model.get(), &ObservationModel::showInfo);

    // Seconds beyond 2038 stay whole, and the change covers every column of the row.
    const qint64 late = 4102444800;
    ASSERT_TRUE(model->setData(row(0), late, Roles::TimeRole));
    EXPECT_EQ(model->data(row(0), Roles::TimeRole).toLongLong(), late);
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed[0][0].toModelIndex().column(), 0);
    EXPECT_EQ(changed[0][1].toModelIndex().column(), ObservationModel::kColumns - 1);

    const QString lat = model->data(row(0), Roles::LatRole).toString();
    EXPECT_EQ(lat, "54°30.000'N");
    // Text is parsed to signed degrees: 54 + 31.5 / 60 = 54.525, and for the longitude below 3 +
    // 1.2 / 60 = 3.02, negative because it is west.
    EXPECT_TRUE(model->setData(row(0), "54°31.500'N", Roles::LatRole));
    EXPECT_NEAR(model->observation().lops[0].latitude, 54.525, 1e-9);
    EXPECT_TRUE(model->setData(row(0), "003°01.200'W", Roles::LonRole));
    EXPECT_NEAR(model->observation().lops[0].longitude, -3.02, 1e-9);

    struct Refused
    {
        int row;
        int role;
        QVariant value;
    };
    // One row exists, so rows 1 and -1 are out of range. The rest use row 0 with a role that
    // cannot be edited, text that is no latitude, a latitude offered as a longitude, or a device
    // index outside 0 to 2. The checks after the loop show that a refused edit leaves the old
    // values in place.
    const Refused refused[] = {{1, Roles::NameRole, "x"},    {-1, Roles::NameRole, "x"},
                               {0, Qt::DisplayRole, "x"},    {0, Roles::TimeRole + 1, 5},
                               {0, Roles::LatRole, "north"}, {0, Roles::LonRole, "54°31.500'N"},
                               {0, Roles::SensorRole, 3},    {0, Roles::SensorRole, -1}};
    for (const auto& r : refused)
        EXPECT_FALSE(model->setData(model->index(r.row, 0), r.value, r.role)) << r.role << " " << r.row;
    EXPECT_NEAR(model->observation().lops[0].latitude, 54.525, 1e-9);
    EXPECT_EQ(model->data(row(0), Roles::NameRole).toString(), "Tower");
    EXPECT_FALSE(model->data(model->index(1, 0), Roles::NameRole).isValid());

    // A device whose position on board is not configured is named; the empty entry is not.
    setRadar(3, 0.0, 4.0, "Radar S");
    ASSERT_TRUE(model->setData(row(0), 1, Roles::SensorRole));
    ASSERT_EQ(info.count(), 1);
    EXPECT_EQ(info[0][0].toString(), "Check that the sensor is configured correctly"
                                     "Radar S");
    ASSERT_TRUE(model->setData(row(0), 0, Roles::SensorRole));
    EXPECT_EQ(info.count(), 1);
    EXPECT_EQ(model->data(row(0), Roles::SensorRole).toInt(), 0);
    EXPECT_TRUE(model->observation().lops[0].sensorId.isEmpty());
    // Editing a row updates its line on the chart layer, so after all these edits there is still
    // one.
    EXPECT_EQ(shownLops(), 1u);
}

TEST_F(Fixing, PickedMarksNeedAPositionANameAndACell)
{
    auto cell = std::make_shared<sim::FakeChartCell>();
    cell->name = "TE5OBS01";
    cell->attributes.setValue(CA_IssueDate, qulonglong(1700000000000));
    cell->attributes.setValue(CA_UpdateNumber, 4u);
    // Text that cannot be read as a number ends up as 0 in the row's cell information, while the
    // other cell attributes are kept.
    cell->attributes.setValue(CA_UpdateDate, "not a date");
    const auto object = [&](bool named, bool placed, bool inCell) {
        auto o = std::make_shared<sim::FakeChartObject>();
        if (named)
            o->attributes.setValue(OBJNAM, "Kirk spire");
        if (placed) {
            o->geometry.type = sim::FeatureGeometry::Point;
            // Points are stored as x, y, that is longitude first: this is 54.4 N 3.1 E, listed
            // below as 54°24.000'N and 003°06.000'E.
            o->geometry.parts = {{QPointF(3.1, 54.4)}};
        }
        if (inCell)
            o->cell = cell;
        return o;
    };
    const auto good = object(true, true, true);

    // Viewing is entered first so that there is a state to go back to: selecting switches the
    // window to LOP, and delivering the picked objects ends selecting and restores Viewing.
    ASSERT_TRUE(env.window->activateState(StateType::Viewing));
    model->setIsObjectSelectingMode(true);
    EXPECT_EQ(env.window->getCurrentStateType(), StateType::LOP);
    QSignalSpy listed(model.get(), &ObservationModel::objectsUnderCursorChanged);
    // Just one of the five objects is complete. The others lack a name, a position or a cell, or
    // are null, and are dropped from the list without shifting the cursor entry from index 0.
    model->setObjectInfo(QGeoCoordinate(54.5, 3.0), {object(false, true, true), good, object(true, false, true),
                                                     object(true, true, false), nullptr});
    EXPECT_FALSE(model->isObjectSelectingMode());
    EXPECT_EQ(env.window->getCurrentStateType(), StateType::Viewing);
    EXPECT_EQ(listed.count(), 1);
    EXPECT_EQ(model->getObjectsUnderCursor(),
              (QStringList{"Cursor;54°30.000'N;003°00.000'E", "Kirk spire;54°24.000'N;003°06.000'E"}));

    // The list holds entries 0 and 1, so 2 and -1 are out of range and must add no row.
    model->chooseObjectUnderCursor(2);
    model->chooseObjectUnderCursor(-1);
    EXPECT_EQ(model->rowCount(), 0);
    model->chooseObjectUnderCursor(1);
    ASSERT_EQ(model->rowCount(), 1);
    // This refers to an element of the model's observation, so it must not be read once
    // removeLop(0) has run.
    const LopPoint& lop = model->observation().lops[0];
    EXPECT_EQ(lop.name, "Kirk spire");
    EXPECT_DOUBLE_EQ(lop.latitude, 54.4);
    EXPECT_EQ(lop.encInfo, "name:TE5OBS01;issue_date:1700000000000;last_update_number:4;last_update_date:0");
    // A picked mark has no measurement yet. NaN marks the missing bearing and distance, since 0
    // would be a valid bearing.
    EXPECT_TRUE(std::isnan(lop.bearing) && std::isnan(lop.distance));
    EXPECT_EQ(lop.kind, -1);
    EXPECT_EQ(shownLops(), 1u);

    model->centerMapOnLop(0);
    EXPECT_NEAR(charttest::sceneCentre(main).latitude(), 54.4, 1e-6);
    // Row 3 does not exist and the call has to be harmless. Removing row 0 then takes the line off
    // the chart layer as well.
    model->removeLop(3);
    model->removeLop(0);
    EXPECT_EQ(model->rowCount(), 0);
    EXPECT_EQ(shownLops(), 0u);
}

TEST_F(Fixing, TheFixNeedsDevicesTimesAndTheCalculator)
{
    EXPECT_EQ(model->getCalculatedCoords(), "N/D;N/D");
    twoLines();
    // A time of 0 counts as missing. The model's own refusals are negative: -1 for a missing
    // device, -2 for a missing time, -3 for no calculator; positive codes belong to the engine.
    ASSERT_TRUE(model->setData(row(1), 0, Roles::TimeRole));
    EXPECT_EQ(model->calculate(), -2);
    // Restores a valid time, so that the missing calculator is the one reason left for the next
    // refusal.
    ASSERT_TRUE(model->setData(row(1), kFixTime, Roles::TimeRole));

    env.sdk->setPositionFixCalculatorPresent(false);
    EXPECT_EQ(model->calculate(), -3);
    env.sdk->setPositionFixCalculatorPresent(true);

    // The engine's refusals come back as they are, and leave the observation as it was.
    for (int code : {1, 2, 3, 4}) {
        env.sdk->fakePositionFixCalculator().setScriptedResult(code);
        EXPECT_EQ(model->calculate(), code);
    }
    env.sdk->fakePositionFixCalculator().setScriptedResult(std::nullopt);
    EXPECT_FALSE(model->isCalculated());
    EXPECT_TRUE(std::isnan(model->observation().fixLatitude));
    EXPECT_TRUE(marks().empty());
}

TEST_F(Fixing, AFixTakesTheLoggedPositionAndOwnShipAndMarksTheChart)
{
    // The track around the fix time: one record inside the five seconds before it.
    LogRecordTrack before, inside;
    // The fix is at kFixTime - 30, so this record is 6 s old and the next one 2 s old. The
    // position 10, 10 is far away on purpose: it would show at once if the older record were
    // taken.
    before.time = (kFixTime - 30) * 1000 - 6000;
    before.lat = 10.0;
    before.lon = 10.0;
    inside.time = (kFixTime - 30) * 1000 - 2000;
    inside.lat = 54.451;
    inside.lon = 3.002;
    ASSERT_TRUE(logBook->seed(std::vector<LogRecordTrack>{before, inside}));
    ownShip()->setCog(90.0);
    ownShip()->setSog(12.0);

    twoLines(0);
    QSignalSpy calculated(model.get(), &ObservationModel::isCalculatedChanged);
    ASSERT_EQ(model->calculate(), 0);
    EXPECT_EQ(calculated.count(), 1);
    EXPECT_TRUE(model->isCalculated());
    const Observation& o = model->observation();
    EXPECT_EQ(o.time, kFixTime - 30);
    EXPECT_NEAR(o.fixLatitude, ship.latitude(), 1e-5);
    EXPECT_NEAR(o.fixLongitude, ship.longitude(), 1e-5);
    // The observation keeps two positions: fixLatitude and fixLongitude are computed from the
    // lines, while latitude and longitude come from the logged track, here 0.001 degrees north of
    // the ship.
    EXPECT_DOUBLE_EQ(o.latitude, 54.451);
    EXPECT_DOUBLE_EQ(o.longitude, 3.002);
    EXPECT_EQ(o.modeIndicator, std::optional<int32_t>('0'));
    EXPECT_FALSE(o.hdop) << "HDOP not received";
    EXPECT_EQ(o.cog, std::optional<double>(90.0));
    EXPECT_FALSE(o.stw);
    const QStringList coords = model->getCalculatedCoords().split(';');
    ASSERT_EQ(coords.size(), 2);
    double shownLat = 0, shownLon = 1;
    ASSERT_TRUE(ecsUtils::parseLatitude(coords[0], shownLat) && ecsUtils::parseLongitude(coords[1], shownLon));
    // The tolerance is wider than for the raw fix because the coordinates have passed through text
    // rounded to thousandths of a minute.
    EXPECT_NEAR(shownLat, ship.latitude(), 1e-4);
    EXPECT_NEAR(shownLon, ship.longitude(), 1e-4);

    const auto shown = marks();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].source, "GNSS");
    EXPECT_EQ(shown[0].kind, 50) << "radar and pelorus";
    EXPECT_EQ(shown[0].time, kFixTime - 30);
    EXPECT_NEAR(shown[0].fix.latitude(), ship.latitude(), 1e-5);

    // The correction from own ship's position; none when the geodesy fails.
    ownShip()->SetPosition(54.45, 3.01, 0.0f, 0.0f, 0.0, 0.0);
    const QVector<double> correction = model->getCorrection();
    ASSERT_EQ(correction.size(), 2);
    EXPECT_NEAR(correction[0], 270.0, 0.1);
    EXPECT_NEAR(correction[1], 0.35, 0.01);
    env.sdk->setGeodesyFailing("inverseGreatCircle", true);
    EXPECT_TRUE(model->getCorrection().isEmpty());
}

TEST_F(Fixing, TheMarkTellsWhereThePositionCameFrom)
{
    sensors->setActiveSensorId(SensorType::Position, korvel::sensors::SensorDatatype::GnssLatLon, "s1");
    struct Case
    {
        std::string activeName;
        int firstDevice;
        int secondDevice;
        const char* source;
        int kind;
    };
    // An active position sensor named DR, EP or MAN gives the mark the source DR, and GPS gives
    // GNSS. The kind follows the devices used: 5 for two radar lines, 3 for two pelorus lines, 50
    // for a mix in either order.
    const Case cases[] = {
        {"DR", 1, 1, "DR", 5}, {"EP", 2, 2, "DR", 3}, {"MAN", 1, 2, "DR", 50}, {"GPS", 2, 1, "GNSS", 50}};
    for (const auto& c : cases) {
        auto active = testsupport::sensor("s1", SensorType::Position);
        active.name = c.activeName;
        auto pelorus = testsupport::sensor("p1", SensorType::Pelorus);
        pelorus.posX = pelorus.posY = 1.0f;
        sensors->setConfigs({pelorus, active});
        twoLines(2);
        // Replaces the devices set by twoLines(). The bearing and distance stay as measured, so
        // the lines still meet at the ship whichever device is named.
        ASSERT_TRUE(model->setData(row(0), c.firstDevice, Roles::SensorRole));
        ASSERT_TRUE(model->setData(row(1), c.secondDevice, Roles::SensorRole));
        ASSERT_EQ(model->calculate(), 0) << c.activeName;
        const auto shown = marks();
        ASSERT_EQ(shown.size(), 1u) << "the mark of the fix before is asked away first";
        EXPECT_EQ(shown.back().source, c.source) << c.activeName;
        EXPECT_EQ(shown.back().kind, c.kind) << c.activeName;
        // Empties the table, so that the next pass again fills rows 0 and 1.
        model->reset();
    }
}

TEST_F(Fixing, ApplyAdvancesTheFixAndRefusesWhatIsNotFinite)
{
    twoLines();
    ASSERT_EQ(model->calculate(), 0);
    // Course and speed are set after the fix, so the advance has to use own ship's values at the
    // time of apply().
    ownShip()->setCog(90.0);
    ownShip()->setSog(6.0);
    // The elapsed time is 1800 s, and 6 knots for 0.5 h gives the 3.0 miles passed to
    // directGreatCircle below. The start is the computed fix, not own ship's position.
    clock = kFixTime - 30 + 1800;  // half an hour after the fix: three miles east

    ASSERT_TRUE(model->apply());
    const auto manual = sensors->getManualPosition();
    EXPECT_TRUE(manual.enabled);
    double lat = 0, lon = 0;
    ASSERT_TRUE(env.sdk->directGreatCircle(lat, lon, model->observation().fixLatitude,
                                           model->observation().fixLongitude, 90.0, 3.0));
    EXPECT_NEAR(manual.latitude, lat, 1e-9);
    EXPECT_NEAR(manual.longitude, lon, 1e-9);

    // A fix ahead of the clock is taken where it is.
    clock = kFixTime - 300;
    ASSERT_TRUE(model->apply());
    EXPECT_NEAR(sensors->getManualPosition().longitude, model->observation().fixLongitude, 1e-9);

    // Forgets the two successful calls, so the count of 0 at the end covers the refusals alone.
    // The clock is still before the fix: a speed or course that is NaN is refused even when there
    // is nothing to advance.
    sensors->clearCalls();
    ownShip()->setSog(qQNaN());
    EXPECT_FALSE(model->apply());
    ownShip()->setSog(6.0);
    ownShip()->setCog(qQNaN());
    EXPECT_FALSE(model->apply());
    ownShip()->setCog(90.0);
    env.sdk->setGeodesyFailing("directGreatCircle", true);
    EXPECT_FALSE(model->apply());
    EXPECT_EQ(sensors->callCount("setManualPosition"), 0u);
}

TEST_F(Fixing, StaleMarksGoAndTheOthersStay)
{
    // The age limit is own ship's past track length, 10800 s or three hours. It is asserted first,
    // so that a different setting fails here and not in the mark counts below.
    const qint64 length = 10800;
    ASSERT_EQ(env.app->GetSettings()
                  ->chartSettings()
                  ->getSetting(korvel::ecs::settings::ChartSettings::OWNSHIP_PAST_TRACK_LENGTH)
                  .toInt(),
              length);
    // Stale marks on both sides of one that stays, and one exactly as old as the track.
    const qint64 ages[] = {length + 1, length, length + 500, 20};
    for (qint64 age : ages) {
        ObservationPoint p;
        p.time = clock - age;
        layer->addObservationPoint(p);
    }
    model->removeStaleMarks();
    const auto left = marks();
    ASSERT_EQ(left.size(), 2u);
    EXPECT_EQ(left[0].time, clock - length);
    EXPECT_EQ(left[1].time, clock - 20);
}

TEST_F(Fixing, TheLogbookRecordCarriesEveryLine)
{
    struct Case
    {
        int type;
        int32_t lineType;
        bool bearing;
        bool distance;
    };
    const Case cases[] = {{0, 'B', true, false}, {1, 'D', false, true}, {2, 'A', true, true}};
    for (const auto& c : cases) {
        twoLines(c.type);
        // Row 0 becomes the latest in time while row 1 remains last in the table, which tells
        // apart the two readings of "last": the record takes the time by position.
        ASSERT_TRUE(model->setData(row(0), kFixTime, Roles::TimeRole));  // later than the last row
        ASSERT_EQ(model->calculate(), 0);
        ASSERT_TRUE(model->saveToLogbook(c.type == 2));
        const auto records = written();
        ASSERT_FALSE(records.empty());
        const auto& r = records.back();
        EXPECT_EQ(r.time, (kFixTime - 30) * 1000) << "the last row's time";
        EXPECT_EQ(r.applied, c.type == 2);
        if (c.type != 1) {  // two circles cross twice
            EXPECT_NEAR(r.observedLat, ship.latitude(), 1e-4);
        }
        // No track was seeded, so there is nothing to compare the fix with and both discrepancy
        // fields hold the marker value.
        EXPECT_EQ(r.misclosureDistance, kNotComputed) << "no logged position";
        EXPECT_EQ(r.misclosureBearing, kNotComputed);
        EXPECT_EQ(r.modeIndicator, std::optional<int32_t>('0'));
        ASSERT_EQ(r.lops.size(), 2u);
        const auto& line = r.lops[1];
        EXPECT_EQ(line.type, c.lineType);
        // A line stores the quantity its type uses and the marker for the other, although the row
        // holds both: type 0 leaves out the distance, type 1 the bearing, type 2 neither.
        EXPECT_EQ(line.bearing == kNotComputed, !c.bearing) << c.type;
        EXPECT_EQ(line.distance == kNotComputed, !c.distance) << c.type;
        EXPECT_EQ(line.sensorName, "name-p1");
        EXPECT_EQ(line.mark, "Light");
        EXPECT_EQ(line.time, (kFixTime - 30) * 1000);
        EXPECT_DOUBLE_EQ(line.markLat, 54.42);
        model->reset();
    }
}

TEST_F(Fixing, TheDiscrepancyNeedsALoggedPosition)
{
    LogRecordTrack logged;
    // A record at exactly the fix time counts as the logged position.
    logged.time = (kFixTime - 30) * 1000;
    logged.lat = 54.46;
    logged.lon = 3.0;
    ASSERT_TRUE(logBook->seed(std::vector<LogRecordTrack>{logged}));
    twoLines();
    ASSERT_EQ(model->calculate(), 0);
    ASSERT_TRUE(model->saveToLogbook(false));
    // Copied by value, because the vector returned by written() is gone at the end of this
    // statement.
    const auto r = written().back();
    // The discrepancy runs from the logged position to the fix: 54.46 to 54.45 is 0.01 degrees of
    // latitude, 0.6 nautical miles due south.
    EXPECT_NEAR(r.misclosureDistance, 0.6, 0.01);
    EXPECT_NEAR(r.misclosureBearing, 180.0, 0.1);
    EXPECT_DOUBLE_EQ(r.lat, 54.46);
}

TEST_F(Fixing, SavingRefusesWhatItCannotWrite)
{
    EXPECT_FALSE(model->saveToLogbook(false)) << "an empty table";
    EXPECT_EQ(logBook->count(11), 0);
    EXPECT_TRUE(env.logged("no lines of position to write", 4));

    twoLines();
    ASSERT_EQ(model->calculate(), 0);
    logBook->setObservationWriteResult(false);
    EXPECT_FALSE(model->saveToLogbook(true));
    EXPECT_TRUE(env.logged("failed to write LogRecordManualObservation", 4));
    logBook->setObservationWriteResult(true);

    // The logbook and the SDK are taken away one at a time, the first being put back before the
    // second goes, so each refusal logs its own cause.
    env.app->setLogBook({});
    EXPECT_FALSE(model->saveToLogbook(true));
    EXPECT_TRUE(env.logged("logbook is nullptr", 4));
    env.app->setLogBook(logBook);
    env.app->setSdkManager({});
    EXPECT_FALSE(model->saveToLogbook(true));
    EXPECT_TRUE(env.logged("sdk is nullptr", 4));
    env.app->setSdkManager(env.sdk);
    // The count is still 0 after the failed write and the refusals, so no partial record was left
    // behind.
    EXPECT_EQ(logBook->count(11), 0);
}

TEST_F(Fixing, ResetClearsTheObservationButKeepsTheDevices)
{
    twoLines(1);
    ASSERT_EQ(model->calculate(), 0);
    // Created after twoLines(1) has set the type, so the spy sees the one change made by reset(),
    // from 1 to -1.
    QSignalSpy type(model.get(), &ObservationModel::calculationTypeChanged);
    EXPECT_TRUE(model->reset());
    EXPECT_EQ(model->rowCount(), 0);
    EXPECT_FALSE(model->isCalculated());
    EXPECT_EQ(model->calculationType(), -1);
    EXPECT_EQ(type.count(), 1);
    EXPECT_TRUE(model->getObjectsUnderCursor().isEmpty());
    EXPECT_EQ(model->getCalculatedCoords(), "N/D;N/D");
    EXPECT_EQ(model->getAvalDevices().size(), 3);
    EXPECT_EQ(shownLops(), 0u);
}

}  // namespace

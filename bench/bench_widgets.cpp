// The information widgets on the GUI thread. Budget: 50 µs per datum.
// - BM_NavigationWidgetSecond: one second of a bridge's sensor load through the navigation
//   model's intake (GNSS 10 Hz with 5 data types, heading 20 Hz, rate of turn 10 Hz, depth 2 Hz,
//   speed through water and wind 1 Hz), source names from the sensor manager stand-in;
//   "per_datum" and the row signals per second of that load.
// - BM_WindController: heading and wind at 10 Hz each through the wind controller; "per_update"
//   and windInfoChanged per second of that load.
// - BM_WindRosePaint: one paint of the wind rose at 300 x 300 px.
#include <benchmark/benchmark.h>

#include <QImage>
#include <QPainter>

#include <memory>
#include <vector>

#include "common/HostFixture.h"
#include "korvel/sensors/SensorData.h"
#include "sensors/OwnShip.h"
#include "sensors/Sensors.h"
#include "widgets/NavigationWidgetModel.h"
#include "widgets/WindModelController.h"
#include "widgets/WindPaintedItem.h"
#include "widgets/WindQmlModel.h"

namespace {

using namespace korvel::sensors;
using korvel::ecs::gui::NavigationWidgetModel;
using korvel::ecs::gui::WindModelController;
using korvel::ecs::gui::WindPaintedItem;
using korvel::ecs::gui::WindQmlModel;

template<class T> SensorDataEvent datum(SensorDatatype type, const std::string& source)
{
    auto data = std::make_shared<T>();
    data->hasCrc = true;
    data->crcValid = true;
    SensorDataEvent event;
    event.dataType = type;
    event.data = data;
    event.source = source;
    return event;
}

// One second of data, in the order a bridge interleaves them.
std::vector<SensorDataEvent> bridgeSecond()
{
    std::vector<SensorDataEvent> second;
    for (int tick = 0; tick < 20; ++tick) {  // 50 ms steps
        auto heading = datum<CompassHeading>(SensorDatatype::CompassHeading, "gyro");
        static_cast<CompassHeading&>(*heading.data).modeIndicator = GnssModeIndicator::Autonomous;
        second.push_back(heading);
        if (tick % 2 == 0) {
            auto fix = datum<GnssLatLon>(SensorDatatype::GnssLatLon, "gps1");
            static_cast<GnssLatLon&>(*fix.data).modeIndicator = GnssModeIndicator::Differential;
            auto cogSog = datum<GnssCogSog>(SensorDatatype::GnssCogSog, "gps1");
            static_cast<GnssCogSog&>(*cogSog.data).modeIndicator = GnssModeIndicator::Differential;
            static_cast<GnssCogSog&>(*cogSog.data).valid = true;
            second.push_back(fix);
            second.push_back(cogSog);
            second.push_back(datum<GnssHdop>(SensorDatatype::GnssHdop, "gps1"));
            second.push_back(datum<GnssDeviation>(SensorDatatype::GnssDeviation, "gps1"));
            second.push_back(datum<GnssDatetime>(SensorDatatype::GnssDatetime, "gps1"));
            second.push_back(datum<RateOfTurn>(SensorDatatype::Rot, "gyro"));
        }
        if (tick % 10 == 0)
            second.push_back(datum<EchoDepth>(SensorDatatype::EchoDepth, "echo"));
        if (tick == 0) {
            second.push_back(datum<SpeedTroughWater>(SensorDatatype::Stw, "log"));
            second.push_back(datum<AnemometerData>(SensorDatatype::Anemometer, "wind"));
        }
    }
    return second;
}

void BM_NavigationWidgetSecond(benchmark::State& state)
{
    testsupport::HostEnv env;
    env.app->setSensorManager(env.sensorManager);
    env.sensorManager->setConfigs(
        {testsupport::sensor("gps1", SensorType::Position), testsupport::sensor("gyro", SensorType::Heading),
         testsupport::sensor("echo", SensorType::Echo), testsupport::sensor("log", SensorType::SpeedLog),
         testsupport::sensor("wind", SensorType::Weather)});
    NavigationWidgetModel model;
    // What the view does with each signal: takes its arguments.
    size_t told = 0;
    QObject::connect(&model, &NavigationWidgetModel::dataTypeDataChanged,
                     [&](auto, auto, const QString& text) { told += 1 + static_cast<size_t>(text.size() > 100); });
    QObject::connect(&model, &NavigationWidgetModel::dataTypeSensorChanged,
                     [&](auto, auto, const QString& text) { told += 1 + static_cast<size_t>(text.size() > 100); });
    const std::vector<SensorDataEvent> second = bridgeSecond();
    for (auto _ : state)
        for (const auto& event : second)
            model.onSensorDataReceived(event);
    const double data = static_cast<double>(second.size() * state.iterations());
    state.counters["data_per_second"] = static_cast<double>(second.size());
    state.counters["signals_per_second"] = static_cast<double>(told) / static_cast<double>(state.iterations());
    state.counters["per_datum"] = benchmark::Counter(data, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_NavigationWidgetSecond)->Unit(benchmark::kMicrosecond);

void BM_WindController(benchmark::State& state)
{
    testsupport::HostEnv env;
    env.initializeCore();
    auto* sensors = env.app->GetSensors();
    auto* ownShip = env.app->GetOwnShip();
    if (!sensors || !ownShip) {
        state.SkipWithError("no sensor intake or own ship");
        return;
    }
    WindQmlModel model;
    WindModelController controller(&model);
    controller.initialize();
    size_t shown = 0;
    QObject::connect(&model, &WindQmlModel::windInfoChanged, [&] { ++shown; });
    emit ownShip->stwChanged(11.7);
    auto wind = datum<AnemometerData>(SensorDatatype::Anemometer, "wind");
    auto& record = static_cast<AnemometerData&>(*wind.data);
    record.windType = WindType::Relative;
    record.speedUnit = 2;
    double heading = 77.0;
    // One tenth of a second: a heading and a wind datum.
    for (auto _ : state) {
        heading += 0.01;
        record.angle = static_cast<float>(heading / 2);
        record.speed = 14.0f;
        emit ownShip->hdgChanged(heading);
        emit sensors->sensorDataReceived(wind);
    }
    const double updates = static_cast<double>(2 * state.iterations());
    state.counters["windInfoChanged_per_second"] =
        static_cast<double>(shown) / static_cast<double>(state.iterations()) * 10;
    state.counters["per_update"] =
        benchmark::Counter(updates, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_WindController)->Unit(benchmark::kMicrosecond);

void BM_WindRosePaint(benchmark::State& state)
{
    WindPaintedItem item;
    item.setSize({300, 300});
    item.setNordAngle(283);
    QImage image(300, 300, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        image.fill(Qt::transparent);
        QPainter painter(&image);
        item.paint(&painter);
    }
}
BENCHMARK(BM_WindRosePaint)->Unit(benchmark::kMicrosecond);

}  // namespace

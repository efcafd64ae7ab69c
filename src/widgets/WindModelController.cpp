/*
 * Turns anemometer data into the wind shown by the QML model. Each sample is kept by its host wind
 * type, and updateData picks the sample that fits the displayed reference or computes the wind
 * from the relative one with the ship's heading and speed through water. A new sample, heading,
 * speed or reference repeats that choice. A timer drops the types that stopped arriving, after
 * which the list of references is rebuilt. Host numbers are used inside, the model's numbers only
 * towards the model.
 */
#include "widgets/WindModelController.h"

#include <QtGlobal>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>
#include <set>

#include "core/Lookup.h"
#include "core/utils/EcsUtils.h"
#include "sensors/OwnShip.h"
#include "sensors/Sensors.h"
#include "widgets/WindQmlModel.h"

namespace korvel::ecs::gui {

namespace {

using korvel::sensors::AnemometerData;

// Both conversions below answer with this for a number that the table does not have.
constexpr int kUnknown = WindQmlModel::WIND_UNKNOWN;

// Host wind type to the model's reference; the second true-referenced kind counts as true.
const std::pair<int, int> kWindTypes[] = {
    {0, WindQmlModel::WIND_TRUE},
    {1, WindQmlModel::WIND_TRUE},
    {2, WindQmlModel::WIND_RELATIVE},
    {3, WindQmlModel::WIND_THEORETICAL},
};

int toModelType(int hostType)
{
    for (const auto& [host, model] : kWindTypes)
        if (host == hostType)
            return model;
    return kUnknown;
}

// The first matching row wins, so the order of the table matters: WIND_TRUE gives host type 0, not
// 1, and updateData looks for type 1 itself when type 0 is absent.
int toHostType(int modelType)
{
    for (const auto& [host, model] : kWindTypes)
        if (model == modelType)
            return host;
    return kUnknown;
}

// A speed of 10 becomes 19.4 for unit 0 and 5.399 for unit 1; with other units it is taken as
// knots already.
double knots(const AnemometerData& data)
{
    const double speed = data.speed;
    switch (data.speedUnit) {
    case 0: return speed * 1.94;
    case 1: return speed * 0.5399;
    default: return speed;
    }
}

// A steady clock, because the age of the data must not jump when the system time is set.
quint64 steadyMs()
{
    using namespace std::chrono;
    return static_cast<quint64>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

}  // namespace

// Heading and speed start as NaN, meaning not yet known; calcRelativeWind computes nothing from
// them until both have arrived.
WindModelController::WindModelController(WindQmlModel* model, QObject* parent)
    : QObject(parent), m_model(model), m_heading(std::numeric_limits<double>::quiet_NaN()),
      m_stw(std::numeric_limits<double>::quiet_NaN()), m_clock(steadyMs)
{
    m_timer.setInterval(static_cast<int>(m_timeout));
}

void WindModelController::setTimeout(quint64 ms)
{
    m_timeout = ms;
    m_timer.setInterval(static_cast<int>(ms));
}

bool WindModelController::initialize()
{
    // A second call must not connect again, or each sample would be handled twice. Sensors and own
    // ship are looked up only in the first call, so they have to exist by then.
    if (m_initialized)
        return true;
    m_initialized = true;
    if (sensorsProc::Sensors* sensors = lookup::sensors(lookup::quiet)) {
        connect(sensors, &sensorsProc::Sensors::sensorDataReceived, this, &WindModelController::sensorDataReceived);
        connect(sensors, &sensorsProc::Sensors::sensorSwitched, this, &WindModelController::sensorSwitched);
    }
    if (vessel::OwnShip* ownShip = lookup::ownShip(lookup::quiet)) {
        connect(ownShip, &vessel::OwnShip::stwChanged, this, [this](double stw) {
            m_stw = stw;
            updateData();
        });
        connect(ownShip, &vessel::OwnShip::hdgChanged, this, [this](double heading) {
            m_heading = heading;
            updateData();
            if (std::isnan(heading) && m_model)
                m_model->setNordAngle(WindQmlModel::kNoAngle);
        });
    }
    connect(&m_timer, &QTimer::timeout, this, &WindModelController::timeout);
    if (m_model)
        connect(m_model, &WindQmlModel::displayWindTypeChanged, this,
                [this](WindQmlModel::WindTypes type) { displayWindTypeChanged(type); });
    return true;
}

void WindModelController::sensorDataReceived(korvel::sensors::SensorDataEvent event)
{
    if (event.dataType != korvel::sensors::SensorDatatype::Anemometer || !event.data)
        return;
    if (auto wind = std::dynamic_pointer_cast<AnemometerData>(event.data))
        updateWindData(wind);
}

void WindModelController::updateWindData(const std::shared_ptr<AnemometerData>& data)
{
    if (!data)
        return;
    const quint64 now = m_clock();
    const int type = static_cast<int>(data->windType);
    // Asked before the time is stored, otherwise no type would ever look new.
    const bool isNew = m_received.count(type) == 0;
    m_received[type] = now;
    m_data[type] = data;
    if (!m_timer.isActive())
        m_timer.start();
    if (m_model)
        m_model->setWindAvailable(true);
    updateData();
    // Only for a new type: the rebuild also resets the displayed reference, and doing so with each
    // sample would undo the user's choice.
    if (isNew)
        updateAvailableTypes();
}

void WindModelController::updateData()
{
    if (!m_model)
        return;
    // The heading is negated because north lies to the left of the bow by as much as the ship is
    // turned to the right: at heading 90, north is at -90.
    m_model->setNordAngle(std::isnan(m_heading) ? WindQmlModel::kNoAngle : ecsUtils::normalizeAngle(-m_heading));
    const auto held = [this](int type) {
        const auto it = m_data.find(type);
        return it == m_data.end() ? nullptr : it->second;
    };
    // For true and theoretical wind, measured data come before computed ones: first the type
    // itself, then, for true wind only, the second true kind, and last the relative wind converted
    // by calcRelativeWind. Types 1 and 2 are shown only from their own data.
    switch (m_displayType) {
    case 0:
    case 3:
        if (const auto own = held(m_displayType))
            calcWind(own);
        // True-referenced data of the second kind are true wind as well.
        else if (const auto second = m_displayType == 0 ? held(1) : nullptr)
            calcWind(second);
        else if (const auto relative = held(2))
            calcRelativeWind(relative);
        break;
    case 1:
    case 2:
        if (const auto own = held(m_displayType))
            calcWind(own);
        break;
    default: break;
    }
}

void WindModelController::calcWind(const std::shared_ptr<AnemometerData>& data)
{
    if (!m_model || !data)
        return;
    // Speed is converted to knots, but the angle goes on as measured, in the reference that the
    // type names.
    WindQmlModel::WindInfo info;
    info.speed = knots(*data);
    info.angle = data->angle;
    info.type = static_cast<WindQmlModel::WindTypes>(toModelType(static_cast<int>(data->windType)));
    m_model->setWindInfo(info);
}

void WindModelController::calcRelativeWind(const std::shared_ptr<AnemometerData>& data)
{
    if (!m_model || !data)
        return;
    WindQmlModel::WindInfo info;
    const bool known = !std::isnan(m_heading) && !std::isnan(m_stw);
    double speed = 0.0;
    double direction = 0.0;
    switch (m_displayType) {
    case 2:
        info.speed = knots(*data);
        info.angle = data->angle;
        info.type = WindQmlModel::WIND_RELATIVE;
        m_model->setWindInfo(info);
        break;
    case 0:
        // When the wind cannot be computed, the default WindInfo is sent, so the model does not
        // keep an outdated value.
        if (known && calcTrueWind(data, speed, direction))
            info = {speed, direction, WindQmlModel::WIND_TRUE};
        m_model->setWindInfo(info);
        break;
    case 3:
        if (!known) {
            m_model->setWindInfo(info);
        } else if (calcTrueWind(data, speed, direction)) {
            // The true direction is counted from north; taking off the heading turns it into an
            // angle from the bow. Direction 135 at heading 45 gives 90.
            info = {speed, ecsUtils::normalizeAngle(direction - m_heading), WindQmlModel::WIND_THEORETICAL};
            m_model->setWindInfo(info);
        }
        break;
    default: break;
    }
}

// Solves the triangle of relative wind and ship's speed by the law of cosines. Heading 0, angle
// 90, wind 10 and ship 10 give tws = sqrt(200), about 14.1, a ratio of 0.707, delta 45 and
// direction 135. The ship's speed must be in knots, as the wind is here, and the caller must have
// checked that heading and speed are known.
bool WindModelController::calcTrueWind(std::shared_ptr<AnemometerData> data, double& speed, double& direction)
{
    if (!data)
        return false;
    const double angle = data->angle;
    const double a = angle * 3.141592653589793 / 180.0;
    const double ws = knots(*data);
    const double heading = m_heading;
    const double stw = m_stw;
    // Rounding must not take the square root or the arc cosine out of their domains: a wind from
    // dead astern would otherwise have no direction.
    const double tws = std::sqrt(std::max(0.0, ws * ws + stw * stw - 2.0 * stw * ws * std::cos(a)));
    const double ratio = std::clamp((ws - stw * std::cos(a)) / tws, -1.0, 1.0);
    double delta = std::acos(ratio) * 57.29577951308232;
    // The arc cosine gives only 0 to 180, without a side. From 180 up the wind comes from port, so
    // the turn goes the other way: the same wind at angle 270 gives 270 - 45 = 225. Angles are
    // expected from 0 to 360, since a negative one would count as starboard.
    if (angle >= 180.0)
        delta = -delta;
    const double apparent = (tws == 0.0 && ws == 0.0) ? 0.0 : angle;
    double result;
    // With the ship at rest the measured wind is the true one: heading 30 and angle 40 give 70. A
    // tws of zero must not reach the last branch, because the division by it leaves no usable
    // delta.
    if (stw == 0.0 || qFuzzyCompare(tws, ws))
        result = heading + apparent;
    else if (ws == 0.0 || tws == 0.0)
        result = heading;
    else
        result = heading + angle + delta;
    speed = tws;
    direction = ecsUtils::normalizeAngle(result);
    return true;
}

void WindModelController::updateAvailableTypes()
{
    std::set<int> types;
    for (const auto& entry : m_received) {
        // Relative wind alone offers three references, as the true and the theoretical wind can be
        // computed from it.
        if (entry.first == 2) {
            for (int host : {0, 2, 3})
                types.insert(toModelType(host));
        } else {
            types.insert(toModelType(entry.first));
        }
    }
    QSet<WindQmlModel::WindTypes> available;
    // The set has already merged host types 0 and 1 into one true reference.
    for (int type : types)
        available.insert(static_cast<WindQmlModel::WindTypes>(type));
    if (m_model)
        m_model->setAvailableWindTypes(available);
    // The lowest reference: the same choice after every rebuild.
    if (!types.empty())
        displayWindTypeChanged(*types.begin());
}

void WindModelController::displayWindTypeChanged(int type)
{
    // Kept as a host number, because m_data is keyed by host types and updateData compares with
    // them.
    m_displayType = toHostType(type);
    updateData();
}

// The timer ticks once per timeout period, so a type can stay listed for almost two: with 5000 ms,
// data that came 1 ms after a tick are 4999 ms old at the next one and go only at the tick after
// that.
void WindModelController::timeout()
{
    const quint64 now = m_clock();
    bool removed = false;
    for (auto it = m_received.begin(); it != m_received.end();) {
        // Unsigned: a time ahead of the clock counts as stale.
        if (now - it->second > m_timeout) {
            // The erased iterator is no longer valid; erase returns the next one, so the loop must
            // not advance here as well.
            it = m_received.erase(it);
            removed = true;
        } else {
            ++it;
        }
    }
    if (removed)
        updateAvailableTypes();
}

void WindModelController::sensorSwitched(korvel::sensors::SwitchSensor switchInfo)
{
    // An empty source means that no anemometer is chosen: the wind is marked as unavailable and
    // ageing stops. The next sample in updateWindData turns both on again.
    if (switchInfo.dataType == korvel::sensors::SensorDatatype::Anemometer && switchInfo.source.empty()) {
        m_timer.stop();
        if (m_model)
            m_model->setWindAvailable(false);
    }
    updateData();
}

}  // namespace korvel::ecs::gui

/*
 * Passes the dead-reckoning page's manual values, drift and corrections on to the sensor manager,
 * and turns incoming sensor data into signals for the page. No copy of those settings is kept
 * here: setters and getters look the manager up on every call. A datum enters through
 * onSensorDataReceived, which first runs prepareEP to bring the mode alert and the drift line up
 * to date, then emits the signal of its type. What prepareEP remembers between data, the last
 * alert raised and the line last shown, keeps it from repeating the same work at sensor rate.
 */
#include "sensors/DeadReconingModel.h"

#include <climits>

#include "core/Log.h"
#include "core/Lookup.h"
#include "core/MessageSink.h"
#include "core/utils/DirectionText.h"
#include "korvel/bam/IAlertsManager.h"
#include "korvel/sensors/ISensorManager.h"
#include "korvel/sensors/SensorData.h"
#include "sensors/Sensors.h"

namespace korvel::ecs::gui {

using namespace korvel::sensors;

namespace {

constexpr int kModeAlertId = 3119;
// Reading of a disabled drift timer. Being the smallest int, it must be ruled out before the timer
// is compared or negated: it would pass for a very long time left, and its negation overflows.
constexpr int kDriftTimerNone = INT_MIN;

std::shared_ptr<ISensorManager> drSensorManager()
{
    return lookup::sensorManager("sensor manager is nullptr");
}

}  // namespace

bool DeadReconingModel::initialize()
{
    // A second call does not subscribe again, while a subscription that reported false is tried
    // anew by the next call.
    if (!m_initialized)
        m_initialized = sensorsProc::followSensorData(this, &DeadReconingModel::onSensorDataReceived);
    return true;
}

void DeadReconingModel::setManualPosition(double lat, double lon, bool enabled)
{
    if (auto manager = drSensorManager())
        manager->setManualPosition({lat, lon, enabled});
}

void DeadReconingModel::setManualHeading(double course, bool enabled)
{
    if (auto manager = drSensorManager())
        manager->setManualHeading({course, enabled});
}

void DeadReconingModel::setManualSTW(double speed, bool enabled)
{
    if (auto manager = drSensorManager())
        manager->setManualStw({speed, enabled});
}

void DeadReconingModel::setDriftData(double speed, double course, double timeout, bool enabled)
{
    auto manager = drSensorManager();
    if (!manager)
        return;
    // The settings are sent as a whole, so a change of one value must come with the other three.
    // Without a manager the method has already returned and the page gets no change signal.
    DriftSettings drift;
    drift.enabled = enabled;
    drift.speed = speed;
    drift.direction = course;
    drift.timer = timeout;
    manager->setDrift(drift);
    emit driftParametersChanged();
}

void DeadReconingModel::setPositionCorrection(double lat, double lon)
{
    if (auto manager = drSensorManager())
        manager->setPositionCorrection(lat, lon);
}

void DeadReconingModel::setHDGCorrection(double hdg)
{
    if (auto manager = drSensorManager())
        manager->setHeadingCorrection(hdg);
}

void DeadReconingModel::setSpeedCorrection(double speed)
{
    if (auto manager = drSensorManager())
        manager->setSpeedCorrection(speed);
}

QVariantList DeadReconingModel::getManualParameters()
{
    // Callers pick the values by position, so the order below is fixed, and they must allow for
    // the empty list before indexing.
    auto manager = drSensorManager();
    if (!manager)
        return {};
    const ManualPosition position = manager->getManualPosition();
    const ManualValue heading = manager->getManualHeading();
    const ManualValue stw = manager->getManualStw();
    const DriftSettings drift = manager->getDrift();
    return {position.enabled, position.latitude, position.longitude, heading.enabled, heading.value, stw.enabled,
            stw.value,        drift.enabled,     drift.speed,        drift.direction, drift.timer};
}

QVariantList DeadReconingModel::getCorrections()
{
    auto manager = drSensorManager();
    if (!manager)
        return {};
    const auto position = manager->getPositionCorrection();
    return {position.first, position.second, manager->getHeadingCorrection(), manager->getSpeedCorrection()};
}

void DeadReconingModel::onSensorDataReceived(const SensorDataEvent& event)
{
    // Runs ahead of the type switch so that data of every type, also those without a signal below,
    // keep the alert and the countdown moving.
    prepareEP();
    // May be null: dynamic_cast then gives null as well, and no signal is emitted, just as for an
    // object of another class than its type tag says.
    const SensorData* data = event.data.get();
    switch (event.dataType) {
    case SensorDatatype::CompassHeading:
        if (const auto* heading = dynamic_cast<const CompassHeading*>(data))
            emit courseReceived(heading->heading);
        break;
    case SensorDatatype::Stw:
        if (const auto* stw = dynamic_cast<const SpeedTroughWater*>(data))
            emit speedRecetived(stw->speed);
        break;
    case SensorDatatype::GnssLatLon:
        if (const auto* position = dynamic_cast<const GnssLatLon*>(data))
            emit positionReceived(position->latitude, position->longitude);
        break;
    default: break;
    }
}

bool DeadReconingModel::takeKeys(const std::shared_ptr<bam::IAlertsManager>& alerts)
{
    // An expired or replaced alert manager no longer matches the weak pointer, so both keys are
    // made again with the new one. A key that came back null is asked for again on the next datum.
    if (m_keysOf.lock() != alerts || !m_drKey || !m_epKey) {
        m_drKey = alerts->createKey("", "dr", kModeAlertId);
        m_epKey = alerts->createKey("", "ep", kModeAlertId);
        m_keysOf = alerts;
    }
    return m_drKey && m_epKey;
}

void DeadReconingModel::prepareEP()
{
    if (!lookup::guiRoot(lookup::quiet))
        return;
    auto manager = lookup::sensorManager(lookup::quiet);
    auto alerts = lookup::alertsManager(lookup::quiet);
    if (!manager || !alerts || !takeKeys(alerts))
        return;
    // A copy that can be changed: on expiry it goes back to the manager with only its enabled flag
    // altered.
    DriftSettings drift = manager->getDrift();
    const bool active = manager->isDeadReckoning();
    IMessageSink* messages = lookup::messages();
    const QString key = QString::fromLatin1(kDriftMessageKey);
    // Clearing the flag matters as much as removing the text: the same drift and timer values
    // would otherwise count as already shown and the line would not come back.
    const auto removeMessage = [&] {
        m_lineShown = false;
        if (messages)
            messages->removePermanentMessage(key);
    };

    // Dead reckoning without drift has no countdown, so this branch ends here. The alert is raised
    // only on the change into this state, and the EP alert is withdrawn with it, leaving one mode
    // alert standing.
    if (active && !drift.enabled) {
        if (m_modeAlert != DrAlert) {
            m_modeAlert = DrAlert;
            alerts->raise(m_drKey, 0, 1, L"DR activated", L"DR mode activated",
                          tr("The DR mode without drift calculation is activated").toStdWString());
            alerts->rectify(m_epKey);
        }
        removeMessage();
        return;
    }
    if (active) {
        if (m_modeAlert != EpAlert) {
            m_modeAlert = EpAlert;
            alerts->raise(m_epKey, 0, 1, L"EP activated", L"EP mode activated",
                          tr("The DR mode with drift calculation is activated").toStdWString());
            alerts->rectify(m_drKey);
        }
    } else {
        // Cleared once when the mode ends (and at the first datum, for alerts an earlier run
        // left standing), not on every datum.
        if (m_modeAlert != NoModeAlert || !m_cleared) {
            alerts->rectify(m_drKey);
            alerts->rectify(m_epKey);
        }
        // Forgetting the last alert lets the next activation raise it again.
        m_modeAlert = NoModeAlert;
        m_cleared = true;
        // With the mode off but drift enabled the code goes on below, so the countdown is shown
        // and drift still ends on time.
        if (!drift.enabled) {
            removeMessage();
            return;
        }
    }

    // Seconds, counted up towards zero: -125 means 125 s left, and zero or more means the time is
    // up.
    const int timer = manager->getDriftTimer();
    // The line changes with the drift or the timer's second; positions come much faster.
    const std::tuple<double, double, int> line{drift.direction, drift.speed, timer};
    if (m_lineShown && m_lineFor == line)
        return;
    const QString text =
        tr("%1°, %2 kn").arg(direction::text(drift.direction, 1, 3)).arg(drift.speed, 3, 'f', 1, QLatin1Char('0'));
    // Tested first, because the disabled value would also satisfy the next comparison.
    if (timer == kDriftTimerNone) {
        m_lineFor = line;
        if (messages)
            messages->addPermanentMessage(key, tr("The drift timer (%1) is disabled").arg(text));
        // Without a message sink the line counts as not shown, so the next datum tries again.
        m_lineShown = messages != nullptr;
    } else if (timer < -kDrMinutesWarning) {
        // More than 300 s left: no line yet. At exactly -300 the countdown starts with 05:00.
        removeMessage();
    } else if (timer < 0) {
        m_lineFor = line;
        // Shown as minutes and seconds: a timer of -125 gives 125, which reads 02:05.
        const int left = -timer;
        if (messages)
            messages->addPermanentMessage(key, tr("The time of drift calculation (%1) expires after %2: %3")
                                                   .arg(text)
                                                   .arg(left / 60, 2, 10, QLatin1Char('0'))
                                                   .arg(left % 60, 2, 10, QLatin1Char('0')));
        m_lineShown = messages != nullptr;
    } else {
        // Switching drift off in the manager makes this a single event: the next datum finds drift
        // disabled and does not get here. If dead reckoning is still active, that datum raises the
        // DR alert in place of the EP one.
        drift.enabled = false;
        manager->setDrift(drift);
        if (messages)
            messages->addMessage(tr("Drift calculating (%1) has been discontinued").arg(text),
                                 kDriftEndedMessageSeconds);
        removeMessage();
        emit driftDisabled();
    }
}

}  // namespace korvel::ecs::gui

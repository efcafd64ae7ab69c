#pragma once
#include <QObject>
#include <QTimer>

#include <functional>
#include <map>
#include <memory>

#include "korvel/sensors/SensorData.h"
#include "korvel/sensors/SensorEvents.h"

namespace korvel::ecs::gui {

class WindQmlModel;

// Turns the anemometer's data into what the wind widget shows: the last datum of each wind
// reference, true and theoretical wind computed from relative wind with own ship's heading and
// speed through the water, and the references still arriving.
class WindModelController : public QObject
{
    Q_OBJECT
public:
    // Milliseconds on a clock that only runs forward.
    using Clock = std::function<quint64()>;

    WindModelController(WindQmlModel* model, QObject* parent = nullptr);
    bool initialize();

    // Ages are measured on this clock, so that setting the system time changes nothing.
    void setClock(Clock clock) { m_clock = std::move(clock); }
    // Interval of the staleness check and age limit of a wind reference (5000 ms).
    void setTimeout(quint64 ms);
    const QTimer& timer() const { return m_timer; }
    int displayType() const { return m_displayType; }

    bool calcTrueWind(std::shared_ptr<korvel::sensors::AnemometerData> data, double& speed, double& direction);
    void calcWind(const std::shared_ptr<korvel::sensors::AnemometerData>& data);
    void calcRelativeWind(const std::shared_ptr<korvel::sensors::AnemometerData>& data);
    void updateData();
    void updateAvailableTypes();
    void updateWindData(const std::shared_ptr<korvel::sensors::AnemometerData>& data);

private slots:
    void sensorDataReceived(korvel::sensors::SensorDataEvent event);
    void sensorSwitched(korvel::sensors::SwitchSensor switchInfo);
    void timeout();
    void displayWindTypeChanged(int type);

private:
    WindQmlModel* m_model = nullptr;
    double m_heading;
    double m_stw;
    QTimer m_timer;
    quint64 m_timeout = 5000;
    int m_displayType = 4;
    std::map<int, quint64> m_received;
    std::map<int, std::shared_ptr<korvel::sensors::AnemometerData>> m_data;
    Clock m_clock;
    bool m_initialized = false;
};

}  // namespace korvel::ecs::gui

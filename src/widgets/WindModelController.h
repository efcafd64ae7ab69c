#pragma once
#include <QObject>
#include <QTimer>

namespace korvel::sensors {
struct SensorDataEvent;
}

namespace korvel::ecs::gui {

class WindQmlModel;

// Feeds the wind model from the anemometer data; a reading older than the stale interval
// no longer counts.
class WindModelController : public QObject
{
    Q_OBJECT
public:
    WindModelController(WindQmlModel* model, QObject* parent = nullptr);
    void initialize();

    void onSensorData(const korvel::sensors::SensorDataEvent& event);
    QTimer* staleTimer() { return &m_stale; }

private:
    WindQmlModel* m_model = nullptr;
    QTimer m_stale;
    bool m_initialized = false;
};

}  // namespace korvel::ecs::gui

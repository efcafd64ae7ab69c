#pragma once
#include <QObject>

namespace korvel::sensors {
struct SensorDataEvent;
}

namespace korvel::ecs::gui {

// Whether the position comes from dead reckoning, for the dead-reckoning page.
class DeadReconingModel : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool isDeadReckoning READ isDeadReckoning NOTIFY isDeadReckoningChanged)
public:
    explicit DeadReconingModel(QObject* parent = nullptr) : QObject(parent) {}
    void initialize();
    void onSensorData(const korvel::sensors::SensorDataEvent& event);
    bool isDeadReckoning() const { return m_deadReckoning; }

signals:
    void isDeadReckoningChanged();

private:
    bool m_deadReckoning = false;
    bool m_initialized = false;
};

}  // namespace korvel::ecs::gui

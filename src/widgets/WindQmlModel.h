#pragma once
#include <QObject>

namespace korvel::ecs::gui {

// The last wind reading for the wind widget.
class WindQmlModel : public QObject
{
    Q_OBJECT
    Q_PROPERTY(double angle READ angle NOTIFY windChanged)
    Q_PROPERTY(double speed READ speed NOTIFY windChanged)
    Q_PROPERTY(int windType READ windType NOTIFY windChanged)
    Q_PROPERTY(int speedUnit READ speedUnit NOTIFY windChanged)
    Q_PROPERTY(bool isValid READ isValid NOTIFY windChanged)
public:
    explicit WindQmlModel(QObject* parent = nullptr) : QObject(parent) {}
    static void registerQml();

    double angle() const { return m_angle; }
    double speed() const { return m_speed; }
    int windType() const { return m_windType; }
    int speedUnit() const { return m_speedUnit; }
    bool isValid() const { return m_valid; }

    void setWind(double angle, double speed, int windType, int speedUnit);
    void invalidate();

signals:
    void windChanged();

private:
    double m_angle = 0;
    double m_speed = 0;
    int m_windType = 0;
    int m_speedUnit = 0;
    bool m_valid = false;
};

}  // namespace korvel::ecs::gui

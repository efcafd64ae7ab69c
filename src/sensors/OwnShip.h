#pragma once
#include <QObject>

namespace korvel::ecs::vessel {

// Own ship: its position and the chart engine's own-ship object.
class OwnShip : public QObject
{
    Q_OBJECT
public:
    // Marks a missing latitude or longitude.
    static constexpr double kNoPosition = 99999.0;

    explicit OwnShip(QObject* parent = nullptr);

    void initialize();

    double latitude() const { return m_latitude; }
    double longitude() const { return m_longitude; }

signals:
    void positionChanged(double latitude, double longitude);

private:
    double m_latitude = kNoPosition;
    double m_longitude = kNoPosition;
};

}  // namespace korvel::ecs::vessel

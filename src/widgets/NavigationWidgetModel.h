#pragma once
#include <QObject>
#include <QString>
#include <QVariantList>

#include <vector>

#include "korvel/sensors/SensorEvents.h"

struct DistanceMarkInfo;

namespace korvel::ecs::gui {

// QML type for the navigation data blocks of the widget.
// LATER(navigation data widget): the blocks' values.
class NavigationData : public QObject
{
    Q_OBJECT
public:
    explicit NavigationData(QObject* parent = nullptr) : QObject(parent) {}
};

// The navigation data widget: sensor data and the sensor troubles reported by the host.
class NavigationWidgetModel : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QVariantList sensorsStatus READ sensorsStatus NOTIFY sensorsStatusChanged)
public:
    explicit NavigationWidgetModel(QObject* parent = nullptr);
    void initialize();

    void sensorStatusAdded(const korvel::sensors::SensorTrouble& trouble);
    void sensorStatusRemoved(const korvel::sensors::SensorTrouble& trouble);
    const std::vector<korvel::sensors::SensorTrouble>& troubles() const { return m_troubles; }
    QVariantList sensorsStatus() const;

    // Own ship's odometer, in nautical miles; -1 (logged) without own ship or odometer.
    Q_INVOKABLE double getTripDistance() const;
    Q_INVOKABLE double getTotalDistance() const;

    // The water area and the waterway distance mark under own ship, from the chart window's
    // survey; each call is announced, changed or not.
    void setAreaName(const QString& name);
    void setDistMark(const DistanceMarkInfo& mark);
    Q_INVOKABLE QString areaName() const { return m_areaName; }
    Q_INVOKABLE QString distanceMark() const { return m_distanceMark; }

signals:
    void sensorsStatusChanged();
    void navigationDataChanged();
    // Relayed from the odometer.
    void odometerDistanceChanged(double tripDistance, double totalDistance);
    void areaNameChanged(QString name);
    void distanceMarkChanged(QString mark);

private:
    std::vector<korvel::sensors::SensorTrouble> m_troubles;
    QString m_areaName;
    QString m_distanceMark;
    bool m_initialized = false;
};

}  // namespace korvel::ecs::gui

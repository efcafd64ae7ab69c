#pragma once
#include <memory>
#include <vector>

#include <QGeoCoordinate>
#include <QStringList>
#include <QTimer>

#include "core/RowListModel.h"

class IChartObject;

namespace korvel::ecs::gui {

// Observations (lines of position) and the devices they can be taken from.
// LATER(position fixing): the observation rows; only the device list is kept.
class ObservationModel : public RowListModel
{
    Q_OBJECT
    Q_PROPERTY(QStringList devices READ devices NOTIFY devicesChanged)
public:
    explicit ObservationModel(QObject* parent = nullptr);
    void initialize();

    QStringList devices() const { return m_devices; }
    QTimer* devicesTimer() { return &m_timer; }
    void refreshDevices();

    // The lines-of-position tool's pick: the clicked position and the conspicuous chart objects
    // around it, in pick order.
    // LATER(position fixing): the objects-under-cursor list made from the pick.
    void setObjectInfo(QGeoCoordinate coords, std::vector<std::shared_ptr<IChartObject>> objects);
    QGeoCoordinate pickedPosition() const { return m_pickedPosition; }
    const std::vector<std::shared_ptr<IChartObject>>& pickedObjects() const { return m_pickedObjects; }

signals:
    void devicesChanged();
    void objectsUnderCursorChanged();

private:
    QStringList m_devices;
    QTimer m_timer;
    bool m_initialized = false;
    QGeoCoordinate m_pickedPosition;
    std::vector<std::shared_ptr<IChartObject>> m_pickedObjects;
};

}  // namespace korvel::ecs::gui

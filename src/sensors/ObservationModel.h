#pragma once
#include <QStringList>
#include <QTimer>

#include "core/RowListModel.h"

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

signals:
    void devicesChanged();

private:
    QStringList m_devices;
    QTimer m_timer;
    bool m_initialized = false;
};

}  // namespace korvel::ecs::gui

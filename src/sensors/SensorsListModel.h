#pragma once
#include <QVariantMap>

#include <string>
#include <vector>

#include "korvel/sensors/SensorEvents.h"
#include "core/Interfaces.h"
#include "core/RowListModel.h"

namespace korvel::ecs::gui {

// The sensors page: the host's sensor configurations as last read, and the differences the
// host reports between standby sources and the active one.
class SensorsListModel : public RowListModel, public ISensorsList
{
    Q_OBJECT
    Q_PROPERTY(QVariantMap discrepancies READ discrepancies NOTIFY sensorDiscrepancyChanged)
public:
    explicit SensorsListModel(QObject* parent = nullptr);
    void initialize();

    const std::vector<korvel::sensors::SensorConfig>& getSensors() const override { return m_sensors; }
    std::vector<korvel::sensors::SensorConfig> getSpecificSensors(korvel::sensors::SensorType type) const override;
    QMetaObject::Connection followSensorsList(QObject* receiver, std::function<void()> slot) override
    {
        return connect(this, &SensorsListModel::sensorsListChanged, receiver, std::move(slot));
    }
    QMetaObject::Connection followSensorParameters(QObject* receiver, std::function<void()> slot) override
    {
        return connect(this, &SensorsListModel::sensorParametersChanged, receiver, std::move(slot));
    }
    static QString typeName(int type);

    // Re-reads the list from the host sensor manager.
    Q_INVOKABLE void refresh();
    // Changes "Name", "Priority", "Active", "PosX", "PosY" of sensor `id`; false when refused.
    Q_INVOKABLE bool setEditableSensorParameters(const QString& id, const QVariantMap& parameters);

    void setDiscrepansy(const korvel::sensors::SensorDataDifferenceEvent& event);
    // LATER(sensor monitors): the port's connection state on the sensors page.
    void portConnectionStatusChanged(const std::string&) {}
    QVariantMap discrepancies() const { return m_discrepancies; }

signals:
    void sensorsListChanged();
    void sensorParametersChanged();
    void sensorDiscrepancyChanged();

private:
    std::vector<korvel::sensors::SensorConfig> m_sensors;
    QVariantMap m_discrepancies;
};

}  // namespace korvel::ecs::gui

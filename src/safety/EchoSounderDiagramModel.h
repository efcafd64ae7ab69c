#pragma once
#include <QObject>
#include <QVariantMap>

#include <memory>
#include <vector>

#include "korvel/sensors/SensorTypes.h"

namespace korvel::bam {
class IAlertKey;
}

namespace korvel::ecs::gui {

// The depth diagram of the echo sounder and its depth alerts.
// LATER(echo-sounder depth diagram): the diagram's data and raising the depth alerts.
class EchoSounderDiagramModel : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QVariantMap echoSettings READ echoSettings NOTIFY echoSettingsChanged)
public:
    explicit EchoSounderDiagramModel(QObject* parent = nullptr) : QObject(parent) {}
    void initialize();
    // A sensor was removed: without an enabled echo sounder the depth alerts end.
    void onSensorDeleted(korvel::sensors::SensorType type);

    QVariantMap echoSettings() const { return m_settings; }
    // The depth alerts this model has raised and ends with the last echo sounder.
    void addDepthAlert(std::shared_ptr<korvel::bam::IAlertKey> key) { m_depthAlerts.push_back(std::move(key)); }
    size_t depthAlertCount() const { return m_depthAlerts.size(); }

signals:
    void echoSettingsChanged();
    void depthAlertsEnded();

private:
    void readSettings();
    QVariantMap m_settings;
    std::vector<std::shared_ptr<korvel::bam::IAlertKey>> m_depthAlerts;
    bool m_initialized = false;
};

}  // namespace korvel::ecs::gui

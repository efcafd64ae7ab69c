#pragma once
#include <QObject>

#include <memory>

#include "core/Interfaces.h"

namespace korvel::bam {
class IAlertKey;
}

namespace korvel::ecs {

// Under-keel clearance: the safety values in use and the water-level correction.
class UKCManager : public QObject, public IUnderKeelClearance
{
    Q_OBJECT
    Q_PROPERTY(double safetyContour READ safetyContour WRITE setSafetyContour NOTIFY safetyContourChanged)
    Q_PROPERTY(double safetyDepth READ safetyDepth WRITE setSafetyDepth NOTIFY safetyDepthChanged)
    Q_PROPERTY(double safetyHeight READ safetyHeight WRITE setSafetyHeight NOTIFY safetyHeightChanged)
    Q_PROPERTY(double waterLevel READ waterLevel WRITE setWaterLevel NOTIFY waterLevelChanged)
    Q_PROPERTY(bool ukcEnabled READ ukcEnabled WRITE setUkcEnabled NOTIFY ukcEnabledChanged)
public:
    static constexpr int kWaterLevelWarningId = 3025;
    static constexpr int kWaterLevelAlarmId = 3024;

    explicit UKCManager(QObject* parent = nullptr);

    void initialize();

    double safetyContour() const override { return m_safetyContour; }
    double safetyDepth() const override { return m_safetyDepth; }
    double safetyHeight() const override { return m_safetyHeight; }
    double waterLevel() const override { return m_waterLevel; }
    QMetaObject::Connection followSafetyDepth(QObject* receiver, std::function<void()> slot) override
    {
        return connect(this, &UKCManager::safetyDepthChanged, receiver, std::move(slot));
    }
    bool ukcEnabled() const { return m_ukcEnabled; }

    void setSafetyContour(double value);
    void setSafetyDepth(double value);
    void setSafetyHeight(double value);
    void setWaterLevel(double value);
    void setUkcEnabled(bool value);

signals:
    void safetyContourChanged();
    void safetyDepthChanged();
    void safetyHeightChanged();
    void waterLevelChanged();
    void ukcEnabledChanged();

private:
    // The values the officer entered, used while UKC management is off.
    void setSafetyNonUKC();
    // Stores a value that really differs and signals it.
    void assign(double& member, double value, void (UKCManager::*changed)());

    std::shared_ptr<korvel::bam::IAlertKey> m_warningKey;
    std::shared_ptr<korvel::bam::IAlertKey> m_alarmKey;
    double m_safetyContour = 0.0;
    double m_safetyDepth = 0.0;
    double m_safetyHeight = 0.0;
    double m_waterLevel = 0.0;
    bool m_ukcEnabled = true;
};

}  // namespace korvel::ecs

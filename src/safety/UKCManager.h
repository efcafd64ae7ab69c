#pragma once
#include <QObject>
#include <QVariant>

#include <functional>
#include <memory>

#include "core/Interfaces.h"

class QTimer;

namespace korvel::bam {
class IAlertKey;
}

namespace korvel::ecs {

namespace settings {
class EcsSettings;
}

// Under-keel clearance: the safety depth, contour and height the scenes and the safety
// functions use, and the age of the water-level correction.
class UKCManager : public QObject, public IUnderKeelClearance
{
    Q_OBJECT
    Q_PROPERTY(double safetyContour READ safetyContour WRITE setSafetyContour NOTIFY safetyContourChanged)
    Q_PROPERTY(double safetyDepth READ safetyDepth WRITE setSafetyDepth NOTIFY safetyDepthChanged)
    Q_PROPERTY(double safetyHeight READ safetyHeight WRITE setSafetyHeight NOTIFY safetyHeightChanged)
    Q_PROPERTY(double waterLevel READ waterLevel WRITE setWaterLevel NOTIFY waterLevelChanged)
    Q_PROPERTY(bool ukcEnabled READ ukcEnabled WRITE setUkcEnabled NOTIFY ukcEnabledChanged)
    // Why the stored water level is not in force; empty while it is.
    Q_PROPERTY(QString waterLevelRefusal READ waterLevelRefusal NOTIFY waterLevelRefusalChanged)
public:
    static constexpr int kWaterLevelWarningId = 3025;
    static constexpr int kWaterLevelAlarmId = 3024;
    static constexpr int kWarnedIntervalMs = 300000;
    static const char* const kNoUkcSafety;  // "NoUKCSafety"
    static const char* const kWaterLevelRefused;  // "WaterLevelRefused"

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
    QString waterLevelRefusal() const { return m_waterLevelRefusal; }
    // Why a water level (m) would be refused: beyond the bound, or a safety depth and contour
    // below zero with own ship's safety depth. Empty when it would be taken.
    Q_INVOKABLE QString refusalOf(double level) const;

    void setSafetyContour(double value);
    void setSafetyDepth(double value);
    void setSafetyHeight(double value);
    void setWaterLevel(double value);
    void setUkcEnabled(bool value);

    // Whole minutes left of the water-level period, on the clock of its expiry; 0 when none runs.
    Q_INVOKABLE quint64 getWlControlTimeRemainigMin() const;
    Q_INVOKABLE bool canSwitchUKCEnabled() const;
    // The safety depth UKC management would use; NaN when it cannot be told.
    Q_INVOKABLE double getUKCSafetyDepth() const;

    // The wall clock (seconds since the epoch) says when a period began; the period itself
    // runs on the monotonic clock (milliseconds), so that a step of the wall clock (GNSS setting
    // it, the officer changing it) neither lengthens nor shortens it.
    struct Clocks
    {
        std::function<qint64()> wallSeconds;
        std::function<qint64()> monotonicMs;
    };
    // `checkMs` > 0: the timer looks at the monotonic clock at least that often (a test's clock
    // moves without the timer's); 0: only when the period is due.
    void setClocks(Clocks clocks, int checkMs = 0);
    QTimer* waterLevelTimer() const { return m_waterLevelTimer; }
    // When the period running began, seconds since the epoch; 0 when none runs.
    qint64 controlStart() const { return m_controlStart; }

signals:
    void safetyContourChanged();
    void safetyDepthChanged();
    void safetyHeightChanged();
    void waterLevelChanged();
    void ukcEnabledChanged();
    void waterLevelRefusalChanged();

private slots:
    void onEcsSettingsChanged(int setting, QVariant value);
    void onChartSettingsChanged(int key, QVariant value);
    void onOwnshipVerticalDimensionsChanged();
    void onTimerTimeout();

private:
    void startUKC();
    // The stored level into force, or no correction when it is refused (and the officer told).
    void applyWaterLevel(double stored);
    void setSafetyUKC();
    // The values the officer entered, used while UKC management is off.
    void setSafetyNonUKC();
    bool calculateSafetyUKC(double& depth, double& height) const;
    void updateScenesSafety(double depth, double contour);
    void processNoUKCSafetyEqual(double ukcDepth, double ukcHeight);
    void restartWLcontrol(int minutes);
    // The timer's next look at the clock: at `m_dueMs`, or sooner by the check interval.
    void awaitDue();
    void removeUKCAlerts() const;
    void riseWarning();
    void riseAlarm();
    // Stores a value that really differs and signals it.
    void assign(double& member, double value, void (UKCManager::*changed)());

    settings::EcsSettings* m_ecsSettings = nullptr;
    QTimer* m_waterLevelTimer = nullptr;
    std::shared_ptr<korvel::bam::IAlertKey> m_warningKey;
    std::shared_ptr<korvel::bam::IAlertKey> m_alarmKey;
    Clocks m_clocks;
    int m_checkMs = 0;
    qint64 m_controlStart = 0;  // s since the epoch; 0 when no period runs
    qint64 m_periodStartMs = 0;  // monotonic
    qint64 m_periodMs = 0;
    qint64 m_dueMs = 0;  // monotonic: the period's end, or the warning's five minutes'

    bool m_ukcEnabled = true;
    double m_safetyContour = 0.0;
    double m_safetyHeight = 0.0;
    double m_safetyDepth = 0.0;
    double m_waterLevel = 0.0;
    QString m_waterLevelRefusal;
};

}  // namespace korvel::ecs

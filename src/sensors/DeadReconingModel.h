#pragma once
#include <memory>
#include <tuple>

#include <QObject>
#include <QVariantList>

namespace korvel::sensors {
struct SensorDataEvent;
}
namespace korvel::bam {
class IAlertKey;
class IAlertsManager;
}  // namespace korvel::bam

namespace korvel::ecs::gui {

// The dead-reckoning page: the manual position, heading, speed through water, drift and
// corrections the host's sensor manager keeps; the values the sensors give while a manual one is
// off; and on every sensor datum the DR or EP mode alert and the drift timer's messages.
// Main thread.
class DeadReconingModel : public QObject
{
    Q_OBJECT
public:
    // Which mode alert this model raised last.
    enum ModeAlert { NoModeAlert = 0, EpAlert = 1, DrAlert = 2 };
    static constexpr const char* kDriftMessageKey = "ep_elapsed_key";
    static constexpr int kDrMinutesWarning = 300;  // seconds of drift left when the countdown shows
    static constexpr int kDriftEndedMessageSeconds = 30;

    explicit DeadReconingModel(QObject* parent = nullptr) : QObject(parent) {}
    Q_INVOKABLE bool initialize();
    ModeAlert modeAlert() const { return m_modeAlert; }

public slots:
    void setManualPosition(double lat, double lon, bool enabled);
    void setManualHeading(double course, bool enabled);
    void setManualSTW(double speed, bool enabled);
    void setDriftData(double speed, double course, double timeout, bool enabled);
    void setPositionCorrection(double lat, double lon);
    void setHDGCorrection(double hdg);
    void setSpeedCorrection(double speed);
    // Position enabled, latitude, longitude, heading enabled, heading, STW enabled, STW, drift
    // enabled, drift speed, drift direction, drift timer (hours); empty without a sensor manager.
    QVariantList getManualParameters();
    // Latitude, longitude, heading and speed corrections; empty without a sensor manager.
    QVariantList getCorrections();
    void onSensorDataReceived(const korvel::sensors::SensorDataEvent& event);

signals:
    void positionReceived(double lat, double lon);
    void courseReceived(double course);
    void speedRecetived(double speed);
    void driftParametersChanged();
    void driftDisabled();

private:
    void prepareEP();
    bool takeKeys(const std::shared_ptr<korvel::bam::IAlertsManager>& alerts);

    ModeAlert m_modeAlert = NoModeAlert;
    bool m_cleared = false;
    bool m_initialized = false;
    // The drift line last shown, for its drift and timer: formatted again only when they change.
    bool m_lineShown = false;
    std::tuple<double, double, int> m_lineFor;
    // Taken once per alert manager: the check runs on every datum.
    std::weak_ptr<korvel::bam::IAlertsManager> m_keysOf;
    std::shared_ptr<korvel::bam::IAlertKey> m_drKey;
    std::shared_ptr<korvel::bam::IAlertKey> m_epKey;
};

}  // namespace korvel::ecs::gui

#pragma once
// Own ship: a facade over the chart engine's own-ship object, which holds the navigation values
// and the position. Only what the engine does not keep lives here.
#include <QGeoCoordinate>
#include <QObject>
#include <QString>
#include <QVariant>

#include <atomic>
#include <memory>
#include <mutex>
#include <string>

#include "core/Interfaces.h"
#include "korvel/sensors/SensorData.h"
#include "korvel/sensors/SensorTypes.h"

class ISdkOwnShip;
class QTimer;

Q_DECLARE_METATYPE(korvel::sensors::GnssModeIndicator)
Q_DECLARE_METATYPE(std::shared_ptr<korvel::sensors::GnssDatumData>)

namespace korvel::ecs::vessel {

class OwnShip : public QObject, public IOwnShipPosition
{
    Q_OBJECT
public:
    QMetaObject::Connection followPosition(QObject* receiver,
                                           std::function<void(double latitude, double longitude)> slot) override
    {
        return connect(this, &OwnShip::positionChanged, receiver, std::move(slot));
    }

    // Offsets and HDOP before anything was received.
    static constexpr float kNoOffset = 99999.0f;
    static constexpr double kNoHdop = 99999.0;
    // Mode indicator before the first one arrived.
    static constexpr auto kNoModeIndicator = static_cast<korvel::sensors::GnssModeIndicator>(2147483647);

    explicit OwnShip(QObject* parent = nullptr);
    ~OwnShip() override;

    // Binds the engine's own-ship object, replays the vessel settings and restores the last
    // position. Main thread, once.
    void initialize();

    // Engine values; NaN (an invalid coordinate) without the engine object. Safe on any thread.
    Q_INVOKABLE double cog() const;
    Q_INVOKABLE double ctw() const;
    Q_INVOKABLE double hdg() const;
    Q_INVOKABLE double sog() const;
    Q_INVOKABLE double stw() const;
    Q_INVOKABLE double rot() const;
    double ccrpA() const;
    double ccrpB() const;
    double ccrpC() const;
    double ccrpD() const;
    Q_INVOKABLE double safetyHeight() const;
    Q_INVOKABLE double safetyDepth() const;
    Q_INVOKABLE QGeoCoordinate position() const;

    // Kept values.
    Q_INVOKABLE double hdop() const { return m_hdop.load(); }
    Q_INVOKABLE double rms() const { return m_rms.load(); }
    Q_INVOKABLE double deltaLat() const { return m_deltaLat.load(); }
    Q_INVOKABLE double deltaLon() const { return m_deltaLon.load(); }
    Q_INVOKABLE double deltaHeading() const { return m_deltaHeading.load(); }
    Q_INVOKABLE double deltaStw() const { return m_deltaStw.load(); }
    Q_INVOKABLE float offsetX() const { return m_offsetX.load(); }
    Q_INVOKABLE float offsetY() const { return m_offsetY.load(); }
    Q_INVOKABLE bool getIsHdgMagnetic() const { return m_isHdgMagnetic.load(); }
    korvel::sensors::GnssModeIndicator gnssModeIndicator() const { return m_gnssModeIndicator.load(); }
    korvel::sensors::GnssModeIndicator getCompassModeIndicator() const
    {
        return m_compassModeIndicator.load();
    }
    QString talker() const;
    std::shared_ptr<korvel::sensors::GnssDatumData> getDatumData() const;

    // Writers used by the sensor intake.
    void SetPosition(double lat, double lon, float offsetX, float offsetY, double deltaLat,
                     double deltaLon);
    void setNoPosition();
    void setCog(double cog);
    void setSog(double sog);
    void setRot(double rot);
    void setCtw(double ctw);
    void setHdg(double hdg, double deltaHeading);
    void setStw(double stw, double deltaStw);
    void setRMS(double rms);
    void setHdop(double hdop);
    void setGnssModeIndicator(korvel::sensors::GnssModeIndicator indicator);
    void setCompassModeIndicator(const korvel::sensors::GnssModeIndicator& indicator);
    void setIsHdgMagnetic(bool magnetic);
    void setTalker(const QString& talker);
    void setDatumData(std::shared_ptr<korvel::sensors::GnssDatumData> datum,
                      const std::string& sensorName);

    // Moves (lat, lon) by the offset (a along the heading, b to starboard, metres) reversed.
    void calcCoordOffset(double& lat, double& lon, int a, int b) const;

    Q_INVOKABLE void resetPastTrack();
    Q_INVOKABLE void resetTripDistance();
    Q_INVOKABLE void resetTotalDistance();

signals:
    void positionChanged(double lat, double lon);
    void cogChanged(double cog);
    void sogChanged(double sog);
    void hdgChanged(double hdg);
    void stwChanged(double stw);
    void ctwChanged(double ctw);
    void rotChanged(double rot);
    void rmsChanged(double rms);
    void gnssDataChanged(std::shared_ptr<korvel::sensors::GnssDatumData> gnssData);
    void talkerChanged(QString talker);
    void gnssModeIndicatorChanged(korvel::sensors::GnssModeIndicator indicator);
    void isHdgMagneticChanged(bool isHdgMagnetic);
    void compassModeIndicatorChanged(korvel::sensors::GnssModeIndicator ind);

private slots:
    void onVesselSettingsChanged(int setting, const QVariant& value);

private:
    std::shared_ptr<ISdkOwnShip> engineObject() const;
    double readAttribute(int code) const;
    bool writeAttribute(int code, double value);
    // Emits `changed` only when the engine took the value.
    void writeAndSignal(int code, double value, void (OwnShip::*changed)(double));
    // Filled by the vessel-dimension and anchor-watch handling.
    void updateVesselDimensions();
    void updateVesselVerticalDimensions();
    void processAnchorWatch();
    void restoreAnchorWatch();
    void checkDatums();
    void restoreLastPosition(const std::shared_ptr<ISdkOwnShip>& object);

    // Written on the main thread, read by worker threads as well.
    std::atomic<float> m_offsetX{kNoOffset};
    std::atomic<float> m_offsetY{kNoOffset};
    std::atomic<double> m_hdop{kNoHdop};
    std::atomic<double> m_deltaLat{0.0};
    std::atomic<double> m_deltaLon{0.0};
    std::atomic<double> m_deltaHeading{0.0};
    std::atomic<double> m_deltaStw{0.0};
    std::atomic<double> m_rms{0.0};
    std::atomic<korvel::sensors::GnssModeIndicator> m_gnssModeIndicator{kNoModeIndicator};
    std::atomic<korvel::sensors::GnssModeIndicator> m_compassModeIndicator{kNoModeIndicator};
    std::atomic<bool> m_isHdgMagnetic{false};

    mutable std::mutex m_mutex;  // guards the members below
    std::shared_ptr<korvel::sensors::GnssDatumData> m_datumData;
    std::string m_datumSensorName;
    QString m_talker;
    std::weak_ptr<ISdkOwnShip> m_sdkOwnShip;

    std::unique_ptr<QTimer> m_anchorRestoreTimer;
};

}  // namespace korvel::ecs::vessel

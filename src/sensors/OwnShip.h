#pragma once
// Own ship: a facade over the chart engine's own-ship object, which holds the navigation values
// and the position. Only what the engine does not keep lives here.
#include <QGeoCoordinate>
#include <QObject>
#include <QString>
#include <QVariant>

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <string>

#include "core/Interfaces.h"
#include "korvel/sensors/SensorData.h"
#include "korvel/sensors/SensorTypes.h"

class ISdkOwnShip;
class QTimer;

namespace korvel::bam {
class IAlertFilter;
class IAlertKey;
class IAlertsManager;
}  // namespace korvel::bam

Q_DECLARE_METATYPE(korvel::sensors::GnssModeIndicator)
Q_DECLARE_METATYPE(std::shared_ptr<korvel::sensors::GnssDatumData>)

namespace korvel::ecs::vessel {

class Odometer;

class OwnShip : public QObject, public IOwnShipPosition
{
    Q_OBJECT
    // Whether the position is a fix: false before the first one (the stored last position is
    // shown then) and after the position was lost.
    Q_PROPERTY(bool hasFix READ hasFix NOTIFY hasFixChanged)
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

    // Binds the engine's own-ship object, replays the vessel settings, restores the last
    // position and starts the odometer. Main thread, once.
    void initialize();
    // How long after initialize the stored anchor watch is drawn again (tests shorten it).
    void setAnchorRestoreDelay(std::chrono::milliseconds delay) { m_anchorRestoreDelay = delay; }

    // The trip and total distance counter, a child of own ship.
    Odometer* odometer() const { return m_odometer; }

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
    bool hasFix() const { return m_hasFix.load(); }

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
    korvel::sensors::GnssModeIndicator getCompassModeIndicator() const { return m_compassModeIndicator.load(); }
    QString talker() const;
    std::shared_ptr<korvel::sensors::GnssDatumData> getDatumData() const;

    // Writers used by the sensor intake.
    void SetPosition(double lat, double lon, float offsetX, float offsetY, double deltaLat, double deltaLon);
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
    void setDatumData(std::shared_ptr<korvel::sensors::GnssDatumData> datum, const std::string& sensorName);

    // Moves (lat, lon) by the offset (a along the heading, b to starboard, metres) reversed.
    void calcCoordOffset(double& lat, double& lon, int a, int b) const;

    Q_INVOKABLE void resetPastTrack();
    // Forwarded to the odometer; false when it did not reset.
    Q_INVOKABLE bool resetTripDistance();
    Q_INVOKABLE bool resetTotalDistance();

    // The engine's outline and vertical dimensions recomputed from the vessel settings.
    Q_INVOKABLE void updateVesselDimensions();
    Q_INVOKABLE void updateVesselVerticalDimensions();
    // The manoeuvring zone in metres with `accuracy` metres of margin; false, with the out
    // value untouched, without a course (COG or HDG) or a speed (SOG or STW).
    bool getManeurZoneWidth(int accuracy, double& width) const;
    bool getManeurZoneLength(int accuracy, double& length) const;

    // Anchor watch: a circle of `radius` metres around the anchor, drawn and watched by the
    // engine on the main scene. Main thread.
    Q_INVOKABLE bool activateAnchorWatch(double radius);
    Q_INVOKABLE bool deactivateAnchorWatch();
    bool startAnchorWatch(double lat, double lon, double radius);
    // Name of the datum of the kept record; empty without one or for an unknown code.
    Q_INVOKABLE QString datumName() const;

signals:
    void positionChanged(double lat, double lon);
    void hasFixChanged(bool hasFix);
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
    void dimensionsChanged();
    void verticalDimensionsChanged();
    void anchorWatchEnabledChanged(bool enabled, bool hdg_valid);
    void datumChanged(bool good);

private slots:
    void onVesselSettingsChanged(int setting, const QVariant& value);

public:
    // Holds the engine's own-ship object for one sensor record on own ship's thread: the
    // setters, the anchor watch and the receivers of the signals then take it once, not for
    // every value.
    class EngineHold
    {
    public:
        explicit EngineHold(OwnShip& ship);
        ~EngineHold();
        EngineHold(const EngineHold&) = delete;
        EngineHold& operator=(const EngineHold&) = delete;

    private:
        OwnShip* m_ship = nullptr;  // null off own ship's thread
    };

private:
    std::shared_ptr<ISdkOwnShip> engineObject() const;
    std::shared_ptr<ISdkOwnShip> lockedEngineObject() const;
    double readAttribute(int code) const;
    bool writeAttribute(int code, double value);
    // Emits `changed` only when the engine took the value.
    void writeAndSignal(int code, double value, void (OwnShip::*changed)(double));
    // Width and length of the manoeuvring zone; false, both untouched, without a course or a
    // speed.
    bool maneuverZone(int accuracy, double& width, double& length) const;
    // The anchor-watch keys and their filter, made on first use; false when the manager gave
    // no key.
    bool makeAnchorAlertKeys(korvel::bam::IAlertsManager& alerts);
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
    std::atomic<bool> m_hasFix{false};
    // The engine holds the stored last position, which is no part of the wake (main thread).
    bool m_storedPositionShown = false;
    std::atomic<korvel::sensors::GnssModeIndicator> m_gnssModeIndicator{kNoModeIndicator};
    std::atomic<korvel::sensors::GnssModeIndicator> m_compassModeIndicator{kNoModeIndicator};
    std::atomic<bool> m_isHdgMagnetic{false};

    mutable std::mutex m_mutex;  // guards the members below
    std::shared_ptr<korvel::sensors::GnssDatumData> m_datumData;
    std::string m_datumSensorName;
    QString m_talker;
    std::weak_ptr<ISdkOwnShip> m_sdkOwnShip;

    // Main thread only: host events reach own ship there.
    std::shared_ptr<ISdkOwnShip> m_heldObject;
    int m_holds = 0;
    std::shared_ptr<korvel::bam::IAlertKey> m_anchorAlertKey;
    std::shared_ptr<korvel::bam::IAlertKey> m_anchorEscalationKey;
    std::shared_ptr<korvel::bam::IAlertFilter> m_anchorAlertFilter;
    std::shared_ptr<korvel::bam::IAlertKey> m_datumAlertKey;

    std::unique_ptr<QTimer> m_anchorRestoreTimer;
    std::chrono::milliseconds m_anchorRestoreDelay{5000};
    Odometer* m_odometer = nullptr;  // child
};

// Bearing (degrees true, 0 up to 360) and distance (NM) from own ship's present position to
// `target`, by the engine's geodesic: every figure taken from own ship is worked out by this one,
// so that two places showing the same one agree. False without own ship's position, the
// target's or the engine. Any thread.
// `backBearing`, when given, is the bearing from the target back to own ship.
bool bearingDistanceFromOwnShip(const QGeoCoordinate& target, double& bearing, double& distance,
                                double* backBearing = nullptr);

// The closest approach of a target at `target`, making `cog` (degrees true) at `sog` (knots), and
// own ship as both sail on at their courses and speeds: `cpa` in NM, `tcpaMinutes` below 0 once
// passed and NaN while the two keep their distance. The target's bearing and distance are
// bearingDistanceFromOwnShip's. False without own ship's position, a speed of either, a course
// of either while it makes way, or the engine. Any thread.
bool closestApproachToOwnShip(const QGeoCoordinate& target, double cog, double sog, double& cpa, double& tcpaMinutes);

// Where own ship will be `minutes` from now, sailing on from its present position at its course
// and speed over ground, by the engine's geodesic. False without own ship's position, a speed, a
// course while it makes way, or the engine. Any thread.
bool ownShipAhead(double minutes, QGeoCoordinate& at);

}  // namespace korvel::ecs::vessel

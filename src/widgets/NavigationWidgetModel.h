#pragma once
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <list>
#include <map>
#include <optional>

#include "korvel/sensors/SensorData.h"
#include "korvel/sensors/SensorEvents.h"

struct DistanceMarkInfo;

namespace korvel::ecs::gui {

// The navigation data widget: per data kind the state of the value and of its source with a
// short text, the HDOP verdict and the RMS state, the water area and distance mark, the
// odometer, the rows' order, and the sensor troubles the host reports (events 23 and 24).
class NavigationWidgetModel : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool isHdopGood READ isHdopGood NOTIFY isHdopGoodChanged)
public:
    enum E_NavDataRoles {
        COG_ROLE = 0,
        HDG_ROLE = 1,
        SOG_ROLE = 2,
        STW_ROLE = 3,
        DPT_ROLE = 4,
        POS_ROLE = 5,
        ROT_ROLE = 6,
        WL_ROLE = 7,
        RIV_ROLE = 8,
        WIND_ROLE = 9,
    };
    Q_ENUM(E_NavDataRoles)

    enum E_DataTypeState {
        DataState_Normal = 0,
        DataState_Warning = 1,
        DataState_Error = 2,
    };
    Q_ENUM(E_DataTypeState)

    struct NavDataInfo
    {
        E_DataTypeState state = DataState_Normal;
    };

    explicit NavigationWidgetModel(QObject* parent = nullptr);
    // The QML type "NavigationData" (the enumerations); every construction makes it too.
    static void registerQml();
    void initialize();

    bool isHdopGood() const { return m_isHdopGood; }
    Q_INVOKABLE QString areaName() const { return m_areaName; }
    Q_INVOKABLE QString distanceMark() const { return m_distanceMark; }
    Q_INVOKABLE QStringList sensorsStatusList() const;
    Q_INVOKABLE QString getActiveSensorName(E_NavDataRoles role) const;
    // Own ship's odometer, in nautical miles; -1 (logged) without own ship or odometer.
    Q_INVOKABLE double getTripDistance() const;
    Q_INVOKABLE double getTotalDistance() const;

    // The water area and the waterway distance mark under own ship, from the chart window's
    // survey; each call is announced, changed or not.
    void setAreaName(const QString& name);
    void setDistMark(const DistanceMarkInfo& mark);

    // Events 23 and 24, on the main thread.
    void sensorStatusAdded(const korvel::sensors::SensorTrouble& trouble);
    void sensorStatusRemoved(const korvel::sensors::SensorTrouble& trouble);
    const std::list<korvel::sensors::SensorTrouble>& troubles() const { return m_troubles; }
    QString translateSensorDatatype(const korvel::sensors::SensorDatatype& type) const;

    // The last recorded state of each role (the rules record only some of them).
    const std::map<E_NavDataRoles, NavDataInfo>& states() const { return m_states; }

public slots:
    void saveNavDataOrderAndVisible(QVariantList navData);
    void setSKP(double skp, bool from_sensor);
    void setIsHdopGood(bool isHdopGood);
    void onSensorDataReceived(korvel::sensors::SensorDataEvent event);
    void onSensorSwitched(korvel::sensors::SwitchSensor switchInfo);
    void onSensorConfigChanged(korvel::sensors::SensorConfig config);

signals:
    void dataTypeDataChanged(E_NavDataRoles role, E_DataTypeState status, QString info);
    void dataTypeSensorChanged(E_NavDataRoles role, E_DataTypeState status, QString name);
    void skpStateChanged(E_DataTypeState state);
    void isHdopGoodChanged(bool isHdopGood);
    void areaNameChanged(QString name);
    void distanceMarkChanged(QString mark);
    // Relayed from the odometer.
    void odometerDistanceChanged(double tripDistance, double totalDistance);
    void sensorsStatusChanged();

private:
    void processPos(const korvel::sensors::SensorDataEvent& event);
    void processCogSog(const korvel::sensors::SensorDataEvent& event);
    void processHdg(const korvel::sensors::SensorDataEvent& event);
    void processStw(const korvel::sensors::SensorDataEvent& event);
    void processWind(const korvel::sensors::SensorDataEvent& event);
    void processHdop(const korvel::sensors::SensorDataEvent& event);
    void processSkp(const korvel::sensors::SensorDataEvent& event);
    void processGeneric(const korvel::sensors::SensorDataEvent& event);
    // Re-evaluates the rows fed by `kind` (only those of `dataType` when given) after a change
    // of their source; `sensorOnly` leaves the values' states alone.
    void reEvaluate(korvel::sensors::SensorType kind, std::optional<korvel::sensors::SensorDatatype> dataType,
                    bool sensorOnly);
    bool isCRCValid(const korvel::sensors::SensorDataEvent& event) const;
    QString getSensorName(const korvel::sensors::SensorDataEvent& event) const;
    // The mode's text, or "N/D" for a mode without one.
    QString modeText(korvel::sensors::GnssModeIndicator mode) const;
    bool hasModeText(korvel::sensors::GnssModeIndicator mode) const;
    void record(E_NavDataRoles role, E_DataTypeState state) { m_states[role].state = state; }
    // A datum with a wrong checksum: the row goes to error, its source text stays.
    void rejectChecksum(E_NavDataRoles role);

    std::map<E_NavDataRoles, NavDataInfo> m_states;
    QString m_areaName;
    QString m_distanceMark;
    bool m_isHdopGood = true;
    std::list<korvel::sensors::SensorTrouble> m_troubles;
    std::map<korvel::sensors::GnssModeIndicator, QString> m_modeTexts;
    bool m_sensorsConnected = false;
};

}  // namespace korvel::ecs::gui

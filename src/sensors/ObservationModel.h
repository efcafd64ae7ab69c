#pragma once
#include <functional>
#include <memory>
#include <vector>

#include <QAbstractTableModel>
#include <QGeoCoordinate>
#include <QStringList>
#include <QTimer>
#include <QVector>

#include "sdk/CustomLayers.h"
#include "sdk/IChartObject.h"

class IObservationLayer;

namespace korvel::ecs::gui {

// A chart object a line of position can be taken on; the cursor entry has no cell.
struct MapObject
{
    QString name;
    QGeoCoordinate coordinate;
    IChartCellSP cell;
};

// A device a line of position is measured with: its position on board, its name and key.
struct LopSensorData
{
    double x = qQNaN();
    double y = qQNaN();
    bool isRadar = false;
    QString name;
    QString id;
};

// The manual position fix from lines of position: the table of lines (one row per mark), the
// devices they are measured with, the marks picked on the chart, the fix through the engine's
// calculator with its mark on the chart, its advance to now as the manual position, and its
// logbook record. Main thread.
class ObservationModel : public QAbstractTableModel
{
    Q_OBJECT
    Q_PROPERTY(int calculationType READ calculationType WRITE setCalculationType NOTIFY calculationTypeChanged)
    Q_PROPERTY(bool isObjectSelectingMode READ isObjectSelectingMode WRITE setIsObjectSelectingMode NOTIFY
                   isObjectSelectingModeChanged)
    Q_PROPERTY(bool isCalculated READ isCalculated WRITE setIsCalculated NOTIFY isCalculatedChanged)
public:
    enum Roles {
        NameRole = Qt::UserRole + 1,
        LatRole,
        LonRole,
        SensorRole,
        BearingRole,
        DistRole,
        TimeRole,
    };
    Q_ENUM(Roles)
    static constexpr int kColumns = 7;
    static constexpr int kCleanupIntervalMs = 60000;
    // The lines-of-position tool of the chart window.
    static constexpr int kLopToolState = 12;

    explicit ObservationModel(QObject* parent = nullptr);

    Q_INVOKABLE bool initialize();

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    Q_INVOKABLE bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    QHash<int, QByteArray> roleNames() const override;

    int calculationType() const { return m_calculationType; }
    bool isObjectSelectingMode() const { return m_isObjectSelectingMode; }
    bool isCalculated() const { return m_isCalculated; }

    // The lines-of-position tool's pick: the clicked position and the chart objects there.
    void setObjectInfo(QGeoCoordinate coords, std::vector<IChartObjectSP> objects);

    const Observation& observation() const { return m_observation; }
    const std::vector<LopSensorData>& devices() const { return m_devices; }
    // Seconds since the epoch, for the mark cleanup and the advance of a fix.
    void setClock(std::function<qint64()> clock) { m_clock = std::move(clock); }
    QTimer* cleanupTimer() const { return m_cleanupTimer; }

public slots:
    void setCalculationType(int type);
    void setIsObjectSelectingMode(bool selecting);
    void setIsCalculated(bool calculated);

    void removeLop(int row);
    void centerMapOnLop(int row);
    QStringList getObjectsUnderCursor() const;
    void chooseObjectUnderCursor(int index);
    QStringList getAvalDevices() const;
    // 0 fixed; -1 a line without device, -2 a line without time, -3 no engine or calculator;
    // else the calculator's code.
    int calculate();
    QString getCalculatedCoords() const;
    // {bearing, distance in NM} from own ship to the fix; empty when there is none.
    QVector<double> getCorrection() const;
    bool apply();
    bool saveToLogbook(bool isApplied) const;
    bool reset();
    // Removes the fix marks older than the own-ship past track.
    void removeStaleMarks();

signals:
    void calculationTypeChanged(int type);
    void isObjectSelectingModeChanged(bool selecting);
    void isCalculatedChanged(bool calculated);
    void objectsUnderCursorChanged();
    void devicesListChanged();
    void showInfo(const QString& info);

private:
    bool validRow(int row) const { return row >= 0 && row < static_cast<int>(m_observation.lops.size()); }
    void rereadAvaliableDevices();
    bool sendLopsToSdk() const;
    // Layer 13 of the main scene; logs a missing GUI, scene or engine scene.
    IObservationLayer* observationLayer() const;
    void takeOwnShipValues();
    void placeFixMark();
    qint64 now() const;
    static Observation emptyObservation();

    Observation m_observation = emptyObservation();
    bool m_loggedPositionFound = false;
    std::vector<MapObject> m_objectsUnderCursor;
    std::vector<LopSensorData> m_devices;
    QTimer* m_cleanupTimer = nullptr;
    bool m_isObjectSelectingMode = false;
    bool m_isCalculated = false;
    int m_calculationType = -1;
    bool m_initialized = false;
    std::function<qint64()> m_clock;
};

}  // namespace korvel::ecs::gui

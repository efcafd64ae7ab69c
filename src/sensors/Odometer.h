#pragma once
// Counts the distance own ship has sailed: a trip the officer resets and a total whose reset
// needs service privileges. Every step measures from the last counted position and counts only
// from the threshold distance on, so that position noise at rest adds nothing. Both distances
// (nautical miles) survive restarts in "<data dir>/Odometer/Odometer". Main thread.
#include <QGeoCoordinate>
#include <QObject>
#include <QPointer>
#include <QString>

#include <chrono>

#include "core/utils/AtomicWriter.h"

class QTimer;

namespace korvel::ecs::vessel {

class OwnShip;

class Odometer : public QObject
{
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kStepInterval{30000};

    explicit Odometer(QObject* parent = nullptr);

    // Reads the stored distances and starts counting; false (logged) when it does not run.
    bool initialize(OwnShip* ownShip);
    // The time between two steps (tests shorten it); takes effect at once.
    void setStepInterval(std::chrono::milliseconds interval);

    // False, logged, while the odometer does not run.
    Q_INVOKABLE bool resetTripDistance();
    Q_INVOKABLE bool resetTotalDistance();

    Q_INVOKABLE double tripDistance() const { return m_trip; }
    Q_INVOKABLE double totalDistance() const { return m_total; }
    bool isInitialized() const { return m_initialized; }
    QString filePath() const { return m_filePath; }

    AtomicWriter& writer() { return m_writer; }

public slots:
    // One step: counts the distance from the last counted position when it reaches the threshold.
    void calcDistance();

signals:
    void distanceChanged(double tripDistance, double totalDistance);

private:
    // Reads the file; false when it exists but cannot be read, or cannot be kept aside.
    bool readDistances();
    bool doCalcDistance(bool useThreshold);
    // Counts the way since the last counted step, then zeroes `counter`, saves and tells.
    void reset(double& counter);
    void saveDistances() const;

    bool m_initialized = false;
    QPointer<OwnShip> m_ownShip;
    QGeoCoordinate m_lastPosition;
    QTimer* m_timer = nullptr;
    std::chrono::milliseconds m_interval = kStepInterval;
    double m_threshold = 0.05;
    double m_trip = 0.0;
    double m_total = 0.0;
    QString m_filePath;
    AtomicWriter m_writer;
};

}  // namespace korvel::ecs::vessel

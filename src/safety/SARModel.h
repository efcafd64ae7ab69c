#pragma once
#include <QGeoCoordinate>
#include <QObject>

#include <memory>
#include <vector>

#include "core/GuiRoot.h"

namespace korvel::bam {
class IAlertKey;
}

namespace korvel::ecs::gui {

// Person overboard: the mark, its alarm and its stored state.
// LATER(search and rescue): the search patterns.
class SARModel : public QObject, public IEditedGeometryOwner
{
    Q_OBJECT
    Q_PROPERTY(bool isMOBActive READ isMOBActive NOTIFY isMOBActiveChanged)
    Q_PROPERTY(double mobLatitude READ mobLatitude NOTIFY isMOBActiveChanged)
    Q_PROPERTY(double mobLongitude READ mobLongitude NOTIFY isMOBActiveChanged)
public:
    static constexpr int kMobEventId = 65;
    static constexpr int kMobAlertId = 3097;

    explicit SARModel(QObject* parent = nullptr) : QObject(parent) {}
    // Restores a mark left active at the last shut-down.
    void initialize();

    // A mark set elsewhere on the bridge; sends no event.
    void activateMOB(double latitude, double longitude);
    // Switches the mark off and tells the other stations.
    void deactivateMOB();

    // Points the chart's geometry editing sends: no search pattern is being edited here, so
    // they are not taken. LATER(search and rescue): the commence point and search area.
    void setChangedGeometry(const std::vector<QGeoCoordinate>& points) { Q_UNUSED(points) }
    void takeEditedGeometry(const std::vector<QGeoCoordinate>& points) override { setChangedGeometry(points); }

    bool isMOBActive() const { return m_active; }
    double mobLatitude() const { return m_latitude; }
    double mobLongitude() const { return m_longitude; }

signals:
    void isMOBActiveChanged();

private:
    std::shared_ptr<korvel::bam::IAlertKey> alarmKey();
    void raiseAlarm();
    void store(bool active, double latitude, double longitude);

    std::shared_ptr<korvel::bam::IAlertKey> m_alarmKey;
    bool m_active = false;
    double m_latitude = 0;
    double m_longitude = 0;
};

}  // namespace korvel::ecs::gui

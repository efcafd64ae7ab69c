#pragma once
#include <QGeoCoordinate>
#include <QObject>
#include <QVariantList>

#include <functional>
#include <memory>
#include <vector>

#include "core/GuiRoot.h"

namespace korvel::bam {
class IAlertKey;
}

namespace korvel::ecs::gui {

// Person overboard: the mark on the chart, its alarm, its stored state and the bridge event
// that shares it with the other consoles. Search and rescue: the commence point and search area
// picked on the chart (geometry editing on layer 11, shown on layer 12 of "main") and the search
// route generated into the route store.
class SARModel : public QObject, public IEditedGeometryOwner
{
    Q_OBJECT
    Q_PROPERTY(bool isMOBActive READ isMOBActive WRITE setIsMOBActive NOTIFY isMOBActiveChanged)
    Q_PROPERTY(QGeoCoordinate commencePoint READ commencePoint WRITE setCommencePoint NOTIFY commencePointChanged)
    Q_PROPERTY(int state READ state WRITE setState NOTIFY stateChanged)
public:
    static constexpr int kMobEventId = 65;
    static constexpr int kMobAlertId = 3097;
    // `state`: nothing picked, the commence point being picked, the search area being edited.
    enum PickState { Idle = 0, PickingPoint = 1, EditingArea = 2 };
    // The first of btnGenerateRouteClicked's answer.
    enum GenerateCode { Generated = 0, AreaTooSmall = 1, GenerateFailed = 5 };
    // Geometry editing among the chart's tool states.
    static constexpr int kEditGeometryState = 11;

    explicit SARModel(QObject* parent = nullptr) : QObject(parent) {}
    // Restores a mark left active at the last shut-down; sends no event.
    void initialize();

    bool isMOBActive() const { return m_mobActive; }
    QGeoCoordinate commencePoint() const { return m_commencePoint; }
    int state() const { return m_state; }
    const std::vector<QGeoCoordinate>& searchArea() const { return m_savedArea; }
    const std::vector<QGeoCoordinate>& pendingSearchArea() const { return m_pendingArea; }
    // Seconds since the epoch for route uids and times.
    void setClock(std::function<qint64()> clock) { m_clock = std::move(clock); }

public slots:
    bool isOwnShipPositionValid() const;
    // A mark at own ship's position, shared with the bridge.
    bool activateMOB();
    // A mark set elsewhere on the bridge; sends no event. An active mark is not moved.
    bool activateMOB(double latitude, double longitude);
    // Switches the mark off and tells the bridge.
    bool deactivateMOB();
    void setIsMOBActive(bool active);

    void setCommenceFromOwnship();
    // The last man-overboard position stored.
    void setCommenceFromMOB();
    void setActiveState(int state);
    void clearSearchArea();
    void saveEditSearchArea();
    void cancelEditSearchArea();
    void onWidgetVisibleChanged(bool visible);
    // [radius NM, width NM, leg bearing °, speed kn, side, latitude, longitude, pattern] →
    // [GenerateCode, the new route's name].
    QVariantList btnGenerateRouteClicked(const QVariantList& values);
    void setCommencePoint(const QGeoCoordinate& point);
    void setState(int state);
    // The vessel's economic speed, kn.
    double getSpeedFromOwnship() const;

public:
    // The whole point list after each edit on the chart: the commence point while picking it,
    // the pending area while editing it; nothing otherwise.
    void setChangedGeometry(const std::vector<QGeoCoordinate>& points);
    void takeEditedGeometry(const std::vector<QGeoCoordinate>& points) override { setChangedGeometry(points); }

signals:
    void isMOBActiveChanged(bool active);
    void commencePointChanged(const QGeoCoordinate& point);
    void stateChanged(int state);

private:
    // Places the engine's mark; `published` sends event 65 once the mark is on.
    bool placeMark(const QGeoCoordinate& position, bool published);
    void raiseAlarm();
    void showCommencePoint(const QGeoCoordinate& point);
    // A uid no stored route has: the seconds, else with "-2", "-3", ….
    QString freshRouteUid(qint64 seconds) const;

    std::shared_ptr<korvel::bam::IAlertKey> m_alarmKey;
    bool m_mobActive = false;
    QGeoCoordinate m_commencePoint{0.0, 0.0};
    int m_state = Idle;
    std::vector<QGeoCoordinate> m_savedArea;
    std::vector<QGeoCoordinate> m_pendingArea;
    bool m_widgetVisible = false;
    std::function<qint64()> m_clock;
};

}  // namespace korvel::ecs::gui

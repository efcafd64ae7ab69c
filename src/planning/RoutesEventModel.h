#pragma once
#include <QAbstractTableModel>
#include <QGeoCoordinate>
#include <QVector>

#include <cstdint>
#include <memory>

#include "korvel/routes/Route.h"
#include "planning/RouteHazardsModel.h"

class IRouteBuilder;

namespace korvel::ecs::gui {

// The event marks of one waypoint of the edited route. Reads and writes the editor's route
// directly; marks are named by id from the chart and by row from the page.
class RoutesEventModel : public QAbstractTableModel
{
    Q_OBJECT
    Q_PROPERTY(int waypointIndex READ waypointIndex WRITE setWaypointIndex NOTIFY waypointIndexChanged)
public:
    enum Roles { LatRole = Qt::UserRole + 1, LonRole, DescriptionRole, DistAlarmRole, TimeAlarmRole };
    // What the page accepts.
    static constexpr double kMaxWarningDistanceNm = 999.0;
    static constexpr int kMaxWarningTimeMin = 99999;

    explicit RoutesEventModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // Two empty pointers end an edit.
    void setRoute(std::shared_ptr<IRouteBuilder> builder, std::shared_ptr<Route> route);
    void setWaypointIndex(int index);
    int waypointIndex() const { return m_waypointIndex; }
    bool createEventPoint(const QGeoCoordinate& position);
    bool deleteEventPoint(uint64_t id);
    bool setEventPointPosition(uint64_t id, const QGeoCoordinate& position);
    bool setSelectedEventPoint(uint64_t id);

public slots:
    void setRouteEventData(int index, const QString& role, const QVariant& data);
    void btnCreatePointClicked();
    void btnDeletePointsClicked(const QVector<int>& indexes);
    void centerOnRouteEvent(int index);

signals:
    void selectPoint(int index);
    void waypointIndexChanged();

private:
    // The marks of the current waypoint, or null.
    std::vector<RouteEventMark>* marks() const;
    int rowOf(uint64_t id) const;

    std::shared_ptr<IRouteBuilder> m_builder;
    std::shared_ptr<Route> m_route;
    int m_waypointIndex = -1;
};

}  // namespace korvel::ecs::gui

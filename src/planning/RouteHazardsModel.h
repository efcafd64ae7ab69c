#pragma once
#include <QAbstractTableModel>
#include <QGeoCoordinate>

#include <memory>
#include <vector>

#include "korvel/routes/Route.h"

namespace korvel::ecs::gui {

// What the route check found near one waypoint of the edited route: the named hazard objects,
// then one row per problem flag.
class RouteHazardsModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    enum Roles { NameRole = Qt::UserRole + 1, CoordRole };

    struct WaypointHazard
    {
        QString name;
        std::vector<QGeoCoordinate> positions;  // empty for the problem rows
    };

    explicit RouteHazardsModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    void setWaypointCheckResults(const std::shared_ptr<WaypointCheckResult>& result);
    Q_INVOKABLE void centerMapToHazard(int index);

    const std::vector<WaypointHazard>& rows() const { return m_rows; }

private:
    std::vector<WaypointHazard> m_rows;
};

}  // namespace korvel::ecs::gui

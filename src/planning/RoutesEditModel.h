#pragma once
#include <QPointer>

#include "routes/Routes.h"
#include "core/RowListModel.h"

namespace korvel::ecs::gui {

class RoutesEventModel;
class RouteHazardsModel;

// The route editor: the waypoints of the route being edited, with its events and hazards.
// LATER(route editor): the editable copy and its rows; so far the links to the scene and store.
class RoutesEditModel : public RowListModel
{
    Q_OBJECT
public:
    explicit RoutesEditModel(QObject* parent = nullptr);
    void initialize();

    // Owned by the editor; virtual so that a test can take one away.
    virtual RoutesEventModel* eventModel() const { return m_events; }
    virtual RouteHazardsModel* hazardsModel() const { return m_hazards; }

    QObject* scene() const { return m_scene; }
    Routes* routes() const { return m_routes; }

private:
    RoutesEventModel* m_events = nullptr;
    RouteHazardsModel* m_hazards = nullptr;
    QPointer<QObject> m_scene;
    QPointer<Routes> m_routes;
};

}  // namespace korvel::ecs::gui

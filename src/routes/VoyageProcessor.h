#pragma once
#include <QObject>

#include <memory>

#include "core/Interfaces.h"
#include "routes/StartVoyageResultFwd.h"

struct Route;

namespace korvel::ecs::voyage {

// Route monitoring: the active voyage.
// LATER(route monitoring): activation, tracking and the monitoring alerts; so far the outcome
// of an activation and the deactivation.
class VoyageProcessor : public QObject, public IVoyageState
{
    Q_OBJECT
    Q_PROPERTY(bool isVoyageActivated READ isVoyageActivated NOTIFY isVoyageActivatedChanged)
public:
    explicit VoyageProcessor(QObject* parent = nullptr);

    void initialize();
    void onVoyageActivated(StartVoyageResult result);
    void onVoyageDeactivated();

    std::shared_ptr<Route> getVoyage() const { return m_voyage; }
    bool isVoyageActivated() const override { return m_activated; }
    QMetaObject::Connection followVoyageActivated(QObject* receiver, std::function<void(bool)> slot) override
    {
        return connect(this, &VoyageProcessor::isVoyageActivatedChanged, receiver, std::move(slot));
    }
    // LATER(route monitoring): the route's last waypoint and the voyage's arrival parameter;
    // until then no voyage tells a destination or an arrival.
    Arrival arrival() const override { return {}; }

signals:
    void isVoyageActivatedChanged(bool activated);

private:
    void setActivated(bool activated);

    std::shared_ptr<Route> m_voyage;
    bool m_activated = false;
};

}  // namespace korvel::ecs::voyage

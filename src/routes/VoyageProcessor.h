#pragma once
#include <QObject>

#include <memory>

#include "routes/StartVoyageResultFwd.h"

struct Route;

namespace korvel::ecs::voyage {

// Route monitoring: the active voyage.
class VoyageProcessor : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool isVoyageActivated READ isVoyageActivated NOTIFY isVoyageActivatedChanged)
public:
    explicit VoyageProcessor(QObject* parent = nullptr);

    void initialize();
    void onVoyageActivated(StartVoyageResult result);
    void onVoyageDeactivated();

    std::shared_ptr<Route> getVoyage() const { return m_voyage; }
    bool isVoyageActivated() const { return m_activated; }

signals:
    void isVoyageActivatedChanged(bool activated);

private:
    void setActivated(bool activated);

    std::shared_ptr<Route> m_voyage;
    bool m_activated = false;
};

}  // namespace korvel::ecs::voyage

#pragma once
#include <QObject>

namespace korvel::ecs {

// Checks the area ahead of own ship for hazards at each position.
// LATER(grounding check): the check cycle, the zone and the hazard alerts; so far running or not.
class GroundingCheck : public QObject
{
    Q_OBJECT
public:
    explicit GroundingCheck(QObject* parent = nullptr);

    virtual void initialize();
    virtual void shutdown();

    bool isRunning() const { return m_running; }

private:
    bool m_running = false;
};

}  // namespace korvel::ecs

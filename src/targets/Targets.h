#pragma once
#include <QObject>

#include <memory>

class ITarget;

namespace korvel::ecs::vessel {

// Target selection and monitoring.
// LATER(target monitoring): the engine's targets, the monitoring loop and its alarms; so far
// the selection.
class Targets : public QObject
{
    Q_OBJECT
public:
    // Alert id of the lost-target alert in the host alert manager.
    static constexpr int kLostTargetAlertId = 3052;

    explicit Targets(QObject* parent = nullptr);

    void selectTarget(std::shared_ptr<ITarget> target);
    std::shared_ptr<ITarget> selectedTarget() const { return m_selected; }

    Q_INVOKABLE void setTargetActive(int targetId, bool active);

signals:
    void selectedTargetChanged();
    void setAISActivateVisible(bool activate, int x, int y, int targetId, bool visible);

private:
    std::shared_ptr<ITarget> m_selected;
};

}  // namespace korvel::ecs::vessel

#include "targets/Targets.h"

#include "core/Log.h"

namespace korvel::ecs::vessel {

Targets::Targets(QObject* parent) : QObject(parent) {}

void Targets::selectTarget(std::shared_ptr<ITarget> target)
{
    // Selecting the selected target again toggles the selection off.
    const bool same = target && target == m_selected;
    if (!target || same) {
        if (!m_selected)
            return;
        m_selected.reset();
    } else {
        m_selected = std::move(target);
    }
    emit selectedTargetChanged();
}

void Targets::setTargetActive(int targetId, bool active)
{
    // LATER(target monitoring): activating a sleeping AIS target.
    LOG_D << "setTargetActive " << targetId << " " << active;
}

}  // namespace korvel::ecs::vessel

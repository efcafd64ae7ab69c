#pragma once
#include <memory>

#include "chart/ViewingState.h"

namespace korvel::ecs::gui {

// The radar target tool: a click on the main chart asks the radar to acquire a tracked target
// there, or to cancel the ARPA target the pointer rests on (the cursor shows which).
class ARPAState : public ViewingState
{
    Q_OBJECT
public:
    explicit ARPAState(QObject* parent = nullptr);

    QString getCursorFileName() const override;
    void onHoverEvent(IScene* scene, QHoverEvent* event) override;
    void pickAt(IScene* scene, const QPointF& position) override;

    // The ARPA target last found under the pointer; it outlives a switch of tools.
    const std::shared_ptr<IChartObject>& hoveredTarget() const { return m_hovered; }

private:
    std::shared_ptr<IChartObject> m_hovered;
};

}  // namespace korvel::ecs::gui

#pragma once
#include "chart/ViewingState.h"

namespace korvel::ecs::gui {

// Fixes own ship's screen position for relative motion: a left click on the main scene stores
// its offset from the scene's centre and hands the chart back to the viewing state.
class FixingPositionState : public ViewingState
{
    Q_OBJECT
public:
    explicit FixingPositionState(QObject* parent = nullptr);

    void buttonClicked(IScene* scene, Qt::MouseButton button, const QPointF& position) override;
};

}  // namespace korvel::ecs::gui

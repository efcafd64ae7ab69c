#pragma once
#include "chart/ViewingState.h"

namespace korvel::ecs::gui {

// Picks manual-update and user-chart objects on the main chart for the history page. Any other
// click does nothing: the page waits for a pick, not for panning or menus.
class ManualUpdateSelectState : public ViewingState
{
    Q_OBJECT
public:
    explicit ManualUpdateSelectState(QObject* parent = nullptr);

    void buttonClicked(IScene* scene, Qt::MouseButton button, const QPointF& position) override;
    void getObjects(IScene* scene, const QPointF& position);
};

}  // namespace korvel::ecs::gui

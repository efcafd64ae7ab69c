#pragma once
#include "chart/ViewingState.h"

namespace korvel::ecs::gui {

// The lines-of-position tool: a click on the main chart hands the position and the conspicuous
// objects around it (lights, landmarks, daymarks, ...) to the observation being taken.
class LOPState : public ViewingState
{
    Q_OBJECT
public:
    explicit LOPState(QObject* parent = nullptr);

    void pickAt(IScene* scene, const QPointF& position) override;
    // The classes of objects a line of position can be taken from.
    static bool isConspicuous(int classCode);
};

}  // namespace korvel::ecs::gui

#pragma once
#include "chart/ViewingState.h"

namespace korvel::ecs::gui {

// The object inspector: a click on the main chart shows the cells and features found there.
class ObjectInspectorState : public ViewingState
{
    Q_OBJECT
public:
    explicit ObjectInspectorState(QObject* parent = nullptr);

    void pickAt(IScene* scene, const QPointF& position) override;
};

}  // namespace korvel::ecs::gui

#pragma once
#include "chart/ViewingState.h"

namespace korvel::ecs::gui {

// The lens: the overview's scale at activation is restored when the tool is left.
class LensState : public ViewingState
{
    Q_OBJECT
public:
    explicit LensState(QObject* parent = nullptr);

    bool activate() override;
    void deactivate() override;

private:
    double m_savedScale = 100.0;
    bool m_scaleSaved = false;
};

}  // namespace korvel::ecs::gui

#pragma once
#include "routes/VoyageRowsModel.h"

namespace korvel::ecs::gui {

// The grounding-check widget: the hazards ahead while a voyage is monitored.
// LATER(grounding-check widget): the rows, from the check's hazards.
class GroundCheckWidgetModel : public VoyageRowsModel
{
    Q_OBJECT
public:
    explicit GroundCheckWidgetModel(QObject* parent = nullptr);
    void initialize();

private:
    bool m_initialized = false;
};

}  // namespace korvel::ecs::gui

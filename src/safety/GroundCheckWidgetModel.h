#pragma once
#include "shell/RowListModel.h"

namespace korvel::ecs::gui {

// The grounding-check widget: the hazards ahead while a voyage is monitored.
class GroundCheckWidgetModel : public RowListModel
{
    Q_OBJECT
    Q_PROPERTY(bool isVoyageActive READ isVoyageActive NOTIFY isVoyageActiveChanged)
public:
    explicit GroundCheckWidgetModel(QObject* parent = nullptr);
    void initialize();
    bool isVoyageActive() const { return m_voyageActive; }

signals:
    void isVoyageActiveChanged();

private:
    void setVoyageActive(bool active);
    bool m_voyageActive = false;
    bool m_initialized = false;
};

}  // namespace korvel::ecs::gui

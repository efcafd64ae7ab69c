#pragma once
#include "core/RowListModel.h"

namespace korvel::ecs::gui {

class ShortcutsManager;

// The shortcut list of the settings page.
// LATER(shortcut handlers): its rows, from the configured shortcuts.
class ShortcutsModel : public RowListModel
{
    Q_OBJECT
public:
    explicit ShortcutsModel(QObject* parent = nullptr);
    void initialize(ShortcutsManager* manager);
    ShortcutsManager* manager() const { return m_manager; }

private:
    ShortcutsManager* m_manager = nullptr;
};

}  // namespace korvel::ecs::gui

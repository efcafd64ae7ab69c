#include "shell/ShortcutsModel.h"

#include "shell/ShortcutsManager.h"

namespace korvel::ecs::gui {

ShortcutsModel::ShortcutsModel(QObject* parent) : RowListModel({"name", "sequence"}, parent) {}

void ShortcutsModel::initialize(ShortcutsManager* manager)
{
    m_manager = manager;
    if (manager)
        manager->registerModel(this);
}

}  // namespace korvel::ecs::gui

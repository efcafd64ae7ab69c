#include "userobjects/ManualUpdatesHistoryTreeModel.h"

namespace korvel::ecs::gui {

void ManualUpdatesHistoryTreeModel::setObjects(const std::vector<MU::MasterObject>& objects)
{
    m_objects = objects;
    rebuild([this](Node& root) {
        for (const MU::MasterObject& object : m_objects) {
            Node* node = root.add({{"name", QString::fromStdWString(object.name)},
                                   {"code", object.code},
                                   {"theme", QString::fromStdWString(object.themeName)}});
            for (const MU::SlaveObject& slave : object.slaves)
                node->add({{"name", QString::fromStdWString(slave.name)}, {"code", slave.code}});
        }
    });
    emit objectsChanged();
}

}  // namespace korvel::ecs::gui

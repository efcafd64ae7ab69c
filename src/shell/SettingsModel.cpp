#include "shell/SettingsModel.h"

#include <QQmlEngine>

namespace korvel::ecs::gui {

SettingsModel::SettingsModel(QObject* parent) : RowTreeModel({"name", "page"}, parent)
{
    qRegisterMetaType<SettingsNode*>("SettingsNode*");
    qmlRegisterUncreatableType<SettingsNode>("tolvek.settings", 1, 0, "SettingsNode",
                                             "SettingsNode comes from the settings model");
}

void SettingsModel::changeNode(const QString& id)
{
    m_node = id;
    emit nodeChanged(id);
}

void SettingsModel::initialize()
{
    // LATER(settings menu): the menu entries; the tree is empty.
    rebuild([](Node&) {});
}

}  // namespace korvel::ecs::gui

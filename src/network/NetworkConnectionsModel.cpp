#include "network/NetworkConnectionsModel.h"

#include <NetworkManagerQt/Connection>
#include <NetworkManagerQt/ConnectionSettings>
#include <NetworkManagerQt/Settings>

namespace korvel::ecs::gui {

NetworkConnectionsModel::NetworkConnectionsModel(QObject* parent) : RowListModel({"name", "uuid", "type"}, parent) {}

void NetworkConnectionsModel::initialize()
{
    if (m_initialized)
        return;
    m_initialized = true;
    refresh();
    auto* notifier = NetworkManager::settingsNotifier();
    connect(notifier, &NetworkManager::SettingsNotifier::connectionAdded, this, &NetworkConnectionsModel::refresh);
    connect(notifier, &NetworkManager::SettingsNotifier::connectionRemoved, this, &NetworkConnectionsModel::refresh);
}

void NetworkConnectionsModel::refresh()
{
    QVector<QVariantMap> list;
    for (const auto& connection : NetworkManager::listConnections()) {
        const auto settings = connection->settings();
        list.append({{"name", connection->name()},
                     {"uuid", connection->uuid()},
                     {"type", settings ? NetworkManager::ConnectionSettings::typeAsString(settings->connectionType())
                                       : QString()}});
    }
    setRows(list);
}

}  // namespace korvel::ecs::gui

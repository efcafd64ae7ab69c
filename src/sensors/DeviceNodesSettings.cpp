#include "sensors/DeviceNodesSettings.h"

#include "core/Log.h"
#include "korvel/sensors/ISensorManager.h"
#include "sensors/MasterSlaveHandler.h"
#include "shell/ModelLinks.h"

namespace korvel::ecs::gui {

DeviceNodesSettings::DeviceNodesSettings(QObject* parent)
    : RowListModel({"sfi", "isMaster", "isThisNode"}, parent)
{
}

void DeviceNodesSettings::initialize()
{
    if (m_initialized)
        return;
    App* app = App::GetInstance();
    auto* handler = app ? app->GetMasterSlaveHandler() : nullptr;
    if (!handler) {
        LOG_E << "masterSlaveHandler is nullptr";
        return;
    }
    m_initialized = true;
    connect(handler, &MasterSlaveHandler::isMasterChanged, this, &DeviceNodesSettings::refresh);
    refresh();
}

void DeviceNodesSettings::refresh()
{
    App* app = App::GetInstance();
    auto* handler = app ? app->GetMasterSlaveHandler() : nullptr;
    if (!handler)
        return;
    const auto manager = links::sensorManager();
    const QString sfi = manager ? QString::fromStdString(manager->getSfi()) : QString();
    setRows({{{"sfi", sfi}, {"isMaster", handler->isMaster()}, {"isThisNode", true}}});
}

}  // namespace korvel::ecs::gui

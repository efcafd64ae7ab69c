#include "sensors/DeviceNodesSettings.h"

#include "core/Log.h"
#include "korvel/sensors/ISensorManager.h"
#include "sensors/MasterSlaveHandler.h"
#include "core/Lookup.h"

namespace korvel::ecs::gui {

DeviceNodesSettings::DeviceNodesSettings(QObject* parent)
    : RowListModel({"sfi", "isMaster", "isThisNode"}, parent)
{
}

void DeviceNodesSettings::initialize()
{
    if (m_initialized)
        return;
    auto* handler = lookup::masterSlaveHandler("masterSlaveHandler is nullptr");
    if (!handler)
        return;
    m_initialized = true;
    connect(handler, &MasterSlaveHandler::isMasterChanged, this, &DeviceNodesSettings::refresh);
    refresh();
}

void DeviceNodesSettings::refresh()
{
    auto* handler = lookup::masterSlaveHandler(lookup::quiet);
    if (!handler)
        return;
    const auto manager = lookup::sensorManager(lookup::quiet);
    const QString sfi = manager ? QString::fromStdString(manager->getSfi()) : QString();
    setRows({{{"sfi", sfi}, {"isMaster", handler->isMaster()}, {"isThisNode", true}}});
}

}  // namespace korvel::ecs::gui

#include "system/SystemInfoModel.h"

#include <QGuiApplication>

#include "core/Log.h"
#include "korvel/sensors/ISensorManager.h"
#include "core/Lookup.h"

namespace korvel::ecs::gui {

void SystemInfoModel::initialize()
{
    m_name = QGuiApplication::applicationDisplayName();
    m_version = QCoreApplication::applicationVersion();
    if (auto sensors = lookup::sensorManager(lookup::quiet))
        m_sfi = QString::fromStdString(sensors->getSfi());
    else
        LOG_E << "sensor manager is nullptr";
    emit infoChanged();
}

}  // namespace korvel::ecs::gui

#include "chartdata/ObjInfoModels.h"

#include "core/Log.h"
#include "settings/EcsSettings.h"
#include "shell/ModelLinks.h"

namespace korvel::ecs::gui {

using settings::EcsSettings;

void ObjInfoTreeModel::initialize(ObjInfoTableModel* table)
{
    m_table = table;
    if (m_initialized)
        return;
    auto* ecs = links::ecsSettings();
    if (!ecs) {
        LOG_E << "ecs settings is nullptr";
        return;
    }
    m_initialized = true;
    setShowObjectCodes(ecs->getSetting(EcsSettings::SYSTEM_USING_CODE).toBool());
    connect(ecs, &EcsSettings::settingChanged, this,
            [this](EcsSettings::E_EcsSettings key, const QVariant& value) {
                if (key == EcsSettings::SYSTEM_USING_CODE)
                    setShowObjectCodes(value.toBool());
            });
}

void ObjInfoTreeModel::setShowObjectCodes(bool show)
{
    if (show == m_showCodes)
        return;
    m_showCodes = show;
    emit showObjectCodesChanged();
}

}  // namespace korvel::ecs::gui

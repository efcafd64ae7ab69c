#include "chartdata/ObjInfoModels.h"

#include "core/Log.h"
#include "settings/EcsSettings.h"
#include "core/Lookup.h"
#include "settings/AppSettings.h"

namespace korvel::ecs::gui {

using settings::EcsSettings;

void ObjInfoTreeModel::initialize(ObjInfoTableModel* table)
{
    m_table = table;
    if (m_initialized)
        return;
    m_initialized = settings::followEcsSetting(this, EcsSettings::SYSTEM_USING_CODE,
                                               [this](const QVariant& value) { setShowObjectCodes(value.toBool()); });
}

void ObjInfoTreeModel::setShowObjectCodes(bool show)
{
    if (show == m_showCodes)
        return;
    m_showCodes = show;
    emit showObjectCodesChanged();
}

}  // namespace korvel::ecs::gui

#include "routes/VoyageWidgetModel.h"

#include "core/Log.h"
#include "routes/VoyageProcessor.h"
#include "settings/EcsSettings.h"
#include "shell/ModelLinks.h"

namespace korvel::ecs::gui {

using settings::EcsSettings;

VoyageWidgetModel::VoyageWidgetModel(QObject* parent) : RowListModel({"name", "value"}, parent) {}

void VoyageWidgetModel::initialize()
{
    if (m_initialized)
        return;
    App* app = App::GetInstance();
    auto* voyage = app ? app->GetVoyageProcessor() : nullptr;
    if (!voyage) {
        LOG_E << "voyageProcessor is nullptr";
        return;
    }
    m_initialized = true;
    connect(voyage, &voyage::VoyageProcessor::isVoyageActivatedChanged, this,
            &VoyageWidgetModel::onVoyageActivatedChanged);
    onVoyageActivatedChanged(voyage->isVoyageActivated());
    if (auto* ecs = links::ecsSettings()) {
        m_dateFormat = ecs->getSetting(EcsSettings::UNITS_DATE_FORMAT).toInt();
        connect(ecs, &EcsSettings::settingChanged, this,
                [this](EcsSettings::E_EcsSettings key, const QVariant& value) {
                    if (key != EcsSettings::UNITS_DATE_FORMAT || value.toInt() == m_dateFormat)
                        return;
                    m_dateFormat = value.toInt();
                    emit dateFormatChanged();
                });
    } else {
        LOG_E << "ecs settings is nullptr";
    }
}

void VoyageWidgetModel::onVoyageActivatedChanged(bool active)
{
    if (active == m_active)
        return;
    m_active = active;
    if (!active)
        setRows({});
    emit isVoyageActiveChanged();
}

}  // namespace korvel::ecs::gui

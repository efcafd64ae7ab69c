#include "routes/VoyageWidgetModel.h"

#include "settings/EcsSettings.h"
#include "core/Lookup.h"
#include "settings/AppSettings.h"

namespace korvel::ecs::gui {

using settings::EcsSettings;

VoyageWidgetModel::VoyageWidgetModel(QObject* parent) : VoyageRowsModel({"name", "value"}, parent) {}

void VoyageWidgetModel::initialize()
{
    if (m_initialized)
        return;
    m_initialized = followVoyage();
    if (m_initialized)
        settings::followEcsSetting(this, EcsSettings::UNITS_DATE_FORMAT,
                                   [this](const QVariant& value) { setDateFormat(value.toInt()); });
}

void VoyageWidgetModel::setDateFormat(int format)
{
    if (format == m_dateFormat)
        return;
    m_dateFormat = format;
    emit dateFormatChanged();
}

}  // namespace korvel::ecs::gui

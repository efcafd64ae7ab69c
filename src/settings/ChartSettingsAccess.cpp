#include "core/Lookup.h"
#include "settings/ChartSettings.h"
#include "settings/Settings.h"

using namespace korvel::ecs;
using korvel::ecs::settings::ChartSettings;

namespace {

ChartSettings* chartSettings(settings::Settings* all, lookup::Missing missing)
{
    return all ? lookup::present(all->chartSettings(), missing) : nullptr;
}

}  // namespace

QVariant getChartSetting(ChartSettings::E_ChartSettings key)
{
    ChartSettings* chart = chartSettings(lookup::settings(" setting is nullptr"), " chartSettings is nullptr");
    return chart ? chart->getSetting(key) : QVariant();
}

void setChartSetting(ChartSettings::E_ChartSettings key, const QVariant& value)
{
    ChartSettings* chart = chartSettings(lookup::settings(" setting is nullptr"), " chartSettings is nullptr");
    if (chart)
        chart->setSetting(key, value, true);
}

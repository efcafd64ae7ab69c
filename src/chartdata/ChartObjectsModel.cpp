#include "chartdata/ChartObjectsModel.h"

namespace korvel::ecs::gui {

ChartObjectsModel::ChartObjectsModel(QObject* parent)
    : RowTreeModel({"name", "visible"}, parent), m_presets{tr("Base"), tr("Standard"), tr("All"), tr("Custom")}
{
}

}  // namespace korvel::ecs::gui

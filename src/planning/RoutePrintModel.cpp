#include "planning/RoutePrintModel.h"

#include <QPrinterInfo>

namespace korvel::ecs::gui {

void RoutePrintModel::initialize()
{
    const QString defaultName = QPrinterInfo::defaultPrinterName();
    QVector<QVariantMap> list;
    for (const QString& name : QPrinterInfo::availablePrinterNames())
        list.append({{"name", name}, {"isDefault", name == defaultName}});
    setRows(list);
}

}  // namespace korvel::ecs::gui

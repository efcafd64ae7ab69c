#include "safety/AlertModel.h"

#include <QDateTime>

#include "core/Log.h"
#include "korvel/bam/IAlertsManager.h"
#include "core/Lookup.h"

namespace korvel::ecs::gui {

AlertModel::AlertModel(QObject* parent)
    : RowListModel({"title", "message", "id", "priority", "state", "raisedTime", "acknowledged", "silenced"}, parent)
{
    qRegisterMetaType<AlertHazard>("AlertHazard");
}

void AlertModel::initialize()
{
    rebuild();
}

void AlertModel::onAlertsChanged(const korvel::bam::AlertEventInfo& info)
{
    if (info.alert)
        emit alertChanged(QString::fromStdString(info.alert->title()), static_cast<int>(info.reason));
    rebuild();
}

void AlertModel::rebuild()
{
    auto alerts = lookup::alertsManager(lookup::quiet);
    if (!alerts) {
        LOG_E << "alerts manager is nullptr";
        return;
    }
    QVector<QVariantMap> list;
    for (const auto& alert : alerts->getAlerts(nullptr)) {
        if (!alert)
            continue;
        const auto key = alert->key();
        list.append({{"title", QString::fromStdString(alert->title())},
                     {"message", QString::fromStdWString(alert->message())},
                     {"id", key ? int(key->id()) : -1},
                     {"priority", alert->priority()},
                     {"state", alert->state()},
                     {"raisedTime", QDateTime::fromSecsSinceEpoch(alert->raisedTime(), Qt::UTC)},
                     {"acknowledged", alert->isAcknowledged()},
                     {"silenced", alert->isSilenced()}});
    }
    setRows(list);
}

}  // namespace korvel::ecs::gui

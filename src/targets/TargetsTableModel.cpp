#include "targets/TargetsTableModel.h"

#include <QQmlContext>

#include "core/Lookup.h"
#include "core/Log.h"
#include "targets/Targets.h"

namespace korvel::ecs::gui {

TargetsTableModel::TargetsTableModel(QObject* parent)
    : RowTableModel({"name", "mmsi", "bearing", "distance", "cpa", "tcpa"}, parent),
      m_proxy(new (std::nothrow) TargetsTableProxyModel(this))
{
    if (m_proxy)
        m_proxy->setSourceModel(this);
    m_refresh.setInterval(1000);
    // LATER(targets table): the rows, refreshed on this timer; it runs with nothing to refresh.
}

void TargetsTableModel::initialize(QQmlContext* context)
{
    if (!context)
        return;
    if (auto* proxy = proxyModel())
        context->setContextProperty("TargetsTableProxyModel", proxy);
    else
        LOG_E << "Failed create TargetsTableProxyModel";
    if (auto* targets = lookup::targets(lookup::quiet); targets && !m_connected) {
        m_connected = true;
        connect(targets, &vessel::Targets::targetSelected, this, &TargetsTableModel::selectedTargetChanged);
    }
    m_refresh.start();
}

void TargetsTableModel::shutdown()
{
    m_refresh.stop();
}

}  // namespace korvel::ecs::gui

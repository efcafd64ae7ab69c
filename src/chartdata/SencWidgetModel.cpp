#include "chartdata/SencWidgetModel.h"

#include "core/Lookup.h"
#include "core/Log.h"
#include "sdk/IChartCell.h"
#include "sdk/ISdkManager.h"
#include "sdk/ISencManager.h"

namespace korvel::ecs::gui {

SencUpdateListModel::SencUpdateListModel(QObject* parent)
    : RowListModel({"time", "name", "result"}, parent), m_records(new (std::nothrow) UpdateRecordsModel(this))
{
}

bool SencTreeModel::reload()
{
    auto sdk = lookup::sdkManager(lookup::quiet);
    auto* senc = sdk ? sdk->sencManager() : nullptr;
    if (!senc) {
        LOG_E << "senc manager is nullptr";
        return false;
    }
    std::vector<std::shared_ptr<IChartDataSet>> datasets;
    if (!senc->getDatasets(datasets)) {
        LOG_E << "failed to get datasets";
        return false;
    }
    rebuild([&](Node& root) {
        for (const auto& dataset : datasets) {
            std::wstring name;
            if (!dataset || !dataset->getName(name))
                continue;
            Node* node = root.add({{"name", QString::fromStdWString(name)}, {"kind", "dataset"}});
            std::vector<IChartCellSP> cells;
            if (!dataset->getCells(cells))
                continue;
            for (const auto& cell : cells) {
                std::wstring cellName;
                if (cell && cell->getName(cellName))
                    node->add({{"name", QString::fromStdWString(cellName)}, {"kind", "cell"}});
            }
        }
    });
    return true;
}

SencWidgetModel::SencWidgetModel(QObject* parent)
    : QObject(parent),
      m_journal(new (std::nothrow) JournalTable(this)),
      m_updates(new (std::nothrow) SencUpdateListModel(this)),
      m_certs(new (std::nothrow) SACertsModel(this)),
      m_tree(new (std::nothrow) SencTreeModel(this))
{
}

void SencWidgetModel::initialize()
{
    if (m_tree)
        m_tree->reload();
    // LATER(certificates): the chart engine offers no certificate store, so the list stays empty.
}

}  // namespace korvel::ecs::gui

#include "userobjects/ManualUpdates.h"

#include <QQmlContext>

#include "userobjects/ManualUpdatesHistoryTreeModel.h"

namespace korvel::ecs::gui {

namespace {
constexpr int kCleanupIntervalMs = 6 * 60 * 60 * 1000;
}

ManualUpdates::ManualUpdates(QObject* parent)
    : QObject(parent), m_datasets(new RowTableModel({"name", "objects", "modified"}, this)),
      m_objectEditor(new RowListModel({"name", "code", "geometry"}, this)),
      m_dictionary(new RowListModel({"name", "code"}, this)),
      m_objectAttributes(new RowListModel({"name", "code", "value"}, this)),
      m_slavesEditor(new RowListModel({"name", "code"}, this)),
      m_slaveAttributes(new RowListModel({"name", "code", "value"}, this)),
      m_history(new RowTableModel({"time", "operation", "object"}, this)),
      m_historyTree(new ManualUpdatesHistoryTreeModel(this))
{
    m_cleanup.setInterval(kCleanupIntervalMs);
    connect(&m_cleanup, &QTimer::timeout, this, &ManualUpdates::cleanupDue);
}

void ManualUpdates::setQmlContext(QQmlContext* context)
{
    if (!context)
        return;
    context->setContextProperty("ManualUpdates", this);
    context->setContextProperty("ManualUpdatesDatasetTableModel", m_datasets);
    context->setContextProperty("ManualUpdatesObjectEditorModel", m_objectEditor);
    context->setContextProperty("ManualUpdatesDictionaryModel", m_dictionary);
    context->setContextProperty("ManualUpdatesObjectAttributesModel", m_objectAttributes);
    context->setContextProperty("ManualUpdatesSlavesEditorModel", m_slavesEditor);
    context->setContextProperty("ManualUpdatesSlaveAttributesModel", m_slaveAttributes);
    context->setContextProperty("ManualUpdatesHistoryModel", m_history);
    context->setContextProperty("ManualUpdatesHistoryTreeModel", m_historyTree);
}

void ManualUpdates::initialize()
{
    m_cleanup.start();
}

}  // namespace korvel::ecs::gui

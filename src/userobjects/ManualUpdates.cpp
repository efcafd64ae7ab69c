#include "userobjects/ManualUpdates.h"

#include <new>

#include <QQmlContext>

#include "core/Log.h"
#include "userobjects/ManualUpdatesAttributesModel.h"
#include "userobjects/ManualUpdatesDictionaryModel.h"
#include "userobjects/ManualUpdatesHistoryTreeModel.h"
#include "userobjects/ManualUpdatesObjectEditorModel.h"
#include "userobjects/ManualUpdatesSlavesEditorModel.h"

namespace korvel::ecs::gui {

namespace {
constexpr int kCleanupIntervalMs = 6 * 60 * 60 * 1000;
}

ManualUpdates::ManualUpdates(QObject* parent)
    : QObject(parent), m_datasets(new RowTableModel({"name", "objects", "modified"}, this)),
      m_objectEditor(new (std::nothrow) ManualUpdatesObjectEditorModel(this)),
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
    publishEditor(context);
    context->setContextProperty("ManualUpdatesHistoryModel", m_history);
    context->setContextProperty("ManualUpdatesHistoryTreeModel", m_historyTree);
}

void ManualUpdates::publishEditor(QQmlContext* context)
{
    if (!m_objectEditor) {
        LOG_E << "Failed create ManualUpdatesObjectEditorModel";
        return;
    }
    context->setContextProperty("ManualUpdatesObjectEditorModel", m_objectEditor);
    const auto publish = [&](const char* name, QObject* model) {
        if (model)
            context->setContextProperty(name, model);
        else
            LOG_E << "Failed create " << name;
    };
    publish("ManualUpdatesDictionaryModel", m_objectEditor->dictionaryModel());
    publish("ManualUpdatesObjectAttributesModel", m_objectEditor->objectAttributesModel());
    ManualUpdatesSlavesEditorModel* slaves = m_objectEditor->slavesEditorModel();
    publish("ManualUpdatesSlavesEditorModel", slaves);
    if (slaves)
        publish("ManualUpdatesSlaveAttributesModel", slaves->getSlaveAttributesModel());
}

void ManualUpdates::initialize()
{
    m_cleanup.start();
}

}  // namespace korvel::ecs::gui

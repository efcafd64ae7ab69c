#pragma once
#include <QTimer>

#include "core/RowListModel.h"

class QQmlContext;

namespace korvel::ecs::gui {

class ManualUpdatesHistoryTreeModel;

// The manual chart updates page and the models of its editors.
// LATER(manual updates): the models' rows and the clean-up that cleanupDue asks for.
class ManualUpdates : public QObject
{
    Q_OBJECT
public:
    explicit ManualUpdates(QObject* parent = nullptr);
    // Publishes this object and its models to `context`.
    void setQmlContext(QQmlContext* context);
    // Starts the periodic clean-up.
    void initialize();

    RowTableModel* datasetTableModel() const { return m_datasets; }
    RowListModel* objectEditorModel() const { return m_objectEditor; }
    RowListModel* dictionaryModel() const { return m_dictionary; }
    RowListModel* objectAttributesModel() const { return m_objectAttributes; }
    RowListModel* slavesEditorModel() const { return m_slavesEditor; }
    RowListModel* slaveAttributesModel() const { return m_slaveAttributes; }
    RowTableModel* historyModel() const { return m_history; }
    ManualUpdatesHistoryTreeModel* getManualUpdatesHistoryTreeModel() const { return m_historyTree; }
    QTimer* cleanupTimer() { return &m_cleanup; }

signals:
    void cleanupDue();

private:
    RowTableModel* m_datasets = nullptr;
    RowListModel* m_objectEditor = nullptr;
    RowListModel* m_dictionary = nullptr;
    RowListModel* m_objectAttributes = nullptr;
    RowListModel* m_slavesEditor = nullptr;
    RowListModel* m_slaveAttributes = nullptr;
    RowTableModel* m_history = nullptr;
    ManualUpdatesHistoryTreeModel* m_historyTree = nullptr;
    QTimer m_cleanup;
};

}  // namespace korvel::ecs::gui

#pragma once
#include <QTimer>

#include "core/RowListModel.h"

class QQmlContext;

namespace korvel::ecs::gui {

class ManualUpdatesHistoryTreeModel;
class ManualUpdatesObjectEditorModel;

// The manual chart updates page and the models of its editors.
// LATER(manual updates): the cell table's and history's rows and the clean-up that cleanupDue
// asks for.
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
    // The object editor with its dictionary, attribute and slave models; null when missing.
    ManualUpdatesObjectEditorModel* getManualUpdatesObjectEditorModel() const { return m_objectEditor; }
    RowTableModel* historyModel() const { return m_history; }
    ManualUpdatesHistoryTreeModel* getManualUpdatesHistoryTreeModel() const { return m_historyTree; }
    QTimer* cleanupTimer() { return &m_cleanup; }

signals:
    void cleanupDue();

private:
    // The editor and its sub-models; a missing one is logged and not published.
    void publishEditor(QQmlContext* context);

    RowTableModel* m_datasets = nullptr;
    ManualUpdatesObjectEditorModel* m_objectEditor = nullptr;
    RowTableModel* m_history = nullptr;
    ManualUpdatesHistoryTreeModel* m_historyTree = nullptr;
    QTimer m_cleanup;
};

}  // namespace korvel::ecs::gui

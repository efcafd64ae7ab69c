#pragma once
#include "core/RowListModel.h"

namespace korvel::ecs::gui {

// The chart installation journal.
// LATER(installation journal): its rows.
class JournalTable : public RowTableModel
{
    Q_OBJECT
public:
    explicit JournalTable(QObject* parent = nullptr)
        : RowTableModel({"time", "operation", "dataset", "result"}, parent)
    {
    }
};

// The records of one chart update.
class UpdateRecordsModel : public RowListModel
{
    Q_OBJECT
public:
    explicit UpdateRecordsModel(QObject* parent = nullptr) : RowListModel({"cell", "update", "status"}, parent) {}
};

// The history of chart updates; owns the records of the selected update.
// LATER(chart update history): the rows of both.
class SencUpdateListModel : public RowListModel
{
    Q_OBJECT
public:
    explicit SencUpdateListModel(QObject* parent = nullptr);
    // Virtual so that a test can take it away.
    virtual UpdateRecordsModel* getUpdateRecordsModel() const { return m_records; }

private:
    UpdateRecordsModel* m_records = nullptr;
};

// The chart certificates (SA certificates).
class SACertsModel : public RowListModel
{
    Q_OBJECT
public:
    explicit SACertsModel(QObject* parent = nullptr) : RowListModel({"name", "issuer", "expires"}, parent) {}
};

// The installed datasets and their cells.
class SencTreeModel : public RowTreeModel
{
    Q_OBJECT
public:
    explicit SencTreeModel(QObject* parent = nullptr) : RowTreeModel({"name", "kind"}, parent) {}
    // Rebuilds the tree from the chart engine; false without the engine's chart data.
    bool reload();
};

// The chart data page.
class SencWidgetModel : public QObject
{
    Q_OBJECT
public:
    explicit SencWidgetModel(QObject* parent = nullptr);
    void initialize();

    // Owned by this model; virtual so that a test can take one away.
    virtual SACertsModel* GetSACertsModel() const { return m_certs; }
    virtual SencTreeModel* GetSencTreeModel() const { return m_tree; }
    virtual JournalTable* GetJournalTable() const { return m_journal; }
    virtual SencUpdateListModel* GetSencUpdateListModel() const { return m_updates; }

private:
    JournalTable* m_journal = nullptr;
    SencUpdateListModel* m_updates = nullptr;
    SACertsModel* m_certs = nullptr;
    SencTreeModel* m_tree = nullptr;
};

}  // namespace korvel::ecs::gui

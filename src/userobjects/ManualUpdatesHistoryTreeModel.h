#pragma once
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <QAbstractItemModel>
#include <QFuture>
#include <QList>
#include <QVariant>

#include "core/utils/HandOver.h"
#include "sdk/UserObjectRecords.h"

namespace korvel::ecs::gui {

// One row of the history tree: a cell (top node), a stored object, or one of its slaves.
class ManualUpdatesHistoryTreeNode : public QObject
{
    Q_OBJECT
public:
    explicit ManualUpdatesHistoryTreeNode(QObject* parent = nullptr);

    Q_INVOKABLE korvel::ecs::gui::ManualUpdatesHistoryTreeNode* parentNode() const { return m_parent; }
    // Place among the parent's children; 0 without parent, -1 when the parent does not list it.
    Q_INVOKABLE int pos() const;
    Q_INVOKABLE int count() const { return m_children.size(); }

    void setParentNode(ManualUpdatesHistoryTreeNode* parent) { m_parent = parent; }
    ManualUpdatesHistoryTreeNode* childNode(int pos) const;
    // A negative `pos` appends; above count() is refused.
    bool insertNode(ManualUpdatesHistoryTreeNode* node, int pos);
    // Deletes the child at `pos` with its subtree.
    bool removeNode(int pos);
    void clear();

    void setCellName(const std::wstring& name) { m_cellName = name; }
    const std::wstring& cellName() const { return m_cellName; }
    MU::MasterObject* masterObject() const { return m_master; }
    void setMasterObject(MU::MasterObject* master) { m_master = master; }
    MU::SlaveObject* slaveObject() const { return m_slave; }
    void setSlaveObject(MU::SlaveObject* slave) { m_slave = slave; }

private:
    QList<ManualUpdatesHistoryTreeNode*> m_children;
    ManualUpdatesHistoryTreeNode* m_parent = nullptr;
    std::wstring m_cellName;
    MU::MasterObject* m_master = nullptr;
    MU::SlaveObject* m_slave = nullptr;
};

// Every manual update and user-chart object the engine keeps (or those picked on the chart),
// grouped by cell with the user chart first; filtered by edit time and by name.
class ManualUpdatesHistoryTreeModel : public QAbstractItemModel
{
    Q_OBJECT
    Q_PROPERTY(QString filter READ filter WRITE setFilter NOTIFY filterChanged)
public:
    explicit ManualUpdatesHistoryTreeModel(QObject* parent = nullptr);
    ~ManualUpdatesHistoryTreeModel() override;

    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex& index) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override { return m_roles; }

    QString filter() const { return m_filter; }

    // Replaces the objects (those picked on the chart) and rebuilds the tree.
    bool setObjects(const std::vector<MU::MasterObject>& objects);
    // Rebuilds the tree from the objects; a start and an end both non-zero keep the objects
    // edited within [start, end]. False when an object without a readable cell was left out.
    bool prepareData(quint64 start, quint64 end);
    bool getEarlierAndLatestObjectsTime(quint64& earliest, quint64& latest) const;
    // Adds roles numbered on from this model's last one (the first is 257).
    void setRoles(const QVariantList& names);
    QVariantList roles() const;
    // The node of a valid index, else the root.
    ManualUpdatesHistoryTreeNode* getNode(const QModelIndex& index) const;
    const std::vector<MU::MasterObject>& objects() const { return m_objects; }
    // Waits for the loads started by refresh.
    void waitForLoads();

    Q_INVOKABLE korvel::ecs::gui::ManualUpdatesHistoryTreeNode* getNodeByIndex(const QModelIndex& index) const;
    Q_INVOKABLE QModelIndex getIndexByNode(korvel::ecs::gui::ManualUpdatesHistoryTreeNode* node) const;
    Q_INVOKABLE QModelIndex getIndexByName(const QString& name) const;
    // The top node of that row.
    Q_INVOKABLE korvel::ecs::gui::ManualUpdatesHistoryTreeNode* getNodeByRow(int row) const;
    Q_INVOKABLE bool insertNode(korvel::ecs::gui::ManualUpdatesHistoryTreeNode* node,
                                const QModelIndex& parent = QModelIndex(), int pos = -1);
    Q_INVOKABLE bool removeNode(const QModelIndex& parent = QModelIndex(), int pos = -1);
    Q_INVOKABLE bool rootIsParent(const QModelIndex& index) const;
    // 0 cell, 1 object, 2 slave, -1 none.
    Q_INVOKABLE int nodeType(const QModelIndex& index) const;

public slots:
    void reset();
    void refresh();
    void setTimeFilter(qulonglong start, qulonglong end);
    void setFilter(const QString& filter);
    bool activateStatePickToObjectsFromChart();
    bool deactivateStatePickToObjectsFromChart();
    QString getObjectNameByIndex(const QModelIndex& index) const;
    bool getObjectDeleted(const QModelIndex& index) const;
    bool switchObjectVisibility(const QModelIndex& index);
    bool locateSceneToObject(const QModelIndex& index);
    bool removeObject(const QModelIndex& index);
    bool editObject(const QModelIndex& index);
    bool clearHighlight();

signals:
    void refreshStart();
    void refreshEnd(QVariant earlier, QVariant latest);
    void modelReseted();
    void filterChanged(QString filter);

private:
    void load();
    // Swaps in `replacement` (when given) inside the model reset, then builds the tree.
    bool rebuild(quint64 start, quint64 end, std::vector<MU::MasterObject>* replacement);
    MU::MasterObject* objectOf(const QModelIndex& index) const;

    std::vector<MU::MasterObject> m_objects;
    ManualUpdatesHistoryTreeNode* m_root = nullptr;
    QHash<int, QByteArray> m_roles;
    int m_nextRole = Qt::UserRole + 1;
    std::mutex m_loadMutex;  // one load at a time
    std::mutex m_loadedMutex;
    std::optional<std::vector<MU::MasterObject>> m_loaded;  // the last load's list, not yet shown
    QString m_filter;
    QList<QFuture<NoResult>> m_loads;
};

}  // namespace korvel::ecs::gui

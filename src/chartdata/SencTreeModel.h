#pragma once
// The installed chart data as a two-level tree: one row per dataset, one child row per cell.
// Main thread only.
#include <functional>
#include <memory>
#include <vector>

#include <QAbstractItemModel>
#include <QHash>
#include <QObject>
#include <QVariantList>

#include "sdk/IChartDataSet.h"
#include "sdk/SencRecords.h"

class ICellBoundaryLayer;

// A row of the tree. Owns its children; its dataset and cell are the engine's.
class TreeNode : public QObject
{
    Q_OBJECT
public:
    TreeNode(std::shared_ptr<IChartDataSet> dataset, std::shared_ptr<IChartCell> cell, QObject* parent = nullptr);
    ~TreeNode() override;

    Q_INVOKABLE TreeNode* parentNode() const { return m_parent; }
    // Row in the parent's children; 0 without a parent, -1 when the parent does not hold it.
    Q_INVOKABLE int pos() const;
    Q_INVOKABLE int count() const { return static_cast<int>(m_children.size()); }
    void setParentNode(TreeNode* parent) { m_parent = parent; }
    TreeNode* childNode(int position) const;
    // False for a position past the end; a negative one appends.
    bool insertNode(TreeNode* child, int position);
    // Deletes the child at the position; false for any position outside the children.
    bool removeNode(int position);
    void clear();
    std::shared_ptr<IChartDataSet> datasetPtr() const { return m_dataset; }
    std::shared_ptr<IChartCell> cellPtr() const { return m_cell; }

    // 0 drawn, 1 not drawn, 2 (dataset rows) drawn for some cells.
    int frameState = 1;
    // 0 shown, 1 hidden, 2 (dataset rows) some cells hidden.
    int displayState = 0;

private:
    TreeNode* m_parent = nullptr;
    std::vector<TreeNode*> m_children;
    std::shared_ptr<IChartDataSet> m_dataset;
    std::shared_ptr<IChartCell> m_cell;
};

class SencTreeModel : public QAbstractItemModel
{
    Q_OBJECT
    Q_PROPERTY(QVariantList roles READ roles WRITE setRoles NOTIFY rolesChanged)
public:
    enum Role : int {
        NameRole = Qt::UserRole + 1,  // 257
        ScaleRole,
        EditionRole,
        EditionDateRole,
        UpdateRole,
        LastUpdateRole,
        OfficialRole,
        InfoRole,
        AgencyRole,
        CoverRole,
        ShowRole,
        ActualRole,  // 268
    };

    explicit SencTreeModel(QObject* parent = nullptr);
    ~SencTreeModel() override;

    QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex& index) const override;
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QHash<int, QByteArray> roleNames() const override { return m_roleNames; }

    QVariantList roles() const;
    // Adds the names under the next ids of this model (269 after the constructor's twelve).
    void setRoles(const QVariantList& names);

    // Replaces the whole tree.
    void setDatasets(const std::vector<std::shared_ptr<IChartDataSet>>& datasets);
    // The dataset row's display state from its cells.
    void processVisibilityDatasetNode(TreeNode* node);
    // The node of a valid index of this model, else the root.
    TreeNode* getNode(const QModelIndex& index) const;
    TreeNode* root() const { return m_root; }

    Q_INVOKABLE TreeNode* getNodeByIndex(const QModelIndex& index) const;
    Q_INVOKABLE QModelIndex getIndexByNode(TreeNode* node) const;
    Q_INVOKABLE bool insertNode(TreeNode* childNode, const QModelIndex& parent = QModelIndex(), int pos = -1);
    Q_INVOKABLE bool removeNode(const QModelIndex& parent = QModelIndex(), int pos = -1);
    Q_INVOKABLE bool rootIsParent(const QModelIndex& index) const;
    Q_INVOKABLE QStringList datasetNames() const;
    Q_INVOKABLE QString getNameByIndex(const QModelIndex& index) const;
    Q_INVOKABLE bool availableToModify(const QModelIndex& index) const;
    Q_INVOKABLE bool lockedToModify(const QString& dbName) const;

    // "Now" for the currency column (ms since the epoch); tests set it.
    void setClock(std::function<qint64()> clock) { m_clock = std::move(clock); }

public slots:
    void deleteDataset(const QModelIndex& index);
    void setDatasetVisibility(const QModelIndex& index, bool visible);
    void setDatasetFrameVisibility(const QModelIndex& index, bool visible);
    void goToChart(const QModelIndex& index);

signals:
    void rolesChanged();
    void chartDeleted(const QString& ds, const ChartInstallationResults& res);

private:
    void resetModel(const std::vector<std::shared_ptr<IChartDataSet>>& datasets);
    // The node behind an index of this model; null for an invalid or foreign index.
    TreeNode* nodeOf(const QModelIndex& index) const;
    QModelIndex indexOf(TreeNode* node) const;
    // Layer 10 of scene "main", looked for until found.
    ICellBoundaryLayer* cellBoundaryLayer();
    // Sets the state of a cell row (then its dataset row from its cells) or of a dataset row and
    // all its cells, once the engine has taken the change.
    void switchRows(TreeNode* node, const QModelIndex& index, int TreeNode::*state, int value, int role,
                    const std::function<bool(const std::vector<IChartCellSP>&)>& apply);
    QVariant cellData(const IChartCell& cell, int role) const;

    TreeNode* m_root = nullptr;
    QHash<int, QByteArray> m_roleNames;
    ICellBoundaryLayer* m_cellBoundaryLayer = nullptr;
    int m_nextRole = NameRole;
    std::function<qint64()> m_clock;
};

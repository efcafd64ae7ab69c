/*
 * Three item models hold their data as name-to-value maps: a flat list, a table and a tree. A view
 * asks by role or column number, the model turns that number into a name from the list given at
 * construction, and the name picks the value from the row's map. The position of a name in that
 * list therefore fixes its number. Changes go through methods that pair Qt's begin and end calls
 * or emit dataChanged, while reading access is const, so views stay in step with the stored rows.
 */
#pragma once
// Small row-store bases for the view models: each row is a map from role (or column) name to
// value, so a model only declares its names and fills rows. Header-only and without Q_OBJECT,
// so models of every subsystem can derive from them.
#include <QAbstractListModel>
#include <QAbstractTableModel>
#include <QByteArray>
#include <QHash>
#include <QList>
#include <QVariantMap>
#include <QVector>

#include <memory>
#include <vector>

namespace korvel::ecs::gui {

class RowListModel : public QAbstractListModel
{
public:
    RowListModel(QList<QByteArray> roles, QObject* parent) : QAbstractListModel(parent), m_roles(std::move(roles)) {}

    int rowCount(const QModelIndex& parent = QModelIndex()) const override
    {
        // A flat list has children only under the invalid root index; a row asked for its own
        // children has none.
        return parent.isValid() ? 0 : m_rows.size();
    }

    QVariant data(const QModelIndex& index, int role) const override
    {
        if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
            return {};
        // Role numbers start one above Qt::UserRole, so with roles {"id", "name"} Qt::UserRole + 2
        // gives 1, "name". The display role shows the first name. Other built-in roles come out
        // negative and are refused below.
        const int column = role == Qt::DisplayRole ? 0 : role - Qt::UserRole - 1;
        if (column < 0 || column >= m_roles.size())
            return {};
        // A name the row's map lacks gives an invalid QVariant, so rows may be filled in part.
        return m_rows.at(index.row()).value(QString::fromLatin1(m_roles.at(column)));
    }

    QHash<int, QByteArray> roleNames() const override
    {
        // Must use the same numbering as data() and roleOf(); a change to one needs all three
        // changed.
        QHash<int, QByteArray> names;
        for (int i = 0; i < m_roles.size(); ++i)
            names.insert(Qt::UserRole + 1 + i, m_roles.at(i));
        return names;
    }

    int roleOf(const QByteArray& name) const
    {
        const int i = m_roles.indexOf(name);
        return i < 0 ? -1 : Qt::UserRole + 1 + i;
    }

    const QVector<QVariantMap>& rows() const { return m_rows; }

    void setRows(QVector<QVariantMap> rows)
    {
        // A reset makes views drop their indexes and selection, so the single-row methods below
        // suit small changes better.
        beginResetModel();
        m_rows = std::move(rows);
        endResetModel();
    }

    void insertRowAt(int row, const QVariantMap& values)
    {
        // Clamped, not refused: with 3 rows, 10 becomes 3 and appends, and -1 becomes 0.
        row = qBound(0, row, m_rows.size());
        beginInsertRows(QModelIndex(), row, row);
        m_rows.insert(row, values);
        endInsertRows();
    }

    void removeRowAt(int row)
    {
        // Checked before beginRemoveRows, since Qt must not be told of a removal that does not
        // happen.
        if (row < 0 || row >= m_rows.size())
            return;
        beginRemoveRows(QModelIndex(), row, row);
        m_rows.remove(row);
        endRemoveRows();
    }

    void updateRow(int row, const QVariantMap& values)
    {
        if (row < 0 || row >= m_rows.size())
            return;
        // The whole map is replaced, not merged: names absent from `values` lose their old value.
        // The signal names no roles, which tells views that all may have changed.
        m_rows[row] = values;
        emit dataChanged(index(row), index(row));
    }

private:
    QList<QByteArray> m_roles;
    QVector<QVariantMap> m_rows;
};

// The same with one column per name; the header shows the names.
class RowTableModel : public QAbstractTableModel
{
public:
    RowTableModel(QList<QByteArray> columns, QObject* parent)
        : QAbstractTableModel(parent), m_columns(std::move(columns))
    {
    }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override
    {
        return parent.isValid() ? 0 : m_rows.size();
    }

    int columnCount(const QModelIndex& parent = QModelIndex()) const override
    {
        return parent.isValid() ? 0 : m_columns.size();
    }

    QVariant data(const QModelIndex& index, int role) const override
    {
        if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
            return {};
        // The column picks the value here, so both roles give the same one.
        if (role != Qt::DisplayRole && role != Qt::UserRole)
            return {};
        return m_rows.at(index.row()).value(QString::fromLatin1(m_columns.at(index.column())));
    }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= m_columns.size())
            return {};
        return QString::fromLatin1(m_columns.at(section));
    }

    QHash<int, QByteArray> roleNames() const override
    {
        return {{Qt::DisplayRole, "display"}, {Qt::UserRole, "value"}};
    }

    const QVector<QVariantMap>& rows() const { return m_rows; }

    void setRows(QVector<QVariantMap> rows)
    {
        beginResetModel();
        m_rows = std::move(rows);
        endResetModel();
    }

    void clearRows() { setRows({}); }

private:
    QList<QByteArray> m_columns;
    QVector<QVariantMap> m_rows;
};

// A tree of rows; each node carries its values and owns its children.
class RowTreeModel : public QAbstractItemModel
{
public:
    struct Node
    {
        QVariantMap values;
        // Not owning: the parent owns this node through `children`, and only the root has null
        // here.
        Node* parent = nullptr;
        std::vector<std::unique_ptr<Node>> children;

        // The pointer returned stays good while more siblings are added, because the vector moves
        // its unique_ptrs and not the nodes.
        Node* add(QVariantMap v)
        {
            children.push_back(std::make_unique<Node>());
            children.back()->values = std::move(v);
            children.back()->parent = this;
            return children.back().get();
        }
        int row() const
        {
            if (!parent)
                return 0;
            // A linear search among the siblings, so parent() costs more under nodes with many
            // children.
            for (size_t i = 0; i < parent->children.size(); ++i)
                if (parent->children[i].get() == this)
                    return static_cast<int>(i);
            return 0;
        }
    };

    RowTreeModel(QList<QByteArray> roles, QObject* parent)
        : QAbstractItemModel(parent), m_roles(std::move(roles)), m_root(std::make_unique<Node>())
    {
    }

    QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override
    {
        if (column != 0 || row < 0)
            return {};
        const Node* p = nodeOf(parent);
        if (row >= static_cast<int>(p->children.size()))
            return {};
        // The index carries the node's address, which parent() and data() read back; it must not
        // be used after rebuild() has freed the node.
        return createIndex(row, 0, p->children[static_cast<size_t>(row)].get());
    }

    QModelIndex parent(const QModelIndex& child) const override
    {
        if (!child.isValid())
            return {};
        const Node* p = static_cast<Node*>(child.internalPointer())->parent;
        // The root has no index of its own, so top-level rows report an invalid parent.
        if (!p || p == m_root.get())
            return {};
        return createIndex(p->row(), 0, const_cast<Node*>(p));
    }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override
    {
        // By Qt's convention only column 0 has children.
        if (parent.column() > 0)
            return 0;
        return static_cast<int>(nodeOf(parent)->children.size());
    }

    int columnCount(const QModelIndex& = QModelIndex()) const override { return 1; }

    QVariant data(const QModelIndex& index, int role) const override
    {
        if (!checkIndex(index, CheckIndexOption::IndexIsValid))
            return {};
        const int i = role == Qt::DisplayRole ? 0 : role - Qt::UserRole - 1;
        if (i < 0 || i >= m_roles.size())
            return {};
        return nodeOf(index)->values.value(QString::fromLatin1(m_roles.at(i)));
    }

    QHash<int, QByteArray> roleNames() const override
    {
        QHash<int, QByteArray> names;
        for (int i = 0; i < m_roles.size(); ++i)
            names.insert(Qt::UserRole + 1 + i, m_roles.at(i));
        return names;
    }

    // Replaces the whole tree with the one `fill` builds under the new root.
    template<class F> void rebuild(F fill)
    {
        // Announced before the old root is replaced, because indexes held by views point into the
        // nodes about to be freed. Nodes that `fill` adds need no row signals of their own.
        beginResetModel();
        m_root = std::make_unique<Node>();
        fill(*m_root);
        endResetModel();
    }

    const Node& root() const { return *m_root; }

private:
    const Node* nodeOf(const QModelIndex& index) const
    {
        // The invalid index stands for the root, which exists from construction on, so the result
        // is never null for this model's own indexes.
        return index.isValid() ? static_cast<const Node*>(index.internalPointer()) : m_root.get();
    }

    QList<QByteArray> m_roles;
    std::unique_ptr<Node> m_root;
};

}  // namespace korvel::ecs::gui

#pragma once
// The plumbing shared by the object-information tree and the display-group tree: a node's owned
// children, and an item model of one column over such nodes. Main thread only.
#include <algorithm>
#include <map>
#include <vector>

#include <QAbstractItemModel>
#include <QVariantList>

namespace korvel::ecs::gui {

// The children of a node, deleted with it. A child becomes the node's QObject child too, so that
// QML never takes a node handed out by an invokable for its own.
template<class Node> class NodeChildren
{
public:
    NodeChildren() = default;
    NodeChildren(const NodeChildren&) = delete;
    NodeChildren& operator=(const NodeChildren&) = delete;
    ~NodeChildren() { clear(); }

    int count() const { return static_cast<int>(m_nodes.size()); }
    // Null outside 0 to count - 1.
    Node* at(int position) const
    {
        return position >= 0 && position < count() ? m_nodes[static_cast<size_t>(position)] : nullptr;
    }
    // -1 when the child is not held.
    int indexOf(const Node* child) const
    {
        const auto it = std::find(m_nodes.begin(), m_nodes.end(), child);
        return it == m_nodes.end() ? -1 : static_cast<int>(it - m_nodes.begin());
    }
    // False for a position past the end; a negative one appends.
    bool insert(Node* owner, Node* child, int position)
    {
        if (!child || position > count())
            return false;
        if (position < 0)
            position = count();
        child->setParentNode(owner);
        child->setParent(owner);
        m_nodes.insert(m_nodes.begin() + position, child);
        return true;
    }
    // Deletes the child there with its subtree; false for any position outside the children.
    bool remove(int position)
    {
        Node* child = at(position);
        if (!child)
            return false;
        m_nodes.erase(m_nodes.begin() + position);
        delete child;
        return true;
    }
    void clear()
    {
        std::vector<Node*> nodes;
        nodes.swap(m_nodes);
        for (Node* node : nodes)
            delete node;
    }

private:
    std::vector<Node*> m_nodes;
};

// One column over a root node that is no row. Role numbers are this instance's own, from 257 on.
template<class Node> class NodeTreeModel : public QAbstractItemModel
{
public:
    using QAbstractItemModel::QAbstractItemModel;

    QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override
    {
        Node* up = nodeOrRoot(parent);
        if (!up || !hasIndex(row, column, parent))
            return QModelIndex();
        Node* child = up->childNode(row);
        return child ? createIndex(row, column, child) : QModelIndex();
    }
    QModelIndex parent(const QModelIndex& index) const override
    {
        Node* node = nodeOf(index);
        Node* up = node ? node->parentNode() : nullptr;
        if (!up || up == m_root)
            return QModelIndex();
        return createIndex(up->pos(), 0, up);
    }
    int rowCount(const QModelIndex& parent = QModelIndex()) const override
    {
        if (parent.column() > 0)
            return 0;
        Node* node = nodeOrRoot(parent);
        return node ? node->count() : 0;
    }
    int columnCount(const QModelIndex& = QModelIndex()) const override { return 1; }
    Qt::ItemFlags flags(const QModelIndex& index) const override
    {
        return index.isValid() ? QAbstractItemModel::flags(index) : Qt::NoItemFlags;
    }
    QHash<int, QByteArray> roleNames() const override
    {
        QHash<int, QByteArray> names;
        for (const auto& [role, name] : m_roleNames)
            names.insert(role, name);
        return names;
    }

    // The role names in the order of their numbers.
    QVariantList roles() const
    {
        QVariantList names;
        for (const auto& [role, name] : m_roleNames)
            names << name;
        return names;
    }
    // Each name takes this instance's next number; the roles there stay.
    void setRoles(const QVariantList& names)
    {
        for (const QVariant& name : names)
            m_roleNames[m_nextRole++] = name.toByteArray();
    }

    // The node of a valid index of this model, else null.
    Node* nodeOf(const QModelIndex& index) const
    {
        return index.isValid() && index.model() == this ? static_cast<Node*>(index.internalPointer()) : nullptr;
    }
    // The node of a valid index, else the root.
    Node* nodeOrRoot(const QModelIndex& index) const
    {
        Node* node = nodeOf(index);
        return node ? node : m_root;
    }
    // Follows the rows of the node's ancestors down from the root; invalid for null, the root or
    // a node outside this tree.
    QModelIndex indexOfNode(Node* node) const
    {
        std::vector<int> rows;
        for (Node* n = node; n && n != m_root; n = n->parentNode()) {
            const int row = n->pos();
            if (row < 0 || !n->parentNode())
                return QModelIndex();
            rows.push_back(row);
        }
        if (rows.empty())
            return QModelIndex();
        QModelIndex found;
        for (auto it = rows.rbegin(); it != rows.rend(); ++it)
            found = index(*it, 0, found);
        return found;
    }
    // Null for a negative row; else the root's child at that row.
    Node* nodeAtRow(int row) const { return row < 0 || !m_root ? nullptr : m_root->childNode(row); }
    // A position at or past the parent's child count is refused; a negative one appends.
    bool insertAt(Node* child, const QModelIndex& parent, int pos)
    {
        Node* up = nodeOrRoot(parent);
        if (!up || !child || pos >= up->count())
            return false;
        const int row = pos < 0 ? up->count() : pos;
        beginInsertRows(parent, row, row);
        const bool done = up->insertNode(child, row);
        endInsertRows();
        return done;
    }
    bool removeAt(const QModelIndex& parent, int pos)
    {
        Node* up = nodeOrRoot(parent);
        if (!up || pos < 0 || pos >= up->count())
            return false;
        beginRemoveRows(parent, pos, pos);
        up->removeNode(pos);
        endRemoveRows();
        return true;
    }
    bool isChildOfRoot(const QModelIndex& index) const
    {
        Node* node = nodeOf(index);
        return node && node->parentNode() == m_root;
    }

protected:
    Node* m_root = nullptr;

private:
    std::map<int, QByteArray> m_roleNames;
    int m_nextRole = Qt::UserRole + 1;
};

}  // namespace korvel::ecs::gui

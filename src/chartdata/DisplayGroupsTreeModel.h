#pragma once
// One of the "main" scene's display-group trees as check boxes, with the group names in the
// officer's language: a click shows or hides that group and every group below it at once.
// Main thread only.
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <QObject>
#include <QString>
#include <QVariantList>

#include "chartdata/NodeTree.h"
#include "sdk/DisplayGroup.h"

class IScene;

namespace korvel::ecs::gui {

class DisplayGroupsTreeModel;

class DisplayGroupTreeNode : public QObject
{
    Q_OBJECT
public:
    // The root has neither model nor group.
    DisplayGroupTreeNode(DisplayGroupsTreeModel* model, DisplayGroup* group, QObject* parent = nullptr);

    Q_INVOKABLE DisplayGroupTreeNode* parentNode() const { return m_parent; }
    Q_INVOKABLE int pos() const { return m_parent ? m_parent->m_children.indexOf(this) : 0; }
    Q_INVOKABLE int count() const { return m_children.count(); }

    void setParentNode(DisplayGroupTreeNode* parent) { m_parent = parent; }
    DisplayGroupTreeNode* childNode(int position) const { return m_children.at(position); }
    bool insertNode(DisplayGroupTreeNode* child, int position) { return m_children.insert(this, child, position); }
    bool removeNode(int position) { return m_children.remove(position); }
    void clear() { m_children.clear(); }
    DisplayGroup* group() const { return m_group; }

    // Sets the group on the scene, then every group below it; a group the engine refuses keeps
    // its flag and its subtree.
    void switchVisibility(IScene* scene, bool visible);

private:
    NodeChildren<DisplayGroupTreeNode> m_children;
    DisplayGroupTreeNode* m_parent = nullptr;
    DisplayGroup* m_group = nullptr;
    DisplayGroupsTreeModel* m_model = nullptr;
};

class DisplayGroupsTreeModel : public NodeTreeModel<DisplayGroupTreeNode>
{
    Q_OBJECT
    Q_PROPERTY(QVariantList roles READ roles WRITE setRoles NOTIFY rolesChanged)
public:
    enum Role : int { DataRole = Qt::UserRole + 1 };
    static constexpr const char* kTranslationResource = ":/ts/viewing_groups_ts.json";

    explicit DisplayGroupsTreeModel(QObject* parent = nullptr);
    ~DisplayGroupsTreeModel() override;

    // [visible, display name] of a group row.
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

    // Keeps a translated copy; no rows until selectTree. Always true.
    bool setDisplayGroupsTrees(const std::vector<DisplayGroupsTree>& trees);
    // Shows the groups under tree n's root; false for n past the trees.
    bool selectTree(unsigned n);
    void clear();
    // Switches the first group of that name in pre-order of the tree shown; false when absent.
    bool setDisplayGroupVisibility(const QString& name, bool visible);
    int getTreesCount() const { return static_cast<int>(m_trees.size()); }
    const std::vector<DisplayGroupsTree>& trees() const { return m_trees; }
    // The names' translations (tests point it elsewhere).
    void setTranslationFile(const QString& path)
    {
        m_translationFile = path;
        m_texts.reset();
    }
    // A node's row changed.
    void nodeChanged(DisplayGroupTreeNode* node);

    Q_INVOKABLE DisplayGroupTreeNode* getNodeByIndex(const QModelIndex& index) const { return nodeOf(index); }
    Q_INVOKABLE QModelIndex getIndexByNode(DisplayGroupTreeNode* node) const { return indexOfNode(node); }
    Q_INVOKABLE DisplayGroupTreeNode* getNodeByRow(int row) const { return nodeAtRow(row); }
    Q_INVOKABLE bool insertNode(DisplayGroupTreeNode* node, const QModelIndex& parent = QModelIndex(), int pos = -1)
    {
        return insertAt(node, parent, pos);
    }
    Q_INVOKABLE bool removeNode(const QModelIndex& parent = QModelIndex(), int pos = -1)
    {
        return removeAt(parent, pos);
    }
    Q_INVOKABLE bool rootIsParent(const QModelIndex& index) const { return isChildOfRoot(index); }

public slots:
    void onGroupCheckboxClicked(const QModelIndex& index);

signals:
    void groupsVisibleChanged();
    void rolesChanged();

private:
    void addNodes(DisplayGroupTreeNode* node, DisplayGroup& group);
    bool setNodeVisibilityRecursive(IScene* scene, DisplayGroupTreeNode* node, const std::wstring& name, bool visible);
    using GroupTexts = std::map<std::wstring, std::wstring>;
    void translateTrees();
    // The names of the translation file in `language`; none (and a log line) when unreadable.
    std::optional<GroupTexts> readTexts(const QString& language) const;

    std::vector<DisplayGroupsTree> m_trees;
    QString m_translationFile = QString::fromLatin1(kTranslationResource);
    // The file's texts for `m_textsLanguage`, read once: the trees are filled again at every
    // preset change and dialog opening.
    std::optional<GroupTexts> m_texts;
    QString m_textsLanguage;
};

}  // namespace korvel::ecs::gui

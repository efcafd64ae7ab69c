/*
 * Keeps a translated copy of the engine's display-group trees and shows one of them as nodes. Each
 * node below the root points at a DisplayGroup inside m_trees, so nodes must be cleared before
 * that list is replaced or emptied. The calls go in order: setDisplayGroupsTrees fills the copy
 * and leaves no rows, then selectTree builds the nodes. A switch, by click or by name, ends in the
 * node's switchVisibility, which writes to the scene, updates the stored flag and reports the row
 * as changed.
 */
#include "chartdata/DisplayGroupsTreeModel.h"

#include <map>
#include <new>

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QQmlEngine>

#include "settings/AppSettings.h"
#include "core/utils/Methods.h"
#include "core/Log.h"
#include "core/Lookup.h"
#include "sdk/ISDKScene.h"
#include "sdk/IScene.h"
#include "settings/ChartSettings.h"
#include "settings/EcsSettings.h"
#include "settings/Settings.h"
#include "core/utils/FileReader.h"

namespace korvel::ecs::gui {

namespace {

// Replaces the display name alone; `name` stays as it is because the engine is addressed by it. A
// missing or empty translation leaves the display name the engine supplied.
void recursiveTranslate(DisplayGroup& group, const std::map<std::wstring, std::wstring>& texts)
{
    const auto text = texts.find(group.name);
    if (text != texts.end() && !text->second.empty())
        group.displayName = text->second;
    for (DisplayGroup& child : group.children)
        recursiveTranslate(child, texts);
}

}  // namespace

DisplayGroupTreeNode::DisplayGroupTreeNode(DisplayGroupsTreeModel* model, DisplayGroup* group, QObject* parent)
    : QObject(parent), m_group(group), m_model(model)
{
    // Nodes are handed to QML by invokable methods; explicit C++ ownership keeps its garbage
    // collector from deleting them.
    QQmlEngine::setObjectOwnership(this, QQmlEngine::CppOwnership);
}

void DisplayGroupTreeNode::switchVisibility(IScene* scene, bool visible)
{
    if (!m_group || !scene || !m_model)
        return;
    ISDKScene* sdkScene = scene->sdkScene();
    if (!sdkScene) {
        LOG_E << "sdk scene is nullptr";
        return;
    }
    const QString name = QString::fromStdWString(m_group->name);
    if (!sdkScene->setDisplayGroupVisible(m_group->name, visible)) {
        LOG_E << "failed to set display group visibility: " << name;
        return;
    }
    LOG_T << "set visibility " << (visible ? 1 : 0) << " for group:" << name << " ("
          << QString::fromStdWString(m_group->displayName) << ")";
    // The flag changes after the engine has accepted, so a row does not show a state the scene
    // refused. It is written into the model's m_trees, not into the list the trees were copied
    // from.
    m_group->visible = visible;
    m_model->nodeChanged(this);
    // Children take the new state whatever they had before: showing a group also shows a child
    // that was hidden on its own.
    for (int i = 0; i < count(); ++i)
        childNode(i)->switchVisibility(scene, visible);
}

DisplayGroupsTreeModel::DisplayGroupsTreeModel(QObject* parent) : NodeTreeModel(parent)
{
    // With neither model nor group, switchVisibility on the root does nothing. The allocation may
    // yield null, hence the tests of m_root below.
    m_root = new (std::nothrow) DisplayGroupTreeNode(nullptr, nullptr, this);
    setRoles({"dataRole"});
}

// Left to the QObject base, the root would be deleted after m_trees, which is a member and is
// destroyed earlier.
DisplayGroupsTreeModel::~DisplayGroupsTreeModel()
{
    // The nodes point into the trees: they go first.
    delete m_root;
    m_root = nullptr;
}

QVariant DisplayGroupsTreeModel::data(const QModelIndex& index, int role) const
{
    const DisplayGroupTreeNode* node = nodeOf(index);
    if (!node || !node->group() || role != DataRole)
        return QVariant();
    return QVariantList{node->group()->visible, QString::fromStdWString(node->group()->displayName)};
}

bool DisplayGroupsTreeModel::setDisplayGroupsTrees(const std::vector<DisplayGroupsTree>& trees)
{
    beginResetModel();
    // Order matters: the nodes point into the old m_trees, whose groups the assignment below
    // replaces. Translation runs on the copy, so the caller's list keeps its own display names.
    if (m_root)
        m_root->clear();
    m_trees = trees;
    translateTrees();
    endResetModel();
    return true;
}

bool DisplayGroupsTreeModel::selectTree(unsigned n)
{
    // With two trees, 0 and 1 are accepted and 2 is refused, leaving the present rows alone.
    if (!m_root || n >= m_trees.size())
        return false;
    beginResetModel();
    m_root->clear();
    // The tree's root group gets no node of its own; its children become the top rows.
    addNodes(m_root, m_trees[n].root);
    endResetModel();
    return true;
}

void DisplayGroupsTreeModel::addNodes(DisplayGroupTreeNode* node, DisplayGroup& group)
{
    for (DisplayGroup& child : group.children) {
        // The address of the vector element is kept, so the `children` lists must not grow or
        // shrink while nodes exist. If the allocation fails, that group and its subtree are left
        // out.
        auto* added = new (std::nothrow) DisplayGroupTreeNode(this, &child, node);
        if (!added)
            continue;
        if (!child.children.empty())
            addNodes(added, child);
        node->insertNode(added, -1);
    }
}

void DisplayGroupsTreeModel::clear()
{
    beginResetModel();
    if (m_root)
        m_root->clear();
    m_trees.clear();
    endResetModel();
}

void DisplayGroupsTreeModel::nodeChanged(DisplayGroupTreeNode* node)
{
    const QModelIndex index = indexOfNode(node);
    // An empty role list tells views that all roles may have changed.
    if (index.isValid())
        emit dataChanged(index, index, {});
}

bool DisplayGroupsTreeModel::setDisplayGroupVisibility(const QString& name, bool visible)
{
    if (!m_root)
        return false;
    IScene* scene = mainSceneItem();
    if (!scene)
        return false;
    // Searches the nodes of the selected tree, so before selectTree there is nothing to find.
    return setNodeVisibilityRecursive(scene, m_root, name.toStdWString(), visible);
}

bool DisplayGroupsTreeModel::setNodeVisibilityRecursive(IScene* scene, DisplayGroupTreeNode* node,
                                                        const std::wstring& name, bool visible)
{
    if (!node)
        return false;
    if (node->group() && node->group()->name == name) {
        // True means the name was found, even if the engine then refused the switch.
        node->switchVisibility(scene, visible);
        return true;
    }
    for (int i = 0; i < node->count(); ++i) {
        if (setNodeVisibilityRecursive(scene, node->childNode(i), name, visible))
            return true;
    }
    return false;
}

void DisplayGroupsTreeModel::onGroupCheckboxClicked(const QModelIndex& index)
{
    IScene* scene = mainSceneItem();
    if (!scene)
        return;
    ISDKScene* sdkScene = scene->sdkScene();
    if (!sdkScene) {
        LOG_E << "sdk scene is nullptr";
        return;
    }
    DisplayGroupTreeNode* node = nodeOrRoot(index);
    if (!node || !node->group())
        return;
    bool visible = false;
    if (!sdkScene->getDisplayGroupVisible(node->group()->name, visible)) {
        LOG_E << "failed to get display group visibility: " << QString::fromStdWString(node->group()->name);
        return;
    }
    // From the engine's present state, not the stored flag.
    node->switchVisibility(scene, !visible);
    emit groupsVisibleChanged();
    settings::Settings* store = lookup::settings(lookup::quiet);
    // Announces the current-preset setting as changed with an empty value; the setting itself is
    // not written here.
    if (settings::ChartSettings* chart = store ? store->chartSettings() : nullptr)
        emit chart->settingChanged(settings::ChartSettings::CHART_OBJECTS_CURRENT_PRESET, QVariant());
}

void DisplayGroupsTreeModel::translateTrees()
{
    settings::EcsSettings* ecs = settings::appEcsSettings();
    if (!ecs)
        return;
    const QString language = ecs->getSetting(settings::EcsSettings::SYSTEM_LANGUAGE).toString();
    // One language is cached at a time. After a failed read both the texts and their language stay
    // as they were, so the next call tries again and the trees keep their untranslated names
    // meanwhile.
    if (!m_texts || m_textsLanguage != language) {
        std::optional<GroupTexts> texts = readTexts(language);
        if (!texts)
            return;
        m_texts = std::move(texts);
        m_textsLanguage = language;
    }
    for (DisplayGroupsTree& tree : m_trees)
        recursiveTranslate(tree.root, *m_texts);
}

std::optional<DisplayGroupsTreeModel::GroupTexts> DisplayGroupsTreeModel::readTexts(const QString& language) const
{
    const FileRead read = readFile(m_translationFile, filekinds::builtIn);
    if (read.missing()) {
        LOG_E << "Translate file not exist";
        return std::nullopt;
    }
    if (!read.ok()) {
        LOG_E << "Failed to open translate file";
        LOG_W << read.told();
        return std::nullopt;
    }
    QByteArray bytes = read.data;
    // Cuts at the first zero byte, because the JSON parser rejects a document with extra bytes
    // after its end.
    const int nul = bytes.indexOf('\0');
    if (nul >= 0)
        bytes.truncate(nul);
    const QJsonDocument document = QJsonDocument::fromJson(bytes);
    if (!document.isObject()) {
        LOG_E << "invalid json document";
        return std::nullopt;
    }
    GroupTexts texts;
    const QJsonObject members = document.object();
    for (auto it = members.begin(); it != members.end(); ++it) {
        // {"Depth": {"de": "Tiefe"}} read for "de" maps Depth to Tiefe; read for "fr" it maps
        // Depth to an empty text, which recursiveTranslate ignores. Members that are not objects
        // are skipped.
        if (it.value().isObject())
            texts[it.key().toStdWString()] = it.value().toObject().value(language).toString().toStdWString();
    }
    return texts;
}

}  // namespace korvel::ecs::gui

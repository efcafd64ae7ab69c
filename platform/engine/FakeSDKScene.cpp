#include "FakeSDKScene.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace sim {

namespace {

using Lock = std::lock_guard<std::recursive_mutex>;

bool parseGroup(const QJsonValue& value, DisplayGroup& group, QString& error)
{
    if (!value.isObject()) {
        error = QStringLiteral("a display group is not an object");
        return false;
    }
    const QJsonObject object = value.toObject();
    const QJsonValue name = object.value(QStringLiteral("name"));
    if (!name.isString() || name.toString().isEmpty()) {
        error = QStringLiteral("a display group has no name");
        return false;
    }
    group.name = name.toString().toStdWString();
    group.displayName = object.value(QStringLiteral("displayName")).toString().toStdWString();
    group.visible = object.value(QStringLiteral("visible")).toBool(true);
    const QJsonValue children = object.value(QStringLiteral("children"));
    if (!children.isUndefined() && !children.isArray()) {
        error = QStringLiteral("children of ") + name.toString() + QStringLiteral(" is not a list");
        return false;
    }
    for (const QJsonValue& child : children.toArray()) {
        DisplayGroup sub;
        if (!parseGroup(child, sub, error))
            return false;
        group.children.push_back(std::move(sub));
    }
    return true;
}

bool parseTrees(const QByteArray& json, std::vector<DisplayGroupsTree>& trees, QString& error)
{
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(json, &parseError);
    if (parseError.error != QJsonParseError::NoError) {
        error = parseError.errorString();
        return false;
    }
    const QJsonValue list = document.object().value(QStringLiteral("trees"));
    if (!list.isArray()) {
        error = QStringLiteral("no list of trees");
        return false;
    }
    for (const QJsonValue& value : list.toArray()) {
        const QJsonObject object = value.toObject();
        const QJsonValue name = object.value(QStringLiteral("name"));
        if (!name.isString()) {
            error = QStringLiteral("a tree has no name");
            return false;
        }
        DisplayGroupsTree tree;
        tree.name = name.toString().toStdWString();
        tree.secondText = object.value(QStringLiteral("secondText")).toString().toStdWString();
        QJsonObject root;
        root.insert(QStringLiteral("name"), name);
        root.insert(QStringLiteral("children"), object.value(QStringLiteral("groups")));
        if (!parseGroup(root, tree.root, error))
            return false;
        trees.push_back(std::move(tree));
    }
    return true;
}

// Sets every group of that name below (not including) the given one.
bool setVisibleIn(DisplayGroup& group, const std::wstring& name, bool visible)
{
    bool found = false;
    for (DisplayGroup& child : group.children) {
        if (child.name == name) {
            child.visible = visible;
            found = true;
        }
        found = setVisibleIn(child, name, visible) || found;
    }
    return found;
}

const DisplayGroup* findIn(const DisplayGroup& group, const std::wstring& name)
{
    for (const DisplayGroup& child : group.children) {
        if (child.name == name)
            return &child;
        if (const DisplayGroup* found = findIn(child, name))
            return found;
    }
    return nullptr;
}

}  // namespace

bool FakeLayer::setVisible(bool visible)
{
    ++m_setVisibleCalls;
    m_visible = visible;
    m_journal.record(QStringLiteral("ILayer::setVisible"), {m_id, visible});
    return true;
}

FakeSDKScene::FakeSDKScene() = default;
FakeSDKScene::~FakeSDKScene() = default;

ILayer* FakeSDKScene::getLayer(int layerId)
{
    return layer(layerId);
}

bool FakeSDKScene::setPortrayalParameter(int id, const QVariant& value)
{
    {
        Lock lock(m_mutex);
        m_portrayal.emplace_back(id, value);
    }
    m_journal.record(QStringLiteral("ISDKScene::setPortrayalParameter"), {id, value});
    return true;
}

bool FakeSDKScene::getSceneParameter(int id, QVariant& value)
{
    Lock lock(m_mutex);
    const auto it = m_sceneParameters.find(id);
    if (it == m_sceneParameters.end() || m_unreadableSceneParameters.count(id))
        return false;
    value = it->second;
    return true;
}

bool FakeSDKScene::setSceneParameter(int id, const QVariant& value)
{
    bool result = true;
    {
        Lock lock(m_mutex);
        const auto configured = m_sceneParameterResults.find(id);
        if (configured != m_sceneParameterResults.end())
            result = configured->second;
        if (result)
            m_sceneParameters[id] = value;
    }
    m_journal.record(QStringLiteral("ISDKScene::setSceneParameter"), {id, value});
    return result;
}

bool FakeSDKScene::getDisplayGroupsTrees(std::vector<DisplayGroupsTree>& trees)
{
    Lock lock(m_mutex);
    if (m_treesFail)
        return false;
    trees = m_trees;
    return true;
}

bool FakeSDKScene::setDisplayGroupVisible(const std::wstring& name, bool visible)
{
    bool found = false;
    {
        Lock lock(m_mutex);
        for (DisplayGroupsTree& tree : m_trees)
            found = setVisibleIn(tree.root, name, visible) || found;
    }
    m_journal.record(QStringLiteral("ISDKScene::setDisplayGroupVisible"),
                     {QString::fromStdWString(name), visible});
    return found;
}

FakeLayer* FakeSDKScene::addLayer(int layerId)
{
    Lock lock(m_mutex);
    std::unique_ptr<FakeLayer>& slot = m_layers[layerId];
    if (!slot)
        slot = std::make_unique<FakeLayer>(layerId, m_journal);
    return slot.get();
}

void FakeSDKScene::removeLayer(int layerId)
{
    Lock lock(m_mutex);
    m_layers.erase(layerId);
}

FakeLayer* FakeSDKScene::layer(int layerId) const
{
    Lock lock(m_mutex);
    const auto it = m_layers.find(layerId);
    return it == m_layers.end() ? nullptr : it->second.get();
}

std::vector<std::pair<int, QVariant>> FakeSDKScene::portrayalParameters() const
{
    Lock lock(m_mutex);
    return m_portrayal;
}

std::optional<QVariant> FakeSDKScene::portrayalParameter(int id) const
{
    Lock lock(m_mutex);
    for (auto it = m_portrayal.rbegin(); it != m_portrayal.rend(); ++it) {
        if (it->first == id)
            return it->second;
    }
    return std::nullopt;
}

void FakeSDKScene::setSceneParameterResult(int id, bool result)
{
    Lock lock(m_mutex);
    m_sceneParameterResults[id] = result;
}

void FakeSDKScene::setStoredSceneParameter(int id, const QVariant& value)
{
    Lock lock(m_mutex);
    m_sceneParameters[id] = value;
}

void FakeSDKScene::setSceneParameterReadable(int id, bool readable)
{
    Lock lock(m_mutex);
    if (readable)
        m_unreadableSceneParameters.erase(id);
    else
        m_unreadableSceneParameters.insert(id);
}

std::optional<QVariant> FakeSDKScene::sceneParameter(int id) const
{
    Lock lock(m_mutex);
    const auto it = m_sceneParameters.find(id);
    if (it == m_sceneParameters.end())
        return std::nullopt;
    return it->second;
}

bool FakeSDKScene::loadDisplayGroupsTrees(const QString& path, QString* error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = file.errorString();
        return false;
    }
    return loadDisplayGroupsTreesJson(file.readAll(), error);
}

bool FakeSDKScene::loadDisplayGroupsTreesJson(const QByteArray& json, QString* error)
{
    std::vector<DisplayGroupsTree> trees;
    QString why;
    if (!parseTrees(json, trees, why)) {
        if (error)
            *error = why;
        return false;
    }
    setDisplayGroupsTrees(std::move(trees));
    return true;
}

void FakeSDKScene::setDisplayGroupsTrees(std::vector<DisplayGroupsTree> trees)
{
    Lock lock(m_mutex);
    m_trees = std::move(trees);
}

void FakeSDKScene::setDisplayGroupsTreesFail(bool fail)
{
    Lock lock(m_mutex);
    m_treesFail = fail;
}

std::optional<bool> FakeSDKScene::displayGroupVisible(const QString& name) const
{
    Lock lock(m_mutex);
    const std::wstring wanted = name.toStdWString();
    for (const DisplayGroupsTree& tree : m_trees) {
        if (const DisplayGroup* group = findIn(tree.root, wanted))
            return group->visible;
    }
    return std::nullopt;
}

}  // namespace sim

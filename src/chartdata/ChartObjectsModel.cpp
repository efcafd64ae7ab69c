/*
 * Backs the chart-objects page with display presets held by the chart settings, visibility
 * switches for display groups and portrayal parameters, and an editing session over the engine's
 * display-group trees. A session starts in fillDisplayGroupsTrees, which keeps the engine's trees
 * in m_snapshot and hands the same list to the tree model; selectDisplayGroupTree then picks a
 * tree by its index in that list. Cancelling writes the snapshot's flags back to the scene, and
 * clearDisplayGroupsTrees drops the snapshot. Changes of visibility are announced through
 * displayGroupsVisibleChanged.
 */
#include "chartdata/ChartObjectsModel.h"

#include <new>

#include "chartdata/DisplayGroupsTreeModel.h"
#include "core/utils/Methods.h"
#include "core/Log.h"
#include "core/Lookup.h"
#include "sdk/ISDKScene.h"
#include "sdk/IScene.h"
#include "settings/ChartSettings.h"
#include "settings/Settings.h"

namespace korvel::ecs::gui {

namespace {

using settings::ChartSettings;

// The portrayal parameters the page switches like display groups.
const QMap<QString, int>& portrayalKeys()
{
    // Built on the first call and shared by later ones, so an iterator from one portrayalKeys()
    // call can be compared with constEnd() from another.
    static const QMap<QString, int> keys{
        {QStringLiteral("PP_DangerInShallowWaters"), PP_DangerInShallowWaters},
        {QStringLiteral("PP_SafeHazardsShown"), PP_SafeHazardsShown},
        {QStringLiteral("PP_SafeDepthsShown"), PP_SafeDepthsShown},
        {QStringLiteral("PP_UsePeriodicAttributes"), PP_UsePeriodicAttributes},
        {QStringLiteral("PP_HighlightDateDependentObjects"), PP_HighlightDateDependentObjects},
        {QStringLiteral("PP_UseNationalAttributes"), PP_UseNationalAttributes},
    };
    return keys;
}

bool isPortrayalKey(const QString& group)
{
    // Looks for the two letters anywhere in the text, not for a table entry: a text that passes
    // can still be absent from portrayalKeys(), so callers must handle a failed lookup.
    return group.contains(QLatin1String("PP"));
}

QStringList groupNames(const QString& group)
{
    // "A;B" gives A and B; a text without ';' gives itself. Empty parts stay in, so "A;" gives A
    // and an empty name.
    return group.split(QLatin1Char(';'), Qt::KeepEmptyParts);
}

ChartSettings* presetSettings()
{
    // Null when the store or its chart settings are absent; the preset methods then answer false
    // or empty.
    settings::Settings* store = lookup::settings(lookup::quiet);
    return store ? store->chartSettings() : nullptr;
}

}  // namespace

ChartObjectsModel::ChartObjectsModel(QObject* parent)
    : QObject(parent),
      m_treeModel(new (std::nothrow) DisplayGroupsTreeModel(this)), m_presetNames{
                                                                        {QStringLiteral("Base"), tr("Base")},
                                                                        {QStringLiteral("Standard"), tr("Standard")},
                                                                        {QStringLiteral("Full"), tr("Full")}}
{
    // The allocation above yields null instead of throwing, hence the tests of m_treeModel in the
    // other methods. The tree's signal is passed on as this model's own, so a check-box click also
    // reaches this model's listeners.
    if (m_treeModel)
        connect(m_treeModel, &DisplayGroupsTreeModel::groupsVisibleChanged, this,
                &ChartObjectsModel::displayGroupsVisibleChanged);
}

QString ChartObjectsModel::presetName(const QString& text) const
{
    // Searches by value, because the map runs from stored name to shown label. A text that matches
    // no label, such as a preset outside the three or a name already in stored form, falls through
    // unchanged.
    for (auto it = m_presetNames.begin(); it != m_presetNames.end(); ++it) {
        if (it.value() == text)
            return it.key();
    }
    return text;
}

bool ChartObjectsModel::isPresetEditable(const QString& name) const
{
    const ChartSettings* chart = presetSettings();
    return chart && !chart->getStdPresetsList().contains(presetName(name));
}

QStringList ChartObjectsModel::getPresetsList() const
{
    const ChartSettings* chart = presetSettings();
    if (!chart)
        return {};
    QStringList names;
    // The second argument is the fallback: a preset without a label is listed under its stored
    // name.
    for (const QString& name : chart->getChartObjectsPresetsList())
        names << m_presetNames.value(name, name);
    return names;
}

QStringList ChartObjectsModel::getEditableChartObjectsPresetsList() const
{
    const ChartSettings* chart = presetSettings();
    if (!chart)
        return {};
    const QStringList standard = chart->getStdPresetsList();
    QStringList names;
    for (const QString& name : chart->getChartObjectsPresetsList()) {
        if (!standard.contains(name))
            names << name;
    }
    return names;
}

bool ChartObjectsModel::loadPreset(const QString& name) const
{
    ChartSettings* chart = presetSettings();
    return chart && chart->loadPreset(presetName(name));
}

QString ChartObjectsModel::getCurrentPreset() const
{
    ChartSettings* chart = presetSettings();
    if (!chart)
        return QString();
    const QString name = chart->getSetting(ChartSettings::CHART_OBJECTS_CURRENT_PRESET).toString();
    return m_presetNames.value(name, name);
}

bool ChartObjectsModel::deletePreset(const QString& name)
{
    ChartSettings* chart = presetSettings();
    if (!chart || !chart->removeChartObjectsPreset(name))
        return false;
    // Standard is loaded after any successful removal, whichever preset was current; the outcome
    // of that load does not change the return value.
    chart->loadPreset(QStringLiteral("Standard"));
    return true;
}

QObject* ChartObjectsModel::getDisplayGroupTreeModel() const
{
    // The tree model has this object as its QObject parent, so the QML engine leaves its lifetime
    // to C++.
    return m_treeModel;
}

bool ChartObjectsModel::fillDisplayGroupsTrees()
{
    ISDKScene* scene = mainSdkScene();
    if (!scene)
        return false;
    // Read into a fresh list: an engine that cannot answer leaves the snapshot and the dialog's
    // trees as they were, so that a cancel still has them to put back.
    std::vector<DisplayGroupsTree> trees;
    // The method's result tells that a scene was there, not that trees were delivered. The tree
    // model copies the list, so check-box edits change its own flags and leave the snapshot at the
    // state a cancel restores.
    if (scene->getDisplayGroupsTrees(trees)) {
        m_snapshot = std::move(trees);
        if (m_treeModel)
            m_treeModel->setDisplayGroupsTrees(m_snapshot);
    }
    return true;
}

void ChartObjectsModel::selectDisplayGroupTree(uint index)
{
    // The index counts in the snapshot, whose order the tree model's copy shares.
    if (index < m_snapshot.size() && m_treeModel)
        m_treeModel->selectTree(index);
}

void ChartObjectsModel::clearDisplayGroupsTrees()
{
    if (m_treeModel)
        m_treeModel->clear();
    m_snapshot.clear();
}

bool ChartObjectsModel::isDisplayGroupVisible(const QString& group) const
{
    // An empty text would otherwise split into one empty name and be asked of the engine.
    if (group.isEmpty())
        return false;
    if (isPortrayalKey(group))
        return isPortrayalVisible(group);
    ISDKScene* scene = mainSdkScene();
    if (!scene)
        return false;
    // With A shown and B hidden, "A;B" gives false at B. A failed query also ends the loop with
    // false.
    for (const QString& name : groupNames(group)) {
        bool visible = false;
        if (!scene->getDisplayGroupVisible(name.toStdWString(), visible)) {
            LOG_E << "failed to get display group visibility: " << name;
            return false;
        }
        if (!visible)
            return false;
    }
    return true;
}

bool ChartObjectsModel::isPortrayalVisible(const QString& key) const
{
    ISDKScene* scene = mainSdkScene("sdkScene is nullptr");
    if (!scene)
        return false;
    const auto parameter = portrayalKeys().constFind(key);
    if (parameter == portrayalKeys().constEnd())
        return false;
    QVariant value;
    return scene->getPortrayalParameter(parameter.value(), value) && value.toBool();
}

bool ChartObjectsModel::switchDisplayGroup(const QString& group)
{
    ISDKScene* scene = mainSdkScene("sdkScene is nullptr");
    ChartSettings* chart = scene ? presetSettings() : nullptr;
    if (!chart)
        return false;
    for (const QString& name : groupNames(group)) {
        bool visible = false;
        // A name the engine cannot answer for is skipped and the rest still flip: "A;B" with A
        // shown and B hidden ends as A hidden and B shown.
        if (!scene->getDisplayGroupVisible(name.toStdWString(), visible)) {
            LOG_E << "failed to get display group visibility: " << name;
            continue;
        }
        // The settings get the new state first; the tree model then switches its node of that
        // name, if the selected tree has one, together with the groups below it.
        chart->setDisplayGroupVisibility(name, !visible);
        if (m_treeModel)
            m_treeModel->setDisplayGroupVisibility(name, !visible);
    }
    emit displayGroupsVisibleChanged();
    return true;
}

bool ChartObjectsModel::setDisplayGroupVisible(const QString& group, bool visible)
{
    ISDKScene* scene = mainSdkScene("sdkScene is nullptr");
    ChartSettings* chart = scene ? presetSettings() : nullptr;
    if (!chart)
        return false;
    // A portrayal key goes to the scene as a parameter and touches neither the group settings nor
    // the tree.
    if (isPortrayalKey(group)) {
        const auto parameter = portrayalKeys().constFind(group);
        if (parameter == portrayalKeys().constEnd()) {
            LOG_E << "no pp parameter";
            return false;
        }
        scene->setPortrayalParameter(parameter.value(), QVariant(visible));
    } else {
        for (const QString& name : groupNames(group)) {
            chart->setDisplayGroupVisibility(name, visible);
            if (m_treeModel)
                m_treeModel->setDisplayGroupVisibility(name, visible);
        }
    }
    emit displayGroupsVisibleChanged();
    return true;
}

void ChartObjectsModel::btnCancelEditingDisplayGroupsClicked()
{
    IScene* scene = mainSceneItem();
    if (!scene)
        return;
    // Goes straight to the scene, starting at each tree's root group, whichever tree was selected
    // in the dialog.
    for (const DisplayGroupsTree& tree : m_snapshot)
        setDisplayGroupVisibility(scene, tree.root);
    if (m_treeModel)
        m_treeModel->clear();
    emit displayGroupsVisibleChanged();
}

void ChartObjectsModel::setDisplayGroupVisibility(IScene* scene, const DisplayGroup& group) const
{
    ISDKScene* sdkScene = scene ? scene->sdkScene() : nullptr;
    if (!sdkScene) {
        LOG_E << "sdk scene is nullptr";
        return;
    }
    // A refusal is logged and the children are still written, each with its own stored flag.
    // DisplayGroupTreeNode::switchVisibility differs: it stops at a refused group and gives one
    // flag to the whole subtree.
    if (!sdkScene->setDisplayGroupVisible(group.name, group.visible))
        LOG_E << "failed to set display group visibility: " << QString::fromStdWString(group.name);
    for (const DisplayGroup& child : group.children)
        setDisplayGroupVisibility(scene, child);
}

}  // namespace korvel::ecs::gui

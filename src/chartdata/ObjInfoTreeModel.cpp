/*
 * Shows the result of an object inspection as a tree: cells under one fixed caption, features
 * under another, related features in groups below their feature. The model owns a copy of the
 * inspection and the feature nodes point into it, so nodes are removed before the copy is
 * replaced. Clicking a row for details hands its attributes or cell to the table model, which also
 * formats the values of the one-line summaries. Highlights live in the chart scene, and each node
 * keeps a flag of what was drawn for it.
 */
#include "chartdata/ObjInfoTreeModel.h"

#include <algorithm>

#include <QQmlEngine>

#include "settings/AppSettings.h"
#include "core/utils/Methods.h"
#include "chartdata/ObjInfoTableModel.h"
#include "core/Log.h"
#include "core/Lookup.h"
#include "core/utils/EcsUtils.h"
#include "sdk/CustomLayers.h"
#include "sdk/IChartCell.h"
#include "sdk/IChartObject.h"
#include "sdk/ISDKScene.h"
#include "settings/EcsSettings.h"
#include "settings/Settings.h"

namespace korvel::ecs::gui {

namespace {

// Characters of a value a summary shows.
constexpr int kSummaryValueLength = 20;

// Takes the getter as a member pointer, so name and dataset name share one fallback: a null cell,
// a refused read or an exception gives "N/D".
QString cellText(const IChartCell* cell, bool (IChartCell::*read)(std::wstring&) const)
{
    std::wstring text;
    try {
        if (cell && (cell->*read)(text))
            return QString::fromStdWString(text);
    } catch (...) {
        LOG_E << "failed to read the cell's name";
    }
    return ObjInfoTreeModel::tr("N/D");
}

int pickOrderOf(const ObjectInspectorFeature& feature)
{
    return feature.chartObject ? feature.chartObject->getPickOrder() : 0;
}

}  // namespace

ObjInfoTreeModelNode::ObjInfoTreeModelNode(const QString& name, const QString& alias,
                                           const ObjectInspectorFeature* feature, QObject* parent)
    : QObject(parent), m_feature(feature), m_name(name), m_alias(alias)
{
    // Nodes are deleted by the tree; without this, the QML engine could collect one it got from an
    // invokable.
    QQmlEngine::setObjectOwnership(this, QQmlEngine::CppOwnership);
}

// A cell node stores no text: name() and alias() ask the cell on each call.
ObjInfoTreeModelNode::ObjInfoTreeModelNode(std::shared_ptr<IChartCell> cell, QObject* parent)
    : QObject(parent), m_cell(std::move(cell))
{
    QQmlEngine::setObjectOwnership(this, QQmlEngine::CppOwnership);
}

QString ObjInfoTreeModelNode::name() const
{
    return m_cell ? cellText(m_cell.get(), &IChartCell::getName) : m_name;
}

QString ObjInfoTreeModelNode::alias() const
{
    return m_cell ? cellText(m_cell.get(), &IChartCell::getDatasetName) : m_alias;
}

// Points into the model's copy of the inspection, so it is valid until the next setObjectInfo();
// null for cells, captions and groups.
const std::vector<ObjectInspectorFeatureAttribute>* ObjInfoTreeModelNode::attributes() const
{
    return m_feature ? &m_feature->attributes : nullptr;
}

void ObjInfoTreeModelNode::setHighlighted(bool on)
{
    if (!m_cell && !m_feature)
        return;
    if (ISDKScene* scene = mainSdkScene())
        setHighlightedOn(scene, on);
}

void ObjInfoTreeModelNode::setHighlightedOn(ISDKScene* scene, bool on)
{
    if (!scene || (!m_cell && !m_feature))
        return;
    if (m_cell) {
        auto* layer = dynamic_cast<ICellBoundaryLayer*>(scene->getLayer(CLT_CellBoundary));
        if (!layer) {
            LOG_E << "layer is nullptr";
            return;
        }
        const std::vector<IChartCellSP> cells{m_cell};
        // If the layer reports failure, the flag and the signal below are left out, so the node
        // keeps its former state.
        if (!(on ? layer->showCellBoundaries(cells) : layer->hideCellBoundaries(cells)))
            return;
    } else if (on) {
        scene->highlightObject(m_feature->chartObject);
    } else {
        scene->clearObjectHighlight();
    }
    m_highlighted = on;
    emit highlightedChanged(on);
}

ObjInfoTreeModel::ObjInfoTreeModel(QObject* parent) : NodeTreeModel(parent)
{
    m_root = new ObjInfoTreeModelNode(QStringLiteral("root"), QString(), nullptr, this);
    m_chartNode = new ObjInfoTreeModelNode(tr("Chart"), QString(), nullptr);
    m_objectNode = new ObjInfoTreeModelNode(tr("Object"), QString(), nullptr);
    // Insertion order fixes the rows: chart is row 0 and object row 1 below the invisible root.
    m_root->insertNode(m_chartNode, -1);
    m_root->insertNode(m_objectNode, -1);
    // Numbers are given in list order from 257, so nameRole is 257 and highlightRole 260; the
    // constants that data() switches on have to keep this order.
    setRoles({"nameRole", "aliasRole", "infoRole", "highlightRole"});
}

ObjInfoTreeModel::~ObjInfoTreeModel()
{
    // The nodes point into the inspection's copy: they go first.
    delete m_root;
}

void ObjInfoTreeModel::initialize(ObjInfoTableModel* table)
{
    m_table = table;
    settings::EcsSettings* ecs = settings::appEcsSettings();
    if (!ecs || !table)
        return;
    if (!m_followsEncoding) {
        m_followsEncoding = true;
        // Connected once; the handler looks up m_table when it runs, so a table passed later is
        // served without a second connection.
        connect(ecs, &settings::EcsSettings::settingChanged, this,
                [this](settings::EcsSettings::E_EcsSettings key, const QVariant& value) {
                    if (key == settings::EcsSettings::SYSTEM_USING_CODE && m_table)
                        m_table->setCurrentCode(value.toString());
                });
    }
    // The signal reports later changes, so the present value is handed over here.
    table->setCurrentCode(ecs->getSetting(settings::EcsSettings::SYSTEM_USING_CODE).toString());
}

void ObjInfoTreeModel::setObjectInfo(const ObjectInspectorInfo& info)
{
    // Needs the old nodes and reports changes on their rows, so it comes before the reset.
    clearHighlight();
    emit openObjectInfo();
    beginResetModel();
    m_chartNode->clear();
    m_objectNode->clear();
    // Copied before the old copy goes: `info` may be a part of it.
    auto copy = std::make_unique<ObjectInspectorInfo>(info);
    m_objectInfo = std::move(copy);
    setCoordinates(ecsUtils::latToStr(m_objectInfo->coordinate.latitude()) + QLatin1Char(' ') +
                   ecsUtils::lonToStr(m_objectInfo->coordinate.longitude()));
    for (const auto& cell : m_objectInfo->cells)
        m_chartNode->insertNode(new ObjInfoTreeModelNode(cell), -1);
    // Sorted before any feature node is made: nodes keep addresses of vector elements, and a later
    // sort or insertion would put other features behind them.
    auto& features = m_objectInfo->features;
    // Stable, so that equal pick orders keep the engine's order.
    std::stable_sort(features.begin(), features.end(),
                     [](const auto& a, const auto& b) { return pickOrderOf(a) < pickOrderOf(b); });
    for (const ObjectInspectorFeature& feature : features) {
        auto* node = new ObjInfoTreeModelNode(QString::fromStdWString(feature.name),
                                              QString::fromStdWString(feature.alias), &feature);
        // One level only: the related features of a related feature are not shown.
        for (const auto& [label, related] : feature.relatedFeatures) {
            // The caption carries the count, so a label "A" with two features reads "A (2)". The
            // node has neither feature nor cell, and so no summary, details or highlight.
            auto* group = new ObjInfoTreeModelNode(
                QString::fromStdWString(label) + QStringLiteral(" (%1)").arg(related.size()), QString(), nullptr);
            for (const ObjectInspectorFeature& one : related)
                group->insertNode(new ObjInfoTreeModelNode(QString::fromStdWString(one.name),
                                                           QString::fromStdWString(one.alias), &one),
                                  -1);
            node->insertNode(group, -1);
        }
        m_objectNode->insertNode(node, -1);
    }
    endResetModel();
    // A new pick leaves the detail view that extendedInfoClicked() opened with mode 1.
    setWidgetMode(0);
}

QVariant ObjInfoTreeModel::data(const QModelIndex& index, int role) const
{
    const ObjInfoTreeModelNode* node = nodeOf(index);
    if (!node)
        return QVariant();
    switch (role) {
    case NameRole: return node->name();
    case AliasRole: return node->alias();
    case InfoRole: return summary(*node);
    case HighlightRole: return node->highlighted();
    default: return QVariant();
    }
}

QString ObjInfoTreeModel::summary(const ObjInfoTreeModelNode& node) const
{
    if (const auto* attributes = node.attributes()) {
        QString text;
        for (const ObjectInspectorFeatureAttribute& attribute : *attributes) {
            QString value, unit;
            if (m_table)
                m_table->displayValue(attribute, value, unit);
            // The cut to 20 characters comes before the unit is added, so a long value cannot push
            // its unit out; line breaks become blanks to keep one line.
            text += QString::fromStdWString(attribute.name) + QStringLiteral(": ") +
                    value.left(kSummaryValueLength).replace(QLatin1Char('\n'), QLatin1Char(' ')) + unit +
                    QStringLiteral(" | ");
        }
        return text;
    }
    if (const auto cell = node.cell()) {
        QStringList parts;
        for (const auto& [name, value] : ObjInfoTableModel::cellRowsOf(ObjInfoTableModel::readCellInfo(*cell)))
            parts << name + QStringLiteral(": ") + value;
        return parts.join(QStringLiteral(" | "));
    }
    return QString();
}

void ObjInfoTreeModel::extendedInfoClicked(const QModelIndex& index)
{
    ObjInfoTreeModelNode* node = nodeOf(index);
    if (!m_table || !node)
        return;
    if (const auto* attributes = node->attributes()) {
        if (attributes->empty())
            return;
        m_table->setAtt(attributes);
    } else if (node->cell()) {
        m_table->setCell(node->cell());
    } else {
        return;
    }
    // The table is filled by now, so the view finds its rows when the mode changes.
    setExtendedInfoObjectName(node->name());
    setWidgetMode(1);
}

bool ObjInfoTreeModel::changeObjectHighlight(const QModelIndex& index)
{
    ISDKScene* scene = mainSdkScene();
    if (!scene)
        return false;
    ObjInfoTreeModelNode* node = nodeOf(index);
    // One feature marked at a time; any number of cell frames.
    if (node && node->parentNode() != m_chartNode)
        setNodeHighlightOff(scene, m_objectNode);
    if (!node)
        return false;
    node->setHighlighted(!node->highlighted());
    // Centres on the picked position of the inspection, not on the feature or cell itself.
    if (node->highlighted() && m_objectInfo)
        scene->setCenter(m_objectInfo->coordinate);
    emit dataChanged(index, index);
    return node->highlighted();
}

void ObjInfoTreeModel::clearHighlight()
{
    // Found once for the whole tree, not once per node.
    if (ISDKScene* scene = mainSdkScene())
        setNodeHighlightOff(scene, m_root);
}

void ObjInfoTreeModel::setNodeHighlightOff(ISDKScene* scene, ObjInfoTreeModelNode* node)
{
    if (!node)
        return;
    // A cell framed elsewhere (the dataset tree, the update history) keeps its frame: only the
    // frames this panel drew are taken down.
    if (!node->cell() || node->highlighted()) {
        node->setHighlightedOn(scene, false);
        // The root is no row, so its index is invalid and no change is reported for it.
        const QModelIndex index = indexOfNode(node);
        if (index.isValid())
            emit dataChanged(index, index);
    }
    for (int i = 0; i < node->count(); ++i)
        setNodeHighlightOff(scene, node->childNode(i));
}

void ObjInfoTreeModel::setCoordinates(const QString& coordinates)
{
    // An unchanged text sends no signal, so two picks in a row at one place report the coordinates
    // once.
    if (coordinates == m_coordinates)
        return;
    m_coordinates = coordinates;
    emit coordinatesChanged(coordinates);
}

void ObjInfoTreeModel::setWidgetMode(int widgetMode)
{
    if (widgetMode == m_widgetMode)
        return;
    m_widgetMode = widgetMode;
    emit widgetModeChanged(widgetMode);
}

void ObjInfoTreeModel::setExtendedInfoObjectName(const QString& name)
{
    if (name == m_extendedInfoObjectName)
        return;
    // Stored before the signal, so a handler that reads the property back gets the new name.
    m_extendedInfoObjectName = name;
    emit extendedInfoObjectNameChanged(name);
}

}  // namespace korvel::ecs::gui

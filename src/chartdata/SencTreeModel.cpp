/*
 * Presents chart datasets and their cells as a two-level Qt item model and switches their display
 * and frames in the engine. An index carries its TreeNode as internal pointer, and a hidden root
 * node stands for Qt's invalid index. resetModel builds the nodes and caches the engine's states
 * in them, so data() answers the show and cover roles without asking the engine. Switching goes
 * through switchRows: the engine is asked first, and the cached states and dataChanged follow
 * after it agrees. In those states 0 means shown, 1 hidden, and 2 a dataset with both kinds of
 * cells.
 */
#include "chartdata/SencTreeModel.h"

#include <algorithm>

#include <QDateTime>
#include <QGeoCoordinate>
#include <QQmlEngine>

#include "chartdata/ChartDataCommon.h"
#include "core/App.h"
#include "core/GuiRoot.h"
#include "core/Log.h"
#include "core/Lookup.h"
#include "core/utils/Methods.h"
#include "sdk/CustomLayers.h"
#include "sdk/ISDKScene.h"
#include "sdk/IScene.h"
#include "sdk/ISdkManager.h"
#include "sdk/ISencManager.h"

namespace {

constexpr int kCellBoundaryLayer = CLT_CellBoundary;

// A value the engine gives, or nothing when it has none or the read throws.
bool attribute(const IChartCell& cell, int code, QVariant& value)
{
    try {
        return cell.getAttributeValue(code, value);
    } catch (...) {
        // Drops whatever the read wrote before it threw, since the scale role returns the value
        // without looking at the result.
        value = QVariant();
        return false;
    }
}

QString notAvailable()
{
    return SencTreeModel::tr("n/d");
}

// Takes milliseconds since the epoch in UTC and shows the local day, so the same value can fall on
// different dates: 0 is 01.01.1970 at UTC but 31.12.1969 in New York. A value that does not
// convert to a number gives "n/d".
QVariant dateText(const QVariant& ms)
{
    bool ok = false;
    const qint64 value = ms.toLongLong(&ok);
    if (!ok)
        return notAvailable();
    return QDateTime::fromMSecsSinceEpoch(value, Qt::UTC).toLocalTime().toString(QStringLiteral("dd.MM.yyyy"));
}

// No children or all 0 gives 0; none 0 gives 1; both kinds give 2.
int aggregate(const TreeNode& node, int TreeNode::*state)
{
    // Each child sets one of the two flags. Cells with 0, 1, 0 set both, giving 2; cells with 1, 1
    // set just the second, giving 1.
    bool zero = false, other = false;
    for (int i = 0; i < node.count(); ++i)
        (node.childNode(i)->*state == 0 ? zero : other) = true;
    return zero && other ? 2 : other ? 1 : 0;
}

QString nameOf(const IChartDataSet* dataset)
{
    std::wstring name;
    return dataset && dataset->getName(name) ? QString::fromStdWString(name) : QString();
}

// A missing SDK manager passes without a log line here; an SDK manager without its senc manager is
// logged.
ISencManager* sencManager(const std::shared_ptr<ISdkManager>& sdk)
{
    ISencManager* senc = sdk ? sdk->sencManager() : nullptr;
    if (sdk && !senc)
        LOG_E << "senc manager is nullptr";
    return senc;
}

}  // namespace

TreeNode::TreeNode(std::shared_ptr<IChartDataSet> dataset, std::shared_ptr<IChartCell> cell, QObject* parent)
    : QObject(parent), m_dataset(std::move(dataset)), m_cell(std::move(cell))
{
    // Handed to QML by the model's invokables: the tree owns it, never the garbage collector.
    QQmlEngine::setObjectOwnership(this, QQmlEngine::CppOwnership);
}

// Children are held by m_children and not as QObject children, so they have to be deleted here;
// the whole subtree goes with its node.
TreeNode::~TreeNode()
{
    clear();
}

// The row is searched for among the siblings and not stored, so inserting or removing needs no
// renumbering. It is 0 without a parent and -1 when the parent does not hold the node.
int TreeNode::pos() const
{
    if (!m_parent)
        return 0;
    const auto& siblings = m_parent->m_children;
    const auto it = std::find(siblings.begin(), siblings.end(), this);
    return it == siblings.end() ? -1 : static_cast<int>(it - siblings.begin());
}

TreeNode* TreeNode::childNode(int position) const
{
    return position >= 0 && position < count() ? m_children[static_cast<size_t>(position)] : nullptr;
}

// Takes ownership on true; on false the caller still owns the child. With three children, -1 and 3
// both append and 4 is refused. The child must not sit under another node, since both would delete
// it.
bool TreeNode::insertNode(TreeNode* child, int position)
{
    if (!child || position > count())
        return false;
    if (position < 0)
        position = count();
    child->setParentNode(this);
    m_children.insert(m_children.begin() + position, child);
    return true;
}

// Deletes the child and its subtree, so pointers to them end here. Unlike in insertNode, a
// negative position is refused.
bool TreeNode::removeNode(int position)
{
    if (position < 0 || position >= count())
        return false;
    TreeNode* child = m_children[static_cast<size_t>(position)];
    m_children.erase(m_children.begin() + position);
    delete child;
    return true;
}

void TreeNode::clear()
{
    std::vector<TreeNode*> children;
    // The list is emptied before the deletions, so this node holds no pointer to a child that is
    // being destroyed.
    children.swap(m_children);
    for (TreeNode* child : children)
        delete child;
}

SencTreeModel::SencTreeModel(QObject* parent) : QAbstractItemModel(parent), m_root(new TreeNode(nullptr, nullptr))
{
    qRegisterMetaType<ChartInstallationResults>("ChartInstallationResults");
    // setRoles numbers the names in the order given, so the order of this list decides which role
    // number a name gets and must match the Role values that data() switches on.
    setRoles({"nameRole", "scaleRole", "editionRole", "editionDateRole", "updateRole", "lastUpdateRole", "officialRole",
              "infoRole", "agencyRole", "coverRole", "showRole", "actualRole"});
}

SencTreeModel::~SencTreeModel()
{
    delete m_root;
}

QVariantList SencTreeModel::roles() const
{
    QVariantList names;
    for (const QByteArray& name : m_roleNames)
        names.append(QString::fromUtf8(name));
    return names;
}

// Adds to the names already there under the next numbers; a further call replaces nothing.
void SencTreeModel::setRoles(const QVariantList& names)
{
    for (const QVariant& name : names)
        m_roleNames.insert(m_nextRole++, name.toString().toUtf8());
}

// An index of another model is refused, because its internal pointer need not be a TreeNode.
TreeNode* SencTreeModel::nodeOf(const QModelIndex& index) const
{
    if (!index.isValid() || index.model() != this || index.row() < 0 || index.column() < 0)
        return nullptr;
    return static_cast<TreeNode*>(index.internalPointer());
}

// Falls back to the root, as Qt addresses the top level with an invalid index. An index of another
// model ends at the root too, so callers that must tell the two apart use nodeOf.
TreeNode* SencTreeModel::getNode(const QModelIndex& index) const
{
    TreeNode* node = nodeOf(index);
    return node ? node : m_root;
}

TreeNode* SencTreeModel::getNodeByIndex(const QModelIndex& index) const
{
    return nodeOf(index);
}

QModelIndex SencTreeModel::index(int row, int column, const QModelIndex& parent) const
{
    if (!hasIndex(row, column, parent))
        return QModelIndex();
    TreeNode* child = getNode(parent)->childNode(row);
    return child ? createIndex(row, column, child) : QModelIndex();
}

QModelIndex SencTreeModel::parent(const QModelIndex& index) const
{
    TreeNode* node = nodeOf(index);
    TreeNode* up = node ? node->parentNode() : nullptr;
    // The root has no index of its own, so dataset rows report an invalid parent.
    if (!up || up == m_root)
        return QModelIndex();
    return createIndex(up->pos(), 0, up);
}

int SencTreeModel::rowCount(const QModelIndex& parent) const
{
    // By Qt's convention children hang under column 0 alone.
    if (parent.column() > 0)
        return 0;
    return getNode(parent)->count();
}

int SencTreeModel::columnCount(const QModelIndex&) const
{
    return 1;
}

Qt::ItemFlags SencTreeModel::flags(const QModelIndex& index) const
{
    return index.isValid() ? QAbstractItemModel::flags(index) : Qt::NoItemFlags;
}

// The cached states are answered first, for datasets and cells alike. The remaining roles are read
// from the cell, and a dataset row answers just its name.
QVariant SencTreeModel::data(const QModelIndex& index, int role) const
{
    const TreeNode* node = nodeOf(index);
    if (!node || role < NameRole || role > ActualRole)
        return QVariant();
    switch (role) {
    case AgencyRole: return QString();
    case CoverRole: return node->frameState;
    case ShowRole: return node->displayState;
    default: break;
    }
    if (const auto cell = node->cellPtr())
        return cellData(*cell, role);
    if (role == NameRole) {
        std::wstring name;
        const auto dataset = node->datasetPtr();
        if (dataset && dataset->getName(name))
            return QString::fromStdWString(name);
    }
    return QVariant();
}

QVariant SencTreeModel::cellData(const IChartCell& cell, int role) const
{
    QVariant value;
    switch (role) {
    case NameRole: {
        std::wstring name;
        return cell.getName(name) ? QVariant(QString::fromStdWString(name)) : QVariant();
    }
    // Without a scale the value stays empty, where the attribute roles below show "n/d".
    case ScaleRole: attribute(cell, CA_CompilationScale, value); return value;
    case EditionRole: return attribute(cell, CA_Edition, value) ? value : notAvailable();
    case EditionDateRole: return attribute(cell, CA_IssueDate, value) ? dateText(value) : notAvailable();
    case UpdateRole: return attribute(cell, CA_UpdateNumber, value) ? value : notAvailable();
    case LastUpdateRole: return attribute(cell, CA_UpdateDate, value) ? dateText(value) : notAvailable();
    case OfficialRole: return attribute(cell, CA_Official, value) ? value : notAvailable();
    case InfoRole: return attribute(cell, CA_Information, value) ? value : notAvailable();
    case ActualRole: {
        // A clock set on the model takes the place of the system time; both count milliseconds.
        const qint64 now = m_clock ? m_clock() : QDateTime::currentMSecsSinceEpoch();
        int status = 0;
        bool read = false;
        try {
            read = cell.getCurrency(now, status);
        } catch (...) {
            read = false;
        }
        if (!read)
            return notAvailable();
        switch (status) {
        case IChartCell::NotDetermined: return notAvailable();
        case IChartCell::UpToDate: return tr("Up to date");
        case IChartCell::Outdated: return tr("Outdated");
        case IChartCell::Withdrawn: return tr("Withdraw");
        default: return QVariant();
        }
    }
    default: return QVariant();
    }
}

void SencTreeModel::setDatasets(const std::vector<std::shared_ptr<IChartDataSet>>& datasets)
{
    resetModel(datasets);
}

// Looks the layer up on first need and keeps it. While the scene or the layer is missing, or the
// layer is of another type, the result is null and the next call tries again.
ICellBoundaryLayer* SencTreeModel::cellBoundaryLayer()
{
    if (!m_cellBoundaryLayer) {
        if (ISDKScene* scene = mainSdkScene())
            m_cellBoundaryLayer = dynamic_cast<ICellBoundaryLayer*>(scene->getLayer(kCellBoundaryLayer));
    }
    return m_cellBoundaryLayer;
}

// Deletes the old nodes and builds new ones between the two reset calls, so views drop their
// indexes and node pointers obtained earlier are no longer valid.
void SencTreeModel::resetModel(const std::vector<std::shared_ptr<IChartDataSet>>& datasets)
{
    beginResetModel();
    m_root->clear();
    // The layer is looked for once per rebuild: without it every frame state stays 1 and the
    // whole tree is still built.
    bool layerSought = false;
    for (const auto& dataset : datasets) {
        auto* node = new TreeNode(dataset, nullptr);
        m_root->insertNode(node, -1);
        std::vector<IChartCellSP> cells;
        // A dataset that is null or gives no cells keeps its row, without children.
        if (!dataset || !dataset->getCells(cells))
            continue;
        if (!m_cellBoundaryLayer && !layerSought && !cells.empty()) {
            layerSought = true;
            cellBoundaryLayer();
        }
        for (const auto& cell : cells) {
            auto* child = new TreeNode(dataset, cell);
            // A null cell still gets a row and counts as hidden.
            child->displayState = cell && cell->isVisible() ? 0 : 1;
            if (m_cellBoundaryLayer && cell)
                child->frameState = m_cellBoundaryLayer->isCellBoundaryShown(cell) ? 0 : 1;
            node->insertNode(child, -1);
        }
        node->displayState = aggregate(*node, &TreeNode::displayState);
    }
    endResetModel();
}

// Builds the index straight from the node's row, without checking that its chain reaches the root.
// It suits nodes known to be in the tree; getIndexByNode does the check.
QModelIndex SencTreeModel::indexOf(TreeNode* node) const
{
    return node && node != m_root ? createIndex(node->pos(), 0, node) : QModelIndex();
}

// Recomputes a dataset's show state from its cells and signals that one row. It expects a dataset
// node: a cell has no children, so its state would become 0.
void SencTreeModel::processVisibilityDatasetNode(TreeNode* node)
{
    if (!node || node == m_root)
        return;
    node->displayState = aggregate(*node, &TreeNode::displayState);
    const QModelIndex row = indexOf(node);
    emit dataChanged(row, row, {ShowRole});
}

QModelIndex SencTreeModel::getIndexByNode(TreeNode* node) const
{
    if (!node || node == m_root)
        return QModelIndex();
    // Rows are gathered from the node upwards and then walked from the top. The third cell of the
    // second dataset gives 2, 1, read back as index(1) and below it index(2).
    std::vector<int> rows;
    for (TreeNode* n = node; n && n != m_root; n = n->parentNode()) {
        const int row = n->pos();
        // A node without a parent reports row 0, so the parent is tested as well; otherwise a
        // detached node would get the index of the first dataset.
        if (row < 0 || !n->parentNode())
            return QModelIndex();
        rows.push_back(row);
    }
    QModelIndex found;
    for (auto it = rows.rbegin(); it != rows.rend(); ++it)
        found = index(*it, 0, found);
    return found;
}

// Appending takes a negative position; one equal to the count is refused, so an empty parent
// accepts negative ones alone. On success the tree owns the node.
bool SencTreeModel::insertNode(TreeNode* childNode, const QModelIndex& parent, int pos)
{
    TreeNode* into = getNode(parent);
    if (!childNode || pos >= into->count())
        return false;
    const int row = pos < 0 ? into->count() : pos;
    // Qt has to hear the final row before the list changes. The parent given here must name the
    // same node as getNode chose, hence the invalid index where that fell back to the root.
    beginInsertRows(parent.isValid() && parent.model() == this ? parent : QModelIndex(), row, row);
    into->insertNode(childNode, row);
    endInsertRows();
    return true;
}

// The deletion has to happen between the begin and end calls so that views and persistent indexes
// stay in step. The node and its subtree are destroyed.
bool SencTreeModel::removeNode(const QModelIndex& parent, int pos)
{
    TreeNode* from = getNode(parent);
    if (pos < 0 || pos >= from->count())
        return false;
    beginRemoveRows(parent.isValid() && parent.model() == this ? parent : QModelIndex(), pos, pos);
    from->removeNode(pos);
    endRemoveRows();
    return true;
}

bool SencTreeModel::rootIsParent(const QModelIndex& index) const
{
    const TreeNode* node = nodeOf(index);
    return node && node->parentNode() == m_root;
}

// Lists the datasets that may be modified, leaving out locked ones and those without a name.
QStringList SencTreeModel::datasetNames() const
{
    QStringList names;
    for (int i = 0; i < m_root->count(); ++i) {
        const QString name = nameOf(m_root->childNode(i)->datasetPtr().get());
        if (!name.isEmpty() && !lockedToModify(name))
            names.append(name);
    }
    return names;
}

QString SencTreeModel::getNameByIndex(const QModelIndex& index) const
{
    const TreeNode* node = nodeOf(index);
    if (!node)
        return QString();
    if (const auto cell = node->cellPtr()) {
        std::wstring name;
        return cell->getName(name) ? QString::fromStdWString(name) : QString();
    }
    return nameOf(node->datasetPtr().get());
}

// A cell node carries its dataset too, so a cell is locked exactly when its dataset is.
bool SencTreeModel::availableToModify(const QModelIndex& index) const
{
    const TreeNode* node = nodeOf(index);
    if (!node || !node->datasetPtr())
        return false;
    return !lockedToModify(nameOf(node->datasetPtr().get()));
}

bool SencTreeModel::lockedToModify(const QString& dbName) const
{
    return korvel::ecs::App::getPreinstalledDatasets().contains(dbName, Qt::CaseSensitive);
}

// Shared by display and frame switching: state picks the field, role the one to signal, and apply
// makes the engine call. If apply refuses, nothing changes in the tree. The node must have a
// dataset, which both callers check.
void SencTreeModel::switchRows(TreeNode* node, const QModelIndex& index, int TreeNode::*state, int value, int role,
                               const std::function<bool(const std::vector<IChartCellSP>&)>& apply)
{
    if (const auto cell = node->cellPtr()) {
        if (!apply({cell}))
            return;
        node->*state = value;
        emit dataChanged(index, index, {role});
        TreeNode* dataset = node->parentNode();
        if (dataset && dataset != m_root) {
            // One cell changed, so the dataset is summed up anew: of two shown cells, hiding one
            // turns the dataset from 0 to 2.
            dataset->*state = aggregate(*dataset, state);
            const QModelIndex row = indexOf(dataset);
            emit dataChanged(row, row, {role});
        }
        return;
    }
    // For a dataset row the cells go to the engine in one call, and the child rows then take the
    // new value together.
    std::vector<IChartCellSP> cells;
    if (!node->datasetPtr()->getCells(cells) || !apply(cells))
        return;
    for (int i = 0; i < node->count(); ++i) {
        node->childNode(i)->*state = value;
        const QModelIndex child = indexOf(node->childNode(i));
        emit dataChanged(child, child, {role});
    }
    // Set directly, since the children now agree; for a dataset without child rows aggregate would
    // give 0 whatever the value.
    node->*state = value;
    emit dataChanged(index, index, {role});
}

void SencTreeModel::setDatasetVisibility(const QModelIndex& index, bool visible)
{
    TreeNode* node = nodeOf(index);
    if (!node || !node->datasetPtr() || !korvel::ecs::lookup::app(korvel::ecs::lookup::quiet))
        return;
    ISencManager* senc = sencManager(korvel::ecs::lookup::sdkManager(korvel::ecs::lookup::quiet));
    if (!senc)
        return;
    switchRows(node, index, &TreeNode::displayState, visible ? 0 : 1, ShowRole,
               [&](const std::vector<IChartCellSP>& cells) {
                   return visible ? senc->showCells(cells) : senc->hideCells(cells);
               });
}

void SencTreeModel::setDatasetFrameVisibility(const QModelIndex& index, bool visible)
{
    TreeNode* node = nodeOf(index);
    // The layer is not looked for here, so nothing happens until cellBoundaryLayer() has found it.
    if (!m_cellBoundaryLayer || !node || !node->datasetPtr())
        return;
    switchRows(node, index, &TreeNode::frameState, visible ? 0 : 1, CoverRole,
               [&](const std::vector<IChartCellSP>& cells) {
                   return visible ? m_cellBoundaryLayer->showCellBoundaries(cells)
                                  : m_cellBoundaryLayer->hideCellBoundaries(cells);
               });
}

// Acts on cell rows; a dataset row has no cell to centre on and is ignored.
void SencTreeModel::goToChart(const QModelIndex& index)
{
    const TreeNode* node = nodeOf(index);
    if (const auto cell = node ? node->cellPtr() : nullptr)
        korvel::ecs::chartdata::centreOnCell(*cell);
}

void SencTreeModel::deleteDataset(const QModelIndex& index)
{
    TreeNode* node = nodeOf(index);
    if (!node || !node->datasetPtr())
        return;
    // Read before the deletion, because removeNode destroys the node while chartDeleted still
    // needs the name.
    const QString name = nameOf(node->datasetPtr().get());
    // The page offers no deletion of these; the model refuses it too.
    if (lockedToModify(name)) {
        LOG_E << "dataset " << name.toStdString() << " may not be modified";
        return;
    }
    const auto sdk = korvel::ecs::lookup::sdkManager(korvel::ecs::lookup::quiet);
    if (!sdk)
        return;
    ISencManager* senc = sencManager(sdk);
    if (!senc)
        return;
    ChartInstallationResults results;
    // Preset to a failure, so listeners do not read a success the engine has not written.
    results.result = IR_NotInstalled;
    // A dataset row has a null cell, so the call then carries the dataset alone. The row goes
    // after the engine has agreed; chartDeleted is sent either way, with the result.
    if (senc->deleteCharts(node->datasetPtr(), node->cellPtr(), results))
        removeNode(parent(index), node->pos());
    emit chartDeleted(name, results);
}

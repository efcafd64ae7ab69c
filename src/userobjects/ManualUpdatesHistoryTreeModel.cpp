/*
 * Builds a three-level tree of cells, their objects and the objects' slaves, and carries out the
 * actions on its rows. A refresh starts a pool task that reads both object lists from the engine,
 * parks the result in m_loaded and posts refreshEnd to the model's thread, where the list is
 * swapped into m_objects and the tree rebuilt. Nodes hold bare pointers into m_objects, so that
 * list may change only inside a model reset, once the nodes are gone. A time filter works on the
 * list in hand, while a new name filter loads again.
 */
#include "userobjects/ManualUpdatesHistoryTreeModel.h"

#include <algorithm>
#include <iterator>
#include <map>

#include <QDateTime>
#include <QQuickWindow>
#include <QThreadPool>

#include "core/GuiRoot.h"
#include "core/Log.h"
#include "core/Lookup.h"
#include "core/utils/HandOver.h"
#include "sdk/ISDKScene.h"
#include "sdk/ISdkManager.h"
#include "sdk/IUserObjectsManager.h"
#include "userobjects/ManualUpdates.h"
#include "userobjects/ManualUpdatesObjectEditorModel.h"
#include "userobjects/GuiLinks.h"

namespace korvel::ecs::gui {

namespace {

const std::wstring& userChartName()
{
    // Converted on the first call rather than at program start, so it does not depend on the order
    // in which static objects of different source files are initialised.
    static const std::wstring name = ManualUpdatesObjectEditorModel::kUserChartDatasetName.toStdWString();
    return name;
}

// The earliest and latest edit times among the objects; false when there are none.
bool editTimeRange(const std::vector<MU::MasterObject>& objects, qint64& earliest, qint64& latest)
{
    if (objects.empty())
        return false;
    // One pass finds both ends. With a single object both iterators point at it, so earliest
    // equals latest.
    const auto [first, last] =
        std::minmax_element(objects.begin(), objects.end(), [](const MU::MasterObject& a, const MU::MasterObject& b) {
            return a.editTime < b.editTime;
        });
    earliest = first->editTime;
    latest = last->editTime;
    return true;
}

}  // namespace

ManualUpdatesHistoryTreeNode::ManualUpdatesHistoryTreeNode(QObject* parent) : QObject(parent) {}

int ManualUpdatesHistoryTreeNode::pos() const
{
    // indexOf searches the siblings, so the cost grows with their number. The const_cast is there
    // only because the list holds non-const pointers; nothing is changed through it.
    return m_parent ? m_parent->m_children.indexOf(const_cast<ManualUpdatesHistoryTreeNode*>(this)) : 0;
}

ManualUpdatesHistoryTreeNode* ManualUpdatesHistoryTreeNode::childNode(int pos) const
{
    return pos >= 0 && pos < m_children.size() ? m_children.at(pos) : nullptr;
}

bool ManualUpdatesHistoryTreeNode::insertNode(ManualUpdatesHistoryTreeNode* node, int pos)
{
    if (!node || pos > m_children.size())
        return false;
    // Sets only the tree link. Ownership is separate and comes from the QObject parent, which
    // rebuild passes to the constructor and the model's insertNode sets.
    node->setParentNode(this);
    if (pos < 0)
        m_children.append(node);
    else
        m_children.insert(pos, node);
    return true;
}

bool ManualUpdatesHistoryTreeNode::removeNode(int pos)
{
    if (pos < 0 || pos >= m_children.size())
        return false;
    // Taken out of the list before it is deleted, so the list never holds a dangling pointer. The
    // subtree goes with it because child nodes are QObject children of their parent node.
    delete m_children.takeAt(pos);
    return true;
}

void ManualUpdatesHistoryTreeNode::clear()
{
    // The list is moved out and emptied first, so this node already reports no children while the
    // old ones are being destroyed.
    const QList<ManualUpdatesHistoryTreeNode*> children = std::move(m_children);
    m_children.clear();
    qDeleteAll(children);
}

ManualUpdatesHistoryTreeModel::ManualUpdatesHistoryTreeModel(QObject* parent)
    : QAbstractItemModel(parent), m_root(new ManualUpdatesHistoryTreeNode)
{
    // Numbered in this order from 257: nameRole 257, muRole 258, editTimeRole 259 and showRole
    // 260. data looks the names up by number, so its comparisons must match these strings.
    setRoles({QStringLiteral("nameRole"), QStringLiteral("muRole"), QStringLiteral("editTimeRole"),
              QStringLiteral("showRole")});
    // Posted from the load's thread; connected first, so the tree is rebuilt before the pages
    // hear of the load's end.
    connect(this, &ManualUpdatesHistoryTreeModel::refreshEnd, this, [this] {
        std::optional<std::vector<MU::MasterObject>> loaded;
        {
            // Held just for the swap. When two loads end close together, the first refreshEnd may
            // already take the newer list; the second then finds none and rebuilds from the
            // m_objects already there.
            std::lock_guard<std::mutex> lock(m_loadedMutex);
            loaded.swap(m_loaded);
        }
        rebuild(0, 0, loaded ? &*loaded : nullptr);
    });
}

ManualUpdatesHistoryTreeModel::~ManualUpdatesHistoryTreeModel()
{
    // A running load uses this model's mutexes and m_loaded, so it must end before any member is
    // destroyed.
    waitForLoads();
    delete m_root;
}

void ManualUpdatesHistoryTreeModel::waitForLoads()
{
    for (QFuture<NoResult>& load : m_loads)
        waitForPoolTask(load);
    m_loads.clear();
}

void ManualUpdatesHistoryTreeModel::setRoles(const QVariantList& names)
{
    // insert evaluates m_nextRole++ once per name, so a later call carries on after the last
    // number and leaves the earlier roles in place.
    for (const QVariant& name : names)
        m_roles.insert(m_nextRole++, name.toString().toUtf8());
}

QVariantList ManualUpdatesHistoryTreeModel::roles() const
{
    // QHash keeps no order, so the numbers are sorted to return the names in the order they were
    // added.
    QList<int> numbers = m_roles.keys();
    std::sort(numbers.begin(), numbers.end());
    QVariantList names;
    for (int number : numbers)
        names.append(QString::fromUtf8(m_roles.value(number)));
    return names;
}

int ManualUpdatesHistoryTreeModel::columnCount(const QModelIndex&) const
{
    return 1;
}

int ManualUpdatesHistoryTreeModel::rowCount(const QModelIndex& parent) const
{
    // Only column 0 has children, as Qt's tree models expect. An invalid parent has column -1 and
    // gives the number of top nodes.
    return parent.column() > 0 ? 0 : getNode(parent)->count();
}

QModelIndex ManualUpdatesHistoryTreeModel::index(int row, int column, const QModelIndex& parent) const
{
    // hasIndex checks row and column against rowCount and columnCount, so negative or too large
    // positions give an invalid index. The node's address is stored in the index, and getNode
    // reads it back.
    if (!hasIndex(row, column, parent))
        return {};
    ManualUpdatesHistoryTreeNode* child = getNode(parent)->childNode(row);
    return child ? createIndex(row, column, child) : QModelIndex();
}

QModelIndex ManualUpdatesHistoryTreeModel::parent(const QModelIndex& index) const
{
    if (!index.isValid())
        return {};
    ManualUpdatesHistoryTreeNode* up = getNode(index)->parentNode();
    // The root has no index of its own, so top nodes report an invalid parent. For deeper nodes
    // the row is the parent's place among its own siblings, not the row of the index passed in.
    if (!up || up == m_root)
        return {};
    return createIndex(up->pos(), 0, up);
}

Qt::ItemFlags ManualUpdatesHistoryTreeModel::flags(const QModelIndex& index) const
{
    return index.isValid() ? QAbstractItemModel::flags(index) : Qt::NoItemFlags;
}

QVariant ManualUpdatesHistoryTreeModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || !m_roles.contains(role))
        return {};
    const ManualUpdatesHistoryTreeNode* node = getNode(index);
    const QByteArray name = m_roles.value(role);
    // Null for cell and slave rows, which therefore get false for muRole, an empty string for
    // editTimeRole and an empty QVariant for showRole.
    const MU::MasterObject* master = node->cellName().empty() ? node->masterObject() : nullptr;
    if (name == "nameRole") {
        if (!node->cellName().empty())
            return node->cellName() == userChartName() ? tr("User objects") : QString::fromStdWString(node->cellName());
        if (master)
            return QString::fromStdWString(master->name);
        if (node->slaveObject())
            return QString::fromStdWString(node->slaveObject()->name);
        return {};
    }
    if (name == "muRole")
        return master && master->updateState != 5;
    if (name == "editTimeRole") {
        // States outside 0 to 4 have no edit text. Within the range, 0 reads as added, 1 as
        // deleted, and 2, 3 and 4 all as changed.
        if (!master || master->updateState < 0 || master->updateState > 4)
            return QString();
        const QString word = master->updateState == 0   ? tr("Added")
                             : master->updateState == 1 ? tr("Deleted")
                                                        : tr("Changed");
        // editTime counts milliseconds since the epoch and is shown in the local time zone.
        return word + QStringLiteral(": ") +
               QDateTime::fromMSecsSinceEpoch(master->editTime).toLocalTime().toString("dd.MM.yyyy hh:mm:ss");
    }
    if (name == "showRole")
        return master ? QVariant(master->visible) : QVariant();
    return {};
}

ManualUpdatesHistoryTreeNode* ManualUpdatesHistoryTreeModel::getNode(const QModelIndex& index) const
{
    // Falling back to the root lets rowCount, index and insertNode treat an invalid index as the
    // top level. getNodeByIndex returns null instead, for callers that need a real row.
    if (index.isValid())
        if (auto* node = static_cast<ManualUpdatesHistoryTreeNode*>(index.internalPointer()))
            return node;
    return m_root;
}

ManualUpdatesHistoryTreeNode* ManualUpdatesHistoryTreeModel::getNodeByIndex(const QModelIndex& index) const
{
    return index.isValid() ? static_cast<ManualUpdatesHistoryTreeNode*>(index.internalPointer()) : nullptr;
}

QModelIndex ManualUpdatesHistoryTreeModel::getIndexByNode(ManualUpdatesHistoryTreeNode* node) const
{
    if (!node || node == m_root)
        return {};
    QList<int> positions;
    // Walks up from the node and prepends each place, so the list reads from the top down. The
    // third slave of the second object in the first cell gives 0, 1, 2, and the loop below
    // descends through index in that order.
    for (ManualUpdatesHistoryTreeNode* n = node; n && n != m_root; n = n->parentNode())
        positions.prepend(n->pos());
    QModelIndex index;
    for (int pos : positions)
        index = this->index(pos, 0, index);
    return index;
}

QModelIndex ManualUpdatesHistoryTreeModel::getIndexByName(const QString& name) const
{
    // Compared with the stored cell name, not the text shown: the user chart is found by its
    // dataset name, not by the translated "User objects".
    const std::wstring wanted = name.toStdWString();
    for (int row = 0; row < m_root->count(); ++row)
        if (m_root->childNode(row)->cellName() == wanted)
            return index(row, 0);
    return {};
}

ManualUpdatesHistoryTreeNode* ManualUpdatesHistoryTreeModel::getNodeByRow(int row) const
{
    return m_root->childNode(row);
}

bool ManualUpdatesHistoryTreeModel::insertNode(ManualUpdatesHistoryTreeNode* node, const QModelIndex& parent, int pos)
{
    ManualUpdatesHistoryTreeNode* up = getNode(parent);
    // A position equal to the count is refused here, although the node's own insertNode accepts
    // it. To append, pass a negative position.
    if (!node || pos >= up->count())
        return false;
    // The views must be told the real row before the insertion, so a negative position is resolved
    // first: with 3 children, -1 becomes row 3.
    const int row = pos < 0 ? up->count() : pos;
    beginInsertRows(parent, row, row);
    // Makes the parent node the owner, so the new node is deleted along with it.
    node->setParent(up);
    const bool inserted = up->insertNode(node, row);
    endInsertRows();
    return inserted;
}

bool ManualUpdatesHistoryTreeModel::removeNode(const QModelIndex& parent, int pos)
{
    ManualUpdatesHistoryTreeNode* up = getNode(parent);
    // The default position of -1 is refused here, so a caller has to name the row. The check also
    // comes before beginRemoveRows, which must not announce a row that does not exist.
    if (pos < 0 || pos >= up->count())
        return false;
    beginRemoveRows(parent, pos, pos);
    const bool removed = up->removeNode(pos);
    endRemoveRows();
    return removed;
}

bool ManualUpdatesHistoryTreeModel::rootIsParent(const QModelIndex& index) const
{
    const ManualUpdatesHistoryTreeNode* node = getNodeByIndex(index);
    return node && node->parentNode() == m_root;
}

int ManualUpdatesHistoryTreeModel::nodeType(const QModelIndex& index) const
{
    const ManualUpdatesHistoryTreeNode* node = getNodeByIndex(index);
    if (!node)
        return -1;
    // The cell name is tested first, as in data, so a node that has one counts as a cell whatever
    // else it holds.
    if (!node->cellName().empty())
        return 0;
    if (node->masterObject())
        return 1;
    if (node->slaveObject())
        return 2;
    return -1;
}

MU::MasterObject* ManualUpdatesHistoryTreeModel::objectOf(const QModelIndex& index) const
{
    // The pointer leads into m_objects and is good only until the next list is swapped in, so it
    // must not be kept across a return to the event loop.
    return nodeType(index) == 1 ? getNodeByIndex(index)->masterObject() : nullptr;
}

bool ManualUpdatesHistoryTreeModel::prepareData(quint64 start, quint64 end)
{
    return rebuild(start, end, nullptr);
}

bool ManualUpdatesHistoryTreeModel::rebuild(quint64 start, quint64 end, std::vector<MU::MasterObject>* replacement)
{
    // Everything up to endResetModel belongs to one reset: the views drop their indexes, which
    // hold node addresses, before those nodes are deleted.
    beginResetModel();
    m_root->clear();
    // The nodes pointed into the old list: it is replaced only once they are gone.
    if (replacement)
        m_objects.swap(*replacement);
    // The map sorts the cells by name, and the pointers stay valid because m_objects is not
    // resized while the tree stands. Within a cell the objects keep their order in the list.
    std::map<std::wstring, std::vector<MU::MasterObject*>> groups;
    bool complete = true;
    for (MU::MasterObject& object : m_objects) {
        const auto edited = static_cast<quint64>(object.editTime);
        // Both ends are inclusive and in milliseconds since the epoch. With 1000 and 2000, an edit
        // at 2000 stays and one at 2001 goes; with 1000 and 0 there is no time limit at all.
        if (start != 0 && end != 0 && (edited < start || edited > end))
            continue;
        // Matches any part of the name and respects case, so "buoy" does not find "Buoy". An empty
        // filter lets every name through.
        if (!m_filter.isEmpty() && !QString::fromStdWString(object.name).contains(m_filter, Qt::CaseSensitive))
            continue;
        std::wstring cell;
        if (!object.cell || !object.cell->getName(cell)) {
            // One unreadable cell leaves that object out, not the whole history.
            LOG_E << "object " << object.id << " without a readable cell left out of the history";
            // Only objects that passed both filters get this far, so a filtered-out object does
            // not make the result false.
            complete = false;
            continue;
        }
        groups[cell].push_back(&object);
    }
    std::vector<std::wstring> names;
    for (const auto& group : groups)
        names.push_back(group.first);
    const auto userChart = std::find(names.begin(), names.end(), userChartName());
    // Moves the user chart to the front and keeps the others sorted: A, B, user, C becomes user,
    // A, B, C.
    if (userChart != names.end())
        std::rotate(names.begin(), userChart, userChart + 1);
    for (const std::wstring& name : names) {
        auto* top = new ManualUpdatesHistoryTreeNode(m_root);
        top->setCellName(name);
        for (MU::MasterObject* object : groups[name]) {
            auto* objectNode = new ManualUpdatesHistoryTreeNode(top);
            objectNode->setMasterObject(object);
            // By reference, because the node keeps the slave's address. A copy would be gone at
            // the end of the loop step.
            for (MU::SlaveObject& slave : object->slaves) {
                auto* slaveNode = new ManualUpdatesHistoryTreeNode(objectNode);
                slaveNode->setSlaveObject(&slave);
                objectNode->insertNode(slaveNode, -1);
            }
            top->insertNode(objectNode, -1);
        }
        m_root->insertNode(top, -1);
    }
    endResetModel();
    // Sent after endResetModel, so listeners that query the model find the new rows.
    emit modelReseted();
    return complete;
}

bool ManualUpdatesHistoryTreeModel::getEarlierAndLatestObjectsTime(quint64& earliest, quint64& latest) const
{
    qint64 first = 0, last = 0;
    // Covers the whole list, including objects the filters hide. With an empty list the two
    // outputs are left untouched.
    if (!editTimeRange(m_objects, first, last))
        return false;
    earliest = static_cast<quint64>(first);
    latest = static_cast<quint64>(last);
    return true;
}

void ManualUpdatesHistoryTreeModel::reset()
{
    // Empties the tree but keeps m_objects, so a later prepareData can bring the rows back without
    // a load.
    clearHighlight();
    beginResetModel();
    m_root->clear();
    endResetModel();
    emit modelReseted();
}

void ManualUpdatesHistoryTreeModel::refresh()
{
    clearHighlight();
    emit refreshStart();
    // Drops finished loads so the list does not grow with each refresh. Those still running stay,
    // because waitForLoads has to wait for them.
    m_loads.erase(std::remove_if(m_loads.begin(), m_loads.end(), poolTaskDone<NoResult>), m_loads.end());
    m_loads.append(runOnPool(*QThreadPool::globalInstance(), [this] { load(); }));
}

void ManualUpdatesHistoryTreeModel::load()
{
    // Declared here and passed to the lookup so that it outlives the calls made on the manager
    // below.
    std::shared_ptr<ISdkManager> sdk;
    IUserObjectsManager* manager = userObjectsManager(sdk, lookup::quiet, "ManualUpdateManager is nullptr");
    if (!manager)
        return;
    std::vector<MU::MasterObject> loaded;
    {
        // Held across both reads, so that two loads do not mix their engine calls. The swap uses
        // m_loadedMutex instead, so the GUI thread does not wait for the engine.
        std::lock_guard<std::mutex> lock(m_loadMutex);
        if (!manager->getManualUpdateObjects(loaded)) {
            // Discards anything a failed read left behind. The user chart is still read, so a
            // failure of one source does not cost the other.
            loaded.clear();
            LOG_E << "Failed to get MU history";
        }
        std::vector<MU::MasterObject> userChart;
        if (manager->getUserChartObjects(userChart))
            std::move(userChart.begin(), userChart.end(), std::back_inserter(loaded));
        else
            LOG_E << "Failed to get user chart history";
    }
    // With nothing loaded, both ends are the current time, so refreshEnd still carries valid
    // dates.
    QDateTime earliest = QDateTime::currentDateTimeUtc();
    QDateTime latest = earliest;
    qint64 first = 0, last = 0;
    if (editTimeRange(loaded, first, last)) {
        earliest = QDateTime::fromMSecsSinceEpoch(first);
        latest = QDateTime::fromMSecsSinceEpoch(last);
    }
    {
        // The tree points into the model's own list: the GUI thread swaps this one in.
        std::lock_guard<std::mutex> lock(m_loadedMutex);
        m_loaded = std::move(loaded);
    }
    // Every listener hears the end on the model's thread, after the list is there to swap in.
    postTo(this, [this, earliest, latest] { emit refreshEnd(earliest, latest); });
}

void ManualUpdatesHistoryTreeModel::setTimeFilter(qulonglong start, qulonglong end)
{
    // Rebuilds from m_objects without asking the engine. The range is not stored: the rebuild
    // after a refresh passes 0, 0 and shows all times again.
    prepareData(start, end);
}

void ManualUpdatesHistoryTreeModel::setFilter(const QString& filter)
{
    if (filter == m_filter)
        return;
    m_filter = filter;
    emit filterChanged(m_filter);
    // The name filter is stored, so the rebuild at the end of this load applies it. Until then the
    // old rows stay.
    refresh();
}

bool ManualUpdatesHistoryTreeModel::setObjects(const std::vector<MU::MasterObject>& objects)
{
    {
        // A load's list still waiting would replace the picked objects.
        std::lock_guard<std::mutex> lock(m_loadedMutex);
        m_loaded.reset();
    }
    // rebuild swaps its replacement rather than copying it, so it needs a list it may alter. The
    // swap leaves the old objects in this copy, and they are freed on return, when no node points
    // at them any more.
    std::vector<MU::MasterObject> copy = objects;
    return rebuild(0, 0, &copy);
}

bool ManualUpdatesHistoryTreeModel::activateStatePickToObjectsFromChart()
{
    IChartToolStates* window = mainWindowToolStates("gui is nullptr", "state machine is nullptr");
    if (!window)
        return false;
    window->activateToolState(13);
    return true;
}

bool ManualUpdatesHistoryTreeModel::deactivateStatePickToObjectsFromChart()
{
    IChartToolStates* window = mainWindowToolStates("gui is nullptr", "window is nullptr");
    if (!window)
        return false;
    window->deactivateToolState();
    return true;
}

QString ManualUpdatesHistoryTreeModel::getObjectNameByIndex(const QModelIndex& index) const
{
    const MU::MasterObject* object = objectOf(index);
    return object ? QString::fromStdWString(object->name) : QString();
}

bool ManualUpdatesHistoryTreeModel::getObjectDeleted(const QModelIndex& index) const
{
    const MU::MasterObject* object = objectOf(index);
    // True also for cell rows, slave rows and invalid indexes, so false means an existing object
    // that is not in state 1.
    return !object || object->updateState == 1;
}

bool ManualUpdatesHistoryTreeModel::switchObjectVisibility(const QModelIndex& index)
{
    MU::MasterObject* object = objectOf(index);
    if (!object)
        return false;
    std::shared_ptr<ISdkManager> sdk;
    IUserObjectsManager* manager = userObjectsManager(sdk, lookup::quiet, "ManualUpdateManager is nullptr");
    if (!manager)
        return false;
    if (!manager->setFeatureVisibility(*object, !object->visible)) {
        LOG_E << "Failed set feature visibility";
        return false;
    }
    // Reads the objects back from the engine, so the row's new state comes from there and appears
    // when the load ends.
    refresh();
    emit modelReseted();
    return true;
}

bool ManualUpdatesHistoryTreeModel::locateSceneToObject(const QModelIndex& index)
{
    const MU::MasterObject* object = objectOf(index);
    if (!object || object->geometry.points.empty())
        return false;
    if (ISDKScene* scene = engineSceneOf(QStringLiteral("main"),
                                         {"gui is nullptr", "main scene is nullptr", "sdk scene is nullptr"})) {
        const QGeoCoordinate& first = object->geometry.points.front();
        // Rebuilt from latitude and longitude alone, which drops any altitude the point carries.
        scene->setCenter(QGeoCoordinate(first.latitude(), first.longitude()));
    }
    // Centring highlights nothing.
    return false;
}

bool ManualUpdatesHistoryTreeModel::removeObject(const QModelIndex& index)
{
    MU::MasterObject* object = objectOf(index);
    if (!object)
        return false;
    std::shared_ptr<ISdkManager> sdk;
    IUserObjectsManager* manager = userObjectsManager(sdk, lookup::quiet, "ManualUpdateManager is nullptr");
    if (!manager)
        return false;
    std::wstring dataset;
    // Read before anything is deleted, because the dataset name decides which of the two engine
    // calls applies. Without it nothing is deleted.
    if (!object->cell || !object->cell->getDatasetName(dataset))
        return false;
    const bool deleted = dataset == userChartName() ? manager->deleteUserChartFeature(*object)
                                                    : manager->deleteManualUpdateFeature(*object);
    if (!deleted) {
        LOG_E << "Failed to delete feature";
        return false;
    }
    ManualUpdatesHistoryTreeNode* node = getNodeByIndex(index);
    if (!node) {
        // From here on the engine has already deleted the object, so the result stays true even
        // when the row cannot be taken out of the tree.
        LOG_E << "node is nullptr";
        return true;
    }
    // Only this row is removed, without a reload, so the rest of the tree keeps its state. The
    // cell's row stays even when its last object goes. The index and the node must not be used
    // afterwards.
    if (!removeNode(index.parent(), node->pos()))
        LOG_E << "failed to remove node";
    return true;
}

bool ManualUpdatesHistoryTreeModel::editObject(const QModelIndex& index)
{
    // Only object rows can be edited; cell and slave rows give null here and return false.
    const MU::MasterObject* object = objectOf(index);
    if (!object)
        return false;
    ManualUpdatesObjectEditorModel* editor = manualUpdatesEditor();
    if (!editor)
        return false;
    editor->setEditingObject(*object);
    return true;
}

bool ManualUpdatesHistoryTreeModel::clearHighlight()
{
    ISDKScene* scene = engineSceneOf(QStringLiteral("main"), {"gui nullptr", "scene nullptr", "sdkScene nullptr"});
    // False when there is no scene, as well as when the scene reports failure. refresh and reset
    // ignore the result, so a missing scene does not stop them.
    return scene && scene->clearObjectHighlight();
}

}  // namespace korvel::ecs::gui

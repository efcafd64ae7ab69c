/*
 * Holds the state of one chart scene in memory: the view, portrayal and scene parameters, display
 * groups, layers, and the routes, targets and marks laid over the chart. Setters change it under
 * one recursive mutex, many of them also write to the call journal, and most then tell the change
 * listener whether the view or only the content changed. Drawing takes its input from snapshot(),
 * which gathers the state into one value. Display-group trees come from JSON or, on first need,
 * from the chart data, and the lookup tables point into them, so replacing the trees means
 * rebuilding the tables. Calls can be made to fail by operation name.
 */
#include "FakeSDKScene.h"

#include "UserObjectsLayer.h"

#include "LogbookMarksPainter.h"

#include <algorithm>
#include <cmath>

#include <GeographicLib/Math.hpp>

#include "FakeLayers.h"
#include "GroundingSearch.h"
#include "FakeTargets.h"
#include "FakeUserObjects.h"
#include "EngineFiles.h"
#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace sim {

namespace {

using Lock = std::lock_guard<std::recursive_mutex>;

// The past track without a length parameter, and the least time between two points drawn.
constexpr double kDefaultPastTrackSeconds = 3 * 3600.0;
// In milliseconds, while the track length is in seconds: the default three hours are 10800 s, or
// 2160 steps of 5 s.
constexpr qint64 kPastTrackStepMs = 5000;

// Reads one group and, by recursion, all groups below it. The first bad group stops the whole
// parse with its reason in error, and group may then be half filled, so callers must drop it on
// false.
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
    // A missing or non-boolean "visible" counts as true, so a group starts hidden only when the
    // JSON says false.
    group.visible = object.value(QStringLiteral("visible")).toBool(true);
    const QJsonValue children = object.value(QStringLiteral("children"));
    // Leaving out "children" is allowed and means a leaf, because toArray() on an undefined value
    // gives an empty list. Anything present that is not a list is an error.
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

// Expects an object with a "trees" list. A document that is valid JSON but not an object ends in
// "no list of trees", since object() is then empty. Trees read before a failure stay in the
// output, so it counts only on true.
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
        // The tree's groups are wrapped in a made-up root group carrying the tree's name, so
        // parseGroup does all the checking. It also rejects an empty tree name, which the test
        // above lets through. Without "groups" the insert adds no key and the tree is simply
        // empty.
        QJsonObject root;
        root.insert(QStringLiteral("name"), name);
        root.insert(QStringLiteral("children"), object.value(QStringLiteral("groups")));
        if (!parseGroup(root, tree.root, error))
            return false;
        trees.push_back(std::move(tree));
    }
    return true;
}

// N of a group named "viewing_group.N"; -1 for other names.
int viewingGroupNumber(const std::wstring& name)
{
    static const std::wstring kPrefix = L"viewing_group.";
    if (name.compare(0, kPrefix.size(), kPrefix) != 0)
        return -1;
    bool ok = false;
    // "viewing_group.12010" gives 12010, while "viewing_group." or "viewing_group.x" fails the
    // conversion and gives -1.
    const int number = QString::fromStdWString(name.substr(kPrefix.size())).toInt(&ok);
    return ok ? number : -1;
}

// The range is half open: 10000 and 19999 belong to the base, 20000 does not. The -1 of an
// ordinary name falls outside, so such groups can be hidden.
bool isDisplayBase(int viewingGroup)
{
    return viewingGroup >= 10000 && viewingGroup < 20000;
}

// Searches depth first and returns the first match. The starting group itself is not compared, so
// a tree's root name is not found as a group; indexGroups leaves the root out in the same way.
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

// The new value is stored before touched(), because that call fires the change callback and a
// listener reading the layer from it must find the new state.
bool FakeLayer::setVisible(bool visible)
{
    ++m_setVisibleCalls;
    m_visible = visible;
    touched("ILayer::setVisible", {visible});
    return true;
}

std::thread::id FakeLayer::lastThread() const
{
    std::lock_guard<std::mutex> lock(m_threadMutex);
    return m_lastThread;
}

// Common tail of a layer call: counts it, notes the calling thread, journals it with the layer id
// put before the arguments, and last fires the change callback. The callback is empty until a
// scene adopts the layer.
void FakeLayer::touched(const char* operation, QVariantList args)
{
    ++m_calls;
    {
        // Held only for the thread id, so neither the journal nor the callback runs under this
        // lock and a listener may call lastThread().
        std::lock_guard<std::mutex> lock(m_threadMutex);
        m_lastThread = std::this_thread::get_id();
    }
    args.prepend(m_id);
    m_journal.record(QString::fromLatin1(operation), args);
    if (m_changed)
        m_changed();
}

// The user objects layer reports changes through a bare pointer to this scene, yet snapshots share
// ownership of it and can outlive the scene. That is why the destructor has to detach it.
FakeSDKScene::FakeSDKScene() : m_userObjectsLayer(std::make_shared<UserObjectsLayer>([this] { contentChanged(); })) {}

FakeSDKScene::~FakeSDKScene()
{
    m_userObjectsLayer->detach();  // a frame may still hold the layer
}

ILayer* FakeSDKScene::getLayer(int layerId)
{
    if (failing("getLayer"))
        return nullptr;
    return layer(layerId);
}

bool FakeSDKScene::setPortrayalParameter(int id, const QVariant& value)
{
    if (failing("setPortrayalParameter"))
        return false;
    {
        Lock lock(m_mutex);
        // m_portrayal is the list of calls in order, m_lastPortrayal the value now in force for
        // each id. Drawing reads the map, so it does not depend on how much of the list is kept.
        makeRoom(m_portrayal, CallJournal::kCapacity);
        m_portrayal.emplace_back(id, value);
        m_lastPortrayal[id] = value;
    }
    m_journal.record(QStringLiteral("ISDKScene::setPortrayalParameter"), {id, value});
    notify(ContentChanged);
    return true;
}

// Answers false, leaving value untouched, both for an id that was never stored and for one marked
// unreadable.
bool FakeSDKScene::getSceneParameter(int id, QVariant& value)
{
    Lock lock(m_mutex);
    const auto it = m_sceneParameters.find(id);
    if (it == m_sceneParameters.end() || m_unreadableSceneParameters.count(id))
        return false;
    value = it->second;
    return true;
}

// A result configured for the id decides the answer. A refused value is journalled but neither
// stored nor announced, so the scene keeps the old one.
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
    if (result)
        notify(ContentChanged);
    return result;
}

// Hands out a copy, so a caller's edits do not reach the scene; groups are switched through
// setDisplayGroupVisible.
bool FakeSDKScene::getDisplayGroupsTrees(std::vector<DisplayGroupsTree>& trees)
{
    Lock lock(m_mutex);
    if (m_treesFail)
        return false;
    ensureTrees();
    trees = m_trees;
    return true;
}

// Switches every group of that name in all trees, since one name can occur more than once. Hiding
// "viewing_group.12010" is refused as display base, while showing it is accepted. The call is
// journalled even when refused or when the name is unknown.
bool FakeSDKScene::setDisplayGroupVisible(const std::wstring& name, bool visible)
{
    bool found = false;
    {
        Lock lock(m_mutex);
        ensureTrees();
        const auto named = m_groupsByName.find(name);
        // The display base stays on the chart.
        found = named != m_groupsByName.end() && (visible || !isDisplayBase(viewingGroupNumber(name)));
        if (found) {
            for (DisplayGroup* group : named->second)
                group->visible = visible;
            // Only this group's number can have changed, so one entry is worked out again instead
            // of the whole set. A name without a number passes -1, which is not in the index and
            // does nothing.
            updateHiddenViewingGroup(viewingGroupNumber(name));
        }
    }
    m_journal.record(QStringLiteral("ISDKScene::setDisplayGroupVisible"), {QString::fromStdWString(name), visible});
    if (found)
        notify(ContentChanged);
    return found;
}

// Returns the layer already there, or creates a plain one if the slot is missing or empty. The
// scene keeps ownership, so the pointer is good only until removeLayer or setLayer touches that
// id.
FakeLayer* FakeSDKScene::addLayer(int layerId)
{
    Lock lock(m_mutex);
    std::unique_ptr<FakeLayer>& slot = m_layers[layerId];
    if (!slot) {
        slot = std::make_unique<FakeLayer>(layerId, m_journal);
        adopt(slot.get());
    }
    return slot.get();
}

void FakeSDKScene::adopt(FakeLayer* layer)
{
    // A layer's new content is drawn at the next frame, as the engine's layers are.
    if (layer)
        layer->m_changed = [this] { notify(ContentChanged); };
    // The edit layer can ask the scene for the corners of the one framed cell. The function is set
    // under the layer's own mutex because the layer may already be in use on another thread. A
    // null layer fails the cast and is skipped.
    if (auto* edit = dynamic_cast<FakeGeometryEditLayer*>(layer)) {
        std::lock_guard<std::mutex> layerLock(edit->mutex);
        edit->m_framedBoundary = [this] { return framedCellBoundary(); };
    }
}

// Destroys whatever layer held the id before. The new layer is adopted before it goes into the
// map, so it can already report changes when others find it.
void FakeSDKScene::setLayer(int layerId, std::unique_ptr<FakeLayer> layer)
{
    Lock lock(m_mutex);
    adopt(layer.get());
    m_layers[layerId] = std::move(layer);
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
    const auto it = m_lastPortrayal.find(id);
    if (it == m_lastPortrayal.end())
        return std::nullopt;
    return it->second;
}

// Fixes the answer of later setSceneParameter calls for this id. A value already stored stays as
// it is.
void FakeSDKScene::setSceneParameterResult(int id, bool result)
{
    Lock lock(m_mutex);
    m_sceneParameterResults[id] = result;
}

// Puts a value in place without journal entry, notification or the configured result, as a
// starting state rather than a call.
void FakeSDKScene::setStoredSceneParameter(int id, const QVariant& value)
{
    Lock lock(m_mutex);
    m_sceneParameters[id] = value;
}

// Affects getSceneParameter only: the value stays stored, and both sceneParameter() and snapshot()
// still see it.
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

// Stops at the first failure, reading or parsing, and leaves the current trees as they were. error
// may be null when the reason is not wanted.
bool FakeSDKScene::loadDisplayGroupsTrees(const QString& path, QString* error)
{
    QByteArray bytes;
    QString why;
    if (!readEngineFile(path, bytes, why)) {
        if (error)
            *error = why;
        return false;
    }
    return loadDisplayGroupsTreesJson(bytes, error);
}

// Parses into a local list and installs it only when complete, so bad JSON cannot leave the scene
// with half a set of trees.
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

// Trees given here are marked as not taken from chart data, so a later setChartStore leaves them
// alone. The change listener is not called.
void FakeSDKScene::setDisplayGroupsTrees(std::vector<DisplayGroupsTree> trees)
{
    Lock lock(m_mutex);
    m_trees = std::move(trees);
    m_treesSet = true;
    m_treesOfData = false;
    updateHiddenViewingGroups();
}

void FakeSDKScene::setDisplayGroupsTreesFail(bool fail)
{
    Lock lock(m_mutex);
    m_treesFail = fail;
}

// Answers nothing for an unknown name. Where several groups share the name, the first in tree
// order speaks for all; setDisplayGroupVisible keeps them alike, but loaded trees may differ.
std::optional<bool> FakeSDKScene::displayGroupVisible(const QString& name) const
{
    Lock lock(m_mutex);
    const std::wstring wanted = name.toStdWString();
    if (m_treesSet) {
        const auto named = m_groupsByName.find(wanted);
        if (named == m_groupsByName.end())
            return std::nullopt;
        return named->second.front()->visible;
    }
    // This method is const and cannot load the trees into the scene, so before first use it looks
    // in the chart data's own trees, which no switch has changed yet.
    const auto store = chartStore();
    const std::vector<DisplayGroupsTree> ofData =
        store ? store->displayGroupsTrees() : std::vector<DisplayGroupsTree>();
    for (const DisplayGroupsTree& tree : m_treesSet ? m_trees : ofData) {
        if (const DisplayGroup* group = findIn(tree.root, wanted))
            return group->visible;
    }
    return std::nullopt;
}

namespace {

// Stores pointers to the groups inside the trees. Adding, removing or replacing groups afterwards
// invalidates them, and updateHiddenViewingGroups() must run again before the tables are used.
void indexGroups(DisplayGroup& group, std::unordered_map<std::wstring, std::vector<DisplayGroup*>>& byName,
                 std::unordered_map<int, std::vector<DisplayGroup*>>& byViewingGroup)
{
    for (DisplayGroup& child : group.children) {
        byName[child.name].push_back(&child);
        const int number = viewingGroupNumber(child.name);
        if (number >= 0)
            byViewingGroup[number].push_back(&child);
        indexGroups(child, byName, byViewingGroup);
    }
}

const QVariant* valueOf(const std::map<int, QVariant>& values, int id)
{
    const auto it = values.find(id);
    return it == values.end() ? nullptr : &it->second;
}

// Gives nothing for an id that is not set, a value that does not convert, and NaN or infinity
// alike. Callers add value_or() and so fall back to their default in each of these cases.
std::optional<double> toNumber(const std::map<int, QVariant>& values, int id)
{
    const QVariant* value = valueOf(values, id);
    if (!value)
        return std::nullopt;
    bool ok = false;
    const double d = value->toDouble(&ok);
    return ok && std::isfinite(d) ? std::optional<double>(d) : std::nullopt;
}

// Turns raw portrayal parameters into target display settings. Ids that were never set keep the
// defaults of TargetPortrayal. Both snapshot() and getObjectsInRect() use it, so picking follows
// the same settings as drawing.
TargetPortrayal targetPortrayalOf(const std::map<int, QVariant>& pp)
{
    TargetPortrayal tp;
    tp.vectorSeconds = toNumber(pp, PP_AisVectorLength).value_or(tp.vectorSeconds);
    const std::pair<int, bool*> shownKinds[] = {
        {PP_AisSleepingTargets, &tp.sleeping}, {PP_AisClassATargets, &tp.classA},
        {PP_AisClassBTargets, &tp.classB},     {PP_AisBaseStations, &tp.baseStations},
        {PP_AisSarAircraft, &tp.sarAircraft},  {PP_AisSart, &tp.sarts},
        {PP_AisRealAtons, &tp.realAtons},      {PP_AisVirtualAtons, &tp.virtualAtons}};
    for (const auto& [id, flag] : shownKinds) {
        if (const QVariant* value = valueOf(pp, id))
            *flag = value->toBool();
    }
    return tp;
}

}  // namespace

// Takes the scene mutex itself and is also called with it already held, as in getCenter(). This
// works only because the mutex is recursive.
bool FakeSDKScene::failing(const char* operation) const
{
    Lock lock(m_mutex);
    return m_failing.count(QString::fromLatin1(operation)) > 0;
}

// Loads the trees once, from the chart data. Without a store the trees are empty but still count
// as loaded, and the "of data" mark lets setChartStore fill them later. The caller must hold the
// mutex, as for the two update functions below.
void FakeSDKScene::ensureTrees()
{
    if (m_treesSet)
        return;
    const auto store = chartStore();
    m_trees = store ? store->displayGroupsTrees() : std::vector<DisplayGroupsTree>();
    m_treesSet = true;
    m_treesOfData = true;
    updateHiddenViewingGroups();
}

// Rebuilds both lookup tables and then the hidden set. Needed after any replacement of m_trees,
// whose old groups the tables would otherwise still point to.
void FakeSDKScene::updateHiddenViewingGroups()
{
    m_groupsByName.clear();
    m_groupsByViewingGroup.clear();
    for (DisplayGroupsTree& tree : m_trees)
        indexGroups(tree.root, m_groupsByName, m_groupsByViewingGroup);
    m_hiddenViewingGroups.clear();
    for (const auto& [number, groups] : m_groupsByViewingGroup)
        updateHiddenViewingGroup(number);
}

void FakeSDKScene::updateHiddenViewingGroup(int number)
{
    const auto groups = m_groupsByViewingGroup.find(number);
    if (groups == m_groupsByViewingGroup.end())
        return;
    // One hidden group is enough to hide the number. If 23010 stands visible in one tree and
    // hidden in another, it goes into the hidden set.
    const bool hidden =
        std::any_of(groups->second.begin(), groups->second.end(), [](const DisplayGroup* g) { return !g->visible; });
    if (hidden)
        m_hiddenViewingGroups.insert(number);
    else
        m_hiddenViewingGroups.erase(number);
}

// The listener is copied and this function's lock released before the call, so it can call back
// into the scene or be replaced meanwhile. Callers should leave their own locked block first, or
// the listener runs under their lock.
void FakeSDKScene::notify(int change)
{
    std::function<void(int)> listener;
    {
        Lock lock(m_mutex);
        listener = m_listener;
    }
    if (listener)
        listener(change);
}

bool FakeSDKScene::getCenter(QGeoCoordinate& center)
{
    Lock lock(m_mutex);
    if (failing("getCenter"))
        return false;
    center = QGeoCoordinate(m_view.latitude, m_view.longitude);
    return true;
}

// The scripted "setCenter" failure is tested here only; setCenterLatLon called directly does not
// look at it.
bool FakeSDKScene::setCenter(const QGeoCoordinate& center)
{
    if (failing("setCenter") || !center.isValid())
        return false;
    return setCenterLatLon(center.latitude(), center.longitude());
}

bool FakeSDKScene::setCenterLatLon(double latitude, double longitude)
{
    if (!std::isfinite(latitude) || !std::isfinite(longitude) || std::abs(latitude) > 90.0)
        return false;
    // Brings the longitude into -180 to 180, so 190 becomes -170. Done before the comparison
    // below, so that the same place written differently counts as no change.
    longitude = GeographicLib::Math::AngNormalize(longitude);
    {
        Lock lock(m_mutex);
        // Setting the centre it already has succeeds without journal entry or notification, which
        // also keeps a listener that sets the centre back from looping. setScale and setRotation
        // do the same.
        if (latitude == m_view.latitude && longitude == m_view.longitude)
            return true;
        m_view.latitude = latitude;
        m_view.longitude = longitude;
    }
    m_journal.record(QStringLiteral("ISDKScene::setCenter"), {latitude, longitude});
    notify(ViewChanged);
    return true;
}

bool FakeSDKScene::getScale(double& denominator)
{
    Lock lock(m_mutex);
    if (failing("getScale"))
        return false;
    denominator = m_view.scale;
    return true;
}

bool FakeSDKScene::setScale(double denominator)
{
    if (failing("setScale") || !std::isfinite(denominator) || denominator <= 0.0)
        return false;
    {
        Lock lock(m_mutex);
        if (denominator == m_view.scale)
            return true;
        m_view.scale = denominator;
    }
    m_journal.record(QStringLiteral("ISDKScene::setScale"), {denominator});
    notify(ViewChanged);
    return true;
}

// Looks only at the centre of the view and at visible cells. With cells of 1:1000000 and 1:50000
// over the centre the answer is 50000, whatever the present scale. With no cell there it is false.
bool FakeSDKScene::getBestScale(double& denominator)
{
    if (failing("getBestScale"))
        return false;
    const auto store = chartStore();
    const SceneView v = view();
    if (!store)
        return false;
    // cellsByScale is coarsest first: the last covering cell is the best.
    for (auto it = store->cellsByScale().rbegin(); it != store->cellsByScale().rend(); ++it) {
        if ((*it)->visible && (*it)->contains(v.latitude, v.longitude)) {
            denominator = (*it)->compilationScale;
            return true;
        }
    }
    return false;
}

bool FakeSDKScene::setRotation(double degrees)
{
    if (failing("setRotation") || !std::isfinite(degrees))
        return false;
    // 270 is stored as -90, so asking for 270 while at -90 counts as no change, and getRotation()
    // returns the reduced angle rather than the one given.
    degrees = GeographicLib::Math::AngNormalize(degrees);
    {
        Lock lock(m_mutex);
        if (degrees == m_view.rotation)
            return true;
        m_view.rotation = degrees;
    }
    m_journal.record(QStringLiteral("ISDKScene::setRotation"), {degrees});
    notify(ViewChanged);
    return true;
}

double FakeSDKScene::getRotation() const
{
    Lock lock(m_mutex);
    return m_view.rotation;
}

// Zooms while keeping the geographic point under itemPixel in its place. A factor above 1 zooms
// in: factor 2 turns 1:50000 into 1:25000.
bool FakeSDKScene::zoomAt(double factor, const QPointF& itemPixel)
{
    if (failing("zoomAt") || !std::isfinite(factor) || factor <= 0.0 || !std::isfinite(itemPixel.x()) ||
        !std::isfinite(itemPixel.y()))
        return false;
    {
        Lock lock(m_mutex);
        // All steps work on a copy, so a pixel that cannot be converted leaves the scene's view
        // exactly as it was.
        SceneView v = m_view;
        QPointF fixed;
        if (!v.itemToGeo(itemPixel, fixed))
            return false;
        v.scale /= factor;
        // The true scale follows the centre latitude: a few rounds settle the centre.
        for (int round = 0; round < 4; ++round) {
            QPointF under;
            if (!v.itemToGeo(itemPixel, under))
                return false;
            // AngDiff gives fixed minus under by the short way round. With under at -179.9 and
            // fixed at 179.9 the centre moves by -0.2 degrees, not by 359.8.
            v.longitude =
                GeographicLib::Math::AngNormalize(v.longitude + GeographicLib::Math::AngDiff(under.x(), fixed.x()));
            // The centre moves by what the point is off: if 59.9 lies under the pixel and 60.0
            // should, it goes 0.1 north. It is held within 85 degrees, so near that limit the
            // point may not stay fixed.
            v.latitude = std::max(-85.0, std::min(85.0, v.latitude + (fixed.y() - under.y())));
        }
        m_view = v;
    }
    m_journal.record(QStringLiteral("ISDKScene::zoomAt"), {factor, itemPixel});
    notify(ViewChanged);
    return true;
}

// The view is copied under the lock and converted outside it, so one conversion works with one
// consistent view. Failure can be set for the whole call or for a single kind.
bool FakeSDKScene::convertPoint(int kind, const QPointF& in, QPointF& out)
{
    SceneView v;
    {
        Lock lock(m_mutex);
        if (failing("convertPoint") || m_failingKinds.count(kind))
            return false;
        v = m_view;
    }
    return v.convert(kind, in, out);
}

unsigned FakeSDKScene::getResolution() const
{
    Lock lock(m_mutex);
    return m_view.resolution;
}

bool FakeSDKScene::getOneNmInPixels(double& pixels)
{
    Lock lock(m_mutex);
    if (failing("getOneNmInPixels"))
        return false;
    // A nautical mile is 1852 m, so at 10 m per pixel this gives 185.2 pixels.
    pixels = 1852.0 / m_view.metresPerPixel();
    return true;
}

// Accepts types 0 to 17 and each only while its id is free, whether the slot was filled here, by
// addLayer or by setLayer. It is journalled but does not notify; the layer's own calls do that.
bool FakeSDKScene::addCustomLayer(int type)
{
    if (failing("addCustomLayer") || type < 0 || type > 17)
        return false;
    {
        Lock lock(m_mutex);
        if (m_layers.count(type))
            return false;
        m_customLayers.push_back(type);
        m_layers[type] = makeCustomLayer(type, m_journal);
        adopt(m_layers[type].get());
    }
    m_journal.record(QStringLiteral("ISDKScene::addCustomLayer"), {type});
    return true;
}

// Lists what lies in the rectangle, topmost first: edited points, markers, logbook marks, targets,
// then chart features from the best cell to the coarsest. The order matters to callers that take
// the first hit. Without a chart store it fails, even if marks or targets would match.
bool FakeSDKScene::getObjectsInRect(const QGeoCoordinate& corner1, const QGeoCoordinate& corner2,
                                    std::list<IChartObjectSP>& objects)
{
    if (failing("getObjectsInRect") || !corner1.isValid() || !corner2.isValid())
        return false;
    const auto store = chartStore();
    if (!store)
        return false;
    const QRectF rect = cornerBounds(corner1, corner2);
    // Points being edited lie over everything, then the user's markers.
    std::list<IChartObjectSP> found = editPointsIn(rect);
    if (const auto* markers = dynamic_cast<const FakeMarkersLayer*>(layer(CLT_Markers)))
        markers->objectsIn(rect, found);
    logbookMarksIn(*this, rect, found);
    // Targets lie over the chart: they come first.
    // Only the kinds the scene draws.
    std::shared_ptr<FakeTargets> targets;
    int types = 0;
    TargetPortrayal shown;
    {
        // Everything needed about targets is copied in one go, and the search runs after the lock
        // is released. The shared pointer keeps the targets alive until then.
        Lock lock(m_mutex);
        targets = m_targets.lock();
        types = m_targetTypes;
        shown = targetPortrayalOf(m_lastPortrayal);
    }
    if (targets) {
        for (auto& object : targets->objectsIn(rect, types, shown))
            found.push_back(std::move(object));
    }
    // The radio station's targets, as drawn: only while their layer shows.
    if (const auto* dsc = dynamic_cast<const FakeRuvantaTargetsLayer*>(layer(CLT_RuvantaTargets)))
        if (dsc->isVisible())
            dsc->objectsIn(rect, found);
    // Best chart first.
    for (auto it = store->cellsByScale().rbegin(); it != store->cellsByScale().rend(); ++it) {
        if (!(*it)->visible)
            continue;
        for (const auto& object : (*it)->features) {
            if (boundsTouch(object->geometry.bounds, rect))
                found.push_back(object);
        }
    }
    // The caller's list is replaced only on success; on false it keeps its old content.
    objects = std::move(found);
    return true;
}

// The result gets the view as it is now, and later moves of the scene do not reach that copy.
std::shared_ptr<ICellsInfo> FakeSDKScene::getCellsInfo()
{
    if (failing("getCellsInfo"))
        return nullptr;
    const auto store = chartStore();
    if (!store || store->cellsByScale().empty())
        return nullptr;
    return std::make_shared<FakeCellsInfo>(store, view());
}

// Returns the last value set for the id and answers false if none was, rather than offering a
// default.
bool FakeSDKScene::getPortrayalParameter(int id, QVariant& value)
{
    if (failing("getPortrayalParameter"))
        return false;
    const auto stored = portrayalParameter(id);
    if (!stored)
        return false;
    value = *stored;
    return true;
}

bool FakeSDKScene::getDisplayGroupVisible(const std::wstring& name, bool& visible)
{
    const auto stored = displayGroupVisible(QString::fromStdWString(name));
    if (!stored)
        return false;
    visible = *stored;
    return true;
}

// Null is refused; clearObjectHighlight is the way to remove a highlight. snapshot() passes on
// only objects of type FakeChartObject, so another kind is stored but not drawn.
bool FakeSDKScene::highlightObject(IChartObjectSP object)
{
    if (failing("highlightObject") || !object)
        return false;
    {
        Lock lock(m_mutex);
        m_highlighted = std::move(object);
    }
    m_journal.record(QStringLiteral("ISDKScene::highlightObject"), {});
    notify(ContentChanged);
    return true;
}

bool FakeSDKScene::clearObjectHighlight()
{
    if (failing("clearObjectHighlight"))
        return false;
    {
        Lock lock(m_mutex);
        m_highlighted.reset();
    }
    m_journal.record(QStringLiteral("ISDKScene::clearObjectHighlight"), {});
    notify(ContentChanged);
    return true;
}

// Null results take the earlier ones off the scene. drawZone decides only whether the checked area
// is drawn as a zone.
void FakeSDKScene::showGroundingCheckResults(std::shared_ptr<IGroundingCheckResults> results, bool drawZone)
{
    {
        Lock lock(m_mutex);
        m_grounding = std::move(results);
        m_groundingZone = drawZone;
    }
    m_journal.record(QStringLiteral("ISDKScene::showGroundingCheckResults"), {drawZone});
    notify(ContentChanged);
}

void FakeSDKScene::refresh()
{
    {
        Lock lock(m_mutex);
        ++m_refreshCount;
    }
    m_journal.record(QStringLiteral("ISDKScene::refresh"), {});
    notify(ContentChanged);
}

void FakeSDKScene::setName(const QString& name)
{
    Lock lock(m_mutex);
    m_name = name;
}

QString FakeSDKScene::name() const
{
    Lock lock(m_mutex);
    return m_name;
}

void FakeSDKScene::setViewSize(double width, double height)
{
    {
        Lock lock(m_mutex);
        // std::max returns its first argument when the comparison fails, so a negative width and
        // NaN both become 0.
        m_view.width = std::max(0.0, width);
        m_view.height = std::max(0.0, height);
    }
    notify(ContentChanged);
}

void FakeSDKScene::setDevicePixelRatio(double ratio)
{
    // Written as a negated comparison so that NaN is turned away too, which "ratio <= 0.0" would
    // let through to the next test.
    if (!(ratio > 0.0) || !std::isfinite(ratio))
        return;
    Lock lock(m_mutex);
    m_view.devicePixelRatio = ratio;
}

SceneView FakeSDKScene::view() const
{
    Lock lock(m_mutex);
    return m_view;
}

// Installs the chart data and, where the display groups came from data, reads them afresh. All of
// it happens under one lock, so no other thread sees new data with old groups.
void FakeSDKScene::setChartStore(std::shared_ptr<const ChartStore> store)
{
    {
        Lock lock(m_mutex);
        m_store = std::move(store);
        m_storeSet = true;
        // Trees taken from the previous data follow the new data; a group keeps what it was
        // switched to, as the engine keeps the display across a chart installation.
        if (m_treesOfData) {
            // Visibility is remembered by name, since the groups themselves are about to be
            // destroyed. emplace keeps the first state met for a name that occurs twice.
            std::map<std::wstring, bool> shown;
            const std::function<void(const DisplayGroup&)> collect = [&](const DisplayGroup& group) {
                for (const DisplayGroup& child : group.children) {
                    shown.emplace(child.name, child.visible);
                    collect(child);
                }
            };
            for (const DisplayGroupsTree& tree : m_trees)
                collect(tree.root);
            // Clearing the flag makes ensureTrees load again, now from the store set above. Until
            // it has rebuilt the tables they point into the cleared trees and must not be used.
            m_treesSet = false;
            m_trees.clear();
            ensureTrees();
            // Names missing from the new data are dropped, and groups new in it keep the
            // visibility the data gives them.
            for (const auto& [name, visible] : shown) {
                const auto named = m_groupsByName.find(name);
                if (named != m_groupsByName.end())
                    for (DisplayGroup* group : named->second)
                        group->visible = visible;
            }
            // The flags were written directly through the pointers, so the hidden set worked out
            // in ensureTrees is out of date.
            updateHiddenViewingGroups();
        }
    }
    notify(ContentChanged);
}

// Once setChartStore has been called its store counts, even when null, which gives a scene without
// charts. Only before that does the shared store answer.
std::shared_ptr<const ChartStore> FakeSDKScene::chartStore() const
{
    {
        Lock lock(m_mutex);
        if (m_storeSet)
            return m_store;
    }
    return ChartStore::shared();
}

// Held weakly: the scene does not keep an own ship alive, and one that is gone is left out of the
// next snapshot.
void FakeSDKScene::setOwnShips(std::weak_ptr<FakeSdkOwnShip> ownShip, std::weak_ptr<FakeSdkOwnShip> second)
{
    {
        Lock lock(m_mutex);
        m_ownShip = std::move(ownShip);
        m_secondOwnShip = std::move(second);
    }
    notify(ContentChanged);
}

void FakeSDKScene::setShownRoutes(std::vector<std::shared_ptr<const Route>> routes)
{
    {
        Lock lock(m_mutex);
        m_routes = std::move(routes);
    }
    notify(ContentChanged);
}

// Each kind of target is one bit: with types 5, hiding bit 4 leaves 1, and showing bit 2 then
// gives 3. The targets pointer is replaced even when hiding.
void FakeSDKScene::showTargets(std::weak_ptr<FakeTargets> targets, int typeBit, bool shown)
{
    {
        Lock lock(m_mutex);
        m_targets = std::move(targets);
        m_targetTypes = shown ? (m_targetTypes | typeBit) : (m_targetTypes & ~typeBit);
    }
    notify(ContentChanged);
}

// Route and waypoint change under one lock, and snapshot() reads both under it, so a frame cannot
// pair a new route with the old waypoint.
void FakeSDKScene::setActiveVoyage(std::shared_ptr<const Route> route, int nextWaypoint)
{
    {
        Lock lock(m_mutex);
        m_voyage = std::move(route);
        m_voyageNext = nextWaypoint;
    }
    notify(ContentChanged);
}

void FakeSDKScene::setEditedRoute(std::shared_ptr<const Route> route, std::optional<QGeoCoordinate> highlight)
{
    {
        Lock lock(m_mutex);
        m_edited = std::move(route);
        m_editHighlight = highlight;
    }
    notify(ContentChanged);
}

void FakeSDKScene::setUpdateHighlight(std::vector<std::vector<QGeoCoordinate>> records)
{
    {
        Lock lock(m_mutex);
        m_updateHighlight = std::move(records);
    }
    notify(ContentChanged);
}

std::vector<std::vector<QGeoCoordinate>> FakeSDKScene::updateHighlight() const
{
    Lock lock(m_mutex);
    return m_updateHighlight;
}

// Collects what one frame needs. The scene's own fields are copied under the mutex; own ship,
// targets, grounding results and user objects are asked after its release, through shared pointers
// that keep them alive. The parts are therefore read one after another and not at a single
// instant.
SceneSnapshot FakeSDKScene::snapshot() const
{
    SceneSnapshot s;
    s.store = chartStore();
    std::shared_ptr<FakeSdkOwnShip> ownShip;
    QGeoCoordinate positionParameter;
    std::shared_ptr<IGroundingCheckResults> grounding;
    bool groundingZone = false;
    std::shared_ptr<FakeTargets> targets;
    int targetTypes = 0;
    double pastTrackSeconds = 0.0;
    {
        Lock lock(m_mutex);
        targets = m_targets.lock();
        targetTypes = m_targetTypes;
        s.view = m_view;
        grounding = m_grounding;
        groundingZone = m_groundingZone;
        const auto layer = m_layers.find(CLT_GroundingCheckGeometry);
        if (const auto* gc = layer == m_layers.end()
                                 ? nullptr
                                 : dynamic_cast<const FakeGroundingCheckGeometryLayer*>(layer->second.get())) {
            // The layer's mutex is taken inside the scene's, which also keeps the layer from being
            // removed while its points are copied. Geometry goes in as x = longitude, y =
            // latitude.
            std::lock_guard<std::mutex> layerLock(gc->mutex);
            for (const QGeoCoordinate& point : gc->sector)
                s.grounding.sector.emplace_back(point.longitude(), point.latitude());
            for (const QGeoCoordinate& point : gc->beams)
                s.grounding.beams.emplace_back(point.longitude(), point.latitude());
        }
        const auto palette = m_sceneParameters.find(SP_Palette);
        if (palette != m_sceneParameters.end())
            s.palette = palette->second.toInt();
        s.hiddenViewingGroups = m_hiddenViewingGroups;
        s.routes = m_routes;
        s.voyage = m_voyage;
        s.voyageNext = m_voyageNext;
        s.edited = m_edited;
        s.editHighlight = m_editHighlight;
        if (const auto track = m_layers.find(CLT_LogbookTrack); track != m_layers.end()) {
            if (const auto* layer = dynamic_cast<const FakeLogbookTrackLayer*>(track->second.get())) {
                std::lock_guard<std::mutex> held(layer->mutex);
                s.logbookTrack = layer->drawn;
                s.logbookTrackLabels = layer->timeLabels;
            }
        }
        ownShip = m_ownShip.lock();
        s.highlighted = std::dynamic_pointer_cast<const FakeChartObject>(m_highlighted);
        s.updateHighlight = m_updateHighlight;

        const std::map<int, QVariant>& pp = m_lastPortrayal;
        // value_or with the snapshot's own field keeps its default whenever the parameter is
        // missing or not a finite number.
        s.shallowContour = toNumber(pp, PP_ShallowContour).value_or(s.shallowContour);
        s.deepContour = toNumber(pp, PP_DeepContour).value_or(s.deepContour);
        s.safetyContour = toNumber(pp, PP_SafetyContour).value_or(s.safetyContour);
        s.safetyDepth = toNumber(pp, PP_SafetyDepth).value_or(s.safetyDepth);
        s.twoShades = toNumber(pp, PP_ColorMode).value_or(0) == 1;
        s.scaminFilter = toNumber(pp, PP_ScaminFilter).value_or(0) != 0;
        if (const QVariant* shown = valueOf(pp, PP_OwnShipShown))
            s.ownShipShown = shown->toBool();
        s.vectorSeconds = toNumber(pp, PP_OwnShipVectorLength).value_or(s.vectorSeconds);
        const QVariant* pastTrack = valueOf(pp, PP_OwnShipPastTrack);
        // Zero seconds stands for "track off" and skips the pastTrack call below. With the track
        // on but no usable length, three hours apply.
        pastTrackSeconds = pastTrack && pastTrack->toBool()
                               ? toNumber(pp, PP_OwnShipPastTrackLength).value_or(kDefaultPastTrackSeconds)
                               : 0.0;
        const QVariant* labels = valueOf(pp, PP_OwnShipTrackTimeLabels);
        s.pastTrackLabels = labels && labels->toBool();
        s.pastTrackLabelStep = toNumber(pp, PP_OwnShipTrackTimeLabelStep).value_or(s.pastTrackLabelStep);
        if (const QVariant* full = valueOf(pp, PP_PaperChartSymbols))
            s.simplifiedSymbols = !full->toBool();
        const QVariant* outline = valueOf(pp, PP_OwnShipTrueScaleOutline);
        s.trueScaleOutline = outline && outline->toBool();
        s.shipLength = toNumber(pp, PP_OwnShipLength).value_or(qQNaN());
        s.targetPortrayal = targetPortrayalOf(pp);
        if (const QVariant* position = valueOf(pp, PP_OwnShipPosition))
            positionParameter = position->value<QGeoCoordinate>();
        // The watch circle needs radius, longitude and latitude together. If one is missing,
        // neither centre nor radius is set, so no half-defined circle reaches the frame.
        const QVariant* watch = valueOf(pp, PP_AnchorWatchOn);
        if (watch && watch->toBool()) {
            const auto radius = toNumber(pp, PP_AnchorWatchRadius), lon = toNumber(pp, PP_AnchorWatchLongitude),
                       lat = toNumber(pp, PP_AnchorWatchLatitude);
            if (radius && lon && lat) {
                s.anchorCentre = QGeoCoordinate(*lat, *lon);
                s.anchorRadius = *radius;
            }
        }
    }
    // Asked without the scene mutex, so the scene's lock is not held while the own ship does its
    // work.
    if (ownShip) {
        s.ownShip = ownShip->snapshot();
        // A point every few seconds is as much as a frame can show of hours of track.
        if (pastTrackSeconds > 0.0)
            s.pastTrack = ownShip->pastTrack(pastTrackSeconds, kPastTrackStepMs);
    }
    if (const auto results = std::dynamic_pointer_cast<FakeGroundingCheckResults>(grounding)) {
        // The checked area is filled whenever there are results, while the zone is a copy of it
        // made only if drawing it was asked for.
        s.grounding.hazards = results->shownHazards();
        for (const QGeoCoordinate& point : results->zone())
            s.grounding.checked.emplace_back(point.longitude(), point.latitude());
        if (groundingZone)
            s.grounding.zone = s.grounding.checked;
    }
    if (targets && targetTypes)
        s.targets = targets->pictures(targetTypes);
    // Uses the store already in the snapshot rather than the current one, so the frames match the
    // cells drawn even if setChartStore has run in between.
    s.cellFrames = cellFrames(s.store);
    std::shared_ptr<const UserObjectStore> userObjects;
    {
        Lock lock(m_mutex);
        userObjects = m_userObjects.lock();
    }
    if (userObjects)
        s.userObjects = userObjects->pictures();
    s.userObjectsLayer = m_userObjectsLayer;
    snapshotToolLayers(*this, s);
    snapshotObservations(*this, s);
    snapshotDscLayer(*this, s);
    // The phase of whatever flashes (distress, an unacknowledged dangerous target).
    s.blinkOn = QDateTime::currentMSecsSinceEpoch() / kBlinkMs % 2 == 0;
    snapshotRendezvousLayer(*this, s);
    snapshotWaterpostsLayer(*this, s);
    // A valid position of the own ship wins. Without one the position given as a portrayal
    // parameter is used, which may itself be invalid if it was never set.
    s.ownShipPosition = s.ownShip.position.isValid() ? s.ownShip.position : positionParameter;
    return s;
}

// Gives the extents of the installed cells that the boundary layer shows. Cells are matched with
// isEqual rather than by pointer, and a shown cell that the store no longer has gets no frame.
std::vector<QRectF> FakeSDKScene::cellFrames(const std::shared_ptr<const ChartStore>& store) const
{
    std::vector<IChartCellSP> shown;
    {
        Lock lock(m_mutex);
        const auto it = m_layers.find(CLT_CellBoundary);
        const auto* layer =
            it == m_layers.end() ? nullptr : dynamic_cast<const FakeCellBoundaryLayer*>(it->second.get());
        if (layer) {
            // Only the list is copied under the two locks; the comparison with every cell of the
            // store runs without them.
            std::lock_guard<std::mutex> layerLock(layer->mutex);
            shown = layer->shown;
        }
    }
    std::vector<QRectF> frames;
    if (shown.empty() || !store)
        return frames;
    // The layer may hold cells of an earlier store: the frame is the installed cell's.
    for (const auto& cell : store->cellsByScale()) {
        if (std::any_of(shown.begin(), shown.end(), [&](const IChartCellSP& s) { return cell->isEqual(s); }))
            frames.push_back(cell->extent());
    }
    return frames;
}

// Returns the south-west and north-east corners of the framed cell. The answer is empty unless
// exactly one cell is shown, because with several there is no single boundary to give.
std::vector<QGeoCoordinate> FakeSDKScene::framedCellBoundary() const
{
    std::vector<IChartCellSP> shown;
    if (const auto* layer = dynamic_cast<const FakeCellBoundaryLayer*>(this->layer(CLT_CellBoundary))) {
        std::lock_guard<std::mutex> layerLock(layer->mutex);
        shown = layer->shown;
    }
    if (shown.size() != 1 || !shown.front())
        return {};
    double bounds[4] = {0, 0, 0, 0};
    // The order south, west, north, east is shared with bounds and with the index tests in the
    // loop below; a change here must be made in all three places.
    const int codes[4] = {CA_SouthLatitude, CA_WestLongitude, CA_NorthLatitude, CA_EastLongitude};
    const auto* fake = dynamic_cast<const FakeChartCell*>(shown.front().get());
    for (int i = 0; i < 4; ++i) {
        QVariant value;
        // The cell's attribute comes first, and the plain field of a FakeChartCell fills in when
        // it cannot be read. If neither is there the result is empty, so the initial zeros never
        // pass for a real bound.
        if (shown.front()->getAttributeValue(codes[i], value) && value.canConvert<double>())
            bounds[i] = value.toDouble();
        else if (fake)
            bounds[i] = i == 0 ? fake->south : i == 1 ? fake->west : i == 2 ? fake->north : fake->east;
        else
            return {};
    }
    // Bounds of {50, 3, 51, 4} give the corners 50 N 3 E and 51 N 4 E.
    return {QGeoCoordinate(bounds[0], bounds[1]), QGeoCoordinate(bounds[2], bounds[3])};
}

// Makes a chart object on the fly for each edited point in the rectangle, so that points can be
// picked like chart features. They are copies: changing one does not move the point in the edit
// layer.
std::list<IChartObjectSP> FakeSDKScene::editPointsIn(const QRectF& rect) const
{
    std::list<IChartObjectSP> found;
    const auto* edit = dynamic_cast<const FakeGeometryEditLayer*>(layer(CLT_GeometryEdit));
    if (!edit)
        return found;
    const std::vector<QGeoCoordinate> points = edit->getPoints();
    for (size_t i = 0; i < points.size(); ++i) {
        const QPointF lonLat(points[i].longitude(), points[i].latitude());
        // A point's rectangle has no size. QRectF::intersects() answers false for such a rectangle
        // and would lose the point if used here.
        if (!boundsTouch(QRectF(lonLat, QSizeF(0, 0)), rect))
            continue;
        auto object = std::make_shared<FakeChartObject>();
        object->group = IGeometryEditLayer::kEditPointGroup;
        object->classCode = IGeometryEditLayer::kEditPointClass;
        // The index counts all the layer's points, not just those found, so a caller can trace the
        // object back to the point. If only the third point lies in the rectangle, its index is
        // still 2.
        object->attributes.setValue(IGeometryEditLayer::kEditPointIndexAttribute, QVariantList{static_cast<uint>(i)});
        object->geometry.type = FeatureGeometry::Point;
        object->geometry.parts = {{lonLat}};
        object->geometry.bounds = QRectF(lonLat, QSizeF(0, 0));
        found.push_back(std::move(object));
    }
    return found;
}

// Kept weakly; when the store is gone, snapshot() simply leaves its pictures out.
void FakeSDKScene::setUserObjects(std::weak_ptr<const UserObjectStore> store)
{
    {
        Lock lock(m_mutex);
        m_userObjects = std::move(store);
    }
    notify(ContentChanged);
}

// An empty function turns notification off. A notify() already under way works with its copy of
// the old listener, so one more call to it can arrive after this returns.
void FakeSDKScene::setChangeListener(std::function<void(int change)> listener)
{
    Lock lock(m_mutex);
    m_listener = std::move(listener);
}

void FakeSDKScene::contentChanged(Change change)
{
    notify(change);
}

// The operation must be spelled exactly as in the failing() calls, such as "zoomAt" or
// "getObjectsInRect"; another name is stored without effect. The failure lasts until it is
// switched off again.
void FakeSDKScene::setFailing(const QString& operation, bool fail)
{
    Lock lock(m_mutex);
    if (fail)
        m_failing.insert(operation);
    else
        m_failing.erase(operation);
}

void FakeSDKScene::setConvertKindFailing(int kind, bool fail)
{
    Lock lock(m_mutex);
    if (fail)
        m_failingKinds.insert(kind);
    else
        m_failingKinds.erase(kind);
}

int FakeSDKScene::refreshCount() const
{
    Lock lock(m_mutex);
    return m_refreshCount;
}

IChartObjectSP FakeSDKScene::highlightedObject() const
{
    Lock lock(m_mutex);
    return m_highlighted;
}

std::shared_ptr<IGroundingCheckResults> FakeSDKScene::groundingResults() const
{
    Lock lock(m_mutex);
    return m_grounding;
}

bool FakeSDKScene::groundingZoneDrawn() const
{
    Lock lock(m_mutex);
    return m_groundingZone;
}

// Lists the types in the order added. It records the addCustomLayer calls that succeeded, and
// removeLayer does not take a type out of it.
std::vector<int> FakeSDKScene::customLayers() const
{
    Lock lock(m_mutex);
    return m_customLayers;
}

}  // namespace sim

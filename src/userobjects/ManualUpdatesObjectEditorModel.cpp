/*
 * Edits one chart object through a working copy, m_editingObject, paired with the template of its
 * class. loadObjectTemplate starts a new object and setEditingObject opens an existing one; either
 * puts the geometry on the main scene's edit layer. Edits by field or index change the working
 * copy first, and updateGeometry then redraws it. Edits on the chart come back through
 * setGeometryPoints, which updates the copy without drawing it again. Attribute values stay in
 * their child model until a save collects them, and slaves until btnSaveSlavesClicked. The dataset
 * has to be selected before editing starts for its cell to be framed.
 */
#include "userobjects/ManualUpdatesObjectEditorModel.h"

#include <cmath>

#include <QQuickWindow>

#include "core/Log.h"
#include "core/Lookup.h"
#include "core/utils/EcsUtils.h"
#include "sdk/CustomLayers.h"
#include "sdk/ISDKScene.h"
#include "sdk/ISdkManager.h"
#include "sdk/IUserObjectsManager.h"
#include "userobjects/CellExtent.h"
#include "userobjects/GuiLinks.h"
#include "userobjects/ManualUpdatesAttributesModel.h"
#include "userobjects/ManualUpdatesDictionaryModel.h"
#include "userobjects/ManualUpdatesSlavesEditorModel.h"

namespace korvel::ecs::gui {

namespace {

// startGeometryEditing activates this state, and cancelGeometryEditing compares the window's
// current state with it before leaving.
constexpr int kEditGeometryState = 11;
// Plain ints, because geometry.type is set from ints (template entries, the argument of
// checkoutGeometryType) and is compared and switched on as such.
constexpr int kLine = MU::GeometryObject::Line;
constexpr int kArea = MU::GeometryObject::Area;
constexpr int kCircle = MU::GeometryObject::Circle;

// The chart engine's root and its user-objects manager; both null without the core.
std::shared_ptr<ISdkManager> engine()
{
    return lookup::app(lookup::quiet) ? lookup::sdkManager(lookup::quiet) : nullptr;
}

IUserObjectsManager* userObjects(const std::shared_ptr<ISdkManager>& sdk)
{
    return sdk ? sdk->userObjectsManager() : nullptr;
}

// Exact comparison with no tolerance. NaN differs from everything, itself included, so a NaN
// radius is passed on as a change.
bool differs(double a, double b)
{
    return std::isnan(a) || std::isnan(b) || a != b;
}

// An area keeps no closing point.
void dropClosingPoint(MU::GeometryObject& geometry)
{
    // Only an area of three or more points is touched: A B C A becomes A B C, while A A stays as
    // it is. One point is removed per call.
    auto& points = geometry.points;
    if (geometry.type == kArea && points.size() > 2 && points.front() == points.back())
        points.pop_back();
}

// Defaults come first, then the optional ones. The attribute model gets this full list, while a
// new object holds values for the defaults only.
std::vector<MU::AttributeDescription> allDescriptions(const MU::MasterTemplateObject& objectTemplate)
{
    std::vector<MU::AttributeDescription> descriptions = objectTemplate.defaultAttributes;
    descriptions.insert(descriptions.end(), objectTemplate.optionalAttributes.begin(),
                        objectTemplate.optionalAttributes.end());
    return descriptions;
}

}  // namespace

const QString ManualUpdatesObjectEditorModel::kUserChartDatasetName = QStringLiteral("Mariner objects");

ManualUpdatesObjectEditorModel::ManualUpdatesObjectEditorModel(QObject* parent)
    : QObject(parent), m_dictionaryModel(new ManualUpdatesDictionaryModel(this)),
      m_objectAttributesModel(new ManualUpdatesAttributesModel(this)),
      m_slavesEditorModel(new ManualUpdatesSlavesEditorModel(this))
{
}

int ManualUpdatesObjectEditorModel::editLayerKind(int geometryType)
{
    switch (geometryType) {
    case kArea: return IGeometryEditLayer::Area;
    case kCircle: return IGeometryEditLayer::Circle;
    case kLine: return IGeometryEditLayer::Line;
    // Types without a case of their own, such as None and Point3D, are edited as a point.
    default: return IGeometryEditLayer::Point;
    }
}

// Keeps the template's order, whose first entry is the type loadObjectTemplate gives a new object.
QList<int> ManualUpdatesObjectEditorModel::availableGeometryTypes() const
{
    QList<int> types;
    for (int32_t type : m_template.geometryTypes)
        types.append(type);
    return types;
}

// A text's position in the list is the index that updatePointCoords, deletePoint, moveCoords and
// centerOnPoint expect, so no point may be skipped here.
QStringList ManualUpdatesObjectEditorModel::getGeoPoints() const
{
    QStringList texts;
    for (const QGeoCoordinate& point : m_editingObject.geometry.points)
        texts.append(ecsUtils::latToStr(point.latitude()) + QLatin1Char(' ') + ecsUtils::lonToStr(point.longitude()));
    return texts;
}

double ManualUpdatesObjectEditorModel::getDepth() const
{
    // The depth is the altitude of one point. With three points, depthPointIndex 2 reads the
    // third, while -1 or 3 falls back to the first; without points the answer is 0.0. updateDepth
    // has to pick its point by the same rule.
    const auto& geometry = m_editingObject.geometry;
    if (geometry.depthPointIndex >= 0 && geometry.depthPointIndex < static_cast<int>(geometry.points.size()))
        return geometry.points[static_cast<size_t>(geometry.depthPointIndex)].altitude();
    return geometry.points.empty() ? 0.0 : geometry.points.front().altitude();
}

void ManualUpdatesObjectEditorModel::setSelectedDataset(IChartCellSP ds)
{
    m_selectedDataset = std::move(ds);
}

void ManualUpdatesObjectEditorModel::setVisibility(bool visibility)
{
    m_editingObject.visible = visibility;
    emit visibilityChanged(visibility);
}

bool ManualUpdatesObjectEditorModel::mainSceneLinks(Links& links) const
{
    links.sdkScene = engineSceneOf(QStringLiteral("main"), {"gui nullptr", "scene nullptr", "sdkScene nullptr"});
    if (!links.sdkScene)
        return false;
    // The cast gives null both for a missing layer and for one of another kind, so this one check
    // covers the two.
    links.editLayer = dynamic_cast<IGeometryEditLayer*>(links.sdkScene->getLayer(CLT_GeometryEdit));
    if (!links.editLayer) {
        LOG_E << "editLayer nullptr";
        return false;
    }
    return true;
}

bool ManualUpdatesObjectEditorModel::editLayerPoints(const MU::GeometryObject& geometry,
                                                     std::vector<QGeoCoordinate>& points) const
{
    // Everything but a circle with just its centre goes out unchanged and needs no engine here.
    points = geometry.points;
    if (geometry.type != kCircle || points.size() != 1)
        return true;
    const auto sdk = engine();
    double lat = 0.0, lon = 0.0;
    // The 0.0 is the bearing, so the second point lies north of the centre. It exists only in the
    // output; the geometry itself keeps one point, and setGeometryPoints turns the pair back into
    // centre and radius.
    if (!sdk || !sdk->directGreatCircle(lat, lon, points.front().latitude(), points.front().longitude(), 0.0,
                                        geometry.radius)) {
        LOG_E << "failed to draw circle";
        return false;
    }
    points.emplace_back(lat, lon);
    return true;
}

bool ManualUpdatesObjectEditorModel::startGeometryEditing()
{
    if (!engine())
        return false;
    IChartToolStates* window = mainWindowToolStates("gui nullptr", "window is nullptr");
    if (!window)
        return false;
    Links links;
    if (!mainSceneLinks(links))
        return false;
    // Framing the cell is optional: without a dataset or a boundary layer, editing still starts.
    if (auto* frames = dynamic_cast<ICellBoundaryLayer*>(links.sdkScene->getLayer(CLT_CellBoundary));
        frames && m_selectedDataset)
        frames->showCellBoundaries({m_selectedDataset});
    std::vector<QGeoCoordinate> points;
    if (!editLayerPoints(m_editingObject.geometry, points))
        return false;
    // The layer gets its kind and points before the tool state is activated, so the tool starts on
    // the current geometry and not on what the layer held before.
    links.editLayer->setGeometryType(editLayerKind(m_editingObject.geometry.type));
    links.editLayer->setPoints(points);
    window->activateToolState(kEditGeometryState);
    return true;
}

bool ManualUpdatesObjectEditorModel::cancelGeometryEditing()
{
    Links links;
    if (!mainSceneLinks(links))
        return false;
    // Cleared before the window is looked up, so the drawing goes even when the window is missing
    // and the method returns false. Only the layer is emptied; the working copy keeps its points,
    // which lets setWidgetActive(true) draw them again.
    links.editLayer->clearGeometry();
    IChartToolStates* window = mainWindowToolStates("gui nullptr", "stateMachine nullptr");
    if (!window)
        return false;
    if (auto* frames = dynamic_cast<ICellBoundaryLayer*>(links.sdkScene->getLayer(CLT_CellBoundary))) {
        std::vector<IChartCellSP> cells;
        if (m_selectedDataset)
            cells.push_back(m_selectedDataset);
        frames->hideCellBoundaries(cells);
    }
    // Another tool may have become current in the meantime; its state must not be ended from here.
    if (window->currentToolState() == kEditGeometryState)
        window->deactivateToolState();
    return true;
}

bool ManualUpdatesObjectEditorModel::updateGeometry(const MU::GeometryObject& geometry)
{
    Links links;
    if (!mainSceneLinks(links) || !engine())
        return false;
    // Works on a copy, as the argument is const and may be the working copy itself. Clamping comes
    // before editLayerPoints so that a circle's second point is computed from the clamped centre;
    // that second point is not clamped itself. The result of fitPointsIntoBoundary is ignored on
    // purpose of the flow: without a cell the points are drawn as given.
    MU::GeometryObject fitted = geometry;
    fitPointsIntoBoundary(fitted);
    std::vector<QGeoCoordinate> points;
    if (!editLayerPoints(fitted, points))
        return false;
    links.editLayer->setGeometryType(editLayerKind(fitted.type));
    links.editLayer->setPoints(points);
    // The working copy is what gets saved: it lies where the chart shows it.
    if (&geometry == &m_editingObject.geometry && fitted.points != m_editingObject.geometry.points) {
        m_editingObject.geometry.points = fitted.points;
        emit pointsChanged(getGeoPoints());
    }
    return true;
}

bool ManualUpdatesObjectEditorModel::fitPointsIntoBoundary(MU::GeometryObject& geometry) const
{
    if (!m_selectedDataset)
        return false;
    CellBounds bounds;
    if (!readCellBounds(*m_selectedDataset, bounds))
        return false;
    // Only the points are changed; a circle's radius plays no part, so its rim may reach beyond
    // the cell.
    for (QGeoCoordinate& point : geometry.points)
        fitIntoExtent(point, bounds.south, bounds.west, bounds.north, bounds.east);
    return true;
}

void ManualUpdatesObjectEditorModel::setGeometryPoints(const std::vector<QGeoCoordinate>& points)
{
    // Points reported while no edit is open, such as after a save or cancel, must not alter the
    // working copy.
    if (!m_editingActive)
        return;
    // Nothing to store, but the signal still goes out so that listeners show the stored values
    // again.
    if (points == m_editingObject.geometry.points) {
        emit pointsChanged(getGeoPoints());
        return;
    }
    // Built on a copy so that leaving early for want of an engine changes nothing. Type, depth
    // index and, except for circles, radius carry over.
    MU::GeometryObject geometry = m_editingObject.geometry;
    geometry.points = points;
    if (geometry.type == kCircle && !points.empty()) {
        const auto sdk = engine();
        if (!sdk)
            return;
        // A lone centre means a radius of zero. With a second point the radius is the distance
        // between the two: a centre and a rim point 500 apart give radius 500.
        if (points.size() == 1) {
            geometry.radius = 0.0;
        } else {
            double distance = 0.0, azimuth1 = 0.0, azimuth2 = 0.0;
            // A failed computation keeps the radius rather than storing garbage.
            if (sdk->inverseGreatCircle(distance, azimuth1, azimuth2, points[0].latitude(), points[0].longitude(),
                                        points[1].latitude(), points[1].longitude()))
                geometry.radius = distance;
        }
        // The rim point is dropped, since a stored circle is its centre plus radius. Keeping it
        // would make editLayerPoints pass on the old rim after updateRadius instead of computing a
        // new one.
        geometry.points = {points.front()};
    }
    setGeometryObject(geometry);
}

void ManualUpdatesObjectEditorModel::setGeometryObject(const MU::GeometryObject& geometry)
{
    // Read before the assignment below overwrites it. The edit layer is not touched here: for
    // points coming from the chart it already shows them, and a caller with other geometry has to
    // redraw it through updateGeometry.
    const double previousRadius = m_editingObject.geometry.radius;
    m_editingObject.geometry = geometry;
    dropClosingPoint(m_editingObject.geometry);
    if (differs(geometry.radius, previousRadius))
        emit radiusChanged(geometry.radius);
    emit pointsChanged(getGeoPoints());
}

void ManualUpdatesObjectEditorModel::checkoutGeometryType(int ind)
{
    m_editingObject.geometry.type = ind;
    // An empty geometry of the new type goes to the layer, so drawing starts afresh in that kind.
    MU::GeometryObject empty;
    empty.type = ind;
    if (!updateGeometry(empty))
        LOG_E << "failed to set editable geometry type";
}

void ManualUpdatesObjectEditorModel::updatePointCoords(int ind, double lat, double lon)
{
    // The index comes from the page and may be stale, so one out of range is ignored. The working
    // copy is changed before the redraw, and a failed redraw is logged without undoing the change.
    auto& points = m_editingObject.geometry.points;
    if (ind < 0 || ind >= static_cast<int>(points.size()))
        return;
    // The point keeps its altitude: a 3-D point's depth.
    QGeoCoordinate& point = points[static_cast<size_t>(ind)];
    point = QGeoCoordinate(lat, lon, point.altitude());
    if (!updateGeometry(m_editingObject.geometry))
        LOG_E << "failed to set update geo point";
}

void ManualUpdatesObjectEditorModel::updateRadius(double rad)
{
    if (!differs(rad, m_editingObject.geometry.radius))
        return;
    // Must be stored before updateGeometry, which derives the circle's drawn rim from it.
    m_editingObject.geometry.radius = rad;
    if (!updateGeometry(m_editingObject.geometry))
        LOG_E << "failed to updateGeometry";
}

void ManualUpdatesObjectEditorModel::updateDepth(double depth)
{
    auto& geometry = m_editingObject.geometry;
    if (geometry.points.empty())
        return;
    // The point whose depth getDepth shows.
    const bool indexed =
        geometry.depthPointIndex >= 0 && geometry.depthPointIndex < static_cast<int>(geometry.points.size());
    geometry.points[indexed ? static_cast<size_t>(geometry.depthPointIndex) : 0].setAltitude(depth);
    if (!updateGeometry(geometry))
        LOG_E << "failed to updateGeometry";
}

void ManualUpdatesObjectEditorModel::deletePoint(int ind)
{
    auto& points = m_editingObject.geometry.points;
    if (ind < 0 || ind >= static_cast<int>(points.size()))
        return;
    points.erase(points.begin() + ind);
    if (!updateGeometry(m_editingObject.geometry))
        LOG_E << "failed to delete geo point";
}

void ManualUpdatesObjectEditorModel::moveCoords(int index, int targetIndex)
{
    auto& points = m_editingObject.geometry.points;
    const int count = static_cast<int>(points.size());
    if (index < 0 || index >= count || targetIndex < 0 || targetIndex >= count)
        return;
    // Copied because the erase destroys the element. targetIndex is the final position: moving
    // index 0 to 2 in A B C D leaves B C D, and inserting at 2 gives B C A D. With targetIndex at
    // most count - 1, the insert position is still valid after the erase.
    const QGeoCoordinate moved = points[static_cast<size_t>(index)];
    points.erase(points.begin() + index);
    points.insert(points.begin() + targetIndex, moved);
    emit pointsChanged(getGeoPoints());
    if (!updateGeometry(m_editingObject.geometry))
        LOG_E << "failed to set update geo point";
}

void ManualUpdatesObjectEditorModel::addCoords(std::vector<QGeoCoordinate> points)
{
    auto& geometry = m_editingObject.geometry;
    if (points.empty())
        return;
    switch (geometry.type) {
    case MU::GeometryObject::None: return;
    case MU::GeometryObject::Point:
    case kCircle:
    case MU::GeometryObject::Point3D:
        // These types hold a single point: an existing one is kept, and of several given points
        // only the first is taken.
        if (!geometry.points.empty())
            return;
        geometry.points.push_back(points.front());
        break;
    case kLine:
    // New points go to the front in their given order: adding A B to C D gives A B C D.
    case kArea: geometry.points.insert(geometry.points.begin(), points.begin(), points.end()); break;
    default: break;
    }
    emit pointsChanged(getGeoPoints());
    if (!updateGeometry(geometry))
        LOG_E << "failed to set update geo point";
}

void ManualUpdatesObjectEditorModel::addEmptyCoord()
{
    // The placeholder goes through updateGeometry like other points, so with a cell extent
    // available it is moved into the cell.
    addCoords({QGeoCoordinate(0.0, 0.0)});
}

void ManualUpdatesObjectEditorModel::centerOnPoint(int ind)
{
    const auto& points = m_editingObject.geometry.points;
    if (ind < 0 || ind >= static_cast<int>(points.size()))
        return;
    ISDKScene* sdkScene = lookup::sdkScene(QStringLiteral("main"), "sdk scene is nullptr");
    if (!sdkScene)
        return;
    const QGeoCoordinate& point = points[static_cast<size_t>(ind)];
    // Rebuilt from latitude and longitude alone, so a depth held as altitude does not reach the
    // scene.
    sdkScene->setCenter(QGeoCoordinate(point.latitude(), point.longitude()));
}

void ManualUpdatesObjectEditorModel::setWidgetActive(bool act)
{
    // Deactivating clears the chart but not the working copy, so activating again resumes the same
    // edit.
    if (!act)
        cancelGeometryEditing();
    else if (!startGeometryEditing())
        LOG_E << "failed to resume editing geometry";
    m_editingActive = act;
}

void ManualUpdatesObjectEditorModel::loadObjectTemplate(QString themeName, QString objectName)
{
    // Starting from a fresh record drops the previous object's id and slaves, so nothing of it can
    // reach the new object's save.
    m_editingObject = MU::MasterObject();
    m_editingObject.themeName = themeName.toStdWString();
    m_editingObject.name = objectName.toStdWString();
    IUserObjectsManager* manager = userObjects(engine());
    if (!manager)
        return;
    MU::MasterTemplateObject objectTemplate;
    if (!manager->getObjectTemplate(m_editingObject.themeName, m_editingObject.name, objectTemplate)) {
        LOG_E << "failed to get object template";
        loadFailed();
        return;
    }
    m_template = objectTemplate;
    // Only default attributes get values; the optional ones are merely described to the attribute
    // model.
    m_editingObject.attributes = MU::attributesAtDefaults(m_template.defaultAttributes);
    if (!m_objectAttributesModel) {
        LOG_E << "m_objectAttributesModel is nullptr";
        loadFailed();
        return;
    }
    m_objectAttributesModel->setAttributesInfo(allDescriptions(m_template), m_editingObject.attributes);
    m_editingObject.geometry = MU::GeometryObject();
    if (m_template.geometryTypes.empty()) {
        LOG_E << "no options for geometry types";
        loadFailed();
        return;
    }
    // The type has to be set before startGeometryEditing, which picks the layer's kind from it.
    m_editingObject.geometry.type = m_template.geometryTypes.front();
    if (!startGeometryEditing()) {
        LOG_E << "failed to start geometry editing";
        loadFailed();
        return;
    }
    loaded(true);
}

void ManualUpdatesObjectEditorModel::setEditingObject(MU::MasterObject master)
{
    m_editingObject = std::move(master);
    IUserObjectsManager* manager = userObjects(engine());
    if (!manager)
        return;
    MU::MasterTemplateObject objectTemplate;
    // The template is looked up by class code here, whereas a new object is looked up by theme and
    // name.
    if (!manager->getObjectTemplateByCode(static_cast<uint32_t>(m_editingObject.code), objectTemplate)) {
        LOG_E << "failed to get object template";
        loadFailed();
        return;
    }
    m_template = objectTemplate;
    if (!m_objectAttributesModel) {
        LOG_E << "m_objectAttributesModel is nullptr";
        loadFailed();
        return;
    }
    m_objectAttributesModel->setAttributesInfo(allDescriptions(m_template), m_editingObject.attributes);
    // Done before the geometry is drawn, so the layer and the point list agree on the number of
    // points.
    dropClosingPoint(m_editingObject.geometry);
    if (!startGeometryEditing()) {
        LOG_E << "failed to start geometry editing";
        loadFailed();
        return;
    }
    loaded(m_editingObject.visible);
}

void ManualUpdatesObjectEditorModel::loadFailed()
{
    m_editingActive = false;
    emit objectLoaded(false);
}

void ManualUpdatesObjectEditorModel::loaded(bool visible)
{
    // Visibility is set before objectLoaded, so a listener that reads it on that signal gets the
    // loaded object's value.
    setVisibility(visible);
    m_editingActive = true;
    emit objectLoaded(true);
}

bool ManualUpdatesObjectEditorModel::btnSaveClicked()
{
    bool saved = false;
    // An id of 0 marks an object not stored yet: it is created, any other id is updated.
    if (m_editingObject.id != 0) {
        saved = updateMasterObject();
        if (!saved)
            LOG_E << "failed to update object";
    } else {
        saved = saveMasterObject();
        if (!saved)
            LOG_E << "failed to save object";
    }
    // A failed save leaves the edit open, so the officer can mend it or cancel.
    if (saved)
        m_editingActive = false;
    emit objectSaved(saved);
    return saved;
}

bool ManualUpdatesObjectEditorModel::saveMasterObject()
{
    // The attribute model holds the page's edits, so they must be fetched before the object goes
    // to the manager.
    if (m_objectAttributesModel)
        m_editingObject.attributes = m_objectAttributesModel->getAttributeValues();
    IUserObjectsManager* manager = userObjects(engine());
    if (!manager)
        return false;
    // The selected dataset decides the target: with one, the object becomes a manual update of
    // that cell; without one, it goes to the user chart.
    if (m_selectedDataset) {
        m_editingObject.cell = m_selectedDataset;
        const bool created = manager->createManualUpdateFeature(m_editingObject);
        if (!created)
            LOG_E << "failed to create manual update feature in sdk";
        return created;
    }
    const bool created = manager->createUserChartFeature(m_editingObject);
    if (!created)
        LOG_E << "failed to create user chart feature in sdk";
    return created;
}

bool ManualUpdatesObjectEditorModel::updateMasterObject()
{
    if (m_objectAttributesModel)
        m_editingObject.attributes = m_objectAttributesModel->getAttributeValues();
    IUserObjectsManager* manager = userObjects(engine());
    if (!manager)
        return false;
    // An update goes by the object's own cell, not by m_selectedDataset, so a later change of
    // selection cannot redirect it. Without a cell or a readable dataset name the target is
    // unknown and the update fails.
    std::wstring dataset;
    if (!m_editingObject.cell || !m_editingObject.cell->getDatasetName(dataset))
        return false;
    if (QString::fromStdWString(dataset) == kUserChartDatasetName) {
        const bool updated = manager->updateUserChartFeature(m_editingObject);
        if (!updated)
            LOG_E << "failed to update user chart feature in sdk";
        return updated;
    }
    const bool updated = manager->updateManualUpdateFeature(m_editingObject);
    if (!updated)
        LOG_E << "failed to update manual update feature in sdk";
    return updated;
}

void ManualUpdatesObjectEditorModel::btnCancelClicked()
{
    cancelGeometryEditing();
    m_editingActive = false;
}

void ManualUpdatesObjectEditorModel::clear()
{
    m_selectedDataset.reset();
    m_template = MU::MasterTemplateObject();
    m_editingObject = MU::MasterObject();
}

void ManualUpdatesObjectEditorModel::btnSlavesClicked()
{
    loadSlaveModel();
}

void ManualUpdatesObjectEditorModel::loadSlaveModel()
{
    if (!m_slavesEditorModel) {
        LOG_E << "slaves model is nullptr";
        return;
    }
    std::vector<MU::SlaveTemplateObject> templates = m_template.slaveTemplates;
    // The two template lists are merged into one, so the flag is what still tells the slave editor
    // that a class may be used once only.
    for (MU::SlaveTemplateObject& single : m_template.singleSlaveTemplates) {
        single.single = true;
        templates.push_back(single);
    }
    m_slavesEditorModel->setSlavesInfo(templates, m_editingObject.slaves);
}

void ManualUpdatesObjectEditorModel::btnSaveSlavesClicked()
{
    if (!m_slavesEditorModel) {
        LOG_E << "slaves model is nullptr";
        return;
    }
    // getSlavesInfo returns what the slave model has stored; attribute edits still open there
    // count only after its own btnSaveClicked or a switch to another slave.
    m_editingObject.slaves = m_slavesEditorModel->getSlavesInfo();
}

}  // namespace korvel::ecs::gui

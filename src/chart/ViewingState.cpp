/*
 * Turns mouse, hover, wheel and touch events on a chart scene into panning, zooming, picking and
 * menus, and is the base that other tools override. Events pass through onMouseEvent or
 * onTouchEvent to the virtual buttonDrag and buttonClicked, so a tool can change what a drag or
 * click does and keep the event handling. A left click on the main chart picks the objects around
 * it: a single usable one is acted on at once, several go through a menu whose answer returns to
 * onObjectSelected. Press position, last drag position and pinch distance carry a gesture from one
 * event to the next.
 */
#include "chart/ViewingState.h"

#include <algorithm>
#include <cmath>

#include <QCoreApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QHoverEvent>
#include <QMouseEvent>
#include <QPixmap>
#include <QQuickItem>
#include <QStyleHints>
#include <QTouchEvent>
#include <QTransform>
#include <QWheelEvent>

#include "chart/AppModeManager.h"
#include "chart/ChartObjectKinds.h"
#include "chart/RadarModeManager.h"
#include "chart/StateMachine.h"
#include "chart/TolvekWindow.h"
#include "core/GuiRoot.h"
#include "core/Log.h"
#include "core/Lookup.h"
#include "core/utils/ImageFile.h"
#include "sdk/CustomLayers.h"
#include "sdk/IChartObject.h"
#include "sdk/ISDKScene.h"
#include "sdk/IScene.h"
#include "sdk/ITarget.h"
#include "settings/EcsSettings.h"
#include "settings/Settings.h"
#include "targets/Targets.h"
#include "targets/UswRadioStationHandler.h"

namespace korvel::ecs::gui {

namespace {

// A finger held still this long counts as a right click.
constexpr int kLongPressMs = 300;
// Pictures are stretched to this square, and the hot spot is its middle, at 24, 24.
constexpr int kCursorSize = 48;
const QString kCursorRoot = QStringLiteral(":/common/images/CursorIcons/");

// The cursor of a picture in the palette's folder; false when the picture does not load.
bool loadCursor(int palette, const QString& file, QCursor& cursor)
{
    // Palette 1 is Dusk and 2 is Night; any other value falls back to Day.
    QString folder = QStringLiteral("Day/");
    if (palette == 1)
        folder = QStringLiteral("Dusk/");
    else if (palette == 2)
        folder = QStringLiteral("Night/");
    QPixmap picture = QPixmap::fromImage(builtInImage(kCursorRoot + folder + file));
    if (picture.isNull())
        return false;
    picture = picture.scaled(kCursorSize, kCursorSize, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    cursor = QCursor(picture, kCursorSize / 2, kCursorSize / 2);
    return true;
}

}  // namespace

// Halves go away from zero: 10.5 becomes 11.
QPointF ViewingState::rounded(const QPointF& position)
{
    return QPointF(std::round(position.x()), std::round(position.y()));
}

// The main chart is known by its item's object name, which must stay "main". A null scene or one
// without an item gives false, so callers need no check of their own.
bool ViewingState::isMainScene(IScene* scene)
{
    QQuickItem* item = scene ? scene->item() : nullptr;
    return item && item->objectName() == QLatin1String("main");
}

// The optional item is filled as soon as the overview is found, so it can be set even when the
// result is null because the engine scene is missing; engineMissing is the text logged then.
ISDKScene* ViewingState::overviewSdkScene(const char* engineMissing, IScene** item) const
{
    if (!lookup::guiRoot("gui nullptr"))
        return nullptr;
    IScene* overview = lookup::scene(QStringLiteral("overview"), "ov scene nullptr");
    if (!overview)
        return nullptr;
    if (item)
        *item = overview;
    ISDKScene* sdkScene = overview->sdkScene();
    if (!sdkScene)
        LOG_E << engineMissing;
    return sdkScene;
}

ViewingState::ViewingState(QObject* parent)
    : ViewingState(StateType::Viewing, QStringLiteral("cursor_cross.png"), parent)
{
}

ViewingState::ViewingState(StateType type, const QString& cursorFile, QObject* parent)
    : IState(parent), m_type(type), m_cursorFile(cursorFile)
{
    m_longPressTimer.setInterval(kLongPressMs);
    // Single shot, so one held touch gives one long press and no repeats.
    m_longPressTimer.setSingleShot(true);
    connect(&m_longPressTimer, &QTimer::timeout, this, &ViewingState::touchLongClick);
    // The window comes from the owning state machine. With any other parent it is not set here,
    // and activate refuses to run without one.
    if (auto* machine = qobject_cast<StateMachine*>(parent))
        m_window = machine->getWindow();
    else
        LOG_E << "parent is nullptr";
}

bool ViewingState::initialize()
{
    settings::Settings* settings = lookup::settings("settings nullptr");
    if (!settings)
        return false;
    settings::EcsSettings* ecs = settings->ecsSettings();
    if (!ecs) {
        LOG_E << "ecs settings nullptr";
        return false;
    }
    // The palette is read once and then follows the settings signal. It selects the cursor's
    // folder, so a change shows at the next setCursor.
    m_palette = ecs->getSetting(settings::EcsSettings::SYSTEM_DISPLAY_PALETTE).toInt();
    connect(ecs, &settings::EcsSettings::settingChanged, this,
            [this](settings::EcsSettings::E_EcsSettings key, const QVariant& value) {
                if (key == settings::EcsSettings::SYSTEM_DISPLAY_PALETTE)
                    m_palette = value.toInt();
            });
    IGuiRoot* gui = lookup::guiRoot(lookup::quiet);
    // The screen scale is bounded where it is made; a pick square stays a few pixels to a few
    // hundred whatever it says.
    const double factor = gui ? gui->scaleFactor() : 1.0;
    // Scales the value already in the member, so initialize must run once per state: a second run
    // would scale it again. A half size of 10 at factor 1.25 gives 12.5, stored as 12. A factor
    // that is not finite counts as 1, because clamp cannot bound a NaN and its conversion to
    // unsigned is undefined.
    m_pickHalfSize =
        static_cast<unsigned>(std::clamp(m_pickHalfSize * (std::isfinite(factor) ? factor : 1.0), 1.0, 500.0));
    return true;
}

// Only a missing window makes activation fail; a missing main scene just leaves the cursor for
// later.
bool ViewingState::activate()
{
    if (!m_window) {
        LOG_E << "window nullptr";
        return false;
    }
    // A page that opens with the window activates its tool before the chart exists; the
    // cursor is then set when the pointer first enters the chart.
    if (!lookup::guiRoot(lookup::quiet))
        return true;
    IScene* mainScene = lookup::scene(QStringLiteral("main"), "mainScene nullptr");
    if (!mainScene)
        return true;
    setCursor(mainScene);
    return true;
}

void ViewingState::deactivate()
{
    // Cut before the menu is closed, so that a choice made from here on does not reach a tool that
    // is no longer active.
    disconnect(m_menuConnection);
    m_menuConnection = {};
    if (!m_window) {
        LOG_E << "sceneControls nullptr";
        return;
    }
    emit m_window->closeObjectSelectionMenu();
}

StateType ViewingState::getStateType() const
{
    return m_type;
}

QString ViewingState::getCursorFileName() const
{
    return m_cursorFile;
}

// Only tells the window to close its menus; the menu connection and the candidates are left as
// they are.
void ViewingState::closeMenus()
{
    if (!m_window)
        return;
    emit m_window->closeObjectSelectionMenu();
    emit m_window->closeRadialMenu();
    emit m_window->hideCustomButton();
}

// Without a mode manager the answer is false, which leaves pinch zoom enabled.
bool ViewingState::isRadarMode() const
{
    AppModeManager* modes = lookup::appModeManager(lookup::quiet);
    return modes && modes->mode() == AppModeManager::Radar;
}

// Mouse

void ViewingState::onMouseEvent(IScene* scene, QMouseEvent* event)
{
    // Must come before the dispatch: a menu opened by the release handler would otherwise be
    // closed by the same event.
    closeMenus();
    if (!event)
        return;
    switch (event->type()) {
    case QEvent::MouseButtonPress: onMousePress(scene, event); break;
    case QEvent::MouseButtonRelease: onMouseRelease(scene, event); break;
    // A double click takes the move path, so it sets no new press position.
    case QEvent::MouseMove:
    case QEvent::MouseButtonDblClick: onMouseMove(scene, event); break;
    default: break;
    }
}

void ViewingState::onMousePress(IScene* scene, QMouseEvent* event)
{
    if (!scene || !event)
        return;
    if (m_window)
        emit m_window->closeObjectSelectionMenu();
    m_pressPosition = rounded(event->localPos());
    m_pressedButton = event->button();
}

void ViewingState::onMouseRelease(IScene* scene, QMouseEvent* event)
{
    if (!scene || !event)
        return;
    const QPointF position = rounded(event->localPos());
    // Sums the horizontal and vertical distance. With a drag distance of 10, a move of 3 and 4
    // gives 7 and is a click, while 6 and 6 gives 12 and is not, though the straight line is only
    // about 8.5.
    const double moved = std::abs(position.x() - m_pressPosition.x()) + std::abs(position.y() - m_pressPosition.y());
    if (moved < QGuiApplication::styleHints()->startDragDistance())
        buttonClicked(scene, event->button(), position);
    m_pressedButton = 0;
    m_lastDragPosition = QPointF(0, 0);
}

void ViewingState::onMouseMove(IScene* scene, QMouseEvent* event)
{
    if (!event)
        return;
    buttonDrag(scene, Qt::LeftButton, rounded(event->localPos()));
}

void ViewingState::buttonDrag(IScene* scene, Qt::MouseButton, const QPointF& position)
{
    if (!scene)
        return;
    // A last position of 0, 0 means that no drag is under way. The first step then only records
    // its place; without this the chart would jump by the whole pointer position.
    if (m_lastDragPosition == QPointF(0, 0)) {
        m_lastDragPosition = position;
        return;
    }
    ISDKScene* sdkScene = scene->sdkScene();
    if (!sdkScene) {
        LOG_E << "sdk scene is nullptr";
        return;
    }
    QGeoCoordinate geo;
    // Called for the read-out it updates. The result is not used, so a drag past the chart's edge
    // still pans.
    cursorAt(scene, position, geo);
    const double dx = position.x() - m_lastDragPosition.x();
    // Item y grows downwards and the plane's y upwards, hence the sign: going from 100, 100 to
    // 110, 95 gives dx 10 and dy 5.
    const double dy = -(position.y() - m_lastDragPosition.y());
    m_lastDragPosition = position;
    moveScene(sdkScene, dx, dy);
}

// Other scenes, such as the overview, take no clicks. The right button also stands for a long
// touch.
void ViewingState::buttonClicked(IScene* scene, Qt::MouseButton button, const QPointF& position)
{
    if (!isMainScene(scene))
        return;
    if (button == Qt::LeftButton) {
        pickAt(scene, position);
    } else if (button == Qt::RightButton) {
        if (m_window)
            emit m_window->openRadialMenu(position);
    }
}

void ViewingState::pickAt(IScene* scene, const QPointF& position)
{
    std::list<std::shared_ptr<IChartObject>> objects;
    if (getObjectsFromScene(scene, position, objects) && !objects.empty())
        onObjectsClicked(std::move(objects), position);
}

// Object picking

namespace objectpick {

using namespace chartobjects;

// The kinds of object a click can act on; Other covers the rest, which onObjectsClicked leaves
// out.
enum class Picked { Target, Alert, Poi, Event, TrackPoint, Other };

// An exception from the engine becomes false, so callers handle it like a missing attribute.
bool readAttribute(const IChartObject& object, int code, QVariant& value)
{
    try {
        return object.getAttributeValue(code, value);
    } catch (...) {
        return false;
    }
}

// Both values must be readable for true; after false neither may be relied on.
bool readKindAndClass(const IChartObject& object, int& kind, int& classCode)
{
    try {
        return object.getObjectGroup(kind) && object.getFeatureClass(classCode);
    } catch (...) {
        return false;
    }
}

// A target is known by its class alone, whatever its kind, so it is tested first. The other cases
// need the kind as well: the POI class outside the overlay kind is no POI.
Picked pickedKind(int kind, int classCode)
{
    if (classCode == kTargetClass)
        return Picked::Target;
    if (kind == kOverlayKind && classCode >= kAlertClassFirst && classCode <= kAlertClassLast)
        return Picked::Alert;
    if (kind == kOverlayKind && classCode == kPoiClass)
        return Picked::Poi;
    if (kind == kChartKind && classCode == kEventClass)
        return Picked::Event;
    if (kind == kChartKind && classCode == kTrackPointClass)
        return Picked::TrackPoint;
    return Picked::Other;
}

// The first element of the row list attribute, when there is one.
bool firstRow(const IChartObject& object, unsigned long& row)
{
    QVariant value;
    if (!readAttribute(object, kRowListAttribute, value))
        return false;
    // A value that is not a list gives an empty one here and so counts as having no row.
    const QVariantList list = value.toList();
    if (list.isEmpty())
        return false;
    row = list.first().toULongLong();
    return true;
}

// Gives the free functions here, which have no tr of their own, the translation context of the
// class.
QString pickText(const char* text)
{
    return QCoreApplication::translate("ViewingState", text);
}

// "POI <name>" or "Event <name>", the number when the name is empty.
QString namedLine(const IChartObject& object, const char* label, int nameCode, int numberCode, bool isUnsigned)
{
    // The number is read only when the name is missing or empty. Events ask for the unsigned
    // reading, so that a large number does not show as negative.
    QString detail;
    QVariant name;
    QVariant number;
    if (readAttribute(object, nameCode, name) && !name.toString().isEmpty())
        detail = name.toString();
    else if (readAttribute(object, numberCode, number))
        detail = isUnsigned ? QString::number(number.toUInt()) : QString::number(number.toInt());
    return pickText(label) + QLatin1Char(' ') + detail;
}

// Null when no target is found or the engine throws, so callers need to test only the pointer. The
// object's own target comes first; the lookup by MMSI is tried only without one.
std::shared_ptr<ITarget> targetOf(const IChartObject& object)
{
    std::shared_ptr<ITarget> target;
    try {
        if (object.getTarget(target) && target)
            return target;
        // The DSC layer's marks name their ship; its target is the radio station's.
        int group = 0;
        QVariant mmsi;
        bool isNumber = false;
        if (!object.getObjectGroup(group) || group != korvel::tolvek_sdk::IRuvantaTargetsLayer::kTargetGroup ||
            !object.getAttributeValue(kTargetMmsiAttribute, mmsi))
            return nullptr;
        const qulonglong number = mmsi.toULongLong(&isNumber);
        UswRadioStationHandler* station = lookup::uswRadioStationHandler("uswHandler nullptr");
        if (!isNumber || !station || !station->getTarget(static_cast<unsigned long>(number), target))
            return nullptr;
        return target;
    } catch (...) {
        return nullptr;
    }
}

QString targetLine(const IChartObject& object)
{
    const std::shared_ptr<ITarget> target = targetOf(object);
    if (!target)
        return pickText("Unknown");
    unsigned long id = 0;
    switch (target->getType()) {
    case ITarget::Ais:
        return target->getId(id) ? pickText("AIS target") + QLatin1Char(' ') + QString::number(id)
                                 : pickText("AIS target");
    case ITarget::Arpa: {
        QVariant number;
        bool converted = false;
        // A missing or unreadable number leaves converted false, so the 0 used in its place is not
        // shown as a target number.
        const int value = target->getAttributeValue(kArpaNumberAttribute, number) ? number.toInt(&converted) : 0;
        return converted ? pickText("ARPA target") + QLatin1Char(' ') + QString::number(value)
                         : pickText("ARPA target");
    }
    case ITarget::RadioStation:
        return target->getId(id) ? pickText("USW target") + QLatin1Char(' ') + QString::number(id)
                                 : pickText("USW target");
    default: return pickText("Unknown");
    }
}

}  // namespace objectpick

// Gives a text for whatever it is handed, "Unknown" at worst, because each candidate needs its own
// menu line.
QString ViewingState::objectMenuLine(const IChartObject& object)
{
    using namespace objectpick;
    int kind = 0;
    int classCode = 0;
    if (!readKindAndClass(object, kind, classCode))
        return pickText("Unknown");
    switch (pickedKind(kind, classCode)) {
    case Picked::Target: return targetLine(object);
    case Picked::Alert: return pickText("Alert");
    case Picked::Poi: return namedLine(object, "POI", kPoiNameAttribute, kPoiNumberAttribute, false);
    case Picked::Event: return namedLine(object, "Event", kEventNameAttribute, kEventNumberAttribute, true);
    case Picked::TrackPoint: {
        unsigned long row = 0;
        return firstRow(object, row) ? pickText("Track point") + QLatin1Char(' ') + QString::number(row)
                                     : pickText("Track point");
    }
    case Picked::Other: break;
    }
    return pickText("Unknown");
}

void ViewingState::onObjectsClicked(std::list<std::shared_ptr<IChartObject>> objects, const QPointF& position)
{
    using namespace objectpick;
    // Cleared before anything can fail, so a pick that is given up leaves no older objects to be
    // chosen.
    m_candidates.clear();
    std::list<std::shared_ptr<IChartObject>> candidates;
    for (const auto& object : objects) {
        int kind = 0;
        int classCode = 0;
        // An object the engine cannot describe makes the whole pick doubtful.
        if (!object || !readKindAndClass(*object, kind, classCode))
            return;
        const Picked picked = pickedKind(kind, classCode);
        unsigned long row = 0;
        // A track point is of use only through its logbook row, so one without a row is dropped. A
        // pick of a target, an Other and such a track point leaves one candidate.
        if (picked == Picked::Other || (picked == Picked::TrackPoint && !firstRow(*object, row)))
            continue;
        candidates.push_back(object);
    }
    if (candidates.empty())
        return;
    m_candidates = std::move(candidates);
    m_clickPosition = position;
    if (m_candidates.size() == 1)
        onObjectSelected(0);
    else
        showObjectSelectMenu();
}

void ViewingState::showObjectSelectMenu()
{
    if (!m_window) {
        LOG_E << "sceneControls nullptr";
        return;
    }
    QStringList lines;
    // The lines keep the order of the candidates, one for each, because the menu answers with an
    // index that onObjectSelected applies to the list.
    for (const auto& object : m_candidates)
        lines << objectMenuLine(*object);
    // Without this, a second menu would add a second connection, and one choice would run
    // onObjectSelected twice.
    disconnect(m_menuConnection);
    m_menuConnection =
        connect(m_window, &TolvekWindow::objectSelectionMenuSelected, this, &ViewingState::onObjectSelected);
    emit m_window->showObjectSelectionMenu(m_clickPosition, lines);
}

void ViewingState::onObjectSelected(unsigned int index)
{
    using namespace objectpick;
    // Also turns away a choice that arrives after the candidates were cleared.
    if (index >= m_candidates.size()) {
        LOG_E << "index invalid";
        return;
    }
    // Held for the call: an action may release the candidates.
    const std::shared_ptr<IChartObject> object = *std::next(m_candidates.begin(), index);
    int kind = 0;
    int classCode = 0;
    if (!object || !readKindAndClass(*object, kind, classCode))
        return;
    const Picked picked = pickedKind(kind, classCode);
    switch (picked) {
    case Picked::Target: {
        const std::shared_ptr<ITarget> target = targetOf(*object);
        if (!target)
            return;
        if (vessel::Targets* targets = lookup::targets("targets nullptr"))
            targets->selectTarget(target);
        return;
    }
    case Picked::Alert:
    case Picked::TrackPoint: {
        // Alerts and track points both lead to a logbook row; without one there is nothing to
        // highlight.
        unsigned long row = 0;
        if (!firstRow(*object, row))
            return;
        IGuiRoot* gui = lookup::guiRoot("gui nullptr");
        if (!gui)
            return;
        ILogbookHighlight* logbook = gui->logbookHighlight();
        if (!logbook) {
            LOG_E << "logbookModel nullptr";
            return;
        }
        // A hidden logbook keeps the pick pending.
        if (!logbook->widgetVisible())
            return;
        if (picked == Picked::Alert)
            logbook->highlightAlert(row);
        else
            logbook->highlightTrackPoint(row);
        releasePendingSelection();
        return;
    }
    case Picked::Poi: {
        QVariant number;
        // The edit widget is opened by the POI's number, so without one nothing is shown.
        if (!readAttribute(*object, kPoiNumberAttribute, number))
            return;
        // The click position must be handed over before releasePendingSelection sets it back to 0,
        // 0.
        if (m_window)
            emit m_window->showPoiEditWidget(m_clickPosition, number.toInt());
        releasePendingSelection();
        return;
    }
    case Picked::Event:
        // The position goes in as a reference to the member, so the release has to wait until the
        // call is done.
        onEventClicked(*object, m_clickPosition);
        releasePendingSelection();
        return;
    case Picked::Other: releasePendingSelection(); return;
    }
}

void ViewingState::onEventClicked(const IChartObject& object, const QPointF& position)
{
    using namespace objectpick;
    if (!m_window) {
        LOG_E << "sceneControls nullptr";
        return;
    }
    QVariant number;
    // The number is required to open the widget. Name and text below are optional: their results
    // are ignored, and a missing one becomes an empty string.
    if (!readAttribute(object, kEventNumberAttribute, number))
        return;
    QVariant name;
    QVariant text;
    readAttribute(object, kEventNameAttribute, name);
    readAttribute(object, kEventTextAttribute, text);
    emit m_window->showEventEditWidget(position, static_cast<int>(number.toUInt()), name.toString(), text.toString());
}

// Ends a pick: the menu is disconnected as well as the objects released, so a late choice no
// longer arrives.
void ViewingState::releasePendingSelection()
{
    disconnect(m_menuConnection);
    m_menuConnection = {};
    m_candidates.clear();
    m_clickPosition = QPointF(0, 0);
}

// Pans by shifting the centre against the drag in plane coordinates, so the chart follows the
// pointer. If the centre cannot be read or converted, the chart stays where it is.
void ViewingState::moveScene(ISDKScene* sdkScene, double dx, double dy)
{
    if (!sdkScene)
        return;
    QGeoCoordinate centre;
    if (!sdkScene->getCenter(centre))
        return;
    QPointF plane;
    // The engine's points hold longitude in x and latitude in y, the reverse of QGeoCoordinate's
    // argument order.
    if (!sdkScene->convertPoint(ISDKScene::GeoToPlane, QPointF(centre.longitude(), centre.latitude()), plane)) {
        LOG_D << "CoordinateTransfrom failure";
        return;
    }
    // A drag of 10 to the right and 5 up arrives as 10, 5 and moves the centre by -10, -5.
    plane -= QPointF(dx, dy);
    QPointF geo;
    if (!sdkScene->convertPoint(ISDKScene::PlaneToGeo, plane, geo)) {
        LOG_D << "CoordinateTransfrom failure";
        return;
    }
    sdkScene->setCenter(QGeoCoordinate(geo.y(), geo.x()));
}

// Wheel, hover, touch

void ViewingState::onWheelEvent(IScene* scene, QWheelEvent* event)
{
    if (!scene || !event)
        return;
    closeMenus();
    ISDKScene* sdkScene = scene->sdkScene();
    if (!sdkScene) {
        LOG_E << "sdk scene is nullptr";
        return;
    }
    AppModeManager* modes = lookup::appModeManager(lookup::quiet);
    // Without a mode manager the wheel does nothing, not even zoom.
    if (!modes)
        return;
    const QPoint delta = event->angleDelta();
    // In radar mode the wheel over the main chart steps the range instead of zooming. Other
    // scenes, and a manager that is not a RadarModeManager, go on to the zoom below.
    if (modes->mode() == AppModeManager::Radar && isMainScene(scene)) {
        if (auto* radar = dynamic_cast<RadarModeManager*>(modes->getManager(AppModeManager::Radar))) {
            radar->setRangeStep(delta.y() > 0);
            return;
        }
    }
    // Only the direction counts, not the amount: a delta of 120 and one of 240 both zoom by 1.1.
    const double factor = (delta.y() > 0 || delta.x() > 0) ? 1.1 : 0.9;
    sdkScene->zoomAt(factor, event->position());
}

void ViewingState::onHoverEvent(IScene* scene, QHoverEvent* event)
{
    if (!scene || !event)
        return;
    // activate sets the cursor on the main scene's item only; any other scene gets it when the
    // pointer enters.
    if (event->type() == QEvent::HoverEnter)
        setCursor(scene);
    // The pointer left the chart (for a page, the panel beside it): no position to read out.
    if (event->type() == QEvent::HoverLeave) {
        if (m_window)
            m_window->setCursorGeoPosition(QGeoCoordinate());
        return;
    }
    QGeoCoordinate geo;
    cursorAt(scene, rounded(event->posF()), geo);
}

void ViewingState::onTouchEvent(IScene* scene, QTouchEvent* event)
{
    if (!scene || !event)
        return;
    const auto& points = event->touchPoints();
    if (points.size() == 1) {
        const QPointF position = points.first().pos();
        switch (event->type()) {
        case QEvent::TouchBegin:
            closeMenus();
            // The timer's signal carries no arguments, so scene, item and position are kept for
            // touchLongClick.
            m_longPressScene = scene;
            m_longPressItem = scene->item();
            m_pressPosition = position;
            m_longPressTimer.start();
            break;
        case QEvent::TouchEnd:
            m_pinchDistance = 0.0;
            // A timer still running means that the finger neither moved nor stayed long enough for
            // a long press, so the touch was a tap.
            if (m_longPressTimer.isActive()) {
                buttonClicked(scene, Qt::LeftButton, position);
                m_longPressTimer.stop();
            }
            m_lastDragPosition = QPointF(0, 0);
            break;
        case QEvent::TouchUpdate:
            // The first update ends the wait for a long press; from then on the touch is a drag.
            m_longPressTimer.stop();
            buttonDrag(scene, Qt::LeftButton, position);
            break;
        default: break;
        }
    } else if (points.size() == 2 && !isRadarMode()) {
        // A second finger turns the touch into a pinch. The long press is called off, and the drag
        // is forgotten so that a finger left over starts a new one without a jump.
        m_longPressTimer.stop();
        m_lastDragPosition = QPointF(0, 0);
        processTouchZoom(scene, event);
    }
}

// Acts as a right click where the touch began. The timer has run out by then, so lifting the
// finger does not add a left click.
void ViewingState::touchLongClick()
{
    // The item may have gone while the finger was held.
    if (!m_longPressItem)
        return;
    buttonClicked(m_longPressScene, Qt::RightButton, m_pressPosition);
}

void ViewingState::processTouchZoom(IScene* scene, QTouchEvent* event)
{
    if (!event || event->touchPoints().size() < 2)
        return;
    const QPointF p0 = event->touchPoints().at(0).pos();
    const QPointF p1 = event->touchPoints().at(1).pos();
    if (!scene) {
        LOG_E << "scene is nullptr";
        return;
    }
    if (event->type() == QEvent::TouchBegin) {
        // Both fingers landing together give the distance that the first update is compared with.
        m_pinchDistance = std::hypot(p0.x() - p1.x(), p0.y() - p1.y());
        return;
    }
    if (event->type() != QEvent::TouchUpdate)
        return;
    ISDKScene* sdkScene = scene->sdkScene();
    if (!sdkScene) {
        LOG_E << "sdk scene is nullptr";
        return;
    }
    const double distance = std::hypot(p0.x() - p1.x(), p0.y() - p1.y());
    const double previous = m_pinchDistance;
    // Stored at each update, so the next factor covers only the change since this one.
    m_pinchDistance = distance;
    // With no earlier distance there is no ratio yet, and dividing by 0 has to be avoided; this
    // update only records its distance.
    if (previous <= 0.0)
        return;
    // Fingers at 0, 0 and 120, 0 that were 100 apart before zoom by 1.2 at their midpoint, 60, 0.
    sdkScene->zoomAt(distance / previous, p1 + (p0 - p1) * 0.5);
}

// Conversions

bool ViewingState::scenePosToGeoCoordinate(IScene* scene, const QPointF& position, QGeoCoordinate& out) const
{
    if (!scene) {
        LOG_E << "scene is nullptr";
        return false;
    }
    ISDKScene* sdkScene = scene->sdkScene();
    if (!sdkScene) {
        LOG_E << "sdk scene is nullptr";
        return false;
    }
    QPointF geo;
    if (!sdkScene->convertPoint(ISDKScene::ItemToGeo, position, geo))
        return false;
    // Written only after a successful conversion, so a failure leaves the caller's coordinate
    // unchanged. The engine gives latitude in y and longitude in x.
    out.setLatitude(geo.y());
    out.setLongitude(geo.x());
    return true;
}

// After false, geo must not be used. Off the chart the read-out gets an invalid coordinate; when
// the conversion fails it is left as it was.
bool ViewingState::cursorAt(IScene* scene, const QPointF& position, QGeoCoordinate& geo) const
{
    // A point off the chart (a drag past its edge) converts to no place on it.
    const QQuickItem* item = scene ? scene->item() : nullptr;
    // QRectF counts its edges as inside, so a point exactly at the item's width still converts. A
    // scene without an item skips this check.
    if (item && !QRectF(0, 0, item->width(), item->height()).contains(position)) {
        if (m_window)
            m_window->setCursorGeoPosition(QGeoCoordinate());
        return false;
    }
    if (!scenePosToGeoCoordinate(scene, position, geo))
        return false;
    // The read-out follows the place under the pointer while it rests.
    if (m_window)
        m_window->setCursorAt(scene, position);
    return true;
}

bool ViewingState::createRectangleGeometry(IScene* scene, const QPointF& position, QGeoCoordinate& first,
                                           QGeoCoordinate& second)
{
    if (!scene)
        return false;
    ISDKScene* sdkScene = scene->sdkScene();
    if (!sdkScene) {
        LOG_E << "sdk scene is nullptr";
        return false;
    }
    const double x = position.x();
    const double y = position.y();
    const double h = m_pickHalfSize;
    // Opposite corners of the pick square in item pixels, where y grows downwards. Position 100,
    // 100 with half size 10 gives 90, 110 at the lower left and 110, 90 at the upper right.
    const QPointF c1(std::trunc(x - h), std::trunc(y + h));
    const QPointF c2(std::trunc(x + h), std::trunc(y - h));
    // Turns the corners about the clicked point by the chart's rotation. QTransform applies the
    // last call first: the point moves to the origin, is turned and moves back. Without the two
    // shifts the square would swing around the item's corner.
    QTransform turn;
    turn.translate(x, y);
    turn.rotate(sdkScene->getRotation());
    turn.translate(-x, -y);
    QPointF geo1;
    QPointF geo2;
    if (!sdkScene->convertPoint(ISDKScene::ItemToGeo, turn.map(c1), geo1) ||
        !sdkScene->convertPoint(ISDKScene::ItemToGeo, turn.map(c2), geo2))
        return false;
    // The order is swapped here: first is the upper right corner and second the lower left, as
    // getObjectsFromScene hands them to the engine.
    first = QGeoCoordinate(geo2.y(), geo2.x());
    second = QGeoCoordinate(geo1.y(), geo1.x());
    return true;
}

// The engine searches a geographic rectangle, so the pixel square is converted first; if that
// fails, nothing is picked.
bool ViewingState::getObjectsFromScene(IScene* scene, const QPointF& position,
                                       std::list<std::shared_ptr<IChartObject>>& objects)
{
    if (!scene)
        return false;
    ISDKScene* sdkScene = scene->sdkScene();
    if (!sdkScene) {
        LOG_E << "sdk scene nullptr";
        return false;
    }
    QGeoCoordinate first;
    QGeoCoordinate second;
    if (!createRectangleGeometry(scene, position, first, second))
        return false;
    return sdkScene->getObjectsInRect(first, second, objects);
}

void ViewingState::setCursor(IScene* scene)
{
    QQuickItem* item = scene ? scene->item() : nullptr;
    if (!item)
        return;
    // Loaded once per palette and file: a tool may set its cursor at every hover move.
    const auto key = std::make_pair(m_palette, getCursorFileName());
    auto it = m_cursors.find(key);
    if (it == m_cursors.end()) {
        QCursor cursor;
        // A picture that does not load leaves the present cursor and is not cached, so the next
        // call tries again.
        if (!loadCursor(key.first, key.second, cursor))
            return;
        it = m_cursors.emplace(key, cursor).first;
    }
    item->setCursor(it->second);
}

}  // namespace korvel::ecs::gui

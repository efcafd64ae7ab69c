/*
 * Turns a list of key bindings into handler objects and carries out the action behind each one.
 * construct() looks up every item's handler_id in a map of build methods and returns the handlers,
 * which know how to describe their binding as text and run doRequest(). The actions store nothing
 * in the handler: on each press they look up the GUI root, chart window, settings, sensors or
 * radar afresh and do nothing if what they need is absent. Toggling actions likewise read the
 * present state from its owner before they reverse it. defaultShortcuts() supplies a binding for
 * each handler, and postExitRequest() asks the application to end through the event dispatcher.
 */
#include "shell/ShortcutHandlers.h"

#include <QCoreApplication>
#include <QGeoCoordinate>
#include <QKeySequence>
#include <QObject>
#include <QStringList>

#include <any>

#include "core/GuiRoot.h"
#include "core/ShortcutTargets.h"
#include "core/Log.h"
#include "core/Lookup.h"
#include "korvel/event_dispatch/EventIdentity.h"
#include "korvel/event_dispatch/Events.h"
#include "korvel/event_dispatch/IEventDispatcher.h"
#include "safety/AlertModel.h"
#include "safety/SARModel.h"
#include "sdk/ISDKScene.h"
#include "sensors/OwnShip.h"
#include "sensors/SensorsListModel.h"
#include "settings/ChartSettings.h"
#include "settings/EcsSettings.h"
#include "settings/Settings.h"
#include "targets/RadarSensorSettingsModel.h"

// Every action but the acknowledgement logs its name under the shortcut manager's tag.
#define ECS_SHORTCUT_ACTION_LOG(name) KLOG_AT(static_cast<::korvel::logger::LogSeverity>(0), "ShortcutsManager") << name

namespace korvel::ecs::gui {

namespace {

using settings::ChartSettings;
using settings::EcsSettings;

// Declares a handler class: its id, its description (marked with QT_TRANSLATE_NOOP in the QObject
// context, where the text extractor finds it, and translated there), whether it stays out of the
// shortcut table (`Hidden`) and its action's members.
#define ECS_SHORTCUT_HANDLER_CLASS(Class, Id, Description, Hidden, ...)                                                \
    class Class final : public ShortcutHandler                                                                         \
    {                                                                                                                  \
    public:                                                                                                            \
        static constexpr int kId = Id;                                                                                 \
        explicit Class(const ShortcutsConfigItem& item) : ShortcutHandler(kId, item) {}                                \
        QString getDescription() const override { return QCoreApplication::translate("QObject", Description); }        \
        bool isHide() const override { return Hidden; }                                                                \
        __VA_ARGS__                                                                                                    \
    };

// A handler whose action is defined below.
#define ECS_SHORTCUT_HANDLER(Class, Id, Description, Hidden)                                                           \
    ECS_SHORTCUT_HANDLER_CLASS(Class, Id, Description, Hidden, void doRequest() const override;)

// Kept in the file and the handler list for its binding, but acting on nothing: it takes no key,
// so that its Ctrl+A stays the focused field's "select all" and the tables' "choose all".
#define ECS_SHORTCUT_HANDLER_WITHOUT_ACTION(Class, Id, Description, Hidden)                                            \
    ECS_SHORTCUT_HANDLER_CLASS(                                                                                        \
        Class, Id, Description, Hidden,                                                                                \
        bool hasAction() const override { return false; } void doRequest() const override{})

// The second argument is the id that a binding names in handler_id, so a changed number cuts
// existing bindings off from their action. Ids must be unique, since construct() keys its map by
// them, but gaps are harmless. A new handler also needs its ECS_SHORTCUT_BUILD line, the matching
// member of ShortcutHandlersBuilder and an entry in the map of construct(). Only 51 and 72 are
// hidden from the shortcut table.
ECS_SHORTCUT_HANDLER(OpenHelpHandler, 1, QT_TRANSLATE_NOOP("QObject", "Help"), false)
ECS_SHORTCUT_HANDLER(OpenSettingsHandler, 2, QT_TRANSLATE_NOOP("QObject", "Settings"), false)
ECS_SHORTCUT_HANDLER(OpenMainMenuHandler, 3, QT_TRANSLATE_NOOP("QObject", "Main Menu"), false)
ECS_SHORTCUT_HANDLER(OpenTargetTableHandler, 4, QT_TRANSLATE_NOOP("QObject", "Targets Table"), false)
ECS_SHORTCUT_HANDLER(OpenRoutesHandler, 5, QT_TRANSLATE_NOOP("QObject", "Routes"), false)
ECS_SHORTCUT_HANDLER(AheadHandler, 30, QT_TRANSLATE_NOOP("QObject", "Ahead"), false)
ECS_SHORTCUT_HANDLER(SwitchChartOrientationHandler, 31, QT_TRANSLATE_NOOP("QObject", "Chart Orientation"), false)
ECS_SHORTCUT_HANDLER(ZoomInHandler, 32, QT_TRANSLATE_NOOP("QObject", "Zoom In"), false)
ECS_SHORTCUT_HANDLER(ZoomOutHandler, 33, QT_TRANSLATE_NOOP("QObject", "Zoom Out"), false)
ECS_SHORTCUT_HANDLER(FixScaleHandler, 34, QT_TRANSLATE_NOOP("QObject", "Fix Scale"), false)
ECS_SHORTCUT_HANDLER(StandardDisplayHandler, 35, QT_TRANSLATE_NOOP("QObject", "Standard Display"), false)
ECS_SHORTCUT_HANDLER(DayPaletteHandler, 36, QT_TRANSLATE_NOOP("QObject", "Day Palette"), false)
ECS_SHORTCUT_HANDLER(DuskPaletteHandler, 37, QT_TRANSLATE_NOOP("QObject", "Dusk Palette"), false)
ECS_SHORTCUT_HANDLER(NightPaletteHandler, 38, QT_TRANSLATE_NOOP("QObject", "Night Palette"), false)
ECS_SHORTCUT_HANDLER(RangeRingsHandler, 39, QT_TRANSLATE_NOOP("QObject", "RC On/Off"), false)
ECS_SHORTCUT_HANDLER(ActivateMobHandler, 50, QT_TRANSLATE_NOOP("QObject", "POB"), false)
ECS_SHORTCUT_HANDLER_WITHOUT_ACTION(AckAlertHandler, 51, QT_TRANSLATE_NOOP("QObject", "Alert acknowledge"), true)
ECS_SHORTCUT_HANDLER(SilenceAlertsHandler, 52, QT_TRANSLATE_NOOP("QObject", "Silence Alerts"), false)
ECS_SHORTCUT_HANDLER(AddEventMarkHandler, 53, QT_TRANSLATE_NOOP("QObject", "Event Marker"), false)
ECS_SHORTCUT_HANDLER(ServiceHandler, 54, QT_TRANSLATE_NOOP("QObject", "Service mode"), false)
ECS_SHORTCUT_HANDLER(AdminPrivelegesHandler, 70, QT_TRANSLATE_NOOP("QObject", "Service priveleges"), false)
ECS_SHORTCUT_HANDLER(ResetUiConfigHandler, 71, QT_TRANSLATE_NOOP("QObject", "Reset GUI"), false)
ECS_SHORTCUT_HANDLER(ResetAppConfigHandler, 72, QT_TRANSLATE_NOOP("QObject", "Reset App Config"), true)
ECS_SHORTCUT_HANDLER(EnableArpaHandler, 100, QT_TRANSLATE_NOOP("QObject", "ARPA on/off"), false)
ECS_SHORTCUT_HANDLER(ArpaOverlayHandler, 101, QT_TRANSLATE_NOOP("QObject", "Radar Overlay On/Off"), false)
ECS_SHORTCUT_HANDLER(ArpaGainInHandler, 102, QT_TRANSLATE_NOOP("QObject", "Radar Gain In"), false)
ECS_SHORTCUT_HANDLER(ArpaGainOutHandler, 103, QT_TRANSLATE_NOOP("QObject", "Radar Gain Out"), false)
ECS_SHORTCUT_HANDLER(ArpaClutterInHandler, 104, QT_TRANSLATE_NOOP("QObject", "Radar Clutter In"), false)
ECS_SHORTCUT_HANDLER(ArpaClutterOutHandler, 105, QT_TRANSLATE_NOOP("QObject", "Radar Clutter Out"), false)
ECS_SHORTCUT_HANDLER(ArpaSeaInHandler, 106, QT_TRANSLATE_NOOP("QObject", "Radar Sea In"), false)
ECS_SHORTCUT_HANDLER(ArpaSeaOutHandler, 107, QT_TRANSLATE_NOOP("QObject", "Radar Sea Out"), false)
ECS_SHORTCUT_HANDLER(ArpaRangeUpHandler, 108, QT_TRANSLATE_NOOP("QObject", "Radar Range Up"), false)
ECS_SHORTCUT_HANDLER(ArpaRangeDownHandler, 109, QT_TRANSLATE_NOOP("QObject", "Radar Range Down"), false)

#undef ECS_SHORTCUT_HANDLER
#undef ECS_SHORTCUT_HANDLER_WITHOUT_ACTION
#undef ECS_SHORTCUT_HANDLER_CLASS

constexpr unsigned kShortcutShift = Qt::ShiftModifier;
// Plain unsigned values can be or-ed together in the default table and stay plain numbers, whereas
// or-ing the Qt enumerators would give a Qt::KeyboardModifiers object.
constexpr unsigned kShortcutCtrl = Qt::ControlModifier;
constexpr unsigned kShortcutAlt = Qt::AltModifier;

// Starting point for the actions that go through the GUI. The result can be null, so each helper
// built on it either tests it or passes the null on.
IGuiRoot* shortcutRoot()
{
    return lookup::guiRoot("gui is nullptr");
}

// The GUI root as the shortcut actions use it.
IShortcutGuiActions* shortcutGui()
{
    // A dynamic_cast of null gives null, so one test by the caller covers both a missing root and
    // a root that does not implement this interface.
    return dynamic_cast<IShortcutGuiActions*>(shortcutRoot());
}

// Asks the GUI root for a page by name, and does nothing without a root. Besides the bottom-panel
// pages the handlers also pass "adminPassDialog", which is not in kPanelPageNames.
void showPage(const QString& name)
{
    if (IGuiRoot* gui = shortcutRoot())
        gui->showWidget(name);
}

// Reaches the chart commands through the main window, which has to implement IChartWindowCommands;
// otherwise the caller gets null, just as it does without a GUI root.
IChartWindowCommands* shortcutChartWindow()
{
    IGuiRoot* gui = shortcutRoot();
    if (!gui)
        return nullptr;
    return lookup::present(dynamic_cast<IChartWindowCommands*>(gui->getQuickWindow(IGuiRoot::kMainWindow)),
                           lookup::Missing("chart window is nullptr"));
}

// Fetches a view model by its registered name and checks its type. The name need not equal the
// class: SensorsListModel is found under "SensorsSettings". T has to be a QObject class with its
// own Q_OBJECT, as qobject_cast requires. A name that leads to another type gives null.
template<class T> T* shortcutViewModel(const char* name, const char* missing)
{
    IShortcutGuiActions* gui = shortcutGui();
    // The text in missing belongs to the view model alone; when the GUI itself is absent the
    // function returns null without using it.
    return gui ? lookup::present(qobject_cast<T*>(gui->viewModel(name)), lookup::Missing(missing)) : nullptr;
}

// Goes through the settings root to its ECS part. Either may be missing, and each has its own
// message, so the two cases can be told apart.
EcsSettings* shortcutEcsSettings()
{
    settings::Settings* all = lookup::settings("settings is nullptr");
    return all ? lookup::present(all->ecsSettings(), lookup::Missing("ecs settings is nullptr")) : nullptr;
}

// Shared by the three palette actions, which pass 0 for day, 1 for dusk and 2 for night. The
// stored number is the palette itself, so the three must keep these values.
void setPalette(int palette)
{
    if (EcsSettings* ecs = shortcutEcsSettings())
        ecs->setSetting(EcsSettings::SYSTEM_DISPLAY_PALETTE, palette, true);
}

// The radar settings are reached through the overlay object, which must be a
// RadarSensorSettingsModel; null covers both no overlay and one of another type.
RadarSensorSettingsModel* shortcutRadar()
{
    return dynamic_cast<RadarSensorSettingsModel*>(lookup::radarOverlay());
}

// One step of a radar filter within 0..100; a value the radar never reported counts as 0.
void stepRadarFilter(int key, int step)
{
    RadarSensorSettingsModel* radar = shortcutRadar();
    if (!radar)
        return;
    // QVariant::toInt() gives 0 for an invalid or non-numeric value, so the first step up from an
    // unknown value writes 1 and a step down does nothing.
    const int value = radar->getSetting(key).toInt();
    // The limit is tested before the step is added, which holds the range only for steps of 1 and
    // -1, the ones the handlers use: 99 goes to 100 and then stays, 1 goes to 0 and then stays. A
    // step of 10 from 95 would write 105. At a limit nothing is written at all.
    if ((step > 0 && value < 100) || (step < 0 && value > 0))
        radar->setSetting(key, value + step);
}

void OpenHelpHandler::doRequest() const
{
    ECS_SHORTCUT_ACTION_LOG("OpenHelp");
    showPage(QStringLiteral("Help"));
}

void OpenSettingsHandler::doRequest() const
{
    ECS_SHORTCUT_ACTION_LOG("OpenSettings");
    showPage(QStringLiteral("Settings"));
}

// Toggles, so the same key opens the menu and closes it again.
void OpenMainMenuHandler::doRequest() const
{
    ECS_SHORTCUT_ACTION_LOG("OpenMainMenu");
    if (IShortcutGuiActions* gui = shortcutGui())
        gui->toggleMainMenu();
}

void OpenTargetTableHandler::doRequest() const
{
    ECS_SHORTCUT_ACTION_LOG("OpenTargetTable");
    showPage(QStringLiteral("TargetsTableWidget"));
}

void OpenRoutesHandler::doRequest() const
{
    ECS_SHORTCUT_ACTION_LOG("OpenRoutesHandler");
    showPage(QStringLiteral("Routes"));
}

// Centres the main chart on the own ship once; it sets no following mode, so the key has to be
// pressed again after the ship has moved.
void AheadHandler::doRequest() const
{
    ECS_SHORTCUT_ACTION_LOG("Ahead");
    vessel::OwnShip* ship = lookup::ownShip("own ship is nullptr");
    if (!ship)
        return;
    const QGeoCoordinate position = ship->position();
    // Centring on no position would throw the chart somewhere arbitrary.
    if (!position.isValid()) {
        ECS_SHORTCUT_ACTION_LOG("invalid position");
        return;
    }
    // The scene is looked up only after the position has passed the check. "main" is the same
    // scene name that the zoom actions pass to the chart window.
    if (ISDKScene* scene = lookup::sdkScene(QStringLiteral("main")))
        scene->setCenter(position);
}

void SwitchChartOrientationHandler::doRequest() const
{
    ECS_SHORTCUT_ACTION_LOG("SwitchChartOrientation");
    if (IChartWindowCommands* window = shortcutChartWindow())
        window->checkoutChartOrientation();
}

// The flag passed to stepSceneScale() gives the direction: true here for zooming in, false in
// ZoomOutHandler.
void ZoomInHandler::doRequest() const
{
    ECS_SHORTCUT_ACTION_LOG("ZoomIn");
    if (IChartWindowCommands* window = shortcutChartWindow())
        window->stepSceneScale(QStringLiteral("main"), true);
}

void ZoomOutHandler::doRequest() const
{
    ECS_SHORTCUT_ACTION_LOG("ZoomOut");
    if (IChartWindowCommands* window = shortcutChartWindow())
        window->stepSceneScale(QStringLiteral("main"), false);
}

// Reverses the fixed scale: the present state is read from the chart settings, but the change is
// made through the chart window, so both must be available.
void FixScaleHandler::doRequest() const
{
    ECS_SHORTCUT_ACTION_LOG("FixScale");
    settings::Settings* all = lookup::settings("settings is nullptr");
    ChartSettings* chart = all ? all->chartSettings() : nullptr;
    if (!chart)
        return;
    // The setting is read as a number and anything but 0 counts as fixed. A value that cannot be
    // converted reads as 0.0, that is not fixed, so the action then switches the fixing on.
    const bool fixed = chart->getSetting(ChartSettings::FIX_CHART_SCALE).toDouble() != 0.0;
    if (IChartWindowCommands* window = shortcutChartWindow())
        window->setChartFixScaleEnabled(!fixed);
}

void StandardDisplayHandler::doRequest() const
{
    ECS_SHORTCUT_ACTION_LOG("StandardDisplay");
    // One interface both reports and sets the state, so no copy is kept here that could drift from
    // what the display shows.
    if (IShortcutGuiActions* gui = shortcutGui())
        gui->setSTDDisplayEnabled(!gui->getSTDDisplayEnabled());
}

void DayPaletteHandler::doRequest() const
{
    ECS_SHORTCUT_ACTION_LOG("DayPalette");
    setPalette(0);
}

void DuskPaletteHandler::doRequest() const
{
    ECS_SHORTCUT_ACTION_LOG("DuskPalette");
    setPalette(1);
}

void NightPaletteHandler::doRequest() const
{
    ECS_SHORTCUT_ACTION_LOG("NightPalette");
    setPalette(2);
}

void RangeRingsHandler::doRequest() const
{
    ECS_SHORTCUT_ACTION_LOG("RangeRings");
    IShortcutGuiActions* gui = shortcutGui();
    // The condition folds two cases into one: rings is null when there is no GUI and also when the
    // GUI has no range rings. In both the key does nothing.
    if (IRangeRings* rings = gui ? gui->radarRangeRings() : nullptr)
        rings->setIsRRVisible(!rings->isRRVisible());
}

// Starts the POB mode but never ends it.
void ActivateMobHandler::doRequest() const
{
    ECS_SHORTCUT_ACTION_LOG("ActivateMob");
    SARModel* sar = shortcutViewModel<SARModel>("SARModel", "SARModel is nullptr");
    // A second press while POB is active must not start it again, so it returns before the
    // position is even checked.
    if (!sar || sar->isMOBActive())
        return;
    // Activation needs a valid own-ship position. Without one the user is told why nothing
    // happened, provided the GUI is there to show the notice.
    if (sar->isOwnShipPositionValid())
        sar->activateMOB();
    else if (IShortcutGuiActions* gui = shortcutGui())
        gui->showInformation(QObject::tr("Position of the vessel is required to activate POB"));
}

void SilenceAlertsHandler::doRequest() const
{
    ECS_SHORTCUT_ACTION_LOG("SilenceAlertsHandler");
    if (AlertModel* alerts = shortcutViewModel<AlertModel>("AlertModel", "AlertModel is nullptr"))
        alerts->muteAll();
}

void AddEventMarkHandler::doRequest() const
{
    ECS_SHORTCUT_ACTION_LOG("AddEventMark");
    IShortcutGuiActions* gui = shortcutGui();
    // eventMarks() may only be called on an existing GUI, hence the conditional inside the
    // condition; a missing marks object ends in the same silent return as a missing GUI.
    if (IEventMarks* marks =
            gui ? lookup::present(gui->eventMarks(), lookup::Missing("EventModel is nullptr")) : nullptr)
        marks->addEventMark();
}

// Leaves the application when admin privileges are on and otherwise asks for the password. The
// press that opens the dialog does not exit; the privileges are read anew at the next press.
void ServiceHandler::doRequest() const
{
    ECS_SHORTCUT_ACTION_LOG("Service");
    IShortcutGuiActions* gui = shortcutGui();
    if (!gui)
        return;
    // The exit is only requested here. The result is ignored, so without a dispatcher the key has
    // no effect.
    if (gui->isAdminPrivilegesEnabled())
        postExitRequest(0);
    else
        showPage(QStringLiteral("adminPassDialog"));
}

// Switches the privileges off directly, but on only by way of the password dialog: this action
// never passes true to setIsAdminPrivilegesEnabled().
void AdminPrivelegesHandler::doRequest() const
{
    ECS_SHORTCUT_ACTION_LOG("AdminPriveleges");
    IShortcutGuiActions* gui = shortcutGui();
    if (!gui)
        return;
    if (gui->isAdminPrivilegesEnabled())
        gui->setIsAdminPrivilegesEnabled(false);
    else
        showPage(QStringLiteral("adminPassDialog"));
}

void ResetUiConfigHandler::doRequest() const
{
    ECS_SHORTCUT_ACTION_LOG("ResetUiConfig");
    settings::Settings* all = lookup::settings("settings is nullptr");
    if (!all)
        return;
    // This runs even when the ECS settings turn out to be missing; only the width below depends on
    // them.
    all->deleteGraphicConfig();
    // The overview widget's width is kept among the ECS settings, not in the graphic
    // configuration, so it has to be put back to 150 separately.
    if (EcsSettings* ecs = all->ecsSettings())
        ecs->setSetting(EcsSettings::OVERVIEW_WIDGET_WIDTH, 150, true);
}

// Hidden from the shortcut table, yet unlike the hidden acknowledgement handler it has a real
// action, which its binding (Ctrl+Alt+P by default) triggers.
void ResetAppConfigHandler::doRequest() const
{
    ECS_SHORTCUT_ACTION_LOG("ResetAppConfig");
    if (settings::Settings* all = lookup::settings("settings is nullptr"))
        all->deleteDefaultAppConfig();
}

// Switches the ARPA sources as a group. Their common state is judged from one first-priority
// source, so sources that differ from each other all follow the opposite of that one.
void EnableArpaHandler::doRequest() const
{
    ECS_SHORTCUT_ACTION_LOG("EnableArpa");
    auto* list = shortcutViewModel<SensorsListModel>("SensorsSettings", "SensorsListModel is nullptr");
    if (!list)
        return;
    // A local vector, so the types, priorities and flags read below stay the same while
    // setSensorActive() changes the model. Positions in it are used as the model's own sensor
    // indices, so it must not be sorted or filtered.
    const std::vector<korvel::sensors::SensorConfig> sensors = list->getSensors();
    constexpr int arpa = static_cast<int>(korvel::sensors::SensorType::Arpa);
    // The last first-priority ARPA source tells whether ARPA is on now.
    int last = -1;
    // The loop runs to the end on purpose, so a later match replaces an earlier one. With
    // first-priority ARPA sources at 1 and 3 and a second-priority one at 4, last becomes 3.
    for (size_t i = 0; i < sensors.size(); ++i) {
        if (sensors[i].type == arpa && sensors[i].priority == 0)
            last = static_cast<int>(i);
    }
    // Without a first-priority ARPA source there is no state to reverse, so nothing changes, even
    // if an ARPA source of another priority is active.
    if (last < 0)
        return;
    const bool switchOff = sensors[static_cast<size_t>(last)].active;
    // Off and on are not symmetric. Take ARPA sources at 1 and 3 with priority 0 and at 4 with
    // priority 1: if 3 is active, then 1, 3 and 4 are all switched off; if 3 is inactive, only 1
    // and 3 are switched on and 4 is left as it is.
    for (size_t i = 0; i < sensors.size(); ++i) {
        if (sensors[i].type != arpa)
            continue;
        if (switchOff)
            list->setSensorActive(static_cast<int>(i), false);
        else if (sensors[i].priority == 0)
            list->setSensorActive(static_cast<int>(i), true);
    }
}

void ArpaOverlayHandler::doRequest() const
{
    ECS_SHORTCUT_ACTION_LOG("ArpaOverlay");
    // Changes only whether the radar layer is shown; the ARPA sources are switched by
    // EnableArpaHandler.
    if (RadarSensorSettingsModel* radar = shortcutRadar())
        radar->setIsRadarLayerOn(!radar->isRadarLayerOn());
}

void ArpaGainInHandler::doRequest() const
{
    ECS_SHORTCUT_ACTION_LOG("ArpaGainIn");
    stepRadarFilter(RadarSensorSettingsModel::FilterGain, 1);
}

void ArpaGainOutHandler::doRequest() const
{
    ECS_SHORTCUT_ACTION_LOG("ArpaGainOut");
    stepRadarFilter(RadarSensorSettingsModel::FilterGain, -1);
}

// The clutter keys act on the rain filter; the sea filter has its own pair of keys below.
void ArpaClutterInHandler::doRequest() const
{
    ECS_SHORTCUT_ACTION_LOG("ArpaClutterIn");
    stepRadarFilter(RadarSensorSettingsModel::FilterRain, 1);
}

void ArpaClutterOutHandler::doRequest() const
{
    ECS_SHORTCUT_ACTION_LOG("ArpaClutterOut");
    stepRadarFilter(RadarSensorSettingsModel::FilterRain, -1);
}

void ArpaSeaInHandler::doRequest() const
{
    ECS_SHORTCUT_ACTION_LOG("ArpaSeaIn");
    stepRadarFilter(RadarSensorSettingsModel::FilterSea, 1);
}

void ArpaSeaOutHandler::doRequest() const
{
    ECS_SHORTCUT_ACTION_LOG("ArpaSeaOut");
    stepRadarFilter(RadarSensorSettingsModel::FilterSea, -1);
}

void ArpaRangeUpHandler::doRequest() const
{
    ECS_SHORTCUT_ACTION_LOG("ArpaRangeUp");
    // The range has no value to read and step as the filters have: the key itself says the
    // direction, so an empty QVariant is passed and no limit is checked here.
    if (RadarSensorSettingsModel* radar = shortcutRadar())
        radar->setSetting(RadarSensorSettingsModel::RangeUp, QVariant());
}

void ArpaRangeDownHandler::doRequest() const
{
    ECS_SHORTCUT_ACTION_LOG("ArpaRangeDown");
    if (RadarSensorSettingsModel* radar = shortcutRadar())
        radar->setSetting(RadarSensorSettingsModel::RangeDown, QVariant());
}

}  // namespace

// Gives the text of a binding, such as "Ctrl+A". It is the untranslated portable form, whereas the
// mouse button names below are translated.
QString ShortcutsConfigItem::toString(int key, unsigned int modifiers)
{
    // These two keys get names of their own instead of the ones QKeySequence would produce, which
    // is why their text is put together by hand.
    static const std::map<int, QString> special_case_keys = {{Qt::Key_Super_L, QStringLiteral("Win L")},
                                                             {Qt::Key_Super_R, QStringLiteral("Win R")}};
    const auto special = special_case_keys.find(key);
    if (special != special_case_keys.end()) {
        QStringList parts;
        // Meta, Ctrl, Alt, Shift is the order QKeySequence uses for portable text, so both
        // branches read alike: Super_L with Ctrl and Shift gives "Ctrl+Shift+Win L".
        if (modifiers & Qt::MetaModifier)
            parts << QStringLiteral("Meta");
        if (modifiers & Qt::ControlModifier)
            parts << QStringLiteral("Ctrl");
        if (modifiers & Qt::AltModifier)
            parts << QStringLiteral("Alt");
        if (modifiers & Qt::ShiftModifier)
            parts << QStringLiteral("Shift");
        parts << special->second;
        return parts.join(QLatin1Char('+'));
    }
    // An item without key and modifiers has no keyboard binding and gives an empty text. Modifiers
    // without a key still go on to QKeySequence.
    if (key == 0 && modifiers == 0)
        return {};
    // Qt keeps the modifiers in bits above the key code, so the sum holds both: Key_A is 0x41 and
    // Ctrl is 0x04000000, which makes 0x04000041, or "Ctrl+A". The sum is formed as unsigned and
    // then converted to the int that QKeySequence takes.
    return QKeySequence(static_cast<int>(static_cast<unsigned>(key) + modifiers)).toString(QKeySequence::PortableText);
}

// The numbers are the values of Qt::MouseButton; 0 means no button and gives an empty text.
QString ShortcutsConfigItem::mouseButtonsToString(int buttons)
{
    switch (buttons) {
    case 0: return {};
    case 1: return QObject::tr("Left Button");
    case 2: return QObject::tr("Right Button");
    case 4: return QObject::tr("Middle Button");
    case 8: return QObject::tr("Back Button");
    case 16: return QObject::tr("Forward Button");
    case 32: return QObject::tr("Task Button");
    // The whole value is compared, not its single bits, so a combination gets the numbered form
    // too: left and right together, 1 + 2, read "Button #3".
    default: return QObject::tr("Button #%1").arg(buttons);
    }
}

// The built-in bindings, one row for each handler id and no key combination used twice. In a row
// the key comes first, then the modifiers, then the handler id: {Key_F7, Shift, 35, 0} ties
// Shift+F7 to the standard display.
const ShortcutsConfig& defaultShortcuts()
{
    static const ShortcutsConfig defaults{{
        {Qt::Key_F1, 0, 1, 0},
        {Qt::Key_F2, 0, 2, 0},
        {Qt::Key_F4, 0, 50, 0},
        {Qt::Key_F5, 0, 70, 0},
        {Qt::Key_F6, 0, 5, 0},
        {Qt::Key_F7, kShortcutShift, 35, 0},
        {Qt::Key_F8, 0, 30, 0},
        {Qt::Key_A, kShortcutCtrl, 51, 0},
        {Qt::Key_A, kShortcutShift | kShortcutCtrl, 52, 0},
        {Qt::Key_J, kShortcutCtrl, 53, 0},
        {Qt::Key_F1, kShortcutAlt, 36, 0},
        {Qt::Key_F2, kShortcutAlt, 37, 0},
        {Qt::Key_F3, kShortcutAlt, 38, 0},
        {Qt::Key_Q, kShortcutAlt, 101, 0},
        {Qt::Key_Plus, 0, 32, 0},
        {Qt::Key_Minus, 0, 33, 0},
        {Qt::Key_Super_L, 0, 3, 0},
        {Qt::Key_H, kShortcutAlt, 31, 0},
        {Qt::Key_G, kShortcutAlt, 102, 0},
        {Qt::Key_G, kShortcutCtrl, 103, 0},
        {Qt::Key_K, kShortcutAlt, 104, 0},
        {Qt::Key_K, kShortcutCtrl, 105, 0},
        {Qt::Key_T, kShortcutAlt, 106, 0},
        {Qt::Key_T, kShortcutCtrl, 107, 0},
        {Qt::Key_Y, kShortcutAlt, 39, 0},
        {Qt::Key_J, kShortcutAlt, 4, 0},
        {Qt::Key_F11, kShortcutShift, 100, 0},
        {Qt::Key_Plus, kShortcutCtrl, 108, 0},
        {Qt::Key_Minus, kShortcutCtrl, 109, 0},
        {Qt::Key_G, kShortcutCtrl | kShortcutAlt, 71, 0},
        {Qt::Key_F, kShortcutAlt, 34, 0},
        {Qt::Key_P, kShortcutCtrl | kShortcutAlt, 72, 0},
        {Qt::Key_S, kShortcutCtrl | kShortcutAlt, 54, 0},
    }};
    // The table is a function-local static, built at the first call, so the reference stays valid
    // for later callers.
    return defaults;
}

// The text is made from the stored button value at each call, so the translated name follows the
// language in use at that time.
QString ShortcutHandler::getMouseButtons() const
{
    return ShortcutsConfigItem::mouseButtonsToString(mouse_buttons);
}

QString ShortcutHandler::getKeySequence() const
{
    return ShortcutsConfigItem::toString(key, modifiers);
}

// Defines one build method of ShortcutHandlersBuilder per handler. The classes sit in this file's
// unnamed namespace, so callers elsewhere hold the result only through ShortcutHandlerPtr.
#define ECS_SHORTCUT_BUILD(Class)                                                                                      \
    ShortcutHandlerPtr ShortcutHandlersBuilder::build##Class(const ShortcutsConfigItem& item) const                    \
    {                                                                                                                  \
        return std::make_shared<Class>(item);                                                                          \
    }

ECS_SHORTCUT_BUILD(OpenHelpHandler)
ECS_SHORTCUT_BUILD(OpenSettingsHandler)
ECS_SHORTCUT_BUILD(AdminPrivelegesHandler)
ECS_SHORTCUT_BUILD(ActivateMobHandler)
ECS_SHORTCUT_BUILD(AheadHandler)
ECS_SHORTCUT_BUILD(StandardDisplayHandler)
ECS_SHORTCUT_BUILD(AckAlertHandler)
ECS_SHORTCUT_BUILD(AddEventMarkHandler)
ECS_SHORTCUT_BUILD(DayPaletteHandler)
ECS_SHORTCUT_BUILD(DuskPaletteHandler)
ECS_SHORTCUT_BUILD(NightPaletteHandler)
ECS_SHORTCUT_BUILD(ArpaOverlayHandler)
ECS_SHORTCUT_BUILD(ZoomInHandler)
ECS_SHORTCUT_BUILD(ZoomOutHandler)
ECS_SHORTCUT_BUILD(OpenMainMenuHandler)
ECS_SHORTCUT_BUILD(SwitchChartOrientationHandler)
ECS_SHORTCUT_BUILD(ArpaGainInHandler)
ECS_SHORTCUT_BUILD(ArpaGainOutHandler)
ECS_SHORTCUT_BUILD(ArpaClutterInHandler)
ECS_SHORTCUT_BUILD(ArpaClutterOutHandler)
ECS_SHORTCUT_BUILD(ArpaSeaInHandler)
ECS_SHORTCUT_BUILD(ArpaSeaOutHandler)
ECS_SHORTCUT_BUILD(RangeRingsHandler)
ECS_SHORTCUT_BUILD(OpenTargetTableHandler)
ECS_SHORTCUT_BUILD(EnableArpaHandler)
ECS_SHORTCUT_BUILD(ArpaRangeUpHandler)
ECS_SHORTCUT_BUILD(ArpaRangeDownHandler)
ECS_SHORTCUT_BUILD(ResetUiConfigHandler)
ECS_SHORTCUT_BUILD(FixScaleHandler)
ECS_SHORTCUT_BUILD(ResetAppConfigHandler)
ECS_SHORTCUT_BUILD(ServiceHandler)
ECS_SHORTCUT_BUILD(OpenRoutesHandler)
ECS_SHORTCUT_BUILD(SilenceAlertsHandler)

#undef ECS_SHORTCUT_BUILD

ShortcutHandlers ShortcutHandlersBuilder::construct(const ShortcutsConfig& config) const
{
    using Build = ShortcutHandlerPtr (ShortcutHandlersBuilder::*)(const ShortcutsConfigItem&) const;
    // Maps each id to the method that builds its handler. It is made once and shared by all
    // builders, as the entries are member pointers without an object. A handler left out here
    // compiles, but its bindings are skipped below.
    static const std::map<int, Build> builds = {
        {OpenHelpHandler::kId, &ShortcutHandlersBuilder::buildOpenHelpHandler},
        {OpenSettingsHandler::kId, &ShortcutHandlersBuilder::buildOpenSettingsHandler},
        {OpenMainMenuHandler::kId, &ShortcutHandlersBuilder::buildOpenMainMenuHandler},
        {OpenTargetTableHandler::kId, &ShortcutHandlersBuilder::buildOpenTargetTableHandler},
        {OpenRoutesHandler::kId, &ShortcutHandlersBuilder::buildOpenRoutesHandler},
        {AheadHandler::kId, &ShortcutHandlersBuilder::buildAheadHandler},
        {SwitchChartOrientationHandler::kId, &ShortcutHandlersBuilder::buildSwitchChartOrientationHandler},
        {ZoomInHandler::kId, &ShortcutHandlersBuilder::buildZoomInHandler},
        {ZoomOutHandler::kId, &ShortcutHandlersBuilder::buildZoomOutHandler},
        {FixScaleHandler::kId, &ShortcutHandlersBuilder::buildFixScaleHandler},
        {StandardDisplayHandler::kId, &ShortcutHandlersBuilder::buildStandardDisplayHandler},
        {DayPaletteHandler::kId, &ShortcutHandlersBuilder::buildDayPaletteHandler},
        {DuskPaletteHandler::kId, &ShortcutHandlersBuilder::buildDuskPaletteHandler},
        {NightPaletteHandler::kId, &ShortcutHandlersBuilder::buildNightPaletteHandler},
        {RangeRingsHandler::kId, &ShortcutHandlersBuilder::buildRangeRingsHandler},
        {ActivateMobHandler::kId, &ShortcutHandlersBuilder::buildActivateMobHandler},
        {AckAlertHandler::kId, &ShortcutHandlersBuilder::buildAckAlertHandler},
        {SilenceAlertsHandler::kId, &ShortcutHandlersBuilder::buildSilenceAlertsHandler},
        {AddEventMarkHandler::kId, &ShortcutHandlersBuilder::buildAddEventMarkHandler},
        {ServiceHandler::kId, &ShortcutHandlersBuilder::buildServiceHandler},
        {AdminPrivelegesHandler::kId, &ShortcutHandlersBuilder::buildAdminPrivelegesHandler},
        {ResetUiConfigHandler::kId, &ShortcutHandlersBuilder::buildResetUiConfigHandler},
        {ResetAppConfigHandler::kId, &ShortcutHandlersBuilder::buildResetAppConfigHandler},
        {EnableArpaHandler::kId, &ShortcutHandlersBuilder::buildEnableArpaHandler},
        {ArpaOverlayHandler::kId, &ShortcutHandlersBuilder::buildArpaOverlayHandler},
        {ArpaGainInHandler::kId, &ShortcutHandlersBuilder::buildArpaGainInHandler},
        {ArpaGainOutHandler::kId, &ShortcutHandlersBuilder::buildArpaGainOutHandler},
        {ArpaClutterInHandler::kId, &ShortcutHandlersBuilder::buildArpaClutterInHandler},
        {ArpaClutterOutHandler::kId, &ShortcutHandlersBuilder::buildArpaClutterOutHandler},
        {ArpaSeaInHandler::kId, &ShortcutHandlersBuilder::buildArpaSeaInHandler},
        {ArpaSeaOutHandler::kId, &ShortcutHandlersBuilder::buildArpaSeaOutHandler},
        {ArpaRangeUpHandler::kId, &ShortcutHandlersBuilder::buildArpaRangeUpHandler},
        {ArpaRangeDownHandler::kId, &ShortcutHandlersBuilder::buildArpaRangeDownHandler},
    };
    ShortcutHandlers handlers;
    // The result keeps the order of the configuration. Two items with the same handler_id give two
    // handlers, each with its own binding.
    for (const ShortcutsConfigItem& item : config.items) {
        const auto build = builds.find(item.handler_id);
        // An id without a build method, such as 6, drops that one item and the rest are still
        // built, so the result can be shorter than the configuration.
        if (build == builds.end())
            continue;
        // The member pointer is called on this builder; a method that returns null adds nothing,
        // so the returned list holds no null handlers.
        if (ShortcutHandlerPtr handler = (this->*build->second)(item))
            handlers.push_back(std::move(handler));
    }
    return handlers;
}

// Posts an exit event with the code and returns. True means that the event was handed to the
// dispatcher, not that the application has ended; false means that there was no dispatcher.
bool postExitRequest(int exitCode)
{
    const auto dispatcher = lookup::eventDispatcher(lookup::quiet);
    if (!dispatcher)
        return false;
    // The code travels as an int inside std::any, so a receiver has to take it out with exactly
    // that type; any_cast to another one fails.
    dispatcher->postEvent(static_cast<int>(::Events::ExitApplication), std::any(exitCode),
                          korvel::event_dispatch::EventIdentity::empty());
    return true;
}

}  // namespace korvel::ecs::gui

#undef ECS_SHORTCUT_ACTION_LOG

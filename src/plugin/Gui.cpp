/*
 * Makes, publishes and starts the application's view models in fixed phases, then brings up the
 * main window. The constructor makes the rows of the application table, initialize() puts them
 * into the QML root context, and postInitialize() starts them and ties the chart settings to the
 * permanent messages. The window's document reads those context properties, so initialize()
 * belongs before initializeWindow(). The accessors look a model up by its context name on each
 * call, so callers have to expect null. A repeating timer drives the countdown that ends the
 * service privileges.
 */
#include "plugin/Gui.h"

#include <memory>
#include <new>

#include <QQmlApplicationEngine>
#include <QQmlContext>
#include <QQuickWindow>
#include <QScreen>
#include <QTimer>

#include "core/Log.h"
#include "core/Lookup.h"
#include "plugin/ViewModels.h"
#include "settings/ChartSettings.h"
#include "settings/Settings.h"

#include "chart/AppModeManager.h"
#include "chart/RadarModeManager.h"
#include "chartdata/ObjInfoTreeModel.h"
#include "logbook/EventModel.h"
#include "logbook/LogbookModel.h"
#include "planning/RouteTransferModel.h"
#include "planning/RoutesEditModel.h"
#include "planning/RoutesListModel.h"
#include "safety/AlertModel.h"
#include "safety/EchoSounderDiagramModel.h"
#include "safety/SARModel.h"
#include "sensors/ObservationModel.h"
#include "sensors/SensorsListModel.h"
#include "sensors/DeviceNodesSettings.h"
#include "sensors/SyncModel.h"
#include "system/SystemInfoModel.h"
#include "system/TimeSettingModel.h"
#include "shell/ShortcutsManager.h"
#include "userobjects/MarkersModel.h"
#include "userobjects/ManualUpdates.h"
#include "userobjects/ManualUpdatesObjectEditorModel.h"
#include "shell/SystemStatusModel.h"
#include "targets/AisMessagesModel.h"
#include "targets/AisModel.h"
#include "targets/RadarRecordModel.h"
#include "targets/RadarSensorSettingsModel.h"
#include "targets/TargetsTableModel.h"
#include "widgets/NavigationWidgetModel.h"
#include "widgets/NavtexModel.h"
#include "widgets/WaterpostsModel.h"

namespace korvel::ecs::gui {

const QString Gui::kMainWindowUrl = QStringLiteral("qrc:/Ecdis/MainWindow.qml");
const QString Gui::kStabilisationKey = QStringLiteral("stab");
// The message is added and removed under this same key in onPortrayalStyleChanged(); two different
// keys would leave the line standing.
const QString Gui::kInt1Key = QStringLiteral("INT1");

namespace {
// One step is 60000 ms, one minute, which is why the step counter can be shown to the user
// directly as minutes.
constexpr int kServicePrivilegesTickMs = 60000;
}

Gui::Gui(QObject* parent) : GuiBase(parent, baseViewModels()), m_rows(applicationViewModels())
{
    registerViewModelQmlTypes();
    createViewModels(m_rows);
    // The manager is made by a row of the application table, so this lookup has to follow
    // createViewModels(). The pointer is null when the row produced nothing, and
    // initializeWindow() checks for that.
    m_shortcutsManager = viewModel<ShortcutsManager>("ShortcutsManager");
    m_servicePrivilegesTimer = new QTimer(this);
    // The timer is set up here but not started; until it runs, the counter stays where it is.
    m_servicePrivilegesTimer->setInterval(kServicePrivilegesTickMs);
    m_servicePrivilegesTimer->setSingleShot(false);
    connect(m_servicePrivilegesTimer, &QTimer::timeout, this, &Gui::onServicePrivilegesTick);
}

void Gui::setServicePrivilegesTickInterval(int milliseconds)
{
    // On a running timer Qt begins the wait again with the new interval, so the current step does
    // not keep the time it has already spent.
    m_servicePrivilegesTimer->setInterval(milliseconds);
}

bool Gui::initialize(QQmlApplicationEngine* engine)
{
    if (!engine) {
        LOG_E << "enigne is nullptr";
        return false;
    }
    // The application rows go into the context before the base class does its part. They stay
    // published even if the base then fails and this method returns false.
    publishViewModels(m_rows, engine->rootContext());

    if (GuiBase::initialize(engine))
        return true;
    LOG_E << "failet ot init gui base";
    return false;
}

bool Gui::initializeWindow(QQmlApplicationEngine* engine)
{
    if (!engine)
        return false;
    // Loading a qrc document is synchronous, so the result can be checked at once: a document with
    // errors leaves the list of root objects empty.
    engine->load(QUrl(m_mainWindowUrl));
    if (engine->rootObjects().isEmpty()) {
        LOG_F << "Qml rootObjects is empty";
        return false;
    }
    // The document's root must be a window. A plain Item as root loads without error but fails
    // this cast, and the start ends here with false.
    auto* window = qobject_cast<QQuickWindow*>(engine->rootObjects().first());
    if (!window) {
        LOG_F << "Qml root object is no window";
        return false;
    }
    // Full screen covers the screen also where no window manager acts on the request.
    if (QScreen* screen = window->screen())
        window->setGeometry(screen->geometry());
    window->showFullScreen();
    if (m_shortcutsManager) {
        // The shortcuts need the window, so they are initialised after it exists and reported
        // ready as the last step.
        m_shortcutsManager->initialize(window);
        m_shortcutsManager->setReady(true);
    }
    return true;
}

void Gui::postInitialize()
{
    // The application's models start before the base class runs its own post-initialisation, the
    // same order as in initialize().
    initializeViewModels(m_rows);
    GuiBase::postInitialize();

    addPermanentMessage(kStabilisationKey, tr("Stabilisation: ground-stabilised"));

    settings::Settings* all = lookup::settings("settings is nullptr");
    settings::ChartSettings* chart = all ? lookup::present(all->chartSettings(), "chart settings is nullptr") : nullptr;
    if (!chart)
        return;
    // The signal reports later changes, so the stored value is applied once by hand; without this
    // a non-zero style saved earlier would show no message until the setting changed.
    onPortrayalStyleChanged(settings::ChartSettings::PORTRAYAL_STYLE,
                            chart->getSetting(settings::ChartSettings::PORTRAYAL_STYLE));
    // With this object as the context, Qt drops the connection when the GUI root is destroyed, so
    // the captured pointer is not used afterwards.
    connect(chart, &settings::ChartSettings::settingChanged, this,
            [this](settings::ChartSettings::E_ChartSettings key, const QVariant& value) {
                onPortrayalStyleChanged(static_cast<int>(key), value);
            });
}

void Gui::shutdown()
{
    // The base class shuts down first; the table is looked up by name afterwards and skipped when
    // it is missing.
    GuiBase::shutdown();
    if (auto* table = viewModel<TargetsTableModel>("TargetsTableModel"))
        table->shutdown();
}

IRadarOverlay* Gui::radarOverlay() const
{
    // The model itself implements the interface. The pointer conversion keeps null as null, so
    // callers check the result as for the typed accessor.
    return radarSensorSettingsModel();
}

ISensorsList* Gui::sensorsList() const
{
    return sensorsListModel();
}

AlertModel* Gui::alertModel() const
{
    return viewModel<AlertModel>("AlertModel");
}
TargetsTableModel* Gui::targetsTableModel() const
{
    return viewModel<TargetsTableModel>("TargetsTableModel");
}
AisModel* Gui::aisModel() const
{
    return viewModel<AisModel>("AisModel");
}
EchoSounderDiagramModel* Gui::echoSounderDiagramModel() const
{
    return viewModel<EchoSounderDiagramModel>("EchoSounderDiagramModel");
}
SensorsListModel* Gui::sensorsListModel() const
{
    // The string is the row's context name, which can differ from the class name, as here or with
    // "RoutesTransferModel". It must change together with the row in ViewModels.cpp.
    return viewModel<SensorsListModel>("SensorsSettings");
}
NavigationWidgetModel* Gui::navigationWidgetModel() const
{
    return viewModel<NavigationWidgetModel>("NavigationWidgetModel");
}
SystemStatusModel* Gui::systemStatusModel() const
{
    return viewModel<SystemStatusModel>("SystemStatusModel");
}
ObservationModel* Gui::observationModel() const
{
    return viewModel<ObservationModel>("ObservationModel");
}
ObjInfoTreeModel* Gui::objInfoTreeModel() const
{
    return viewModel<ObjInfoTreeModel>("ObjectTreeModel");
}
ManualUpdates* Gui::manualUpdates() const
{
    return viewModel<ManualUpdates>("ManualUpdates");
}
std::vector<IEditedGeometryOwner*> Gui::editedGeometryOwners() const
{
    // Up to two owners, the search and rescue model before the manual updates' editor. Missing
    // ones are left out, so the list may be empty but holds no null.
    std::vector<IEditedGeometryOwner*> owners;
    if (auto* sar = dynamic_cast<IEditedGeometryOwner*>(viewModel("SARModel")))
        owners.push_back(sar);
    if (ManualUpdates* updates = manualUpdates())
        if (auto* editor = updates->getManualUpdatesObjectEditorModel())
            owners.push_back(editor);
    return owners;
}
MarkersModel* Gui::markersModel() const
{
    return viewModel<MarkersModel>("MarkersModel");
}
ILogbookHighlight* Gui::logbookHighlight() const
{
    return dynamic_cast<ILogbookHighlight*>(viewModel("LogbookModel"));
}
IEventMarks* Gui::eventMarks() const
{
    // This needs the concrete LogbookModel to reach its event model. An object that merely
    // implements ILogbookHighlight satisfies logbookHighlight() but gives null here.
    auto* logbook = qobject_cast<LogbookModel*>(viewModel("LogbookModel"));
    return logbook ? logbook->logbookEventModel() : nullptr;
}
IRangeRings* Gui::radarRangeRings() const
{
    AppModeManager* modes = lookup::appModeManager();
    // The mode is checked on each call, so a caller that keeps the pointer would not notice the
    // radar mode ending.
    if (!modes || modes->mode() != AppModeManager::Radar)
        return nullptr;
    return dynamic_cast<RadarModeManager*>(modes->getManager(AppModeManager::Radar));
}
RadarSensorSettingsModel* Gui::radarSensorSettingsModel() const
{
    return viewModel<RadarSensorSettingsModel>("RadarSensorSettingsModel");
}
RadarRecordModel* Gui::radarRecordModel() const
{
    return viewModel<RadarRecordModel>("RadarRecordModel");
}
SARModel* Gui::sarModel() const
{
    return viewModel<SARModel>("SARModel");
}
RouteTransferModel* Gui::routeTransferModel() const
{
    return viewModel<RouteTransferModel>("RoutesTransferModel");
}
RoutesEditModel* Gui::routesEditModel() const
{
    return viewModel<RoutesEditModel>("RoutesEditModel");
}
RoutesListModel* Gui::routesListModel() const
{
    return viewModel<RoutesListModel>("RoutesListModel");
}
NavtexModel* Gui::navtexModel() const
{
    return viewModel<NavtexModel>("NavtexModel");
}
AisMessagesModel* Gui::aisMessagesModel() const
{
    return viewModel<AisMessagesModel>("AisMessagesModel");
}
SyncModel* Gui::syncModel() const
{
    return viewModel<SyncModel>("SyncModel");
}
SystemInfoModel* Gui::systemInfoModel() const
{
    return viewModel<SystemInfoModel>("SystemInfoModel");
}
TimeSettingModel* Gui::timeSettingModel() const
{
    return viewModel<TimeSettingModel>("TimeSettingModel");
}
DeviceNodesSettings* Gui::deviceNodes() const
{
    return viewModel<DeviceNodesSettings>("DeviceNodeSettingsModel");
}
IStationSfi* Gui::stationSfi() const
{
    return systemInfoModel();
}

IShipTime* Gui::shipTime() const
{
    return timeSettingModel();
}

void Gui::onPortrayalStyleChanged(int key, const QVariant& value)
{
    if (key != settings::ChartSettings::PORTRAYAL_STYLE)
        return;
    // Style 0 removes the message, and another number, such as 1, adds it. A value that does not
    // convert to a number becomes 0 and removes it too.
    if (value.toInt() != 0)
        addPermanentMessage(kInt1Key, tr("non-ECDIS presentation, non SOLAS mode"));
    else
        removePermanentMessage(kInt1Key);
}

void Gui::onServicePrivilegesTick()
{
    // Ten steps of one minute from the switch: off at the tenth, the line showing what is left.
    --m_servicePrivilegesMinutesLeft;
    // Counted from 10, the first tick shows 9, the ninth shows 1, and the tenth reaches 0 and
    // switches the privileges off without writing a new message.
    if (m_servicePrivilegesMinutesLeft <= 0) {
        setIsAdminPrivilegesEnabled(false);
        return;
    }
    addPermanentMessage(kServicePrivilegesKey,
                        tr("Service privileges are granted for %1 minutes").arg(m_servicePrivilegesMinutesLeft));
}

WaterpostsModel* Gui::waterpostsModel() const
{
    return viewModel<WaterpostsModel>("WaterpostsModel");
}

}  // namespace korvel::ecs::gui

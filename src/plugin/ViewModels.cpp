// The view models of the GUI root, one row each. A new model is one row: its class, the context
// property it is published under, the line logged when it could not be made, and its places in
// the publication and (when it has one) the post-initialisation. The rows are made in the order
// of the table; the places keep the orders QML and the models rely on.
#include "plugin/ViewModels.h"

#include <memory>
#include <new>

#include <QQmlContext>
#include <QtQml>

#include "core/Log.h"
#include "gui/GuiBase.h"

#include "chartdata/ChartObjectsModel.h"
#include "chartdata/ObjInfoTableModel.h"
#include "chartdata/ObjInfoTreeModel.h"
#include "chartdata/SencWidgetModel.h"
#include "logbook/LogbookModel.h"
#include "network/CommunicationModel.h"
#include "network/NetworkConnectionsModel.h"
#include "network/NetworkDevicesModel.h"
#include "network/VncModel.h"
#include "planning/RoutePrintModel.h"
#include "planning/RouteTransferModel.h"
#include "planning/RoutesEditModel.h"
#include "planning/RoutesEventModel.h"
#include "planning/RoutesListModel.h"
#include "routes/VoyageWidgetModel.h"
#include "safety/AlertModel.h"
#include "safety/EchoSounderDiagramModel.h"
#include "safety/GroundCheckWidgetModel.h"
#include "safety/GroundCheckWidgetPainter.h"
#include "safety/SARModel.h"
#include "sensors/DeadReconingModel.h"
#include "sensors/DeviceNodesSettings.h"
#include "sensors/ObservationModel.h"
#include "sensors/SensorsListModel.h"
#include "sensors/SyncModel.h"
#include "shell/CommonModel.h"
#include "shell/DocsModel.h"
#include "shell/MessagesModel.h"
#include "shell/PasswordController.h"
#include "shell/SettingsModel.h"
#include "shell/ShortcutsManager.h"
#include "shell/ShortcutsModel.h"
#include "shell/SystemStatusModel.h"
#include "shell/TableViewManager.h"
#include "shell/TooltipController.h"
#include "shell/VirtualKeyboardModel.h"
#include "system/BackupModel.h"
#include "system/Licenses.h"
#include "system/LoggerModel.h"
#include "system/MediaDevicesModel.h"
#include "system/SystemInfoModel.h"
#include "system/TimeSettingModel.h"
#include "targets/AisMessagesModel.h"
#include "targets/AisModel.h"
#include "targets/RadarListModel.h"
#include "targets/RadarRecordModel.h"
#include "targets/RadarSensorSettingsModel.h"
#include "targets/RadarTargetModel.h"
#include "targets/TargetsTableModel.h"
#include "userobjects/ManualUpdates.h"
#include "userobjects/MarkersModel.h"
#include "widgets/NavigationWidgetModel.h"
#include "widgets/NavtexModel.h"
#include "widgets/ToolsModel.h"
#include "widgets/WindModelController.h"
#include "widgets/WindPaintedItem.h"
#include "widgets/WindQmlModel.h"

namespace korvel::ecs::gui {

namespace {

using Publish = void (*)(QObject* model, QQmlContext* context, GuiBase& root);
using Initialize = void (*)(QObject* model, GuiBase& root);

template<class T> QObject* made(GuiBase& root)
{
    // A failed allocation gives null instead of an exception, which lets the row's "missing" line
    // be logged. The GUI root becomes the Qt parent and so deletes the model.
    return new (std::nothrow) T(&root);
}

template<class T> void started(QObject* model, GuiBase&)
{
    // The cast is unchecked. It holds because row() takes the maker and this starter from the same
    // T, and a row written by hand must keep the two classes equal.
    static_cast<T*>(model)->initialize();
}

// A model made with the GUI root as parent, published as `name` (or by `publish`), not
// post-initialised.
template<class T> ViewModelRow row(const char* name, const char* missing, int publishAt, Publish publish = nullptr)
{
    // Place 0 with a null starter means that the row has no post-initialisation. This overload is
    // chosen when the fourth argument is missing or is a publishing function, as in the
    // LogbookModel row; a number there selects the overload with a start place.
    return {name, &made<T>, missing, publishAt, 0, publish, nullptr};
}

// The same, post-initialised at `initializeAt` by its initialize() (or by `initialize`).
template<class T>
ViewModelRow row(const char* name, const char* missing, int publishAt, int initializeAt, Publish publish = nullptr,
                 Initialize initialize = &started<T>)
{
    // The default starter is instantiated only when it is used. A class whose initialize() takes
    // arguments, such as ObjInfoTreeModel or ShortcutsModel, therefore compiles here as long as
    // its row passes a starter of its own.
    return {name, &made<T>, missing, publishAt, initializeAt, publish, initialize};
}

// A model made here but published and started through another row.
template<class T> ViewModelRow part(const char* name)
{
    // With no places, no functions and no "missing" line, such a row is made and can be found by
    // name, and nothing more. The row that uses it has to publish it, start it and report its
    // absence.
    return {name, &made<T>, nullptr, 0, 0, nullptr, nullptr};
}

// Sets one context property, or logs why it could not. A null object with a null text is skipped
// silently, which suits callers that have already checked the object. The context does not take
// ownership, so the object must outlive its use from QML.
void publish(QQmlContext* context, const char* name, QObject* object, const char* missing)
{
    if (object)
        context->setContextProperty(QString::fromLatin1(name), object);
    else if (missing)
        LOG_E << missing;
}

// Publication steps of the models with sub-models.

void publishRoutesEdit(QObject* model, QQmlContext* context, GuiBase&)
{
    // The sub-models belong to the edit model and have no rows of their own, so their context
    // names exist only through this step. The cast relies on the row being of RoutesEditModel, and
    // the model must not be null.
    auto* edit = static_cast<RoutesEditModel*>(model);
    publish(context, "RoutesEditModel", edit, nullptr);
    publish(context, "RoutesEventModel", edit->eventModel(), nullptr);
    publish(context, "RoutesHazardsModel", edit->hazardsModel(), nullptr);
}

void publishRoutesList(QObject* model, QQmlContext* context, GuiBase&)
{
    auto* list = static_cast<RoutesListModel*>(model);
    publish(context, "RoutesListModel", list, nullptr);
    // Unlike the list itself, the sub-model may be absent; then its line is logged and the list
    // stays published.
    publish(context, "RoutesEncsModel", list->getEncsModel(), "Failed create RoutesEncsModel");
}

void publishSenc(QObject* model, QQmlContext* context, GuiBase&)
{
    auto* senc = static_cast<SencWidgetModel*>(model);
    publish(context, "SencModel", senc, nullptr);
    publish(context, "SACertsModel", senc->GetSACertsModel(), "Failed create SACertsModel");
    publish(context, "SencTreeModel", senc->GetSencTreeModel(), "Failed create SencTreeModel");
    publish(context, "JournalModel", senc->GetJournalTable(), "Failed create Journal model");
    // The update records hang below the update list, so the list is kept in a variable and tested
    // before it is asked for them. When the list is missing, its own line is logged and the
    // records are passed over without a second one.
    SencUpdateListModel* updates = senc->GetSencUpdateListModel();
    publish(context, "SencUpdateListModel", updates, "Failed create SencUpdateListModel model");
    if (updates)
        publish(context, "UpdateRecordsModel", updates->getUpdateRecordsModel(),
                "Failed create UpdateRecordsModel model");
}

// The object inspector's tree and table go out together or not at all.
void publishObjectInspector(QObject* model, QQmlContext* context, GuiBase& root)
{
    // The table comes from a part() row that stands after the tree's row. It can be found here
    // because publication comes after the making of the whole table of rows, not between two of
    // them.
    QObject* table = root.viewModel("ObjectTableModel");
    if (!table) {
        LOG_E << "Failed create models for object inspector";
        return;
    }
    publish(context, "ObjectTreeModel", model, nullptr);
    publish(context, "ObjectTableModel", table, nullptr);
}

void startObjectInspector(QObject* model, GuiBase& root)
{
    // The tree needs its table to start, so the default starter does not fit. The table is looked
    // up by name again because its part() row carries no start step of its own.
    static_cast<ObjInfoTreeModel*>(model)->initialize(root.viewModel<ObjInfoTableModel>("ObjectTableModel"));
}

// The logbook publishes its own names.
void publishLogbook(QObject* model, QQmlContext* context, GuiBase&)
{
    // The model's initialize() needs the QML context, which a starter does not receive. It
    // therefore runs at publication, and the LogbookModel row has no start place.
    static_cast<LogbookModel*>(model)->initialize(context);
}

// The targets table publishes its proxy first.
void publishTargetsTable(QObject* model, QQmlContext* context, GuiBase&)
{
    // Initialisation happens here because it needs the context, so the row has no start place.
    // Giving it one would run the default starter as well, which calls initialize() without a
    // context.
    static_cast<TargetsTableModel*>(model)->initialize(context);
    publish(context, "TargetsTableModel", model, nullptr);
}

void startShortcuts(QObject* model, GuiBase& root)
{
    // The manager comes from the application table, which Gui's constructor makes after the base
    // class is constructed. Fetching it at post-initialisation, and not when this model is made,
    // is what lets the pointer be set by then.
    static_cast<ShortcutsModel*>(model)->initialize(root.shortcutsManager());
}

void publishAisMessages(QObject* model, QQmlContext* context, GuiBase& root)
{
    // The messages model goes out first and stays published even if the proxy is missing; QML then
    // lacks just the proxy's name.
    publish(context, "AisMessagesModel", model, nullptr);
    auto* proxy = root.viewModel<AisMessagesProxyModel>("AisMessagesProxyModel");
    if (!proxy) {
        LOG_E << "Failed create AisMessagesProxyModel";
        return;
    }
    // The proxy gets its source model before it is published, so QML does not meet a proxy without
    // data behind it.
    proxy->initialize(static_cast<AisMessagesModel*>(model));
    publish(context, "AisMessagesProxyModel", proxy, nullptr);
}

// The manual updates publish their own names.
void publishManualUpdates(QObject* model, QQmlContext* context, GuiBase&)
{
    // This hands over the context only. The model's own initialize() follows later, at the start
    // place given in its row.
    static_cast<ManualUpdates*>(model)->setQmlContext(context);
}

}  // namespace

// The position in this list decides when a model is made; the two numbers decide when it is
// published and started. SettingsModel, for example, is made first but published at 41 and started
// at 27, while SARModel is made last, published at 25 and started first. RoutesListModel starts at
// 3, ahead of RoutesEditModel at 4, though it is made after it. Place 0, or no number, means that
// the step is left out. No other place is used twice within a column, so a new row needs a free
// number or a shift of the later ones.
ViewModelTable baseViewModels()
{
    // clang-format off
    //                             context name               logged when missing                          published started
    return {
        row<SettingsModel>(           "SettingsModel",           "Failed create SettingsModel",               41, 27),
        row<AlertModel>(              "AlertModel",              "Failed create AlertModel",                   3, 12),
        row<VirtualKeyboardModel>(    "KeyboardModel",           "Failed create Virtual Keyboard Model",       4,  2),
        row<NetworkDevicesModel>(     "NetworkDevicesModel",     "Failed create network NetworkDevicesModel",  5,  8),
        row<NetworkConnectionsModel>( "NetworkConnModel",        "Failed create network NetworkConnModel",     6,  9),
        row<Licenses>(                "LicensesModel",           "Failed create LicensesModel",                7),
        row<CommonModel>(             "CommonModel",             "Failed create CommonModel",                  8, 11),
        row<RoutesEditModel>(         "RoutesEditModel",         "Failed create RoutesEditModel",              9,  4, publishRoutesEdit),
        row<RoutesListModel>(         "RoutesListModel",         "Failed create RoutesListModel",             10,  3, publishRoutesList),
        row<VoyageWidgetModel>(       "VoyageModel",             "Failed create VoyageModel",                 11,  5),
        row<GroundCheckWidgetModel>(  "GroundCheckModel",        "Failed create GroundCheckModel",            12,  7),
        row<SencWidgetModel>(         "SencModel",               "Failed create SencModel",                   13, 13, publishSenc),
        row<ObjInfoTreeModel>(        "ObjectTreeModel",         "Failed create models for object inspector", 14,  6, publishObjectInspector, startObjectInspector),
        part<ObjInfoTableModel>(      "ObjectTableModel"),
        row<MarkersModel>(            "MarkersModel",            "Failed create MarkersModel",                15, 10),
        row<TimeSettingModel>(        "TimeSettingModel",        "Failed create TimeSettingModel",            16, 24),
        row<AisModel>(                "AisModel",                "Failed create AisModel",                    17, 15),
        row<EchoSounderDiagramModel>( "EchoSounderDiagramModel", "Failed create EchoSounderDiagramModel",     18, 17),
        row<SensorsListModel>(        "SensorsSettings",         "Failed create SensorsSettings",             19, 16),
        // The GUI root's own: the store behind its message sink.
        {"MessagesModel", [](GuiBase& root) -> QObject* { return root.messagesModel(); },
                                                                 "Failed create MessagesModel",               21},
        row<NavigationWidgetModel>(   "NavigationWidgetModel",   "Failed create Navigation widget model",     20, 14),
        row<SystemInfoModel>(         "SystemInfoModel",         "Failed create SystemInfoModel",             22, 18),
        row<LoggerModel>(             "LoggerModel",             "Failed create LoggerModel",                 23),
        row<LogbookModel>(            "LogbookModel",            "Failed create logbook",                      2, publishLogbook),
        row<RadarListModel>(          "RadarListModel",          "Failed create RadarListModel",              24, 20),
        row<PasswordController>(      "PasswordController",      "Failed create PasswordController",          28),
        row<TooltipController>(       "TooltipControllerObj",    "Failed create TooltipController",           29),
        row<ToolsModel>(              "ToolsModel",              "Failed create ToolsModel",                  30),
        row<SystemStatusModel>(       "SystemStatusModel",       "Failed create SystemStatusModel",           32, 19),
        row<RadarSensorSettingsModel>("RadarSensorSettingsModel", "Failed create RadarSensorSettings",        26, 21),
        row<RadarTargetModel>(        "RadarTargetModel",        "Failed create RadarTargetModel",            27),
        row<ChartObjectsModel>(       "ChartObjectsModel",       "Failed create ChartObjectsModel",           31),
        row<BackupModel>(             "BackupModel",             "Failed create BackupModel",                 33, 22),
        row<TargetsTableModel>(       "TargetsTableModel",       "Failed create TargetsTableModel",           34, publishTargetsTable),
        row<DeadReconingModel>(       "DeadReconingModel",       "Failed create DeadReconingModel",           35, 23),
        row<WindQmlModel>(            "windModel",               "Failed create wind Qml Model",              36),
        {"WindModelController", [](GuiBase& root) -> QObject* {
             // The controller takes the wind model in its constructor, so the "windModel" row has
             // to stay above this one; moved below it, the lookup would come too early. The
             // controller is not published, having place 0, but it is started at 25.
             return new (std::nothrow) WindModelController(root.viewModel<WindQmlModel>("windModel"), &root);
         }, nullptr, 0, 25, nullptr, &started<WindModelController>},
        // Parented like the rest, so that its timer does not outlive the core.
        row<RadarRecordModel>(        "RadarRecordModel",        "Failed create RadarRecordModel",            39),
        row<VncModel>(                "VncModel",                "Failed create VncModel",                    37),
        row<ShortcutsModel>(          "ShortcutsModel",          "Failed create ShortcutsModel",              38, 26, nullptr, startShortcuts),
        row<TableViewManager>(        "TableViewManager",        "Failed create TableViewManager",            40),
        row<DocsModel>(               "DocsModel",               "Failed create documentation model",         42),
        row<SARModel>(                "SARModel",                "Failed create SARModel",                    25,  1),
    };
    // clang-format on
}

// These places count separately from those of the base table: place 2 is RoutesTransferModel here
// and LogbookModel there. Gui handles this table before it calls the base class, both when
// publishing and when starting, so a model here cannot count on a base model having been started.
// A model that needs such an order belongs in the base table.
ViewModelTable applicationViewModels()
{
    // clang-format off
    //                          context name               logged when missing                   published started
    return {
        row<ObservationModel>(     "ObservationModel",        "Failed create observationModel",      1, 1),
        row<RouteTransferModel>(   "RoutesTransferModel",     "Failed create RoutesTransferModel",   2, 2),
        row<DeviceNodesSettings>(  "DeviceNodeSettingsModel", "Failed create DeviceNodeSettings",    3, 3),
        row<NavtexModel>(          "NavtexModel",             "Failed create NavtexModel",           4, 4),
        {"ShortcutsManager", [](GuiBase& root) -> QObject* {
             // The row gives a name and a maker and nothing else, so the manager gets no context
             // property and no start step from the table. Gui picks it up by this name in its
             // constructor and initialises it once the main window exists, because the shortcuts
             // need that window.
             return new (std::nothrow) ShortcutsManager(&root, QStringLiteral("shortcuts.json"),
                                                        std::make_shared<ShortcutHandlersBuilder>());
         }},
        row<AisMessagesModel>(     "AisMessagesModel",        "Failed create AisMessagesModel",      5, 5, publishAisMessages),
        part<AisMessagesProxyModel>("AisMessagesProxyModel"),
        row<SyncModel>(            "SyncModel",               "Failed create SyncModel",             6),
        row<ManualUpdates>(        "ManualUpdates",           "Failed create ManualUpdates",         7, 6, publishManualUpdates),
        row<RoutePrintModel>(      "PrintController",         "Failed create Route Printer",         8, 7),
        {"CommunicationModel", [](GuiBase& root) -> QObject* { return new CommunicationModel(&root); },
                                                              "Failed create CommunicationModel",    9, 8, nullptr,
         &started<CommunicationModel>},
        row<MediaDevicesModel>(    "MediaDevicesModel",       "Failed create Media Devices Model",  10),
    };
    // clang-format on
}

void registerViewModelQmlTypes()
{
    // A local static is initialised once per process, and the language makes that safe across
    // threads. A second GUI root, as tests may create, therefore does not register the types
    // again. The returned value merely gives the static something to hold.
    static const bool done = [] {
        // QML documents reach the painter with an import of this module name at version 1.0, so
        // the registration has to be done before such a document is loaded. Changing the name or
        // version here breaks those imports.
        qmlRegisterType<GroundCheckWidgetPainter>("GroundCheckWidgetPainter", 1, 0, "GroundCheckWidgetPainter");
        WindPaintedItem::registerQml();
        WindQmlModel::registerQml();
        return true;
    }();
    // The variable is never read; this keeps the compiler from warning about it.
    Q_UNUSED(done)
}

}  // namespace korvel::ecs::gui

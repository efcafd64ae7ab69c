#include "gui/GuiBase.h"

#include <new>

#include <QGuiApplication>
#include <QMetaObject>
#include <QPixmap>
#include <QQmlApplicationEngine>
#include <QQmlContext>
#include <QQuickFramebufferObject>
#include <QQuickWindow>
#include <QScreen>
#include <QThread>
#include <QTimer>
#include <QtQml>

#include "core/App.h"
#include "core/Log.h"
#include "core/utils/SystemPaths.h"
#include "chart/TolvekWindow.h"
#include "gui/display/BrightnessControl.h"
#include "gui/display/DisplaySettings.h"
#include "gui/display/ScreenScale.h"
#include "gui/display/StandardDisplay.h"
#include "routes/VoyageProcessor.h"
#include "sensors/DataServer.h"
#include "settings/ChartSettings.h"
#include "settings/CommonData.h"
#include "settings/EcsSettings.h"
#include "settings/Settings.h"

#include "chartdata/ChartObjectsModel.h"
#include "chartdata/ObjInfoModels.h"
#include "chartdata/SencWidgetModel.h"
#include "logbook/LogbookModel.h"
#include "network/NetworkConnectionsModel.h"
#include "network/NetworkDevicesModel.h"
#include "network/VncModel.h"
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
#include "sensors/SensorsListModel.h"
#include "shell/CommonModel.h"
#include "shell/DocsModel.h"
#include "shell/MessagesModel.h"
#include "shell/PasswordController.h"
#include "shell/SettingsModel.h"
#include "shell/ShortcutsModel.h"
#include "shell/SystemStatusModel.h"
#include "shell/TableViewManager.h"
#include "shell/TooltipController.h"
#include "shell/VirtualKeyboardModel.h"
#include "system/BackupModel.h"
#include "system/Licenses.h"
#include "system/LoggerModel.h"
#include "system/SystemInfoModel.h"
#include "system/TimeSettingModel.h"
#include "targets/AisModel.h"
#include "targets/RadarListModel.h"
#include "targets/RadarRecordModel.h"
#include "targets/RadarSensorSettingsModel.h"
#include "targets/RadarTargetModel.h"
#include "targets/TargetsTableModel.h"
#include "userobjects/MarkersModel.h"
#include "widgets/NavigationWidgetModel.h"
#include "widgets/ToolsModel.h"
#include "widgets/WindModelController.h"
#include "widgets/WindPaintedItem.h"
#include "widgets/WindQmlModel.h"

namespace korvel::ecs::gui {

const QString GuiBase::kServicePrivilegesKey = QStringLiteral("Service privileges");

namespace {

template<class T, class... Args>
T* make(Args&&... args)
{
    return new (std::nothrow) T(std::forward<Args>(args)...);
}

void registerQmlTypes()
{
    static const bool done = [] {
        registerTolvekWindowQmlType();
        qmlRegisterType<GroundCheckWidgetPainter>("GroundCheckWidgetPainter", 1, 0,
                                                  "GroundCheckWidgetPainter");
        // The settings keys, so that QML names them (EcsSettings.SYSTEM_DISPLAY_PALETTE).
        qmlRegisterUncreatableType<settings::EcsSettings>("tolvek.settings", 1, 0, "EcsSettings",
                                                          QStringLiteral("settings object"));
        qmlRegisterUncreatableType<settings::CommonData>("tolvek.settings", 1, 0, "CommonData",
                                                         QStringLiteral("settings object"));
        qmlRegisterUncreatableType<settings::ChartSettings>("tolvek.settings", 1, 0, "ChartSettings",
                                                            QStringLiteral("settings object"));
        return true;
    }();
    Q_UNUSED(done)
}

}  // namespace

GuiBase::GuiBase(QObject* parent) : QObject(parent)
{
    registerQmlTypes();

    m_settingsModel = make<SettingsModel>(this);
    m_alertModel = make<AlertModel>(this);
    m_keyboardModel = make<VirtualKeyboardModel>(this);
    m_networkDevicesModel = make<NetworkDevicesModel>(this);
    m_networkConnectionsModel = make<NetworkConnectionsModel>(this);
    m_licenses = make<Licenses>(this);
    m_commonModel = make<CommonModel>(this);
    m_routesEditModel = make<RoutesEditModel>(this);
    m_routesListModel = make<RoutesListModel>(this);
    m_voyageWidgetModel = make<VoyageWidgetModel>(this);
    m_groundCheckWidgetModel = make<GroundCheckWidgetModel>(this);
    m_sencWidgetModel = make<SencWidgetModel>(this);
    m_objInfoTreeModel = make<ObjInfoTreeModel>(this);
    m_objInfoTableModel = make<ObjInfoTableModel>(this);
    m_markersModel = make<MarkersModel>(this);
    m_timeSettingModel = make<TimeSettingModel>(this);
    m_aisModel = make<AisModel>(this);
    m_echoSounderDiagramModel = make<EchoSounderDiagramModel>(this);
    m_sensorsListModel = make<SensorsListModel>(this);
    m_messagesModel = make<MessagesModel>(this);
    m_navigationWidgetModel = make<NavigationWidgetModel>(this);
    m_systemInfoModel = make<SystemInfoModel>(this);
    m_loggerModel = make<LoggerModel>(this);
    m_logbookModel = make<LogbookModel>(this);
    m_radarListModel = make<RadarListModel>(this);
    m_passwordController = make<PasswordController>(this);
    m_tooltipController = make<TooltipController>(this);
    m_toolsModel = make<ToolsModel>(this);
    m_systemStatusModel = make<SystemStatusModel>(this);
    m_radarSensorSettingsModel = make<RadarSensorSettingsModel>(this);
    m_radarTargetModel = make<RadarTargetModel>(this);
    m_chartObjectsModel = make<ChartObjectsModel>(this);
    m_backupModel = make<BackupModel>(this);
    m_targetsTableModel = make<TargetsTableModel>(this);
    m_deadReconingModel = make<DeadReconingModel>(this);
    m_windQmlModel = make<WindQmlModel>(this);
    m_windModelController = make<WindModelController>(m_windQmlModel, this);
    // Parented like the rest, so that its timer does not outlive the core.
    m_radarRecordModel = make<RadarRecordModel>(this);
    m_vncModel = make<VncModel>(this);
    m_shortcutsModel = make<ShortcutsModel>(this);
    m_tableViewManager = make<TableViewManager>(this);
    m_docsModel = make<DocsModel>(this);
    m_sarModel = make<SARModel>(this);

    static const bool windRegistered = [] {
        WindPaintedItem::registerQml();
        WindQmlModel::registerQml();
        return true;
    }();
    Q_UNUSED(windRegistered)

    m_screen = make<ScreenScale>(this);
    m_bright = make<BrightnessControl>(this);
    m_std = make<StandardDisplay>(this);
    if (m_screen) {
        connect(m_screen, &ScreenScale::scaleFactorChanged, this, &GuiBase::scaleFactorChanged);
        connect(m_screen, &ScreenScale::dpiChanged, this, &GuiBase::dpiChanged);
        connect(m_screen, &ScreenScale::scaleBarRightBorderPosChanged, this,
                &GuiBase::scaleBarRightBorderPosChanged);
    }
    if (m_std) {
        connect(m_std, &StandardDisplay::stdDisplayEnabledChanged, this,
                &GuiBase::stdDisplayEnabledChanged);
        // The switch goes through the virtual operations, so that a subclass sees it.
        m_std->setSwitch([this](bool on) { return on ? activateSTDDisplay() : deactivateSTDDisplay(); });
    }

    connect(this, &GuiBase::scenesReady, this, &GuiBase::onScenesReady);
}

GuiBase::~GuiBase() = default;

void GuiBase::onScenesReady()
{
    // The chart window re-creates its scenes; the view models are set up only the first time.
    if (m_postInitialized)
        return;
    m_postInitialized = true;
    postInitialize();
}

void GuiBase::publish(QQmlContext* context, const char* name, QObject* object, const char* missing)
{
    if (object)
        context->setContextProperty(QString::fromLatin1(name), object);
    else if (missing)
        LOG_E << missing;
}

void GuiBase::publish(const char* name, QObject* object, const char* missing)
{
    publish(m_engine->rootContext(), name, object, missing);
}

bool GuiBase::initialize(QQmlApplicationEngine* engine)
{
    m_engine = engine;
    if (!m_engine) {
        LOG_E << "QQmlApplicationEngine nullptr";
        return false;
    }
    QQmlContext* context = m_engine->rootContext();
    if (!context) {
        LOG_E << "context is nullptr";
        return false;
    }

    context->setContextProperty(QStringLiteral("Gui"), this);
    if (m_logbookModel)
        m_logbookModel->initialize(context);
    else
        LOG_E << "Failed create logbook";
    publish("AlertModel", m_alertModel, "Failed create AlertModel");
    publish("KeyboardModel", m_keyboardModel, "Failed create Virtual Keyboard Model");
    publish("NetworkDevicesModel", m_networkDevicesModel, "Failed create network NetworkDevicesModel");
    publish("NetworkConnModel", m_networkConnectionsModel, "Failed create network NetworkConnModel");
    publish("LicensesModel", m_licenses, "Failed create LicensesModel");
    publish("CommonModel", m_commonModel, "Failed create CommonModel");
    if (m_routesEditModel) {
        publish("RoutesEditModel", m_routesEditModel, nullptr);
        publish("RoutesEventModel", m_routesEditModel->eventModel(), nullptr);
        publish("RoutesHazardsModel", m_routesEditModel->hazardsModel(), nullptr);
    } else {
        LOG_E << "Failed create RoutesEditModel";
    }
    if (m_routesListModel) {
        publish("RoutesListModel", m_routesListModel, nullptr);
        publish("RoutesEncsModel", m_routesListModel->getEncsModel(), "Failed create RoutesEncsModel");
    } else {
        LOG_E << "Failed create RoutesListModel";
    }
    publish("VoyageModel", m_voyageWidgetModel, "Failed create VoyageModel");
    publish("GroundCheckModel", m_groundCheckWidgetModel, "Failed create GroundCheckModel");
    if (m_sencWidgetModel) {
        publish("SencModel", m_sencWidgetModel, nullptr);
        publish("SACertsModel", m_sencWidgetModel->GetSACertsModel(), "Failed create SACertsModel");
        publish("SencTreeModel", m_sencWidgetModel->GetSencTreeModel(), "Failed create SencTreeModel");
        publish("JournalModel", m_sencWidgetModel->GetJournalTable(), "Failed create Journal model");
        SencUpdateListModel* updates = m_sencWidgetModel->GetSencUpdateListModel();
        publish("SencUpdateListModel", updates, "Failed create SencUpdateListModel model");
        if (updates)
            publish("UpdateRecordsModel", updates->getUpdateRecordsModel(),
                    "Failed create UpdateRecordsModel model");
    } else {
        LOG_E << "Failed create SencModel";
    }
    if (m_objInfoTreeModel && m_objInfoTableModel) {
        publish("ObjectTreeModel", m_objInfoTreeModel, nullptr);
        publish("ObjectTableModel", m_objInfoTableModel, nullptr);
    } else {
        LOG_E << "Failed create models for object inspector";
    }
    publish("MarkersModel", m_markersModel, "Failed create MarkersModel");
    publish("TimeSettingModel", m_timeSettingModel, "Failed create TimeSettingModel");
    publish("AisModel", m_aisModel, "Failed create AisModel");
    publish("EchoSounderDiagramModel", m_echoSounderDiagramModel, "Failed create EchoSounderDiagramModel");
    publish("SensorsSettings", m_sensorsListModel, "Failed create SensorsSettings");
    publish("NavigationWidgetModel", m_navigationWidgetModel, "Failed create Navigation widget model");
    publish("MessagesModel", m_messagesModel, "Failed create MessagesModel");
    publish("SystemInfoModel", m_systemInfoModel, "Failed create SystemInfoModel");
    publish("LoggerModel", m_loggerModel, "Failed create LoggerModel");
    publish("RadarListModel", m_radarListModel, "Failed create RadarListModel");
    publish("SARModel", m_sarModel, "Failed create SARModel");
    publish("RadarSensorSettingsModel", m_radarSensorSettingsModel, "Failed create RadarSensorSettings");
    publish("RadarTargetModel", m_radarTargetModel, "Failed create RadarTargetModel");
    publish("PasswordController", m_passwordController, "Failed create PasswordController");
    publish("TooltipControllerObj", m_tooltipController, "Failed create TooltipController");
    publish("ToolsModel", m_toolsModel, "Failed create ToolsModel");
    publish("ChartObjectsModel", m_chartObjectsModel, "Failed create ChartObjectsModel");
    publish("SystemStatusModel", m_systemStatusModel, "Failed create SystemStatusModel");
    publish("BackupModel", m_backupModel, "Failed create BackupModel");
    if (m_targetsTableModel) {
        m_targetsTableModel->initialize(context);
        publish("TargetsTableModel", m_targetsTableModel, nullptr);
    } else {
        LOG_E << "Failed create TargetsTableModel";
    }
    publish("DeadReconingModel", m_deadReconingModel, "Failed create DeadReconingModel");
    publish("windModel", m_windQmlModel, "Failed create wind Qml Model");
    publish("VncModel", m_vncModel, "Failed create VncModel");
    publish("ShortcutsModel", m_shortcutsModel, "Failed create ShortcutsModel");
    publish("RadarRecordModel", m_radarRecordModel, "Failed create RadarRecordModel");
    publish("TableViewManager", m_tableViewManager, "Failed create TableViewManager");
    publish("SettingsModel", m_settingsModel, "Failed create SettingsModel");
    publish("DocsModel", m_docsModel, "Failed create documentation model");

    if (settings::Settings* all = display::appSettings()) {
        if (settings::EcsSettings* ecs = all->ecsSettings())
            connect(ecs, &settings::EcsSettings::settingChanged, this, &GuiBase::onScreenSettingChanged);
    }
    App* app = App::GetInstance();
    if (auto* voyage = app ? app->GetVoyageProcessor() : nullptr)
        connect(voyage, &voyage::VoyageProcessor::isVoyageActivatedChanged, this,
                &GuiBase::resetChartOrientationAfterVoyage);
    else
        LOG_E << "voyageProcessor is nullptr";

    initializeScreen();
    return initializeWindow(m_engine);
}

void GuiBase::onScreenSettingChanged(settings::EcsSettings::E_EcsSettings key, const QVariant& value)
{
    if (m_screen)
        m_screen->onEcsSettingChanged(key, value);
    if (m_bright)
        m_bright->onEcsSettingChanged(key, value);
}

void GuiBase::resetChartOrientationAfterVoyage(bool active)
{
    if (active)
        return;
    settings::Settings* all = display::appSettings();
    settings::EcsSettings* ecs = all ? all->ecsSettings() : nullptr;
    if (!ecs)
        return;
    // Orientation 3 is offered only while a voyage runs.
    if (ecs->getSetting(settings::EcsSettings::CHART_ORIENTATION).toInt() == 3)
        ecs->setSetting(settings::EcsSettings::CHART_ORIENTATION, 0, true);
}

void GuiBase::postInitialize()
{
    if (m_sarModel)
        m_sarModel->initialize();
    if (m_keyboardModel)
        m_keyboardModel->initialize();
    if (m_routesListModel)
        m_routesListModel->initialize();
    if (m_routesEditModel)
        m_routesEditModel->initialize();
    if (m_voyageWidgetModel)
        m_voyageWidgetModel->initialize();
    if (m_objInfoTreeModel)
        m_objInfoTreeModel->initialize(m_objInfoTableModel);
    if (m_groundCheckWidgetModel)
        m_groundCheckWidgetModel->initialize();
    if (m_networkDevicesModel)
        m_networkDevicesModel->initialize();
    if (m_networkConnectionsModel)
        m_networkConnectionsModel->initialize();
    if (m_markersModel)
        m_markersModel->initialize();
    if (m_commonModel)
        m_commonModel->initialize();
    if (m_alertModel)
        m_alertModel->initialize();
    if (m_sencWidgetModel)
        m_sencWidgetModel->initialize();
    if (m_navigationWidgetModel)
        m_navigationWidgetModel->initialize();
    if (m_aisModel)
        m_aisModel->initialize();
    if (m_sensorsListModel)
        m_sensorsListModel->initialize();
    if (m_echoSounderDiagramModel)
        m_echoSounderDiagramModel->initialize();
    if (m_systemInfoModel)
        m_systemInfoModel->initialize();
    if (m_systemStatusModel)
        m_systemStatusModel->initialize();
    if (m_radarListModel)
        m_radarListModel->initialize();
    if (m_radarSensorSettingsModel)
        m_radarSensorSettingsModel->initialize();
    if (m_backupModel)
        m_backupModel->initialize();
    if (m_deadReconingModel)
        m_deadReconingModel->initialize();
    if (m_timeSettingModel)
        m_timeSettingModel->initialize();
    if (m_windModelController)
        m_windModelController->initialize();
    if (m_shortcutsModel)
        m_shortcutsModel->initialize(shortcutsManager());
    if (m_settingsModel)
        m_settingsModel->initialize();

    App* app = App::GetInstance();
    if (QQuickWindow* window = getQuickWindow(0)) {
        if (DataServer* server = app ? app->GetDataServer() : nullptr)
            window->installEventFilter(server);
        else
            LOG_E << "Dataserver is nullptr";
    }

    if (m_licenses) {
        // The licence texts lie in the licences root plus the application's display name.
        const QString dir = SystemPaths::current().licensesRoot + QGuiApplication::applicationDisplayName();
        if (!m_licenses->loadLicenses(dir))
            LOG_E << "Failed to load licenses:" << dir.toStdString();
    }

    settings::Settings* all = display::appSettings();
    if (!all) {
        LOG_E << "settings is nullptr";
        return;
    }
    settings::CommonData* common = all->commonData();
    if (!common) {
        LOG_E << "common settings is nullptr";
        return;
    }
    const QVariant opened = common->getCommonData(settings::CommonData::OPENED_BASEMENT_WIDGET);
    if (opened.isValid() && !opened.toString().isEmpty())
        emit openWidget(opened.toString());
    const QVariant stdDisplay = common->getCommonData(settings::CommonData::STANDART_DISPLAY_ENABLED);
    if (stdDisplay.isValid() && stdDisplay.toBool())
        activateSTDDisplay();
}

bool GuiBase::activateSTDDisplay()
{
    return m_std ? m_std->activateSTDDisplay() : false;
}

bool GuiBase::deactivateSTDDisplay()
{
    return m_std ? m_std->deactivateSTDDisplay() : false;
}

void GuiBase::shutdown()
{
    if (m_targetsTableModel)
        m_targetsTableModel->shutdown();
}

QQuickWindow* GuiBase::getQuickWindow(unsigned index) const
{
    if (!m_engine)
        return nullptr;
    const auto roots = m_engine->rootObjects();
    if (index >= static_cast<unsigned>(roots.size()))
        return nullptr;
    return qobject_cast<QQuickWindow*>(roots.at(static_cast<int>(index)));
}

TolvekWindow* GuiBase::getWindow(unsigned index) const
{
    return qobject_cast<TolvekWindow*>(getQuickWindow(index));
}

QObject* GuiBase::getScene(const QString& name, unsigned index) const
{
    QQuickWindow* window = getQuickWindow(index);
    if (!window)
        return nullptr;
    // Items hang below the content item (visual children), not always as QObject children.
    const auto items = window->contentItem()->findChildren<QQuickFramebufferObject*>(name);
    if (!items.isEmpty())
        return items.first();
    const auto others = window->findChildren<QQuickFramebufferObject*>(name);
    return others.isEmpty() ? nullptr : others.first();
}

void GuiBase::addMessage(const QString& message, int liveTimeSeconds)
{
    if (QThread::currentThread() != thread()) {
        // The message model lives on the main thread.
        QMetaObject::invokeMethod(
            this, [this, message, liveTimeSeconds] { addMessage(message, liveTimeSeconds); },
            Qt::QueuedConnection);
        return;
    }
    if (m_messagesModel)
        m_messagesModel->addMessage(message, liveTimeSeconds);
}

void GuiBase::addMessage(const QString& message)
{
    addMessage(message, 15);
}

void GuiBase::addPermanentMessage(const QString& key, const QString& message)
{
    if (QThread::currentThread() != thread()) {
        QMetaObject::invokeMethod(
            this, [this, key, message] { addPermanentMessage(key, message); }, Qt::QueuedConnection);
        return;
    }
    if (m_messagesModel)
        m_messagesModel->addPermanentMessage(key, message);
}

void GuiBase::removePermanentMessage(const QString& key)
{
    if (QThread::currentThread() != thread()) {
        QMetaObject::invokeMethod(this, [this, key] { removePermanentMessage(key); },
                                  Qt::QueuedConnection);
        return;
    }
    if (m_messagesModel)
        m_messagesModel->removePermanentMessage(key);
}

double GuiBase::scaleFactor() const
{
    return m_screen ? m_screen->scaleFactor() : 1.0;
}

void GuiBase::setScaleFactor(double scaleFactor)
{
    if (m_screen)
        m_screen->setScaleFactor(scaleFactor);
}

int GuiBase::scaleBarRightBorderPos() const
{
    return m_screen ? m_screen->scaleBarRightBorderPos() : 0;
}

void GuiBase::setScaleBarRightBorderPos(int pos)
{
    if (m_screen)
        m_screen->setScaleBarRightBorderPos(pos);
}

double GuiBase::screenFactor() const
{
    return m_screen ? m_screen->screenFactor() : ScreenScale::kDefaultScreenFactor;
}

void GuiBase::setScreenFactor(double screenFactor)
{
    if (m_screen)
        m_screen->setScreenFactor(screenFactor);
}

double GuiBase::dpi() const
{
    return m_screen ? m_screen->dpi() : ScreenScale::kReferenceDpi;
}

void GuiBase::initializeScreen()
{
    if (m_screen)
        m_screen->initializeScreen();
}

void GuiBase::calcScaleBarRightBorderPos()
{
    if (m_screen)
        m_screen->calcScaleBarRightBorderPos();
}

void GuiBase::processDisplayBright()
{
    if (m_bright)
        m_bright->processDisplayBright();
}

int GuiBase::setMonitorBright(double brightness, const std::string& output)
{
    return m_bright ? m_bright->setMonitorBright(brightness, output) : -1;
}

QStringList GuiBase::getDefaultLanguages() const
{
    const QCoreApplication* app = QCoreApplication::instance();
    if (!app)
        return {};
    const QVariant languages = app->property("supportedLanguages");
    return languages.isValid() ? languages.toStringList() : QStringList();
}

void GuiBase::clearCache()
{
    App* app = App::GetInstance();
    QQmlApplicationEngine* engine = app && app->getEngine() ? app->getEngine() : m_engine;
    if (engine)
        engine->clearComponentCache();
}

bool GuiBase::shootScreen(const QString& file_name)
{
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen)
        return false;
    const QPixmap shot = screen->grabWindow(0);
    return !shot.isNull() && shot.save(file_name);
}

void GuiBase::setIsAdminPrivilegesEnabled(bool newIsAdminPrivilegesEnabled)
{
    if (!newIsAdminPrivilegesEnabled) {
        if (m_servicePrivilegesTimer)
            m_servicePrivilegesTimer->stop();
        m_servicePrivilegesMinutesLeft = 0;
        removePermanentMessage(kServicePrivilegesKey);
        m_isAdminPrivilegesEnabled = false;
        emit isAdminPrivilegesEnabledChanged();
        return;
    }
    if (m_isAdminPrivilegesEnabled)
        return;
    m_isAdminPrivilegesEnabled = true;
    emit isAdminPrivilegesEnabledChanged();
    if (m_servicePrivilegesTimer) {
        m_servicePrivilegesMinutesLeft = 10;
        addPermanentMessage(kServicePrivilegesKey, tr("Service privileges are granted for %1 minutes")
                                                       .arg(m_servicePrivilegesMinutesLeft));
        m_servicePrivilegesTimer->start();
    } else {
        addPermanentMessage(kServicePrivilegesKey, tr("Service privileges are granted"));
    }
}

void GuiBase::sceneScaleChanged(const QString& scene, double scale)
{
    if (m_std)
        m_std->sceneScaleChanged(scene, scale);
}

void GuiBase::scenePositionChanged(const QString& scene, const QGeoCoordinate& position)
{
    if (m_std)
        m_std->scenePositionChanged(scene, position);
}

int GuiBase::getApplicationType() const
{
    App* app = App::GetInstance();
    return app ? static_cast<int>(app->m_applicationType) : 0;
}

bool GuiBase::setSTDDisplayEnabled(bool enabled)
{
    return m_std ? m_std->setSTDDisplayEnabled(enabled) : false;
}

bool GuiBase::getSTDDisplayEnabled() const
{
    return m_std ? m_std->getSTDDisplayEnabled() : false;
}

}  // namespace korvel::ecs::gui

#pragma once
// The GUI root: creates the view models, publishes them and itself to the QML engine, opens the
// main window through the subclass and offers the chart windows' scene items, on-screen
// messages, the service privileges and screenshots to the rest of the module.
#include <QGeoCoordinate>
#include <QObject>
#include <QString>
#include <QStringList>

#include <string>

#include "settings/EcsSettings.h"

class QQmlApplicationEngine;
class QQmlContext;
class QQuickWindow;
class QTimer;

namespace korvel::ecs::gui {

class TolvekWindow;
class ScreenScale;
class BrightnessControl;
class StandardDisplay;
class ShortcutsManager;

class SettingsModel;
class AlertModel;
class VirtualKeyboardModel;
class NetworkDevicesModel;
class NetworkConnectionsModel;
class Licenses;
class CommonModel;
class RoutesEditModel;
class RoutesListModel;
class VoyageWidgetModel;
class GroundCheckWidgetModel;
class SencWidgetModel;
class ObjInfoTreeModel;
class ObjInfoTableModel;
class MarkersModel;
class TimeSettingModel;
class AisModel;
class EchoSounderDiagramModel;
class SensorsListModel;
class MessagesModel;
class NavigationWidgetModel;
class SystemInfoModel;
class LoggerModel;
class LogbookModel;
class RadarListModel;
class PasswordController;
class TooltipController;
class ToolsModel;
class SystemStatusModel;
class RadarSensorSettingsModel;
class RadarTargetModel;
class ChartObjectsModel;
class BackupModel;
class TargetsTableModel;
class DeadReconingModel;
class WindQmlModel;
class WindModelController;
class RadarRecordModel;
class VncModel;
class ShortcutsModel;
class TableViewManager;
class DocsModel;
class SARModel;

class GuiBase : public QObject
{
    Q_OBJECT
    Q_PROPERTY(double scaleFactor READ scaleFactor WRITE setScaleFactor NOTIFY scaleFactorChanged)
    Q_PROPERTY(int scaleBarRightBorderPos READ scaleBarRightBorderPos WRITE setScaleBarRightBorderPos
                   NOTIFY scaleBarRightBorderPosChanged)
    Q_PROPERTY(bool isAdminPrivilegesEnabled READ isAdminPrivilegesEnabled WRITE
                   setIsAdminPrivilegesEnabled NOTIFY isAdminPrivilegesEnabledChanged FINAL)
public:
    // Key of the permanent message that announces the service privileges.
    static const QString kServicePrivilegesKey;

    explicit GuiBase(QObject* parent = nullptr);
    ~GuiBase() override;

    virtual bool initialize(QQmlApplicationEngine* engine);
    virtual void postInitialize();
    virtual bool activateSTDDisplay();
    virtual bool deactivateSTDDisplay();
    virtual bool initializeWindow(QQmlApplicationEngine* engine) = 0;
    virtual void shutdown();

    QQuickWindow* getQuickWindow(unsigned index) const;
    TolvekWindow* getWindow(unsigned index) const;
    // The first framebuffer item named `name` inside window `index`, or null.
    QObject* getScene(const QString& name, unsigned index) const;

    // Messages: safe from any thread (a call off the main thread is queued to it).
    Q_INVOKABLE void addMessage(const QString& message, int liveTimeSeconds);
    Q_INVOKABLE void addMessage(const QString& message);
    Q_INVOKABLE void addPermanentMessage(const QString& key, const QString& message);
    Q_INVOKABLE void removePermanentMessage(const QString& key);

    double scaleFactor() const;
    void setScaleFactor(double scaleFactor);
    int scaleBarRightBorderPos() const;
    void setScaleBarRightBorderPos(int pos);
    Q_INVOKABLE double screenFactor() const;
    Q_INVOKABLE void setScreenFactor(double screenFactor);
    Q_INVOKABLE double dpi() const;
    void initializeScreen();
    void calcScaleBarRightBorderPos();
    Q_INVOKABLE void processDisplayBright();
    int setMonitorBright(double brightness, const std::string& output);

    Q_INVOKABLE QStringList getDefaultLanguages() const;
    Q_INVOKABLE void clearCache();
    Q_INVOKABLE bool shootScreen(const QString& file_name);

    Q_INVOKABLE bool isAdminPrivilegesEnabled() const { return m_isAdminPrivilegesEnabled; }
    Q_INVOKABLE void setIsAdminPrivilegesEnabled(bool newIsAdminPrivilegesEnabled);

    Q_INVOKABLE void sceneScaleChanged(const QString& scene, double scale);
    Q_INVOKABLE void scenePositionChanged(const QString& scene, const QGeoCoordinate& position);
    Q_INVOKABLE int getApplicationType() const;
    Q_INVOKABLE bool setSTDDisplayEnabled(bool enabled);
    Q_INVOKABLE bool getSTDDisplayEnabled() const;

    QQmlApplicationEngine* engine() const { return m_engine; }
    ScreenScale* screenScale() const { return m_screen; }
    BrightnessControl* brightnessControl() const { return m_bright; }
    StandardDisplay* standardDisplay() const { return m_std; }

    // The view models, for the event intake and the components (null when missing).
    SettingsModel* settingsModel() const { return m_settingsModel; }
    AlertModel* alertModel() const { return m_alertModel; }
    VirtualKeyboardModel* keyboardModel() const { return m_keyboardModel; }
    Licenses* licenses() const { return m_licenses; }
    RoutesEditModel* routesEditModel() const { return m_routesEditModel; }
    RoutesListModel* routesListModel() const { return m_routesListModel; }
    AisModel* aisModel() const { return m_aisModel; }
    EchoSounderDiagramModel* echoSounderDiagramModel() const { return m_echoSounderDiagramModel; }
    SensorsListModel* sensorsListModel() const { return m_sensorsListModel; }
    MessagesModel* messagesModel() const { return m_messagesModel; }
    NavigationWidgetModel* navigationWidgetModel() const { return m_navigationWidgetModel; }
    SystemStatusModel* systemStatusModel() const { return m_systemStatusModel; }
    RadarSensorSettingsModel* radarSensorSettingsModel() const { return m_radarSensorSettingsModel; }
    TargetsTableModel* targetsTableModel() const { return m_targetsTableModel; }
    RadarRecordModel* radarRecordModel() const { return m_radarRecordModel; }
    ShortcutsModel* shortcutsModel() const { return m_shortcutsModel; }
    SARModel* sarModel() const { return m_sarModel; }

signals:
    void scaleFactorChanged(double scaleFactor);
    void scaleBarRightBorderPosChanged(int scaleBarRightBorderPos);
    void isAdminPrivilegesEnabledChanged();
    void stdDisplayEnabledChanged(bool enabled);
    void dpiChanged(double dpi);
    // Opens the page or dialog of that name in the main window.
    void openWidget(QString widget);
    void openMenu();
    void showInfoDialog(QString text);
    void scenesReady();

protected:
    // Sets the context property `name` to the object; without one, logs `missing` (if any).
    static void publish(QQmlContext* context, const char* name, QObject* object, const char* missing);
    // The subclass's shortcut manager, handed to the shortcuts model; none in the base.
    virtual ShortcutsManager* shortcutsManager() const { return nullptr; }
    void onScreenSettingChanged(settings::EcsSettings::E_EcsSettings key, const QVariant& value);
    void resetChartOrientationAfterVoyage(bool active);

    QQmlApplicationEngine* m_engine = nullptr;
    bool m_isAdminPrivilegesEnabled = false;
    // Created by the subclass; without it the privileges last until switched off.
    QTimer* m_servicePrivilegesTimer = nullptr;
    int m_servicePrivilegesMinutesLeft = 0;

    ScreenScale* m_screen = nullptr;
    BrightnessControl* m_bright = nullptr;
    StandardDisplay* m_std = nullptr;

    // Protected so that a test can drop one and see the rest still published.
    SettingsModel* m_settingsModel = nullptr;
    AlertModel* m_alertModel = nullptr;
    VirtualKeyboardModel* m_keyboardModel = nullptr;
    NetworkDevicesModel* m_networkDevicesModel = nullptr;
    NetworkConnectionsModel* m_networkConnectionsModel = nullptr;
    Licenses* m_licenses = nullptr;
    CommonModel* m_commonModel = nullptr;
    RoutesEditModel* m_routesEditModel = nullptr;
    RoutesListModel* m_routesListModel = nullptr;
    VoyageWidgetModel* m_voyageWidgetModel = nullptr;
    GroundCheckWidgetModel* m_groundCheckWidgetModel = nullptr;
    SencWidgetModel* m_sencWidgetModel = nullptr;
    ObjInfoTreeModel* m_objInfoTreeModel = nullptr;
    ObjInfoTableModel* m_objInfoTableModel = nullptr;
    MarkersModel* m_markersModel = nullptr;
    TimeSettingModel* m_timeSettingModel = nullptr;
    AisModel* m_aisModel = nullptr;
    EchoSounderDiagramModel* m_echoSounderDiagramModel = nullptr;
    SensorsListModel* m_sensorsListModel = nullptr;
    MessagesModel* m_messagesModel = nullptr;
    NavigationWidgetModel* m_navigationWidgetModel = nullptr;
    SystemInfoModel* m_systemInfoModel = nullptr;
    LoggerModel* m_loggerModel = nullptr;
    LogbookModel* m_logbookModel = nullptr;
    RadarListModel* m_radarListModel = nullptr;
    PasswordController* m_passwordController = nullptr;
    TooltipController* m_tooltipController = nullptr;
    ToolsModel* m_toolsModel = nullptr;
    SystemStatusModel* m_systemStatusModel = nullptr;
    RadarSensorSettingsModel* m_radarSensorSettingsModel = nullptr;
    RadarTargetModel* m_radarTargetModel = nullptr;
    ChartObjectsModel* m_chartObjectsModel = nullptr;
    BackupModel* m_backupModel = nullptr;
    TargetsTableModel* m_targetsTableModel = nullptr;
    DeadReconingModel* m_deadReconingModel = nullptr;
    WindQmlModel* m_windQmlModel = nullptr;
    WindModelController* m_windModelController = nullptr;
    RadarRecordModel* m_radarRecordModel = nullptr;
    VncModel* m_vncModel = nullptr;
    ShortcutsModel* m_shortcutsModel = nullptr;
    TableViewManager* m_tableViewManager = nullptr;
    DocsModel* m_docsModel = nullptr;
    SARModel* m_sarModel = nullptr;

private:
    void onScenesReady();
    void publish(const char* name, QObject* object, const char* missing);

    bool m_postInitialized = false;
};

}  // namespace korvel::ecs::gui

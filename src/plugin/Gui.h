#pragma once
// The application's GUI root: the module's view models from the table of ViewModels.cpp, the
// keyboard shortcuts, the countdown of the service privileges and the main window. The typed
// accessors serve the event intake and the components' receivers; the other models are reached
// by QML through their context properties.
#include "gui/GuiBase.h"

namespace korvel::ecs::gui {

class AlertModel;
class AisModel;
class TargetsTableModel;
class EchoSounderDiagramModel;
class SensorsListModel;
class NavigationWidgetModel;
class SystemStatusModel;
class RadarSensorSettingsModel;
class RadarRecordModel;
class SARModel;
class RouteTransferModel;
class NavtexModel;
class WaterpostsModel;
class AisMessagesModel;
class SyncModel;
class DeviceNodesSettings;
class SystemInfoModel;
class TimeSettingModel;

class Gui : public GuiBase
{
    Q_OBJECT
public:
    static const QString kMainWindowUrl;
    static const QString kStabilisationKey;
    static const QString kInt1Key;

    explicit Gui(QObject* parent = nullptr);

    bool initialize(QQmlApplicationEngine* engine) override;
    void postInitialize() override;
    bool initializeWindow(QQmlApplicationEngine* engine) override;
    // The targets table stops its work.
    void shutdown() override;

    // The main window document; tests load a broken one.
    void setMainWindowUrl(const QString& url) { m_mainWindowUrl = url; }
    // One countdown step of the service privileges (a minute unless a test shortens it).
    void setServicePrivilegesTickInterval(int milliseconds);
    int servicePrivilegesMinutesLeft() const { return m_servicePrivilegesMinutesLeft; }

    ShortcutsManager* shortcutsManager() const override { return m_shortcutsManager; }
    IRadarOverlay* radarOverlay() const override;
    ISensorsList* sensorsList() const override;
    IStationSfi* stationSfi() const override;
    IShipTime* shipTime() const override;
    DeviceNodesSettings* deviceNodes() const override;

    // The models other code calls (null when missing).
    AlertModel* alertModel() const;
    AisModel* aisModel() const;
    TargetsTableModel* targetsTableModel() const override;
    EchoSounderDiagramModel* echoSounderDiagramModel() const;
    SensorsListModel* sensorsListModel() const;
    NavigationWidgetModel* navigationWidgetModel() const override;
    SystemStatusModel* systemStatusModel() const override;
    ObservationModel* observationModel() const override;
    ObjInfoTreeModel* objInfoTreeModel() const override;
    ManualUpdates* manualUpdates() const override;
    std::vector<IEditedGeometryOwner*> editedGeometryOwners() const override;
    MarkersModel* markersModel() const override;
    // The logbook model, or a test's stand-in published under its name.
    ILogbookHighlight* logbookHighlight() const override;
    // The logbook's event marks, and the radar mode's range rings while that mode is on.
    IEventMarks* eventMarks() const override;
    IRangeRings* radarRangeRings() const override;
    RadarSensorSettingsModel* radarSensorSettingsModel() const;
    RadarRecordModel* radarRecordModel() const;
    SARModel* sarModel() const;
    RouteTransferModel* routeTransferModel() const;
    RoutesEditModel* routesEditModel() const override;
    RoutesListModel* routesListModel() const override;
    NavtexModel* navtexModel() const;
    AisMessagesModel* aisMessagesModel() const;
    SyncModel* syncModel() const;
    SystemInfoModel* systemInfoModel() const;
    TimeSettingModel* timeSettingModel() const;
    WaterpostsModel* waterpostsModel() const;

protected:
    void onServicePrivilegesTick();
    void onPortrayalStyleChanged(int key, const QVariant& value);

    ShortcutsManager* m_shortcutsManager = nullptr;

private:
    ViewModelTable m_rows;
    QString m_mainWindowUrl = kMainWindowUrl;
};

}  // namespace korvel::ecs::gui

#pragma once
// The application's GUI root: adds the models only this application uses, the keyboard
// shortcuts and the countdown of the service privileges, and opens the main window.
#include "gui/GuiBase.h"

namespace korvel::ecs::gui {

class ObservationModel;
class RouteTransferModel;
class DeviceNodesSettings;
class NavtexModel;
class AisMessagesModel;
class AisMessagesProxyModel;
class SyncModel;
class ManualUpdates;
class RoutePrintModel;
class CommunicationModel;
class MediaDevicesModel;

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

    // The main window document; tests load a broken one.
    void setMainWindowUrl(const QString& url) { m_mainWindowUrl = url; }
    // One countdown step of the service privileges (a minute unless a test shortens it).
    void setServicePrivilegesTickInterval(int milliseconds);
    int servicePrivilegesMinutesLeft() const { return m_servicePrivilegesMinutesLeft; }

    ShortcutsManager* shortcutsManager() const override { return m_shortcutsManager; }
    RouteTransferModel* routeTransferModel() const { return m_routeTransferModel; }
    NavtexModel* navtexModel() const { return m_navtexModel; }
    AisMessagesModel* aisMessagesModel() const { return m_aisMessagesModel; }
    SyncModel* syncModel() const { return m_syncModel; }

protected:
    void onServicePrivilegesTick();
    void onPortrayalStyleChanged(int key, const QVariant& value);

    ObservationModel* m_observationModel = nullptr;
    RouteTransferModel* m_routeTransferModel = nullptr;
    DeviceNodesSettings* m_deviceNodesSettings = nullptr;
    NavtexModel* m_navtexModel = nullptr;
    ShortcutsManager* m_shortcutsManager = nullptr;
    AisMessagesModel* m_aisMessagesModel = nullptr;
    AisMessagesProxyModel* m_aisMessagesProxyModel = nullptr;
    SyncModel* m_syncModel = nullptr;
    ManualUpdates* m_manualUpdates = nullptr;
    RoutePrintModel* m_routePrintModel = nullptr;
    CommunicationModel* m_communicationModel = nullptr;
    MediaDevicesModel* m_mediaDevicesModel = nullptr;

private:
    QString m_mainWindowUrl = kMainWindowUrl;
};

}  // namespace korvel::ecs::gui

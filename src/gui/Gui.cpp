/*
 * Builds the application's own models on top of GuiBase, hands them to QML, opens the main window
 * and counts down the service privileges. Control runs in a fixed order: the constructor makes the
 * models, initialize() publishes them and lets GuiBase call initializeWindow(), and
 * postInitialize() sets them up once the scenes are ready. The countdown is shared with GuiBase,
 * which starts and stops the timer made here, while the tick lowers the minutes and asks GuiBase
 * to switch off.
 */
#include "gui/Gui.h"

#include <memory>
#include <new>

#include <QQmlApplicationEngine>
#include <QQmlContext>
#include <QQuickWindow>
#include <QScreen>
#include <QTimer>

#include "core/Log.h"
#include "gui/display/DisplaySettings.h"
#include "settings/ChartSettings.h"
#include "settings/Settings.h"

#include "network/CommunicationModel.h"
#include "planning/RoutePrintModel.h"
#include "planning/RouteTransferModel.h"
#include "sensors/DeviceNodesSettings.h"
#include "sensors/ObservationModel.h"
#include "sensors/SyncModel.h"
#include "shell/ShortcutsManager.h"
#include "system/MediaDevicesModel.h"
#include "targets/AisMessagesModel.h"
#include "userobjects/ManualUpdates.h"
#include "widgets/NavtexModel.h"

namespace korvel::ecs::gui {

const QString Gui::kMainWindowUrl = QStringLiteral("qrc:/Ecdis/MainWindow.qml");
const QString Gui::kStabilisationKey = QStringLiteral("stab");
const QString Gui::kInt1Key = QStringLiteral("INT1");

namespace {
constexpr int kServicePrivilegesTickMs = 60000;
}

Gui::Gui(QObject* parent) : GuiBase(parent)
{
    // A nothrow allocation that fails leaves a null pointer instead of throwing, so the methods
    // below test these members before using them. Those that were made belong to this object as
    // their parent.
    m_observationModel = new (std::nothrow) ObservationModel(this);
    m_routeTransferModel = new (std::nothrow) RouteTransferModel(this);
    m_deviceNodesSettings = new (std::nothrow) DeviceNodesSettings(this);
    m_navtexModel = new (std::nothrow) NavtexModel(this);
    m_shortcutsManager = new (std::nothrow) ShortcutsManager(
        this, QStringLiteral("shortcuts.json"), std::make_shared<ShortcutHandlersBuilder>());
    m_aisMessagesModel = new (std::nothrow) AisMessagesModel(this);
    m_aisMessagesProxyModel = new (std::nothrow) AisMessagesProxyModel(this);
    m_syncModel = new (std::nothrow) SyncModel(this);
    m_manualUpdates = new (std::nothrow) ManualUpdates(this);
    m_routePrintModel = new (std::nothrow) RoutePrintModel(this);
    // GuiBase looks at this timer when the privileges are switched on: with it they run down from
    // ten minutes, without it they are granted with no countdown.
    m_servicePrivilegesTimer = new QTimer(this);
    m_servicePrivilegesTimer->setInterval(kServicePrivilegesTickMs);
    m_servicePrivilegesTimer->setSingleShot(false);
    connect(m_servicePrivilegesTimer, &QTimer::timeout, this, &Gui::onServicePrivilegesTick);
    m_communicationModel = new CommunicationModel(this);
    m_mediaDevicesModel = new (std::nothrow) MediaDevicesModel(this);
}

void Gui::setServicePrivilegesTickInterval(int milliseconds)
{
    // On a running timer QTimer starts the wait afresh with the new interval; the minutes left are
    // untouched.
    m_servicePrivilegesTimer->setInterval(milliseconds);
}

bool Gui::initialize(QQmlApplicationEngine* engine)
{
    if (!engine) {
        LOG_E << "enigne is nullptr";
        return false;
    }
    QQmlContext* context = engine->rootContext();
    // The names go into the root context before GuiBase::initialize(), which ends by loading the
    // main document; its bindings would otherwise look them up before they exist.
    publish(context, "ObservationModel", m_observationModel, "Failed create observationModel");
    publish(context, "RoutesTransferModel", m_routeTransferModel, "Failed create RoutesTransferModel");
    publish(context, "DeviceNodeSettingsModel", m_deviceNodesSettings, "Failed create DeviceNodeSettings");
    publish(context, "NavtexModel", m_navtexModel, "Failed create NavtexModel");
    if (m_aisMessagesModel) {
        // No message goes along, as the null case is logged in the else branch. The proxy needs
        // the model as its source, so without the model it is not published at all.
        publish(context, "AisMessagesModel", m_aisMessagesModel, nullptr);
        if (m_aisMessagesProxyModel) {
            m_aisMessagesProxyModel->initialize(m_aisMessagesModel);
            publish(context, "AisMessagesProxyModel", m_aisMessagesProxyModel, nullptr);
        } else {
            LOG_E << "Failed create AisMessagesProxyModel";
        }
    } else {
        LOG_E << "Failed create AisMessagesModel";
    }
    publish(context, "SyncModel", m_syncModel, "Failed create SyncModel");
    if (m_manualUpdates)
        m_manualUpdates->setQmlContext(context);
    else
        LOG_E << "Failed create ManualUpdates";
    publish(context, "PrintController", m_routePrintModel, "Failed create Route Printer");
    publish(context, "CommunicationModel", m_communicationModel, "Failed create CommunicationModel");
    publish(context, "MediaDevicesModel", m_mediaDevicesModel, "Failed create Media Devices Model");

    if (GuiBase::initialize(engine))
        return true;
    LOG_E << "failet ot init gui base";
    return false;
}

bool Gui::initializeWindow(QQmlApplicationEngine* engine)
{
    if (!engine)
        return false;
    engine->load(QUrl(m_mainWindowUrl));
    // A document that fails to load gives no return value here; an empty list of root objects is
    // how it shows.
    if (engine->rootObjects().isEmpty()) {
        LOG_F << "Qml rootObjects is empty";
        return false;
    }
    auto* window = qobject_cast<QQuickWindow*>(engine->rootObjects().first());
    if (!window) {
        LOG_F << "Qml root object is no window";
        return false;
    }
    // Full screen covers the screen also where no window manager acts on the request.
    if (QScreen* screen = window->screen())
        window->setGeometry(screen->geometry());
    window->showFullScreen();
    // The shortcuts need the window, so they are initialised only once it has been found and
    // shown, and are marked ready after that.
    if (m_shortcutsManager) {
        m_shortcutsManager->initialize(window);
        m_shortcutsManager->setReady(true);
    }
    return true;
}

void Gui::postInitialize()
{
    if (m_observationModel)
        m_observationModel->initialize();
    if (m_routeTransferModel)
        m_routeTransferModel->initialize();
    if (m_deviceNodesSettings)
        m_deviceNodesSettings->initialize();
    if (m_navtexModel)
        m_navtexModel->initialize();
    if (m_aisMessagesModel)
        m_aisMessagesModel->initialize();
    if (m_manualUpdates)
        m_manualUpdates->initialize();
    if (m_routePrintModel)
        m_routePrintModel->initialize();
    if (m_communicationModel)
        m_communicationModel->initialize();

    // The base step comes after the models above are initialised, because it may reopen the stored
    // widget and switch the standard display on, and both can reach those models.
    GuiBase::postInitialize();

    addPermanentMessage(kStabilisationKey, tr("Stabilisation: ground-stabilised"));

    settings::Settings* all = display::appSettings();
    if (!all) {
        LOG_E << "settings is nullptr";
        return;
    }
    settings::ChartSettings* chart = all->chartSettings();
    if (!chart) {
        LOG_E << "chart settings is nullptr";
        return;
    }
    // settingChanged tells only of later changes, so the stored style is applied once by hand;
    // otherwise the INT1 line would be missing until the style is next changed.
    onPortrayalStyleChanged(settings::ChartSettings::PORTRAYAL_STYLE,
                            chart->getSetting(settings::ChartSettings::PORTRAYAL_STYLE));
    connect(chart, &settings::ChartSettings::settingChanged, this,
            [this](settings::ChartSettings::E_ChartSettings key, const QVariant& value) {
                onPortrayalStyleChanged(static_cast<int>(key), value);
            });
}

void Gui::onPortrayalStyleChanged(int key, const QVariant& value)
{
    // The connection passes on the key of whichever chart setting changed, so the other keys are
    // dropped here.
    if (key != settings::ChartSettings::PORTRAYAL_STYLE)
        return;
    if (value.toInt() != 0)
        addPermanentMessage(kInt1Key, tr("non-ECDIS presentation, non SOLAS mode"));
    else
        removePermanentMessage(kInt1Key);
}

void Gui::onServicePrivilegesTick()
{
    // Ten steps of one minute from the switch: off at the tenth, the line showing what is left.
    --m_servicePrivilegesMinutesLeft;
    // From 10, nine ticks show 9 down to 1 and the tenth reaches 0. The switch-off then stops the
    // timer and removes the line, so no text with 0 minutes appears.
    if (m_servicePrivilegesMinutesLeft <= 0) {
        setIsAdminPrivilegesEnabled(false);
        return;
    }
    addPermanentMessage(kServicePrivilegesKey, tr("Service privileges are granted for %1 minutes")
                                                   .arg(m_servicePrivilegesMinutesLeft));
}

}  // namespace korvel::ecs::gui

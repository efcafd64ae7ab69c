#include "chart/TolvekWindow.h"

#include <cmath>
#include <exception>
#include <new>
#include <vector>

#include <QOpenGLContext>
#include <QThreadPool>
#include <QTimer>
#include <QtQml>

#include "chart/AppModeManager.h"
#include "chart/MotionModeStrategies.h"
#include "chart/StateMachine.h"
#include "core/GuiRoot.h"
#include "core/Interfaces.h"
#include "core/Log.h"
#include "core/Lookup.h"
#include "core/utils/EcsUtils.h"
#include "core/utils/Methods.h"
#include "sdk/IAisManager.h"
#include "sdk/IArpaManager.h"
#include "sdk/ICellsInfo.h"
#include "sdk/IChartCell.h"
#include "sdk/IOwnShipManager.h"
#include "sdk/IRadarOverlayManager.h"
#include "sdk/IRoutesManager.h"
#include "sdk/ISDKScene.h"
#include "sdk/IScene.h"
#include "sdk/ISdkManager.h"
#include "sdk/ISencManager.h"
#include "sdk/IUserObjectsManager.h"
#include "sensors/OwnShip.h"
#include "settings/ChartSettings.h"
#include "settings/CommonData.h"
#include "settings/Settings.h"

namespace korvel::ecs::gui {

namespace {

constexpr unsigned kMainWindow = 0;
constexpr int kSceneInfoIntervalMs = 2000;
constexpr int kLastMainLayer = 17;
constexpr int kOverviewLayer = 1;
constexpr int kRuvantaTargetsLayer = 14;

constexpr int kOrientations = 4;
constexpr int kLegUp = 3;

ISDKScene* sdkSceneOf(IScene* scene)
{
    return scene ? scene->sdkScene() : nullptr;
}

// A "latitude;longitude" text; false unless both parts are numbers within range.
bool parsePosition(const QString& text, QGeoCoordinate& position)
{
    const QStringList parts = text.split(QLatin1Char(';'), Qt::KeepEmptyParts);
    if (parts.size() != 2)
        return false;
    bool latOk = false;
    bool lonOk = false;
    const double latitude = parts.at(0).toDouble(&latOk);
    const double longitude = parts.at(1).toDouble(&lonOk);
    if (!latOk || !lonOk || !std::isfinite(latitude) || !std::isfinite(longitude) || std::abs(latitude) > 90.0 ||
        std::abs(longitude) > 180.0)
        return false;
    position = QGeoCoordinate(latitude, longitude);
    return true;
}

settings::Settings* appSettings()
{
    return lookup::settings(lookup::quiet);
}

}  // namespace

void registerTolvekWindowQmlType()
{
    static const int id = qmlRegisterType<TolvekWindow>("TolvekWindow", 1, 0, "TolvekWindow");
    Q_UNUSED(id)
}

TolvekWindow::TolvekWindow(QWindow* parent) : QQuickWindow(parent), m_sceneInfoIntervalMs(kSceneInfoIntervalMs)
{
    // One collection at a time; a tick that finds one running waits behind it.
    m_sceneInfoPool.setMaxThreadCount(1);
    // The context is announced from the render thread and reaches the slot queued.
    qRegisterMetaType<QOpenGLContext*>("QOpenGLContext*");
    m_stateMachine = new (std::nothrow) StateMachine(this);
    connect(this, &QQuickWindow::openglContextCreated, this, &TolvekWindow::onOpenGLContextCreated, Qt::AutoConnection);
}

TolvekWindow::~TolvekWindow()
{
    for (const auto& connection : m_renderConnections)
        disconnect(connection);
    // A collection reads this window on its pool thread: none may outlive it.
    if (m_sceneInfoTimer)
        m_sceneInfoTimer->stop();
    m_sceneInfoPool.clear();
    m_sceneInfoPool.waitForDone();
}

void TolvekWindow::setSceneInfoInterval(int milliseconds)
{
    m_sceneInfoIntervalMs = milliseconds;
    if (m_sceneInfoTimer)
        m_sceneInfoTimer->setInterval(milliseconds);
}

// Start-up

void TolvekWindow::onOpenGLContextCreated(QOpenGLContext* context)
{
    // A later context (scene graph rebuilt) only needs the items bound to it again.
    if (m_started) {
        hookScenes(context);
        return;
    }
    startUp(context);
}

void TolvekWindow::hookScenes(QOpenGLContext* context)
{
    for (const auto& connection : m_renderConnections)
        disconnect(connection);
    m_renderConnections.clear();

    IGuiRoot* gui = lookup::guiRoot(lookup::quiet);
    QQuickWindow* window = gui ? gui->getQuickWindow(kMainWindow) : nullptr;
    const QPointer<QQuickItem> items[] = {m_mainItem, m_overviewItem};
    IScene* const scenes[] = {m_mainScene, m_overviewScene};
    for (int i = 0; i < 2; ++i) {
        IScene* scene = scenes[i];
        if (!scene || !items[i])
            continue;
        scene->setOpenGLContext(context);
        if (!window)
            continue;
        // Render thread: only the item is touched.
        const QPointer<QQuickItem> item = items[i];
        m_renderConnections << connect(
            window, &QQuickWindow::beforeRendering, window,
            [item, scene] {
                if (item)
                    scene->onBeforeRendering();
            },
            Qt::DirectConnection);
        m_renderConnections << connect(
            window, &QQuickWindow::afterRendering, window,
            [item, scene] {
                if (item)
                    scene->onAfterRendering();
            },
            Qt::DirectConnection);
    }
}

void TolvekWindow::startUp(QOpenGLContext* context)
{
    IGuiRoot* gui = lookup::guiRoot("gui nullptr");
    if (!gui)
        return;
    m_started = true;

    QObject* mainObject = gui->getScene(QStringLiteral("main"), kMainWindow);
    QObject* overviewObject = gui->getScene(QStringLiteral("overview"), kMainWindow);
    m_mainScene = dynamic_cast<IScene*>(mainObject);
    m_overviewScene = dynamic_cast<IScene*>(overviewObject);
    m_mainItem = m_mainScene ? m_mainScene->item() : nullptr;
    m_overviewItem = m_overviewScene ? m_overviewScene->item() : nullptr;
    hookScenes(context);

    createMainSceneCustomLayers();
    createOverviewSceneCustomLayers();
    loadScenesParameters();

    ISDKScene* mainSdk = sdkSceneOf(m_mainScene);
    ISDKScene* overviewSdk = sdkSceneOf(m_overviewScene);

    std::shared_ptr<ISdkManager> sdk = lookup::sdkManager("sdk is nullptr");
    if (sdk) {
        if (mainSdk && m_mainItem) {
            m_mainMotionStrategy = new (std::nothrow) MainSceneMotionModeStrategy(mainSdk, this);
            followResize(m_mainItem, m_mainMotionStrategy);
        }
        if (overviewSdk && m_overviewItem) {
            m_overviewMotionStrategy = new (std::nothrow) OverviewSceneMotionModeStrategy(overviewSdk, this);
            followResize(m_overviewItem, m_overviewMotionStrategy);
        }

        const std::vector<ISDKScene*> both{mainSdk, overviewSdk};
        const std::vector<ISDKScene*> mainOnly{mainSdk};
        if (auto* senc = sdk->sencManager())
            senc->setScenes(both);
        else
            LOG_E << "sencManager is nullptr";
        if (auto* userObjects = sdk->userObjectsManager())
            userObjects->setScenes(both);
        else
            LOG_E << "uoManager is nullptr";
        if (auto* ownShip = sdk->ownShipManager())
            ownShip->setScenes(both);
        else
            LOG_E << "ownshipManager is nullptr";
        if (auto* routes = sdk->routesManager())
            routes->setScenes(mainOnly);
        else
            LOG_E << "routesManager is nullptr";
        if (auto* ais = sdk->aisManager())
            ais->setScenes(mainOnly);
        else
            LOG_E << "aisManager is nullptr";
        if (auto* arpa = sdk->arpaManager())
            arpa->setScenes(mainOnly);
        else
            LOG_E << "arpaManager is nullptr";
        if (auto* radar = sdk->radarManager())
            radar->setScenes(mainOnly);
        else
            LOG_E << "radarManager is nullptr";

        if (mainSdk)
            mainSdk->refresh();
        if (overviewSdk)
            overviewSdk->refresh();
    }

    if (m_number == 0) {
        m_sceneInfoTimer = new QTimer(this);
        m_sceneInfoTimer->setObjectName(QStringLiteral("sceneInfoTimer"));
        // The destructor waits for the pool, so the task may use the window as it is.
        connect(m_sceneInfoTimer, &QTimer::timeout, this, [this] {
            // A collection still under way makes the next tick redundant.
            if (m_sceneInfoPool.activeThreadCount() == 0)
                m_sceneInfoPool.start([this] { asyncCollectSceneInfo(); });
        });
        m_sceneInfoTimer->setInterval(m_sceneInfoIntervalMs);
        m_sceneInfoTimer->start();
    }

    if (m_stateMachine)
        m_stateMachine->initialize();

    settings::Settings* settings = lookup::settings(lookup::quiet);
    AppModeManager* modes = lookup::appModeManager(lookup::quiet);
    if (modes && settings && settings->ecsSettings()) {
        const int mode = settings->ecsSettings()->getSetting(settings::EcsSettings::APPLICATION_MODE).toInt();
        modes->activateMode(static_cast<AppModeManager::AppModeEnum>(mode));
    }

    gui->announceScenesReady();
}

void TolvekWindow::followResize(QQuickItem* item, SceneMotionModeStrategy* strategy)
{
    const QPointer<SceneMotionModeStrategy> guarded = strategy;
    const auto resized = [guarded] {
        if (guarded)
            guarded->sceneResized();
    };
    connect(item, &QQuickItem::heightChanged, this, resized);
    connect(item, &QQuickItem::widthChanged, this, resized);
}

bool TolvekWindow::createMainSceneCustomLayers()
{
    if (!m_mainScene) {
        LOG_E << "main scene is nullptr";
        return false;
    }
    ISDKScene* scene = m_mainScene->sdkScene();
    if (!scene) {
        LOG_E << "sdk scene is nullptr";
        return false;
    }
    for (int type = 0; type <= kLastMainLayer; ++type)
        scene->addCustomLayer(type);
    return true;
}

bool TolvekWindow::createOverviewSceneCustomLayers()
{
    if (!m_overviewScene) {
        LOG_E << "overview scene is nullptr";
        return false;
    }
    ISDKScene* scene = m_overviewScene->sdkScene();
    if (!scene) {
        LOG_E << "sdk scene is nullptr";
        return false;
    }
    scene->addCustomLayer(kOverviewLayer);
    return true;
}

// Scene parameters

void TolvekWindow::loadScenesParameters()
{
    ISDKScene* mainSdk = sdkSceneOf(m_mainScene);
    settings::Settings* settings = appSettings();
    if (!settings) {
        LOG_E << "settings is nullptr";
        return;
    }

    if (settings::ChartSettings* chart = settings->chartSettings())
        chart->loadSettings();
    else
        LOG_E << "chartSettings is nullptr";

    if (settings::EcsSettings* ecs = settings->ecsSettings()) {
        for (auto key : {settings::EcsSettings::SYSTEM_DISPLAY_PALETTE, settings::EcsSettings::UNITS_DISTANCE,
                         settings::EcsSettings::UNITS_SMALL_DISTANCE, settings::EcsSettings::RUVANTA_TARGETS_SHOW})
            onEcsSettingsChanged(key, ecs->getSetting(key));
        connect(ecs, &settings::EcsSettings::settingChanged, this, &TolvekWindow::onEcsSettingsChanged,
                Qt::UniqueConnection);
    }

    if (settings::CommonData* common = settings->commonData()) {
        applyStoredScales(common);
        applyStoredPositions(common);
    } else {
        LOG_E << "commonSettings is nullptr";
    }

    vessel::OwnShip* ownShip = lookup::ownShip("ownship nullptr");
    if (ownShip && mainSdk) {
        mainSdk->setPortrayalParameter(PP_OwnShipShown, true);
        mainSdk->setPortrayalParameter(PP_OwnShipPosition, QVariant::fromValue(ownShip->position()));
        mainSdk->setPortrayalParameter(PP_OwnShipLength, ownShip->ccrpA() + ownShip->ccrpB());
        connect(ownShip, &vessel::OwnShip::positionChanged, this, [this](double latitude, double longitude) {
            if (ISDKScene* scene = m_mainItem ? sdkSceneOf(m_mainScene) : nullptr)
                scene->setPortrayalParameter(PP_OwnShipPosition,
                                             QVariant::fromValue(QGeoCoordinate(latitude, longitude)));
        });
        connect(ownShip, &vessel::OwnShip::dimensionsChanged, this, &TolvekWindow::onOwnShipDimensionsChanged,
                Qt::UniqueConnection);
    }

    if (mainSdk) {
        if (IRadarOverlay* radar = lookup::radarOverlay(lookup::quiet))
            mainSdk->setPortrayalParameter(PP_RadarOverlay, radar->isRadarLayerOn());
        mainSdk->refresh();
    }
}

void TolvekWindow::onOwnShipDimensionsChanged()
{
    vessel::OwnShip* ownShip = lookup::ownShip(lookup::quiet);
    ISDKScene* scene = m_mainItem ? sdkSceneOf(m_mainScene) : nullptr;
    if (scene && ownShip)
        scene->setPortrayalParameter(PP_OwnShipLength, ownShip->ccrpA() + ownShip->ccrpB());
}

ISDKScene* TolvekWindow::storedSceneOf(const QString& name) const
{
    if (name == QLatin1String("main"))
        return sdkSceneOf(m_mainScene);
    if (name == QLatin1String("overview"))
        return sdkSceneOf(m_overviewScene);
    return nullptr;
}

void TolvekWindow::applyStoredScales(settings::CommonData* common)
{
    const QVariantMap scales = common->getCommonData(settings::CommonData::SCENES_SCALES).toMap();
    for (auto it = scales.cbegin(); it != scales.cend(); ++it)
        if (ISDKScene* scene = storedSceneOf(it.key()))
            scene->setScale(it.value().toDouble());
}

void TolvekWindow::applyStoredPositions(settings::CommonData* common)
{
    const QVariantMap positions = common->getCommonData(settings::CommonData::SCENES_POSITION).toMap();
    for (auto it = positions.cbegin(); it != positions.cend(); ++it) {
        ISDKScene* scene = storedSceneOf(it.key());
        QGeoCoordinate centre;
        if (scene && parsePosition(it.value().toString(), centre))
            scene->setCenter(centre);
    }
}

void TolvekWindow::onEcsSettingsChanged(settings::EcsSettings::E_EcsSettings key, const QVariant& value)
{
    switch (key) {
    case settings::EcsSettings::UNITS_DISTANCE:
    case settings::EcsSettings::UNITS_SMALL_DISTANCE: {
        const int id = key == settings::EcsSettings::UNITS_DISTANCE ? SP_UnitsDistance : SP_UnitsSmallDistance;
        for (const char* name : {"main", "overview"})
            if (ISDKScene* scene = getSDKScene(QLatin1String(name)))
                scene->setSceneParameter(id, value);
        break;
    }
    case settings::EcsSettings::SYSTEM_DISPLAY_PALETTE:
        for (IScene* item : {m_mainScene, m_overviewScene})
            if (ISDKScene* scene = sdkSceneOf(item))
                scene->setSceneParameter(SP_Palette, value);
        break;
    case settings::EcsSettings::RUVANTA_TARGETS_SHOW:
        for (IScene* item : {m_mainScene, m_overviewScene})
            if (ISDKScene* scene = sdkSceneOf(item))
                if (ILayer* layer = scene->getLayer(kRuvantaTargetsLayer))
                    layer->setVisible(value.toBool());
        break;
    default: break;
    }
}

// Tool states

void TolvekWindow::activateState(int state)
{
    if (!m_stateMachine) {
        LOG_E << "state machine nullptr";
        return;
    }
    m_stateMachine->activateState(static_cast<StateType>(state));
    LOG_T << "ACTIVATE STATE:" << state;
}

bool TolvekWindow::activateState(StateType state)
{
    if (!m_stateMachine) {
        LOG_E << "state machine nullptr";
        return false;
    }
    return m_stateMachine->activateState(state);
}

bool TolvekWindow::deactivateState()
{
    if (!m_stateMachine) {
        LOG_E << "state machine nullptr";
        return false;
    }
    return m_stateMachine->deactivateState();
}

StateType TolvekWindow::getCurrentStateType() const
{
    if (!m_stateMachine) {
        LOG_E << "state machine nullptr";
        return StateType::None;
    }
    return m_stateMachine->getCurrentStateType();
}

// Requests from QML

void TolvekWindow::checkoutChartOrientation()
{
    settings::Settings* settings = appSettings();
    settings::EcsSettings* ecs = settings ? settings->ecsSettings() : nullptr;
    IVoyageState* voyage = lookup::voyageState(lookup::quiet);
    if (!ecs || !voyage)
        return;
    // Worked out wide and kept in the list: a damaged file may hold any integer.
    const qint64 current = ecs->getSetting(settings::EcsSettings::CHART_ORIENTATION).toInt();
    int next = static_cast<int>(((current + 1) % kOrientations + kOrientations) % kOrientations);
    // Leg up needs a leg to follow.
    if (next == kLegUp && !voyage->isVoyageActivated())
        next = 0;
    ecs->setSetting(settings::EcsSettings::CHART_ORIENTATION, next, true);
}

bool TolvekWindow::setChartFixScaleEnabled(bool enabled)
{
    if (!enabled) {
        setChartSetting(settings::ChartSettings::FIX_CHART_SCALE, 0.0);
        return true;
    }
    ISDKScene* scene = getSDKScene(QStringLiteral("main"));
    if (!scene)
        return false;
    std::shared_ptr<ICellsInfo> cellsInfo = scene->getCellsInfo();
    if (!cellsInfo)
        return false;
    QGeoCoordinate centre;
    if (!scene->getCenter(centre))
        return false;
    std::vector<IChartCellSP> cells;
    if (!cellsInfo->getCells({centre}, cells)) {
        LOG_E << "failed to get cells";
        return false;
    }
    if (cells.empty() || !cells.front())
        return false;
    QVariant value;
    try {
        if (!cells.front()->getAttributeValue(CA_CompilationScale, value))
            return false;
    } catch (const std::exception& e) {
        LOG_E << "cell attribute: " << e.what();
        return false;
    } catch (...) {
        LOG_E << "cell attribute: unknown error";
        return false;
    }
    bool ok = false;
    double scale = value.toDouble(&ok);
    if (!ok)
        scale = 0.0;
    setChartSetting(settings::ChartSettings::FIX_CHART_SCALE, scale);
    return true;
}

double TolvekWindow::getSceneBestScale(QObject* object)
{
    auto* scene = dynamic_cast<IScene*>(object);
    if (!scene) {
        LOG_E << "iscene nullptr";
        return qQNaN();
    }
    ISDKScene* sdkScene = scene->sdkScene();
    if (!sdkScene) {
        LOG_E << "sdkScene nullptr";
        return qQNaN();
    }
    double value = qQNaN();
    sdkScene->getBestScale(value);
    return value;
}

void TolvekWindow::setCursorGeoPosition(const QGeoCoordinate& position)
{
    if (!m_ownShip) {
        m_ownShip = lookup::ownShip(lookup::quiet);
    }
    if (!m_ownShip)
        return;
    const QGeoCoordinate ownPosition = m_ownShip->position();
    // Without a fix there is nothing to measure from: the read-out shows no value.
    double bearing = qQNaN();
    double distance = qQNaN();
    if (ownPosition.isValid() && position.isValid()) {
        bearing = ownPosition.azimuthTo(position);
        distance = ecsUtils::convertMetersToNm(ownPosition.distanceTo(position));
    }
    emit cursorGeoPositionChanged(position, bearing, distance);
}

void TolvekWindow::asyncCollectSceneInfo()
{
    // LATER(scene information): the collection for the status indicators.
}

}  // namespace korvel::ecs::gui

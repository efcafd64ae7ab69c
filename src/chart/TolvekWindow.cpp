#include "chart/TolvekWindow.h"

#include <cmath>
#include <exception>
#include <new>
#include <optional>
#include <vector>

#include <QDateTime>
#include <QMetaMethod>
#include <QOpenGLContext>
#include <QThreadPool>
#include <QTimeZone>
#include <QTimer>
#include <QtQml>

#include "chart/AppModeManager.h"
#include "chart/ChartKeepClear.h"
#include "chart/MotionModeStrategies.h"
#include "chart/StateMachine.h"
#include "core/GuiRoot.h"
#include "core/Interfaces.h"
#include "core/Log.h"
#include "core/Lookup.h"
#include "core/utils/EcsUtils.h"
#include "core/utils/Methods.h"
#include "core/utils/HandOver.h"
#include "korvel/logbook/ILogbookPlugin.h"
#include "sdk/IAisManager.h"
#include "sdk/IArpaManager.h"
#include "sdk/ICellsInfo.h"
#include "sdk/IChartCell.h"
#include "sdk/IChartDataSet.h"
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
#include "settings/TargetsSettings.h"
#include "shell/SystemStatusModel.h"
#include "widgets/NavigationWidgetModel.h"

namespace korvel::ecs::gui {

// What a survey needs of the GUI, read on the GUI thread before it starts.
struct TolvekWindow::SceneInfoInput
{
    ISDKScene* scene = nullptr;
    int width = 0;
    int height = 0;
    bool status = false;  // the status model is there to take the status part
    bool navigation = false;  // the navigation widget model is there to take the own-ship part
    QGeoCoordinate ownShip;
};

// What a survey found; each part only when it was found.
struct TolvekWindow::SceneInfo
{
    std::optional<bool> latAbove85;
    std::optional<std::pair<bool, double>> overscale;
    bool noCell = false;
    std::optional<bool> official;
    std::optional<QString> sse27Name;
    std::optional<QString> encInUse;
    std::optional<QString> areaName;
    std::optional<DistanceMarkInfo> distanceMark;
    struct BetterScale
    {
        bool available = false;
        QString name;
        int scale = 0;
    };
    std::optional<BetterScale> betterScale;
};

namespace {

constexpr unsigned kMainWindow = 0;
constexpr int kSceneInfoIntervalMs = 2000;
constexpr int kLastMainLayer = 17;
constexpr int kOverviewLayer = 1;

constexpr int kOrientations = 4;
constexpr int kLegUp = 3;

constexpr double kLatitudeLimit = 85.0;

QString cellName(const IChartCell& cell, const QString& fallback)
{
    std::wstring name;
    return cell.getName(name) ? QString::fromStdWString(name) : fallback;
}

// The cell attribute converted to the record field's type; false when the cell has none or the
// read throws. A value that does not convert gives 0.
template<class T> bool cellAttribute(const IChartCell& cell, int code, T& out)
{
    QVariant value;
    try {
        if (!cell.getAttributeValue(code, value))
            return false;
    } catch (...) {
        return false;
    }
    if (!value.convert(qMetaTypeId<T>()))
        out = T{};
    else
        out = value.value<T>();
    return true;
}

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

TolvekWindow::TolvekWindow(QWindow* parent)
    : QQuickWindow(parent), m_sceneInfoIntervalMs(kSceneInfoIntervalMs),
      m_sceneInfoInput(std::make_unique<SceneInfoInput>())
{
    // One collection at a time; a tick that finds one running waits behind it.
    m_sceneInfoPool.setMaxThreadCount(1);
    // The context is announced from the render thread and reaches the slot queued.
    qRegisterMetaType<QOpenGLContext*>("QOpenGLContext*");
    m_stateMachine = new (std::nothrow) StateMachine(this);
    connect(this, &QQuickWindow::openglContextCreated, this, &TolvekWindow::onOpenGLContextCreated, Qt::AutoConnection);
    // At the end the render thread lets go of the items' nodes, then of the scene graph; Qt waits
    // for that before QObject deletes this window's items, through a lock the thread checker
    // cannot see: it is told here.
    connect(
        this, &QQuickWindow::sceneGraphInvalidated, this, [this] { handOverRelease(this); }, Qt::DirectConnection);
    connect(
        this, &QObject::destroyed, this, [this] { handOverAcquire(this); }, Qt::DirectConnection);
}

// The render thread's view of one scene. The scenes are this window's QML children and go with
// it while the window still renders: the GUI thread lets go under the lock before that, so a
// frame under way ends first and no later one reaches the scene.
struct TolvekWindow::RenderHook
{
    std::mutex lock;
    IScene* scene = nullptr;

    template<typename Call> void call(Call call)
    {
        const std::lock_guard<std::mutex> hold(lock);
        if (scene)
            call(*scene);
    }
    void letGo()
    {
        const std::lock_guard<std::mutex> hold(lock);
        scene = nullptr;
    }
};

TolvekWindow::~TolvekWindow()
{
    unhookScenes();
    // A collection reads this window on its pool thread: none may outlive it.
    m_sceneInfoPool.clear();
    stopSceneInfoCollection();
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

void TolvekWindow::unhookScenes()
{
    for (const auto& hook : m_renderHooks)
        hook->letGo();
    m_renderHooks.clear();
    for (const auto& connection : m_renderConnections)
        disconnect(connection);
    m_renderConnections.clear();
}

void TolvekWindow::hookScenes(QOpenGLContext* context)
{
    unhookScenes();

    IGuiRoot* gui = lookup::guiRoot(lookup::quiet);
    QQuickWindow* window = gui ? gui->getQuickWindow(kMainWindow) : nullptr;
    QQuickItem* const items[] = {m_mainItem, m_overviewItem};
    IScene* const scenes[] = {m_mainScene, m_overviewScene};
    for (int i = 0; i < 2; ++i) {
        IScene* scene = scenes[i];
        if (!scene || !items[i])
            continue;
        scene->setOpenGLContext(context);
        if (!window)
            continue;
        auto hook = std::make_shared<RenderHook>();
        hook->scene = scene;
        m_renderHooks.push_back(hook);
        // An item that goes before this window takes its scene with it.
        m_renderConnections << connect(items[i], &QObject::destroyed, this, [hook] { hook->letGo(); });
        // Render thread: Qt frees a connection's call on the thread that lets go of it last,
        // which the thread checker learns from handedOver.
        m_renderConnections << connect(window, &QQuickWindow::beforeRendering, window,
                                       handedOver([hook] { hook->call([](IScene& s) { s.onBeforeRendering(); }); }),
                                       Qt::DirectConnection);
        m_renderConnections << connect(window, &QQuickWindow::afterRendering, window,
                                       handedOver([hook] { hook->call([](IScene& s) { s.onAfterRendering(); }); }),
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
        // Own ship's area and distance mark at each of its positions, besides the timer's run.
        if (vessel::OwnShip* ownShip = lookup::ownShip(lookup::quiet))
            connect(ownShip, &vessel::OwnShip::positionChanged, this, &TolvekWindow::surveyOwnShipPlace,
                    Qt::UniqueConnection);
        m_sceneInfoTimer = new QTimer(this);
        m_sceneInfoTimer->setObjectName(QStringLiteral("sceneInfoTimer"));
        // The destructor waits for the pool, so the task may use the window as it is.
        connect(m_sceneInfoTimer, &QTimer::timeout, this, &TolvekWindow::startSceneInfoCollection);
        m_sceneInfoTimer->setInterval(m_sceneInfoIntervalMs);
        // Not after the surveys were stopped (the GUI root's shutdown came before the context).
        if (!m_surveysStopped)
            m_sceneInfoTimer->start();
    }

    followForCursorReadout();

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

    // The DSC layer's setting is the radio-station handler's: a ship in distress shows whatever it is.
    if (settings::EcsSettings* ecs = settings->ecsSettings()) {
        for (auto key : {settings::EcsSettings::SYSTEM_DISPLAY_PALETTE, settings::EcsSettings::UNITS_DISTANCE,
                         settings::EcsSettings::UNITS_SMALL_DISTANCE})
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

bool TolvekWindow::centreOnOwnShip()
{
    vessel::OwnShip* ship = lookup::ownShip("own ship is nullptr");
    ISDKScene* scene = getSDKScene(QStringLiteral("main"));
    if (!ship || !scene)
        return false;
    const QGeoCoordinate position = ship->position();
    // Centring on no position would throw the chart somewhere arbitrary.
    if (!position.isValid())
        return false;
    scene->setCenter(position);
    return true;
}

int TolvekWindow::firstClearOf(const QVariantList& rects)
{
    if (rects.isEmpty())
        return -1;
    ISDKScene* scene = m_mainItem ? sdkSceneOf(m_mainScene) : nullptr;
    if (!scene)
        return 0;  // no chart drawn yet
    OwnShipPicture ship;
    if (const vessel::OwnShip* own = lookup::ownShip(lookup::quiet)) {
        const QGeoCoordinate position = own->position();
        QPointF at;
        if (position.isValid() &&
            scene->convertPoint(ISDKScene::GeoToItem, QPointF(position.longitude(), position.latitude()), at))
            ship.at = at;
        ship.heading = own->hdg();
        ship.cog = own->cog();
        ship.sog = own->sog();
        ship.lengthM = own->ccrpA() + own->ccrpB();
    }
    std::vector<std::shared_ptr<ITarget>> targets;
    if (const auto sdk = lookup::sdkManager(lookup::quiet)) {
        if (IAisManager* ais = sdk->aisManager())
            ais->getAllTargets(targets, nullptr);
        std::vector<std::shared_ptr<ITarget>> arpa;
        if (IArpaManager* radar = sdk->arpaManager(); radar && radar->getAllTargets(arpa))
            targets.insert(targets.end(), arpa.begin(), arpa.end());
    }
    TargetLimits limits;
    settings::Settings* settings = lookup::settings(lookup::quiet);
    if (settings::TargetsSettings* t = settings ? settings->targetsSettings() : nullptr) {
        using TS = settings::TargetsSettings;
        if (t->getSetting(TS::AIS_CPA_TCPA_ALERT).toBool()) {
            limits.cpaNm = t->getSetting(TS::AIS_CPA).toDouble();
            limits.tcpaMin = t->getSetting(TS::AIS_TCPA).toDouble() / 60.0;
        }
    }
    std::vector<QRectF> asked;
    for (const QVariant& rect : rects)
        asked.push_back(rect.toRectF());
    KeepClear marks;
    gatherMarks(*scene, ship, targets, limits, asked, marks);
    for (int i = 0; i < int(asked.size()); ++i) {
        const QRectF& rect = asked[size_t(i)];
        if (marks.meets(rect))
            continue;
        KeepClear dangers;
        gatherDangers(*scene, rect, dangers);
        if (!dangers.meets(rect))
            return i;
    }
    return -1;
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

void TolvekWindow::setCursorAt(IScene* scene, const QPointF& position)
{
    m_cursorItem = scene ? scene->item() : nullptr;
    m_cursorPixel = position;
    m_cursorPlace = QGeoCoordinate();
    tellCursorReadout(false);
}

void TolvekWindow::setCursorGeoPosition(const QGeoCoordinate& position)
{
    m_cursorItem = nullptr;
    m_cursorPlace = position;
    tellCursorReadout(false);
}

QGeoCoordinate TolvekWindow::cursorPlace() const
{
    if (!m_cursorItem)
        return m_cursorPlace;
    auto* scene = dynamic_cast<IScene*>(m_cursorItem.data());
    ISDKScene* sdkScene = scene ? scene->sdkScene() : nullptr;
    QPointF geo;
    if (!sdkScene || !sdkScene->convertPoint(ISDKScene::ItemToGeo, m_cursorPixel, geo))
        return {};
    return QGeoCoordinate(geo.y(), geo.x());
}

void TolvekWindow::tellCursorReadout(bool followed)
{
    const QGeoCoordinate place = cursorPlace();
    // Without a fix there is nothing to measure from: the read-out shows no value. An invalid
    // place is the pointer off the chart. The figures are the target pages' own (the engine's
    // geodesic from own ship now), so that the two agree on the same mark.
    double bearing = qQNaN();
    double distance = qQNaN();
    if (place.isValid() && !vessel::bearingDistanceFromOwnShip(place, bearing, distance))
        bearing = distance = qQNaN();
    if (followed)
        emit cursorReadoutFollowed(place, bearing, distance);
    else
        emit cursorGeoPositionChanged(place, bearing, distance);
}

void TolvekWindow::scheduleCursorReadout()
{
    // Nothing to tell with the pointer off the chart.
    if (m_cursorReadoutScheduled || (!m_cursorItem && !m_cursorPlace.isValid()))
        return;
    m_cursorReadoutScheduled = true;
    // Later in the pass: the motion mode has moved the chart for the same change by then.
    postTo(this, [this] {
        m_cursorReadoutScheduled = false;
        if (m_cursorItem || m_cursorPlace.isValid())
            tellCursorReadout(true);
    });
}

void TolvekWindow::followForCursorReadout()
{
    if (vessel::OwnShip* ownShip = lookup::ownShip(lookup::quiet)) {
        connect(ownShip, &vessel::OwnShip::positionChanged, this, &TolvekWindow::scheduleCursorReadout,
                Qt::UniqueConnection);
        // In head-up and course-up the chart turns under the pointer.
        connect(ownShip, &vessel::OwnShip::hdgChanged, this, &TolvekWindow::scheduleCursorReadout,
                Qt::UniqueConnection);
        connect(ownShip, &vessel::OwnShip::cogChanged, this, &TolvekWindow::scheduleCursorReadout,
                Qt::UniqueConnection);
    }
    // The engine's item tells a move of its centre and a change of its scale by these.
    const QMetaMethod slot = metaObject()->method(metaObject()->indexOfSlot("scheduleCursorReadout()"));
    for (QQuickItem* item : {m_mainItem.data(), m_overviewItem.data()}) {
        if (!item)
            continue;
        for (const char* signal : {"centerChanged()", "chartScaleChanged()"}) {
            const int index = item->metaObject()->indexOfSignal(signal);
            if (index >= 0)
                connect(item, item->metaObject()->method(index), this, slot, Qt::UniqueConnection);
        }
    }
}

// Scene information

bool TolvekWindow::startSceneInfoCollection()
{
    return startSurvey(true);
}

void TolvekWindow::surveyOwnShipPlace()
{
    // Only while the surveys run (the first window's, until the GUI root's shutdown).
    if (!m_sceneInfoTimer || !m_sceneInfoTimer->isActive())
        return;
    // Set first: a run under way that ends now still sees it and starts the next.
    m_ownShipSurveyAgain = true;
    if (startSurvey(false))
        m_ownShipSurveyAgain = false;
}

bool TolvekWindow::startSurvey(bool whole)
{
    // A collection still under way makes the next tick redundant.
    if (m_sceneInfoRunning.exchange(true))
        return false;
    const auto skip = [this] {
        m_sceneInfoRunning = false;
        return false;
    };
    // Without a main scene, or with the core on its way out, there is nothing to survey.
    if (!m_mainItem || !m_mainScene || !lookup::app(lookup::quiet))
        return skip();
    IGuiRoot* gui = lookup::guiRoot("gui is nullptr");
    if (!gui)
        return skip();
    SceneInfoInput& input = *m_sceneInfoInput;
    input.scene = m_mainScene->sdkScene();
    if (!input.scene) {
        LOG_E << "sdk scene is nullptr";
        return skip();
    }
    input.width = static_cast<int>(m_mainItem->width());
    input.height = static_cast<int>(m_mainItem->height());
    input.status = whole && gui->systemStatusModel() != nullptr;
    input.navigation = gui->navigationWidgetModel() != nullptr;
    vessel::OwnShip* ownShip = lookup::ownShip(lookup::quiet);
    input.ownShip = ownShip ? ownShip->position() : QGeoCoordinate();
    startOnPool(m_sceneInfoPool, [this] {
        try {
            asyncCollectSceneInfo();
        } catch (const std::exception& e) {
            LOG_E << "scene information: " << e.what();
        } catch (...) {
            LOG_E << "scene information: unknown error";
        }
        m_sceneInfoRunning = false;
        // Own ship moved on while this run went: its place again, from where it is now.
        if (m_ownShipSurveyAgain.exchange(false))
            postTo(this, [this] { surveyOwnShipPlace(); });
    });
    return true;
}

void TolvekWindow::stopSceneInfoCollection()
{
    m_surveysStopped = true;
    if (m_sceneInfoTimer)
        m_sceneInfoTimer->stop();
    waitForPool(m_sceneInfoPool);
}

void TolvekWindow::asyncCollectSceneInfo()
{
    const SceneInfoInput input = *m_sceneInfoInput;
    ISDKScene* scene = input.scene;
    if (!scene)
        return;
    QGeoCoordinate centre;
    if (!scene->getCenter(centre)) {
        LOG_E << "failed to get main scene center";
        return;
    }
    const std::shared_ptr<ICellsInfo> cellsInfo = scene->getCellsInfo();
    if (!cellsInfo)
        return;

    SceneInfo info;
    double centreScale = 0.0;
    double scale = 0.0;
    // The status part; without a scale its remaining steps are skipped.
    const bool scaled = input.status && scene->getScale(scale);
    if (input.status && !scaled)
        LOG_E << "failed to get main scene scale";
    if (scaled) {
        bool above = false;
        const QPointF corners[] = {{0.0, 0.0},
                                   {double(input.width), 0.0},
                                   {double(input.width), double(input.height)},
                                   {0.0, double(input.height)}};
        for (QPointF corner : corners) {
            // A corner the chart cannot place lies beyond the projection's latitude limit; a
            // failed conversion must not read the pixels as a latitude.
            if (!scene->convertPoint(ISDKScene::ItemToDevice, corner, corner) ||
                !scene->convertPoint(ISDKScene::DeviceToGeo, corner, corner)) {
                above = true;
                continue;
            }
            // A NaN latitude compares false: below the limit.
            if (std::abs(corner.y()) >= kLatitudeLimit)
                above = true;
        }
        info.latAbove85 = above;

        double overscale = 0.0;
        if (cellsInfo->getOverscale(centre, overscale))
            info.overscale = std::make_pair(overscale > 1.0, overscale);

        std::vector<IChartCellSP> cells;
        cellsInfo->getCells({centre}, cells);
        if (cells.empty() || !cells.front()) {
            info.noCell = true;
        } else {
            const IChartCell& cell = *cells.front();
            const QString name = cellName(cell, QStringLiteral("unknown"));
            bool official = false;
            if (cellAttribute(cell, CA_Official, official))
                info.official = official;
            bool outdated = false;
            if (cellAttribute(cell, CA_CompilationScale, centreScale) && cell.isOutdated(outdated))
                info.sse27Name = outdated ? name : QString();
            info.encInUse = name;
        }
    }

    if (input.navigation) {
        // Own ship's area and distance mark are where it is now: none known there (no position,
        // no chart, no mark) clears what an earlier place gave.
        info.areaName = QString();
        info.distanceMark = DistanceMarkInfo();
        std::vector<IChartCellSP> cells;
        if (input.ownShip.isValid() && cellsInfo->coversPosition(input.ownShip) &&
            cellsInfo->getCells({input.ownShip}, cells) && !cells.empty() && cells.front()) {
            writeEncUnderOwnship(cells.front());
            QVariant national;
            const bool useNational =
                scene->getPortrayalParameter(PP_UseNationalAttributes, national) ? national.toBool() : true;
            QString areaName;
            if (cellsInfo->getAreaName(useNational, input.ownShip, areaName))
                info.areaName = areaName;
            DistanceMarkInfo mark;
            if (cellsInfo->getDistanceMark(input.ownShip, mark))
                info.distanceMark = mark;
        }
    }

    if (input.status) {
        std::shared_ptr<ISdkManager> sdk = lookup::sdkManager(lookup::quiet);
        ISencManager* senc = sdk ? sdk->sencManager() : nullptr;
        std::vector<std::shared_ptr<IChartDataSet>> datasets;
        if (senc && senc->getDatasets(datasets)) {
            // A smaller number is a larger scale: the best ENC cell at the centre that beats the shown one.
            double best = centreScale;
            IChartCellSP bestCell;
            for (const auto& dataset : datasets) {
                std::vector<IChartCellSP> cells;
                if (!dataset || !dataset->getCellsAt(centre, cells))
                    continue;
                for (const auto& cell : cells) {
                    double cellScale = 0.0;
                    if (cell && cell->getCellType() == IChartCell::kEncCell &&
                        cellAttribute(*cell, CA_CompilationScale, cellScale) && best > cellScale) {
                        best = cellScale;
                        bestCell = cell;
                    }
                }
            }
            SceneInfo::BetterScale better;
            if (centreScale > best && bestCell)
                better.name = cellName(*bestCell, QString());
            better.available = centreScale != best || std::isnan(best) || std::isnan(centreScale);
            better.scale = std::isfinite(best) ? static_cast<int>(best) : 0;
            info.betterScale = better;
        }
    }

    // The models are the GUI thread's; the window outlives its pool's runs.
    postTo(this, [this, info] { applySceneInfo(info); });
}

void TolvekWindow::applySceneInfo(const SceneInfo& info)
{
    IGuiRoot* gui = lookup::guiRoot(lookup::quiet);
    if (!gui)
        return;
    if (SystemStatusModel* status = gui->systemStatusModel()) {
        if (info.latAbove85)
            status->setIsScreenLatAbove85(*info.latAbove85);
        if (info.overscale)
            status->setOverScaleInfo(info.overscale->first, info.overscale->second);
        if (info.noCell) {
            // Off the chart nothing is overscaled; an old factor would still show.
            status->setOverScaleInfo(false, 0.0);
            status->setEncInUse(QString());
            status->setSse27EncName(QString());
        }
        if (info.official)
            status->setIsEncUnderOwnshipOfficial(*info.official);
        if (info.sse27Name)
            status->setSse27EncName(*info.sse27Name);
        if (info.encInUse)
            status->setEncInUse(*info.encInUse);
        if (info.betterScale)
            status->setBetterScaleInfo(info.betterScale->available, info.betterScale->name, info.betterScale->scale);
    }
    if (NavigationWidgetModel* navigation = gui->navigationWidgetModel()) {
        if (info.areaName)
            navigation->setAreaName(*info.areaName);
        if (info.distanceMark)
            navigation->setDistMark(*info.distanceMark);
    }
}

void TolvekWindow::noteEncFailure(const QString& cell, const char* reason)
{
    const QString noted = cell + QLatin1Char('\n') + QLatin1String(reason);
    if (noted == m_encFailureNoted)
        return;
    m_encFailureNoted = noted;
    LOG_E << reason << " (" << cell << ")";
}

bool TolvekWindow::writeEncUnderOwnship(const std::shared_ptr<IChartCell>& cell)
{
    if (!cell)
        return false;
    // The core going away takes the host's services with it: nothing to record or report.
    if (!lookup::app(lookup::quiet))
        return false;
    const QString name = cellName(*cell, tr("n/d"));
    std::lock_guard<std::mutex> lock(m_encMutex);
    std::shared_ptr<ILogBook> logbook = lookup::logBook(lookup::quiet);
    if (!logbook) {
        noteEncFailure(name, "logbook is nullptr");
        return false;
    }
    if (!logbook->isOpen()) {
        noteEncFailure(name, "LogBook is closed");
        return false;
    }
    if (name == m_lastEncName)
        return true;

    LogRecordEnc record;
    record.type = LogRecordType::Enc;
    if (!cellAttribute(*cell, CA_NorthLatitude, record.lat))
        LOG_W << "failed to get lat";
    if (!cellAttribute(*cell, CA_EastLongitude, record.lon))
        LOG_W << "failed to get lon";
    qulonglong ms = 0;
    if (!cellAttribute(*cell, CA_IssueDate, ms))
        LOG_W << "failed to get issue date";
    record.issueDate = static_cast<uint32_t>(ms / 1000);
    ushort update = 0;
    if (!cellAttribute(*cell, CA_UpdateNumber, update))
        LOG_W << "failed to get update number";
    record.updateNumber = update;
    ms = 0;
    if (!cellAttribute(*cell, CA_UpdateDate, ms))
        LOG_W << "failed to get issue date";
    record.updateDate = static_cast<uint32_t>(ms / 1000);
    uint edition = 0;
    if (!cellAttribute(*cell, CA_Edition, edition))
        LOG_W << "failed to get edition number";
    record.editionNumber = edition;
    record.cellName = name.toStdString();
    const QDateTime now = QDateTime::currentDateTimeUtc();
    record.time = now.toMSecsSinceEpoch();
    record.utcOffset = QTimeZone::systemTimeZone().standardTimeOffset(now) / 60;

    // Only a record the logbook took ends the retries for this cell.
    if (!logbook->writeEncRecord(record)) {
        noteEncFailure(name, "failed to write the ENC record");
        return false;
    }
    m_lastEncName = name;
    m_encFailureNoted.clear();
    LOG_I << "ENC record written: " << name;
    return true;
}

}  // namespace korvel::ecs::gui

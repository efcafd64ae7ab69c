#pragma once
#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

#include <QGeoCoordinate>
#include <QMetaObject>
#include <QPointF>
#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>
#include <QStringList>

#include "core/GuiRoot.h"
#include "core/ShortcutTargets.h"
#include <QThreadPool>
#include <QVariant>

#include "chart/StateType.h"
#include "settings/EcsSettings.h"

class IChartCell;
class IScene;
class ISDKScene;
class QOpenGLContext;
class QTimer;

namespace korvel::ecs::settings {
class CommonData;
}

namespace korvel::ecs::vessel {
class OwnShip;
}

namespace korvel::ecs::gui {

class StateMachine;
class SceneMotionModeStrategy;
class MainSceneMotionModeStrategy;
class OverviewSceneMotionModeStrategy;

// Registers the chart window for QML: type "TolvekWindow" 1.0 of module "TolvekWindow".
// Safe to call more than once.
void registerTolvekWindowQmlType();

// The chart window: the root window of the main QML document. Once its OpenGL context exists
// it sets up the "main" and "overview" chart scenes, binds them to the chart engine and starts
// the tool state machine; afterwards it switches tools and relays the tools' requests to QML.
class TolvekWindow : public QQuickWindow, public IChartToolStates, public IChartWindowCommands
{
    Q_OBJECT
public:
    enum RadialMenuButtons {
        ViewingState = 1,
        ERBLState = 4,
        ZoomToolState = 5,
        ObjectinspectorState = 6,
        LoupeToolState = 7,
        UserMarkerState = 8,
        POIState = 10,
        ARPAState = 14,
        Length = 15,
    };
    Q_ENUM(RadialMenuButtons)

    explicit TolvekWindow(QWindow* parent = nullptr);
    ~TolvekWindow() override;

    Q_INVOKABLE void activateState(int state);
    Q_INVOKABLE bool deactivateState();
    // The tool the chart works with now (a StateType).
    Q_INVOKABLE int toolState() const { return currentToolState(); }
    Q_INVOKABLE void checkoutChartOrientation() override;
    // Centres the main scene on own ship; false, and nothing moves, without a valid position.
    Q_INVOKABLE bool centreOnOwnShip();
    // The first of `rects` (the chart item's pixels) where something laid over the main chart
    // would hide nothing that must stay in sight: own ship, its heading line and vector, a target
    // the CPA/TCPA alarm holds, a danger; -1 if each hides something. The targets are read once
    // for all of them: at a full bridge that is thousands.
    Q_INVOKABLE int firstClearOf(const QVariantList& rects);
    Q_INVOKABLE double getSceneBestScale(QObject* scene);
    Q_INVOKABLE bool setChartFixScaleEnabled(bool enabled) override;
    void stepSceneScale(const QString& scene, bool zoomIn) override
    {
        if (zoomIn)
            emit decreaseSceneScale(scene);
        else
            emit increaseSceneScale(scene);
    }

    bool activateState(StateType state);
    StateType getCurrentStateType() const;
    bool activateToolState(int state) override { return activateState(static_cast<StateType>(state)); }
    bool deactivateToolState() override { return deactivateState(); }
    int currentToolState() const override { return static_cast<int>(getCurrentStateType()); }
    bool hasToolStates() const override { return m_stateMachine != nullptr; }
    StateMachine* stateMachine() const { return m_stateMachine; }
    // The read-out of the place under the pointer resting over `scene` at `position` (the scene
    // item's pixels): its position, and its bearing and distance from own ship, told now and again
    // at each change of own ship or of the chart under the pointer, for as long as it rests there.
    void setCursorAt(IScene* scene, const QPointF& position);
    // The read-out of a place, told now and again at each change of own ship; an invalid one is
    // the pointer off the chart, with nothing to read out.
    void setCursorGeoPosition(const QGeoCoordinate& position);
    unsigned number() const { return m_number; }
    void setNumber(unsigned number) { m_number = number; }

    void loadScenesParameters();
    bool createMainSceneCustomLayers();
    bool createOverviewSceneCustomLayers();
    // One scene survey for the status indicators and the navigation widget (GUI thread): reads
    // what it needs of the GUI here and runs asyncCollectSceneInfo on the window's pool; false
    // (nothing started) while the previous run is still going or without a main scene.
    bool startSceneInfoCollection();
    // No more surveys, also none a later start-up would begin; returns once the one under way
    // has ended.
    void stopSceneInfoCollection();
    // The survey itself, on the pool thread: engine queries only; the findings reach the GUI
    // models by a queued call.
    void asyncCollectSceneInfo();
    // One logbook record per change of the cell under own ship; true when written or when the
    // cell is the one last written. Any thread.
    bool writeEncUnderOwnship(const std::shared_ptr<IChartCell>& cell);
    // The window's own pool for that collection: the window waits for it before it goes.
    QThreadPool& sceneInfoPool() { return m_sceneInfoPool; }
    // How often the collection runs (2 s); tests shorten it.
    void setSceneInfoInterval(int milliseconds);

    IScene* mainScene() const { return m_mainScene; }
    IScene* overviewScene() const { return m_overviewScene; }
    MainSceneMotionModeStrategy* mainMotionStrategy() const { return m_mainMotionStrategy; }
    OverviewSceneMotionModeStrategy* overviewMotionStrategy() const { return m_overviewMotionStrategy; }

public slots:
    void onEcsSettingsChanged(korvel::ecs::settings::EcsSettings::E_EcsSettings key, const QVariant& value);

signals:
    // The read-out where the pointer went: shown at once, with the frame the input draws anyway.
    void cursorGeoPositionChanged(QGeoCoordinate coordinate, double bearingFromOwnship, double distFromOwnship);
    // The same read-out again, own ship or the chart under the resting pointer having moved: the
    // window shows it on the display's pace with the other sensor-driven values.
    void cursorReadoutFollowed(QGeoCoordinate coordinate, double bearingFromOwnship, double distFromOwnship);
    void showObjectSelectionMenu(QPointF pos, QStringList objects);
    void closeObjectSelectionMenu();
    void showEventEditWidget(QPointF pos, int number, QString name, QString text);
    void showPoiEditWidget(QPointF pos, int number);
    void openRadialMenu(QPointF pos);
    void closeRadialMenu();
    void showCustomButton(QPointF pos, QString text);
    void hideCustomButton();
    void showMFWIndex(uint widgetIndex);
    void increaseSceneScale(QString scene);
    void decreaseSceneScale(QString scene);
    // From QML.
    void objectSelectionMenuSelected(uint index);
    void customButtonClicked();

protected slots:
    void onOpenGLContextCreated(QOpenGLContext* context);

private slots:
    void onOwnShipDimensionsChanged();
    // Once per pass of the event loop, after own ship or the chart changed: the read-out again.
    void scheduleCursorReadout();
    // Own ship's area and distance mark surveyed for its new position: at once, or when the run
    // under way ends.
    void surveyOwnShipPlace();

private:
    struct SceneInfoInput;
    struct SceneInfo;
    struct RenderHook;

    void startUp(QOpenGLContext* context);
    void applySceneInfo(const SceneInfo& info);
    // A survey run: the whole, or own ship's place only (no status indicators).
    bool startSurvey(bool whole);
    // Logs a failed ENC record once per cell and reason.
    void noteEncFailure(const QString& cell, const char* reason);
    void hookScenes(QOpenGLContext* context);
    // The render thread stops reaching the scenes; a frame under way ends first.
    void unhookScenes();
    void bindSubManagers();
    // Redraws the scene of `strategy` whenever `item` changes size.
    void followResize(QQuickItem* item, SceneMotionModeStrategy* strategy);
    // The scene a stored scale or centre belongs to: "main" or "overview".
    ISDKScene* storedSceneOf(const QString& name) const;
    void applyStoredScales(settings::CommonData* common);
    void applyStoredPositions(settings::CommonData* common);
    // The read-out follows own ship and both charts.
    void followForCursorReadout();
    // The place the read-out names now (under the resting pointer, the chart as it lies now).
    QGeoCoordinate cursorPlace() const;
    void tellCursorReadout(bool followed);

    unsigned m_number = 0;
    IScene* m_mainScene = nullptr;
    IScene* m_overviewScene = nullptr;
    QTimer* m_sceneInfoTimer = nullptr;
    // The pointer the read-out follows: over that scene item at that pixel, or a fixed place.
    QPointer<QQuickItem> m_cursorItem;
    QPointF m_cursorPixel;
    QGeoCoordinate m_cursorPlace;
    bool m_cursorReadoutScheduled = false;
    StateMachine* m_stateMachine = nullptr;
    MainSceneMotionModeStrategy* m_mainMotionStrategy = nullptr;
    OverviewSceneMotionModeStrategy* m_overviewMotionStrategy = nullptr;

    // The scene items belong to the QML; they are only used while they live.
    QPointer<QQuickItem> m_mainItem;
    QPointer<QQuickItem> m_overviewItem;
    bool m_started = false;
    QList<QMetaObject::Connection> m_renderConnections;
    std::vector<std::shared_ptr<RenderHook>> m_renderHooks;
    int m_sceneInfoIntervalMs;
    // What the GUI thread read for the run under way; written only while no run goes.
    std::unique_ptr<SceneInfoInput> m_sceneInfoInput;
    std::atomic<bool> m_sceneInfoRunning{false};
    // Own ship moved while a run went: its place is surveyed again after it.
    std::atomic<bool> m_ownShipSurveyAgain{false};
    bool m_surveysStopped = false;  // for good
    // The cell of the last ENC record written; set only once the logbook took it.
    std::mutex m_encMutex;
    QString m_lastEncName;
    QString m_encFailureNoted;
    // Last member: destroyed first, after the destructor has waited for its tasks.
    QThreadPool m_sceneInfoPool;
};

}  // namespace korvel::ecs::gui

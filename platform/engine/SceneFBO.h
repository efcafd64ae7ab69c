#pragma once
// The engine's scene item: QML type SceneFBO of module "SDKQMLGL" 1.0. Draws its scene (chart
// and own ship) into a framebuffer object, hands input to the installed callbacks and
// reports centre, scale and frame time to QML.
#include <atomic>
#include <functional>
#include <memory>
#include <optional>

#include <QColor>
#include <QPointer>
#include <QQuickFramebufferObject>
#include <QTimer>

#include "FakeSDKScene.h"
#include "sdk/IScene.h"

namespace sim {

// Registers the engine's QML types; safe to call more than once.
void registerEngineQmlTypes();

class SceneFBO : public QQuickFramebufferObject, public IScene
{
    Q_OBJECT
    // "scale" is taken by QQuickItem.
    Q_PROPERTY(double chartScale READ chartScale WRITE setChartScale NOTIFY chartScaleChanged)
    Q_PROPERTY(double centerLatitude READ centerLatitude NOTIFY centerChanged)
    Q_PROPERTY(double centerLongitude READ centerLongitude NOTIFY centerChanged)

public:
    // Shared with the renderer, which lives on the render thread.
    struct FrameState
    {
        std::atomic<int> frames{0};
        std::atomic<qint64> lastFrameNs{0};
        std::atomic<bool> blinking{false};  // the last frame showed a ship in distress
    };

    explicit SceneFBO(QQuickItem* parent = nullptr);
    ~SceneFBO() override;

    Renderer* createRenderer() const override;

    ISDKScene* sdkScene() const override;
    void setOpenGLContext(QOpenGLContext* context) override;
    void onBeforeRendering() override;
    void onAfterRendering() override;
    void setMouseEventCallback(SceneMouseCallback callback) override;
    void setWheelEventCallback(SceneWheelCallback callback) override;
    void setTouchEventCallback(SceneTouchCallback callback) override;
    void setHoverEventCallback(SceneHoverCallback callback) override;
    QQuickItem* item() override { return this; }

    double chartScale() const;
    // Scale denominator; anything but a finite positive number is ignored.
    void setChartScale(double denominator);
    double centerLatitude() const;
    double centerLongitude() const;
    // Degrees, WGS-84; the longitude is brought into [-180, 180]. False (nothing changes)
    // for a latitude outside [-90, 90] or a value that is not finite.
    bool setCenter(double latitude, double longitude);
    Q_INVOKABLE double bestScale() const;

    // The day palette's colour where there is no chart.
    static QColor backgroundColor();

    // The chart is redrawn at a bounded rate, on the display's pace: a change the sensors or the
    // module make is gathered and drawn at the next multiple of its kind's interval on the wall
    // clock, kPaceLagMs after the views' own half-second tick (the flash), so that the chart,
    // the other chart and the values beside them change in one frame. Targets move with their
    // reports (1 s), own ship, the view and everything else on the half-second. A frame the
    // window draws for something else takes the gathered changes along once half their interval
    // has passed since the last redraw: on a software OpenGL every frame costs a pass over the
    // whole window. While the officer works the console (a press, release, drag, wheel, touch,
    // key or pointer move anywhere in the window within kInputMs) every change is drawn at once;
    // the hover Qt Quick sends again when the chart moves under a resting pointer is no such
    // input. An alert the engine raises or clears with a change (a target turned dangerous) is
    // drawn at once too.
    static constexpr int kTargetsRedrawMs = 1000;
    static constexpr int kOwnShipRedrawMs = 500;
    static constexpr int kChangeRedrawMs = 500;
    static constexpr int kPaceLagMs = 30;
    static constexpr int kInputMs = 1000;

    // Test controls.
    FakeSDKScene* fakeScene() const { return m_scene.get(); }
    std::shared_ptr<FakeSDKScene> sharedScene() const { return m_scene; }
    void setSdkSceneAbsent(bool absent) { m_sceneAbsent = absent; }
    int framesRendered() const { return m_frames->frames; }
    int beforeRenderingCalls() const { return m_beforeRendering; }
    int afterRenderingCalls() const { return m_afterRendering; }
    int openGLContextCalls() const { return m_contextCalls; }
    QOpenGLContext* openGLContext() const { return m_context; }
    void setFrameTimeForTest(double ms) { emit frameRendered(ms); }
    // Redraws asked of Qt Quick, and whether gathered changes wait for theirs.
    int redrawsRequested() const { return m_redraws; }
    bool redrawGathering() const { return m_gathered.isActive(); }
    // When the gathered changes are drawn, on the clock below.
    qint64 redrawDue() const { return m_due; }
    // Wall-clock milliseconds since the epoch of the redraw pace and of the blink phase; for tests.
    void setClock(std::function<qint64()> clock);
    // The phase of what flashes (an unacknowledged dangerous target, distress), on that clock.
    bool blinkOn() const;

signals:
    void chartScaleChanged();
    void centerChanged();
    // Draw time of a frame in ms, reported on the GUI thread.
    void frameRendered(double ms);

protected:
    void itemChange(ItemChange change, const ItemChangeData& data) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void geometryChanged(const QRectF& newGeometry, const QRectF& oldGeometry) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void touchEvent(QTouchEvent* event) override;
    void hoverEnterEvent(QHoverEvent* event) override;
    void hoverMoveEvent(QHoverEvent* event) override;
    void hoverLeaveEvent(QHoverEvent* event) override;

private:
    void reportFrames();
    void sceneChanged(int change);
    void redraw();
    // Drawn at the next multiple of `intervalMs` on the clock (plus kPaceLagMs).
    void gather(int intervalMs);
    // The window is about to draw a frame (GUI thread, before the scene is synchronized).
    void windowFrame();
    void noteInput();

    std::shared_ptr<FakeSDKScene> m_scene;
    std::atomic<bool> m_sceneAbsent{false};
    // Last values told to QML.
    double m_latitude = 0.0;
    double m_longitude = 0.0;
    double m_scale = 50000.0;
    SceneMouseCallback m_mouse;
    SceneWheelCallback m_wheel;
    SceneTouchCallback m_touch;
    SceneHoverCallback m_hover;
    std::shared_ptr<FrameState> m_frames;
    int m_reportedFrames = 0;
    std::atomic<int> m_beforeRendering{0};
    std::atomic<int> m_afterRendering{0};
    std::atomic<int> m_contextCalls{0};
    std::atomic<QOpenGLContext*> m_context{nullptr};
    QMetaObject::Connection m_swapConnection;
    QMetaObject::Connection m_frameConnection;
    QPointer<QQuickWindow> m_window;
    std::function<qint64()> m_clock;
    std::optional<qint64> m_lastRedraw;
    std::optional<qint64> m_lastInput;
    QTimer m_gathered;
    // While gathering: the shortest interval asked for, and when the redraw is due.
    int m_gatheredMs = 0;
    qint64 m_due = 0;
    int m_redraws = 0;
};

}  // namespace sim

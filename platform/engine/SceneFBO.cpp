#include "SceneFBO.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include <QDateTime>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <QImage>
#include <QOpenGLFramebufferObject>
#include <QOpenGLFunctions>
#include <QOpenGLContext>
#include <QPainter>
#include <QPointer>
#include <QQuickWindow>
#include <QTimer>
#include <QtQml>

#include "LogbookMarksPainter.h"
#include "core/utils/HandOver.h"

#ifndef GL_BGRA
#define GL_BGRA 0x80E1
#endif

namespace sim {

namespace {

class SceneRenderer : public QQuickFramebufferObject::Renderer
{
public:
    explicit SceneRenderer(std::shared_ptr<SceneFBO::FrameState> frames) : m_frames(std::move(frames)) {}

    // Only its texture is written (below): no depth or stencil buffer.
    QOpenGLFramebufferObject* createFramebufferObject(const QSize& size) override
    {
        return new QOpenGLFramebufferObject(size);
    }

    // The GUI thread waits while this runs: the scene is read here, drawn in render().
    void synchronize(QQuickFramebufferObject* item) override
    {
        auto* scene = static_cast<SceneFBO*>(item);
        const korvel::ecs::PaintedInSync sync(scene);
        m_snapshot = scene->fakeScene()->snapshot();
        snapshotLogbookMarks(*scene->fakeScene(), m_marks);
        m_marks.palette = m_snapshot.palette;
        m_window = scene->window();
        m_snapshot.blinkOn = scene->blinkOn();
        m_frames->blinking = hasDistress(m_snapshot);
    }

    // The scene is painted by the raster engine and the picture copied into the framebuffer's
    // texture, which the window then draws: QPainter's OpenGL engine fills every path through the
    // stencil buffer, which on a software OpenGL costs a frame some hundred milliseconds of every
    // core, and a drawn picture would cost a pass over the whole item. The chart under the
    // targets and own ship is painted again only when what it shows changes.
    void render() override
    {
        QElapsedTimer timer;
        timer.start();
        QOpenGLFramebufferObject* fbo = framebufferObject();
        const auto scaled = [&](QPainter& painter) {
            if (m_snapshot.view.width > 0)
                painter.scale(fbo->width() / m_snapshot.view.width, fbo->height() / m_snapshot.view.height);
        };
        ChartKey key = chartKey(m_snapshot);
        if (m_chart.size() != fbo->size() || key != m_chartKey) {
            if (m_chart.size() != fbo->size()) {
                m_chart = QImage(fbo->size(), QImage::Format_ARGB32_Premultiplied);
                m_picture = QImage(fbo->size(), QImage::Format_ARGB32_Premultiplied);
            }
            QPainter painter(&m_chart);
            scaled(painter);
            paintChart(painter, m_snapshot);
            m_chartKey = std::move(key);
        }
        std::memcpy(m_picture.bits(), m_chart.constBits(), static_cast<size_t>(m_chart.sizeInBytes()));
        {
            QPainter painter(&m_picture);
            scaled(painter);
            paintOverlays(painter, m_snapshot);
            paintLogbookMarks(painter, m_marks, m_snapshot.view);
        }
        QOpenGLFunctions* gl = QOpenGLContext::currentContext()->functions();
        gl->glBindTexture(GL_TEXTURE_2D, fbo->texture());
        gl->glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
        // ARGB32 is B, G, R, A in memory on a little-endian machine.
        gl->glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, m_picture.width(), m_picture.height(), GL_BGRA, GL_UNSIGNED_BYTE,
                            m_picture.constBits());
        gl->glBindTexture(GL_TEXTURE_2D, 0);
        if (m_window)
            m_window->resetOpenGLState();
        m_frames->lastFrameNs = timer.nsecsElapsed();
        ++m_frames->frames;
    }

private:
    std::shared_ptr<SceneFBO::FrameState> m_frames;
    SceneSnapshot m_snapshot;
    LogbookMarks m_marks;
    QPointer<QQuickWindow> m_window;
    QImage m_chart;
    ChartKey m_chartKey;
    QImage m_picture;
};

// Input goes to the installed callback; without one the item leaves the event to others.
template<class Event> void deliver(const std::function<void(IScene*, Event*)>& callback, IScene* scene, Event* event)
{
    if (!callback) {
        event->ignore();
        return;
    }
    event->accept();
    callback(scene, event);
}

}  // namespace

void registerEngineQmlTypes()
{
    static const int id = qmlRegisterType<SceneFBO>("SDKQMLGL", 1, 0, "SceneFBO");
    Q_UNUSED(id);
}

SceneFBO::SceneFBO(QQuickItem* parent)
    : QQuickFramebufferObject(parent), m_scene(std::make_shared<FakeSDKScene>()),
      m_frames(std::make_shared<FrameState>())
{
    // The item may be made while the window already renders, and its renderer reads it.
    const korvel::ecs::WrittenForPaint written(this);
    // The picture's top row is the texture's first row (SceneRenderer::render), which Qt Quick
    // shows at the top: no mirroring.
    const SceneView view = m_scene->view();
    m_latitude = view.latitude;
    m_longitude = view.longitude;
    m_scale = view.scale;
    connect(this, &QObject::objectNameChanged, this, [this](const QString& name) { m_scene->setName(name); });
    // Scene calls come from the GUI thread, queries from workers, and a layer's change from a
    // worker too (an event mark drawn once the logbook stored it).
    QPointer<SceneFBO> self(this);
    m_scene->setChangeListener([self](int change) {
        if (!self)
            return;
        // From a worker the call is queued: its copy in Qt's event is told to the thread checker.
        QMetaObject::invokeMethod(self, korvel::ecs::handedOver([self, change] {
                                      if (self)
                                          self->sceneChanged(change);
                                  }),
                                  Qt::AutoConnection);
    });
    // The pace is the wall clock's, as the views' flash is (Style.qml).
    m_clock = [] { return QDateTime::currentMSecsSinceEpoch(); };
    m_gathered.setSingleShot(true);
    m_gathered.setTimerType(Qt::PreciseTimer);
    connect(&m_gathered, &QTimer::timeout, this, &SceneFBO::redraw);
}

SceneFBO::~SceneFBO()
{
    // After the renderer's last read of the item (the clock among it).
    const korvel::ecs::WrittenForPaint written(this);
    m_scene->setChangeListener({});
}

QQuickFramebufferObject::Renderer* SceneFBO::createRenderer() const
{
    return new SceneRenderer(m_frames);
}

ISDKScene* SceneFBO::sdkScene() const
{
    return m_sceneAbsent ? nullptr : m_scene.get();
}

void SceneFBO::setOpenGLContext(QOpenGLContext* context)
{
    m_context = context;
    ++m_contextCalls;
}

void SceneFBO::onBeforeRendering()
{
    ++m_beforeRendering;
}

void SceneFBO::onAfterRendering()
{
    ++m_afterRendering;
}

void SceneFBO::setMouseEventCallback(SceneMouseCallback callback)
{
    m_mouse = std::move(callback);
    setAcceptedMouseButtons(m_mouse ? Qt::AllButtons : Qt::NoButton);
}

void SceneFBO::setWheelEventCallback(SceneWheelCallback callback)
{
    m_wheel = std::move(callback);
}

void SceneFBO::setTouchEventCallback(SceneTouchCallback callback)
{
    m_touch = std::move(callback);
    setAcceptTouchEvents(static_cast<bool>(m_touch));
}

void SceneFBO::setHoverEventCallback(SceneHoverCallback callback)
{
    m_hover = std::move(callback);
    setAcceptHoverEvents(static_cast<bool>(m_hover));
}

double SceneFBO::chartScale() const
{
    return m_scene->view().scale;
}

double SceneFBO::centerLatitude() const
{
    return m_scene->view().latitude;
}

double SceneFBO::centerLongitude() const
{
    return m_scene->view().longitude;
}

void SceneFBO::setChartScale(double denominator)
{
    m_scene->setScale(denominator);
}

bool SceneFBO::setCenter(double latitude, double longitude)
{
    return m_scene->setCenterLatLon(latitude, longitude);
}

double SceneFBO::bestScale() const
{
    double denominator = qQNaN();
    if (!m_scene->getBestScale(denominator))
        return qQNaN();
    return denominator;
}

QColor SceneFBO::backgroundColor()
{
    return scenePalette(0).background;
}

void SceneFBO::setClock(std::function<qint64()> clock)
{
    const korvel::ecs::WrittenForPaint written(this);
    m_clock = std::move(clock);
}

bool SceneFBO::blinkOn() const
{
    return m_clock() / kBlinkMs % 2 == 0;
}

void SceneFBO::sceneChanged(int change)
{
    const SceneView view = m_scene->view();
    const bool centreMoved = view.latitude != m_latitude || view.longitude != m_longitude;
    const bool scaled = view.scale != m_scale;
    m_latitude = view.latitude;
    m_longitude = view.longitude;
    m_scale = view.scale;
    if (centreMoved)
        emit centerChanged();
    if (scaled)
        emit chartScaleChanged();
    // A heading at 10 Hz and a thousand targets reporting must not each cost a frame; an alert
    // the engine raised or cleared is shown with its row.
    const qint64 sinceInput = m_lastInput ? m_clock() - *m_lastInput : -1;
    if ((sinceInput >= 0 && sinceInput < kInputMs) || (change & FakeSDKScene::AlertChanged))
        redraw();
    else if (change & (FakeSDKScene::ViewChanged | FakeSDKScene::ContentChanged))
        gather(kChangeRedrawMs);
    else if (change & FakeSDKScene::OwnShipChanged)
        gather(kOwnShipRedrawMs);
    else if (change & FakeSDKScene::TargetsChanged)
        gather(kTargetsRedrawMs);
}

void SceneFBO::noteInput()
{
    m_lastInput = m_clock();
}

void SceneFBO::redraw()
{
    m_gathered.stop();
    m_gatheredMs = 0;
    m_lastRedraw = m_clock();
    ++m_redraws;
    update();
}

void SceneFBO::gather(int intervalMs)
{
    const qint64 now = m_clock();
    // Not sooner than half the interval after the last redraw: a change that comes just after a
    // frame of the pace waits for the next one.
    const qint64 from = m_lastRedraw ? std::max(now, *m_lastRedraw + intervalMs / 2) : now;
    const qint64 due = ((from - kPaceLagMs) / intervalMs + 1) * intervalMs + kPaceLagMs;
    if (!m_gathered.isActive() || due < m_due) {
        m_due = due;
        m_gathered.start(int(due - now));
    }
    if (m_gatheredMs == 0 || intervalMs < m_gatheredMs)
        m_gatheredMs = intervalMs;
}

void SceneFBO::windowFrame()
{
    if (m_gathered.isActive() && (!m_lastRedraw || m_clock() - *m_lastRedraw >= m_gatheredMs / 2))
        redraw();
}

bool SceneFBO::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::KeyPress: noteInput(); break;
    // The pointer moving, a button held or not: what it hovers (a waypoint, a marker, a point
    // of an edited area) is highlighted under it. The hover Qt Quick sends again for a resting
    // pointer when items move comes to the items only, never as a move to the window.
    case QEvent::MouseMove: noteInput(); break;
    default: break;
    }
    return QQuickFramebufferObject::eventFilter(watched, event);
}

void SceneFBO::itemChange(ItemChange change, const ItemChangeData& data)
{
    if (change == ItemSceneChange) {
        disconnect(m_swapConnection);
        disconnect(m_frameConnection);
        if (m_window)
            m_window->removeEventFilter(this);
        m_window = data.window;
        // The officer's input anywhere in the window: a button beside the chart zooms it.
        if (m_window)
            m_window->installEventFilter(this);
        // frameSwapped comes from the render thread; the queued call runs here.
        if (data.window) {
            m_swapConnection =
                connect(data.window, &QQuickWindow::frameSwapped, this, &SceneFBO::reportFrames, Qt::QueuedConnection);
            // Emitted on the GUI thread before the synchronization: an update here is in this frame.
            m_frameConnection =
                connect(data.window, &QQuickWindow::afterAnimating, this, &SceneFBO::windowFrame, Qt::DirectConnection);
            m_scene->setDevicePixelRatio(data.window->effectiveDevicePixelRatio());
        }
    }
    QQuickFramebufferObject::itemChange(change, data);
}

void SceneFBO::geometryChanged(const QRectF& newGeometry, const QRectF& oldGeometry)
{
    QQuickFramebufferObject::geometryChanged(newGeometry, oldGeometry);
    if (newGeometry.size() != oldGeometry.size())
        m_scene->setViewSize(newGeometry.width(), newGeometry.height());
}

void SceneFBO::mousePressEvent(QMouseEvent* event)
{
    noteInput();
    deliver(m_mouse, this, event);
}

void SceneFBO::mouseMoveEvent(QMouseEvent* event)
{
    noteInput();
    deliver(m_mouse, this, event);
}

void SceneFBO::mouseReleaseEvent(QMouseEvent* event)
{
    noteInput();
    deliver(m_mouse, this, event);
}

void SceneFBO::mouseDoubleClickEvent(QMouseEvent* event)
{
    noteInput();
    deliver(m_mouse, this, event);
}

void SceneFBO::wheelEvent(QWheelEvent* event)
{
    noteInput();
    deliver(m_wheel, this, event);
}

void SceneFBO::touchEvent(QTouchEvent* event)
{
    noteInput();
    deliver(m_touch, this, event);
}

void SceneFBO::hoverEnterEvent(QHoverEvent* event)
{
    deliver(m_hover, this, event);
}

void SceneFBO::hoverMoveEvent(QHoverEvent* event)
{
    deliver(m_hover, this, event);
}

void SceneFBO::hoverLeaveEvent(QHoverEvent* event)
{
    deliver(m_hover, this, event);
}

void SceneFBO::reportFrames()
{
    const int frames = m_frames->frames;
    if (frames == m_reportedFrames)
        return;
    m_reportedFrames = frames;
    emit frameRendered(m_frames->lastFrameNs / 1e6);
    // A ship in distress or a dangerous target blinks: the next phase (the wall clock's
    // half-second, as the views' flash) is drawn on the pace with them.
    if (m_frames->blinking)
        gather(int(kBlinkMs));
}

}  // namespace sim

#include "SceneFBO.h"

#include <cmath>

#include <GeographicLib/Math.hpp>
#include <QElapsedTimer>
#include <QOpenGLFramebufferObject>
#include <QOpenGLFunctions>
#include <QQuickWindow>
#include <QtQml>

namespace sim {

namespace {

class SceneRenderer : public QQuickFramebufferObject::Renderer, protected QOpenGLFunctions
{
public:
    explicit SceneRenderer(std::shared_ptr<SceneFBO::FrameState> frames)
        : m_frames(std::move(frames))
    {
        initializeOpenGLFunctions();
    }

    void render() override
    {
        QElapsedTimer timer;
        timer.start();
        const QColor background = SceneFBO::backgroundColor();
        glClearColor(background.redF(), background.greenF(), background.blueF(), 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        m_frames->lastFrameNs = timer.nsecsElapsed();
        ++m_frames->frames;
    }

private:
    std::shared_ptr<SceneFBO::FrameState> m_frames;
};

}  // namespace

void registerEngineQmlTypes()
{
    static const int id = qmlRegisterType<SceneFBO>("SDKQMLGL", 1, 0, "SceneFBO");
    Q_UNUSED(id);
}

SceneFBO::SceneFBO(QQuickItem* parent)
    : QQuickFramebufferObject(parent),
      m_scene(std::make_unique<FakeSDKScene>()),
      m_frames(std::make_shared<FrameState>())
{
}

SceneFBO::~SceneFBO() = default;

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

void SceneFBO::setChartScale(double denominator)
{
    if (!std::isfinite(denominator) || denominator <= 0.0 || denominator == m_scale)
        return;
    m_scale = denominator;
    emit chartScaleChanged();
    update();
}

bool SceneFBO::setCenter(double latitude, double longitude)
{
    if (!std::isfinite(latitude) || !std::isfinite(longitude) || std::abs(latitude) > 90.0)
        return false;
    longitude = GeographicLib::Math::AngNormalize(longitude);
    if (latitude == m_latitude && longitude == m_longitude)
        return true;
    m_latitude = latitude;
    m_longitude = longitude;
    emit centerChanged();
    update();
    return true;
}

QColor SceneFBO::backgroundColor()
{
    return QColor(212, 234, 238);
}

void SceneFBO::itemChange(ItemChange change, const ItemChangeData& data)
{
    if (change == ItemSceneChange) {
        disconnect(m_swapConnection);
        // frameSwapped comes from the render thread; the queued call runs here.
        if (data.window)
            m_swapConnection = connect(data.window, &QQuickWindow::frameSwapped, this,
                                       &SceneFBO::reportFrames, Qt::QueuedConnection);
    }
    QQuickFramebufferObject::itemChange(change, data);
}

void SceneFBO::reportFrames()
{
    const int frames = m_frames->frames;
    if (frames == m_reportedFrames)
        return;
    m_reportedFrames = frames;
    emit frameRendered(m_frames->lastFrameNs / 1e6);
}

}  // namespace sim

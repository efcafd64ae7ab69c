#include "chart/MotionModeStrategies.h"

#include "sdk/ISDKScene.h"

namespace korvel::ecs::gui {

MainSceneMotionModeStrategy::MainSceneMotionModeStrategy(ISDKScene* scene, QObject* parent)
    : QObject(parent), m_scene(scene)
{
}

void MainSceneMotionModeStrategy::sceneResized()
{
    if (m_scene)
        m_scene->refresh();
}

OverviewSceneMotionModeStrategy::OverviewSceneMotionModeStrategy(ISDKScene* scene, QObject* parent)
    : QObject(parent), m_scene(scene)
{
}

void OverviewSceneMotionModeStrategy::sceneResized()
{
    if (m_scene)
        m_scene->refresh();
}

}  // namespace korvel::ecs::gui

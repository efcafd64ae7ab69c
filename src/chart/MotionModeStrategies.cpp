#include "chart/MotionModeStrategies.h"

#include "sdk/ISDKScene.h"

namespace korvel::ecs::gui {

SceneMotionModeStrategy::SceneMotionModeStrategy(ISDKScene* scene, QObject* parent) : QObject(parent), m_scene(scene) {}

void SceneMotionModeStrategy::sceneResized()
{
    if (m_scene)
        m_scene->refresh();
}

}  // namespace korvel::ecs::gui

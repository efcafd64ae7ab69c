#pragma once
// Motion modes of the two chart scenes. Created by the chart window once its scenes exist.
// LATER(motion modes): the modes themselves; so far a resize only redraws.
#include <QObject>

class ISDKScene;

namespace korvel::ecs::gui {

// What both scenes' motion modes share: their engine scene and the redraw on a resize.
class SceneMotionModeStrategy : public QObject
{
    Q_OBJECT
public:
    SceneMotionModeStrategy(ISDKScene* scene, QObject* parent = nullptr);
    ISDKScene* scene() const { return m_scene; }

public slots:
    // Re-applies the motion mode after the scene item changed size.
    void sceneResized();

private:
    ISDKScene* m_scene = nullptr;
};

class MainSceneMotionModeStrategy : public SceneMotionModeStrategy
{
    Q_OBJECT
public:
    using SceneMotionModeStrategy::SceneMotionModeStrategy;
};

class OverviewSceneMotionModeStrategy : public SceneMotionModeStrategy
{
    Q_OBJECT
public:
    using SceneMotionModeStrategy::SceneMotionModeStrategy;
};

}  // namespace korvel::ecs::gui

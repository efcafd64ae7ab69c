#pragma once
// Motion modes of the two chart scenes. Created by the chart window once its scenes exist;
// the motion modes themselves follow with their own work, until then a resize only redraws.
#include <QObject>

class ISDKScene;

namespace korvel::ecs::gui {

class MainSceneMotionModeStrategy : public QObject
{
    Q_OBJECT
public:
    MainSceneMotionModeStrategy(ISDKScene* scene, QObject* parent = nullptr);
    ISDKScene* scene() const { return m_scene; }

public slots:
    // Re-applies the motion mode after the scene item changed size.
    void sceneResized();

private:
    ISDKScene* m_scene = nullptr;
};

class OverviewSceneMotionModeStrategy : public QObject
{
    Q_OBJECT
public:
    OverviewSceneMotionModeStrategy(ISDKScene* scene, QObject* parent = nullptr);
    ISDKScene* scene() const { return m_scene; }

public slots:
    void sceneResized();

private:
    ISDKScene* m_scene = nullptr;
};

}  // namespace korvel::ecs::gui

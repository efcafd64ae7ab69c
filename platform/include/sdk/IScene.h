#pragma once
// The scene item (QML type SceneFBO of module "SDKQMLGL" 1.0). Not a QObject itself:
// callers reach it by casting the item.
class ISDKScene;
class QOpenGLContext;

class IScene
{
public:
    virtual ~IScene() = default;

    // Null when the engine has no scene behind the item.
    virtual ISDKScene* sdkScene() const = 0;

    virtual void setOpenGLContext(QOpenGLContext* context) = 0;
    // Called by the window on the render thread around each frame.
    virtual void onBeforeRendering() = 0;
    virtual void onAfterRendering() = 0;
};

#pragma once
// The scene item (QML type SceneFBO of module "SDKQMLGL" 1.0). Not a QObject itself:
// callers reach the Qt item through item().
#include <functional>

class ISDKScene;
class IScene;
class QHoverEvent;
class QMouseEvent;
class QOpenGLContext;
class QQuickItem;
class QTouchEvent;
class QWheelEvent;

using SceneMouseCallback = std::function<void(IScene*, QMouseEvent*)>;
using SceneWheelCallback = std::function<void(IScene*, QWheelEvent*)>;
using SceneTouchCallback = std::function<void(IScene*, QTouchEvent*)>;
using SceneHoverCallback = std::function<void(IScene*, QHoverEvent*)>;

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

    // Input reaching the item goes to the installed callback; an empty one drops it.
    virtual void setMouseEventCallback(SceneMouseCallback callback) = 0;
    virtual void setWheelEventCallback(SceneWheelCallback callback) = 0;
    virtual void setTouchEventCallback(SceneTouchCallback callback) = 0;
    virtual void setHoverEventCallback(SceneHoverCallback callback) = 0;

    virtual QQuickItem* item() = 0;
};

/*
 * Reaches a chart scene step by step: the GUI root, then the scene item, then the SDK scene behind
 * it. Each step runs only if the one before succeeded, and a missing one ends the search with
 * null.
 */
#include "core/utils/Methods.h"

#include "core/Lookup.h"
#include "sdk/IScene.h"

using namespace korvel::ecs;

IScene* getScene(const QString& objectName)
{
    if (!lookup::guiRoot(" gui is nullptr"))
        return nullptr;
    return lookup::scene(objectName, " scene is nullptr");
}

ISDKScene* getSDKScene(const QString& objectName)
{
    if (!lookup::guiRoot(" gui is nullptr"))
        return nullptr;
    IScene* scene = lookup::scene(objectName, " scene is nullptr");
    // Without the scene item there is nothing to ask for an SDK scene, so this second message is
    // not logged on top of the first.
    return scene ? lookup::present(scene->sdkScene(), " sdkScene is nullptr") : nullptr;
}

IScene* mainSceneItem()
{
    if (!lookup::guiRoot("gui is nullptr"))
        return nullptr;
    return lookup::scene(QStringLiteral("main"), "main scene is nullptr");
}

ISDKScene* mainSdkScene(const char* noSdkScene)
{
    IScene* scene = mainSceneItem();
    return scene ? lookup::present(scene->sdkScene(), noSdkScene) : nullptr;
}

#include "planning/EditorScene.h"

#include "core/GuiRoot.h"
#include "core/Log.h"
#include "core/Lookup.h"
#include "sdk/ISDKScene.h"
#include "sdk/IScene.h"

namespace korvel::ecs::gui::editorscene {

ISDKScene* mainSdkScene()
{
    if (!lookup::guiRoot("gui is nullptr"))
        return nullptr;
    IScene* scene = lookup::scene(QStringLiteral("main"), "main scene is nullptr");
    if (!scene)
        return nullptr;
    ISDKScene* sdkScene = scene->sdkScene();
    if (!sdkScene)
        LOG_E << "sdk scene is nullptr";
    return sdkScene;
}

bool centreMainScene(const QGeoCoordinate& position)
{
    if (!position.isValid())
        return false;
    ISDKScene* sdkScene = mainSdkScene();
    return sdkScene && sdkScene->setCenter(position);
}

}  // namespace korvel::ecs::gui::editorscene

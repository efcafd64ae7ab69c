/*
 * Reaches the "main" chart scene for planning code; a position is checked before the scene is
 * looked up, and both a missing scene and a refused centring end in false.
 */
#include "planning/EditorScene.h"

#include "core/GuiRoot.h"
#include "core/Log.h"
#include "core/Lookup.h"
#include "core/utils/Methods.h"
#include "sdk/ISDKScene.h"
#include "sdk/IScene.h"

namespace korvel::ecs::gui::editorscene {

ISDKScene* mainSdkScene()
{
    return ::mainSdkScene();
}

// An invalid position returns before the lookup, so nothing is logged for it.
bool centreMainScene(const QGeoCoordinate& position)
{
    if (!position.isValid())
        return false;
    ISDKScene* sdkScene = mainSdkScene();
    return sdkScene && sdkScene->setCenter(position);
}

}  // namespace korvel::ecs::gui::editorscene

#pragma once
// The engine scene of the main window's "main" scene item, for the sensor folder's models.
#include <QString>

#include "core/GuiRoot.h"
#include "core/Log.h"
#include "core/Lookup.h"
#include "sdk/IScene.h"
#include "sdk/ISDKScene.h"

namespace korvel::ecs {

// Null after logging the missing link: "gui is nullptr", "main scene is nullptr" or
// "sdk scene is nullptr".
inline ISDKScene* mainSdkScene()
{
    IGuiRoot* gui = lookup::guiRoot("gui is nullptr");
    if (!gui)
        return nullptr;
    auto* scene = dynamic_cast<IScene*>(gui->getScene(QStringLiteral("main"), IGuiRoot::kMainWindow));
    if (!scene) {
        LOG_E << "main scene is nullptr";
        return nullptr;
    }
    ISDKScene* sdkScene = scene->sdkScene();
    if (!sdkScene)
        LOG_E << "sdk scene is nullptr";
    return sdkScene;
}

}  // namespace korvel::ecs

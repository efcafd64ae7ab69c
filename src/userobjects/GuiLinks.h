#pragma once
// The roads from the core to the engine's user objects, and from the GUI root to a scene of the
// main window, to its chart tool states and to the object editor, for the manual-updates and
// markers models: each model logs the first missing link in its own words.
#include <memory>

#include <QQuickWindow>
#include <QString>

#include "core/GuiRoot.h"
#include "core/Log.h"
#include "core/Lookup.h"
#include "sdk/IScene.h"
#include "sdk/ISdkManager.h"
#include "sdk/IUserObjectsManager.h"
#include "userobjects/ManualUpdates.h"

namespace korvel::ecs::gui {

// The engine's user-objects manager; `sdk` keeps the engine while the manager is used. Null after
// logging the missing link (a null `noManager` logs nothing for the manager).
inline IUserObjectsManager* userObjectsManager(std::shared_ptr<ISdkManager>& sdk, lookup::Missing noSdk,
                                               const char* noManager)
{
    sdk = lookup::sdkManager(noSdk);
    if (!sdk)
        return nullptr;
    IUserObjectsManager* manager = sdk->userObjectsManager();
    if (!manager && noManager)
        LOG_E << noManager;
    return manager;
}

// The lines logged when the GUI root, the scene item or its engine scene is missing; a null
// text logs nothing for that link.
struct SceneLinkTexts
{
    const char* gui;
    const char* scene;
    const char* sdkScene;
};

// The scene item of that name in the main window; null after logging the missing link.
inline IScene* sceneItemOf(const QString& name, const SceneLinkTexts& texts)
{
    IGuiRoot* gui = lookup::guiRoot(lookup::Missing(texts.gui));
    if (!gui)
        return nullptr;
    auto* scene = dynamic_cast<IScene*>(gui->getScene(name, IGuiRoot::kMainWindow));
    if (!scene && texts.scene)
        LOG_E << texts.scene;
    return scene;
}

// The engine scene behind that item; null after logging the missing link.
inline ISDKScene* engineSceneOf(const QString& name, const SceneLinkTexts& texts)
{
    IScene* scene = sceneItemOf(name, texts);
    if (!scene)
        return nullptr;
    ISDKScene* sdkScene = scene->sdkScene();
    if (!sdkScene && texts.sdkScene)
        LOG_E << texts.sdkScene;
    return sdkScene;
}

// The main window's chart tool states; null after logging the missing link.
inline IChartToolStates* mainWindowToolStates(lookup::Missing noGui, const char* noWindow)
{
    IGuiRoot* gui = lookup::guiRoot(noGui);
    if (!gui)
        return nullptr;
    auto* window = dynamic_cast<IChartToolStates*>(gui->getQuickWindow(IGuiRoot::kMainWindow));
    if (!window)
        LOG_E << noWindow;
    return window;
}

// The object editor of the GUI root's manual-updates controller; null, silently, when missing.
inline ManualUpdatesObjectEditorModel* manualUpdatesEditor()
{
    IGuiRoot* gui = lookup::guiRoot(lookup::quiet);
    ManualUpdates* updates = gui ? gui->manualUpdates() : nullptr;
    return updates ? updates->getManualUpdatesObjectEditorModel() : nullptr;
}

}  // namespace korvel::ecs::gui

#include "targets/AisModel.h"

#include "core/App.h"
#include "core/Log.h"
#include "gui/GuiBase.h"
#include "sdk/ISDKScene.h"
#include "sdk/IScene.h"
#include "settings/Settings.h"

namespace korvel::ecs::gui {

void AisModel::initialize()
{
    App* app = App::GetInstance();
    if (!app || !app->GetSettings() || !app->GetSettings()->targetsSettings())
        LOG_E << "settings is nullptr";
}

void AisModel::setRendezvousInfo(const RendezvousInfo& info)
{
    m_rendezvous = info;
    App* app = App::GetInstance();
    GuiBase* gui = app ? app->GetGui() : nullptr;
    if (!gui) {
        LOG_E << "gui is nullptr";
    } else if (QObject* item = gui->getScene(QStringLiteral("main"), 0); !item) {
        LOG_E << "main scene is nullptr";
    } else if (auto* scene = dynamic_cast<IScene*>(item); !scene || !scene->sdkScene()) {
        LOG_E << "sdk scene is nullptr";
    } else {
        // The engine has no rendezvous layer of its own yet: the data stays here and the scene
        // is redrawn.
        scene->sdkScene()->refresh();
    }
    emit rendezvousInfoReceived();
}

}  // namespace korvel::ecs::gui

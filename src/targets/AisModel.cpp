#include "targets/AisModel.h"

#include "core/Log.h"
#include "core/Lookup.h"
#include "sdk/ISDKScene.h"
#include "sdk/IScene.h"
#include "settings/Settings.h"

namespace korvel::ecs::gui {

void AisModel::initialize()
{
    settings::Settings* all = lookup::settings(lookup::quiet);
    if (!all || !all->targetsSettings())
        LOG_E << "settings is nullptr";
}

void AisModel::setRendezvousInfo(const RendezvousInfo& info)
{
    m_rendezvous = info;
    // LATER(rendezvous): the hand-over to the scene's rendezvous layer; so far the data stays
    // here and the scene is redrawn.
    if (lookup::guiRoot("gui is nullptr")) {
        if (QObject* item = lookup::sceneItem(QStringLiteral("main"), "main scene is nullptr")) {
            auto* scene = dynamic_cast<IScene*>(item);
            if (ISDKScene* sdk = scene ? scene->sdkScene() : nullptr)
                sdk->refresh();
            else
                LOG_E << "sdk scene is nullptr";
        }
    }
    emit rendezvousInfoReceived();
}

}  // namespace korvel::ecs::gui

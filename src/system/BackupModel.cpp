#include "system/BackupModel.h"

#include "core/App.h"
#include "core/Log.h"

namespace korvel::ecs::gui {

void BackupModel::initialize()
{
    App* app = App::GetInstance();
    if (!app || !app->GetBackup())
        LOG_E << "backup is nullptr";
    // The backup component reports no status yet; its signals are connected here once it does.
}

}  // namespace korvel::ecs::gui

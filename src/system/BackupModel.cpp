#include "system/BackupModel.h"

#include "core/Lookup.h"
#include "core/Log.h"

namespace korvel::ecs::gui {

void BackupModel::initialize()
{
    lookup::backup("backup is nullptr");
    // The backup component reports no status yet; its signals are connected here once it does.
}

}  // namespace korvel::ecs::gui

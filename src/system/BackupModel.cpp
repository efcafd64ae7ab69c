#include "system/BackupModel.h"

#include "core/Lookup.h"
#include "core/Log.h"

namespace korvel::ecs::gui {

void BackupModel::initialize()
{
    lookup::backup("backup is nullptr");
    // LATER(backup and restore): the backup component's status signals are connected here.
}

}  // namespace korvel::ecs::gui

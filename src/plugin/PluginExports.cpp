// The module's face towards the host: five C functions and the one strong owner of the
// plug-in object. No exception leaves through here.
#include <memory>

#include "plugin/EcdisPlugin.h"
#include "core/Log.h"
#include "core/utils/SystemLog.h"
#include "core/utils/SystemPaths.h"

#define ECS_EXPORT __attribute__((visibility("default")))

using korvel::ecs::EcdisPlugin;

extern "C" {

ECS_EXPORT std::shared_ptr<EcdisPlugin> ptr_EcdisPlugin;

ECS_EXPORT void initInterface()
{
    try {
        if (!ptr_EcdisPlugin) {
            // A console leaves ECS_SYSTEM_ROOT unset; the demo host names its system root in it.
            korvel::ecs::SystemPaths::applyEnvironment();
            korvel::ecs::systemLog::applyEnvironment();
            korvel::ecs::LocalServices::applyEnvironment();
            ptr_EcdisPlugin = std::make_shared<EcdisPlugin>();
        }
    } catch (const std::exception& e) {
        LOG_F << "initInterface failed: " << e.what();
    } catch (...) {
        LOG_F << "initInterface failed";
    }
}

ECS_EXPORT void getInterfaceInfo(InterfaceInfo& info)
{
    try {
        info = IApplicationVaruvoVardek::interfaceInfoStatic();
    } catch (...) {
        LOG_F << "getInterfaceInfo failed";
    }
}

ECS_EXPORT bool getInterface(std::weak_ptr<IBaseInterface>& target)
{
    try {
        target = std::static_pointer_cast<IBaseInterface>(
            std::static_pointer_cast<IApplicationVaruvoVardek>(ptr_EcdisPlugin));
    } catch (...) {
        target.reset();
        LOG_F << "getInterface failed";
    }
    return !target.expired();
}

ECS_EXPORT int getInterfacePriority()
{
    return 1;
}

ECS_EXPORT void finiInterface()
{
    try {
        ptr_EcdisPlugin.reset();
    } catch (...) {
        LOG_F << "finiInterface failed";
    }
}

}  // extern "C"

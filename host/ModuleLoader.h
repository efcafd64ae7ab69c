#pragma once
// Loads the application module as the host platform does and drives its life cycle:
// entry points, binding of the services, and the orderly end before the library goes.
#include <memory>
#include <string>
#include <vector>

#include <QString>

#include "korvel/IBaseInterface.h"
#include "korvel/interface_manager/IInterfaceManager.h"

namespace host {

class ModuleLoader
{
public:
    explicit ModuleLoader(const QString& path);
    ~ModuleLoader();
    ModuleLoader(const ModuleLoader&) = delete;
    ModuleLoader& operator=(const ModuleLoader&) = delete;

    // Under the thread and address checkers: maps the library at `path` for good, before anything
    // could be reported. Their symbolizer reads the libraries mapped at its first report and none
    // mapped later, so a module loaded after a report is named by offsets alone. Call it before
    // the first thread starts; load() then takes the library mapped here. Nothing without them.
    static void mapBeforeTheCheckers(const QString& path);
    // dlopen and every exported name; false with the reason when one is missing.
    bool load(QString* error);
    bool isLoaded() const { return m_handle != nullptr; }

    void initInterface() const;
    void getInterfaceInfo(InterfaceInfo& info) const;
    bool getInterface(std::weak_ptr<IBaseInterface>& target) const;
    int getInterfacePriority() const;
    void finiInterface() const;
    // The address of the exported plug-in owner (only its presence matters to the host).
    const void* pluginOwner() const { return m_owner; }

    // initInterface, getInterface, acceptInterfaceManager, interfaceIsRegistered for each
    // name, allInterfacesIsRegistered. False when the module gives no interface.
    bool start(const std::shared_ptr<korvel::interface_manager::IInterfaceManager>& manager,
               const std::vector<std::string>& names) const;
    // finiInterface, then everything the module left queued (deferred deletions included)
    // runs while its code is still mapped.
    void stop() const;
    // dlclose. The library stays mapped: Qt's type registries keep pointers into it for the
    // rest of the process.
    void unload();

private:
    QString m_path;
    void* m_handle = nullptr;
    void (*m_init)() = nullptr;
    void (*m_info)(InterfaceInfo&) = nullptr;
    bool (*m_get)(std::weak_ptr<IBaseInterface>&) = nullptr;
    int (*m_priority)() = nullptr;
    void (*m_fini)() = nullptr;
    const void* m_owner = nullptr;
};

// Runs pending posted events, deferred deletions included, at the top level of the loop.
void drainEvents();

}  // namespace host

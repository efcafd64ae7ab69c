/*
 * Holds a shared library opened by path and calls into it through pointers looked up by name.
 * load() has to succeed first: the single-call methods and start() use those pointers without a
 * test, while stop() also works with nothing loaded. stop() belongs before unload(), since the
 * destructor only unloads and does not end the module's interface.
 */
#include "ModuleLoader.h"

#include <dlfcn.h>

#include <QCoreApplication>
#include <QEvent>
#include <QFile>

namespace host {

ModuleLoader::ModuleLoader(const QString& path) : m_path(path) {}

ModuleLoader::~ModuleLoader()
{
    unload();
}

void ModuleLoader::mapBeforeTheCheckers([[maybe_unused]] const QString& path)
{
#if defined(__SANITIZE_THREAD__) || defined(__SANITIZE_ADDRESS__)
    // Never closed; a library that cannot be mapped is told by load().
    dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
#endif
}

bool ModuleLoader::load(QString* error)
{
    if (m_handle)
        return true;
    const QByteArray file = m_path.toLocal8Bit();
    // RTLD_NOW binds the library's function references here, so an unresolved one fails the load
    // instead of a later call. RTLD_NODELETE is what keeps the code mapped after dlclose.
    m_handle = dlopen(file.constData(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
    if (!m_handle) {
        if (error)
            *error = QString::fromLocal8Bit(dlerror());
        return false;
    }
    // Tells the first missing name only, and none if the caller's string comes in with text in it.
    const auto resolve = [this, error](const char* name) -> void* {
        void* symbol = dlsym(m_handle, name);
        if (!symbol && error && error->isEmpty())
            *error = QStringLiteral("%1 has no symbol %2").arg(m_path, QString::fromLatin1(name));
        return symbol;
    };
    m_init = reinterpret_cast<void (*)()>(resolve("initInterface"));
    m_info = reinterpret_cast<void (*)(InterfaceInfo&)>(resolve("getInterfaceInfo"));
    m_get = reinterpret_cast<bool (*)(std::weak_ptr<IBaseInterface>&)>(resolve("getInterface"));
    m_priority = reinterpret_cast<int (*)()>(resolve("getInterfacePriority"));
    m_fini = reinterpret_cast<void (*)()>(resolve("finiInterface"));
    m_owner = resolve("ptr_EcdisPlugin");
    // All six are needed; unload() puts the handle and the pointers back to null, so isLoaded() is
    // false and load() can be tried again.
    if (!m_init || !m_info || !m_get || !m_priority || !m_fini || !m_owner) {
        unload();
        return false;
    }
    return true;
}

void ModuleLoader::initInterface() const
{
    m_init();
}

void ModuleLoader::getInterfaceInfo(InterfaceInfo& info) const
{
    m_info(info);
}

bool ModuleLoader::getInterface(std::weak_ptr<IBaseInterface>& target) const
{
    return m_get(target);
}

int ModuleLoader::getInterfacePriority() const
{
    return m_priority();
}

void ModuleLoader::finiInterface() const
{
    m_fini();
}

bool ModuleLoader::start(const std::shared_ptr<korvel::interface_manager::IInterfaceManager>& manager,
                         const std::vector<std::string>& names) const
{
    initInterface();
    std::weak_ptr<IBaseInterface> module;
    if (!getInterface(module))
        return false;
    // The host locks its weak reference only for the duration of each call.
    if (auto locked = module.lock())
        locked->acceptInterfaceManager(manager);
    // If the module lets its object go midway, the remaining names pass without a call and the
    // lock after the loop leads to false.
    for (const auto& name : names)
        if (auto locked = module.lock())
            locked->interfaceIsRegistered(name);
    if (auto locked = module.lock()) {
        locked->allInterfacesIsRegistered();
        return true;
    }
    return false;
}

void ModuleLoader::stop() const
{
    if (m_fini)
        finiInterface();
    drainEvents();
}

void ModuleLoader::unload()
{
    if (m_handle)
        dlclose(m_handle);
    m_handle = nullptr;
    m_init = nullptr;
    m_info = nullptr;
    m_get = nullptr;
    m_priority = nullptr;
    m_fini = nullptr;
    m_owner = nullptr;
}

void drainEvents()
{
    // Two rounds: a deletion may post further events of its own.
    for (int round = 0; round < 2; ++round) {
        QCoreApplication::sendPostedEvents();
        // Plain sendPostedEvents() holds back deletions posted at the current loop level; naming
        // their type delivers them.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }
}

}  // namespace host

#pragma once
#include <mutex>

#include <QQmlEngine>

namespace korvel::ecs::settings {

// QML names the keys through the class ("EcsSettings.UNITS_DISTANCE").
// The key enum is also registered under its short name, the one the signal's signature carries,
// so that queued connections and signal spies can copy it.
template<class T, class Key> void registerSettingsType(const char* name, const char* keyName)
{
    static std::once_flag once;
    std::call_once(once, [name, keyName] {
        qmlRegisterUncreatableType<T>("tolvek.settings", 1, 3, name, QString());
        qRegisterMetaType<Key>(keyName);
    });
}

}  // namespace korvel::ecs::settings

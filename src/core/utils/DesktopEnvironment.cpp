#include "core/utils/DesktopEnvironment.h"

#include <sys/stat.h>

#include <cstdlib>
#include <cstring>

namespace korvel::ecs::desktop {

const std::vector<Variable>& variables()
{
    static const std::vector<Variable> table = {
        // Everything per-user: the desktop's theme and its colours (kdeglobals), the X resources
        // Xcursor reads, the driver's and fontconfig's own files, the compose table, Qt's and the
        // driver's caches. The base directories are named, not left to default: the driver looks
        // for its cache in the account's home, not in HOME.
        {"HOME", Choice::InHome, ""},
        {"XDG_CONFIG_HOME", Choice::InHome, ".config"},
        {"XDG_DATA_HOME", Choice::InHome, ".local/share"},
        {"XDG_CACHE_HOME", Choice::InHome, ".cache"},
        {"XDG_STATE_HOME", Choice::InHome, ".local/state"},
        {"XDG_CONFIG_DIRS", Choice::Removed, nullptr},
        {"XDG_DATA_DIRS", Choice::Removed, nullptr},
        // Qt's generic theme reads no file; a desktop's names its own (the KDE one reads kdeglobals
        // in the application's constructor). A desktop session picks one by itself otherwise.
        {"QT_QPA_PLATFORMTHEME", Choice::Pinned, "generic"},
        // Styles other than the console's built-in one, looked for in files of their own.
        {"QT_STYLE_OVERRIDE", Choice::Removed, nullptr},
        {"QT_QUICK_CONTROLS_STYLE", Choice::Removed, nullptr},
        {"QT_QUICK_CONTROLS_1_STYLE", Choice::Removed, nullptr},
        {"QT_QUICK_CONTROLS_FALLBACK_STYLE", Choice::Removed, nullptr},
        {"QT_QUICK_CONTROLS_STYLE_PATH", Choice::Removed, nullptr},
        {"QT_QUICK_CONTROLS_CONF", Choice::Removed, nullptr},
        // Directories searched before Qt's own: every plug-in file in them is read, and the
        // window's QML modules are taken from them.
        {"QT_PLUGIN_PATH", Choice::Removed, nullptr},
        {"QT_QPA_PLATFORM_PLUGIN_PATH", Choice::Removed, nullptr},
        {"QML2_IMPORT_PATH", Choice::Removed, nullptr},
        {"QML_IMPORT_PATH", Choice::Removed, nullptr},
        // Read in the application's constructor.
        {"QT_LOGGING_CONF", Choice::Removed, nullptr},
        // The session manager's socket, met in the application's constructor: a console has none.
        {"SESSION_MANAGER", Choice::Removed, nullptr},
        // The compose table, read at the first key (the system's, the home holding none), the
        // locale files and X resources of Xlib, the cursor themes.
        {"XCOMPOSEFILE", Choice::Removed, nullptr},
        {"XLOCALEDIR", Choice::Removed, nullptr},
        {"XENVIRONMENT", Choice::Removed, nullptr},
        {"XCURSOR_PATH", Choice::Removed, nullptr},
        // The font configuration: the system's.
        {"FONTCONFIG_FILE", Choice::Removed, nullptr},
        {"FONTCONFIG_PATH", Choice::Removed, nullptr},
        {"FONTCONFIG_SYSROOT", Choice::Removed, nullptr},
        // The driver's shader cache, read on the render thread: under the home.
        {"MESA_SHADER_CACHE_DIR", Choice::Removed, nullptr},
        {"MESA_GLSL_CACHE_DIR", Choice::Removed, nullptr},
        // Qt's cache of compiled QML under the home: written through a save that follows a link
        // and read back at each start, so that a pipe there holds the window. The console's own
        // QML is compiled when it is built.
        {"QML_DISABLE_DISK_CACHE", Choice::Pinned, "1"},
        // The driver's and Qt's caches of compiled shaders under the home, likewise: read and
        // written on the render thread, which a pipe there holds for good.
        {"MESA_SHADER_CACHE_DISABLE", Choice::Pinned, "true"},
        {"MESA_GLSL_CACHE_DISABLE", Choice::Pinned, "true"},
        {"QT_DISABLE_SHADER_DISK_CACHE", Choice::Pinned, "1"},
    };
    return table;
}

namespace {

bool regularFile(const std::string& path)
{
    struct stat status
    {
    };
    return ::stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode);
}

}  // namespace

void apply(const std::string& home, const Get& get, const Set& set)
{
    const std::optional<std::string> desktopHome = get("HOME");
    if (!get("XAUTHORITY") && desktopHome && !desktopHome->empty()) {
        const std::string credential = *desktopHome + "/.Xauthority";
        if (regularFile(credential))
            set("XAUTHORITY", credential);
    }
    for (const Variable& variable : variables()) {
        if (variable.choice == Choice::Removed)
            set(variable.name, std::nullopt);
        else if (variable.choice == Choice::Pinned)
            set(variable.name, std::string(variable.value));
        else
            set(variable.name, *variable.value ? home + "/" + variable.value : home);
    }
}

Found look(const Get& get)
{
    Found found;
    for (const Variable& variable : variables()) {
        const std::optional<std::string> value = get(variable.name);
        if (!value)
            continue;
        const std::string line = std::string(variable.name) + "=" + *value;
        found.set.push_back(line);
        const bool chosen =
            variable.choice == Choice::InHome || (variable.choice == Choice::Pinned && *value == variable.value);
        if (!chosen)
            found.astray.push_back(line);
    }
    return found;
}

std::optional<std::string> processVariable(const char* name)
{
    const char* value = std::getenv(name);
    return value ? std::optional<std::string>(value) : std::nullopt;
}

void setProcessVariable(const char* name, const std::optional<std::string>& value)
{
    if (value)
        ::setenv(name, value->c_str(), 1);
    else
        ::unsetenv(name);
}

}  // namespace korvel::ecs::desktop

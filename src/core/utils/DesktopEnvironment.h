#pragma once
// The variables of a desktop session that make Qt, or a library under it (Xlib, Xcursor,
// fontconfig, xkbcommon, the GL driver), read a file or reach a socket of the desktop's while
// the console starts: a console needs none of the desktop's theme, style, input-method or
// font files, and a named pipe or a hung socket among them would hold the window's thread
// before its first frame. A host decides them before its application object (Qt reads most
// in the application's constructor); the module, loaded later, can only tell what it found.
// Without Qt: the demo host applies them before Qt is up.
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace korvel::ecs::desktop {

enum class Choice {
    // Set to the console's own value.
    Pinned,
    // A directory in the console's home, which a host gives of the console's own: everything
    // per-user is looked for there.
    InHome,
    // Removed: Qt and its libraries fall back to their built-in or the system's installed files.
    Removed,
};

struct Variable
{
    const char* name;
    Choice choice;
    // Pinned: the value; InHome: the path in the home ("" the home itself).
    const char* value;
};

// Every such variable with the console's choice. Left alone and told only: the buses (relayed,
// EnvironmentBuses.h), the input method (relayed there too), the display and its credential.
const std::vector<Variable>& variables();

// Reads a variable; nothing when it is not set.
using Get = std::function<std::optional<std::string>(const char* name)>;
// Sets a variable; nothing removes it.
using Set = std::function<void(const char* name, const std::optional<std::string>& value)>;

// Applies the choices for a console whose home is `home`. The display's credential is read by
// default from the home: where no XAUTHORITY names it, the desktop's home's `.Xauthority` (a
// regular file only) is named, so that the X server still takes the connection.
void apply(const std::string& home, const Get& get, const Set& set);

struct Found
{
    // "NAME=value" of each variable of the table that is set.
    std::vector<std::string> set;
    // Those whose value is not the console's choice (a removed one set, a pinned one otherwise);
    // the home and what lies in it are the host's to choose.
    std::vector<std::string> astray;
};
Found look(const Get& get);

// getenv(3) and setenv(3)/unsetenv(3), for a host before any thread reads the environment.
std::optional<std::string> processVariable(const char* name);
void setProcessVariable(const char* name, const std::optional<std::string>& value);

}  // namespace korvel::ecs::desktop

/*
 * Logs one line naming the variables desktop::look reports as set and those it reports as astray,
 * reading the environment through a callback.
 */
#include "plugin/DesktopVariables.h"

#include <optional>
#include <string>
#include <vector>

#include <QByteArray>
#include <QtGlobal>

#include "core/Log.h"
#include "core/utils/DesktopEnvironment.h"

namespace korvel::ecs {

namespace {

std::string desktopLines(const std::vector<std::string>& lines)
{
    // Two names A and B give "A, B"; an empty list gives "none".
    std::string text;
    for (const std::string& line : lines)
        text += (text.empty() ? "" : ", ") + line;
    return text.empty() ? std::string("none") : text;
}

}  // namespace

void tellDesktopVariables()
{
    // nullopt means unset; a variable set to nothing arrives as an empty string instead.
    const desktop::Found found = desktop::look([](const char* name) -> std::optional<std::string> {
        if (!qEnvironmentVariableIsSet(name))
            return std::nullopt;
        return qgetenv(name).toStdString();
    });
    LOG_I << "desktop variables found: " << desktopLines(found.set)
          << "; set otherwise than a console chooses (Qt reads the files and sockets they name): "
          << desktopLines(found.astray);
}

}  // namespace korvel::ecs

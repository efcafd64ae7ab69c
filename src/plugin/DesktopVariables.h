#pragma once
// Qt read a desktop session's variables before the module was loaded (DesktopEnvironment.h): the
// module can only tell which of them it found set, and which a host left otherwise than a console
// chooses them. One line, once the host's logger is bound.
namespace korvel::ecs {

void tellDesktopVariables();

}  // namespace korvel::ecs

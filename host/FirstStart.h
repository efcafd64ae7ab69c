#pragma once
#include <QString>

namespace host {

// What an installer's default configuration gives a console on its first start, before the
// module runs: the main chart follows own ship, the language is the interface's (English). A
// configuration already there is left alone.
// False, with the reason, when the file cannot be written.
bool seedFirstStartSettings(const QString& configRoot, QString* error = nullptr);

}  // namespace host

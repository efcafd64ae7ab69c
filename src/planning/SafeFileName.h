#pragma once
#include <QString>

namespace korvel::ecs::gui {

// A name from a route (typed, imported or received) as one file-name component: blanks and every
// character a file name on removable media cannot hold become "_".
inline QString safeFileName(QString name)
{
    for (QChar& c : name) {
        const ushort u = c.unicode();
        if (u < 0x20 || u == 0x7f || QStringLiteral(" /\\:*?\"<>|").contains(c))
            c = QLatin1Char('_');
    }
    return name;
}

}  // namespace korvel::ecs::gui

#pragma once
// What the route exchange's files share: the two route file formats as they travel between
// stations, and the wide texts of a record as Qt and UTF-8 text.
#include <QString>

#include <string>

namespace korvel::ecs::gui::transfer {

struct Format
{
    const char* extension;
    const char* mime;
    const char* header;
};
inline constexpr Format kPlainRoute{".rtz", "application/xml", "RTZ/1.0\r\n"};
inline constexpr Format kZippedRoute{".rtzp", "application/zip", "RTZP/1.0\r\n"};

inline const Format& format(bool zipped)
{
    return zipped ? kZippedRoute : kPlainRoute;
}

inline QString text(const std::wstring& text)
{
    return QString::fromStdWString(text);
}

inline std::string utf8(const std::wstring& text)
{
    return QString::fromStdWString(text).toStdString();
}

}  // namespace korvel::ecs::gui::transfer

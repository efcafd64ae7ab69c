/*
 * Computes the parts of a settings record that need more than reading a setting, plus the moment
 * of the daily one. The functions keep no state and work only on their arguments. Display group
 * trees are flattened through Settings::treeToVec, filtered by visibility, and their names encoded
 * by toUtf8.
 */
#include "settings/SettingsRecord.h"

#include <algorithm>
#include <cmath>

#include <QTimeZone>

#include "settings/Settings.h"

namespace korvel::ecs::settings::record {

std::vector<korvel::sensors::SensorConfig> sensorsByRank(const std::vector<korvel::sensors::SensorConfig>& all,
                                                         int type)
{
    std::vector<korvel::sensors::SensorConfig> out;
    std::copy_if(all.begin(), all.end(), std::back_inserter(out),
                 [type](const korvel::sensors::SensorConfig& s) { return s.type == type; });
    // Active sensors come first, then lower priority numbers; equal ones keep their incoming
    // order, so the first and second picks do not swap between records. An inactive sensor of
    // priority 1 follows an active one of priority 2.
    std::stable_sort(out.begin(), out.end(), [](const auto& a, const auto& b) {
        if (a.active != b.active)
            return a.active;
        return a.priority < b.priority;
    });
    return out;
}

DisplayGroupLists displayGroupLists(const std::vector<DisplayGroupsTree>& trees)
{
    DisplayGroupLists lists;
    const auto collect = [&trees](std::size_t tree, bool visible, std::vector<std::string>& out) {
        if (tree >= trees.size())
            return;
        std::vector<DisplayGroup> flat;
        // The root itself is skipped, so only groups below it are named.
        Settings::treeToVec(trees[tree].root, flat, true);
        for (const DisplayGroup& group : flat)
            if (group.visible == visible)
                out.push_back(toUtf8(group.name));
    };
    collect(0, false, lists.excluded);
    collect(1, true, lists.added);
    // The third tree holds nothing the record names.
    collect(3, false, lists.excluded);
    return lists;
}

std::string toUtf8(const std::wstring& text)
{
    std::string out;
    out.reserve(text.size());
    for (wchar_t wc : text) {
        auto c = static_cast<char32_t>(wc);
        // Surrogates and values above the Unicode range have no valid UTF-8 form and become
        // U+FFFD. Otherwise the value picks the length: U+0416 gives the two bytes D0 96.
        if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
            c = 0xFFFD;
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (c >> 18));
            out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

bool fuzzyEqual(double a, double b)
{
    // The tolerance is relative, so zero equals only zero, however small the other value.
    return std::abs(a - b) * 1e12 <= std::min(std::abs(a), std::abs(b));
}

QDateTime nextPlannedRecord(const QDateTime& now)
{
    const QDate tomorrow = now.date().addDays(1);
    QDateTime midnight;
    // The day starts in the time spec of the given moment, so the result follows its zone or fixed
    // offset, not the system's.
    switch (now.timeSpec()) {
    case Qt::TimeZone: midnight = tomorrow.startOfDay(now.timeZone()); break;
    case Qt::OffsetFromUTC: midnight = tomorrow.startOfDay(Qt::OffsetFromUTC, now.offsetFromUtc()); break;
    default: midnight = tomorrow.startOfDay(now.timeSpec()); break;
    }
    return midnight.addMSecs(3000);
}

}  // namespace korvel::ecs::settings::record

/*
 * Formats times, zone offsets and GNSS modes for the logbook tables and reads their stored column
 * switches. The functions keep no state of their own; columnSwitches goes through commonData and
 * falls back to the caller's defaults when there is no store.
 */
#include "logbook/LogbookTexts.h"

#include <QCoreApplication>
#include <QDateTime>

#include <cstdlib>

#include "core/Lookup.h"
#include "settings/Settings.h"

namespace korvel::ecs::gui::logbookText {

QString localTime(int64_t ms, const QString& format)
{
    return QDateTime::fromMSecsSinceEpoch(ms).toString(format);
}

QString localDate(int64_t seconds, const QString& format)
{
    return QDateTime::fromSecsSinceEpoch(seconds).toString(format);
}

// Takes the sign and the digits apart, so the remainder is never negative: -330 gives 330, then 5
// and 30, hence "-05:30".
QString zone(int32_t minutes)
{
    if (minutes == 0)
        return QStringLiteral("00:00");
    // Widened first, because the smallest 32-bit value has no positive counterpart in 32 bits.
    const int64_t magnitude = std::llabs(static_cast<int64_t>(minutes));
    return QStringLiteral("%1%2:%3")
        .arg(minutes > 0 ? QLatin1Char('+') : QLatin1Char('-'))
        .arg(magnitude / 60, 2, 10, QLatin1Char('0'))
        .arg(magnitude % 60, 2, 10, QLatin1Char('0'));
}

QString gnssMode(const std::optional<int32_t>& mode, const QString& estimated)
{
    // Literals marked where the text extractor finds them, translated when shown.
    struct ModeText
    {
        int32_t code;
        const char* text;
    };
    static constexpr ModeText kModes[] = {
        {'0', QT_TRANSLATE_NOOP("LogbookTexts", "N/D")},
        {'A', QT_TRANSLATE_NOOP("LogbookTexts", "Autonomous")},
        {'D', QT_TRANSLATE_NOOP("LogbookTexts", "Differential")},
        {'E', QT_TRANSLATE_NOOP("LogbookTexts", "Dead Reckoning")},
        {'F', QT_TRANSLATE_NOOP("LogbookTexts", "Float RTK")},
        {'M', QT_TRANSLATE_NOOP("LogbookTexts", "Manual")},
        {'N', QT_TRANSLATE_NOOP("LogbookTexts", "Invalid")},
        {'P', QT_TRANSLATE_NOOP("LogbookTexts", "Precision")},
        {'R', QT_TRANSLATE_NOOP("LogbookTexts", "RTK")},
        {'S', QT_TRANSLATE_NOOP("LogbookTexts", "Simulator")},
        {'V', QT_TRANSLATE_NOOP("LogbookTexts", "Not valid")},
    };
    const int32_t code = mode ? *mode : '0';
    // Case matters: 'e' returns the caller's text, already translated, while 'E' is found in the
    // table.
    if (code == 'e')
        return estimated;
    for (const ModeText& m : kModes) {
        if (m.code == code)
            return QCoreApplication::translate("LogbookTexts", m.text);
    }
    return {};
}

settings::CommonData* commonData()
{
    auto* settings = lookup::settings(lookup::quiet);
    return settings ? settings->commonData() : nullptr;
}

QVariantMap columnSwitches(settings::CommonData::E_CommonData key, const QVariantMap& defaults)
{
    settings::CommonData* common = commonData();
    if (!common)
        return defaults;
    const QVariantMap stored = common->getCommonData(key).toMap();
    // A stored value that is not a map also ends here, as toMap() then gives an empty one.
    if (stored.isEmpty())
        return defaults;
    QVariantMap switches;
    // The type is tested first, so a stored 1 or "true" reads as off. A key present only in
    // `defaults` is missing from the result.
    for (auto it = stored.cbegin(); it != stored.cend(); ++it)
        switches.insert(it.key(), it.value().type() == QVariant::Bool && it.value().toBool());
    return switches;
}

}  // namespace korvel::ecs::gui::logbookText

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

QString zone(int32_t minutes)
{
    if (minutes == 0)
        return QStringLiteral("00:00");
    const int64_t magnitude = std::llabs(static_cast<int64_t>(minutes));
    return QStringLiteral("%1%2:%3")
        .arg(minutes > 0 ? QLatin1Char('+') : QLatin1Char('-'))
        .arg(magnitude / 60, 2, 10, QLatin1Char('0'))
        .arg(magnitude % 60, 2, 10, QLatin1Char('0'));
}

QString gnssMode(const std::optional<int32_t>& mode, const QString& estimated)
{
    const auto tr = [](const char* text) { return QCoreApplication::translate("LogbookTexts", text); };
    if (!mode)
        return tr("N/D");
    switch (*mode) {
    case '0': return tr("N/D");
    case 'A': return tr("Autonomous");
    case 'D': return tr("Differential");
    case 'E': return tr("Dead Reckoning");
    case 'F': return tr("Float RTK");
    case 'M': return tr("Manual");
    case 'N': return tr("Invalid");
    case 'P': return tr("Precision");
    case 'R': return tr("RTK");
    case 'S': return tr("Simulator");
    case 'V': return tr("Not valid");
    case 'e': return estimated;
    default: return {};
    }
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
    if (stored.isEmpty())
        return defaults;
    QVariantMap switches;
    for (auto it = stored.cbegin(); it != stored.cend(); ++it)
        switches.insert(it.key(), it.value().type() == QVariant::Bool && it.value().toBool());
    return switches;
}

}  // namespace korvel::ecs::gui::logbookText

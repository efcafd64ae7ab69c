#pragma once
// Texts and switches the logbook tables share: times in the console's local time, the zone of a
// record, the GNSS mode names and the column switches kept in the common data.
#include <QString>
#include <QVariantMap>

#include <cstdint>
#include <optional>

#include "settings/CommonData.h"

namespace korvel::ecs::gui::logbookText {

// The record's time (ms UTC) in local time.
QString localTime(int64_t ms, const QString& format);
// Seconds since the epoch as a local date.
QString localDate(int64_t seconds, const QString& format);
// "00:00", else the sign and the offset's hours and minutes ("+02:00", "-05:30").
QString zone(int32_t minutes);
// The GNSS mode indicator's name; absent and '0' "N/D", an unknown code "". Tables name 'e'
// differently.
QString gnssMode(const std::optional<int32_t>& mode, const QString& estimated);

// The common data, or null without a settings store.
settings::CommonData* commonData();
// The column switches stored under `key`: a non-empty stored map replaces `defaults` whole,
// and what it holds that is not a boolean reads as off.
QVariantMap columnSwitches(settings::CommonData::E_CommonData key, const QVariantMap& defaults);

}  // namespace korvel::ecs::gui::logbookText

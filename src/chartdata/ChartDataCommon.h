#pragma once
// What the chart-data models share: the user's date format, the centring on a cell and SA
// certificate equality.
#include <memory>

#include <QString>

#include "sdk/SencRecords.h"

class ISDKScene;
class ISdkManager;
class ISencManager;
class IChartCell;

// Same name, the four DER pieces, validity and IHO flag; the first text is not compared.
bool operator==(const SACertificate& a, const SACertificate& b);
inline bool operator!=(const SACertificate& a, const SACertificate& b)
{
    return !(a == b);
}

namespace korvel::ecs::chartdata {

// The common model's rule over the date format setting; "dd.MM.yyyy" without settings.
QString userDateFormat();
// A local date of ms since the epoch in that format.
QString localDate(qint64 ms, const QString& format);
// Centres the main scene on the rhumb-line midpoint of the cell's extent; silent when an
// attribute or the engine is missing.
void centreOnCell(const IChartCell& cell);

}  // namespace korvel::ecs::chartdata

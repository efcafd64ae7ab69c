/*
 * Rounds a direction to text, folds a rounded 360 back to zero, then pads the whole degrees behind
 * any sign.
 */
#include "core/utils/DirectionText.h"

#include <cmath>

namespace korvel::ecs::direction {

QString text(double degrees, int decimals, int wholeDigits)
{
    if (!std::isfinite(degrees))
        return QString();
    QString written = QString::number(degrees, 'f', decimals);
    // Tested on the rounded text: 359.97 to one decimal gives "360.0" and becomes "0.0", while 360
    // itself stays as given.
    if (degrees >= 0.0 && degrees < 360.0 && written.toDouble() >= 360.0)
        written = QString::number(0.0, 'f', decimals);
    const bool negative = written.startsWith(QLatin1Char('-'));
    if (negative)
        written.remove(0, 1);
    const int point = written.indexOf(QLatin1Char('.'));
    const int whole = point < 0 ? written.size() : point;
    if (whole < wholeDigits)
        written.prepend(QString(wholeDigits - whole, QLatin1Char('0')));
    return negative ? QLatin1Char('-') + written : written;
}

}  // namespace korvel::ecs::direction

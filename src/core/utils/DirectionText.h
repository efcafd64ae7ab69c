#pragma once
// The one text of a direction (course, bearing, heading, azimuth) in the module and in the
// platform stand-ins: a direction just short of north that rounds to 360 reads as north, "0.0",
// never "360.0", since the officer reads 360 and 0 as two directions on a display that wraps
// nowhere else. A value outside [0, 360) (a course change, a signed difference) is written as it is.
#include <QString>

namespace korvel::ecs::direction {

// `degrees` to `decimals` decimals, its whole degrees padded with zeros to `wholeDigits`
// ("005.0" with 3); an empty text for NaN or an infinite value.
QString text(double degrees, int decimals, int wholeDigits = 1);

}  // namespace korvel::ecs::direction

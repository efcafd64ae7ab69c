#pragma once
// Coordinate texts, unit conversions and removable-media paths shared by every subsystem.
// Everything here is stateless and reentrant (route printing calls it from worker threads).
#include <QString>
#include <QStringList>

namespace ecsUtils {

// "05°07.500'N"; "N/D" for NaN, infinite or beyond ±90.
QString latToStr(double degrees);
// "007°05.000'E"; "N/D" for NaN, infinite or beyond ±180.
QString lonToStr(double degrees);
// Parse the texts above; unparsable text gives 0, the result is kept within ±90 / ±180.
double strToLat(const QString& text);
double strToLon(const QString& text);
// Parse the texts above strictly: degrees, "°", minutes, the minute sign and a hemisphere
// letter as the formatter writes it (translated, or the English one). False, with the value
// untouched, for anything else. A value at or beyond 90 (180) becomes exactly that and sets
// `clamped`.
bool parseLatitude(const QString& text, double& value, bool* clamped = nullptr);
bool parseLongitude(const QString& text, double& value, bool* clamped = nullptr);

double convertNmToKm(double nm);
double convertKmToNm(double km);
double convertNmToM(double nm);
double convertMetersToNm(double meters);
double convertKabToMeters(double cables);
double convertMetersToKab(double meters);
double convertMetersToFt(double meters);
double convertFeetsToMeters(double feet);
double convertFathomToFeets(double fathoms);
double convertFathomToMeters(double fathoms);
double convertCentimetersToMeters(double centimeters);
double convertCentimetersToFeets(double centimeters);
double convertKmToMeters(double km);
double convertKmToFeets(double km);
double convertKnToKmH(double knots);
// Metres to the nearest centimetre (NaN stays NaN). Depths, heights and water levels are entered
// in tenths of a metre or of a foot; a sum or difference of them keeps a binary remainder
// (3.1 + 0.8 - 3.9 is 4.4e-16, not 0) that must not decide whether a safety depth is reached.
double wholeCentimetres(double metres);

// One step only: 720 gives 360, -540 gives -180.
double normalizeAngle180(double degrees);
double normalizeAngle(double degrees);

// Milliseconds of arc, truncated towards zero.
int degreesToGeoInt(double degrees);
double geoIntToDegrees(int value);

// Roots of the mounted volumes at or below the media root (SystemPaths), in the system's order;
// under a media root moved elsewhere, its first-level directories by name.
QStringList getAvaliableFlashes();
// The filter behind getAvaliableFlashes: keeps the roots that are `mediaRoot` or lie below it
// (the system's media root when empty).
QStringList mediaRoots(const QStringList& roots, const QString& mediaRoot = QString());

}  // namespace ecsUtils

/*
 * Turns coordinates into degree-and-minute texts and back, converts units and angles, and picks
 * removable volumes out of the mounted ones. Latitude and longitude share one formatter and two
 * parsers, and differ only in the limit, the degree width and the hemisphere letters passed in.
 * One parser is lenient and answers 0 for text it cannot read; the other reports failure and
 * leaves its outputs alone. The letters go through translation at each call, so a text is read
 * back under the language then in force. Only the volume functions look outside their arguments,
 * at the current system paths and the file system.
 */
#include "core/utils/EcsUtils.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <QDir>
#include <QFileInfo>
#include <QObject>
#include <QStorageInfo>

#include "core/utils/SystemPaths.h"

namespace ecsUtils {

namespace {

constexpr double kNmKm = 1.852;
constexpr double kNmMeters = 1852.0;
// Cables per metre: the reciprocal of 185.2 m written to eleven decimals.
constexpr double kKabPerMeter = 0.00539956803;
// Rounded, so not the exact reciprocal of the next constant: 100 m becomes 328.084 ft, which
// converts back to 100.0000032 m.
constexpr double kFeetPerMeter = 3.28084;
constexpr double kMetersPerFoot = 0.3048;
constexpr double kFeetPerFathom = 6.0;
constexpr double kGeoIntPerDegree = 3600000.0;
const QChar kDegree(0x00B0);

// limit is 90 or 180; degreeDigits the width the degrees are padded to.
QString coordinateToStr(double x, double limit, int degreeDigits, const char* positive, const char* negative,
                        const char* positiveMinutes, const char* negativeMinutes)
{
    // Floor to 0.00001°, so that a text never shows a position further on than it is; the
    // millionth of a step forgives the binary form of a decimal (36.91 is 36.909999…).
    const double value = std::floor(x * 100000.0 + 1e-6) / 100000.0;
    // Checked after the floor, so 90.000004 has already become 90 and passes; NaN and infinity
    // come through the floor unchanged and end here.
    if (!std::isfinite(value) || std::fabs(value) > limit)
        return QObject::tr("N/D");

    const bool positiveSide = value >= 0;
    const double a = std::fabs(value);
    // The limit itself, compared with a relative tolerance, is written one step short: 90 gives
    // 89°59.999'N, which parses back as about 89.99998. This branch joins a plain minute sign to
    // the translated letter, whereas the normal path translates the two together.
    if (std::fabs(a - limit) * 1e12 <= std::min(a, limit)) {
        return QString(degreeDigits == 3 ? "179" : "89") + kDegree + QLatin1String("59.999'") +
               (positiveSide ? QObject::tr(positive) : QObject::tr(negative));
    }

    const double d = std::trunc(a);
    // After the floor the fraction is at most 0.99999, so the minutes reach 59.9994 at most and
    // never print as 60.000.
    const double m = (a - d) * 60.0;
    QString text;
    // The two paddings add up: a longitude of 7 gets "007" and one of 45 gets "045", while a
    // latitude of 7 gets only "07".
    if (degreeDigits == 3 && d < 100)
        text += '0';
    if (d < 10)
        text += '0';
    text += QString::number(d, 'g', 6);
    text += kDegree;
    const QString minutes = QString::number(m, 'f', 3);
    // Minutes of 9.9996 are below 10 but print as "10.000"; without the text check they would
    // become "010.000".
    if (m < 10 && minutes != QLatin1String("10.000"))
        text += '0';
    text += minutes;
    text += positiveSide ? QObject::tr(positiveMinutes) : QObject::tr(negativeMinutes);
    return text;
}

// Lenient reading: minutes of 60 or more are carried over, so 05°75.000'N gives 6.25, and anything
// after a second degree sign is ignored.
double strToCoordinate(const QString& text, double limit, const char* negative)
{
    // Must come first, since back() needs a character to return.
    if (text.isEmpty())
        return 0;
    const QChar hemisphere = text.back();
    // The last two characters are the minutes' apostrophe and the hemisphere letter.
    const QStringList parts = text.left(std::max(0, text.size() - 2)).split(kDegree, Qt::KeepEmptyParts);
    if (parts.size() < 2)
        return 0;
    bool degreesOk = false;
    bool minutesOk = false;
    const double degrees = parts[0].toDouble(&degreesOk);
    const double minutes = parts[1].toDouble(&minutesOk);
    if (!degreesOk || !minutesOk)
        return 0;
    double value = degrees + minutes / 60.0;
    if (std::isnan(value))
        return 0;
    value = std::max(-limit, std::min(limit, value));
    const QString negativeLetter = QObject::tr(negative);
    // Any ending other than this one letter leaves the value positive.
    if (negativeLetter.size() == 1 && negativeLetter[0] == hemisphere)
        value = -value;
    return value;
}

// The suffix (minute sign and hemisphere letter) in each form the formatter may write: its
// translation of the pair, the sign before its translation of the letter, and English.
bool hasSuffix(const QString& suffix, const char* pair, const char* letter)
{
    return suffix == QObject::tr(pair) || suffix == QLatin1Char('\'') + QObject::tr(letter) ||
           suffix == QLatin1String(pair);
}

// The hemispheres come in a fixed order: positive pair, positive letter, negative pair, negative
// letter, a pair being the minute sign with its letter. Both outputs are written only after every
// check has passed.
bool parseCoordinate(const QString& text, double limit, const char* const hemispheres[4], double& out, bool* clamped)
{
    if (text.size() < 4)
        return false;
    const QString suffix = text.right(2);
    const bool isNegative = hasSuffix(suffix, hemispheres[2], hemispheres[3]);
    if (!isNegative && !hasSuffix(suffix, hemispheres[0], hemispheres[1]))
        return false;
    const QStringList parts = text.left(text.size() - 2).split(kDegree, Qt::KeepEmptyParts);
    // Exactly one degree sign is accepted; a second one makes a third part and fails.
    if (parts.size() != 2)
        return false;
    bool degreesOk = false;
    bool minutesOk = false;
    const double degrees = parts[0].toDouble(&degreesOk);
    const double minutes = parts[1].toDouble(&minutesOk);
    if (!degreesOk || !minutesOk || !std::isfinite(degrees) || !std::isfinite(minutes) || degrees < 0 || minutes < 0 ||
        minutes >= 60.0)
        return false;
    double value = degrees + minutes / 60.0;
    // 91°00.000'N becomes 90 and counts as clamped, as does 90 exactly; 89°59.999'N stays as it
    // is.
    const bool atLimit = value >= limit;
    if (atLimit)
        value = limit;
    // Written on each success, false included, so the caller need not reset it beforehand.
    if (clamped)
        *clamped = atLimit;
    out = isNegative ? -value : value;
    return true;
}

}  // namespace

bool parseLatitude(const QString& text, double& value, bool* clamped)
{
    // The macro only marks the strings for translation; the lookup happens later through
    // QObject::tr, so the context must stay "QObject".
    static const char* const hemispheres[4] = {QT_TRANSLATE_NOOP("QObject", "'N"), QT_TRANSLATE_NOOP("QObject", "N"),
                                               QT_TRANSLATE_NOOP("QObject", "'S"), QT_TRANSLATE_NOOP("QObject", "S")};
    return parseCoordinate(text.trimmed(), 90.0, hemispheres, value, clamped);
}

bool parseLongitude(const QString& text, double& value, bool* clamped)
{
    static const char* const hemispheres[4] = {QT_TRANSLATE_NOOP("QObject", "'E"), QT_TRANSLATE_NOOP("QObject", "E"),
                                               QT_TRANSLATE_NOOP("QObject", "'W"), QT_TRANSLATE_NOOP("QObject", "W")};
    return parseCoordinate(text.trimmed(), 180.0, hemispheres, value, clamped);
}

QString latToStr(double degrees)
{
    return coordinateToStr(degrees, 90.0, 2, QT_TRANSLATE_NOOP("QObject", "N"), QT_TRANSLATE_NOOP("QObject", "S"),
                           QT_TRANSLATE_NOOP("QObject", "'N"), QT_TRANSLATE_NOOP("QObject", "'S"));
}

QString lonToStr(double degrees)
{
    return coordinateToStr(degrees, 180.0, 3, QT_TRANSLATE_NOOP("QObject", "E"), QT_TRANSLATE_NOOP("QObject", "W"),
                           QT_TRANSLATE_NOOP("QObject", "'E"), QT_TRANSLATE_NOOP("QObject", "'W"));
}

double strToLat(const QString& text)
{
    return strToCoordinate(text, 90.0, QT_TRANSLATE_NOOP("QObject", "S"));
}

double strToLon(const QString& text)
{
    return strToCoordinate(text, 180.0, QT_TRANSLATE_NOOP("QObject", "W"));
}

double convertNmToKm(double nm)
{
    return nm * kNmKm;
}
double convertKmToNm(double km)
{
    return km / kNmKm;
}
double convertNmToM(double nm)
{
    return nm * kNmMeters;
}
double convertMetersToNm(double meters)
{
    return meters / kNmMeters;
}
// Divides by the factor that convertMetersToKab multiplies by, which keeps the two directions
// consistent.
double convertKabToMeters(double cables)
{
    return cables / kKabPerMeter;
}
double convertMetersToKab(double meters)
{
    return meters * kKabPerMeter;
}
double convertMetersToFt(double meters)
{
    return meters * kFeetPerMeter;
}
double convertFeetsToMeters(double feet)
{
    return feet * kMetersPerFoot;
}
double convertFathomToFeets(double fathoms)
{
    return fathoms * kFeetPerFathom;
}
// Goes through feet, so it uses the exact 0.3048: 10 fathoms are 60 ft, or 18.288 m.
double convertFathomToMeters(double fathoms)
{
    return convertFeetsToMeters(convertFathomToFeets(fathoms));
}
double convertCentimetersToMeters(double centimeters)
{
    return centimeters / 100.0;
}
double convertCentimetersToFeets(double centimeters)
{
    return convertMetersToFt(convertCentimetersToMeters(centimeters));
}
// Halves round away from zero. An entry of 12.3 ft, 3.74904 m, becomes 3.75.
double wholeCentimetres(double metres)
{
    return std::round(metres * 100.0) / 100.0;
}
double convertKmToMeters(double km)
{
    return km * 1000.0;
}
double convertKmToFeets(double km)
{
    return convertMetersToFt(convertKmToMeters(km));
}
// A knot is one nautical mile per hour, so the distance factor serves for speed too: 10 knots give
// 18.52 km/h.
double convertKnToKmH(double knots)
{
    return knots * kNmKm;
}

// Inputs within ±540 land within ±180, 190 becoming -170. Both ends are kept, so 180 and -180
// remain two different results for the same direction.
double normalizeAngle180(double degrees)
{
    if (degrees > 180)
        degrees -= 360;
    if (degrees < -180)
        degrees += 360;
    return degrees;
}

// Serves inputs from -360 to just under 720: 360 becomes 0 and -10 becomes 350.
double normalizeAngle(double degrees)
{
    if (degrees >= 360)
        degrees -= 360;
    if (degrees < 0)
        degrees += 360;
    return degrees;
}

int degreesToGeoInt(double degrees)
{
    // A cast of a value outside int's range is undefined; such a value is no coordinate anyway.
    const double value = std::trunc(degrees * kGeoIntPerDegree);
    // NaN fails both range comparisons below and would otherwise reach the cast.
    if (std::isnan(value))
        return 0;
    // Real coordinates stay far from this bound: 180° is 648,000,000, and int runs out only near
    // 596.5°.
    if (value >= std::numeric_limits<int>::max())
        return std::numeric_limits<int>::max();
    if (value <= std::numeric_limits<int>::min())
        return std::numeric_limits<int>::min();
    return static_cast<int>(value);
}

double geoIntToDegrees(int value)
{
    // The divisor is a double, so the fraction of a degree survives the division.
    return value / kGeoIntPerDegree;
}

QStringList mediaRoots(const QStringList& roots, const QString& mediaRoot)
{
    const QString media =
        QDir::cleanPath(mediaRoot.isEmpty() ? korvel::ecs::SystemPaths::current().mediaRoot : mediaRoot);
    QStringList result;
    for (const QString& root : roots) {
        const QString clean = QDir::cleanPath(root);
        // The added slash keeps a sibling out: with /media as the root, /media/disk matches and
        // /media2 does not.
        if (clean == media || clean.startsWith(media + QLatin1Char('/')))
            result << root;
    }
    return result;
}

QStringList getAvaliableFlashes()
{
    const QString media = QDir::cleanPath(korvel::ecs::SystemPaths::current().mediaRoot);
    // A media root moved away from the system's (the demo host, tests) holds one directory per
    // volume.
    if (media != QDir::cleanPath(korvel::ecs::SystemPaths().mediaRoot)) {
        QStringList volumes;
        // Links are left out, so a link to a directory does not count as a volume, and a missing
        // media root gives an empty list.
        for (const QFileInfo& entry :
             QDir(media).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks, QDir::Name))
            volumes << entry.absoluteFilePath();
        return volumes;
    }
    QStringList roots;
    for (const QStorageInfo& volume : QStorageInfo::mountedVolumes())
        roots << volume.rootPath();
    // With no second argument, the filter takes the current media root, which on this path equals
    // the default one.
    return mediaRoots(roots);
}

}  // namespace ecsUtils

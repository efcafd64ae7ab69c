/*
 * Pins the coordinate texts, unit conversions and removable media lookup of ecsUtils, mostly
 * through tables whose rows hold a function pointer, an input and the expected result. The
 * coordinate tests format degrees, parse the text back leniently or strictly, and then check the
 * round trip and the use from several threads. The media tests filter a given list of roots first,
 * then go through the current SystemPaths to a temporary directory and to the machine's real
 * mounts.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cmath>
#include <limits>
#include <thread>
#include <vector>

#include <QStorageInfo>

#include "core/utils/EcsUtils.h"
#include "core/utils/SystemPaths.h"
#include "common/TestSupport.h"

ECS_STARTS_THREADS;

namespace {

using testsupport::kNaN;
const double kInf = std::numeric_limits<double>::infinity();

struct TextCase
{
    const char* name;
    QString (*format)(double);
    double degrees;
    const char* text;  // UTF-8
};

// The texts fit a signed floor to 0.00001° followed by rounding the minutes to three decimals. So
// 45.123456 becomes 45.12345, 7.407 minutes, while -45.123456 becomes -45.12346, 7.4076 minutes,
// printed as 07.408. The limits themselves print one step inside, 90 as 89°59.999', and what lies
// beyond them or is not finite gives N/D.
TEST(CoordinateText, FormatsAsTheTableSays)
{
    const TextCase cases[] = {
        {"lat", ecsUtils::latToStr, 5.125, "05°07.500'N"},
        {"lat", ecsUtils::latToStr, -45.5, "45°30.000'S"},
        {"lat", ecsUtils::latToStr, 0.0, "00°00.000'N"},
        {"lat", ecsUtils::latToStr, -0.0, "00°00.000'N"},
        // The floor moves tiny negatives a whole step south, and positives never north.
        {"lat", ecsUtils::latToStr, -0.000001, "00°00.001'S"},
        {"lat", ecsUtils::latToStr, -45.123456, "45°07.408'S"},
        {"lat", ecsUtils::latToStr, 45.123456, "45°07.407'N"},
        {"lat", ecsUtils::latToStr, 90.0, "89°59.999'N"},
        {"lat", ecsUtils::latToStr, 89.9999999999999, "89°59.999'N"},
        {"lat", ecsUtils::latToStr, -90.0, "89°59.999'S"},
        {"lat", ecsUtils::latToStr, 90.001, "N/D"},
        {"lat", ecsUtils::latToStr, -90.001, "N/D"},
        {"lat", ecsUtils::latToStr, 9.99999, "09°59.999'N"},
        {"lat", ecsUtils::latToStr, 5.16665, "05°09.999'N"},
        // Minutes of 9.9996 print as 10.000 and take no leading zero.
        {"lat", ecsUtils::latToStr, 5.16666, "05°10.000'N"},
        {"lat", ecsUtils::latToStr, 59.5, "59°30.000'N"},
        // Decimals that binary doubles hold a hair short stay whole.
        {"lat", ecsUtils::latToStr, 36.91, "36°54.600'N"},
        {"lon", ecsUtils::lonToStr, 2.3, "002°18.000'E"},
        {"lat", ecsUtils::latToStr, kNaN, "N/D"},
        {"lat", ecsUtils::latToStr, kInf, "N/D"},
        {"lat", ecsUtils::latToStr, -kInf, "N/D"},
        {"lon", ecsUtils::lonToStr, -180.0, "179°59.999'W"},
        {"lon", ecsUtils::lonToStr, 180.0, "179°59.999'E"},
        {"lon", ecsUtils::lonToStr, 5.5, "005°30.000'E"},
        {"lon", ecsUtils::lonToStr, 7.0833333, "007°05.000'E"},
        {"lon", ecsUtils::lonToStr, 45.25, "045°15.000'E"},
        {"lon", ecsUtils::lonToStr, -123.5, "123°30.000'W"},
        {"lon", ecsUtils::lonToStr, -0.5, "000°30.000'W"},
        {"lon", ecsUtils::lonToStr, 95.0, "095°00.000'E"},
        {"lon", ecsUtils::lonToStr, 180.001, "N/D"},
        {"lon", ecsUtils::lonToStr, kNaN, "N/D"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.format(c.degrees), QString::fromUtf8(c.text)) << c.name << " " << c.degrees;
}

TEST(CoordinateText, DegreeSignIsU00B0)
{
    // Latitude pads its degrees to two digits and longitude to three, which puts the sign at index
    // 2 and 3.
    EXPECT_EQ(ecsUtils::latToStr(1.0).at(2), QChar(0x00B0));
    EXPECT_EQ(ecsUtils::lonToStr(1.0).at(3), QChar(0x00B0));
}

struct ParseCase
{
    double (*parse)(const QString&);
    const char* text;
    double degrees;
};

// The lenient parsers have no way to report failure: unreadable text gives 0, the same as a real
// position on the equator or the prime meridian. A leading minus is accepted, and values past the
// axis limit are pulled back to it, 200° E to 180.
TEST(CoordinateText, ParsesItsOwnForm)
{
    const ParseCase cases[] = {
        {ecsUtils::strToLat, "45°30.000'S", -45.5},
        {ecsUtils::strToLat, "05°07.500'N", 5.125},
        {ecsUtils::strToLat, "95°00.000'N", 90.0},
        // Out of range on the negative side is capped too.
        {ecsUtils::strToLat, "-95°00.000'N", -90.0},
        {ecsUtils::strToLat, "abc", 0.0},
        {ecsUtils::strToLat, "", 0.0},
        {ecsUtils::strToLat, "N", 0.0},
        {ecsUtils::strToLat, "45°xx.000'N", 0.0},
        {ecsUtils::strToLat, "°'N", 0.0},
        {ecsUtils::strToLon, "007°05.000'E", 7.0 + 5.0 / 60},
        {ecsUtils::strToLon, "123°30.000'W", -123.5},
        {ecsUtils::strToLon, "200°00.000'E", 180.0},
        {ecsUtils::strToLon, "-200°00.000'E", -180.0},
        // Only the letter of its own axis negates.
        {ecsUtils::strToLon, "010°00.000'S", 10.0},
        {ecsUtils::strToLat, "10°00.000'W", 10.0},
        {ecsUtils::strToLon, "abc", 0.0},
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(c.parse(QString::fromUtf8(c.text)), c.degrees) << c.text;
}

// The strict parse reports what it could not read instead of answering 0°.
TEST(CoordinateText, StrictParseReportsSuccess)
{
    struct Case
    {
        bool latitude;
        const char* text;
        bool ok;
        double value;
        // True when the value was pulled back to the limit of its axis. The parse still succeeds
        // then, so a caller that cares must look at this flag as well; exactly 90° is within range
        // and leaves it false.
        bool clamped;
    };
    // Stricter than strToLat and strToLon: the letter must belong to the axis, the degree and
    // minute signs must be there, 75 minutes are too many, and a minus before the degrees is
    // refused because the letter carries the sign.
    const Case cases[] = {
        {true, "59°30.000'N", true, 59.5, false},   {true, "95°00.000'S", true, -90.0, true},
        {true, "90°00.000'N", true, 90.0, true},    {false, "010°15.000'W", true, -10.25, false},
        {false, "181°00.000'E", true, 180.0, true}, {true, "59°30.000'E", false, 0.0, false},
        {true, "59.5", false, 0.0, false},          {true, "59°75.000'N", false, 0.0, false},
        {true, "-5°00.000'N", false, 0.0, false},   {true, "", false, 0.0, false},
        {false, "nan°00.000'E", false, 0.0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        double value = 0.0;
        bool clamped = false;
        const QString text = QString::fromUtf8(c.text);
        const bool ok = c.latitude ? ecsUtils::parseLatitude(text, value, &clamped)
                                   : ecsUtils::parseLongitude(text, value, &clamped);
        EXPECT_EQ(ok, c.ok);
        // Exact comparison works because the expected values, such as 59.5 and -10.25, have exact
        // binary forms.
        EXPECT_EQ(value, c.value);
        EXPECT_EQ(clamped, c.clamped);
    }
}

TEST(CoordinateText, RoundTripStaysWithinTheLastDigit)
{
    for (double lat : {-89.5, -33.87, -0.5, 0.0, 12.345678, 59.93456, 89.99}) {
        const double back = ecsUtils::strToLat(ecsUtils::latToStr(lat));
        // Allows one unit of the last printed digit, 0.001 minute or about 0.0000167°, plus
        // 0.00001° for the floor made while formatting.
        EXPECT_NEAR(back, lat, 0.001 / 60 + 0.00001) << lat;
    }
    for (double lon : {-179.5, -73.99, 0.0, 30.33549, 179.99}) {
        const double back = ecsUtils::strToLon(ecsUtils::lonToStr(lon));
        EXPECT_NEAR(back, lon, 0.001 / 60 + 0.00001) << lon;
    }
}

QString bothTexts(double v)
{
    // Doubling takes the latitude range of ±90 onto the longitude range of ±180, so one value
    // exercises both formatters over their whole span.
    return ecsUtils::latToStr(v) + ecsUtils::lonToStr(v * 2);
}

// Several threads format at once, each every value: the texts are those of one thread alone.
TEST(CoordinateText, SameTextsOnWorkerThreads)
{
    std::vector<double> values;
    // Runs from -89.9877 to 90.0123 in steps of 0.1; the last value is past both limits, so the
    // N/D text is compared as well.
    for (int i = -900; i <= 900; ++i)
        values.push_back(i * 0.1 + 0.0123);
    QStringList expected;
    for (double v : values)
        expected << bothTexts(v);
    // Sized before the threads start, since each worker holds a reference to its own element and a
    // later growth of the vector would leave those references dangling.
    std::vector<QStringList> onWorkers(4);
    std::vector<std::thread> workers;
    for (QStringList& texts : onWorkers)
        workers.emplace_back([&values, &texts] {
            for (double v : values)
                texts << bothTexts(v);
        });
    // The lists may be read only after the joins, and a std::thread destroyed while still joinable
    // ends the program.
    for (std::thread& worker : workers)
        worker.join();
    for (const QStringList& texts : onWorkers)
        EXPECT_EQ(texts, expected);
}

struct ConversionCase
{
    const char* name;
    double (*convert)(double);
    double input;
    double expected;
};

TEST(Conversions, Factors)
{
    using namespace ecsUtils;
    const ConversionCase cases[] = {
        {"NmToKm", convertNmToKm, 1, 1.852},
        {"KmToNm", convertKmToNm, 1.852, 1},
        {"NmToM", convertNmToM, 2, 3704},
        {"MetersToNm", convertMetersToNm, 926, 0.5},
        {"KabToMeters", convertKabToMeters, 1, 1 / 0.00539956803},
        {"MetersToKab", convertMetersToKab, 1000, 5.39956803},
        {"MetersToFt", convertMetersToFt, 1, 3.28084},
        {"FeetsToMeters", convertFeetsToMeters, 10, 3.048},
        {"FathomToFeets", convertFathomToFeets, 2, 12},
        {"FathomToMeters", convertFathomToMeters, 1, 1.8288},
        {"CentimetersToMeters", convertCentimetersToMeters, 250, 2.5},
        {"CentimetersToFeets", convertCentimetersToFeets, 100, 3.28084},
        {"KmToMeters", convertKmToMeters, 1.5, 1500},
        {"KmToFeets", convertKmToFeets, 1, 3280.84},
        {"KnToKmH", convertKnToKmH, 10, 18.52},
    };
    // The tolerance is relative for large results and absolute for small ones: about 3.7e-6 for
    // 3704, but 1e-9 for 0.5.
    for (const auto& c : cases)
        EXPECT_NEAR(c.convert(c.input), c.expected, 1e-9 * std::max(1.0, std::fabs(c.expected))) << c.name;
}

// At most one full turn is added or taken away, so callers must pass angles within a turn of the
// range: -10 gives 350, but -400 gives only -40. The upper ends differ: 360 becomes 0, while 180
// stays 180.
TEST(Conversions, AnglesNormaliseOneStepOnly)
{
    const struct
    {
        double (*normalize)(double);
        double input;
        double expected;
    } cases[] = {
        {ecsUtils::normalizeAngle, 720, 360},     {ecsUtils::normalizeAngle, 360, 0},
        {ecsUtils::normalizeAngle, 359.5, 359.5}, {ecsUtils::normalizeAngle, -10, 350},
        {ecsUtils::normalizeAngle, -400, -40},    {ecsUtils::normalizeAngle180, -540, -180},
        {ecsUtils::normalizeAngle180, 180, 180},  {ecsUtils::normalizeAngle180, 190, -170},
        {ecsUtils::normalizeAngle180, -190, 170}, {ecsUtils::normalizeAngle180, 540, 180},
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(c.normalize(c.input), c.expected) << c.input;
}

TEST(Conversions, GeoIntTruncatesTowardsZero)
{
    // One degree is 3600000 units, so this is -1.44 units and gives -1, where a floor would give
    // -2.
    EXPECT_EQ(ecsUtils::degreesToGeoInt(-0.0000004), -1);
    EXPECT_EQ(ecsUtils::degreesToGeoInt(0.0000004), 1);
    EXPECT_EQ(ecsUtils::degreesToGeoInt(1.0), 3600000);
    EXPECT_EQ(ecsUtils::degreesToGeoInt(-180.0), -648000000);
    EXPECT_DOUBLE_EQ(ecsUtils::geoIntToDegrees(3600000), 1.0);
    EXPECT_DOUBLE_EQ(ecsUtils::geoIntToDegrees(-1800000), -0.5);
    // No coordinate, but no undefined cast either.
    EXPECT_EQ(ecsUtils::degreesToGeoInt(kNaN), 0);
    // Values beyond the range of int stop at its ends: 1e10 degrees would be 3.6e16 units.
    EXPECT_EQ(ecsUtils::degreesToGeoInt(1e10), std::numeric_limits<int>::max());
    EXPECT_EQ(ecsUtils::degreesToGeoInt(-kInf), std::numeric_limits<int>::min());
}

// A root matches by whole path components and by case, so /mediax/a and /Media/a drop out, and
// /media must stand at the start of the path. The media root itself counts, and matching entries
// come back unchanged, trailing slash included.
TEST(RemovableMedia, OnlyRootsUnderMedia)
{
    const QStringList roots = {"/",         "/mnt/usb", "/media",       "/media/officer/STICK", "/media/sdb1/",
                               "/mediax/a", "/Media/a", "/run/media/x", "/home/media"};
    EXPECT_EQ(ecsUtils::mediaRoots(roots), QStringList({"/media", "/media/officer/STICK", "/media/sdb1/"}));
    EXPECT_TRUE(ecsUtils::mediaRoots({}).isEmpty());

    // The media root moved with the system paths.
    const QStringList moved = {"/media/sdb1", "/srv/sys/media", "/srv/sys/media/STICK", "/srv/sys/mediax"};
    EXPECT_EQ(ecsUtils::mediaRoots(moved, "/srv/sys/media/"), QStringList({"/srv/sys/media", "/srv/sys/media/STICK"}));
    // With the second argument left out, the media root comes from the current SystemPaths, so
    // /media/sdb1 no longer matches once they are redirected.
    const korvel::ecs::ScopedSystemPaths redirected(korvel::ecs::SystemPaths::under("/srv/sys"));
    EXPECT_EQ(ecsUtils::mediaRoots(moved), QStringList({"/srv/sys/media", "/srv/sys/media/STICK"}));
}

// Under a moved root the directories directly inside it are listed, though nothing is mounted
// there. The plain file, the link to a directory and the nested directory stay out, and the result
// is in name order although usb1 is made first.
TEST(RemovableMedia, AMovedMediaRootListsItsDirectories)
{
    QTemporaryDir root;
    ASSERT_TRUE(QDir(root.path()).mkpath("usb1"));
    ASSERT_TRUE(QDir(root.path()).mkpath("usb0/inner"));
    QFile file(root.filePath("notes.txt"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_TRUE(QFile::link(root.filePath("usb0"), root.filePath("link")));
    korvel::ecs::SystemPaths paths = korvel::ecs::SystemPaths::current();
    paths.mediaRoot = root.path();
    // Kept in a named local so that it lives through the call below; a temporary would be gone at
    // the end of its own statement.
    const korvel::ecs::ScopedSystemPaths redirected(paths);
    EXPECT_EQ(ecsUtils::getAvaliableFlashes(), QStringList({root.filePath("usb0"), root.filePath("usb1")}));
}

// What is mounted depends on the machine, so the test checks what must hold for every root
// returned instead of a fixed list. With no removable medium present the list may be empty, and
// the test still passes.
TEST(RemovableMedia, RealMountTable)
{
    QStringList mounted;
    for (const QStorageInfo& volume : QStorageInfo::mountedVolumes())
        mounted << volume.rootPath();
    for (const QString& root : ecsUtils::getAvaliableFlashes()) {
        EXPECT_TRUE(root.startsWith("/media")) << root.toStdString();
        EXPECT_TRUE(mounted.contains(root)) << root.toStdString();
    }
}

}  // namespace

/*
 * Holds the data that passes through ILogBook, with one structure for each kind of entry. Most
 * derive from LogRecordBase, which carries time, offset, id and type, and their constructors set
 * the type; the track and AIS message records stand alone. A missing value is marked in several
 * ways, by an empty optional, NaN, 99999, -999 or the smallest double, so a value copied from one
 * record to another needs its marker translated. The export structures select entries by type and
 * time and state the result.
 */
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// The values have gaps and also travel as plain integers in ExportCriteria::type, so give a new
// kind its own number and don't renumber the old ones.
enum class LogRecordType : int32_t {
    Track = 1,
    Alarms = 2,
    EventMarks = 3,
    SettingsActual = 4,  // at start-up and daily
    SettingsChanged = 5,
    Enc = 8,
    EncInstall = 9,
    ManualObservations = 11,
    RawSensorData = 12,
};

struct LogRecordBase
{
    // Lets a derived record be destroyed correctly through a base pointer.
    virtual ~LogRecordBase() = default;

    int64_t time = 0;  // ms UTC
    // Minutes, while time is in milliseconds: an offset of 180 is 10,800,000 ms.
    int32_t utcOffset = 0;  // standard offset, minutes
    uint64_t id = 0;
    // Track is merely the default; a derived record that doesn't set its own type is labelled as a
    // track.
    LogRecordType type = LogRecordType::Track;
};

// Plain record: no type field.
struct LogRecordTrack
{
    int64_t time = 0;
    int32_t utcOffset = 0;
    uint64_t id = 0;
    // Empty means not recorded, which keeps 0 usable as a real latitude, speed or depth.
    std::optional<double> lat;
    std::optional<double> lon;
    std::optional<int32_t> modeIndicator;
    std::optional<double> hdop;
    std::optional<double> cog;
    std::optional<double> sog;  // m/s
    std::optional<double> stw;  // m/s
    std::optional<double> hdg;
    std::optional<int32_t> bladeRotation;
    std::optional<int32_t> bladeReversal;
    std::optional<double> rot;
    std::optional<double> depth;
    std::optional<double> rms;  // m
};

// A new mark holds zeros; the writer puts 99999 where it has no position or HDOP.
struct LogRecordOperationalMark : LogRecordBase
{
    // A derived class can't name an inherited member in its initialiser list, so the type is
    // assigned in the body.
    LogRecordOperationalMark() { type = LogRecordType::EventMarks; }

    double lat = 0;  // 99999 = none
    double lon = 0;
    // The marker is the character '0', code 48, and not the number 0 that a new mark starts with.
    int32_t modeIndicator = 0;  // '0' none
    double hdop = 0;  // 99999 = none
    double cog = 0;
    // NaN compares unequal even to itself, so test it with std::isnan.
    double sog = 0;  // m/s; NaN unknown
    std::optional<double> hdt;
    std::optional<int32_t> rotation;
    std::optional<int32_t> wingRot;
    std::optional<int32_t> circulation;
    std::optional<double> depth;
    uint32_t number = 0;
    std::optional<std::string> name;
    std::optional<std::string> description;
    std::optional<std::string> screenshotPath;
};

struct LogRecordAlarm : LogRecordBase
{
    LogRecordAlarm() { type = LogRecordType::Alarms; }

    // Lies outside the range of latitudes and longitudes, so unlike 0 it can't be mistaken for a
    // position.
    double lat = -999;  // -999 = none
    double lon = -999;
    uint16_t alertId = 0;
    char category = 'A';
    // Letters, unlike the numeric AlertPriority, so a conversion is needed between the two.
    char priority = 'W';  // 'E', 'A', 'W', 'C'
    char state = 'N';  // 'V', 'S', 'A', 'O', 'U', 'N'
    std::string secondText;
    std::string description;
};

struct LogRecordEnc : LogRecordBase
{
    LogRecordEnc() { type = LogRecordType::Enc; }

    double lat = 0;  // the cell's north-east corner
    double lon = 0;
    std::string cellName;
    // Seconds, while the inherited time is in milliseconds. Widen to 64 bits before multiplying by
    // 1000: 1,700,000,000 s would overflow 32 bits.
    uint32_t issueDate = 0;  // s
    uint16_t updateNumber = 0;
    uint32_t updateDate = 0;  // s; 0 none
    uint32_t editionNumber = 0;
};

struct LogRecordEncInstall : LogRecordBase
{
    LogRecordEncInstall() { type = LogRecordType::EncInstall; }

    int32_t action = 0;  // 0 install, 1 delete, 5 certificate install, 6 certificate delete, 7 update rejected
    std::string text;  // compact JSON {"results": [lines]}
};

struct PositionLine
{
    std::string sensorName;
    int64_t time = 0;  // ms
    // Holds a character code, so '0' is stored as 48 and a test against the number 0 would fail.
    int32_t type = '0';  // 'A' bearing and distance, 'B' bearing, 'D' distance, '0' none
    // This is std::numeric_limits<double>::min(), a tiny positive number. Compare for equality
    // with it; a test for zero or below misses it, and 0 remains a valid bearing.
    double bearing = 2.2250738585072014e-308;
    double distance = 2.2250738585072014e-308;  // NM; the smallest double = not given
    std::string enc;
    std::string mark;
    double markLat = 0;
    double markLon = 0;
};

struct LogRecordManualObservation : LogRecordBase
{
    LogRecordManualObservation() { type = LogRecordType::ManualObservations; }

    double lat = 0;
    double lon = 0;
    std::optional<int32_t> modeIndicator;
    std::optional<double> hdop;
    std::optional<double> cog;
    std::optional<double> sog;
    std::optional<double> hdg;
    std::optional<double> stw;
    std::string enc;
    std::vector<PositionLine> lops;
    double observedLat = 2.2250738585072014e-308;  // the smallest double = not set
    double observedLon = 2.2250738585072014e-308;
    double misclosureDistance = 2.2250738585072014e-308;  // NM
    double misclosureBearing = 2.2250738585072014e-308;  // degrees
    bool applied = false;
};

struct LogRecordRawSensorData : LogRecordBase
{
    LogRecordRawSensorData() { type = LogRecordType::RawSensorData; }

    std::string sensorId;
    std::string sensorName;
    uint64_t sensorPriority = 0;
    bool sensorActive = false;
    int32_t dataType = 0;
    std::string content;
};

// Each field is present only when the record carries it.
struct LogRecordSettings : LogRecordBase
{
    // Presence and value are separate questions throughout this structure: for a flag such as
    // sound, `if (record.sound)` asks whether it was recorded, and `*record.sound` whether it was
    // on.
    std::optional<double> currentDraught;
    std::optional<double> draughtByCwl;
    std::optional<double> underKeelAllowance;
    std::optional<double> waterLevelCorrection;
    std::optional<double> safetyContour;
    std::optional<double> safetyDepth;
    std::optional<double> permissibleDistance;
    std::optional<double> hazardDetectionDistance;
    std::optional<int32_t> hazardDetectionTime;
    std::optional<double> targetActivationDistance;
    std::optional<std::vector<std::string>> excludedDisplayGroups;
    std::optional<std::vector<std::string>> addedDisplayGroups;
    std::optional<int32_t> scale;
    std::optional<uint16_t> orientation;
    std::optional<bool> trueMotion;
    std::optional<std::string> activatedRoute;
    std::optional<int16_t> palette;
    std::optional<bool> sound;
    std::optional<bool> radarImage;
    std::optional<bool> ais;
    std::optional<bool> conditionalTime;
    std::optional<uint16_t> riverMode;
    std::optional<bool> scaminEnabled;
    std::optional<double> ccrpToBow;
    std::optional<double> ccrpToStern;
    std::optional<double> ccrpToPort;
    std::optional<double> ccrpToStarboard;
    std::optional<double> gps1Along;
    std::optional<double> gps1Across;
    std::optional<double> gps2Along;
    std::optional<double> gps2Across;
    std::optional<double> radar1Along;
    std::optional<double> radar1Across;
    std::optional<double> radar2Along;
    std::optional<double> radar2Across;
    std::optional<double> transducerAlong;
    std::optional<double> transducerAcross;
    std::optional<double> transducerOffset;
    std::optional<double> verticalDimension;
    std::optional<char> rmsInputMode;
    std::optional<char> catzocInputMode;
    std::optional<double> catzoc;
};

// Adds no fields and doesn't set the type, which stays Track until whoever fills the record
// assigns it.
struct LogRecordSettingsAll : LogRecordSettings
{
};

struct LogRecordSettingsActual : LogRecordSettings
{
    LogRecordSettingsActual() { type = LogRecordType::SettingsActual; }
};

struct LogRecordSettingsChanged : LogRecordSettings
{
    LogRecordSettingsChanged() { type = LogRecordType::SettingsChanged; }
};

// Plain record.
struct LogRecordAisTextMessage
{
    std::string id;
    uint64_t time = 0;  // ms
    int32_t reserved1 = 0;
    uint32_t type = 0;
    uint64_t sourceMmsi = 0;
    std::string sourceName;
    uint64_t destinationMmsi = 0;
    std::string destinationName;
    std::string text;
    int32_t reserved2 = 0;
    // Empty is distinct from a status of 0.
    std::optional<uint32_t> status;
    bool sent = false;
    bool pinned = false;
    bool read = false;
};

struct ExportHeader
{
    std::string shipName;
    std::string reservedText;
    uint32_t reservedNumber = 0;
    uint32_t imo = 0;
    uint32_t mmsi = 0;
    std::string callSign;
    std::string applicationName;
    std::string serialNumber;
    std::string applicationVersion;
};

struct ExportCriteria
{
    // Takes the number of a LogRecordType through a cast, for example 11 for manual observations.
    int32_t type = 0;  // LogRecordType
    // Unsigned, while record times are signed; a negative time converted to this type becomes a
    // huge value.
    uint64_t from = 0;  // ms
    uint64_t to = 0;
};

enum class ExportFormat : int {
    TextFile = 0,
    Database = 1,
};

// Unscoped, so its values convert to the int that exportRecords writes through its status pointer
// without a cast.
enum ExportError : int {
    ExportOk = 0,
    ExportBadDirectory = 1,
    ExportNoPermission = 2,
    ExportNoSpace = 3,
    ExportSqlError = 4,
    ExportFileSystemError = 5,
};

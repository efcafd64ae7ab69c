/*
 * Describes the record types as lists of columns and derives the SQL and the value conversions
 * from them. Each column pairs a name and SQL type with two closures that read and write one
 * member through the toVariant and fromVariant overloads, so the conversion is picked at compile
 * time from the member's type. The table functions build their lists once and hand out references
 * to them. A separate array indexed by kind number serves callers that know a record only by its
 * kind, and schema walks that array to produce the statements for the whole database.
 */
#include "logbook/LogbookTables.h"

#include <cmath>
#include <type_traits>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>

namespace sim::logbook {

namespace {

// Picks the declared type from the C++ type. The integral branch also takes bool, and whatever is
// neither floating nor integral, such as strings and the lists kept as JSON, becomes TEXT.
template<class T> const char* sqlTypeOf()
{
    if constexpr (std::is_floating_point_v<T>)
        return "REAL";
    else if constexpr (std::is_integral_v<T>)
        return "INTEGER";
    else
        return "TEXT";
}

// M is deduced apart from R because &R::id has the type of the class that declares the member,
// which may be a base of R. The closures capture the member pointer by value, so a column depends
// on no particular record.
template<class R, class M, class T> Column<R> field(const char* name, T M::*member)
{
    return {name, sqlTypeOf<T>(), [member](const R& r) { return toVariant(r.*member); },
            [member](R& r, const QVariant& v) { fromVariant(v, r.*member); }};
}

// Overload resolution prefers this form for an optional member, as it is the more specialized one.
// The SQL type comes from the inner T, so an optional double is still REAL. An optional that holds
// NaN also ends up as NULL and therefore reads back as empty.
template<class R, class M, class T> Column<R> field(const char* name, std::optional<T> M::*member)
{
    return {name, sqlTypeOf<T>(),
            [member](const R& r) { return (r.*member).has_value() ? toVariant(*(r.*member)) : QVariant(); },
            [member](R& r, const QVariant& v) {
                // NULL has to be caught before the conversion: fromVariant would turn it into a
                // real value, such as 0 for an integer, and "absent" would be lost.
                if (v.isNull()) {
                    (r.*member).reset();
                    return;
                }
                T value{};
                fromVariant(v, value);
                r.*member = std::move(value);
            }};
}

// The same column with a declared type of its own (a key, a constraint).
template<class R> Column<R> typed(Column<R> column, const char* sqlType)
{
    // Only the declaration changes; the get and set closures stay those that field made for the
    // member.
    column.sqlType = sqlType;
    return column;
}

// id, time and utc_offset: the fields every record has, by name.
template<class R> std::vector<Column<R>> base(std::vector<Column<R>> rest)
{
    // R has to be named at the call, because it cannot be deduced from a braced list. In SQLite an
    // INTEGER PRIMARY KEY column is the row id itself, so a row inserted with a NULL id is given
    // one.
    std::vector<Column<R>> columns = {
        typed(field<R>("id", &R::id), "INTEGER PRIMARY KEY"),
        typed(field<R>("time", &R::time), "INTEGER NOT NULL"),
        typed(field<R>("utc_offset", &R::utcOffset), "INTEGER NOT NULL"),
    };
    // The record's own columns go after the three common ones, which keeps the order that
    // Table::columns promises.
    columns.insert(columns.end(), rest.begin(), rest.end());
    return columns;
}

// Builds the layout afresh for each call, with only the table name differing. The name is kept as
// a bare pointer, so pass a string literal or something else that outlives the table.
Table<LogRecordSettings> settingsTable(const char* name)
{
    using S = LogRecordSettings;
    return {name, base<S>({
                      field<S>("current_draught", &S::currentDraught),
                      field<S>("draught_by_cwl", &S::draughtByCwl),
                      field<S>("under_keel_allowance", &S::underKeelAllowance),
                      field<S>("water_level_correction", &S::waterLevelCorrection),
                      field<S>("safety_contour", &S::safetyContour),
                      field<S>("safety_depth", &S::safetyDepth),
                      field<S>("permissible_distance", &S::permissibleDistance),
                      field<S>("hazard_detection_distance", &S::hazardDetectionDistance),
                      field<S>("hazard_detection_time", &S::hazardDetectionTime),
                      field<S>("target_activation_distance", &S::targetActivationDistance),
                      field<S>("excluded_display_groups", &S::excludedDisplayGroups),
                      field<S>("added_display_groups", &S::addedDisplayGroups),
                      field<S>("scale", &S::scale),
                      field<S>("orientation", &S::orientation),
                      field<S>("true_motion", &S::trueMotion),
                      field<S>("activated_route", &S::activatedRoute),
                      field<S>("palette", &S::palette),
                      field<S>("sound", &S::sound),
                      field<S>("radar_image", &S::radarImage),
                      field<S>("ais", &S::ais),
                      field<S>("conditional_time", &S::conditionalTime),
                      field<S>("river_mode", &S::riverMode),
                      field<S>("scamin_enabled", &S::scaminEnabled),
                      field<S>("ccrp_to_bow", &S::ccrpToBow),
                      field<S>("ccrp_to_stern", &S::ccrpToStern),
                      field<S>("ccrp_to_port", &S::ccrpToPort),
                      field<S>("ccrp_to_starboard", &S::ccrpToStarboard),
                      field<S>("gps1_along", &S::gps1Along),
                      field<S>("gps1_across", &S::gps1Across),
                      field<S>("gps2_along", &S::gps2Along),
                      field<S>("gps2_across", &S::gps2Across),
                      field<S>("radar1_along", &S::radar1Along),
                      field<S>("radar1_across", &S::radar1Across),
                      field<S>("radar2_along", &S::radar2Along),
                      field<S>("radar2_across", &S::radar2Across),
                      field<S>("transducer_along", &S::transducerAlong),
                      field<S>("transducer_across", &S::transducerAcross),
                      field<S>("transducer_offset", &S::transducerOffset),
                      field<S>("vertical_dimension", &S::verticalDimension),
                      field<S>("rms_input_mode", &S::rmsInputMode),
                      field<S>("catzoc_input_mode", &S::catzocInputMode),
                      field<S>("catzoc", &S::catzoc),
                  })};
}

// One row of the kind lookup. Tables of different record types have unrelated C++ types, so the
// row keeps a plain function pointer with a common signature instead of the table itself.
struct KindName
{
    int kind;
    const char* table;
    const char* exportName;
    std::vector<QString> (*ddl)(const QString& schema);
};

// Takes the table function as a template argument, so each instantiation is an ordinary function
// whose address fits KindName::ddl. The table is built only when that function runs, not while
// kKinds is being initialized.
template<auto table> std::vector<QString> ddlOf(const QString& schema)
{
    return table().ddl(schema);
}

// The numbers have gaps (6, 7 and 10 are not here), so look a kind up by its number and never by
// array index. The table name repeats the one given to the Table object, and the two must stay
// equal: the DDL uses the Table's name, while tableOfKind returns this one. The export name may
// differ, as for kind 12, kept in raw_sensor_data and exported as sentences.
const KindName kKinds[] = {
    {1, "track", "track", ddlOf<trackTable>},
    {2, "alarms", "alerts", ddlOf<alarmTable>},
    {3, "marks", "events", ddlOf<markTable>},
    {4, "settings_actual", "settings", ddlOf<settingsActualTable>},
    {5, "settings_changed", "settings_changed", ddlOf<settingsChangedTable>},
    {8, "enc", "enc", ddlOf<encTable>},
    {9, "enc_install", "enc_install", ddlOf<encInstallTable>},
    {11, "observations", "observations", ddlOf<observationTable>},
    {12, "raw_sensor_data", "sentences", ddlOf<rawSensorDataTable>},
};

// Returns a pointer into the static array, valid for the whole run, or null for an unlisted kind.
// The three OfKind functions turn that null into an empty result.
const KindName* kindName(int kind)
{
    for (const auto& k : kKinds) {
        if (k.kind == kind)
            return &k;
    }
    return nullptr;
}

}  // namespace

// Returns two statements that must run in this order, since the index needs its table. Schema,
// table and column names go in unquoted, so each has to be a plain SQL identifier.
template<class R> std::vector<QString> Table<R>::ddl(const QString& schema) const
{
    QStringList defs;
    for (const auto& c : columns)
        defs << QStringLiteral("%1 %2").arg(QLatin1String(c.name), QLatin1String(c.sqlType));
    const QString table = QLatin1String(name);
    // SQLite wants the schema on the index name and a bare table name after ON. For enc in main
    // the second statement is "CREATE INDEX main.enc_time ON enc (time)".
    return {QStringLiteral("CREATE TABLE %1.%2 (%3)").arg(schema, table, defs.join(QStringLiteral(", "))),
            QStringLiteral("CREATE INDEX %1.%2_time ON %2 (time)").arg(schema, table)};
}

// Follows the order of columns, so the value at position i of a row selected with this list
// belongs to columns[i].set.
template<class R> QString Table<R>::columnList() const
{
    QStringList names;
    for (const auto& c : columns)
        names << QLatin1String(c.name);
    return names.join(QStringLiteral(", "));
}

// The function-local static is built on the first call, in a thread-safe way, and the reference
// stays good until the program ends. The other table functions work alike.
const Table<LogRecordTrack>& trackTable()
{
    using R = LogRecordTrack;
    // The list decides what is stored: a member added to the record is neither written nor read
    // through this table until it has a line here. The order of the lines is the order of the
    // columns in the database.
    static const Table<R> table{"track", base<R>({
                                             field<R>("lat", &R::lat),
                                             field<R>("lon", &R::lon),
                                             field<R>("mode_indicator", &R::modeIndicator),
                                             field<R>("hdop", &R::hdop),
                                             field<R>("cog", &R::cog),
                                             field<R>("sog", &R::sog),
                                             field<R>("stw", &R::stw),
                                             field<R>("hdg", &R::hdg),
                                             field<R>("blade_rotation", &R::bladeRotation),
                                             field<R>("blade_reversal", &R::bladeReversal),
                                             field<R>("rot", &R::rot),
                                             field<R>("depth", &R::depth),
                                             field<R>("rms", &R::rms),
                                         })};
    return table;
}

const Table<LogRecordAlarm>& alarmTable()
{
    using R = LogRecordAlarm;
    static const Table<R> table{"alarms", base<R>({
                                              field<R>("lat", &R::lat),
                                              field<R>("lon", &R::lon),
                                              field<R>("alert_id", &R::alertId),
                                              field<R>("category", &R::category),
                                              field<R>("priority", &R::priority),
                                              field<R>("state", &R::state),
                                              field<R>("second_text", &R::secondText),
                                              field<R>("description", &R::description),
                                          })};
    return table;
}

const Table<LogRecordOperationalMark>& markTable()
{
    using R = LogRecordOperationalMark;
    // The number is the one field here with constraints of its own: SQLite refuses a second mark
    // with a number already in the table, as well as a mark without one.
    static const Table<R> table{"marks", base<R>({
                                             field<R>("lat", &R::lat),
                                             field<R>("lon", &R::lon),
                                             field<R>("mode_indicator", &R::modeIndicator),
                                             field<R>("hdop", &R::hdop),
                                             field<R>("cog", &R::cog),
                                             field<R>("sog", &R::sog),
                                             field<R>("hdt", &R::hdt),
                                             field<R>("rotation", &R::rotation),
                                             field<R>("wing_rot", &R::wingRot),
                                             field<R>("circulation", &R::circulation),
                                             field<R>("depth", &R::depth),
                                             typed(field<R>("number", &R::number), "INTEGER NOT NULL UNIQUE"),
                                             field<R>("name", &R::name),
                                             field<R>("description", &R::description),
                                             field<R>("screenshot_path", &R::screenshotPath),
                                         })};
    return table;
}

const Table<LogRecordSettings>& settingsActualTable()
{
    // The static must be separate from the one in settingsChangedTable, as each Table carries its
    // own name. A column added in settingsTable reaches both.
    static const Table<LogRecordSettings> table = settingsTable("settings_actual");
    return table;
}

const Table<LogRecordSettings>& settingsChangedTable()
{
    static const Table<LogRecordSettings> table = settingsTable("settings_changed");
    return table;
}

const Table<LogRecordEnc>& encTable()
{
    using R = LogRecordEnc;
    static const Table<R> table{"enc", base<R>({
                                           field<R>("lat", &R::lat),
                                           field<R>("lon", &R::lon),
                                           field<R>("cell_name", &R::cellName),
                                           field<R>("issue_date", &R::issueDate),
                                           field<R>("update_number", &R::updateNumber),
                                           field<R>("update_date", &R::updateDate),
                                           field<R>("edition_number", &R::editionNumber),
                                       })};
    return table;
}

const Table<LogRecordEncInstall>& encInstallTable()
{
    using R = LogRecordEncInstall;
    static const Table<R> table{"enc_install", base<R>({
                                                   field<R>("action", &R::action),
                                                   field<R>("text", &R::text),
                                               })};
    return table;
}

const Table<LogRecordManualObservation>& observationTable()
{
    using R = LogRecordManualObservation;
    static const Table<R> table{"observations", base<R>({
                                                    field<R>("lat", &R::lat),
                                                    field<R>("lon", &R::lon),
                                                    field<R>("mode_indicator", &R::modeIndicator),
                                                    field<R>("hdop", &R::hdop),
                                                    field<R>("cog", &R::cog),
                                                    field<R>("sog", &R::sog),
                                                    field<R>("hdg", &R::hdg),
                                                    field<R>("stw", &R::stw),
                                                    field<R>("enc", &R::enc),
                                                    field<R>("lops", &R::lops),
                                                    field<R>("observed_lat", &R::observedLat),
                                                    field<R>("observed_lon", &R::observedLon),
                                                    field<R>("misclosure_distance", &R::misclosureDistance),
                                                    field<R>("misclosure_bearing", &R::misclosureBearing),
                                                    field<R>("applied", &R::applied),
                                                })};
    return table;
}

const Table<LogRecordRawSensorData>& rawSensorDataTable()
{
    using R = LogRecordRawSensorData;
    // The sensor columns hold a copy of the configuration made when the sentence was recorded (see
    // LogbookRecorder::take), so a later change of name or priority does not alter old rows.
    static const Table<R> table{"raw_sensor_data", base<R>({
                                                       field<R>("sensor_id", &R::sensorId),
                                                       field<R>("sensor_name", &R::sensorName),
                                                       field<R>("sensor_priority", &R::sensorPriority),
                                                       field<R>("sensor_active", &R::sensorActive),
                                                       field<R>("data_type", &R::dataType),
                                                       field<R>("content", &R::content),
                                                   })};
    return table;
}

// An unlisted kind gives an empty string, so check the result before building SQL from it.
QString tableOfKind(int kind)
{
    const KindName* k = kindName(kind);
    return k ? QLatin1String(k->table) : QString();
}

QString exportNameOfKind(int kind)
{
    const KindName* k = kindName(kind);
    return k ? QLatin1String(k->exportName) : QString();
}

// Calls through the stored pointer, which leads by way of ddlOf to the typed table's own ddl.
std::vector<QString> ddlOfKind(int kind, const QString& schemaName)
{
    const KindName* k = kindName(kind);
    return k ? k->ddl(schemaName) : std::vector<QString>();
}

// Joins the statements in the order of kKinds, each table directly followed by its index: nine
// kinds with two statements each make 18.
std::vector<QString> schema(const QString& schemaName)
{
    std::vector<QString> all;
    for (const auto& k : kKinds) {
        const std::vector<QString> statements = k.ddl(schemaName);
        all.insert(all.end(), statements.begin(), statements.end());
    }
    return all;
}

// A QVariant built from a type alone is null but still typed as double, so isNull() is true for
// it. The double overload of fromVariant turns that back into NaN, while an infinity is passed on
// as a number.
QVariant toVariant(double value)
{
    return std::isnan(value) ? QVariant(QVariant::Double) : QVariant(value);
}

// The bytes are read as UTF-8, so text in another encoding does not come back unchanged.
QVariant toVariant(const std::string& value)
{
    return QString::fromStdString(value);
}

// Order and duplicates are kept: the items A and B become ["A","B"]. An empty list becomes [],
// which is text and not NULL.
QVariant toVariant(const std::vector<std::string>& value)
{
    QJsonArray array;
    for (const auto& item : value)
        array.append(QString::fromStdString(item));
    return QString::fromUtf8(QJsonDocument(array).toJson(QJsonDocument::Compact));
}

namespace {

// JSON has no NaN or infinity; the "not given" value is an ordinary tiny number.
QJsonValue jsonNumber(double value)
{
    // The default QJsonValue is JSON null. number() reads it back as NaN, so an infinity written
    // here also returns as NaN.
    return std::isfinite(value) ? QJsonValue(value) : QJsonValue();
}

// A missing key arrives as an undefined value, which is no double either, and gives NaN just like
// null.
double number(const QJsonValue& value)
{
    return value.isDouble() ? value.toDouble() : std::nan("");
}

}  // namespace

QVariant toVariant(const std::vector<PositionLine>& value)
{
    QJsonArray array;
    for (const auto& line : value) {
        // The keys are the stored format: the matching fromVariant looks up the same strings, so a
        // renamed key would make existing rows lose that value.
        array.append(QJsonObject{
            {"sensor_name", QString::fromStdString(line.sensorName)},
            {"time", static_cast<qint64>(line.time)},
            {"type", line.type},
            {"bearing", jsonNumber(line.bearing)},
            {"distance", jsonNumber(line.distance)},
            {"enc", QString::fromStdString(line.enc)},
            {"mark", QString::fromStdString(line.mark)},
            {"mark_lat", jsonNumber(line.markLat)},
            {"mark_lon", jsonNumber(line.markLon)},
        });
    }
    return QString::fromUtf8(QJsonDocument(array).toJson(QJsonDocument::Compact));
}

void fromVariant(const QVariant& v, double& value)
{
    value = v.isNull() ? std::nan("") : v.toDouble();
}

// NULL comes back as an empty string, so a plain string member cannot tell the two apart; an
// optional one can, because field handles NULL before calling this.
void fromVariant(const QVariant& v, std::string& value)
{
    value = v.toString().toStdString();
}

// Chosen over the template, as a non-template match wins. Any nonzero integer counts as true, and
// NULL gives false.
void fromVariant(const QVariant& v, bool& value)
{
    value = v.toLongLong() != 0;
}

void fromVariant(const QVariant& v, std::vector<std::string>& value)
{
    // Clearing first keeps items already in a reused record from mixing with the new ones. Text
    // that is not a JSON array parses to an empty list, so the result is then empty rather than an
    // error.
    value.clear();
    for (const QJsonValue& item : QJsonDocument::fromJson(v.toString().toUtf8()).array())
        value.push_back(item.toString().toStdString());
}

void fromVariant(const QVariant& v, std::vector<PositionLine>& value)
{
    value.clear();
    for (const QJsonValue& item : QJsonDocument::fromJson(v.toString().toUtf8()).array()) {
        // An item that is not an object becomes an empty one and still adds a line, with empty
        // strings, zero for time and type, and NaN for the four measured numbers.
        const QJsonObject o = item.toObject();
        PositionLine line;
        line.sensorName = o.value("sensor_name").toString().toStdString();
        // The time passes through a double, which is exact for whole numbers up to 2^53, about
        // 9.0e15; beyond that the low digits may be rounded.
        line.time = static_cast<int64_t>(o.value("time").toDouble());
        line.type = o.value("type").toInt();
        line.bearing = number(o.value("bearing"));
        line.distance = number(o.value("distance"));
        line.enc = o.value("enc").toString().toStdString();
        line.mark = o.value("mark").toString().toStdString();
        line.markLat = number(o.value("mark_lat"));
        line.markLon = number(o.value("mark_lon"));
        value.push_back(std::move(line));
    }
}

// ddl and columnList are defined in this source file and not in the header, so other source files
// can link only to the instantiations listed here. A new record type needs its own line, placed
// after those definitions. LogRecordSettings appears once although two tables use it, since both
// are the same C++ type.
template struct Table<LogRecordTrack>;
template struct Table<LogRecordAlarm>;
template struct Table<LogRecordOperationalMark>;
template struct Table<LogRecordSettings>;
template struct Table<LogRecordEnc>;
template struct Table<LogRecordEncInstall>;
template struct Table<LogRecordManualObservation>;
template struct Table<LogRecordRawSensorData>;

}  // namespace sim::logbook

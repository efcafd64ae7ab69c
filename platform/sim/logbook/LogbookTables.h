#pragma once
// How each logbook record kind lies in its SQLite table: one column per field, an absent
// optional as NULL, lists as JSON text. Every table starts with id, time and utc_offset.
#include <functional>
#include <string>
#include <vector>

#include <QString>
#include <QVariant>

#include "korvel/logbook/LogRecords.h"

namespace sim::logbook {

template<class R> struct Column
{
    const char* name;
    const char* sqlType;  // "INTEGER", "REAL" or "TEXT"
    std::function<QVariant(const R&)> get;
    std::function<void(R&, const QVariant&)> set;
};

template<class R> struct Table
{
    const char* name;
    std::vector<Column<R>> columns;  // id, time and utc_offset first

    // "CREATE TABLE" with the time index, in the given schema ("main", or an attached one).
    std::vector<QString> ddl(const QString& schema) const;
    // Column names joined by ", ".
    QString columnList() const;
};

const Table<LogRecordTrack>& trackTable();
const Table<LogRecordAlarm>& alarmTable();
const Table<LogRecordOperationalMark>& markTable();
// Kinds 4 and 5 share one layout in two tables.
const Table<LogRecordSettings>& settingsActualTable();
const Table<LogRecordSettings>& settingsChangedTable();
const Table<LogRecordEnc>& encTable();
const Table<LogRecordEncInstall>& encInstallTable();
const Table<LogRecordManualObservation>& observationTable();
const Table<LogRecordRawSensorData>& rawSensorDataTable();

// The table that keeps a record kind (LogRecordType); empty for a kind the logbook has none of.
QString tableOfKind(int kind);
// The name a kind's exported file starts with: its export keyword, or the table's name.
QString exportNameOfKind(int kind);
// The statements of a kind's table in the given schema; none for a kind the logbook has none of.
std::vector<QString> ddlOfKind(int kind, const QString& schemaName);
// Every table's statements, in the given schema.
std::vector<QString> schema(const QString& schemaName);

// Plain 64-bit values keep their bit pattern; NaN is kept as NULL.
QVariant toVariant(double value);
QVariant toVariant(const std::string& value);
QVariant toVariant(const std::vector<std::string>& value);
QVariant toVariant(const std::vector<PositionLine>& value);
template<class T> QVariant toVariant(T value)
{
    return QVariant(static_cast<qlonglong>(value));
}

void fromVariant(const QVariant& v, double& value);
void fromVariant(const QVariant& v, std::string& value);
void fromVariant(const QVariant& v, std::vector<std::string>& value);
void fromVariant(const QVariant& v, std::vector<PositionLine>& value);
void fromVariant(const QVariant& v, bool& value);
template<class T> void fromVariant(const QVariant& v, T& value)
{
    value = static_cast<T>(v.toLongLong());
}

}  // namespace sim::logbook

/*
 * Turns the raw sensor records of the logbook into table rows and remembers which columns the
 * officer wants to see. A refresh hands a query to a worker, and the list it finds is swapped in
 * on the GUI thread by the base table. From then on data() copies one record at a time and formats
 * it for the role asked for. The column switches live apart from the rows: they are set at
 * construction, and a change is announced first and then stored in the common data.
 */
#include "logbook/SentencesModel.h"

#include "core/Log.h"
#include "logbook/LogbookTexts.h"

namespace korvel::ecs::gui {

namespace {

using settings::CommonData;

// The position in this array is the data type number of the record, so entries must keep their
// order and new ones go at the end: 0 gives "GNSS Lat/Lon", 10 gives "Echo Depth". The macro only
// marks the texts for translation; dataTypeText() translates them when called.
const char* const kDataTypes[] = {
    QT_TRANSLATE_NOOP("SentencesModel", "GNSS Lat/Lon"),
    QT_TRANSLATE_NOOP("SentencesModel", "GNSS Datetime"),
    QT_TRANSLATE_NOOP("SentencesModel", "GNSS Datum"),
    QT_TRANSLATE_NOOP("SentencesModel", "GNSS COG/SOG"),
    QT_TRANSLATE_NOOP("SentencesModel", "GNSS HDOP"),
    QT_TRANSLATE_NOOP("SentencesModel", "GNSS Deviation"),
    QT_TRANSLATE_NOOP("SentencesModel", "GNSS Magnetic variation"),
    QT_TRANSLATE_NOOP("SentencesModel", "Compass Heading"),
    QT_TRANSLATE_NOOP("SentencesModel", "AIS ownship data"),
    QT_TRANSLATE_NOOP("SentencesModel", "AIS target data"),
    QT_TRANSLATE_NOOP("SentencesModel", "Echo Depth"),
    QT_TRANSLATE_NOOP("SentencesModel", "N/D"),
    QT_TRANSLATE_NOOP("SentencesModel", "Echo water temperature"),
    QT_TRANSLATE_NOOP("SentencesModel", "ARPA RSD"),
    QT_TRANSLATE_NOOP("SentencesModel", "ARPA TTM"),
    QT_TRANSLATE_NOOP("SentencesModel", "ARPA TTD"),
    QT_TRANSLATE_NOOP("SentencesModel", "ARPA TLB"),
    QT_TRANSLATE_NOOP("SentencesModel", "ARPA TLL"),
    QT_TRANSLATE_NOOP("SentencesModel", "BAM HBT"),
    QT_TRANSLATE_NOOP("SentencesModel", "BAM ACN"),
    QT_TRANSLATE_NOOP("SentencesModel", "STW"),
    QT_TRANSLATE_NOOP("SentencesModel", "ROT"),
    QT_TRANSLATE_NOOP("SentencesModel", "RRT"),
    QT_TRANSLATE_NOOP("SentencesModel", "Distress info"),
    QT_TRANSLATE_NOOP("SentencesModel", "Distress additional info"),
    QT_TRANSLATE_NOOP("SentencesModel", "USW radio target info"),
    QT_TRANSLATE_NOOP("SentencesModel", "BNWAS Event"),
    QT_TRANSLATE_NOOP("SentencesModel", "AIS text message"),
    QT_TRANSLATE_NOOP("SentencesModel", "AIS text message Ack."),
    QT_TRANSLATE_NOOP("SentencesModel", "NAVTEX message"),
    QT_TRANSLATE_NOOP("SentencesModel", "Anemometer"),
    QT_TRANSLATE_NOOP("SentencesModel", "Navigation status"),
};

// Three switches start on and five off. They do not limit data(), which answers for a role whether
// or not its column is shown.
QVariantMap sentenceColumnDefaults()
{
    return {{"cbUtc", true},        {"cbTimeZone", false},       {"cbSensorId", false},
            {"cbSensorName", true}, {"cbSensorPriority", false}, {"cbSensorActive", false},
            {"cbDatatype", true},   {"cbContent", false}};
}

}  // namespace

SentencesModel::SentencesModel(QObject* parent)
    : RecordTable(parent),
      m_columns(logbookText::columnSwitches(CommonData::LOGBOOK_RAWDATA_COLUMNS_VISIBLE, sentenceColumnDefaults()))
{
}

QString SentencesModel::dataTypeText(int32_t dataType)
{
    // Taken from the array, so a text added there widens the accepted range by itself. With 32
    // entries, 31 is the last number with a text of its own, and 32 or -1 reads "N/D".
    constexpr int32_t known = static_cast<int32_t>(std::size(kDataTypes));
    if (dataType < 0 || dataType >= known)
        return tr("N/D");
    return tr(kDataTypes[dataType]);
}

int SentencesModel::columnCount(const QModelIndex& parent) const
{
    // One column per role. A row has no children, hence zero under a valid parent.
    return parent.isValid() ? 0 : static_cast<int>(roleNames().size());
}

QHash<int, QByteArray> SentencesModel::roleNames() const
{
    return {{DateRole, "dateRole"},
            {IdRole, "idRole"},
            {TimeRole, "timeRole"},
            {TimeZoneRole, "timeZoneRole"},
            {SensorIdRole, "sensorIdRole"},
            {SensorNameRole, "sensorNameRole"},
            {SensorPriorityRole, "sensorPriorityRole"},
            {SensorActiveRole, "sensorActiveRole"},
            {DatatypeRole, "datatypeRole"},
            {ContentRole, "contentRole"}};
}

QVariant SentencesModel::data(const QModelIndex& index, int role) const
{
    // A copy taken under the lock, so the formatting below runs without holding it.
    LogRecordRawSensorData r;
    if (!record(index, r))
        return {};
    switch (role) {
    case DateRole: return logbookText::localTime(r.time, QStringLiteral("dd/MM/yyyy"));
    case IdRole: return QString::number(r.id);
    case TimeRole: return logbookText::localTime(r.time, QStringLiteral("hh:mm:ss"));
    case TimeZoneRole: return logbookText::zone(r.utcOffset);
    case SensorIdRole: return QString::fromStdString(r.sensorId);
    case SensorNameRole: return QString::fromStdString(r.sensorName);
    case SensorPriorityRole: return QString::number(r.sensorPriority);
    case SensorActiveRole: return r.sensorActive ? tr("Primary") : tr("Secondary");
    case DatatypeRole: return dataTypeText(r.dataType);
    case ContentRole: return QString::fromStdString(r.content);
    default: return {};
    }
}

Workers::Work SentencesModel::refreshWork()
{
    // The sentences table says the same whether the logbook is missing or closed.
    return queryWork("External logbook is nullptr", [](ILogBook& book, const Window& window, Rows& rows) {
        // The call demands this output, but the table has no use for it. A failed select is only
        // logged: the query still counts as run, so whatever is in rows replaces the previous
        // list.
        uint64_t unused = 0;
        if (!book.getRawSensorData(window.from, window.to, window.interval, 1, rows, unused))
            LOG_E << "select failed";
    });
}

void SentencesModel::setVisibilityColumn(QString columnName, bool visible)
{
    // The whole map is stored, not just the changed switch. Without common data the choice still
    // holds for as long as this model lives.
    m_columns.insert(columnName, visible);
    emit visibilityColumnsChanged();
    if (CommonData* common = logbookText::commonData())
        common->setCommonData(CommonData::LOGBOOK_RAWDATA_COLUMNS_VISIBLE, m_columns);
}

}  // namespace korvel::ecs::gui

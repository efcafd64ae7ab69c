/*
 * Reads exchange sets from disk and turns their updates into changes of a cell's JSON document. A
 * catalogue gives the list of entries; checkEntryPath judges an entry's form, cellFileOf splits it
 * into cell and number, and readSetFile fetches the bytes, which readUpdate parses into a
 * CellUpdate. That goes to applyUpdate or applyCancellation, which extend the history that
 * prepareBase starts for a base cell. Nothing is kept between calls, and the parsing functions and
 * applyUpdate fill their result only once everything has passed, so a failure leaves the caller's
 * object as it was.
 */
#include "ExchangeSet.h"

#include "ChartData.h"
#include "EngineFiles.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QRegularExpression>
#include <zlib.h>

namespace sim {

namespace {

// Returns false in every case, so a check can store its reason and leave in one statement; why may
// be null when the caller wants no reason.
bool exchangeFail(QString* why, const QString& text)
{
    if (why)
        *why = text;
    return false;
}

// Built once on first use and shared by later calls, as is the pattern below.
const QRegularExpression& componentPattern()
{
    static const QRegularExpression pattern(QStringLiteral("^[A-Za-z0-9_.-]{1,64}$"));
    return pattern;
}

// Capture 1 is the cell name and capture 2 the three-digit number; cellFileOf relies on this
// order.
const QRegularExpression& cellFilePattern()
{
    static const QRegularExpression pattern(QStringLiteral("^([A-Z0-9_]{8})\\.([0-9]{3})$"));
    return pattern;
}

// Numbers of the form: integers from 0.
bool readCount(const QJsonValue& value, int& out)
{
    return readJsonInteger(value, out) && out >= 0;
}

// A date that must be given.
bool readDateMs(const QJsonValue& value, qint64& ms)
{
    // Missing and null are turned away before the parser sees them, so the result does not depend
    // on how readJsonDate treats an absent date.
    return !value.isUndefined() && !value.isNull() && readJsonDate(value, ms);
}

// The name an update record shows: the feature's OBJNAM, else its class.
QString featureName(const QJsonObject& feature)
{
    const QJsonObject properties = feature.value(QLatin1String("properties")).toObject();
    const QString name = properties.value(QLatin1String("OBJNAM")).toString();
    return name.isEmpty() ? properties.value(QLatin1String("class")).toString() : name;
}

// The points of the first part (an area's outer ring without its closing repeat).
QJsonArray featurePoints(const QJsonObject& feature)
{
    const QJsonObject geometry = feature.value(QLatin1String("geometry")).toObject();
    const QString type = geometry.value(QLatin1String("type")).toString();
    QJsonValue coordinates = geometry.value(QLatin1String("coordinates"));
    QJsonArray points;
    // A point's coordinates are one position, not a list, so they are wrapped to give callers the
    // same list of positions as for the other types.
    if (type == QLatin1String("Point")) {
        points.append(coordinates);
        return points;
    }
    // These types nest their positions one level deeper than a line string, and a multipolygon two
    // levels, so the first part is unwrapped before it is read as a list.
    if (type == QLatin1String("MultiLineString") || type == QLatin1String("Polygon"))
        coordinates = coordinates.toArray().first();
    else if (type == QLatin1String("MultiPolygon"))
        coordinates = coordinates.toArray().first().toArray().first();
    points = coordinates.toArray();
    // A ring A, B, C, A becomes A, B, C. A line that ends where it began keeps its last point,
    // because there the repeat is part of its shape.
    if ((type == QLatin1String("Polygon") || type == QLatin1String("MultiPolygon")) && points.size() > 1 &&
        points.first() == points.last())
        points.removeLast();
    return points;
}

// Gives the index of the first feature with this id, or -1. Features without a readable id are
// passed over. The index holds only until the array is next changed.
int findFeature(const QJsonArray& features, int id)
{
    for (int i = 0; i < features.size(); ++i) {
        int featureId = 0;
        if (readJsonInteger(features.at(i).toObject().value(QLatin1String("id")), featureId) && featureId == id)
            return i;
    }
    return -1;
}

// A cell without a history gives an empty array, so callers can append to the result either way.
QJsonArray historyOf(const QJsonObject& cell)
{
    return cell.value(QLatin1String("history")).toArray();
}

}  // namespace

bool hasCatalogue(const QString& directory)
{
    const QFileInfo info(QDir(directory).filePath(QStringLiteral("CATALOG.031")));
    // exists() and isFile() follow a link to its target, so the link itself has to be tested for
    // separately.
    return info.exists() && !info.isSymLink() && info.isFile();
}

QStringList sencCellFiles(const QString& directory)
{
    static const QRegularExpression cellName(QStringLiteral("^[A-Z0-9_]{8}\\.geojson$"));
    QStringList files;
    const QDir dir(directory);
    for (const QFileInfo& info :
         dir.entryInfoList({QStringLiteral("*.geojson")}, QDir::Files | QDir::System, QDir::Name)) {
        // The wildcard only narrows the listing; the pattern decides, asking for exactly eight
        // characters of the cell alphabet before the suffix. Sorting by name makes the order
        // repeatable.
        if (!info.isSymLink() && info.isFile() && cellName.match(info.fileName()).hasMatch())
            files.append(info.fileName());
    }
    return files;
}

bool isSencDirectory(const QString& directory)
{
    const QFileInfo info(directory);
    // The path must come without a trailing slash: for "a/senc/" the file name is empty and the
    // answer is false.
    return info.fileName() == QLatin1String("senc") && info.isDir() && !info.isSymLink() &&
           !sencCellFiles(directory).isEmpty();
}

bool readCatalogue(const QString& setRoot, Catalogue& catalogue, QString* error)
{
    QByteArray bytes;
    QString why;
    // Read through readSetFile, so the catalogue meets the same link, file type and size checks as
    // the cells, with its own smaller limit.
    if (!readSetFile(setRoot, QStringLiteral("CATALOG.031"), bytes, &why, kMaxCatalogueBytes))
        return exchangeFail(error, why);
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &parseError);
    if (parseError.error != QJsonParseError::NoError)
        return exchangeFail(error, QStringLiteral("not JSON: ") + parseError.errorString());
    if (!document.isObject())
        return exchangeFail(error, QStringLiteral("not a JSON object"));
    const QJsonObject object = document.object();
    const QJsonValue files = object.value(QLatin1String("files"));
    if (!files.isArray())
        return exchangeFail(error, QStringLiteral("no file list"));
    // Filled aside and moved out at the end, so an error halfway leaves the caller's catalogue
    // unchanged. Entries are taken as written here; their paths are checked by checkEntryPath, a
    // separate call.
    Catalogue read;
    for (const QJsonValue& file : files.toArray()) {
        if (!file.isString())
            return exchangeFail(error, QStringLiteral("a file entry is not a text"));
        read.files.append(file.toString());
    }
    // An absent kinds keeps the default, but one that is present and not a whole number from 0
    // fails the catalogue.
    if (object.contains(QLatin1String("kinds")) && !readCount(object.value(QLatin1String("kinds")), read.kinds))
        return exchangeFail(error, QStringLiteral("kinds is not a number"));
    // A flag that is missing or not a boolean takes the default given here: not encrypted, and the
    // others true.
    read.encrypted = object.value(QLatin1String("encrypted")).toBool(false);
    read.signatureOk = object.value(QLatin1String("signatureOk")).toBool(true);
    read.crcOk = object.value(QLatin1String("crcOk")).toBool(true);
    read.iho = object.value(QLatin1String("iho")).toBool(true);
    // Without a checksum object the loop does not run and the table stays empty. The sums are only
    // collected here, not compared with the files.
    const QJsonObject crcs = object.value(QLatin1String("crc32")).toObject();
    static const QRegularExpression hex(QStringLiteral("^[0-9A-Fa-f]{8}$"));
    for (auto it = crcs.begin(); it != crcs.end(); ++it) {
        const QString value = it.value().toString();
        // Exactly eight digits always fit in 32 bits, so the conversion below cannot overflow:
        // "0000002A" gives 42. A value that is not a string reads as empty and fails here.
        if (!hex.match(value).hasMatch())
            return exchangeFail(error, QStringLiteral("crc32 of %1 is not eight hex digits").arg(it.key()));
        read.crc32.insert(it.key(), value.toUInt(nullptr, 16));
    }
    catalogue = std::move(read);
    return true;
}

// The checks run from the whole entry to its parts. "DIR/ZZ6SKV01.001" passes; "DIR//ZZ6SKV01.001"
// and a trailing slash both fail on an empty component.
bool checkEntryPath(const QString& entry, QString* why)
{
    if (entry.isEmpty())
        return exchangeFail(why, QStringLiteral("empty file name"));
    if (entry.startsWith('/'))
        return exchangeFail(why, QStringLiteral("absolute path"));
    if (entry.contains('\\'))
        return exchangeFail(why, QStringLiteral("backslash in the path"));
    const QStringList parts = entry.split('/');
    for (const QString& part : parts) {
        if (part.isEmpty())
            return exchangeFail(why, QStringLiteral("empty path component"));
        // Both names consist of characters the component pattern allows, so they need a test of
        // their own.
        if (part == QLatin1String(".") || part == QLatin1String(".."))
            return exchangeFail(why, QStringLiteral("\"%1\" in the path").arg(part));
        if (!componentPattern().match(part).hasMatch())
            return exchangeFail(why,
                                QStringLiteral("path component \"%1\" is not 1 to 64 of A-Z a-z 0-9 _ . -").arg(part));
    }
    // Stricter than the component test: "zz6skv01.001" is a valid component but fails here for its
    // lower case.
    if (!cellFilePattern().match(parts.last()).hasMatch())
        return exchangeFail(why, QStringLiteral("\"%1\" is not a cell file name (NAME.NNN)").arg(parts.last()));
    return true;
}

// "DIR/ZZ6SKV01.001" gives cell ZZ6SKV01 and number 1. An entry that does not match gives an empty
// cell and number 0, which is also a base's number, so the cell name is what tells them apart.
CellFile cellFileOf(const QString& entry)
{
    const auto match = cellFilePattern().match(entry.section('/', -1));
    CellFile file;
    if (match.hasMatch()) {
        file.cell = match.captured(1);
        file.number = match.captured(2).toInt();
    }
    return file;
}

bool readSetFile(const QString& setRoot, const QString& entry, QByteArray& bytes, QString* why, qint64 maxBytes)
{
    QString path = setRoot;
    const QStringList parts = entry.split('/');
    // Walks down from the root one component at a time, since a look at the full path alone would
    // not show a link among the directories on the way.
    for (int i = 0; i < parts.size(); ++i) {
        path += QLatin1Char('/') + parts.at(i);
        const QFileInfo info(path);
        // Tested before existence, because exists() follows the link and would report a dangling
        // one as merely missing.
        if (info.isSymLink())
            return exchangeFail(why, QStringLiteral("%1 is a symbolic link").arg(parts.mid(0, i + 1).join('/')));
        if (!info.exists())
            return exchangeFail(why, QStringLiteral("missing"));
        const bool last = i == parts.size() - 1;
        if (last ? !info.isFile() : !info.isDir())
            return exchangeFail(why, last ? QStringLiteral("not a regular file")
                                          : QStringLiteral("%1 is not a directory").arg(parts.mid(0, i + 1).join('/')));
        if (last && info.size() > maxBytes)
            return exchangeFail(why, QStringLiteral("larger than %1 bytes").arg(maxBytes));
    }
    // Opened as looked at: a pipe put there since is refused, never waited on.
    QString unread;
    // The limit is passed on again because the size seen above may have changed by the time the
    // file is opened.
    if (!readEngineFile(path, bytes, unread, maxBytes))
        return exchangeFail(why, unread);
    return true;
}

quint32 crc32Of(const QByteArray& bytes)
{
    // With a null buffer zlib returns its starting value, 0, which is therefore also the sum of
    // empty input. The nine bytes "123456789" give CBF43926.
    uLong crc = crc32(0L, Z_NULL, 0);
    return static_cast<quint32>(
        crc32(crc, reinterpret_cast<const Bytef*>(bytes.constData()), static_cast<uInt>(bytes.size())));
}

bool readUpdate(const QByteArray& json, CellUpdate& update, QString* why)
{
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(json, &parseError);
    if (parseError.error != QJsonParseError::NoError)
        return exchangeFail(why, QStringLiteral("not JSON: ") + parseError.errorString());
    const QJsonObject object = document.object();
    CellUpdate read;
    read.cell = object.value(QLatin1String("cell")).toString();
    if (!readCount(object.value(QLatin1String("edition")), read.edition) ||
        !readCount(object.value(QLatin1String("update")), read.update))
        return exchangeFail(why, QStringLiteral("an update needs its cell, edition and update number"));
    read.issueDate = object.value(QLatin1String("issueDate"));
    if (!readDateMs(read.issueDate, read.issueDateMs))
        return exchangeFail(why, QStringLiteral("the issue date is not YYYY-MM-DD"));
    read.information = object.value(QLatin1String("information")).toString();
    const QJsonValue records = object.value(QLatin1String("records"));
    // Edition 0 marks a cancellation, which changes no features and so may leave its records out.
    // Any other edition needs the list, even if it is empty.
    if (!records.isArray() && !(read.edition == 0 && records.isUndefined()))
        return exchangeFail(why, QStringLiteral("no record list"));
    read.records = records.toArray();
    update = std::move(read);
    return true;
}

bool applyUpdate(QJsonObject& document, const CellUpdate& update, QString* why)
{
    // The parts are taken out as copies and put back after the last record, which is what keeps
    // the document untouched on failure. Records run in order on the working copy, so a later one
    // can modify a feature that an earlier one inserted. Whether the update belongs to this cell
    // and follows its current number is not examined here; that is the caller's part.
    QJsonObject cell = document.value(QLatin1String("cell")).toObject();
    QJsonArray features = document.value(QLatin1String("features")).toArray();
    QJsonArray notes;
    for (const QJsonValue& value : update.records) {
        const QJsonObject record = value.toObject();
        const QString op = record.value(QLatin1String("op")).toString();
        QJsonObject feature;
        if (op == QLatin1String("INSERT")) {
            feature = record.value(QLatin1String("feature")).toObject();
            int id = 0;
            if (!readJsonInteger(feature.value(QLatin1String("id")), id))
                return exchangeFail(why, QStringLiteral("INSERT without a feature id"));
            // Ids have to stay unique within the cell, since the other operations find their
            // feature by id alone.
            if (findFeature(features, id) >= 0)
                return exchangeFail(why, QStringLiteral("INSERT of feature %1, which the cell has already").arg(id));
            features.append(feature);
        } else if (op == QLatin1String("DELETE") || op == QLatin1String("MODIFY") || op == QLatin1String("MOVE")) {
            int id = 0;
            if (!readJsonInteger(record.value(QLatin1String("id")), id))
                return exchangeFail(why, QStringLiteral("%1 without a feature id").arg(op));
            const int index = findFeature(features, id);
            if (index < 0)
                return exchangeFail(why, QStringLiteral("%1 names feature %2, which the cell lacks").arg(op).arg(id));
            // Taken before the removal below, so that the note of a DELETE can still show the name
            // and points of the feature that is gone.
            feature = features.at(index).toObject();
            if (op == QLatin1String("DELETE")) {
                features.removeAt(index);
            } else if (op == QLatin1String("MODIFY")) {
                const QJsonValue changes = record.value(QLatin1String("properties"));
                if (!changes.isObject())
                    return exchangeFail(why, QStringLiteral("MODIFY of feature %1 without properties").arg(id));
                QJsonObject properties = feature.value(QLatin1String("properties")).toObject();
                const QJsonObject changed = changes.toObject();
                for (auto it = changed.begin(); it != changed.end(); ++it) {
                    // A null value deletes the property; other values add or overwrite it, and
                    // properties not mentioned stay. So {"OBJNAM": null} removes the name, and the
                    // note then shows the class.
                    if (it.value().isNull())
                        properties.remove(it.key());
                    else
                        properties.insert(it.key(), it.value());
                }
                feature.insert(QLatin1String("properties"), properties);
                // JSON values are copies, so the edited feature has to be written back into the
                // array to take effect.
                features.replace(index, feature);
            } else {
                const QJsonValue geometry = record.value(QLatin1String("geometry"));
                if (!geometry.isObject())
                    return exchangeFail(why, QStringLiteral("MOVE of feature %1 without a geometry").arg(id));
                feature.insert(QLatin1String("geometry"), geometry);
                features.replace(index, feature);
            }
        } else {
            return exchangeFail(why, QStringLiteral("unknown record \"%1\"").arg(op));
        }
        // For MODIFY and MOVE the feature is already changed at this point, so the note carries
        // the new name and the new position.
        notes.append(QJsonObject{{QLatin1String("op"), op},
                                 {QLatin1String("name"), featureName(feature)},
                                 {QLatin1String("issueDate"), update.issueDate},
                                 {QLatin1String("geometry"), featurePoints(feature)}});
    }
    cell.insert(QLatin1String("update"), update.update);
    cell.insert(QLatin1String("updateDate"), update.issueDate);
    QJsonArray history = historyOf(cell);
    history.append(QJsonObject{{QLatin1String("edition"), update.edition},
                               {QLatin1String("update"), update.update},
                               {QLatin1String("issueDate"), update.issueDate},
                               {QLatin1String("information"), update.information},
                               {QLatin1String("rejected"), false},
                               {QLatin1String("canceled"), false},
                               {QLatin1String("records"), notes}});
    cell.insert(QLatin1String("history"), history);
    document.insert(QLatin1String("cell"), cell);
    document.insert(QLatin1String("features"), features);
    return true;
}

// The features stay in the document; only the withdrawal date and a history entry with edition 0,
// marked canceled and without records, are added. Unlike applyUpdate it leaves the cell's own
// update number alone.
void applyCancellation(QJsonObject& document, const CellUpdate& update)
{
    QJsonObject cell = document.value(QLatin1String("cell")).toObject();
    cell.insert(QLatin1String("withdrawnDate"), update.issueDate);
    QJsonArray history = historyOf(cell);
    history.append(QJsonObject{{QLatin1String("edition"), 0},
                               {QLatin1String("update"), update.update},
                               {QLatin1String("issueDate"), update.issueDate},
                               {QLatin1String("information"), update.information},
                               {QLatin1String("rejected"), false},
                               {QLatin1String("canceled"), true},
                               {QLatin1String("records"), QJsonArray()}});
    cell.insert(QLatin1String("history"), history);
    document.insert(QLatin1String("cell"), cell);
}

void prepareBase(QJsonObject& document, const QString& dataset)
{
    QJsonObject cell = document.value(QLatin1String("cell")).toObject();
    cell.insert(QLatin1String("dataset"), dataset);
    // Clears a withdrawal date the file may have brought along, so the installed base starts as
    // not withdrawn.
    cell.insert(QLatin1String("withdrawnDate"), QJsonValue::Null);
    // Replaces any history in the file by one entry for the base, with update 0 and the cell's own
    // edition and issue date.
    cell.insert(QLatin1String("history"),
                QJsonArray{QJsonObject{{QLatin1String("edition"), cell.value(QLatin1String("edition"))},
                                       {QLatin1String("update"), 0},
                                       {QLatin1String("issueDate"), cell.value(QLatin1String("issueDate"))},
                                       {QLatin1String("information"), QStringLiteral("New edition")}}});
    document.insert(QLatin1String("cell"), cell);
}

}  // namespace sim

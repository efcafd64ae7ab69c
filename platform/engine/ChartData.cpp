/*
 * Loads chart cells from GeoJSON files and answers questions about them by position. Under the
 * root, "enc_storage" holds one directory per dataset; each file goes through readCell, which
 * checks the cell's header, history and features. A defect refuses that cell alone, and its reason
 * is collected as text. ChartStore orders the cells of its datasets by scale, and FakeCellsInfo
 * takes from it those seen in one view, the most detailed first. The shared store is loaded on
 * first use and dropped when the default root is set.
 */
#include "ChartData.h"
#include "EngineFiles.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <mutex>
#include <set>

#include <GeographicLib/Geodesic.hpp>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPolygonF>
#include <QRegularExpression>

namespace sim {

// Accepts three forms: missing or null gives 0, a number is taken as milliseconds since 1970, and
// text must be an ISO date, read as midnight UTC. "1970-01-02" gives 86400000. Other kinds of
// value have no text, so they fail as invalid dates. On failure ms keeps its old value.
bool readJsonDate(const QJsonValue& value, qint64& ms)
{
    if (value.isUndefined() || value.isNull()) {
        ms = 0;
        return true;
    }
    if (value.isDouble()) {
        // Whole milliseconds that a 64-bit count holds (about ±292 million years).
        const double d = value.toDouble();
        if (d != std::floor(d) || !(std::abs(d) < 9.2e18))
            return false;
        // The limit above lies just under 2^63, about 9.223e18, so this conversion cannot
        // overflow.
        ms = static_cast<qint64>(d);
        return true;
    }
    const QDate date = QDate::fromString(value.toString(), Qt::ISODate);
    if (!date.isValid())
        return false;
    ms = QDateTime(date, QTime(0, 0), Qt::UTC).toMSecsSinceEpoch();
    return true;
}

// JSON numbers arrive as doubles: 5.0 is accepted as 5, while 5.5 and the text "5" are refused.
// The range is symmetric, so -2147483648 is refused as well. On failure out is left alone.
bool readJsonInteger(const QJsonValue& value, int& out)
{
    if (!value.isDouble())
        return false;
    const double d = value.toDouble();
    if (d != std::floor(d) || std::abs(d) > std::numeric_limits<int>::max())
        return false;
    out = static_cast<int>(d);
    return true;
}

namespace {

// S-57 class acronyms and their codes. No entry may have code 0, because classCodeOf gives 0 for
// an unknown acronym and readFeature refuses a feature on it.
const QHash<QString, int>& classCodes()
{
    static const QHash<QString, int> codes = {
        {"LNDARE", 71},  {"COALNE", 30},  {"SLCONS", 122}, {"DEPARE", 42},  {"DEPCNT", 43},  {"SOUNDG", 129},
        {"DRGARE", 46},  {"UNSARE", 154}, {"OBSTRN", 86},  {"UWTROC", 153}, {"WRECKS", 159}, {"BRIDGE", 11},
        {"CBLOHD", 21},  {"PIPOHD", 93},  {"CONVYR", 34},  {"PYLONS", 98},  {"DAMCON", 38},  {"GATCON", 61},
        {"FLODOC", 57},  {"DOCARE", 45},  {"LOKBSN", 79},  {"MORFAC", 84},  {"OILBAR", 89},  {"OFSPLF", 87},
        {"BCNCAR", 5},   {"BCNISD", 6},   {"BCNLAT", 7},   {"BCNSAW", 8},   {"BCNSPP", 9},   {"BOYCAR", 14},
        {"TS_PAD", 161}, {"BOYINB", 15},  {"BOYISD", 16},  {"BOYLAT", 17},  {"BOYSAW", 18},  {"BOYSPP", 19},
        {"LITFLT", 76},  {"LIGHTS", 75},  {"DAYMAR", 39},  {"TOPMAR", 144}, {"RADRFL", 101}, {"RTPBCN", 103},
        {"RETRFL", 113}, {"LNDMRK", 74},  {"BUISGL", 12},  {"CTRPNT", 33},  {"ACHARE", 4},   {"CTNARE", 27},
        {"MIPARE", 83},  {"MARCUL", 82},  {"SPLARE", 120}, {"ISTZNE", 68},  {"RESARE", 112}, {"SUBTLN", 133},
        {"TSEZNE", 150}, {"ICNARE", 67},  {"ICEARE", 66},  {"CTSARE", 25},  {"FSHZNE", 54},  {"DMPGRD", 48},
        {"PIPARE", 92},  {"CBLARE", 20},  {"FERYRT", 53},  {"DWRTCL", 40},  {"CONZNE", 31},  {"EXEZNE", 50},
        {"FAIRWY", 51},  {"SEAARE", 119}, {"RIVERS", 114}, {"LAKARE", 69},  {"CANALS", 23},  {"DISMAR", 44},
        {"M_COVR", 302}, {"M_QUAL", 308},
    };
    return codes;
}

// S-57 attribute types: E/I integer, L list of integers, F number, A/S text.
struct AttributeKind
{
    int code;
    char type;
};

// One table serves three uses: checking a property's type, translating its acronym to a code, and
// listing the known acronyms. An attribute added here gets all of them.
const QHash<QString, AttributeKind>& attributeKinds()
{
// The acronym is the enumerator's name: the code comes from the attribute enum.
#define KIND(acronym, type)                                                                                            \
    {                                                                                                                  \
        QStringLiteral(#acronym),                                                                                      \
        {                                                                                                              \
            acronym, type                                                                                              \
        }                                                                                                              \
    }
    static const QHash<QString, AttributeKind> kinds = {
        KIND(CATDAM, 'E'), KIND(CATICE, 'E'), KIND(CATLAM, 'E'), KIND(CATMOR, 'E'), KIND(CATOBS, 'E'),
        KIND(CATOLB, 'E'), KIND(CATREA, 'L'), KIND(CATWRK, 'E'), KIND(CATZOC, 'E'), KIND(COLOUR, 'L'),
        KIND(DRVAL1, 'F'), KIND(DRVAL2, 'F'), KIND(EXPSOU, 'E'), KIND(HEIGHT, 'F'), KIND(HORCLR, 'F'),
        KIND(INFORM, 'S'), KIND(NATSUR, 'L'), KIND(OBJNAM, 'S'), KIND(PICREP, 'S'), KIND(QUASOU, 'L'),
        KIND(RESTRN, 'L'), KIND(SCAMAX, 'I'), KIND(SCAMIN, 'I'), KIND(TXTDSC, 'S'), KIND(VALDCO, 'F'),
        KIND(VALSOU, 'F'), KIND(VERCLR, 'F'), KIND(VERCCL, 'F'), KIND(VERCOP, 'F'), KIND(WATLEV, 'E'),
        KIND(NINFOM, 'S'), KIND(NOBJNM, 'S'),
    };
#undef KIND
    return kinds;
}

bool fail(QString* error, const QString& why)
{
    if (error)
        *error = why;
    return false;
}

// Converts a JSON value by its kind letter, strictly: a number written as text is refused. Letters
// without a case of their own are handled as text.
bool convertAttribute(char type, const QJsonValue& value, QVariant& out)
{
    int i = 0;
    switch (type) {
    case 'E':
    case 'I':
        if (!readJsonInteger(value, i))
            return false;
        out = i;
        return true;
    case 'F':
        if (!value.isDouble())
            return false;
        out = value.toDouble();
        return true;
    case 'L': {
        QVariantList list;
        // A list attribute may be given as a single number: 3 becomes the list [3], so readers
        // find a list either way.
        if (value.isDouble()) {
            if (!readJsonInteger(value, i))
                return false;
            list.append(i);
        } else if (value.isArray()) {
            for (const QJsonValue& item : value.toArray()) {
                if (!readJsonInteger(item, i))
                    return false;
                list.append(i);
            }
        } else {
            return false;
        }
        out = list;
        return true;
    }
    default:
        if (!value.isString())
            return false;
        out = value.toString();
        return true;
    }
}

bool readPosition(const QJsonValue& value, QPointF& point, double* depth);

// The cell's history: its base edition and the updates applied, each with its records.
bool readHistory(const QJsonValue& value, std::vector<DatasetUpdateInfo>& history)
{
    // A cell may come without a history. Anything else that is not an array makes the cell
    // unreadable.
    if (value.isUndefined() || value.isNull())
        return true;
    if (!value.isArray())
        return false;
    for (const QJsonValue& item : value.toArray()) {
        const QJsonObject h = item.toObject();
        DatasetUpdateInfo info;
        int edition = 0, update = 0;
        qint64 issued = 0;
        // toObject gives an empty object for any other kind of value, hence the isObject test.
        // Negative numbers are refused here because the casts below would turn -1 into 4294967295.
        if (!item.isObject() || !readJsonInteger(h.value("edition"), edition) ||
            !readJsonInteger(h.value("update"), update) || edition < 0 || update < 0 ||
            !readJsonDate(h.value("issueDate"), issued))
            return false;
        info.issueDateMs = issued;
        info.editionNumber = static_cast<uint32_t>(edition);
        info.updateNumber = static_cast<uint32_t>(update);
        info.information = h.value("information").toString().toStdWString();
        info.rejected = h.value("rejected").toBool(false);
        info.canceled = h.value("canceled").toBool(false);
        // Missing records read as an empty array. A record carries no update number of its own and
        // takes that of the update it belongs to.
        for (const QJsonValue& r : h.value("records").toArray()) {
            const QJsonObject o = r.toObject();
            UpdateRecordInfo record;
            record.operation = o.value("op").toString().toStdString();
            record.updateNumber = info.updateNumber;
            qint64 recordIssued = 0;
            if (!readJsonDate(o.value("issueDate"), recordIssued))
                return false;
            record.issueDateMs = recordIssued;
            record.objectName = o.value("name").toString().toStdWString();
            for (const QJsonValue& position : o.value("geometry").toArray()) {
                QPointF p;
                if (!readPosition(position, p, nullptr))
                    return false;
                // Points hold longitude in x and latitude in y, as GeoJSON orders them; the
                // record's geometry takes latitude first.
                record.geometry.emplace_back(p.y(), p.x());
            }
            info.records.push_back(std::move(record));
        }
        history.push_back(std::move(info));
    }
    return true;
}

// Reads [longitude, latitude] with an optional third number as depth. Longitudes may run a full
// turn past 180 degrees either way, so a shape crossing the antimeridian can go on from 179 to 181
// instead of jumping to -179.
bool readPosition(const QJsonValue& value, QPointF& point, double* depth)
{
    const QJsonArray array = value.toArray();
    if (array.size() < 2 || !array.at(0).isDouble() || !array.at(1).isDouble())
        return false;
    point = QPointF(array.at(0).toDouble(), array.at(1).toDouble());
    if (std::abs(point.y()) > 90.0 || std::abs(point.x()) > 540.0)
        return false;
    // A missing depth is NaN rather than 0, since 0 is a real depth. Callers with no use for depth
    // pass null.
    if (depth)
        *depth = array.size() > 2 && array.at(2).isDouble() ? array.at(2).toDouble()
                                                            : std::numeric_limits<double>::quiet_NaN();
    return true;
}

// Appends to line and then checks the count: callers ask for 2 points in a line and 4 in a ring.
// Points read before a failure stay in the vector, so the result is usable only after true.
bool readLine(const QJsonValue& value, std::vector<QPointF>& line, int minimum)
{
    if (!value.isArray())
        return false;
    for (const QJsonValue& position : value.toArray()) {
        QPointF p;
        if (!readPosition(position, p, nullptr))
            return false;
        line.push_back(p);
    }
    return static_cast<int>(line.size()) >= minimum;
}

// A closed ring repeats its first point, so even a triangle has four positions. Rings are appended
// to one flat list, outer rings and holes alike; areaContains tells them apart by counting how
// many hold a point.
bool readPolygon(const QJsonValue& value, FeatureGeometry& geometry)
{
    if (!value.isArray() || value.toArray().isEmpty())
        return false;
    for (const QJsonValue& ring : value.toArray()) {
        std::vector<QPointF> points;
        if (!readLine(ring, points, 4))
            return false;
        geometry.parts.push_back(std::move(points));
    }
    return true;
}

// Fills type, parts, depths and bounds. The parts are rings for an area, lines for a line, and a
// single list of points for both point kinds. On failure the geometry may be half filled and why
// tells the reason.
bool readGeometry(const QJsonObject& object, FeatureGeometry& geometry, QString& why)
{
    const QString type = object.value("type").toString();
    const QJsonValue coordinates = object.value("coordinates");
    bool ok = false;
    if (type == "Point") {
        geometry.type = FeatureGeometry::Point;
        QPointF p;
        double depth = 0.0;
        ok = readPosition(coordinates, p, &depth);
        geometry.parts = {{p}};
        // For point geometries, depths runs parallel to the points: depths[i] belongs to
        // parts.front()[i]. Both branches must keep the two equally long.
        geometry.depths = {depth};
    } else if (type == "MultiPoint") {
        geometry.type = FeatureGeometry::Point;
        geometry.parts.emplace_back();
        // An empty list is refused here and in the other multi-part branches; without a point the
        // bounds below would keep their starting values.
        ok = coordinates.isArray() && !coordinates.toArray().isEmpty();
        for (const QJsonValue& position : coordinates.toArray()) {
            QPointF p;
            double depth = 0.0;
            // After the first bad position, ok stays false and the remaining ones are no longer
            // read. The default points still pushed do no harm, as the geometry is then refused.
            ok = ok && readPosition(position, p, &depth);
            geometry.parts.front().push_back(p);
            geometry.depths.push_back(depth);
        }
    } else if (type == "LineString") {
        geometry.type = FeatureGeometry::Line;
        geometry.parts.emplace_back();
        ok = readLine(coordinates, geometry.parts.front(), 2);
    } else if (type == "MultiLineString") {
        geometry.type = FeatureGeometry::Line;
        ok = coordinates.isArray() && !coordinates.toArray().isEmpty();
        for (const QJsonValue& line : coordinates.toArray()) {
            geometry.parts.emplace_back();
            ok = ok && readLine(line, geometry.parts.back(), 2);
        }
    } else if (type == "Polygon") {
        geometry.type = FeatureGeometry::Area;
        ok = readPolygon(coordinates, geometry);
    } else if (type == "MultiPolygon") {
        geometry.type = FeatureGeometry::Area;
        ok = coordinates.isArray() && !coordinates.toArray().isEmpty();
        for (const QJsonValue& polygon : coordinates.toArray())
            ok = ok && readPolygon(polygon, geometry);
    } else {
        why = QStringLiteral("unsupported geometry \"%1\"").arg(type);
        return false;
    }
    if (!ok) {
        why = QStringLiteral("bad %1 coordinates").arg(type);
        return false;
    }
    // The starting values lie outside any accepted coordinate, so the first point replaces all
    // four.
    double west = 1e9, south = 1e9, east = -1e9, north = -1e9;
    for (const auto& part : geometry.parts) {
        for (const QPointF& p : part) {
            west = std::min(west, p.x());
            east = std::max(east, p.x());
            south = std::min(south, p.y());
            north = std::max(north, p.y());
        }
    }
    // y is latitude and grows northwards, so top() is the southern edge and bottom() the northern
    // one. A single point gives a rectangle of zero size.
    geometry.bounds = QRectF(west, south, east - west, north - south);
    return true;
}

// Reads one GeoJSON feature. Its properties mix three things: the class, keys with a leading
// underscore that set fields of the object, and chart attributes. The first defect stops the
// reading with a reason, and readCell then refuses the whole cell.
bool readFeature(const QJsonValue& value, int order, FakeChartObject& object, QString& why)
{
    const QJsonObject feature = value.toObject();
    if (feature.value("type").toString() != "Feature") {
        why = QStringLiteral("not a Feature");
        return false;
    }
    if (!readJsonInteger(feature.value("id"), object.id)) {
        why = QStringLiteral("no integer id");
        return false;
    }
    const QJsonObject properties = feature.value("properties").toObject();
    object.acronym = properties.value("class").toString();
    const int known = classCodeOf(object.acronym);
    int given = 0;
    // A missing classCode is allowed but would fail the integer test, so its presence is asked
    // first.
    if (properties.contains("classCode") && !readJsonInteger(properties.value("classCode"), given)) {
        why = QStringLiteral("classCode is not an integer");
        return false;
    }
    // A given code other than 0 wins over the table. "DEPCNT" alone gets 43, while a class missing
    // from the table is accepted only with its own classCode.
    object.classCode = given ? given : known;
    if (object.classCode == 0) {
        why = QStringLiteral("unknown class \"%1\"").arg(object.acronym);
        return false;
    }
    // The place in the file serves as pick order unless a "_pickOrder" property replaces it in the
    // loop below.
    object.pickOrder = order;
    for (auto it = properties.begin(); it != properties.end(); ++it) {
        const QString key = it.key();
        if (key == "class" || key == "classCode")
            continue;
        int number = 0;
        // This key and "_slaves" must come before the general underscore branch, which demands an
        // integer and would refuse their values.
        if (key == "_tidalPanel") {
            if (!it.value().isString()) {
                why = QStringLiteral("_tidalPanel is not a string");
                return false;
            }
            object.tidalPanel = it.value().toString();
            continue;
        }
        if (key == "_slaves") {
            for (const QJsonValue& slave : it.value().toArray()) {
                if (!readJsonInteger(slave, number)) {
                    why = QStringLiteral("_slaves holds an id that is not an integer");
                    return false;
                }
                object.slaveIds.push_back(number);
            }
            // toArray gives an empty array for any other kind of value, so the loop above does
            // nothing and the mistake is reported here.
            if (!it.value().isArray()) {
                why = QStringLiteral("_slaves is not an array");
                return false;
            }
            continue;
        }
        // Any other underscore key must hold an integer, even one not named below; such a key is
        // checked and then ignored.
        if (key.startsWith('_')) {
            if (!readJsonInteger(it.value(), number)) {
                why = QStringLiteral("%1 is not an integer").arg(key);
                return false;
            }
            if (key == "_viewingGroup")
                object.viewingGroup = number;
            else if (key == "_pickOrder")
                object.pickOrder = number;
            else if (key == "_group")
                object.group = number;
            continue;
        }
        // An attribute goes one of three ways: a known acronym is checked against its type and
        // stored by code, a numeric key is stored under that number, and any other key is kept by
        // name.
        const auto kind = attributeKinds().constFind(key);
        QVariant converted;
        if (kind != attributeKinds().constEnd()) {
            if (!convertAttribute(kind->type, it.value(), converted)) {
                why = QStringLiteral("attribute %1 has the wrong type").arg(key);
                return false;
            }
            object.attributes.setValue(kind->code, converted);
        } else if (bool isCode = false; (number = key.toInt(&isCode)), isCode) {
            // The key itself is the code here. With no type known for it, the JSON value is stored
            // as it comes.
            object.attributes.setValue(number, it.value().toVariant());
        } else {
            // "WTWDIS" is such a name: getDistanceMark looks it up here.
            object.namedAttributes[key] = it.value().toVariant();
        }
    }
    // Both ways of failing have set why already: readGeometry writes the reason itself.
    if (!readGeometry(feature.value("geometry").toObject(), object.geometry, why))
        return false;
    return true;
}

}  // namespace

std::vector<DisplayGroupsTree> ChartStore::displayGroupsTrees() const
{
    // Viewing group → the classes drawn in it. The engine knows its groups whether or not the
    // charts use them: the isolated dangers of the display base, and the groups of its
    // presentation library that the display settings name.
    static const int kEngineGroups[] = {2,     14010,  21010,  21030,  21040,  31010, 31011, 31030, 31031,
                                        31032, 31033,  31080,  32400,  32410,  32440, 33010, 33020, 33021,
                                        33022, 33040,  34010,  34020,  34070,  36000, 36010, 36020, 36040,
                                        36050, 101000, 101010, 101020, 101030, 101040};
    static const int kEngineTexts[] = {11, 21, 23, 25, 26, 27, 28, 29, 30, 50, 51, 4000};
    // The ordered containers give ascending group numbers and, within a group, each acronym once
    // in alphabetical order.
    std::map<int, std::set<QString>> groups;
    // Indexing alone creates the entry, with no classes, so the group is listed even if no object
    // uses it.
    for (const int number : kEngineGroups)
        groups[number];
    for (const auto& cell : m_byScale) {
        for (const auto& object : cell->features)
            groups[object->viewingGroup].insert(object->acronym);
    }
    const auto tree = [](const wchar_t* name) {
        DisplayGroupsTree t;
        t.name = name;
        t.root.name = name;
        return t;
    };
    // The trees are addressed by position below. Tree 0 takes group numbers under 30000 or from
    // 100000 up, tree 1 the numbers between, tree 2 the texts: 21010 and 101000 go to Standard,
    // 31010 to Other.
    std::vector<DisplayGroupsTree> trees{tree(L"Standard"), tree(L"Other"), tree(L"Text")};
    for (const auto& [number, classes] : groups) {
        DisplayGroup group;
        group.name = L"viewing_group." + std::to_wstring(number);
        QString name = QStringLiteral("Viewing group %1").arg(number);
        // A group used by charts names its classes, as in "Viewing group 31010 (OBSTRN, WRECKS)";
        // an unused one shows its number alone.
        if (!classes.empty())
            name += QStringLiteral(" (") + QStringList(classes.begin(), classes.end()).join(QStringLiteral(", ")) + ')';
        group.displayName = name.toStdWString();
        // Display base and standard display in the first tree, with the mariner's own groups.
        trees[number < 30000 || number >= 100000 ? 0 : 1].root.children.push_back(std::move(group));
    }
    for (const int number : kEngineTexts) {
        const std::wstring displayName =
            number == 21 ? std::wstring(L"Names") : QStringLiteral("Texts %1").arg(number).toStdWString();
        trees[2].root.children.push_back({L"texts." + std::to_wstring(number), displayName, true, {}});
    }
    return trees;
}

// Gives 0 for an acronym missing from the table. The comparison is case-sensitive.
int classCodeOf(const QString& acronym)
{
    return classCodes().value(acronym, 0);
}

const QStringList& attributeAcronyms()
{
    static const QStringList acronyms = [] {
        QStringList all = attributeKinds().keys();
        // The keys of a QHash come in no fixed order, which may differ between runs; sorting makes
        // the list stable.
        all.sort();
        return all;
    }();
    return acronyms;
}

// Gives 0 for an unknown acronym, so 0 must not be passed on as an attribute code.
int attributeCodeOf(const QString& acronym)
{
    const auto it = attributeKinds().constFind(acronym);
    return it == attributeKinds().constEnd() ? 0 : it->code;
}

bool FakeChartDataSet::getName(std::wstring& value) const
{
    value = name.toStdWString();
    return true;
}

bool FakeChartDataSet::getCells(std::vector<IChartCellSP>& value) const
{
    value.assign(cells.begin(), cells.end());
    return true;
}

// An invalid position answers false and leaves value alone. A valid position that no cell covers
// answers true with an empty list.
bool FakeChartDataSet::getCellsAt(const QGeoCoordinate& position, std::vector<IChartCellSP>& value) const
{
    if (!position.isValid())
        return false;
    std::vector<IChartCellSP> found;
    for (const auto& cell : cells) {
        if (cell->contains(position.latitude(), position.longitude()))
            found.push_back(cell);
    }
    value = std::move(found);
    return true;
}

// Builds one cell from GeoJSON text: the header in the "cell" member first, then the features. Any
// defect gives a null pointer with the reason in error, which may be null; a partly read cell is
// never returned. The dataset argument is used when the header names none.
std::shared_ptr<FakeChartCell> ChartStore::readCell(const QByteArray& json, const QString& dataset, QString* error)
{
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(json, &parseError);
    if (parseError.error != QJsonParseError::NoError) {
        fail(error, parseError.errorString());
        return nullptr;
    }
    const QJsonObject root = document.object();
    if (root.value("type").toString() != "FeatureCollection") {
        fail(error, QStringLiteral("not a FeatureCollection"));
        return nullptr;
    }
    const QJsonValue cellValue = root.value("cell");
    if (!cellValue.isObject()) {
        fail(error, QStringLiteral("no cell member"));
        return nullptr;
    }
    const QJsonObject c = cellValue.toObject();
    auto cell = std::make_shared<FakeChartCell>();
    cell->name = c.value("name").toString();
    // Exactly eight capital letters, digits or underscores. Being static, the expression is
    // compiled once.
    static const QRegularExpression kName(QStringLiteral("^[A-Z0-9_]{8}$"));
    if (!kName.match(cell->name).hasMatch()) {
        fail(error, QStringLiteral("cell name \"%1\" is not 8 letters or digits").arg(cell->name));
        return nullptr;
    }
    const QJsonObject bounds = c.value("bounds").toObject();
    // A missing or non-numeric scale becomes -1 and so fails the range test that follows, which
    // needs no separate check for presence.
    double compilationScale = c.value("compilationScale").toDouble(-1);
    // A scale denominator the cell attribute (32 bits, unsigned) can carry.
    if (!readJsonInteger(c.value("edition"), cell->edition) || !readJsonInteger(c.value("update"), cell->update) ||
        !(compilationScale >= 1) || !(compilationScale <= std::numeric_limits<uint32_t>::max())) {
        fail(error, QStringLiteral("cell %1: edition, update and compilationScale are required").arg(cell->name));
        return nullptr;
    }
    cell->compilationScale = compilationScale;
    for (const char* side : {"south", "west", "north", "east"}) {
        if (!bounds.value(side).isDouble()) {
            fail(error, QStringLiteral("cell %1: bounds need south, west, north and east").arg(cell->name));
            return nullptr;
        }
    }
    cell->south = bounds.value("south").toDouble();
    cell->west = bounds.value("west").toDouble();
    cell->north = bounds.value("north").toDouble();
    cell->east = bounds.value("east").toDouble();
    // South must not exceed north, but west may exceed east, as it does for a cell lying across
    // the antimeridian.
    if (cell->south > cell->north || cell->south < -90 || cell->north > 90 || std::abs(cell->west) > 180 ||
        std::abs(cell->east) > 180) {
        fail(error, QStringLiteral("cell %1: bounds out of range").arg(cell->name));
        return nullptr;
    }
    cell->dataset = c.value("dataset").toString(dataset);
    cell->cellType = c.value("cellType").toInt(IChartCell::kEncCell);
    qint64 issueDate = 0, updateDate = 0;
    // Dates may be missing and then read as 0; only a date present in a wrong form refuses the
    // cell.
    if (!readJsonDate(c.value("issueDate"), issueDate) || !readJsonDate(c.value("updateDate"), updateDate) ||
        !readJsonDate(c.value("withdrawnDate"), cell->withdrawnDateMs)) {
        fail(error, QStringLiteral("cell %1: a date is not YYYY-MM-DD").arg(cell->name));
        return nullptr;
    }
    for (const QJsonValue& value : c.value("publications").toArray()) {
        const QJsonObject p = value.toObject();
        Publication publication;
        if (!readJsonInteger(p.value("edition"), publication.edition) ||
            !readJsonInteger(p.value("update"), publication.update) ||
            !readJsonDate(p.value("issueDate"), publication.issueDateMs)) {
            fail(error, QStringLiteral("cell %1: bad publication").arg(cell->name));
            return nullptr;
        }
        cell->publications.push_back(publication);
    }
    if (!readHistory(c.value("history"), cell->history)) {
        fail(error, QStringLiteral("cell %1: bad history").arg(cell->name));
        return nullptr;
    }
    // The table repeats header fields by attribute code, with the number types fixed by the casts.
    // A later change to a member such as edition does not reach it.
    AttributeTable& a = cell->attributes;
    a.setValue(CA_Edition, static_cast<uint>(cell->edition));
    a.setValue(CA_UpdateNumber, static_cast<uint>(cell->update));
    a.setValue(CA_UpdateDate, static_cast<qulonglong>(updateDate));
    a.setValue(CA_IssueDate, static_cast<qulonglong>(issueDate));
    a.setValue(CA_CompilationScale, static_cast<uint>(compilationScale));
    a.setValue(CA_SouthLatitude, cell->south);
    a.setValue(CA_WestLongitude, cell->west);
    a.setValue(CA_NorthLatitude, cell->north);
    a.setValue(CA_EastLongitude, cell->east);
    a.setValue(CA_Information, c.value("information").toString());
    // A missing flag counts as official, and a missing catzoc in the next line as 6.
    a.setValue(CA_Official, c.value("official").toBool(true));
    a.setValue(CA_Catzoc, c.value("catzoc").toInt(6));

    const QJsonValue features = root.value("features");
    if (!features.isArray()) {
        fail(error, QStringLiteral("cell %1: no feature list").arg(cell->name));
        return nullptr;
    }
    // Ids must be unique within the cell, since slaveIds refer to features by id; the same id in
    // another cell is no conflict.
    std::set<int> ids;
    int order = 0;
    for (const QJsonValue& value : features.toArray()) {
        auto object = std::make_shared<FakeChartObject>();
        QString why;
        // The feature receives its zero-based place, while the messages below use the already
        // raised counter: the first feature has pick order 0 and is reported as feature 1.
        if (!readFeature(value, order++, *object, why)) {
            fail(error, QStringLiteral("cell %1, feature %2: %3").arg(cell->name).arg(order).arg(why));
            return nullptr;
        }
        if (!ids.insert(object->id).second) {
            fail(error, QStringLiteral("cell %1: feature id %2 twice").arg(cell->name).arg(object->id));
            return nullptr;
        }
        object->cell = cell;
        cell->features.push_back(std::move(object));
    }
    return cell;
}

// Adds what only the file knows: its path in front of any reason, and its directory in the cell. A
// file that cannot be read and one that does not parse both give null.
std::shared_ptr<FakeChartCell> ChartStore::readCellFile(const QString& path, const QString& dataset, QString* error)
{
    QByteArray bytes;
    QString why;
    if (!readEngineFile(path, bytes, why)) {
        fail(error, path + QStringLiteral(": ") + why);
        return nullptr;
    }
    auto cell = readCell(bytes, dataset, &why);
    if (!cell)
        fail(error, path + QStringLiteral(": ") + why);
    else
        cell->directory = QFileInfo(path).absolutePath();
    return cell;
}

// A file that fails is reported and left out while the others still load. Reading in name order
// gives the same order of cells on each run. A missing directory gives an empty dataset, not null.
std::shared_ptr<FakeChartDataSet> ChartStore::loadDataset(const QString& directory, const QString& name,
                                                          QStringList* errors)
{
    auto dataset = std::make_shared<FakeChartDataSet>();
    dataset->name = name;
    const QDir dir(directory);
    for (const QString& file : dir.entryList({QStringLiteral("*.geojson")}, QDir::Files, QDir::Name)) {
        QString error;
        auto cell = readCellFile(dir.filePath(file), name, &error);
        if (cell)
            dataset->cells.push_back(std::move(cell));
        else if (errors)
            errors->append(error);
    }
    return dataset;
}

std::shared_ptr<const ChartStore> ChartStore::load(const QString& root, QStringList* errors)
{
    std::vector<std::shared_ptr<FakeChartDataSet>> datasets;
    const QDir storage(QDir(root).filePath(QStringLiteral("enc_storage")));
    // Each directory is one dataset and lends it its name; files lying directly in the storage are
    // not read.
    const QStringList names = storage.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString& name : names)
        datasets.push_back(loadDataset(storage.filePath(name), name, errors));
    return std::make_shared<ChartStore>(std::move(datasets));
}

ChartStore::ChartStore(std::vector<std::shared_ptr<FakeChartDataSet>> datasets) : m_datasets(std::move(datasets))
{
    for (const auto& dataset : m_datasets)
        m_byScale.insert(m_byScale.end(), dataset->cells.begin(), dataset->cells.end());
    // Larger scale denominators come first, so a 1:90000 cell stands before a 1:12000 one. Cells
    // of equal scale keep the order of datasets and files.
    std::stable_sort(m_byScale.begin(), m_byScale.end(),
                     [](const auto& a, const auto& b) { return a->compilationScale > b->compilationScale; });
    std::set<double> depths;
    for (const auto& cell : m_byScale) {
        for (const auto& object : cell->features) {
            // Class 43 is DEPCNT, the depth contours. Other classes and contours without a numeric
            // VALDCO give NaN, which must stay out of the set, as it has no place in its ordering.
            const double depth = object->classCode == 43 ? numberAttribute(*object, VALDCO) : qQNaN();
            if (!std::isnan(depth))
                depths.insert(depth);
        }
    }
    // The set has removed duplicates, so the depths are distinct and ascending.
    m_contourDepths.assign(depths.begin(), depths.end());
}

namespace {

// Guards both variables below, which have to change together: a store belongs to the root it was
// loaded from.
std::mutex g_sharedMutex;
QString g_defaultRoot;
std::shared_ptr<const ChartStore> g_shared;

}  // namespace

// The first non-empty source wins: the root set by the program, the environment variable, then the
// directory given at build time. With none of them the result is empty.
QString ChartStore::defaultRoot()
{
    std::lock_guard<std::mutex> lock(g_sharedMutex);
    if (!g_defaultRoot.isEmpty())
        return g_defaultRoot;
    const QString fromEnvironment = qEnvironmentVariable("ECS_CHART_DATA");
    if (!fromEnvironment.isEmpty())
        return fromEnvironment;
#ifdef ECS_ENGINE_DEFAULT_CHARTS
    return QStringLiteral(ECS_ENGINE_DEFAULT_CHARTS);
#else
    return QString();
#endif
}

void ChartStore::setDefaultRoot(const QString& root)
{
    std::lock_guard<std::mutex> lock(g_sharedMutex);
    g_defaultRoot = root;
    // Only this reference is let go. Whoever still holds the old store keeps it whole, and the
    // next shared() loads from the new root.
    g_shared.reset();
}

std::shared_ptr<const ChartStore> ChartStore::shared()
{
    // Must come before the lock: defaultRoot() takes the same mutex, which is not recursive, so
    // calling it with the lock held would deadlock.
    const QString root = defaultRoot();
    std::lock_guard<std::mutex> lock(g_sharedMutex);
    if (!g_shared) {
        QStringList errors;
        // Loading under the lock makes other first callers wait for this load instead of starting
        // their own. The warnings thus appear once per load.
        g_shared = load(root, &errors);
        for (const QString& error : errors)
            qWarning("chart data left out: %s", qPrintable(error));
    }
    return g_shared;
}

// Reads an attribute as a number. An absent attribute, a read that throws and a value that does
// not convert, such as a list, all give the fallback, so callers need no error handling.
double numberAttribute(const FakeChartObject& object, int code, double fallback)
{
    QVariant value;
    try {
        if (!object.attributes.read(code, value))
            return fallback;
    } catch (...) {
        return fallback;
    }
    bool ok = false;
    const double d = value.toDouble(&ok);
    return ok ? d : fallback;
}

// Shared edges count as touching. QRectF::intersects would not do here: it answers false for a
// rectangle without width or height, such as the bounds of a single point.
bool boundsTouch(const QRectF& a, const QRectF& b)
{
    return a.left() <= b.right() && b.left() <= a.right() && a.top() <= b.bottom() && b.top() <= a.bottom();
}

// The corners may be any two opposite ones; normalized() swaps the edges so that width and height
// are not negative.
QRectF cornerBounds(const QGeoCoordinate& corner1, const QGeoCoordinate& corner2)
{
    return QRectF(QPointF(corner1.longitude(), corner1.latitude()), QPointF(corner2.longitude(), corner2.latitude()))
        .normalized();
}

// The bounds give a quick no before the rings are walked. Their slack of 1e-12 degrees keeps a
// point on the edge from being lost to rounding.
bool areaContains(const FeatureGeometry& geometry, const QPointF& lonLat)
{
    if (geometry.type != FeatureGeometry::Area ||
        !geometry.bounds.adjusted(-1e-12, -1e-12, 1e-12, 1e-12).contains(lonLat))
        return false;
    bool inside = false;
    for (const auto& ring : geometry.parts) {
        const QPolygonF polygon(QVector<QPointF>(ring.begin(), ring.end()));
        // Each ring that holds the point flips the answer: inside the outer ring only gives true,
        // inside a hole as well flips it back to false.
        if (polygon.containsPoint(lonLat, Qt::OddEvenFill))
            inside = !inside;
    }
    return inside;
}

// Chooses the displayed cells once, at construction, so a later change of a cell's visible flag is
// not seen. Without a store the list stays empty.
FakeCellsInfo::FakeCellsInfo(std::shared_ptr<const ChartStore> store, const SceneView& view)
    : m_store(std::move(store)), m_view(view)
{
    if (!m_store)
        return;
    const QRectF seen = m_view.geoBounds();
    // The store's order is walked backwards, which puts the most detailed cells first. The other
    // methods rely on this order when they take the first match.
    for (auto it = m_store->cellsByScale().rbegin(); it != m_store->cellsByScale().rend(); ++it) {
        const FakeChartCell& cell = **it;
        if (!cell.visible)
            continue;
        const QRectF extent = cell.extent();
        // A view across the antimeridian may reach past 180: one from 170 to 190 meets a cell from
        // -175 to -170 only after a shift to 185 to 190. Empty view bounds let every visible cell
        // through.
        if (seen.isEmpty() || seen.intersects(extent) || seen.intersects(extent.translated(-360.0, 0)) ||
            seen.intersects(extent.translated(360.0, 0)))
            m_displayed.push_back(*it);
    }
}

// Keeps the order of m_displayed, so the first cell found is the most detailed one covering the
// position.
std::vector<std::shared_ptr<FakeChartCell>> FakeCellsInfo::cellsAt(const QGeoCoordinate& position) const
{
    std::vector<std::shared_ptr<FakeChartCell>> found;
    if (!position.isValid())
        return found;
    for (const auto& cell : m_displayed) {
        if (cell->contains(position.latitude(), position.longitude()))
            found.push_back(cell);
    }
    return found;
}

bool FakeCellsInfo::getCells(const std::vector<QGeoCoordinate>& positions, std::vector<IChartCellSP>& cells)
{
    if (!m_store)
        return false;
    std::vector<IChartCellSP> found;
    // No positions means no restriction: all displayed cells are given.
    if (positions.empty()) {
        found.assign(m_displayed.begin(), m_displayed.end());
    } else {
        for (const auto& cell : m_displayed) {
            for (const QGeoCoordinate& position : positions) {
                if (position.isValid() && cell->contains(position.latitude(), position.longitude())) {
                    found.push_back(cell);
                    // One hit is enough; without the break, a cell holding several of the
                    // positions would be listed several times.
                    break;
                }
            }
        }
    }
    cells = std::move(found);
    return true;
}

bool FakeCellsInfo::coversPosition(const QGeoCoordinate& position)
{
    return !cellsAt(position).empty();
}

bool FakeCellsInfo::getAreaName(bool useNationalName, const QGeoCoordinate& position, QString& name)
{
    // By the class table these are SEAARE, RIVERS, LAKARE and CANALS.
    static const std::set<int> kWaterAreas = {119, 114, 69, 23};
    const QPointF point(position.longitude(), position.latitude());
    // The most detailed cell is asked first. A water area without a name is passed over, so a less
    // detailed cell may still supply one.
    for (const auto& cell : cellsAt(position)) {
        for (const auto& object : cell->features) {
            if (!kWaterAreas.count(object->classCode) || !areaContains(object->geometry, point))
                continue;
            QVariant value;
            try {
                // The national name is tried only on request, and OBJNAM serves when it is
                // missing.
                if ((useNationalName && object->attributes.read(NOBJNM, value)) ||
                    object->attributes.read(OBJNAM, value)) {
                    name = value.toString();
                    return true;
                }
            } catch (...) {
                return false;
            }
        }
    }
    return false;
}

// Gives either the signed distance in metres from the nearest mark, with its name, or a kilometre
// value worked out between the two nearest marks. False when no displayed cell at the position
// holds a mark.
bool FakeCellsInfo::getDistanceMark(const QGeoCoordinate& position, DistanceMarkInfo& mark)
{
    if (!position.isValid())
        return false;
    struct Near
    {
        double metres;
        double km;
        QString name;
        QPointF position;
    };
    std::vector<Near> marks;
    const GeographicLib::Geodesic& geodesic = GeographicLib::Geodesic::WGS84();
    for (const auto& cell : cellsAt(position)) {
        for (const auto& object : cell->features) {
            // Class 44 is DISMAR.
            if (object->classCode != 44 || object->geometry.parts.empty())
                continue;
            const QPointF p = object->geometry.parts.front().front();
            double metres = 0.0;
            geodesic.Inverse(position.latitude(), position.longitude(), p.y(), p.x(), metres);
            QVariant name;
            object->attributes.read(OBJNAM, name);
            const auto km = object->namedAttributes.find(QStringLiteral("WTWDIS"));
            // A mark without a kilometre value gets NaN, which the isfinite tests below recognise.
            marks.push_back(
                {metres, km == object->namedAttributes.end() ? NAN : km->second.toDouble(), name.toString(), p});
        }
    }
    if (marks.empty())
        return false;
    std::sort(marks.begin(), marks.end(), [](const Near& a, const Near& b) { return a.metres < b.metres; });
    // The relative form serves within 1000 m of the nearest mark, and also farther off when there
    // is no second mark or either of the two lacks its kilometres.
    if (marks[0].metres <= 1000.0 || marks.size() < 2 || !std::isfinite(marks[0].km) || !std::isfinite(marks[1].km)) {
        // Positive on the side of the second nearest mark when that one counts up.
        double sign = 1.0;
        if (marks.size() > 1 && std::isfinite(marks[0].km) && std::isfinite(marks[1].km)) {
            const Near& next = marks[1];
            double between = 0.0;
            const QPointF a = next.position, b = marks[0].position;
            geodesic.Inverse(a.y(), a.x(), b.y(), b.x(), between);
            // Own position lies towards the next mark if it is nearer to that mark than the two
            // marks are to each other. With km 10 nearest, km 11 next and 2000 m between them, a
            // position 300 m from the first and 1700 m from the second gives +300; at 2300 m from
            // the second it gives -300.
            const bool towardNext = next.metres < between;
            sign = towardNext == (next.km > marks[0].km) ? 1.0 : -1.0;
        }
        mark.relative = true;
        mark.distance = sign * marks[0].metres;
        mark.name = marks[0].name.toStdWString();
        return true;
    }
    const double total = marks[0].metres + marks[1].metres;
    const double t = total > 0 ? marks[0].metres / total : 0.0;
    mark.relative = false;
    // Interpolated by the share of the two distances: 1500 m from km 10 and 2500 m from km 14
    // gives t = 0.375 and so km 11.5.
    mark.distance = marks[0].km + (marks[1].km - marks[0].km) * t;
    // The value lies between two marks, so a name left in the caller's struct must not remain.
    mark.name.clear();
    return true;
}

bool FakeCellsInfo::getOverscale(const QGeoCoordinate& position, double& overscale)
{
    const auto cells = cellsAt(position);
    if (cells.empty() || !(m_view.scale > 0))
        return false;
    // The first cell is the most detailed one here. A cell compiled at 50000 and viewed at 25000
    // gives 2; a value above 1 means it is drawn larger than compiled.
    overscale = cells.front()->compilationScale / m_view.scale;
    return true;
}

}  // namespace sim

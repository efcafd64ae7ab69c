/*
 * Keeps two sets of chart objects in memory, manual updates tied to chart cells and the objects of
 * one user chart, checks them against a JSON class catalogue and mirrors them to GeoJSON files
 * under a data root. A create or update passes refusal(), changes the shared store's map, goes
 * through save() and ends in redraw(), which publishes new pictures and notifies the scenes; a
 * failed save puts the map back. m_store->m_mutex guards the maps and m_nextId, while m_mutex
 * guards the manager's settings. save() takes m_mutex with the store's lock held, so the two must
 * not be taken in the opposite order. The chart store source belongs before setDataRoot(), because
 * cells are looked up while the files are read.
 */
#include "FakeUserObjects.h"

#include <algorithm>
#include <cmath>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRectF>
#include <QtMath>
#include <QRegularExpression>

#include "ChartData.h"
#include "FakeChartObjects.h"
#include "FakeSDKScene.h"
#include "FakeSdkManager.h"
#include "UserChartFile.h"
#include "EngineFiles.h"

#ifndef ECS_ENGINE_OBJECT_CATALOGUE
#define ECS_ENGINE_OBJECT_CATALOGUE ""
#endif

namespace sim {

namespace {

// These names form the layout under the data root that both save() and setDataRoot() use. A
// changed name leaves files already written unread.
const QString kManualUpdatesDir = QStringLiteral("manual_updates");
const QString kUserChartDir = QStringLiteral("mariner_objects");
const QString kUserChartFile = QStringLiteral("objects.geojson");
constexpr int kCircle = MU::GeometryObject::Circle;
constexpr int kLine = MU::GeometryObject::Line;
constexpr int kArea = MU::GeometryObject::Area;

std::wstring wide(const QJsonValue& value)
{
    return value.toString().toStdWString();
}

QString qtext(const std::wstring& value)
{
    return QString::fromStdWString(value);
}

// JSON numbers come back as doubles: whole ones are the integers they were written as.
QVariant fromJson(const QJsonValue& value)
{
    if (value.isArray()) {
        QVariantList list;
        for (const QJsonValue& element : value.toArray())
            list.append(fromJson(element));
        return list;
    }
    if (value.isDouble()) {
        const double d = value.toDouble();
        // A value of 3.0 becomes int 3 and 2.5 stays a double. The bound is strict, so 2147483647
        // itself also stays a double, and the cast cannot overflow.
        if (std::floor(d) == d && std::abs(d) < 2147483647.0)
            return static_cast<int>(d);
        return d;
    }
    return value.toVariant();
}

MU::AttributeDescription readDescription(const QJsonObject& o)
{
    MU::AttributeDescription d;
    d.code = o.value("code").toInt();
    d.name = wide(o.value("name"));
    d.type = o.value("type").toInt();
    d.listed = o.value("listed").toBool();
    d.readOnly = o.value("readOnly").toBool();
    d.mandatory = o.value("mandatory").toBool();
    for (const QJsonValue& entry : o.value("allowed").toArray()) {
        const QJsonArray pair = entry.toArray();
        // Each allowed value is a pair of text and number, such as ["red", 3]. A missing element
        // reads as empty text or 0, because at() past the end gives an undefined value.
        d.allowedValues.emplace_back(wide(pair.at(0)), pair.at(1).toInt());
    }
    d.defaultValue = fromJson(o.value("default"));
    return d;
}

// Resolves catalogue keys to copies of their descriptions, in the order of the keys. A key that is
// not known is dropped without an error.
std::vector<MU::AttributeDescription> descriptions(const QJsonArray& keys,
                                                   const std::map<QString, MU::AttributeDescription>& known)
{
    std::vector<MU::AttributeDescription> list;
    for (const QJsonValue& key : keys) {
        const auto it = known.find(key.toString());
        if (it != known.end())
            list.push_back(it->second);
    }
    return list;
}

QJsonArray attributesJson(const std::vector<MU::AttributeObject>& attributes)
{
    QJsonArray list;
    for (const MU::AttributeObject& a : attributes)
        list.append(QJsonObject{{"code", a.code},
                                {"name", qtext(a.name)},
                                {"type", a.type},
                                {"listed", a.listed},
                                {"value", QJsonValue::fromVariant(a.value)}});
    return list;
}

// Reverses attributesJson(). Values pass through fromJson(), so an attribute stored as the double
// 4.0 comes back as the int 4.
std::vector<MU::AttributeObject> readAttributes(const QJsonArray& list)
{
    std::vector<MU::AttributeObject> attributes;
    for (const QJsonValue& entry : list) {
        const QJsonObject o = entry.toObject();
        MU::AttributeObject a;
        a.code = o.value("code").toInt();
        a.name = wide(o.value("name"));
        a.type = o.value("type").toInt();
        a.listed = o.value("listed").toBool();
        a.value = fromJson(o.value("value"));
        attributes.push_back(std::move(a));
    }
    return attributes;
}

// GeoJSON puts longitude first: latitude 59.5 and longitude 24.7 become [24.7, 59.5].
QJsonArray positionJson(const QGeoCoordinate& p)
{
    QJsonArray xy{p.longitude(), p.latitude()};
    // A two-dimensional coordinate has NaN as its altitude, which JSON cannot hold, so the third
    // element is written only when there is a number for it.
    if (!std::isnan(p.altitude()))
        xy.append(p.altitude());
    return xy;
}

// Fewer than two elements give an invalid coordinate, which readFeature() then refuses through its
// isValid() check.
QGeoCoordinate positionFromJson(const QJsonValue& value)
{
    const QJsonArray xy = value.toArray();
    if (xy.size() < 2)
        return {};
    if (xy.size() > 2)
        return QGeoCoordinate(xy.at(1).toDouble(), xy.at(0).toDouble(), xy.at(2).toDouble());
    return QGeoCoordinate(xy.at(1).toDouble(), xy.at(0).toDouble());
}

// Needs at least one point, since the area and point branches take the first one unchecked.
// refusal() and readFeature() both turn down objects without points before they reach the store.
QJsonObject geometryJson(const MU::GeometryObject& g)
{
    QJsonArray points;
    for (const QGeoCoordinate& p : g.points)
        points.append(positionJson(p));
    if (g.type == kLine)
        return {{"type", "LineString"}, {"coordinates", points}};
    if (g.type == kArea) {
        // GeoJSON wants a polygon ring closed, so the first point is repeated at the end: a
        // triangle of 3 points is written as 4.
        points.append(positionJson(g.points.front()));
        return {{"type", "Polygon"}, {"coordinates", QJsonArray{points}}};
    }
    // A circle is written as its centre alone. featureJson() adds the radius and the geometry type
    // beside it, and those tell it apart from a plain point on reading.
    return {{"type", "Point"}, {"coordinates", points.first()}};
}

std::vector<QGeoCoordinate> readPoints(const QJsonObject& geometry)
{
    std::vector<QGeoCoordinate> points;
    const QString type = geometry.value("type").toString();
    const QJsonValue coordinates = geometry.value("coordinates");
    if (type == "Point") {
        points.push_back(positionFromJson(coordinates));
    } else if (type == "LineString") {
        for (const QJsonValue& p : coordinates.toArray())
            points.push_back(positionFromJson(p));
    } else if (type == "Polygon") {
        // Only the outer ring is read, the one ring that geometryJson() writes.
        for (const QJsonValue& p : coordinates.toArray().first().toArray())
            points.push_back(positionFromJson(p));
        // Drops the closing point that geometryJson() added, so the 4 written points of a triangle
        // become 3 again. Without this an area would gain a point with each save and load.
        if (points.size() > 1 && points.front() == points.back())
            points.pop_back();
    }
    return points;
}

// Writes one object as a GeoJSON feature, with what GeoJSON has no place for under "mu". The chart
// cell is left out: save() writes it once for the whole file, and readers set it themselves.
QJsonObject featureJson(const MU::MasterObject& o)
{
    QJsonArray slaves;
    for (const MU::SlaveObject& s : o.slaves)
        slaves.append(
            QJsonObject{{"class", qtext(s.name)}, {"code", s.code}, {"attributes", attributesJson(s.attributes)}});
    // engineData goes out as text because a JSON number is a double here and holds integers
    // exactly only up to 2^53. The edit time in milliseconds stays far below that, so a number
    // serves.
    QJsonObject mu{{"id", o.id},
                   {"theme", qtext(o.themeName)},
                   {"updateState", o.updateState},
                   {"editTime", static_cast<double>(o.editTime)},
                   {"visible", o.visible},
                   {"engineRef", o.engineRef},
                   {"engineData", QJsonArray{QString::number(o.engineData[0]), QString::number(o.engineData[1])}},
                   {"slaves", slaves},
                   {"geometryType", o.geometry.type},
                   {"extraValue", o.geometry.extraValue},
                   {"depthPointIndex", o.geometry.depthPointIndex}};
    if (o.geometry.type == kCircle)
        mu.insert("radiusNm", o.geometry.radius);
    return {{"type", "Feature"},
            {"geometry", geometryJson(o.geometry)},
            {"properties", QJsonObject{{"class", qtext(o.name)},
                                       {"code", o.code},
                                       {"attributes", attributesJson(o.attributes)},
                                       {"mu", mu}}}};
}

// Reverses featureJson() into an object that must be freshly made, since the slaves are appended
// to what it holds. On false the object may be half filled and is to be thrown away. The cell is
// not set here; the caller assigns it.
bool readFeature(const QJsonObject& feature, MU::MasterObject& o)
{
    const QJsonObject properties = feature.value("properties").toObject();
    const QJsonObject mu = properties.value("mu").toObject();
    // toInt() would turn a missing id into 0, so the type is tested first. Features without the
    // "mu" part are refused here as well.
    if (!mu.value("id").isDouble() || !feature.value("geometry").isObject())
        return false;
    o.id = mu.value("id").toInt();
    o.name = wide(properties.value("class"));
    o.code = properties.value("code").toInt();
    o.attributes = readAttributes(properties.value("attributes").toArray());
    o.themeName = wide(mu.value("theme"));
    o.updateState = mu.value("updateState").toInt(5);
    o.editTime = static_cast<int64_t>(mu.value("editTime").toDouble());
    o.visible = mu.value("visible").toBool();
    o.engineRef = mu.value("engineRef").toInt(-1);
    const QJsonArray data = mu.value("engineData").toArray();
    // A missing or unreadable entry gives 0, as at() past the end is undefined and toULongLong()
    // returns 0 when it fails.
    o.engineData[0] = data.at(0).toString().toULongLong();
    o.engineData[1] = data.at(1).toString().toULongLong();
    for (const QJsonValue& entry : mu.value("slaves").toArray()) {
        const QJsonObject s = entry.toObject();
        MU::SlaveObject slave;
        slave.name = wide(s.value("class"));
        slave.code = s.value("code").toInt();
        slave.attributes = readAttributes(s.value("attributes").toArray());
        o.slaves.push_back(std::move(slave));
    }
    // The type comes from "mu" and not from the GeoJSON geometry, where a circle and a point look
    // the same.
    o.geometry.type = mu.value("geometryType").toInt();
    o.geometry.points = readPoints(feature.value("geometry").toObject());
    o.geometry.radius = mu.value("radiusNm").toDouble();
    o.geometry.extraValue = mu.value("extraValue").toDouble();
    o.geometry.depthPointIndex = mu.value("depthPointIndex").toInt();
    // These checks keep the rules the rest of the code leans on: ids start at 1, and each geometry
    // has at least one point with its positions in range.
    return o.id > 0 && !o.geometry.points.empty() &&
           std::all_of(o.geometry.points.begin(), o.geometry.points.end(),
                       [](const QGeoCoordinate& p) { return p.isValid(); });
}

// (west, south, width, height) of the object; a circle reaches its radius around the centre.
QRectF extentOf(const MU::GeometryObject& g)
{
    // The bounds start inside out, so the first point sets all four. An object with one point gets
    // an extent of zero width and height.
    double west = 180, east = -180, south = 90, north = -90;
    for (const QGeoCoordinate& p : g.points) {
        west = std::min(west, p.longitude());
        east = std::max(east, p.longitude());
        south = std::min(south, p.latitude());
        north = std::max(north, p.latitude());
    }
    if (g.type == kCircle && std::isfinite(g.radius)) {
        // One minute of latitude is one nautical mile, and a degree of longitude shrinks with the
        // cosine of the latitude. A radius of 6 at latitude 60 gives 0.1 degrees north and south
        // and 0.1 / 0.5 = 0.2 degrees east and west.
        const double dLat = g.radius / 60.0;
        // The floor of 0.01 keeps the division finite near the poles, where the cosine goes to
        // zero. For a circle, south is still the latitude of its centre at this point.
        const double dLon = dLat / std::max(0.01, std::cos(qDegreesToRadians(south)));
        west -= dLon;
        east += dLon;
        south -= dLat;
        north += dLat;
    }
    // The rectangle has latitude growing downwards: top() is the south edge and bottom() the north
    // edge. Code that compares extents must keep to this.
    return QRectF(west, south, east - west, north - south);
}

// Compares edges directly because QRectF::intersects() is false for a rectangle without width or
// height, which is what a single point has. Edges that only touch count as meeting.
bool meets(const QRectF& a, const QRectF& b)
{
    return a.left() <= b.right() && b.left() <= a.right() && a.top() <= b.bottom() && b.top() <= a.bottom();
}

// Gives an empty string for a null cell or one that yields no name, so callers can compare names
// without testing the pointer.
QString cellNameOf(const IChartCellSP& cell)
{
    std::wstring name;
    return cell && cell->getName(name) ? QString::fromStdWString(name) : QString();
}

// A manual update's cell name becomes a file name in save(), so an empty name and names with dots
// or path separators must not match.
bool plainName(const QString& name)
{
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9_-]{1,32}$"));
    return plain.match(name).hasMatch();
}

}  // namespace

const QString FakeUserObjectsManager::kUserChartName = QStringLiteral("Mariner objects");

bool ObjectCatalogue::load(const QString& path, QString* error)
{
    QByteArray bytes;
    QString why;
    if (!readEngineFile(path, bytes, why)) {
        if (error)
            *error = why;
        return false;
    }
    return loadJson(bytes, error);
}

// Builds the catalogue in three steps, since each refers to the one before by key: attributes,
// then slave classes, then themes with their classes. The result is moved in at the end, so JSON
// that does not parse to an object leaves the earlier catalogue as it was.
bool ObjectCatalogue::loadJson(const QByteArray& json, QString* error)
{
    QJsonParseError parsed;
    const QJsonDocument document = QJsonDocument::fromJson(json, &parsed);
    if (!document.isObject()) {
        // Well-formed JSON such as [1] has no parse error to report, hence the second text.
        if (error)
            *error = parsed.error != QJsonParseError::NoError ? parsed.errorString() : QStringLiteral("not an object");
        return false;
    }
    const QJsonObject root = document.object();
    std::map<QString, MU::AttributeDescription> known;
    const QJsonObject attributes = root.value("attributes").toObject();
    for (auto it = attributes.begin(); it != attributes.end(); ++it)
        known[it.key()] = readDescription(it.value().toObject());
    std::map<QString, MU::SlaveTemplateObject> slaves;
    const QJsonObject slaveClasses = root.value("slaves").toObject();
    for (auto it = slaveClasses.begin(); it != slaveClasses.end(); ++it) {
        const QJsonObject o = it.value().toObject();
        MU::SlaveTemplateObject t;
        // Read as a double because toInt() falls back to 0 for a number beyond the int range, and
        // class codes are kept as 64-bit values.
        t.code = static_cast<uint64_t>(o.value("code").toDouble());
        t.name = wide(o.value("name"));
        t.defaultAttributes = descriptions(o.value("default").toArray(), known);
        t.optionalAttributes = descriptions(o.value("optional").toArray(), known);
        slaves[it.key()] = t;
    }
    // Looks up slave classes by key and sets the single mark on the copies, not on the shared
    // entry in slaves. Unknown keys are skipped.
    const auto slaveList = [&](const QJsonValue& keys, bool single) {
        std::vector<MU::SlaveTemplateObject> list;
        for (const QJsonValue& key : keys.toArray()) {
            const auto it = slaves.find(key.toString());
            if (it != slaves.end()) {
                list.push_back(it->second);
                list.back().single = single;
            }
        }
        return list;
    };
    std::vector<Theme> themes;
    for (const QJsonValue& themeValue : root.value("themes").toArray()) {
        const QJsonObject themeObject = themeValue.toObject();
        Theme theme;
        theme.name = wide(themeObject.value("name"));
        for (const QJsonValue& classValue : themeObject.value("classes").toArray()) {
            const QJsonObject o = classValue.toObject();
            MU::MasterTemplateObject t;
            t.code = static_cast<uint64_t>(o.value("code").toDouble());
            t.name = wide(o.value("name"));
            for (const QJsonValue& type : o.value("geometry").toArray())
                t.geometryTypes.push_back(type.toInt());
            t.defaultAttributes = descriptions(o.value("default").toArray(), known);
            t.optionalAttributes = descriptions(o.value("optional").toArray(), known);
            // The engine does not mark its single slave classes: the editor does.
            t.singleSlaveTemplates = slaveList(o.value("singleSlaves"), false);
            t.slaveTemplates = slaveList(o.value("slaves"), false);
            theme.classes.push_back(std::move(t));
        }
        themes.push_back(std::move(theme));
    }
    m_themes = std::move(themes);
    return true;
}

std::map<std::wstring, std::vector<std::wstring>> ObjectCatalogue::dictionary() const
{
    std::map<std::wstring, std::vector<std::wstring>> map;
    for (const Theme& theme : m_themes) {
        // Indexing creates the entry even when the theme has no classes, and two themes of the
        // same name share one list.
        auto& names = map[theme.name];
        for (const auto& c : theme.classes)
            names.push_back(c.name);
    }
    return map;
}

// Returns the first match or null. The pointer leads into m_themes and is good only until the next
// successful load replaces them.
const MU::MasterTemplateObject* ObjectCatalogue::find(const std::wstring& theme, const std::wstring& className) const
{
    for (const Theme& t : m_themes) {
        if (t.name != theme)
            continue;
        for (const auto& c : t.classes)
            if (c.name == className)
                return &c;
    }
    return nullptr;
}

// The first class with the code wins, in theme order. themeOf() searches in the same order, so for
// one code both give the same class and theme.
const MU::MasterTemplateObject* ObjectCatalogue::find(uint64_t code) const
{
    for (const Theme& t : m_themes)
        for (const auto& c : t.classes)
            if (c.code == code)
                return &c;
    return nullptr;
}

std::wstring ObjectCatalogue::themeOf(uint64_t code) const
{
    for (const Theme& t : m_themes)
        for (const auto& c : t.classes)
            if (c.code == code)
                return t.name;
    return {};
}

// Hands out the shared pointer under the short lock. A reader keeps its list for as long as it
// holds the pointer, even after picture() has published a newer one.
UserObjectStore::Pictures UserObjectStore::pictures() const
{
    std::lock_guard<std::mutex> lock(m_picturesMutex);
    return m_pictures;
}

// Builds a new list from the visible objects and swaps it in whole; a published list is not
// changed afterwards. The caller must not hold m_mutex, which is taken here.
void UserObjectStore::picture()
{
    auto list = std::make_shared<std::vector<UserObjectPicture>>();
    {
        // The points are copied into the list, so readers never touch the maps. The lock ends
        // before m_picturesMutex is taken, and a reader of pictures() does not wait while a save
        // holds the store.
        std::lock_guard<std::mutex> lock(m_mutex);
        list->reserve(m_manualUpdates.size() + m_userChart.size());
        const auto add = [&](const std::map<int, MU::MasterObject>& objects, bool userChart) {
            for (const auto& [id, o] : objects)
                if (o.visible)
                    list->push_back(
                        {o.geometry.type, o.geometry.points, o.geometry.radius, userChart, extentOf(o.geometry)});
        };
        add(m_manualUpdates, false);
        // Hiding the user chart drops its objects as a group and leaves each object's own visible
        // flag alone.
        if (m_userChartVisible)
            add(m_userChart, true);
    }
    std::lock_guard<std::mutex> lock(m_picturesMutex);
    m_pictures = std::move(list);
}

FakeUserObjectsManager::FakeUserObjectsManager(CallJournal& journal)
    : m_journal(journal), m_userChartCell(std::make_shared<FakeChartCell>())
{
    m_userChartCell->name = kUserChartName;
    m_userChartCell->dataset = kUserChartName;
    m_userChartCell->cellType = IChartCell::kUserChartCell;
    // When the catalogue does not load, it holds no classes, and refusal() then turns down every
    // object.
    m_catalogue.load(QStringLiteral(ECS_ENGINE_OBJECT_CATALOGUE));
}

// Gives all the scenes the same store and remembers them for redraw(), replacing the earlier list.
// Scenes of another type are passed over.
void FakeUserObjectsManager::setScenes(const std::vector<ISDKScene*>& scenes)
{
    m_journal.record(QStringLiteral("IUserObjectsManager::setScenes"), sceneNames(scenes));
    std::vector<std::weak_ptr<FakeSDKScene>> kept;
    for (ISDKScene* scene : scenes) {
        if (auto* fake = dynamic_cast<FakeSDKScene*>(scene)) {
            fake->setUserObjects(m_store);
            // Weak pointers leave the scenes' lifetime to their owners. redraw() skips those that
            // are gone.
            kept.push_back(fake->weak_from_this());
        }
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    m_scenes = std::move(kept);
}

void FakeUserObjectsManager::setUserChartObjectsVisible(bool visible)
{
    m_journal.record(QStringLiteral("IUserObjectsManager::setUserChartObjectsVisible"), {visible});
    {
        std::lock_guard<std::mutex> lock(m_store->m_mutex);
        m_store->m_userChartVisible = visible;
    }
    redraw();
}

// Appends the objects of both kinds whose extent meets the box, hidden ones included. The output
// list is not cleared first.
bool FakeUserObjectsManager::getObjectsInArea(ISDKScene* scene, const QGeoCoordinate& corner1,
                                              const QGeoCoordinate& corner2, std::vector<MU::MasterObject>& objects)
{
    m_journal.record(QStringLiteral("IUserObjectsManager::getObjectsInArea"), {scene != nullptr});
    if (failing("getObjectsInArea") || !scene || !corner1.isValid() || !corner2.isValid())
        return false;
    // Taking the minimum and maximum lets the caller pass any two opposite corners in either
    // order.
    const double west = std::min(corner1.longitude(), corner2.longitude());
    const double south = std::min(corner1.latitude(), corner2.latitude());
    const QRectF rect(west, south, std::max(corner1.longitude(), corner2.longitude()) - west,
                      std::max(corner1.latitude(), corner2.latitude()) - south);
    std::lock_guard<std::mutex> lock(m_store->m_mutex);
    for (const auto* kind : {&m_store->m_manualUpdates, &m_store->m_userChart})
        for (const auto& [id, o] : *kind)
            if (meets(extentOf(o.geometry), rect))
                objects.push_back(o);
    return true;
}

bool FakeUserObjectsManager::getManualUpdateDictionary(std::map<std::wstring, std::vector<std::wstring>>& dictionary)
{
    m_journal.record(QStringLiteral("IUserObjectsManager::getManualUpdateDictionary"), {});
    std::shared_ptr<Gate> gate;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        gate = m_dictionaryGate;
    }
    // The gate is passed on a copied pointer and without m_mutex, so the setters can be called
    // from another thread meanwhile. The failure switch is read afterwards and can still be
    // changed while the call is held.
    if (gate)
        gate->pass();
    if (failing("getManualUpdateDictionary"))
        return false;
    dictionary = m_catalogue.dictionary();
    return true;
}

bool FakeUserObjectsManager::getObjectTemplate(const std::wstring& theme, const std::wstring& className,
                                               MU::MasterTemplateObject& objectTemplate)
{
    m_journal.record(QStringLiteral("IUserObjectsManager::getObjectTemplate"), {qtext(theme), qtext(className)});
    const MU::MasterTemplateObject* found = m_catalogue.find(theme, className);
    if (failing("getObjectTemplate") || !found)
        return false;
    objectTemplate = *found;
    return true;
}

bool FakeUserObjectsManager::getObjectTemplateByCode(uint64_t classCode, MU::MasterTemplateObject& objectTemplate)
{
    m_journal.record(QStringLiteral("IUserObjectsManager::getObjectTemplateByCode"),
                     {static_cast<qulonglong>(classCode)});
    const MU::MasterTemplateObject* found = m_catalogue.find(classCode);
    if (failing("getObjectTemplateByCode") || !found)
        return false;
    objectTemplate = *found;
    return true;
}

bool FakeUserObjectsManager::createManualUpdateFeature(MU::MasterObject& object)
{
    return create(object, Kind::ManualUpdate, "createManualUpdateFeature");
}

bool FakeUserObjectsManager::updateManualUpdateFeature(MU::MasterObject& object)
{
    return update(object, Kind::ManualUpdate, "updateManualUpdateFeature");
}

bool FakeUserObjectsManager::deleteManualUpdateFeature(MU::MasterObject& object)
{
    return remove(object, Kind::ManualUpdate, "deleteManualUpdateFeature");
}

bool FakeUserObjectsManager::createUserChartFeature(MU::MasterObject& object)
{
    return create(object, Kind::UserChart, "createUserChartFeature");
}

bool FakeUserObjectsManager::updateUserChartFeature(MU::MasterObject& object)
{
    return update(object, Kind::UserChart, "updateUserChartFeature");
}

bool FakeUserObjectsManager::deleteUserChartFeature(MU::MasterObject& object)
{
    return remove(object, Kind::UserChart, "deleteUserChartFeature");
}

bool FakeUserObjectsManager::getManualUpdateObjects(std::vector<MU::MasterObject>& objects)
{
    return list(Kind::ManualUpdate, "getManualUpdateObjects", objects);
}

bool FakeUserObjectsManager::getUserChartObjects(std::vector<MU::MasterObject>& objects)
{
    return list(Kind::UserChart, "getUserChartObjects", objects);
}

// Changes only the visible flag of the stored object, found by id; the caller's object stays as it
// is. The flag is part of the saved file, so it survives a reload.
bool FakeUserObjectsManager::setFeatureVisibility(const MU::MasterObject& object, bool visible)
{
    m_journal.record(QStringLiteral("IUserObjectsManager::setFeatureVisibility"), {object.id, visible});
    if (failing("setFeatureVisibility"))
        return false;
    {
        std::lock_guard<std::mutex> lock(m_store->m_mutex);
        // Both kinds draw ids from the one counter m_nextId, so the id alone tells which map to
        // look in.
        const bool userChart = m_store->m_userChart.count(object.id) > 0;
        auto& objects = userChart ? m_store->m_userChart : m_store->m_manualUpdates;
        const auto it = objects.find(object.id);
        if (it == objects.end())
            return false;
        const bool was = it->second.visible;
        it->second.visible = visible;
        // A flag that could not be written is put back, so memory and file do not drift apart. The
        // lock is held across the save, as save() requires.
        if (!save(userChart ? Kind::UserChart : Kind::ManualUpdate, cellNameOf(it->second.cell))) {
            it->second.visible = was;
            return false;
        }
    }
    redraw();
    return true;
}

// Returns a reference into the store, so the caller must hold m_store->m_mutex for as long as it
// uses the map.
std::map<int, MU::MasterObject>& FakeUserObjectsManager::objectsOf(Kind kind)
{
    return kind == Kind::UserChart ? m_store->m_userChart : m_store->m_manualUpdates;
}

// An object with a code is looked up by it; code 0 falls back to theme and class name. Codes are
// stored as int32_t, and the cast undoes the sign: 4294967295 is stored as -1 and looked up as
// 4294967295 again.
const MU::MasterTemplateObject* FakeUserObjectsManager::classOf(const MU::MasterObject& object) const
{
    return object.code != 0 ? m_catalogue.find(static_cast<uint32_t>(object.code))
                            : m_catalogue.find(object.themeName, object.name);
}

// Appends copies, hidden objects included, in ascending order of id as the map keeps them.
bool FakeUserObjectsManager::list(Kind kind, const char* operation, std::vector<MU::MasterObject>& objects)
{
    m_journal.record(QStringLiteral("IUserObjectsManager::") + operation, {});
    if (failing(operation))
        return false;
    std::lock_guard<std::mutex> lock(m_store->m_mutex);
    for (const auto& [id, o] : objectsOf(kind))
        objects.push_back(o);
    return true;
}

bool FakeUserObjectsManager::getCellsInArea(const QGeoCoordinate& topRight, const QGeoCoordinate& bottomLeft,
                                            std::vector<IChartCellSP>& cells)
{
    m_journal.record(QStringLiteral("IUserObjectsManager::getCellsInArea"),
                     {topRight.latitude(), topRight.longitude(), bottomLeft.latitude(), bottomLeft.longitude()});
    if (failing("getCellsInArea") || !topRight.isValid() || !bottomLeft.isValid())
        return false;
    std::function<std::shared_ptr<const ChartStore>()> source;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // The source is copied out and called after the lock is released, so it may itself use the
        // manager.
        source = m_chartStore;
    }
    const auto store = source ? source() : nullptr;
    // Having no chart store is not a failure: the call succeeds and adds no cells.
    if (!store)
        return true;
    // Longitudes as one run eastwards from the west edge; across 180° the east edge lies beyond.
    const double west = bottomLeft.longitude();
    double east = topRight.longitude();
    // With the west edge at 170 and the east edge at -170, east becomes 190 and the box spans 20
    // degrees.
    if (east < west)
        east += 360.0;
    const double south = bottomLeft.latitude();
    const double north = topRight.latitude();
    for (const auto& cell : store->cellsByScale()) {
        if (cell->cellType != IChartCell::kEncCell)
            continue;
        const QRectF extent = cell->extent();
        if (extent.top() > north || extent.bottom() < south)
            continue;
        // The cell is tried one turn either way to match that run. In a box from 170 to 190, a
        // cell from -175 to -172 is found at shift 360 as 185 to 188. The break keeps a cell from
        // being added twice.
        for (const double shift : {-360.0, 0.0, 360.0}) {
            if (extent.left() + shift <= east && west <= extent.right() + shift) {
                cells.push_back(cell);
                break;
            }
        }
    }
    return true;
}

bool FakeUserObjectsManager::removeManualUpdateRecord(const MU::MasterObject& object)
{
    // remove() takes a changeable reference, so it gets a copy. The removal is the same as
    // deleteManualUpdateFeature(), but is journaled and made to fail under its own name.
    MU::MasterObject record = object;
    return remove(record, Kind::ManualUpdate, "removeManualUpdateRecord");
}

bool FakeUserObjectsManager::exportUserChartFile(const std::wstring& path)
{
    m_journal.record(QStringLiteral("IUserObjectsManager::exportUserChartFile"), {qtext(path)});
    if (failing("exportUserChartFile"))
        return false;
    // The rows are made under the lock and written after it, so a slow disk does not hold up other
    // users of the store.
    std::vector<QByteArray> rows;
    {
        std::lock_guard<std::mutex> lock(m_store->m_mutex);
        for (const auto& [id, o] : m_store->m_userChart)
            rows.push_back(QJsonDocument(featureJson(o)).toJson(QJsonDocument::Compact));
    }
    QString error;
    return userchartfile::write(qtext(path), rows, error);
}

bool FakeUserObjectsManager::importUserChartFile(const std::wstring& path, const std::function<bool()>& cancelled)
{
    std::wstring refusal;
    return importUserChartFile(path, cancelled, refusal);
}

// Runs the import and reports the reason both through refusal and for lastImportRefusal(); success
// empties both. m_mutex is taken only after importRows(), which locks it itself.
bool FakeUserObjectsManager::importUserChartFile(const std::wstring& path, const std::function<bool()>& cancelled,
                                                 std::wstring& refusal)
{
    m_journal.record(QStringLiteral("IUserObjectsManager::importUserChartFile"), {qtext(path)});
    std::shared_ptr<Gate> gate;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        gate = m_importGate;
    }
    if (gate)
        gate->pass();
    QString refused;
    const bool imported = importRows(qtext(path), cancelled, refused);
    refusal = imported ? std::wstring() : refused.toStdWString();
    std::lock_guard<std::mutex> lock(m_mutex);
    m_importRefusal = imported ? QString() : refused;
    return imported;
}

// Reads, checks and only then stores, so a refusal or a stop leaves the store untouched. It takes
// both mutexes itself and must be called with neither held.
bool FakeUserObjectsManager::importRows(const QString& path, const std::function<bool()>& cancelled, QString& refused)
{
    if (failing("importUserChartFile")) {
        refused = QStringLiteral("failing");
        return false;
    }
    std::shared_ptr<Gate> readGate;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        readGate = m_importReadGate;
    }
    int asked = 0;
    m_importStepsAfterHold = 0;
    // The read asks once before it opens the file: the second time it is under way.
    const userchartfile::Stop stop = [&] {
        // The asks are counted only when a gate is set. The gate is passed once, on the second
        // ask, and from then on each ask that does not stop the read counts as a step. If the
        // import is cancelled while held there, the count stays 0.
        const bool held = readGate && ++asked >= 2;
        if (readGate && asked == 2)
            readGate->pass();
        const bool stopped = cancelled && cancelled();
        if (held && !stopped)
            ++m_importStepsAfterHold;
        return stopped;
    };
    // No more objects than a frame can draw: the read ends at the first one beyond.
    userchartfile::ReadLimits limits;
    // With a bound of 1000 and 990 objects present, the file may bring 10 rows. A chart already
    // over its bound gives 0 and not a negative limit.
    limits.rows = std::max(userChartBound() - userChartCount(), 0);
    std::vector<QByteArray> rows;
    if (!userchartfile::read(path, rows, refused, stop, limits)) {
        // The reader knows only the rows it was allowed, so its message is swapped for one that
        // names the whole bound. The text must match the reader's word for word, or its own
        // message goes through.
        if (refused == QStringLiteral("more than %1 objects").arg(limits.rows))
            refused = tooMany();
        return false;
    }
    std::vector<MU::MasterObject> objects;
    for (const QByteArray& row : rows) {
        // Reading the objects takes a while for a large file too: a stop is heard meanwhile.
        if (objects.size() % 256 == 255 && stop()) {
            refused = QStringLiteral("read stopped");
            return false;
        }
        QJsonParseError parsed;
        const QJsonDocument document = QJsonDocument::fromJson(row, &parsed);
        MU::MasterObject o;
        if (!document.isObject() || !readFeature(document.object(), o)) {
            refused = QStringLiteral("a row is no user-chart object");
            return false;
        }
        // readFeature() leaves the cell empty, so it is set before the check and the object enters
        // the store with it.
        o.cell = m_userChartCell;
        refused = refusal(o, Kind::UserChart);
        if (!refused.isEmpty())
            return false;
        objects.push_back(std::move(o));
    }
    // Past this point the objects go in whole or not at all.
    if (cancelled && cancelled()) {
        refused = QStringLiteral("read stopped");
        return false;
    }
    {
        std::lock_guard<std::mutex> lock(m_store->m_mutex);
        // The copy of the map and the counter make the import undoable as one step when the save
        // fails.
        const auto before = m_store->m_userChart;
        const int nextId = m_nextId;
        for (MU::MasterObject& o : objects) {
            // The id in the file is dropped for a new one, so an imported object cannot replace
            // one already in the user chart. Importing the same file twice therefore gives two
            // sets of objects.
            o.id = m_nextId++;
            m_store->m_userChart[o.id] = std::move(o);
        }
        if (!save(Kind::UserChart, QString())) {
            m_store->m_userChart = before;
            m_nextId = nextId;
            refused = QStringLiteral("the store was not written");
            return false;
        }
    }
    redraw();
    return true;
}

// Returns the first reason against the object, or an empty string when it may be stored. create()
// and update() report only false; importRows() passes the text on.
QString FakeUserObjectsManager::refusal(const MU::MasterObject& object, Kind kind) const
{
    const MU::MasterTemplateObject* found = classOf(object);
    if (!found)
        return QStringLiteral("class not in the catalogue");
    const auto& types = found->geometryTypes;
    if (std::find(types.begin(), types.end(), object.geometry.type) == types.end())
        return QStringLiteral("geometry type not allowed");
    const auto& points = object.geometry.points;
    if (points.empty())
        return QStringLiteral("no point");
    if (!std::all_of(points.begin(), points.end(), [](const QGeoCoordinate& p) { return p.isValid(); }))
        return QStringLiteral("position out of range");
    // Written as a negated condition so that a NaN or infinite radius is refused along with zero
    // and negative ones.
    if (object.geometry.type == kCircle && !(std::isfinite(object.geometry.radius) && object.geometry.radius > 0))
        return QStringLiteral("circle without radius");
    // Manual updates are saved in one file per cell, so without a usable cell name there would be
    // no file to put the object in.
    if (kind == Kind::ManualUpdate && !plainName(cellNameOf(object.cell)))
        return QStringLiteral("manual update without a cell");
    // A user-chart object may come without a cell; create() and update() fill it in. A cell that
    // is given must be the user chart's own.
    if (kind == Kind::UserChart && object.cell && !object.cell->isEqual(m_userChartCell) &&
        object.cell != m_userChartCell)
        return QStringLiteral("user-chart object of another cell");
    return {};
}

QString FakeUserObjectsManager::tooMany() const
{
    return QStringLiteral("the user chart would hold more than %1 objects, more than the chart can draw")
        .arg(userChartBound());
}

void FakeUserObjectsManager::setUserChartBound(int objects)
{
    m_userChartBound = objects;
}

int FakeUserObjectsManager::userChartBound() const
{
    return m_userChartBound;
}

// Stores a completed copy of the object and hands back its id, code, edit time and update state
// only on success.
bool FakeUserObjectsManager::create(MU::MasterObject& object, Kind kind, const char* operation)
{
    m_journal.record(QStringLiteral("IUserObjectsManager::") + operation, {qtext(object.name)});
    if (failing(operation) || !refusal(object, kind).isEmpty())
        return false;
    if (kind == Kind::UserChart && userChartCount() >= userChartBound())
        return false;
    const MU::MasterTemplateObject* found = classOf(object);
    MU::MasterObject stored = object;
    // refusal() has already found the class, so found is not null here. Code and theme are taken
    // from the catalogue, which completes an object that came with names alone.
    stored.code = static_cast<int32_t>(found->code);
    stored.themeName = m_catalogue.themeOf(found->code);
    {
        // The clock runs with m_mutex held and must not call back into the manager, as the mutex
        // cannot be locked twice. The block ends before the store's lock is taken, which keeps the
        // lock order.
        std::lock_guard<std::mutex> lock(m_mutex);
        stored.editTime = m_clock ? m_clock() : QDateTime::currentMSecsSinceEpoch();
    }
    if (kind == Kind::ManualUpdate)
        stored.updateState = 0;
    else
        stored.cell = m_userChartCell;
    {
        std::lock_guard<std::mutex> lock(m_store->m_mutex);
        auto& objects = objectsOf(kind);
        // When the save fails the object is erased again, but its id stays used and the next
        // object gets a higher one.
        stored.id = m_nextId++;
        objects[stored.id] = stored;
        if (!save(kind, cellNameOf(stored.cell))) {
            objects.erase(stored.id);
            return false;
        }
    }
    object.id = stored.id;
    object.code = stored.code;
    object.editTime = stored.editTime;
    object.updateState = stored.updateState;
    redraw();
    return true;
}

// Replaces the whole stored object with the caller's, found by id within its kind, so fields the
// caller left blank are stored blank. An id that is not there gives false.
bool FakeUserObjectsManager::update(MU::MasterObject& object, Kind kind, const char* operation)
{
    m_journal.record(QStringLiteral("IUserObjectsManager::") + operation, {object.id});
    if (failing(operation) || !refusal(object, kind).isEmpty())
        return false;
    qint64 now = 0;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        now = m_clock ? m_clock() : QDateTime::currentMSecsSinceEpoch();
    }
    {
        std::lock_guard<std::mutex> lock(m_store->m_mutex);
        auto& objects = objectsOf(kind);
        const auto it = objects.find(object.id);
        if (it == objects.end())
            return false;
        const MU::MasterObject before = it->second;
        MU::MasterObject stored = object;
        stored.editTime = now;
        if (kind == Kind::ManualUpdate)
            stored.updateState = 2;
        else
            stored.cell = m_userChartCell;
        it->second = stored;
        const QString cell = cellNameOf(stored.cell);
        const QString earlierCell = cellNameOf(before.cell);
        // A manual update may have moved to another cell. Then the new cell's file must gain it
        // and the earlier cell's file must lose it, or a reload would find the object in both.
        if (!save(kind, cell) || (earlierCell != cell && !save(kind, earlierCell))) {
            it->second = before;
            // The new cell's file may already hold the change, so it is written again from the
            // restored map.
            save(kind, cell);
            return false;
        }
        object.editTime = stored.editTime;
        object.updateState = stored.updateState;
    }
    redraw();
    return true;
}

// Only the id is used to find the object. The journal entry and the failure switch go by the name
// passed in.
bool FakeUserObjectsManager::remove(MU::MasterObject& object, Kind kind, const char* operation)
{
    m_journal.record(QStringLiteral("IUserObjectsManager::") + operation, {object.id});
    if (failing(operation))
        return false;
    {
        std::lock_guard<std::mutex> lock(m_store->m_mutex);
        auto& objects = objectsOf(kind);
        const auto it = objects.find(object.id);
        if (it == objects.end())
            return false;
        // The copy is needed after the erase: its cell names the file to rewrite, and it goes back
        // into the map if that fails.
        const MU::MasterObject before = it->second;
        objects.erase(it);
        if (!save(kind, cellNameOf(before.cell))) {
            objects[before.id] = before;
            return false;
        }
    }
    redraw();
    return true;
}

// Writes the one file that holds the given kind: the whole user chart, for which cellName is
// ignored, or the manual updates of one cell. The caller must hold m_store->m_mutex, since the
// maps and m_nextId are read here, and must not hold m_mutex, which dataRoot() takes.
bool FakeUserObjectsManager::save(Kind kind, const QString& cellName)
{
    const QString root = dataRoot();
    // Without a data root the objects live in memory alone, and saving counts as done.
    if (root.isEmpty())
        return true;
    QJsonObject collection{{"type", "FeatureCollection"}};
    QJsonArray features;
    QString path;
    if (kind == Kind::UserChart) {
        for (const auto& [id, o] : m_store->m_userChart)
            features.append(featureJson(o));
        path = root + '/' + kUserChartDir + '/' + kUserChartFile;
    } else {
        QString dataset;
        for (const auto& [id, o] : m_store->m_manualUpdates) {
            if (cellNameOf(o.cell) != cellName)
                continue;
            features.append(featureJson(o));
            std::wstring name;
            // The dataset name is kept beside the cell name so that cellNamed() can rebuild a cell
            // that is not installed at the next load.
            if (o.cell->getDatasetName(name))
                dataset = QString::fromStdWString(name);
        }
        path = root + '/' + kManualUpdatesDir + '/' + cellName + QStringLiteral(".geojson");
        // The last object's removal deletes the cell's file. A file that was not there counts as
        // success, while one that cannot be deleted makes the caller undo its change.
        if (features.isEmpty())
            return !QFileInfo::exists(path) || QFile::remove(path);
        collection.insert("cell", cellName);
        collection.insert("dataset", dataset);
    }
    // Writing the counter keeps the ids of removed objects from being given out again after a
    // reload of this file.
    collection.insert("nextId", m_nextId);
    collection.insert("features", features);
    QDir().mkpath(QFileInfo(path).absolutePath());
    return m_writer.write(path, QJsonDocument(collection).toJson(QJsonDocument::Indented)).ok;
}

// Drops the objects in memory, restarts the ids and loads what the new root holds. Files that do
// not read are reported in errors, if given, and do not stop the others from loading.
void FakeUserObjectsManager::setDataRoot(const QString& root, QStringList* errors)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_root = root;
    }
    {
        // The lock is released before the files are read, because readFile() takes it again for
        // each one.
        std::lock_guard<std::mutex> lock(m_store->m_mutex);
        m_store->m_manualUpdates.clear();
        m_store->m_userChart.clear();
        m_nextId = 1;
    }
    if (!root.isEmpty()) {
        const QDir updates(root + '/' + kManualUpdatesDir);
        for (const QString& name : updates.entryList({QStringLiteral("*.geojson")}, QDir::Files, QDir::Name))
            readFile(updates.filePath(name), Kind::ManualUpdate, errors);
        const QString userChart = root + '/' + kUserChartDir + '/' + kUserChartFile;
        if (QFileInfo::exists(userChart))
            readFile(userChart, Kind::UserChart, errors);
    }
    redraw();
}

// Loads one file whole or not at all: a single bad feature rejects the file, and the store is
// touched only after all of them have been read.
void FakeUserObjectsManager::readFile(const QString& path, Kind kind, QStringList* errors)
{
    QByteArray bytes;
    QString why;
    QJsonParseError parsed;
    const QJsonDocument document =
        readEngineFile(path, bytes, why) ? QJsonDocument::fromJson(bytes, &parsed) : QJsonDocument();
    const QJsonObject collection = document.object();
    std::vector<MU::MasterObject> objects;
    bool ok = document.isObject() && collection.value("features").isArray();
    const QString cellName = collection.value("cell").toString();
    // The name is held to the same pattern as in refusal(), since a later save() builds the file
    // path from it.
    if (ok && kind == Kind::ManualUpdate)
        ok = plainName(cellName);
    const IChartCellSP cell = kind == Kind::UserChart
                                  ? IChartCellSP(m_userChartCell)
                                  : (ok ? cellNamed(cellName, collection.value("dataset").toString()) : nullptr);
    for (const QJsonValue& feature : collection.value("features").toArray()) {
        if (!ok)
            break;
        MU::MasterObject o;
        ok = readFeature(feature.toObject(), o);
        o.cell = cell;
        objects.push_back(std::move(o));
    }
    if (!ok) {
        // Renamed, the file no longer matches *.geojson and a later save cannot overwrite it. An
        // older file of that name goes first, because QFile::rename() does not replace an existing
        // one.
        const QString aside = path + QStringLiteral(".bad");
        QFile::remove(aside);
        const bool moved = QFile::rename(path, aside);
        if (errors)
            errors->append(QStringLiteral("user objects file %1 does not read: %2")
                               .arg(path, moved ? "kept aside as " + aside : "left in place"));
        return;
    }
    std::lock_guard<std::mutex> lock(m_store->m_mutex);
    // The counter only moves up, over all the files read. A file with nextId 12 whose highest id
    // is 9 leaves it at 12 or more; without a nextId, the highest id plus one decides.
    m_nextId = std::max(m_nextId, collection.value("nextId").toInt(1));
    auto& kept = objectsOf(kind);
    for (MU::MasterObject& o : objects) {
        m_nextId = std::max(m_nextId, o.id + 1);
        kept[o.id] = std::move(o);
    }
}

// Finds the installed cell of that name, or makes one that carries just the two names. The search
// is done at load time, so a chart store source set later does not change the cells the objects
// already hold.
IChartCellSP FakeUserObjectsManager::cellNamed(const QString& name, const QString& dataset) const
{
    std::function<std::shared_ptr<const ChartStore>()> source;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        source = m_chartStore;
    }
    if (const auto store = source ? source() : nullptr)
        for (const auto& cell : store->cellsByScale())
            if (cell->name == name)
                return cell;
    // A cell no longer installed: the objects keep its name.
    auto missing = std::make_shared<FakeChartCell>();
    missing->name = name;
    missing->dataset = dataset;
    return missing;
}

QString FakeUserObjectsManager::dataRoot() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_root;
}

void FakeUserObjectsManager::setChartStoreSource(std::function<std::shared_ptr<const ChartStore>()> source)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_chartStore = std::move(source);
}

void FakeUserObjectsManager::setClock(std::function<qint64()> clock)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_clock = std::move(clock);
}

// The operation is the bare method name, such as "createUserChartFeature". It stays failing until
// it is switched off.
void FakeUserObjectsManager::setFailing(const QString& operation, bool fail)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (fail)
        m_failing.insert(operation);
    else
        m_failing.erase(operation);
}

void FakeUserObjectsManager::setDictionaryGate(std::shared_ptr<Gate> gate)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_dictionaryGate = std::move(gate);
}

// This gate holds the import on its second stop check, inside importRows(), whereas
// setImportGate() holds it before any of that work begins.
void FakeUserObjectsManager::setImportReadGate(std::shared_ptr<Gate> gate)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_importReadGate = std::move(gate);
}

void FakeUserObjectsManager::setImportGate(std::shared_ptr<Gate> gate)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_importGate = std::move(gate);
}

int FakeUserObjectsManager::importStepsAfterHold() const
{
    return m_importStepsAfterHold;
}

QString FakeUserObjectsManager::lastImportRefusal() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_importRefusal;
}

bool FakeUserObjectsManager::failing(const char* operation) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_failing.count(QString::fromLatin1(operation)) > 0;
}

IChartCellSP FakeUserObjectsManager::userChartCell() const
{
    return m_userChartCell;
}

int FakeUserObjectsManager::manualUpdateCount() const
{
    std::lock_guard<std::mutex> lock(m_store->m_mutex);
    return static_cast<int>(m_store->m_manualUpdates.size());
}

// Takes the store's lock itself, so it must not be called where that lock is already held.
int FakeUserObjectsManager::userChartCount() const
{
    std::lock_guard<std::mutex> lock(m_store->m_mutex);
    return static_cast<int>(m_store->m_userChart.size());
}

bool FakeUserObjectsManager::userChartObjectsVisible() const
{
    std::lock_guard<std::mutex> lock(m_store->m_mutex);
    return m_store->m_userChartVisible;
}

// Publishes the new pictures first, so a scene that repaints on contentChanged() finds the current
// list. No lock may be held by the caller, as both mutexes are taken here.
void FakeUserObjectsManager::redraw()
{
    m_store->picture();
    // The list is copied so that contentChanged() runs without m_mutex, and a scene may call the
    // manager from there.
    std::vector<std::weak_ptr<FakeSDKScene>> scenes;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        scenes = m_scenes;
    }
    for (const auto& weak : scenes)
        if (const auto scene = weak.lock())
            scene->contentChanged();
}

// Without a manager both counts are 0, so the section has the same keys either way.
QJsonObject userObjectsSection(const FakeUserObjectsManager* manager)
{
    return {{"manualUpdates", manager ? manager->manualUpdateCount() : 0},
            {"userChart", manager ? manager->userChartCount() : 0}};
}

}  // namespace sim

/*
 * Turns RTZ route XML into a Route and a Route into RTZ 1.0, using libxml2. Reading goes from raw
 * checks on the bytes through parsing, the match of namespace and version, and schema validation
 * to toRoute(), which fills the standard values first and then applies either the project's
 * extension or the schedule. Writing refuses what RTZ cannot hold, builds a tree, validates it and
 * serialises it. RTZ stores a leg with the waypoint it arrives at and Route with the one it starts
 * from, so both directions shift legs by one. Schemas are parsed once per directory and shared by
 * the process.
 */
#include "routes/Rtz.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <map>
#include <mutex>
#include <set>

#include <GeographicLib/Geodesic.hpp>
#include <GeographicLib/Rhumb.hpp>
#include <QDateTime>
#include <QFile>
#include <QRegularExpression>
#include <QTextCodec>
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xmlerror.h>
#include <libxml/xmlschemas.h>

namespace sim::rtz {

const char* const kExtensionNamespace = "urn:korvel-ecs:route-extension:1";

namespace {

// The index is the RTZ minor version here, in kSchemaFiles and in the slots of Schemas, so the
// three must keep the same order.
const char* const kNamespaces[3] = {"http://www.cirm.org/RTZ/1/0", "http://www.cirm.org/RTZ/1/1",
                                    "http://www.cirm.org/RTZ/1/2"};
const char* const kSchemaFiles[3] = {"RTZ_Schema_version_1_0.xsd", "RTZ_Schema_version_1_1.xsd",
                                     "RTZ_Schema_version_1_2.xsd"};
constexpr double kMaxRadiusNm = 10.0;  // radius and cross-track limits lie in [0, 10) NM
// These numbers are what Waypoint::legGeometry holds and what the extension stores for the last
// leg, so changing them would change the meaning of files already written.
constexpr int kLoxodrome = 0;
constexpr int kOrthodrome = 1;

const xmlChar* x(const char* text)
{
    return reinterpret_cast<const xmlChar*>(text);
}

// ---- errors ----

// Collects libxml2's errors (structured handler) with their line numbers.
struct Errors
{
    QStringList lines;

    // The context must be an Errors object, since it is cast back without a check.
    static void handle(void* context, xmlErrorPtr error)
    {
        // Warnings are dropped; only errors and fatal errors reach the text shown to the user.
        if (!error || error->level < XML_ERR_ERROR)
            return;
        static const QRegularExpression namespaces(QStringLiteral("\\{[^}]*\\}"));
        // Validation messages spell names as "{namespace}leg"; without the braces part the reader
        // sees just "leg".
        QString message = QString::fromUtf8(error->message).trimmed().remove(namespaces);
        static_cast<Errors*>(context)->lines.append(
            error->line > 0 ? QStringLiteral("line %1: %2").arg(error->line).arg(message) : message);
    }

    QString text() const { return lines.join(QStringLiteral("; ")); }
};

// Routes this thread's libxml2 errors to `errors` while it lives.
class CollectErrors
{
public:
    // `errors` must outlive this object. The destructor clears the handler instead of restoring an
    // earlier one, so two of these must not be nested in one thread.
    explicit CollectErrors(Errors& errors) { xmlSetStructuredErrorFunc(&errors, &Errors::handle); }
    ~CollectErrors() { xmlSetStructuredErrorFunc(nullptr, nullptr); }
};

// A null input makes the load of an external entity fail, whatever its address.
xmlParserInputPtr refuseEntity(const char*, const char*, xmlParserCtxtPtr)
{
    return nullptr;
}

// ---- parsing ----

// The byte search finds declarations in UTF-8; other encodings are searched decoded.
bool mentionsDeclarations(const QByteArray& data)
{
    // One generic lambda serves both the bytes and the decoded text. A match inside a comment or a
    // text value counts too, so such a file is refused as well.
    const auto mentions = [](const auto& text) { return text.contains("<!DOCTYPE") || text.contains("<!ENTITY"); };
    if (mentions(data))
        return true;
    // The codec is recognised by its byte order mark. Without one, a zero among the first two
    // bytes points to UTF-16: "<" is 00 3C in big endian and 3C 00 in little endian.
    QTextCodec* codec = QTextCodec::codecForUtfText(data, nullptr);
    if (!codec && data.size() >= 2 && (data[0] == 0 || data[1] == 0))
        codec = QTextCodec::codecForName(data[0] == 0 ? "UTF-16BE" : "UTF-16LE");
    return codec && mentions(codec->toUnicode(data));
}

// A document type stops the parser before any declaration in it is read.
void stopAtDocumentType(void* context, const xmlChar*, const xmlChar*, const xmlChar*)
{
    // The flag is set because a stopped parser also leaves the document looking malformed; with it
    // read() can give the real reason. The parser's _private field must point to a bool.
    auto* parser = static_cast<xmlParserCtxtPtr>(context);
    *static_cast<bool*>(parser->_private) = true;
    xmlStopParser(parser);
}

// Freeing the document frees its whole tree, so a node pointer taken from it must not outlive the
// Doc.
struct DocDeleter
{
    void operator()(xmlDocPtr doc) const { xmlFreeDoc(doc); }
};
using Doc = std::unique_ptr<xmlDoc, DocDeleter>;

// The namespace has to match as well as the local name, so an element of the same name from
// another namespace, or from none, is passed over.
bool isElement(xmlNodePtr node, const char* name, const xmlChar* ns)
{
    return node && node->type == XML_ELEMENT_NODE && node->ns && xmlStrEqual(node->ns->href, ns) &&
           xmlStrEqual(node->name, x(name));
}

// Looks at direct children only and gives the first match. A null parent gives null, which lets
// calls be chained through elements that may be absent.
xmlNodePtr child(xmlNodePtr parent, const char* name, const xmlChar* ns)
{
    for (xmlNodePtr node = parent ? parent->children : nullptr; node; node = node->next) {
        if (isElement(node, name, ns))
            return node;
    }
    return nullptr;
}

// The matches come in document order, which toRoute() takes as the order of the route; a null
// parent gives an empty list.
std::vector<xmlNodePtr> children(xmlNodePtr parent, const char* name, const xmlChar* ns)
{
    std::vector<xmlNodePtr> found;
    for (xmlNodePtr node = parent ? parent->children : nullptr; node; node = node->next) {
        if (isElement(node, name, ns))
            found.push_back(node);
    }
    return found;
}

// An absent attribute gives nullopt and an empty one gives an empty string, so callers can tell
// the two apart.
std::optional<QString> attribute(xmlNodePtr node, const char* name)
{
    xmlChar* value = node ? xmlGetNoNsProp(node, x(name)) : nullptr;
    if (!value)
        return std::nullopt;
    QString text = QString::fromUtf8(reinterpret_cast<const char*>(value));
    // libxml2 hands out a copy of the value that the caller has to free.
    xmlFree(value);
    return text;
}

// Reads attributes of one element, the first problem kept with the element's line.
class Reader
{
public:
    // The problem text belongs to the caller and is shared by many readers, so the first failure
    // in the document is the one reported.
    Reader(xmlNodePtr node, QString& problem) : m_node(node), m_problem(problem) {}

    // Nullopt means absent or unusable; only the unusable value also sets the problem. With limits
    // 0 and 10 and highIncluded false, 9.99 passes while 10 and -1 are refused.
    std::optional<double> number(const char* name, double low = -HUGE_VAL, double high = HUGE_VAL,
                                 bool highIncluded = true)
    {
        return parse(name, "a number in range", [&](const QString& text, bool* ok) {
            const double value = text.toDouble(ok);
            *ok = *ok && std::isfinite(value) && value >= low && value <= high && (highIncluded || value != high);
            return value;
        });
    }

    // Any double, NaN and infinities included (the extension carries them as written).
    std::optional<double> anyNumber(const char* name)
    {
        return parse(name, "a number", [](const QString& text, bool* ok) { return text.toDouble(ok); });
    }

    std::optional<qlonglong> integer(const char* name)
    {
        return parse(name, "an integer", [](const QString& text, bool* ok) { return text.toLongLong(ok); });
    }

    std::optional<qulonglong> unsignedInteger(const char* name)
    {
        return parse(name, "an unsigned integer", [](const QString& text, bool* ok) { return text.toULongLong(ok); });
    }

    // Accepts just the four spellings of xsd:boolean; "True" or "yes" is a problem.
    std::optional<bool> boolean(const char* name)
    {
        return parse(name, "a boolean", [](const QString& text, bool* ok) {
            *ok = text == QLatin1String("true") || text == QLatin1String("1") || text == QLatin1String("false") ||
                  text == QLatin1String("0");
            return text == QLatin1String("true") || text == QLatin1String("1");
        });
    }

    // The result is in seconds since the epoch. Text with "Z" or an offset is converted by it, and
    // Qt takes text without either as local time.
    std::optional<int64_t> time(const char* name)
    {
        return parse(name, "a date and time", [](const QString& text, bool* ok) {
            const QDateTime when = QDateTime::fromString(text, Qt::ISODate);
            *ok = when.isValid();
            return static_cast<int64_t>(when.toSecsSinceEpoch());
        });
    }

    // Does nothing once a problem is recorded, so follow-up errors cannot hide the cause.
    void fail(const QString& what)
    {
        if (m_problem.isEmpty())
            m_problem = QStringLiteral("line %1: element '%2', %3")
                            .arg(xmlGetLineNo(m_node))
                            .arg(QString::fromUtf8(reinterpret_cast<const char*>(m_node->name)), what);
    }

private:
    // The attribute converted; a value that does not convert is the element's problem.
    template<class Convert>
    auto parse(const char* name, const char* what, Convert convert)
        -> std::optional<decltype(convert(QString(), nullptr))>
    {
        // An absent attribute is no problem at this level; callers that require one check for
        // nullopt and call fail() themselves.
        const auto text = attribute(m_node, name);
        if (!text)
            return std::nullopt;
        bool ok = false;
        // Surrounding blanks are trimmed for the conversion, while the message quotes the text as
        // it stands in the file.
        const auto value = convert(text->trimmed(), &ok);
        if (!ok) {
            fail(QStringLiteral("attribute '%1' value '%2' is not %3")
                     .arg(QLatin1String(name), *text, QLatin1String(what)));
            return std::nullopt;
        }
        return value;
    }

    xmlNodePtr m_node;
    QString& m_problem;
};

// The leg values of an RTZ leg element (or of the default waypoint's).
struct Leg
{
    // An empty value means "not given" and lets the default waypoint's value step in; a written 0
    // is a real value and wins over the default.
    std::optional<double> starboard, port;
    std::optional<int> geometry;
};

// A null element gives a Leg with nothing set, so callers need not check whether the leg exists.
Leg readLeg(xmlNodePtr leg, QString& problem)
{
    Leg values;
    if (!leg)
        return values;
    Reader reader(leg, problem);
    values.starboard = reader.number("starboardXTD", 0.0, kMaxRadiusNm, false);
    values.port = reader.number("portsideXTD", 0.0, kMaxRadiusNm, false);
    if (const auto type = attribute(leg, "geometryType")) {
        if (*type == QLatin1String("Loxodrome"))
            values.geometry = kLoxodrome;
        else if (*type == QLatin1String("Orthodrome"))
            values.geometry = kOrthodrome;
        else
            reader.fail(
                QStringLiteral("attribute 'geometryType' value '%1' is not one of Loxodrome, Orthodrome").arg(*type));
    }
    return values;
}

// The geometry of the starting waypoint decides: a loxodrome is measured along the rhumb line,
// anything else along the geodesic. The azimuths are required by the calls and dropped.
double legLengthMetres(const Waypoint& from, const Waypoint& to)
{
    double metres = 0.0, azimuth = 0.0, back = 0.0;
    const QGeoCoordinate a = from.position, b = to.position;
    if (from.legGeometry == kLoxodrome)
        GeographicLib::Rhumb::WGS84().Inverse(a.latitude(), a.longitude(), b.latitude(), b.longitude(), metres,
                                              azimuth);
    else
        GeographicLib::Geodesic::WGS84().Inverse(a.latitude(), a.longitude(), b.latitude(), b.longitude(), metres,
                                                 azimuth, back);
    return metres;
}

// Planned speeds and the departure time from the first schedule with a calculated part, where
// the file has no extension of ours. A schedule element gives the values of the leg arriving at
// its waypoint; a speed not given comes from the times and the leg's length.
void applySchedule(xmlNodePtr root, const xmlChar* ns, const std::map<qulonglong, size_t>& indexOfId, Route& route,
                   FileInfo& info)
{
    xmlNodePtr calculated = nullptr;
    for (xmlNodePtr schedule : children(child(root, "schedules", ns), "schedule", ns)) {
        if ((calculated = child(schedule, "calculated", ns)))
            break;
    }
    if (!calculated)
        return;
    // toRoute() has made sure of at least two waypoints and has set the leg geometries, on which
    // the lengths below depend.
    const size_t n = route.waypoints.size();
    // Values are collected by route index first, because a speed may need the times of two
    // neighbouring waypoints and the elements may come in any order.
    std::vector<std::optional<double>> speed(n);
    std::vector<std::optional<int64_t>> eta(n), etd(n);
    for (xmlNodePtr node = calculated->children; node; node = node->next) {
        // RTZ 1.0's schema spells the element "sheduleElement".
        if (!isElement(node, "scheduleElement", ns) && !isElement(node, "sheduleElement", ns))
            continue;
        // Problems in a schedule stay local: a malformed speed or time counts as not given and
        // does not fail the file.
        QString ignored;
        Reader reader(node, ignored);
        const auto id = reader.unsignedInteger("waypointId");
        // A missing or unreadable id takes the same path as an unknown one: a warning, and the
        // element is skipped.
        const auto at = id ? indexOfId.find(*id) : indexOfId.end();
        if (at == indexOfId.end()) {
            info.warnings.append(QStringLiteral("line %1: schedule element names no waypoint of the route, skipped")
                                     .arg(xmlGetLineNo(node)));
            continue;
        }
        // A later element for the same waypoint replaces all three values, including with "not
        // given".
        speed[at->second] = reader.number("speed", 0.0);
        eta[at->second] = reader.time("eta");
        etd[at->second] = reader.time("etd");
    }
    if (etd[0])
        route.etd = *etd[0];
    // Stops before the last waypoint, from which no leg departs; its planned speed is left alone.
    for (size_t i = 0; i + 1 < n; ++i) {
        Waypoint& wp = route.waypoints[i];
        // A given speed wins over one worked out from times. The speed given at waypoint i + 1
        // belongs to the leg that starts at i.
        if (speed[i + 1]) {
            wp.plannedSpeed = *speed[i + 1];
            continue;
        }
        // Without a departure time the arrival time stands in, as if there were no stay. The next
        // arrival must be strictly later, or the division would give an infinite or negative
        // speed. For example, 18520 m between 08:00 and 09:00 is 10 NM in 1 hour, so 10 knots.
        const std::optional<int64_t> departure = etd[i] ? etd[i] : eta[i];
        if (departure && eta[i + 1] && *eta[i + 1] > *departure)
            wp.plannedSpeed = legLengthMetres(wp, route.waypoints[i + 1]) / 1852.0 /
                              (static_cast<double>(*eta[i + 1] - *departure) / 3600.0);
    }
}

// Longitude 180 is accepted here although toRoute() refuses it for waypoints, since
// buildDocument() writes it as -180.
bool isValidPosition(double latitude, double longitude)
{
    return std::isfinite(latitude) && std::isfinite(longitude) && std::abs(latitude) <= 90.0 && longitude >= -180.0 &&
           longitude <= 180.0;
}

// The values of the project's extension, as written by write().
void applyExtension(xmlNodePtr data, Route& route, FileInfo& info, QString& problem)
{
    // Runs after the standard elements have been applied, so a value absent from the extension
    // mostly keeps what they gave.
    const xmlChar* ns = x(kExtensionNamespace);
    info.hasExtension = true;
    Reader reader(data, problem);
    // Kept optional so that an importer can tell "no creation time" from time 0 and supply its
    // own.
    info.createdTime = reader.integer("createdTime");
    info.changedTime = reader.integer("changedTime").value_or(0);
    info.version = static_cast<int>(reader.integer("version").value_or(0));
    route.changedTime = info.changedTime;
    route.etd = reader.integer("etd").value_or(0);
    route.version = info.version;

    if (xmlNodePtr settings = child(data, "checkSettings", ns)) {
        RouteCheckSettingsParams& params = route.checkSettings;
        Reader values(settings, problem);
        params.catzoc = static_cast<int32_t>(values.integer("catzoc").value_or(0));
        const auto minDist = values.integer("minDist");
        // Records whether the attribute was there, because the stored 0 alone would not show it.
        info.minDistGiven = minDist.has_value();
        params.minDist = static_cast<int32_t>(minDist.value_or(0));
        params.skp = values.anyNumber("skp").value_or(0.0);
        params.isBouy = values.boolean("isBuoy").value_or(true);
        // Removes the initial filters so that the map holds exactly what the file lists; a filter
        // absent from the file would otherwise stay with its initial setting.
        params.checkSettings.clear();
        for (xmlNodePtr filter : children(settings, "filter", ns)) {
            Reader f(filter, problem);
            const auto number = f.integer("class");
            // A filter without a class is passed over, and one without "on" counts as switched on.
            if (number)
                params.checkSettings.insert(static_cast<GroundCheckFilters>(*number), f.boolean("on").value_or(true));
        }
    }

    const size_t n = route.waypoints.size();
    for (xmlNodePtr node : children(data, "waypoint", ns)) {
        Reader w(node, problem);
        const auto index = w.integer("index");
        // The sign is tested before the cast to size_t. With 5 waypoints, 0 to 4 are accepted. A
        // missing or excessive index only warns, while one that is not an integer has already set
        // the problem and fails the file.
        if (!index || *index < 0 || static_cast<size_t>(*index) >= n) {
            info.warnings.append(
                QStringLiteral("line %1: extension waypoint beyond the route, skipped").arg(xmlGetLineNo(node)));
            continue;
        }
        Waypoint& wp = route.waypoints[static_cast<size_t>(*index)];
        // Falls back to the index, the same numbering toRoute() gives.
        wp.number = static_cast<uint32_t>(w.unsignedInteger("number").value_or(*index));
        wp.plannedSpeed = w.anyNumber("plannedSpeed").value_or(wp.plannedSpeed);
        wp.speedScale = w.anyNumber("speedScale").value_or(wp.speedScale);
        wp.reserved7 = w.anyNumber("reserved7").value_or(wp.reserved7);
        if (const auto hex = attribute(node, "reserved10")) {
            // The length is compared before copying, so that a longer value cannot run past the
            // field; 16 hexadecimal digits give the 8 bytes.
            const QByteArray bytes = QByteArray::fromHex(hex->toLatin1());
            if (bytes.size() == static_cast<int>(wp.reserved10.size()))
                std::copy(bytes.begin(), bytes.end(), wp.reserved10.begin());
            else
                w.fail(QStringLiteral("attribute 'reserved10' is not 8 bytes in hexadecimal"));
        }
        wp.isStreamUp = w.boolean("streamUp").value_or(false);
        wp.stayTime = static_cast<int32_t>(w.integer("stayTime").value_or(0));
        // The leg that starts at the last waypoint has no place in RTZ.
        if (static_cast<size_t>(*index) + 1 == n) {
            // Overrides the defaults toRoute() gave the last waypoint. On other waypoints these
            // attributes are ignored, as their legs come from the standard elements.
            wp.xtdPort = w.number("xtdPort", 0.0, kMaxRadiusNm, false).value_or(wp.xtdPort);
            wp.xtdStarboard = w.number("xtdStarboard", 0.0, kMaxRadiusNm, false).value_or(wp.xtdStarboard);
            wp.legGeometry = static_cast<int32_t>(w.integer("legGeometry").value_or(wp.legGeometry));
        }
        for (xmlNodePtr markNode : children(node, "eventMark", ns)) {
            Reader m(markNode, problem);
            RouteEventMark mark;
            const auto lat = m.number("lat", -90.0, 90.0);
            const auto lon = m.number("lon", -180.0, 180.0);
            // Each coordinate is set on its own, so a mark without a position keeps its initial
            // one; writeExtension() in turn leaves out coordinates that are NaN.
            if (lat)
                mark.position.setLatitude(*lat);
            if (lon)
                mark.position.setLongitude(*lon);
            mark.description = attribute(markNode, "description").value_or(QString()).toStdWString();
            mark.warningDistance = m.anyNumber("warningDistance").value_or(0.0);
            mark.warningTime = static_cast<int32_t>(m.integer("warningTime").value_or(0));
            mark.id = m.unsignedInteger("id").value_or(0);
            wp.eventMarks.push_back(std::move(mark));
        }
    }
}

// The route of a checked document; false with the first problem.
bool toRoute(xmlNodePtr root, const xmlChar* ns, Route& route, FileInfo& info, QString& error)
{
    // Checked here even though a schema may have done so already, because the schemas are
    // optional.
    xmlNodePtr routeInfo = child(root, "routeInfo", ns);
    xmlNodePtr waypointsNode = child(root, "waypoints", ns);
    if (!routeInfo || !waypointsNode) {
        error = QStringLiteral("line %1: element 'route' lacks '%2'")
                    .arg(xmlGetLineNo(root))
                    .arg(routeInfo ? "waypoints" : "routeInfo");
        return false;
    }
    route.name = attribute(routeInfo, "routeName").value_or(QString()).toStdWString();
    route.author = attribute(routeInfo, "routeAuthor").value_or(QString()).toStdWString();

    QString problem;
    // The default waypoint may be absent: child() and readLeg() pass null through, and the default
    // leg is then empty.
    xmlNodePtr defaults = child(waypointsNode, "defaultWaypoint", ns);
    const Leg defaultLeg = readLeg(child(defaults, "leg", ns), problem);
    const std::optional<double> defaultRadius =
        defaults ? Reader(defaults, problem).number("radius", 0.0, kMaxRadiusNm, false) : std::nullopt;

    const std::vector<xmlNodePtr> nodes = children(waypointsNode, "waypoint", ns);
    // One waypoint makes no leg, and the schedule code relies on this minimum when it takes index
    // 0.
    if (nodes.size() < 2) {
        error = QStringLiteral("line %1: element 'waypoints' holds %2 waypoints, a route needs at least 2")
                    .arg(xmlGetLineNo(waypointsNode))
                    .arg(nodes.size());
        return false;
    }
    // Ids are free numbers used for lookup by the schedule; the order of the route is that of the
    // elements, not of the ids.
    std::map<qulonglong, size_t> indexOfId;
    std::vector<Leg> arriving;
    // The condition also stops the loop before it starts if the default waypoint had a problem.
    for (size_t i = 0; i < nodes.size() && problem.isEmpty(); ++i) {
        xmlNodePtr node = nodes[i];
        Reader reader(node, problem);
        const auto id = reader.unsignedInteger("id");
        if (!id) {
            reader.fail(QStringLiteral("attribute 'id' is missing"));
            break;
        }
        // emplace() leaves the map unchanged for a known id, and its second result reports that. A
        // repeated id would make schedule references ambiguous.
        if (!indexOfId.emplace(*id, i).second) {
            reader.fail(QStringLiteral("duplicate waypoint id %1").arg(*id));
            break;
        }
        xmlNodePtr positionNode = child(node, "position", ns);
        if (!positionNode) {
            reader.fail(QStringLiteral("child 'position' is missing"));
            break;
        }
        Reader position(positionNode, problem);
        const auto lat = position.number("lat", -90.0, 90.0);
        const auto lon = position.number("lon", -180.0, 180.0, false);
        // number() says nothing about an absent attribute, so that case is caught here, and only
        // if no coordinate was already found malformed.
        if (problem.isEmpty() && (!lat || !lon))
            position.fail(QStringLiteral("attribute '%1' is missing").arg(lat ? "lon" : "lat"));
        Waypoint wp;
        wp.number = static_cast<uint32_t>(i);
        if (lat && lon)
            wp.position = QGeoCoordinate(*lat, *lon);
        wp.name = attribute(node, "name").value_or(QString()).toStdWString();
        // The waypoint's own radius comes first, then the default waypoint's, then 0.
        wp.turnRadius = reader.number("radius", 0.0, kMaxRadiusNm, false).value_or(defaultRadius.value_or(0.0));
        // Grows in step with route.waypoints, so the same index names the same waypoint in both.
        arriving.push_back(readLeg(child(node, "leg", ns), problem));
        route.waypoints.push_back(std::move(wp));
    }
    if (!problem.isEmpty()) {
        error = problem;
        return false;
    }
    // An RTZ leg arrives at its waypoint; ours starts there. The first waypoint's leg means nothing.
    for (size_t i = 0; i < route.waypoints.size(); ++i) {
        const Leg none;
        // With three waypoints, 0 takes the leg read at 1, 1 takes the one read at 2, and the last
        // takes the empty leg and so the defaults.
        const Leg& leg = i + 1 < arriving.size() ? arriving[i + 1] : none;
        Waypoint& wp = route.waypoints[i];
        // Each value falls back separately: a leg that gives only starboardXTD still gets its port
        // limit and geometry from the default leg.
        wp.xtdStarboard = leg.starboard.value_or(defaultLeg.starboard.value_or(0.0));
        wp.xtdPort = leg.port.value_or(defaultLeg.port.value_or(0.0));
        wp.legGeometry = leg.geometry.value_or(defaultLeg.geometry.value_or(kLoxodrome));
    }

    // Needs the loop above to have run, since the extension overrides the last leg and the
    // schedule measures legs by their geometry. With an extension present the schedule is not
    // consulted at all. The container is in the RTZ namespace, its content in the project's own.
    if (xmlNodePtr data = child(child(root, "extensions", ns), "routeData", x(kExtensionNamespace)))
        applyExtension(data, route, info, problem);
    else
        applySchedule(root, ns, indexOfId, route, info);
    if (!problem.isEmpty()) {
        error = problem;
        return false;
    }
    return true;
}

// ---- writing ----

QByteArray decimal(double value)
{
    // Fixed notation can be long: the largest double has 309 digits, and the tiniest ones need
    // some 330 characters. to_chars ignores the locale, so the separator is a point on every
    // system.
    char buffer[400];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
    return QByteArray(buffer, static_cast<int>(result.ptr - buffer));
}

// The shortest text that reads back as the same double (fixed notation, as xsd:decimal wants).
void setNumber(xmlNodePtr node, const char* name, double value)
{
    // xmlNewProp() copies the text, so the temporary may end with the statement.
    xmlNewProp(node, x(name), x(decimal(value).constData()));
}

void setInteger(xmlNodePtr node, const char* name, qlonglong value)
{
    xmlNewProp(node, x(name), x(QByteArray::number(value).constData()));
}

void setText(xmlNodePtr node, const char* name, const std::wstring& value)
{
    // The value is passed unescaped; the serialiser escapes characters such as "&" and quotes when
    // it writes the document.
    xmlNewProp(node, x(name), x(QString::fromStdWString(value).toUtf8().constData()));
}

// XML 1.0 has no form for most control characters, not even an escaped one, so such text must be
// refused before the tree is built.
bool xmlCarries(const std::wstring& text)
{
    for (wchar_t c : text) {
        const auto u = static_cast<uint32_t>(c);
        const bool ok = u == 0x9 || u == 0xA || u == 0xD || (u >= 0x20 && u <= 0xD7FF) ||
                        (u >= 0xE000 && u <= 0xFFFD) || (u >= 0x10000 && u <= 0x10FFFF);
        if (!ok)
            return false;
    }
    return true;
}

// Counts from 1 for the user, whereas ids and indexes in the file count from 0.
QString waypointName(const Route& route, size_t i)
{
    const std::wstring& name = route.waypoints[i].name;
    return name.empty() ? QStringLiteral("waypoint %1").arg(i + 1)
                        : QStringLiteral("waypoint %1 (\"%2\")").arg(i + 1).arg(QString::fromStdWString(name));
}

// Must agree with the limits toRoute() reads with, otherwise a file could be written that cannot
// be read back. NaN and infinities fail the first test.
bool inRtzRange(double value)
{
    return std::isfinite(value) && value >= 0.0 && value < kMaxRadiusNm;
}

// What RTZ 1.0 cannot hold, named; empty when the route fits.
QString unfit(const Route& route)
{
    // Checked on the route before any XML exists, so a message can name the waypoint. When no
    // schema is loaded, these are the only checks before writing.
    if (route.waypoints.size() < 2)
        return QStringLiteral("RTZ needs at least 2 waypoints, the route has %1").arg(route.waypoints.size());
    if (!xmlCarries(route.name) || !xmlCarries(route.author))
        return QStringLiteral("the route's name or author holds a character XML cannot carry");
    for (size_t i = 0; i < route.waypoints.size(); ++i) {
        const Waypoint& wp = route.waypoints[i];
        const QString which = waypointName(route, i);
        if (!isValidPosition(wp.position.latitude(), wp.position.longitude()))
            return which + QStringLiteral(": the position is not valid");
        if (!inRtzRange(wp.turnRadius))
            return which + QStringLiteral(": turn radius %1 NM is not in [0, 10) NM").arg(wp.turnRadius);
        if (!inRtzRange(wp.xtdPort) || !inRtzRange(wp.xtdStarboard))
            return which + QStringLiteral(": cross-track limits %1 / %2 NM are not in [0, 10) NM")
                               .arg(wp.xtdPort)
                               .arg(wp.xtdStarboard);
        if (wp.legGeometry != kLoxodrome && wp.legGeometry != kOrthodrome)
            return which + QStringLiteral(": leg geometry %1 is neither 0 nor 1").arg(wp.legGeometry);
        if (!xmlCarries(wp.name))
            return which + QStringLiteral(": the name holds a character XML cannot carry");
        for (const RouteEventMark& mark : wp.eventMarks) {
            // A mark with neither coordinate is allowed and is written without a position. One
            // with just a single NaN is not unplaced, and isValidPosition() then refuses it.
            const bool unplaced = std::isnan(mark.position.latitude()) && std::isnan(mark.position.longitude());
            if (!xmlCarries(mark.description) ||
                !(unplaced || isValidPosition(mark.position.latitude(), mark.position.longitude())))
                return which + QStringLiteral(": an event mark has no valid position or description");
        }
    }
    return {};
}

void writeExtension(xmlNodePtr extensions, const Route& route)
{
    // The element first takes over its parent's RTZ namespace; the project's can be declared only
    // on an existing node, so it is created, given the declaration and then switched over.
    // Children are passed ns explicitly.
    xmlNodePtr data = xmlNewChild(extensions, nullptr, x("routeData"), nullptr);
    xmlNsPtr ns = xmlNewNs(data, x(kExtensionNamespace), x("ecs"));
    xmlSetNs(data, ns);
    setInteger(data, "createdTime", route.createdTime);
    setInteger(data, "changedTime", route.changedTime);
    setInteger(data, "etd", route.etd);
    setInteger(data, "version", route.version);
    setInteger(data, "checkStatus", route.checkStatus);

    const RouteCheckSettingsParams& params = route.checkSettings;
    xmlNodePtr settings = xmlNewChild(data, ns, x("checkSettings"), nullptr);
    setInteger(settings, "catzoc", params.catzoc);
    setInteger(settings, "minDist", params.minDist);
    setNumber(settings, "skp", params.skp);
    xmlNewProp(settings, x("isBuoy"), x(params.isBouy ? "true" : "false"));
    // In the order the settings page lists them, then any others.
    std::vector<int> classes;
    for (GroundCheckFilters filter : kGroundCheckFilters) {
        // Listed only if the route has a setting for it, so reading the file back yields the same
        // set of filters.
        if (params.checkSettings.contains(filter))
            classes.push_back(filter);
    }
    // The set sorts the remaining classes by number, so their order in the file does not depend on
    // how the map iterates.
    std::set<int> others;
    for (auto it = params.checkSettings.cbegin(); it != params.checkSettings.cend(); ++it) {
        if (std::find(classes.begin(), classes.end(), it.key()) == classes.end())
            others.insert(it.key());
    }
    classes.insert(classes.end(), others.begin(), others.end());
    for (int number : classes) {
        xmlNodePtr filter = xmlNewChild(settings, ns, x("filter"), nullptr);
        setInteger(filter, "class", number);
        xmlNewProp(filter, x("on"),
                   x(params.checkSettings.value(static_cast<GroundCheckFilters>(number)) ? "true" : "false"));
    }

    for (size_t i = 0; i < route.waypoints.size(); ++i) {
        const Waypoint& wp = route.waypoints[i];
        xmlNodePtr node = xmlNewChild(data, ns, x("waypoint"), nullptr);
        // applyExtension() finds the waypoint again by this index, not by the id in the standard
        // part.
        setInteger(node, "index", static_cast<qlonglong>(i));
        setInteger(node, "number", wp.number);
        setNumber(node, "plannedSpeed", wp.plannedSpeed);
        setNumber(node, "speedScale", wp.speedScale);
        setNumber(node, "reserved7", wp.reserved7);
        // The raw bytes become 16 hexadecimal digits, the form applyExtension() checks for.
        xmlNewProp(node, x("reserved10"),
                   x(QByteArray(reinterpret_cast<const char*>(wp.reserved10.data()), 8).toHex().constData()));
        xmlNewProp(node, x("streamUp"), x(wp.isStreamUp ? "true" : "false"));
        setInteger(node, "stayTime", wp.stayTime);
        // The standard part writes a leg with the waypoint it arrives at, so the values stored at
        // the last waypoint would be lost without these attributes.
        if (i + 1 == route.waypoints.size()) {
            setNumber(node, "xtdPort", wp.xtdPort);
            setNumber(node, "xtdStarboard", wp.xtdStarboard);
            setInteger(node, "legGeometry", wp.legGeometry);
        }
        for (const RouteEventMark& mark : wp.eventMarks) {
            xmlNodePtr markNode = xmlNewChild(node, ns, x("eventMark"), nullptr);
            // Written as unsigned directly, because setInteger() takes a signed number and would
            // turn ids above its range negative.
            xmlNewProp(markNode, x("id"), x(QByteArray::number(static_cast<qulonglong>(mark.id)).constData()));
            // NaN is left out because the reader demands a number in range when the attribute is
            // present.
            if (!std::isnan(mark.position.latitude()))
                setNumber(markNode, "lat", mark.position.latitude());
            if (!std::isnan(mark.position.longitude()))
                setNumber(markNode, "lon", mark.position.longitude());
            setText(markNode, "description", mark.description);
            setNumber(markNode, "warningDistance", mark.warningDistance);
            setInteger(markNode, "warningTime", mark.warningTime);
        }
    }
}

Doc buildDocument(const Route& route)
{
    // Expects a route that unfit() has passed. Nodes become part of the document as they are
    // attached, so the Doc alone owns everything built here.
    Doc doc(xmlNewDoc(x("1.0")));
    xmlNodePtr root = xmlNewNode(nullptr, x("route"));
    // Without a prefix this is the default namespace, so the RTZ elements appear unprefixed.
    xmlNsPtr ns = xmlNewNs(root, x(kNamespaces[0]), nullptr);
    xmlSetNs(root, ns);
    xmlDocSetRootElement(doc.get(), root);
    xmlNewProp(root, x("version"), x("1.0"));

    xmlNodePtr info = xmlNewChild(root, ns, x("routeInfo"), nullptr);
    setText(info, "routeName", route.name);
    if (!route.author.empty())
        setText(info, "routeAuthor", route.author);

    xmlNodePtr waypoints = xmlNewChild(root, ns, x("waypoints"), nullptr);
    for (size_t i = 0; i < route.waypoints.size(); ++i) {
        const Waypoint& wp = route.waypoints[i];
        xmlNodePtr node = xmlNewChild(waypoints, ns, x("waypoint"), nullptr);
        // Ids follow the order of the route from 0, which makes them unique as the reader
        // requires.
        setInteger(node, "id", static_cast<qlonglong>(i));
        if (!wp.name.empty())
            setText(node, "name", wp.name);
        setNumber(node, "radius", wp.turnRadius);
        xmlNodePtr position = xmlNewChild(node, ns, x("position"), nullptr);
        setNumber(position, "lat", wp.position.latitude());
        // The schema's longitudes end below 180.
        setNumber(position, "lon", wp.position.longitude() == 180.0 ? -180.0 : wp.position.longitude());
        // No leg arrives at the first waypoint.
        if (i == 0)
            continue;
        // The reverse of the shift in toRoute(): the leg from waypoint 1 to 2 is kept at waypoint
        // 1 and written inside the element of waypoint 2.
        const Waypoint& from = route.waypoints[i - 1];
        xmlNodePtr leg = xmlNewChild(node, ns, x("leg"), nullptr);
        setNumber(leg, "starboardXTD", from.xtdStarboard);
        setNumber(leg, "portsideXTD", from.xtdPort);
        xmlNewProp(leg, x("geometryType"), x(from.legGeometry == kLoxodrome ? "Loxodrome" : "Orthodrome"));
    }
    writeExtension(xmlNewChild(root, ns, x("extensions"), nullptr), route);
    return doc;
}

// `schema` must be an xmlSchemaPtr; it is only borrowed. On failure `error` is filled.
bool validate(xmlDocPtr doc, void* schema, QString& error)
{
    Errors errors;
    xmlSchemaValidCtxtPtr context = xmlSchemaNewValidCtxt(static_cast<xmlSchemaPtr>(schema));
    if (!context) {
        error = QStringLiteral("cannot make a schema validation context");
        return false;
    }
    // The handler is tied to this context, so errors are collected here without a CollectErrors in
    // place.
    xmlSchemaSetValidStructuredErrors(context, &Errors::handle, &errors);
    const int result = xmlSchemaValidateDoc(context, doc);
    xmlSchemaFreeValidCtxt(context);
    // Zero alone means valid; a positive result is a validation error and a negative one an
    // internal failure, which may come without a message.
    if (result == 0)
        return true;
    error = errors.lines.isEmpty() ? QStringLiteral("schema validation failed") : errors.text();
    return false;
}

}  // namespace

void initialize()
{
    // The entity loader is a global setting of libxml2, so this takes effect for the whole
    // process; later calls do nothing.
    static std::once_flag once;
    std::call_once(once, [] {
        xmlInitParser();
        // Nothing outside the document is ever loaded: no DTD, no external entity, no network.
        xmlSetExternalEntityLoader(&refuseEntity);
    });
}

std::shared_ptr<const Schemas> Schemas::load(const QString& directory)
{
    static std::mutex mutex;
    static std::map<QString, std::shared_ptr<const Schemas>> loaded;
    initialize();
    // Held through the parsing, so two threads asking for one directory do not parse it twice.
    std::lock_guard<std::mutex> lock(mutex);
    // The map keeps a reference for the life of the process. A result with missing schemas is kept
    // too, so files added later are not noticed until a restart.
    auto& kept = loaded[directory];
    if (kept)
        return kept;
    std::shared_ptr<Schemas> schemas(new Schemas);
    for (int minor = 0; minor < 3; ++minor) {
        QFile file(directory + QLatin1Char('/') + QLatin1String(kSchemaFiles[minor]));
        QByteArray text;
        // A file that cannot be opened leaves the text empty and ends up listed as missing, like
        // one that does not parse.
        if (file.open(QIODevice::ReadOnly))
            text = file.readAll();
        xmlSchemaPtr schema = nullptr;
        if (!text.isEmpty()) {
            Errors errors;
            // Takes the errors so that libxml2 does not print them; their text is dropped, and
            // only the file name is reported.
            CollectErrors collecting(errors);
            if (xmlSchemaParserCtxtPtr parser = xmlSchemaNewMemParserCtxt(text.constData(), text.size())) {
                schema = xmlSchemaParse(parser);
                xmlSchemaFreeParserCtxt(parser);
            }
        }
        schemas->m_schemas[minor] = schema;
        if (!schema)
            schemas->m_missing.append(QLatin1String(kSchemaFiles[minor]));
    }
    kept = schemas;
    return kept;
}

Schemas::~Schemas()
{
    // Slots of schemas that did not load are null.
    for (void* schema : m_schemas) {
        if (schema)
            xmlSchemaFree(static_cast<xmlSchemaPtr>(schema));
    }
}

bool read(const QByteArray& data, const Schemas* schemas, Route& route, FileInfo& info, QString& error)
{
    // route and info are replaced only at the very end, so a refused file leaves the caller's
    // values as they were.
    initialize();
    if (data.size() > kMaxFileBytes) {
        error = QStringLiteral("file is larger than 32 MiB");
        return false;
    }
    // The signatures of an archive with entries and of an empty one; caught here so the user is
    // told about the zip and not about malformed XML.
    if (data.startsWith("PK\x03\x04") || data.startsWith("PK\x05\x06")) {
        error = QStringLiteral("file is a zip archive");
        return false;
    }
    // Precedes the parser, which is thus not given a file that mentions such declarations; the
    // handlers below catch a document type this search does not see.
    if (mentionsDeclarations(data)) {
        error = QStringLiteral("document type or entity declarations are not allowed");
        return false;
    }

    Errors errors;
    Doc doc;
    bool documentType = false;
    {
        CollectErrors collecting(errors);
        xmlParserCtxtPtr parser = xmlNewParserCtxt();
        if (!parser) {
            error = QStringLiteral("cannot make an XML parser");
            return false;
        }
        // Gives the handler a way to report back; libxml2 leaves this field to the application.
        parser->_private = &documentType;
        // Must be replaced before the parse starts, since the handlers are called while the
        // document is being read.
        parser->sax->internalSubset = &stopAtDocumentType;
        parser->sax->externalSubset = &stopAtDocumentType;
        // Network access is off, and line numbers above 65535 are kept so that messages point to
        // the right place in long files.
        doc.reset(xmlCtxtReadMemory(parser, data.constData(), data.size(), "route.rtz", nullptr,
                                    XML_PARSE_NONET | XML_PARSE_BIG_LINES));
        // Copied out before the context that holds it is freed.
        const bool wellFormed = parser->wellFormed;
        xmlFreeParserCtxt(parser);
        // A parse stopped by a document type is let through to the check below, which gives the
        // true reason.
        if (!documentType && (!doc || !wellFormed)) {
            error = QStringLiteral("not well-formed XML: ") +
                    (errors.lines.isEmpty() ? QStringLiteral("no document") : errors.text());
            return false;
        }
    }
    // Checked again on the tree: RTZ has none.
    if (documentType || (doc && (doc->intSubset || doc->extSubset))) {
        error = QStringLiteral("document type or entity declarations are not allowed");
        return false;
    }

    xmlNodePtr root = xmlDocGetRootElement(doc.get());
    int minor = -1;
    // A root without a namespace, or with an unknown one, leaves minor at -1 and is refused next.
    for (int i = 0; i < 3 && root && root->ns; ++i) {
        if (xmlStrEqual(root->ns->href, x(kNamespaces[i])))
            minor = i;
    }
    if (!root || minor < 0 || !xmlStrEqual(root->name, x("route"))) {
        error = QStringLiteral("the root element is not an RTZ 1.0, 1.1 or 1.2 route");
        return false;
    }
    const QString expected = QStringLiteral("1.%1").arg(minor);
    const QString version = attribute(root, "version").value_or(QString());
    // The namespace decides the version and the attribute must agree: the second namespace
    // requires "1.1", and a missing attribute is a mismatch too.
    if (version != expected) {
        error = QStringLiteral("line %1: version \"%2\" does not match the namespace of RTZ %3")
                    .arg(xmlGetLineNo(root))
                    .arg(version, expected);
        return false;
    }
    // If this version's schema was not loaded, the structural checks in toRoute() have to do.
    if (schemas && schemas->schema(minor)) {
        QString invalid;
        if (!validate(doc.get(), schemas->schema(minor), invalid)) {
            error = QStringLiteral("breaks the RTZ %1 schema: %2").arg(expected, invalid);
            return false;
        }
    }

    // Filled apart from the caller's objects, because toRoute() may stop halfway through the
    // waypoints.
    Route parsed;
    FileInfo parsedInfo;
    parsedInfo.minorVersion = minor;
    if (!toRoute(root, x(kNamespaces[minor]), parsed, parsedInfo, error))
        return false;
    route = std::move(parsed);
    info = std::move(parsedInfo);
    return true;
}

bool write(const Route& route, const Schemas* schemas, QByteArray& out, QString& error)
{
    initialize();
    // The output is assigned only when all steps have succeeded, so a refusal leaves it unchanged.
    const QString problem = unfit(route);
    if (!problem.isEmpty()) {
        error = problem;
        return false;
    }
    Doc doc = buildDocument(route);
    // Slot 0 is the schema of RTZ 1.0, the version buildDocument() writes. A breach is reported
    // before any text is produced.
    if (schemas && schemas->schema(0)) {
        QString invalid;
        if (!validate(doc.get(), schemas->schema(0), invalid)) {
            error = QStringLiteral("the file would break the RTZ 1.0 schema: ") + invalid;
            return false;
        }
    }
    xmlChar* text = nullptr;
    int size = 0;
    // The last argument asks for indented output. The buffer comes from libxml2 and stays null on
    // failure.
    xmlDocDumpFormatMemoryEnc(doc.get(), &text, &size, "UTF-8", 1);
    if (!text) {
        error = QStringLiteral("cannot serialise the route");
        return false;
    }
    // The bytes are copied first, since the buffer has to go back through xmlFree().
    out = QByteArray(reinterpret_cast<const char*>(text), size);
    xmlFree(text);
    return true;
}

}  // namespace sim::rtz

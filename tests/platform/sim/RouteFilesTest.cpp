// Route files of the routes database stand-in: RTZ through libxml2 with schema validation, RTZP
// through libarchive, and the names of the files it writes.
#include <gtest/gtest.h>

#include <cmath>
#include <map>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTextCodec>
#include <QXmlStreamReader>
#include <archive.h>
#include <archive_entry.h>
#include <libxml/parser.h>
#include <libxml/xmlschemas.h>

#include "FakeLogger.h"
#include "common/HostileFiles.h"
#include "common/RouteFixture.h"
#include "common/TestSupport.h"
#include "routes/FakeRoutesDatabaseManager.h"
#include "routes/Rtz.h"
#include "routes/Rtzp.h"

// Drives FakeRoutesDatabaseManager through import, export and the reading of file information,
// with a database in a temporary folder, a fixed clock and a fake logger supplied by the fixture.
// Files come from the shared test data or are built in memory; an imported route is read back from
// the database by its uid and compared. Expected values are worked out apart from the manager,
// with Qt's XML reader for the content and with libxml2 called directly for the schema. Tests of
// refusals look at the message as well as the result, and at whether the database or the folder
// stayed as it was.
ECS_STARTS_THREADS;

namespace {

using sim::FakeRoutesDatabaseManager;

const QString kRtz12 = QStringLiteral("http://www.cirm.org/RTZ/1/2");

QString shared(const QString& relative)
{
    return testsupport::sharedDataDir() + "/" + relative;
}

// A file that cannot be opened gives an empty array, the same as an empty file, so a caller that
// needs the difference has to check for the file first.
QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// True when the file opened and the whole array was taken. Opening for writing alone empties an
// existing file, so an older one is replaced.
bool writeAll(const QString& path, const QByteArray& data)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(data) == data.size();
}

// A zip of the given entries (name, bytes), written with libarchive as another program would;
// empty when libarchive cannot take the options.
QByteArray zip(const std::vector<std::pair<QString, QByteArray>>& entries, const char* options = nullptr)
{
    // libarchive writes into this fixed buffer and does not enlarge it, so the finished archive
    // has to fit into 4 MiB. The largest input here is a run of blanks just over the RTZ size
    // limit, which shrinks to less than 1 MiB.
    QByteArray out(4 * 1024 * 1024, '\0');
    size_t used = 0;
    archive* a = archive_write_new();
    archive_write_set_format_zip(a);
    if (options && (archive_write_set_options(a, options) != ARCHIVE_OK ||
                    archive_write_set_passphrase(a, "secret") != ARCHIVE_OK)) {
        archive_write_free(a);
        return {};
    }
    archive_write_open_memory(a, out.data(), static_cast<size_t>(out.size()), &used);
    for (const auto& entry : entries) {
        archive_entry* e = archive_entry_new();
        archive_entry_set_pathname(e, entry.first.toUtf8().constData());
        archive_entry_set_filetype(e, AE_IFREG);
        archive_entry_set_perm(e, 0644);
        // The size belongs to the entry's header, so it has to be set before the header is written
        // and has to match the data that follows.
        archive_entry_set_size(e, entry.second.size());
        archive_write_header(a, e);
        archive_write_data(a, entry.second.constData(), static_cast<size_t>(entry.second.size()));
        archive_entry_free(e);
    }
    // Closing writes the zip's central directory and brings the used count to its final value, so
    // the buffer can be cut to length only afterwards.
    archive_write_close(a);
    archive_write_free(a);
    out.truncate(static_cast<int>(used));
    return out;
}

// Validates a file against one of the shared schemas with libxml2 directly.
bool validates(const QString& file, const QString& schemaFile, QString* why = nullptr)
{
    const QByteArray schemaText = readAll(schemaFile);
    // The context reads straight from schemaText, which therefore has to live until the schema is
    // parsed.
    xmlSchemaParserCtxtPtr parser = xmlSchemaNewMemParserCtxt(schemaText.constData(), schemaText.size());
    xmlSchemaPtr schema = xmlSchemaParse(parser);
    xmlSchemaFreeParserCtxt(parser);
    const QByteArray text = readAll(file);
    // XML_PARSE_NONET keeps libxml2 from fetching anything over the network. A text that is not
    // well-formed gives a null document, which counts as not valid through the -1 below.
    xmlDocPtr doc = xmlReadMemory(text.constData(), text.size(), "export.rtz", nullptr, XML_PARSE_NONET);
    xmlSchemaValidCtxtPtr context = xmlSchemaNewValidCtxt(schema);
    const int result = doc ? xmlSchemaValidateDoc(context, doc) : -1;
    // The validation context refers to the schema, so it is freed before it.
    xmlSchemaFreeValidCtxt(context);
    xmlFreeDoc(doc);
    xmlSchemaFree(schema);
    // The caller gets the first 2000 bytes of the file that failed, to be printed with the failed
    // check, and not the validator's own message.
    if (why && result != 0)
        *why = QString::fromUtf8(text.left(2000));
    return result == 0;
}

// What a valid RTZ file holds per waypoint, read independently with Qt's XML reader: the
// default waypoint fills what a waypoint lacks, and an RTZ leg belongs to the waypoint before.
struct Expected
{
    QString name;
    // The lists below run parallel to the waypoints, one entry for each of these.
    int count = 0;
    std::vector<double> lat, lon, radius, starboard, port;
    std::vector<int> geometry;
    QStringList names;
};

// Walks the file once, keeping the path of open elements, and collects radius and leg values as
// optionals, so that a missing attribute stays distinct from a zero. The defaults are applied
// after the loop, when the number of waypoints and the default waypoint are known.
Expected expectedFrom(const QString& path)
{
    struct Leg
    {
        std::optional<double> starboard, port;
        std::optional<int> geometry;
    };
    QXmlStreamReader xml(readAll(path));
    QString ns;
    std::optional<double> defaultRadius;
    Leg defaultLeg;
    std::vector<std::optional<double>> radius;
    std::vector<Leg> legs;
    Expected e;
    QStringList path_;
    while (!xml.atEnd()) {
        xml.readNext();
        // Taking the name off here mirrors the append below. The reader reports a start and an end
        // for an empty element such as <leg/> too, so the path stays in balance.
        if (xml.isEndElement())
            path_.removeLast();
        if (!xml.isStartElement())
            continue;
        path_.append(xml.name().toString());
        const auto a = xml.attributes();
        const auto number = [&](const char* attribute) -> std::optional<double> {
            if (!a.hasAttribute(QLatin1String(attribute)))
                return std::nullopt;
            return a.value(QLatin1String(attribute)).toDouble();
        };
        const auto readLeg = [&]() {
            Leg leg{number("starboardXTD"), number("portsideXTD"), std::nullopt};
            // Orthodrome gives 1 and any other value 0. A leg without the attribute stays empty,
            // so that the default leg can still fill it.
            if (a.hasAttribute("geometryType"))
                leg.geometry = a.value("geometryType") == QLatin1String("Orthodrome") ? 1 : 0;
            return leg;
        };
        // The namespace of the root element is taken as the file's own, which lets the same code
        // read the different RTZ versions.
        if (path_.size() == 1)
            ns = xml.namespaceUri().toString();
        // Elements of a foreign namespace, such as those inside an extension, are passed over only
        // after they went onto the path, because their end takes the last name off again.
        if (xml.namespaceUri() != ns)
            continue;
        const QString where = path_.join('/');
        if (where == "route/routeInfo")
            e.name = a.value("routeName").toString();
        else if (where == "route/waypoints/defaultWaypoint")
            defaultRadius = number("radius");
        else if (where == "route/waypoints/defaultWaypoint/leg")
            defaultLeg = readLeg();
        else if (where == "route/waypoints/waypoint") {
            // Opens the entries of this waypoint empty. Its leg is a child element and is read
            // later, so it replaces legs.back(); a waypoint without a leg keeps the empty one.
            radius.push_back(number("radius"));
            legs.push_back({});
            e.names.append(a.value("name").toString());
        } else if (where == "route/waypoints/waypoint/position") {
            e.lat.push_back(a.value("lat").toDouble());
            e.lon.push_back(a.value("lon").toDouble());
        } else if (where == "route/waypoints/waypoint/leg") {
            legs.back() = readLeg();
        }
    }
    e.count = static_cast<int>(radius.size());
    for (int i = 0; i < e.count; ++i) {
        // The waypoint's own value wins, then the default waypoint's, then zero: with a default
        // radius of 0.5, a waypoint without a radius gets 0.5.
        e.radius.push_back(radius[i].value_or(defaultRadius.value_or(0.0)));
        static const Leg noLeg;
        // RTZ puts a leg on the waypoint it leads to, while a Route keeps it on the waypoint it
        // starts from. So waypoint 0 takes the leg read at waypoint 1, and the last one takes an
        // empty leg, which the default leg then fills.
        const Leg& leg = i + 1 < e.count ? legs[i + 1] : noLeg;
        e.starboard.push_back(leg.starboard.value_or(defaultLeg.starboard.value_or(0.0)));
        e.port.push_back(leg.port.value_or(defaultLeg.port.value_or(0.0)));
        e.geometry.push_back(leg.geometry.value_or(defaultLeg.geometry.value_or(0)));
    }
    return e;
}

// Gives a test its own folder, logger and manager. The order of the members matters: the
// initialiser of manager calls make(), which uses dir and logger, so both have to be declared
// before it. At the end the manager goes first, while the folder with its database still exists.
struct RouteFilesTest : ::testing::Test
{
    QTemporaryDir dir;
    std::shared_ptr<sim::FakeLogger> logger = std::make_shared<sim::FakeLogger>();
    std::unique_ptr<FakeRoutesDatabaseManager> manager = make(FakeRoutesDatabaseManager::defaultSchemaDir());

    // The database path is the same on each call, so a manager made later in a test works on the
    // same file and stored() still sees earlier routes. The clock is fixed at 1700000000 seconds,
    // which makes creation times predictable.
    std::unique_ptr<FakeRoutesDatabaseManager> make(const QString& schemaDir)
    {
        FakeRoutesDatabaseManager::Options options;
        options.databasePath = dir.filePath(QStringLiteral("routes.sqlite"));
        options.schemaDir = schemaDir;
        auto made = std::make_unique<FakeRoutesDatabaseManager>(options);
        made->setLogger(logger);
        made->setClock([] { return qint64(1700000000); });
        return made;
    }

    std::vector<std::wstring> stored()
    {
        std::vector<std::wstring> uids;
        EXPECT_TRUE(manager->database()->listRouteUids(uids));
        return uids;
    }

    // Imports and reads back; false when refused.
    bool import(const QString& path, Route& route, bool zipped = false, const QString& newName = {})
    {
        QString uid;
        if (!manager->importRouteFile(path, uid, zipped, newName))
            return false;
        EXPECT_FALSE(uid.isEmpty());
        return manager->database()->readRoute(uid.toStdWString(), route);
    }

    QString write(const QString& name, const QByteArray& data)
    {
        const QString path = dir.filePath(name);
        EXPECT_TRUE(writeAll(path, data));
        return path;
    }

    // Creates the folder if needed and returns the same path on later calls, so files stay there
    // for the length of a test.
    QString exportDir()
    {
        const QString path = dir.filePath(QStringLiteral("out"));
        QDir().mkpath(path);
        return path;
    }

    bool schemasThere() const { return QFileInfo::exists(shared("rtz/schema/RTZ_Schema_version_1_0.xsd")); }
};

// Checks each shared file against the independent reading, then exports the route and imports the
// result. A second import adds a route and does not replace the first, hence two stored routes for
// each file at the end.
TEST_F(RouteFilesTest, EveryValidSharedFileImportsWholeAndRoundTrips)
{
    REQUIRE_SHARED_DATA("rtz/valid");
    const QStringList files = QDir(shared("rtz/valid")).entryList({"*.rtz"}, QDir::Files, QDir::Name);
    ASSERT_FALSE(files.isEmpty());
    for (const QString& file : files) {
        SCOPED_TRACE(file.toStdString());
        const QString path = shared("rtz/valid/" + file);
        Route route;
        ASSERT_TRUE(import(path, route)) << manager->lastError().toStdString();
        const Expected e = expectedFrom(path);
        EXPECT_EQ(QString::fromStdWString(route.name), e.name);
        ASSERT_EQ(int(route.waypoints.size()), e.count);
        for (int i = 0; i < e.count; ++i) {
            const Waypoint& wp = route.waypoints[i];
            EXPECT_DOUBLE_EQ(wp.position.latitude(), e.lat[i]) << i;
            EXPECT_DOUBLE_EQ(wp.position.longitude(), e.lon[i]) << i;
            EXPECT_EQ(QString::fromStdWString(wp.name), e.names[i]) << i;
            EXPECT_DOUBLE_EQ(wp.turnRadius, e.radius[i]) << i;
            EXPECT_DOUBLE_EQ(wp.xtdStarboard, e.starboard[i]) << i;
            EXPECT_DOUBLE_EQ(wp.xtdPort, e.port[i]) << i;
            EXPECT_EQ(wp.legGeometry, e.geometry[i]) << i;
            // A Route numbers its waypoints from 0, unlike the error messages, which count from 1.
            EXPECT_EQ(wp.number, uint32_t(i));
        }
        EXPECT_EQ(route.createdTime, 1700000000) << "no extension: the clock's time";
        EXPECT_EQ(route.checkStatus, 0);

        // Exported as RTZ 1.0 and imported again: the same route under another uid.
        ASSERT_TRUE(manager->exportRouteFile(exportDir(), route, false)) << manager->lastError().toStdString();
        // The file name is built from the route's name, so this holds for shared files whose names
        // need no replaced characters.
        const QString exported = exportDir() + "/" + QString::fromStdWString(route.name) + ".rtz";
        if (schemasThere()) {
            QString why;
            EXPECT_TRUE(validates(exported, shared("rtz/schema/RTZ_Schema_version_1_0.xsd"), &why))
                << why.toStdString();
        }
        Route again;
        ASSERT_TRUE(import(exported, again)) << manager->lastError().toStdString();
        EXPECT_NE(again.uid, route.uid);
        // The uid is left out of the comparison because an import gives the route a new one.
        EXPECT_SAME_ROUTE_BUT_UID(again, route);
    }
    EXPECT_EQ(stored().size(), size_t(files.size() * 2));
}

// A schedule of the file fills the departure time and the planned speeds where the file
// carries no extension of ours.
TEST_F(RouteFilesTest, ScheduleGivesDepartureAndSpeeds)
{
    REQUIRE_SHARED_DATA("rtz/valid/RTZ1.1AllOptionalElementsAndAttributes.rtz");
    Route route;
    ASSERT_TRUE(import(shared("rtz/valid/RTZ1.1AllOptionalElementsAndAttributes.rtz"), route));
    EXPECT_EQ(route.etd, QDateTime::fromString("2020-02-18T00:00:00Z", Qt::ISODate).toSecsSinceEpoch());
    // Six waypoints make five legs. The first is 1.46 NM in 262 s, and 1.46 * 3600 / 262 is about
    // 20.1 knots, within the 1 knot allowed below.
    ASSERT_EQ(route.waypoints.size(), 6u);
    // 4 min 22 s for the first leg of about 1.46 NM; the last waypoint starts no leg.
    EXPECT_NEAR(route.waypoints[0].plannedSpeed, 20.0, 1.0);
    for (size_t i = 0; i + 1 < route.waypoints.size(); ++i)
        EXPECT_GT(route.waypoints[i].plannedSpeed, 0.0) << i;
    EXPECT_EQ(route.waypoints.back().plannedSpeed, 0.0);

    // The elements stand out of route order, so they have to be matched by waypoint id and not by
    // position. A speed belongs to the leg that ends at the named waypoint: 11.0 for id 8 goes to
    // waypoint 0, and 9.5 for id 9 to waypoint 1.
    const QByteArray withSpeeds = R"(<?xml version="1.0" encoding="UTF-8"?>
<route xmlns="http://www.cirm.org/RTZ/1/2" version="1.2">
  <routeInfo routeName="Speeds"/>
  <waypoints>
    <waypoint id="7" revision="0"><position lat="54.5" lon="3.0"/></waypoint>
    <waypoint id="8" revision="0"><position lat="54.6" lon="3.0"/></waypoint>
    <waypoint id="9" revision="0"><position lat="54.7" lon="3.0"/></waypoint>
  </waypoints>
  <schedules><schedule id="1"><calculated>
    <scheduleElement waypointId="9" speed="9.5"/>
    <scheduleElement waypointId="8" speed="11.0"/>
    <scheduleElement waypointId="99" speed="30.0"/>
  </calculated></schedule></schedules>
</route>)";
    ASSERT_TRUE(import(write("speeds.rtz", withSpeeds), route));
    EXPECT_EQ(route.waypoints[0].plannedSpeed, 11.0);
    EXPECT_EQ(route.waypoints[1].plannedSpeed, 9.5);
    EXPECT_TRUE(logger->contains("line 12", 3)) << "the element naming no waypoint is skipped with a warning";
}

TEST_F(RouteFilesTest, EveryInvalidSharedFileIsRefusedNamingWhereAndWhy)
{
    REQUIRE_SHARED_DATA("rtz/invalid");
    REQUIRE_SHARED_DATA("rtz/schema");
    struct Case
    {
        const char* file;
        const char* line;
        const char* element;
        const char* attribute;
    };
    // The line numbers belong to the shared files and have to follow any edit of them. 'id' is
    // given in quotes because a bare id would also be found inside words such as invalid.
    const Case cases[] = {
        {"EsotericScheduleError.rtz", "line 51", "scheduleElement", "currentSpeed"},
        {"GeometryTypeError.rtz", "line 25", "leg", "geometryType"},
        {"MissingWaypointIdError.rtz", "line 8", "waypoint", "'id'"},
        {"NonsenseGeometryTypeError.rtz", "line 25", "leg", "geometryType"},
        {"ScheduleError.rtz", "line 50", "scheduleElement", "etd"},
    };
    // A file added to the folder without a case here fails the test, so none goes unchecked.
    ASSERT_EQ(QDir(shared("rtz/invalid")).entryList({"*.rtz"}, QDir::Files).size(), int(std::size(cases)));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        logger->clear();
        // The marker shows that a refused import does not write to the caller's uid, not even to
        // empty it.
        QString uid = QStringLiteral("untouched");
        const QString path = shared(QStringLiteral("rtz/invalid/") + c.file);
        EXPECT_FALSE(manager->importRouteFile(path, uid, false, {}));
        EXPECT_EQ(uid, "untouched");
        const std::string error = manager->lastError().toStdString();
        for (const char* part : {c.line, c.element, c.attribute})
            EXPECT_NE(error.find(part), std::string::npos) << error;
        // One refusal gives one log line, so the cause is not reported twice on its way up. The
        // log also carries the path, which the loop above does not look for in lastError.
        ASSERT_EQ(logger->lines().size(), 1u);
        EXPECT_EQ(logger->lines()[0].severity, 4);
        EXPECT_TRUE(logger->contains(path.toStdString()));
    }
    EXPECT_TRUE(stored().empty());
}

// Without the schemas only the structural checks remain, and that is said once.
TEST_F(RouteFilesTest, WithoutSchemasStructuralChecksStillRefuse)
{
    QTemporaryDir empty;
    // An empty folder in place of the schema folder leaves the manager without schemas.
    manager = make(empty.path());
    const QByteArray duplicateIds = R"(<route xmlns="http://www.cirm.org/RTZ/1/0" version="1.0">
  <routeInfo routeName="Twice"/>
  <waypoints>
    <waypoint id="1"><position lat="54.5" lon="3.0"/></waypoint>
    <waypoint id="1"><position lat="54.6" lon="3.0"/></waypoint>
  </waypoints>
</route>)";
    // The further cases are made from the first text by replacing its second waypoint. They also
    // change the id to 2; otherwise the duplicate id would still be in the file and could be
    // reported in place of the intended fault.
    QByteArray outOfRange = duplicateIds;
    outOfRange.replace("id=\"1\"><position lat=\"54.6\"", "id=\"2\"><position lat=\"95\"");
    QByteArray farRadius = duplicateIds;
    farRadius.replace("<waypoint id=\"1\"><position lat=\"54.6\"",
                      "<waypoint id=\"2\" radius=\"12\"><position lat=\"54.6\"");
    // NaN reads as a number, yet it compares false with both ends of a range, so a check has to be
    // written to refuse it.
    QByteArray nanXtd = duplicateIds;
    nanXtd.replace("<waypoint id=\"1\"><position lat=\"54.6\" lon=\"3.0\"/>",
                   "<waypoint id=\"2\"><position lat=\"54.6\" lon=\"3.0\"/><leg portsideXTD=\"NaN\"/>");
    const std::pair<QByteArray, const char*> cases[] = {
        {duplicateIds, "duplicate waypoint id 1"},
        {outOfRange, "'lat'"},
        {farRadius, "'radius'"},
        {nanXtd, "'portsideXTD'"},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.second);
        QString uid;
        EXPECT_FALSE(manager->importRouteFile(write(QStringLiteral("bad%1.rtz").arg(n++), c.first), uid, false, {}));
        EXPECT_TRUE(manager->lastError().contains(QLatin1String(c.second))) << manager->lastError().toStdString();
    }
    EXPECT_TRUE(stored().empty());
    // Four files were refused, but the missing schemas are mentioned once.
    EXPECT_EQ(logger->countContaining("checked without their schema"), 1);
}

// The cases cover a broken document, document types, an archive in place of XML, a foreign root, a
// version that contradicts its namespace and an oversized file. For each the reason has to be the
// expected one, so that a refusal on other grounds does not pass unnoticed.
TEST_F(RouteFilesTest, HostileOrForeignDocumentsAreRefusedBeforeAnythingIsStored)
{
    // Nested entities: a is 10 characters, b ten times a, c ten times b, so &c; would expand to
    // 1000 characters. The message expected is about the document type, and not about the expanded
    // name.
    const QByteArray laughs = R"(<?xml version="1.0"?>
<!DOCTYPE route [<!ENTITY a "aaaaaaaaaa"><!ENTITY b "&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;">
<!ENTITY c "&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;">]>
<route xmlns="http://www.cirm.org/RTZ/1/0" version="1.0"><routeInfo routeName="&c;"/></route>)";
    const QByteArray external = R"(<?xml version="1.0"?>
<!DOCTYPE route [<!ENTITY x SYSTEM "file:///etc/passwd">]>
<route xmlns="http://www.cirm.org/RTZ/1/0" version="1.0"><routeInfo routeName="&x;"/></route>)";
    // The same document in UTF-16, where a zero byte follows each ASCII character. A search of the
    // raw bytes for the document type in ASCII would not find it.
    QByteArray utf16(QTextCodec::codecForName("UTF-16LE")->fromUnicode(QString::fromUtf8(external)));
    utf16.prepend("\xff\xfe");
    // Ten bytes over the limit. The 60 bytes replaced below are exactly the length of the new
    // text, so the size does not change; the document begins like an RTZ file, and the size is
    // what it is refused for.
    QByteArray huge(int(sim::rtz::kMaxFileBytes) + 10, ' ');
    huge.replace(0, 60, "<route xmlns=\"http://www.cirm.org/RTZ/1/0\" version=\"1.0\">   ");
    const std::pair<QByteArray, const char*> cases[] = {
        {"<route xmlns=\"http://www.cirm.org/RTZ/1/0\" version=\"1.0\"><routeInfo", "not well-formed"},
        {laughs, "document type"},
        {external, "document type"},
        {utf16, "document type"},
        {zip({{"r.rtz", "<route/>"}}), "zip archive"},
        {"<gpx xmlns=\"http://www.topografix.com/GPX/1/1\" version=\"1.1\"/>", "not an RTZ"},
        {"<route xmlns=\"http://www.cirm.org/RTZ/1/1\" version=\"1.0\"/>", "does not match"},
        {huge, "larger than 32 MiB"},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.second);
        logger->clear();
        const QString path = write(QStringLiteral("hostile%1.rtz").arg(n++), c.first);
        QString uid = QStringLiteral("untouched");
        EXPECT_FALSE(manager->importRouteFile(path, uid, false, {}));
        EXPECT_EQ(uid, "untouched");
        EXPECT_TRUE(manager->lastError().contains(QLatin1String(c.second))) << manager->lastError().toStdString();
        EXPECT_TRUE(logger->contains(path.toStdString(), 4));
    }
    EXPECT_TRUE(stored().empty());
}

// A route file on the officer's medium may be a pipe, which would hold the import, or a link to
// an endless device, which never ends: either form, RTZ or RTZP, is refused unread.
TEST_F(RouteFilesTest, ARouteFileThatIsAPipeOrADeviceIsRefusedUnread)
{
    using testsupport::Hostile;
    for (const bool zipped : {false, true}) {
        for (const Hostile hostile : {Hostile::Pipe, Hostile::EndlessDevice}) {
            SCOPED_TRACE(std::string(testsupport::hostileName(hostile)) + (zipped ? " as RTZP" : " as RTZ"));
            const QString path = exportDir() + (zipped ? "/hostile.rtzp" : "/hostile.rtz");
            ASSERT_TRUE(testsupport::plantHostile(path, hostile));
            // Begins after the pipe is planted and before the import, so it covers the import and
            // the reading of file information below. An open for reading with no writer would
            // block here.
            testsupport::PipeWatch pipes;
            pipes.watch(path);
            QString uid = QStringLiteral("untouched");
            EXPECT_FALSE(manager->importRouteFile(path, uid, zipped, {}));
            EXPECT_TRUE(manager->lastError().contains("not a regular file")) << manager->lastError().toStdString();
            int version = 0;
            int64_t changed = 0;
            EXPECT_FALSE(manager->readRouteFileInfo(path, zipped, version, changed));
            EXPECT_TRUE(pipes.opened().isEmpty());
        }
    }
    EXPECT_TRUE(stored().empty());
}

// Sends a full route through both forms and expects it back but for the uid. The check status is
// reset, and file information gives version and change time without an import.
TEST_F(RouteFilesTest, ARouteRoundTripsThroughRtzAndRtzp)
{
    const Route route = routetest::fullRoute();
    Route expected = route;
    expected.checkStatus = 0;  // a check made elsewhere does not hold here
    for (bool zipped : {false, true}) {
        SCOPED_TRACE(zipped);
        ASSERT_TRUE(manager->writeTransferFile(route, exportDir(), zipped)) << manager->lastError().toStdString();
        const QString file = exportDir() + "/" + QString::fromStdWString(route.name) + (zipped ? ".rtzp" : ".rtz");
        ASSERT_TRUE(QFileInfo::exists(file));
        Route read;
        ASSERT_TRUE(import(file, read, zipped)) << manager->lastError().toStdString();
        EXPECT_SAME_ROUTE_BUT_UID(read, expected);

        int version = 0;
        int64_t changed = 0;
        ASSERT_TRUE(manager->readRouteFileInfo(file, zipped, version, changed));
        EXPECT_EQ(version, route.version);
        EXPECT_EQ(changed, route.changedTime);
    }
    Route renamed;
    // A name given with the import takes the place of the one in the file.
    ASSERT_TRUE(import(exportDir() + "/" + QString::fromStdWString(route.name) + ".rtz", renamed, false, "Renamed"));
    EXPECT_EQ(renamed.name, L"Renamed");
    if (schemasThere()) {
        EXPECT_TRUE(validates(exportDir() + "/" + QString::fromStdWString(route.name) + ".rtz",
                              shared("rtz/schema/RTZ_Schema_version_1_0.xsd")));
    }
}

TEST_F(RouteFilesTest, FileInfoOfAFileWithoutExtensionIsZero)
{
    REQUIRE_SHARED_DATA("rtz/valid/DefaultWaypoint.rtz");
    // Starting from -1 shows that the call itself writes the zeros.
    int version = -1;
    int64_t changed = -1;
    ASSERT_TRUE(manager->readRouteFileInfo(shared("rtz/valid/DefaultWaypoint.rtz"), false, version, changed));
    EXPECT_EQ(version, 0);
    EXPECT_EQ(changed, 0);
    // A file that cannot be parsed makes the call fail, and the version is still 0 afterwards.
    EXPECT_FALSE(manager->readRouteFileInfo(write("bad.rtz", "<route"), false, version, changed));
    EXPECT_EQ(version, 0);
    EXPECT_TRUE(stored().empty()) << "reading the information stores nothing";
}

TEST_F(RouteFilesTest, TheSameFileTwiceGivesTwoRoutes)
{
    ASSERT_TRUE(manager->writeTransferFile(routetest::fullRoute(), exportDir(), false));
    const QString file = exportDir() + "/" + QString::fromStdWString(routetest::fullRoute().name) + ".rtz";
    QString first, second;
    ASSERT_TRUE(manager->importRouteFile(file, first, false, {}));
    ASSERT_TRUE(manager->importRouteFile(file, second, false, {}));
    // An import gives a new uid even when the content is the same, and the uid comes without the
    // braces that QUuid puts around its text by default.
    EXPECT_NE(first, second);
    EXPECT_FALSE(first.startsWith('{'));
    // The list is compared in order: the routes are expected in the order of their import.
    EXPECT_EQ(stored(), (std::vector<std::wstring>{first.toStdWString(), second.toStdWString()}));
}

TEST_F(RouteFilesTest, ExportRefusesWhatRtzCannotHoldNamingTheWaypoint)
{
    struct Case
    {
        const char* what;
        std::function<void(Route&)> spoil;
        const char* named;
    };
    // Messages count waypoints from 1, so a fault put into waypoints[1] has to be reported as
    // waypoint 2. The two limits used, a radius of 10 NM and a cross-track limit of 12 NM, are
    // themselves already refused.
    const Case cases[] = {
        {"no waypoint", [](Route& r) { r.waypoints.clear(); }, "at least 2 waypoints"},
        {"one waypoint", [](Route& r) { r.waypoints.resize(1); }, "at least 2 waypoints"},
        {"invalid position", [](Route& r) { r.waypoints[1].position = QGeoCoordinate(); }, "waypoint 2"},
        {"latitude beyond 90", [](Route& r) { r.waypoints[2].position.setLatitude(91.0); }, "waypoint 3"},
        {"radius of 10 NM", [](Route& r) { r.waypoints[0].turnRadius = 10.0; }, "waypoint 1"},
        {"cross-track limit of 12 NM", [](Route& r) { r.waypoints[1].xtdStarboard = 12.0; }, "waypoint 2"},
        {"NaN cross-track limit", [](Route& r) { r.waypoints[1].xtdPort = std::nan(""); }, "waypoint 2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Route route = routetest::fullRoute();
        route.name = L"spoilt";
        c.spoil(route);
        EXPECT_FALSE(manager->exportRouteFile(exportDir(), route, false));
        EXPECT_TRUE(manager->lastError().contains(QLatin1String(c.named))) << manager->lastError().toStdString();
        // A refused export leaves no file behind. The folder is shared by the cases, so a file
        // written by one would fail those after it too.
        EXPECT_TRUE(QDir(exportDir()).isEmpty());
    }
}

TEST_F(RouteFilesTest, Longitude180IsWrittenAsMinus180)
{
    Route route = routetest::fullRoute();
    route.name = L"dateline";
    // 180 and -180 are the same meridian, and the file uses -180. The route that comes back
    // therefore differs in the number, though not in the place, from the one exported.
    route.waypoints[2].position = QGeoCoordinate(10.0, 180.0);
    ASSERT_TRUE(manager->exportRouteFile(exportDir(), route, false)) << manager->lastError().toStdString();
    const QString file = exportDir() + "/dateline.rtz";
    EXPECT_TRUE(readAll(file).contains("lon=\"-180\""));
    Route read;
    ASSERT_TRUE(import(file, read));
    EXPECT_EQ(read.waypoints[2].position.longitude(), -180.0);
}

// The two ways of writing treat an unfit name differently: writeTransferFile refuses it, while
// exportRouteFile makes a usable name from it. A null character is beyond repair, since XML cannot
// carry it in the route name.
TEST_F(RouteFilesTest, FileNamesComeOnlyFromFitRouteNames)
{
    struct Case
    {
        std::wstring name;
        QString exported;  // what exportRouteFile names the file; empty: no file (XML cannot hold the name)
    };
    // Separators and control characters turn into underscores, and a name made of dots alone has
    // its dots replaced too, while dots in a longer name stay. So ../../etc/passwd becomes
    // .._.._etc_passwd, a plain file name inside the folder. 201 characters are cut to 200 before
    // the suffix. The last name is built with its length, 8, because the constructor without one
    // would stop at the null.
    const Case cases[] = {
        {L"", "_.rtz"},
        {L".", "_.rtz"},
        {L"..", "__.rtz"},
        {L"../../etc/passwd", ".._.._etc_passwd.rtz"},
        {L"a\\b", "a_b.rtz"},
        {L"tab\there", "tab_here.rtz"},
        {std::wstring(201, L'x'), QString(200, 'x') + ".rtz"},
        {std::wstring(L"nul\0here", 8), ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.exported.toStdString());
        // A fresh folder for each case, so that the listing below shows what this case alone has
        // written.
        QTemporaryDir out;
        Route route = routetest::fullRoute();
        route.name = c.name;
        EXPECT_FALSE(manager->writeTransferFile(route, out.path(), false));
        EXPECT_TRUE(QDir(out.path()).isEmpty());
        EXPECT_EQ(manager->exportRouteFile(out.path(), route, false), !c.exported.isEmpty())
            << manager->lastError().toStdString();
        // Hidden files are listed as well, because a name such as .._.._etc_passwd.rtz begins with
        // a dot and would be missed otherwise.
        EXPECT_EQ(QDir(out.path()).entryList(QDir::Files | QDir::Hidden),
                  c.exported.isEmpty() ? QStringList() : QStringList{c.exported});
    }
    // A fit name is used as it is, an older file of that name replaced.
    Route route = routetest::fullRoute();
    route.name = L"Fjord crossing";
    ASSERT_TRUE(writeAll(exportDir() + "/Fjord crossing.rtzp", "old"));
    ASSERT_TRUE(manager->writeTransferFile(route, exportDir(), true));
    EXPECT_NE(readAll(exportDir() + "/Fjord crossing.rtzp"), "old");
}

TEST_F(RouteFilesTest, AFailedWriteKeepsTheOlderFile)
{
    Route route = routetest::fullRoute();
    route.name = L"kept";
    ASSERT_TRUE(writeAll(exportDir() + "/kept.rtz", "older"));
    // The fault strikes at the commit step of the writer, and the older file has to be intact even
    // then.
    manager->writer().setFault(korvel::ecs::AtomicWriter::failAt(korvel::ecs::AtomicWriter::Step::Commit));
    EXPECT_FALSE(manager->exportRouteFile(exportDir(), route, false));
    EXPECT_EQ(readAll(exportDir() + "/kept.rtz"), "older");
    EXPECT_TRUE(logger->contains("kept", 4));
}

TEST_F(RouteFilesTest, RtzpTakesItsOneRtzEntryFromAnyFolder)
{
    ASSERT_TRUE(manager->writeTransferFile(routetest::fullRoute(), exportDir(), false));
    const QByteArray rtz = readAll(exportDir() + "/" + QString::fromStdWString(routetest::fullRoute().name) + ".rtz");
    // The suffix is matched without regard to case, and the folder inside the archive does not
    // matter. The other entries are passed over, since one .rtz entry is what an RTZP file needs.
    const QString path =
        write("attached.rtzp",
              zip({{"notes/readme.txt", "hello"}, {"route/Bay.RTZ", rtz}, {"chart.png", QByteArray(100, 'p')}}));
    Route read;
    ASSERT_TRUE(import(path, read, true)) << manager->lastError().toStdString();
    EXPECT_EQ(read.waypoints.size(), 3u);
}

TEST_F(RouteFilesTest, BadRtzpArchivesAreRefused)
{
    const QByteArray rtz = "<route xmlns=\"http://www.cirm.org/RTZ/1/0\" version=\"1.0\"/>";
    std::vector<std::pair<QString, QByteArray>> many;
    // The loop includes its upper bound, so the archive holds one entry more than allowed: 1001
    // for the limit of 1000.
    for (int i = 0; i <= sim::rtzp::kMaxEntries; ++i)
        many.emplace_back(QStringLiteral("f%1.txt").arg(i), "x");
    // One byte more than an RTZ file may have once unpacked, although the archive itself is small.
    // The limit therefore has to apply to the unpacked data and not to the size on disk.
    const QByteArray bomb = zip({{"bomb.rtz", QByteArray(int(sim::rtz::kMaxFileBytes) + 1, ' ')}});
    std::vector<std::pair<QByteArray, const char*>> cases = {
        {"just text", "not a zip"},
        {zip({{"readme.txt", "x"}}), "no .rtz entry"},
        {zip({{"a.rtz", rtz}, {"b/B.rtz", rtz}}), "several .rtz entries"},
        {zip(many), "more than 1000 entries"},
        {bomb, "larger than 32 MiB"},
    };
    const QByteArray encrypted = zip({{"secret.rtz", rtz}}, "zip:encryption=zipcrypt");
    // The case is left out where this libarchive cannot write encrypted zips, as zip() then
    // returns nothing.
    if (!encrypted.isEmpty())
        cases.emplace_back(encrypted, "encrypted");
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.second);
        QString uid = QStringLiteral("untouched");
        EXPECT_FALSE(manager->importRouteFile(write(QStringLiteral("bad%1.rtzp").arg(n++), c.first), uid, true, {}));
        EXPECT_EQ(uid, "untouched");
        EXPECT_TRUE(manager->lastError().contains(QLatin1String(c.second))) << manager->lastError().toStdString();
    }
    EXPECT_LT(bomb.size(), 1024 * 1024) << "the bomb is small on disk";
    EXPECT_TRUE(stored().empty());
}

TEST_F(RouteFilesTest, NothingIsImportedWithoutTheDatabase)
{
    ASSERT_TRUE(manager->writeTransferFile(routetest::fullRoute(), exportDir(), false));
    // The file is written before the database goes, so the import below fails for want of the
    // database and not of the file.
    manager->dropDatabase();
    // The manager hands out a weak pointer, which is expired once the database is dropped; a
    // caller that keeps one has to check it before use.
    EXPECT_TRUE(manager->routesDatabase().expired());
    QString uid;
    EXPECT_FALSE(manager->importRouteFile(
        exportDir() + "/" + QString::fromStdWString(routetest::fullRoute().name) + ".rtz", uid, false, {}));
    EXPECT_TRUE(uid.isEmpty());
}

}  // namespace

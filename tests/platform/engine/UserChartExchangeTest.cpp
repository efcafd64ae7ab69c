// The user-objects stand-in's cells in an area, the purge's removal and the ".db3" exchange file:
// hostile files refused by their schema, the read's bounds and its stop.
#include <gtest/gtest.h>

#include <functional>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>

#include "ChartData.h"
#include "FakeChartObjects.h"
#include "FakeUserObjects.h"
#include "UserChartFile.h"
#include "common/TestSupport.h"

ECS_STARTS_THREADS;

namespace {

using sim::FakeUserObjectsManager;

// Bounds come in the order south, west, north, east. A west greater than east makes a cell across
// 180°, as DATELINE does from 178 to -178.
std::shared_ptr<sim::FakeChartCell> userChartTestCell(const char* name, double south, double west, double north,
                                                      double east, int type = IChartCell::kEncCell)
{
    auto c = std::make_shared<sim::FakeChartCell>();
    c->name = name;
    c->dataset = "Test";
    c->cellType = type;
    c->south = south;
    c->west = west;
    c->north = north;
    c->east = east;
    return c;
}

std::shared_ptr<const sim::ChartStore> userChartTestStore(std::vector<std::shared_ptr<sim::FakeChartCell>> cells)
{
    auto dataset = std::make_shared<sim::FakeChartDataSet>();
    dataset->name = "Test";
    dataset->cells = std::move(cells);
    return std::make_shared<sim::ChartStore>(std::vector<std::shared_ptr<sim::FakeChartDataSet>>{dataset});
}

// Sorted, so the comparisons do not depend on the order in which the manager returns the cells.
QStringList userChartTestCellNames(const std::vector<IChartCellSP>& cells)
{
    QStringList list;
    for (const auto& c : cells) {
        std::wstring name;
        c->getName(name);
        list << QString::fromStdWString(name);
    }
    std::sort(list.begin(), list.end());
    return list;
}

TEST(UserObjectsCellsInArea, EncCellsMeetingTheRectangleAlsoAcross180)
{
    sim::CallJournal journal;
    FakeUserObjectsManager manager(journal);
    const auto store = userChartTestStore(
        {userChartTestCell("NORTHSEA", 54, 10, 55, 12), userChartTestCell("SOUTHSEA", 50, 10, 51, 12),
         userChartTestCell("DATELINE", -20, 178, -18, -178), userChartTestCell("FIJIEAST", -20, -179.5, -19, -179),
         userChartTestCell("USERCHRT", 54, 10, 55, 12, IChartCell::kUserChartCell)});
    // The manager asks this function for the store, which has to outlive the manager's use of it
    // because it is captured by reference.
    manager.setChartStoreSource([&] { return store; });
    // The corners are given as top right and bottom left. A left longitude greater than the right
    // one spans 180°: from 179.8 to -179.2 is 1 degree wide, not 359.
    const struct
    {
        QGeoCoordinate topRight, bottomLeft;
        QStringList found;
    } cases[] = {
        {{54.5, 11.0}, {54.2, 10.5}, {"NORTHSEA"}},  // inside one cell; the user chart is no ENC cell
        {{56.0, 13.0}, {49.0, 9.0}, {"NORTHSEA", "SOUTHSEA"}},
        {{55.0, 12.0}, {55.0, 12.0}, {"NORTHSEA"}},  // a corner touching
        {{53.0, 11.0}, {52.0, 10.5}, {}},  // between the cells
        {{-19.0, -179.2}, {-19.5, 179.8}, {"DATELINE", "FIJIEAST"}},  // the rectangle across 180°
        {{-19.0, -179.8}, {-19.5, 179.8}, {"DATELINE"}},
        {{-19.0, 179.5}, {-19.5, 179.0}, {"DATELINE"}},  // west of 180° inside the cell across it
        {{-19.0, -178.5}, {-19.5, -179.0}, {"DATELINE", "FIJIEAST"}},
    };
    for (const auto& c : cases) {
        std::vector<IChartCellSP> cells;
        ASSERT_TRUE(manager.getCellsInArea(c.topRight, c.bottomLeft, cells));
        EXPECT_EQ(userChartTestCellNames(cells), c.found) << c.topRight.toString().toStdString();
    }
    // Appended to what the vector holds.
    std::vector<IChartCellSP> cells{store->cellsByScale().front()};
    // One cell held beforehand and NORTHSEA found make two; a call that cleared the vector would
    // give one.
    ASSERT_TRUE(manager.getCellsInArea({54.5, 11.0}, {54.2, 10.5}, cells));
    EXPECT_EQ(cells.size(), 2u);
    manager.setFailing("getCellsInArea", true);
    EXPECT_FALSE(manager.getCellsInArea({54.5, 11.0}, {54.2, 10.5}, cells));
}

struct UserChartExchange : ::testing::Test
{
    sim::CallJournal journal;
    FakeUserObjectsManager manager{journal};
    QTemporaryDir root;
    QTemporaryDir media;
    std::shared_ptr<const sim::ChartStore> store =
        userChartTestStore({userChartTestCell("ZZ9TEST1", 10, 20, 10.5, 20.5)});

    void SetUp() override
    {
        manager.setChartStoreSource([this] { return store; });
        manager.setDataRoot(root.filePath("a"));
    }
    // Makes an object of the user chart; tests that need a manual update change the theme and set
    // a cell. Type 1 is used with one point, 4 with a ring of points and 18 with one point and a
    // radius.
    static MU::MasterObject userObject(const wchar_t* name, int type, std::vector<QGeoCoordinate> points)
    {
        MU::MasterObject o;
        o.themeName = L"Mariners Objects";
        o.name = name;
        o.geometry.type = type;
        o.geometry.points = std::move(points);
        o.visible = true;
        return o;
    }
    QString file(const char* name) const { return media.filePath(name); }
    // One user-chart point, exported as "good.db3" on the medium.
    QString exportedPoint()
    {
        MU::MasterObject point = userObject(L"Mariner point", 1, {{10.0, 20.0}});
        // EXPECT and not ASSERT, because a fatal assertion can only be used in a function that
        // returns void.
        EXPECT_TRUE(manager.createUserChartFeature(point));
        const QString good = file("good.db3");
        EXPECT_TRUE(manager.exportUserChartFile(good.toStdWString()));
        return good;
    }
    // A ".db3" of the given rows through plain SQL.
    void writeRows(const QString& path, const QStringList& rows, const char* schema = nullptr)
    {
        {
            // The connection is registered under a fixed name shared with writeSql. The inner
            // block destroys the database handle and the query before removeDatabase(), as Qt
            // requires, and the name is free again for the next file.
            QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "hostile");
            db.setDatabaseName(path);
            ASSERT_TRUE(db.open());
            QSqlQuery q(db);
            ASSERT_TRUE(q.exec(schema ? schema : "CREATE TABLE objects(id INTEGER PRIMARY KEY, json TEXT)"));
            for (const QString& row : rows) {
                // The row is bound as a value, so quotes or broken JSON in it reach the file
                // unchanged.
                q.prepare("INSERT INTO objects(json) VALUES(?)");
                q.bindValue(0, row);
                ASSERT_TRUE(q.exec());
            }
            db.close();
        }
        QSqlDatabase::removeDatabase("hostile");
    }
    // A ".db3" made by these statements, in order.
    void writeSql(const QString& path, const QStringList& statements)
    {
        {
            // Scoped like the connection in writeRows, and for the same reason.
            QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "hostile");
            db.setDatabaseName(path);
            ASSERT_TRUE(db.open());
            QSqlQuery q(db);
            for (const QString& statement : statements)
                ASSERT_TRUE(q.exec(statement)) << statement.toStdString() << ": " << q.lastError().text().toStdString();
            db.close();
        }
        QSqlDatabase::removeDatabase("hostile");
    }
    static std::vector<MU::MasterObject> userChart(FakeUserObjectsManager& m)
    {
        std::vector<MU::MasterObject> objects;
        m.getUserChartObjects(objects);
        return objects;
    }
};

// The objects are compared field by field after export and import. Between them the two carry an
// attribute, a radius and a hidden state, so losing any of these on the way would show.
TEST_F(UserChartExchange, AnExportReadIntoAFreshStandInGivesTheSameObjects)
{
    MU::MasterObject area = userObject(L"Caution area", 4, {{10.0, 20.0}, {10.0, 20.1}, {10.1, 20.1}});
    // Creates one empty attribute, which the next lines fill in.
    area.attributes = {{}};
    area.attributes[0].code = 116;
    area.attributes[0].name = L"Object name";
    area.attributes[0].type = 1;
    area.attributes[0].value = "Anchoring";
    MU::MasterObject circle = userObject(L"Caution area", 18, {{10.2, 20.2}});
    circle.geometry.radius = 0.5;
    // Hidden, so that the visible flag is seen to travel and not just to take its default.
    circle.visible = false;
    ASSERT_TRUE(manager.createUserChartFeature(area));
    ASSERT_TRUE(manager.createUserChartFeature(circle));
    // A manual update is no user-chart object: it stays behind.
    MU::MasterObject wreck = userObject(L"Wreck", 1, {{10.1, 20.1}});
    wreck.themeName = L"Dangers";
    wreck.cell = store->cellsByScale().front();
    ASSERT_TRUE(manager.createManualUpdateFeature(wreck));

    const QString path = file("mariner_objects_310524_142501.db3");
    ASSERT_TRUE(manager.exportUserChartFile(path.toStdWString()));
    // The export writes under this temporary name first; after a success nothing of it may remain.
    EXPECT_FALSE(QFile::exists(path + ".part"));

    FakeUserObjectsManager fresh(journal);
    fresh.setDataRoot(root.filePath("b"));
    // An object already present before the import shows that importing adds to the user chart and
    // does not replace it.
    MU::MasterObject own = userObject(L"Caution area", 18, {{10.3, 20.3}});
    own.geometry.radius = 1;
    ASSERT_TRUE(fresh.createUserChartFeature(own));
    ASSERT_TRUE(fresh.importUserChartFile(path.toStdWString(), {}));
    const auto before = userChart(manager);
    const auto after = userChart(fresh);
    // The object of its own plus the two imported; the wreck would have made it four.
    ASSERT_EQ(after.size(), 3u);
    for (size_t i = 0; i < before.size(); ++i) {
        const MU::MasterObject& a = before[i];
        // Offset by one because the object created before the import comes first. The imported
        // ones follow in the order of the export.
        const MU::MasterObject& b = after[i + 1];
        // An imported object must not take the id of one that is already there.
        EXPECT_NE(b.id, own.id);
        EXPECT_EQ(b.name, a.name);
        EXPECT_EQ(b.code, a.code);
        EXPECT_EQ(b.themeName, a.themeName);
        EXPECT_EQ(b.geometry.type, a.geometry.type);
        EXPECT_EQ(b.geometry.points, a.geometry.points);
        EXPECT_EQ(b.geometry.radius, a.geometry.radius);
        EXPECT_EQ(b.editTime, a.editTime);
        EXPECT_EQ(b.visible, a.visible);
        EXPECT_EQ(b.updateState, a.updateState);
        ASSERT_EQ(b.attributes.size(), a.attributes.size());
        for (size_t k = 0; k < a.attributes.size(); ++k)
            EXPECT_EQ(b.attributes[k].value, a.attributes[k].value);
    }
    // Kept by the store: a new stand-in on the same root reads them back.
    FakeUserObjectsManager reread(journal);
    reread.setDataRoot(root.filePath("b"));
    EXPECT_EQ(reread.userChartCount(), 3);

    // A second export of the same name replaces the first file.
    ASSERT_TRUE(manager.deleteUserChartFeature(circle));
    ASSERT_TRUE(manager.exportUserChartFile(path.toStdWString()));
    FakeUserObjectsManager third(journal);
    ASSERT_TRUE(third.importUserChartFile(path.toStdWString(), {}));
    // Only the area is left after the circle was deleted. An export that added to the old file
    // would bring back more.
    EXPECT_EQ(third.userChartCount(), 1);
}

// Most files differ from a sound one in a single respect, so each refusal can be put down to that
// one change.
TEST_F(UserChartExchange, HostileFilesAreRefusedWholeAndNothingIsImported)
{
    const QString good = exportedPoint();
    QFile goodFile(good);
    ASSERT_TRUE(goodFile.open(QIODevice::ReadOnly));
    const QByteArray goodBytes = goodFile.readAll();
    goodFile.close();
    QString validRow;
    {
        std::vector<QByteArray> rows;
        QString error;
        // Reads the sound file's only row back as text; the damaged rows below are made from it.
        ASSERT_TRUE(sim::userchartfile::read(good, rows, error));
        ASSERT_EQ(rows.size(), 1u);
        validRow = QString::fromUtf8(rows[0]);
    }

    // The file is flushed and closed when f goes out of scope, before anyone reads it.
    const auto written = [](const QString& path, const QByteArray& bytes) {
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    };
    written(file("text.db3"), "id,json\n1,{}\n");
    // The first half still begins like a database; what is missing shows only when its content is
    // needed.
    written(file("truncated.db3"), goodBytes.left(goodBytes.size() / 2));
    writeRows(file("columns.db3"), {}, "CREATE TABLE objects(id INTEGER PRIMARY KEY, data BLOB)");
    // A valid row comes first here and in the files below, so an importer that added rows while
    // reading would leave one object behind.
    writeRows(file("notjson.db3"), {validRow, "{not json"});
    // The valid row with one change to the feature.
    const auto changed = [&](const std::function<void(QJsonObject & properties, QJsonObject & geometry)>& change) {
        // value() returns copies, so the changed parts have to be put back into the feature before
        // it is written out.
        QJsonObject feature = QJsonDocument::fromJson(validRow.toUtf8()).object();
        QJsonObject properties = feature.value("properties").toObject();
        QJsonObject geometry = feature.value("geometry").toObject();
        change(properties, geometry);
        feature.insert("properties", properties);
        feature.insert("geometry", geometry);
        return QString::fromUtf8(QJsonDocument(feature).toJson(QJsonDocument::Compact));
    };
    writeRows(file("class.db3"), {validRow, changed([](QJsonObject& p, QJsonObject&) {
                                      p.insert("class", "Unicorn");
                                      p.insert("code", 999999);
                                  })});
    writeRows(file("geometry.db3"),
              {validRow, changed([](QJsonObject&, QJsonObject& g) { g.insert("coordinates", QJsonArray()); })});
    // GeoJSON puts longitude first, so 95.0 is the latitude and lies beyond the pole.
    writeRows(file("latitude.db3"), {validRow, changed([](QJsonObject&, QJsonObject& g) {
                                         g.insert("coordinates", QJsonArray{20.0, 95.0});
                                     })});
    // The geometry type no longer fits the point that the row describes. It sits inside the nested
    // "mu" object, which is taken out, changed and put back.
    writeRows(file("linetype.db3"), {validRow, changed([](QJsonObject& p, QJsonObject&) {
                                         QJsonObject mu = p.value("mu").toObject();
                                         mu.insert("geometryType", 3);
                                         p.insert("mu", mu);
                                     })});
    {
        // Over the limit: made sparse, so it costs no disk.
        QFile big(file("big.db3"));
        ASSERT_TRUE(big.open(QIODevice::WriteOnly));
        // Begins with the sound file's bytes and is one byte over the limit, so its size alone has
        // to be enough for the refusal.
        big.write(goodBytes);
        ASSERT_TRUE(big.resize(sim::userchartfile::kMaxBytes + 1));
    }

    FakeUserObjectsManager target(journal);
    target.setDataRoot(root.filePath("c"));
    // Nine of these files were written above and absent.db3 was not. Together with good.db3 that
    // makes the ten files counted below; opening a missing database for writing would create an
    // eleventh.
    for (const char* name : {"text.db3", "truncated.db3", "columns.db3", "notjson.db3", "class.db3", "geometry.db3",
                             "latitude.db3", "linetype.db3", "big.db3", "absent.db3"}) {
        EXPECT_FALSE(target.importUserChartFile(file(name).toStdWString(), {})) << name;
        EXPECT_EQ(target.userChartCount(), 0) << name;
    }
    // Read-only: no journal or other file was made beside the files on the medium.
    EXPECT_EQ(QDir(media.path()).entryList(QDir::Files).size(), 10);
    // The same target still takes the sound file, so the refusals came from the files and left
    // nothing behind that blocks a later import.
    EXPECT_TRUE(target.importUserChartFile(good.toStdWString(), {}));
    EXPECT_EQ(target.userChartCount(), 1);
}

// Files whose "objects" would run or compute rather than be read: each a few kilobytes, each
// refused at once by its schema, before a row is read (the first two would otherwise read without
// end or make a 900 MB text).
TEST_F(UserChartExchange, FilesThatRunOrComputeAreRefusedByTheirSchema)
{
    const QString valid = R"({"type": "Feature"})";
    // The expected text tells which rule refused the file. The schema must hold a real table
    // "objects" with exactly the two plain columns and id as primary key, and a view or trigger
    // anywhere is refused, even one unrelated to "objects".
    const struct
    {
        const char* name;
        QStringList sql;
        const char* refusal;
    } cases[] = {
        {"endless.db3",
         {"CREATE VIEW objects AS WITH RECURSIVE c(id) AS (SELECT 1 UNION ALL SELECT id+1 FROM c) "
          "SELECT id, 'x' AS json FROM c"},
         "the file holds a view \"objects\""},
        {"huge.db3",
         {"CREATE VIEW objects AS SELECT 1 AS id, printf('%.*c', 900000000, 'x') AS json"},
         "the file holds a view \"objects\""},
        {"trigger.db3",
         {"CREATE TABLE objects(id INTEGER PRIMARY KEY, json TEXT)",
          "INSERT INTO objects(json) VALUES('" + valid + "')",
          "CREATE TRIGGER grow AFTER INSERT ON objects BEGIN INSERT INTO objects(json) SELECT json FROM objects; END"},
         "the file holds a trigger \"grow\""},
        {"beside.db3",
         {"CREATE TABLE objects(id INTEGER PRIMARY KEY, json TEXT)", "CREATE VIEW other AS SELECT 1"},
         "the file holds a view \"other\""},
        {"generated.db3",
         {"CREATE TABLE objects(id INTEGER PRIMARY KEY, json TEXT GENERATED ALWAYS AS "
          "(printf('%.*c', 900000000, 'x')) VIRTUAL)"},
         "\"objects\" is not (id INTEGER PRIMARY KEY, json TEXT)"},
        {"virtual.db3", {"CREATE VIRTUAL TABLE objects USING fts4(id, json)"}, "\"objects\" is no table"},
        {"keyless.db3",
         {"CREATE TABLE objects(id INTEGER, json TEXT)"},
         "\"objects\" is not (id INTEGER PRIMARY KEY, json TEXT)"},
        {"none.db3", {"CREATE TABLE things(id INTEGER PRIMARY KEY, json TEXT)"}, "no table \"objects\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        writeSql(file(c.name), c.sql);
        // The files are small, so a limit on file size would not stop them; the cost would arise
        // only on running what they define.
        EXPECT_LT(QFileInfo(file(c.name)).size(), 64 * 1024);
        QElapsedTimer clock;
        // Started after the file is made, so the five seconds cover only the direct read and the
        // import.
        clock.start();
        std::vector<QByteArray> rows;
        QString error;
        // Read directly first and then through the manager, which has to refuse as well and pass
        // on the same reason.
        EXPECT_FALSE(sim::userchartfile::read(file(c.name), rows, error));
        EXPECT_EQ(error, c.refusal);
        EXPECT_TRUE(rows.empty());
        EXPECT_FALSE(manager.importUserChartFile(file(c.name).toStdWString(), {}));
        EXPECT_EQ(manager.lastImportRefusal(), c.refusal);
        EXPECT_LT(clock.elapsed(), 5000);
    }
    EXPECT_EQ(manager.userChartCount(), 0);
}

// A sound file read within each bound, and refused past any of them; a stop abandons the read.
TEST_F(UserChartExchange, TheReadIsBoundedInRowsBytesAndTimeAndStops)
{
    const QString three = file("three.db3");
    // Each row is 9 + 100 + 2 = 111 bytes, so three make 333. A value limit of 100 already refuses
    // the first row, and a total of 300 holds two rows (222) but not the third. The reader does
    // not ask whether the JSON is a chart object.
    const QString row = QString(R"({"pad": "%1"})").arg(QString(100, 'x'));
    writeRows(three, {row, row, row});
    // Starts from the default limits and changes one, so no other bound can cause the refusal.
    const auto limited = [](auto change) {
        sim::userchartfile::ReadLimits limits;
        change(limits);
        return limits;
    };
    const struct
    {
        const char* what;
        sim::userchartfile::ReadLimits limits;
        bool stop;
        QString refusal;  // empty: read
    } cases[] = {
        {"defaults", {}, false, {}},
        {"rows", limited([](auto& l) { l.rows = 2; }), false, "more than 2 objects"},
        {"rows, just", limited([](auto& l) { l.rows = 3; }), false, {}},
        {"value", limited([](auto& l) { l.valueBytes = 100; }), false, "row 1 is larger than 100 bytes"},
        {"total", limited([](auto& l) { l.totalBytes = 300; }), false, "the objects exceed 300 bytes"},
        {"time", limited([](auto& l) { l.milliseconds = 0; }), false, "read took longer than 0 ms"},
        {"stop", {}, true, "read stopped"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<QByteArray> rows;
        QString error;
        // An empty Stop never interrupts the read; the other one asks for a stop every time it is
        // called.
        const bool read = sim::userchartfile::read(
            three, rows, error, c.stop ? sim::userchartfile::Stop([] { return true; }) : sim::userchartfile::Stop(),
            c.limits);
        EXPECT_EQ(read, c.refusal.isEmpty());
        EXPECT_EQ(error, c.refusal);
        // A refusal hands out no rows, not even those read before the limit was met.
        EXPECT_EQ(rows.size(), c.refusal.isEmpty() ? 3u : 0u);
    }
    // A stored value far past the bound: refused by SQLite's own limit or on reading.
    writeSql(file("long.db3"), {"CREATE TABLE objects(id INTEGER PRIMARY KEY, json TEXT)",
                                "INSERT INTO objects(json) VALUES(printf('%.*c', 300000, 'x'))"});
    std::vector<QByteArray> rows;
    QString error;
    // The value is 300000 characters long against a bound of 1000. Only the end of the message is
    // compared, because its beginning depends on which of the two checks meets the value first.
    EXPECT_FALSE(
        sim::userchartfile::read(file("long.db3"), rows, error, {}, limited([](auto& l) { l.valueBytes = 1000; })));
    EXPECT_TRUE(error.endsWith("larger than 1000 bytes")) << error.toStdString();

    // Cancelled through the engine: nothing is added, also from a file that would import.
    const QString good = exportedPoint();
    FakeUserObjectsManager target(journal);
    target.setDataRoot(root.filePath("e"));
    // The stop function answers true from its first call. The same file and target succeed below
    // once it answers false.
    EXPECT_FALSE(target.importUserChartFile(good.toStdWString(), [] { return true; }));
    EXPECT_EQ(target.lastImportRefusal(), "read stopped");
    EXPECT_EQ(target.userChartCount(), 0);
    EXPECT_TRUE(target.importUserChartFile(good.toStdWString(), [] { return false; }));
    // A successful import clears the reason left by the refused one.
    EXPECT_EQ(target.lastImportRefusal(), "");
    EXPECT_EQ(target.userChartCount(), 1);
}

// The user chart holds no more objects than a frame can draw: a file that would take it beyond is
// refused whole, with the reason, and so is one more object made by hand.
TEST_F(UserChartExchange, TheUserChartHoldsNoMoreThanTheChartCanDraw)
{
    for (double lat : {10.0, 10.1, 10.2}) {
        MU::MasterObject point = userObject(L"Mariner point", 1, {{lat, 20.0}});
        ASSERT_TRUE(manager.createUserChartFeature(point));
    }
    ASSERT_TRUE(manager.exportUserChartFile(file("three.db3").toStdWString()));
    FakeUserObjectsManager target(journal);
    // One object is present and the file brings three: 1 + 3 = 4 is over a bound of 3. Raised to
    // 4, the same import fits exactly.
    target.setUserChartBound(3);
    MU::MasterObject first = userObject(L"Mariner point", 1, {{11.0, 21.0}});
    ASSERT_TRUE(target.createUserChartFeature(first));
    std::wstring refusal;
    EXPECT_FALSE(target.importUserChartFile(file("three.db3").toStdWString(), {}, refusal));
    EXPECT_EQ(QString::fromStdWString(refusal),
              "the user chart would hold more than 3 objects, more than the chart can draw");
    // Still the one object made by hand: the import does not fill the chart up to the bound with
    // part of the file.
    EXPECT_EQ(target.userChartCount(), 1);
    target.setUserChartBound(4);
    EXPECT_TRUE(target.importUserChartFile(file("three.db3").toStdWString(), {}, refusal)) << "up to the bound";
    EXPECT_EQ(target.userChartCount(), 4);
    MU::MasterObject tooMany = userObject(L"Mariner point", 1, {{11.2, 21.0}});
    // The chart is full at four, so a single new object is refused by the same bound.
    EXPECT_FALSE(target.createUserChartFeature(tooMany));
    EXPECT_EQ(target.userChartCount(), 4);
}

TEST_F(UserChartExchange, AFailedWriteKeepsTheStoreAndTheOldFile)
{
    const QString good = exportedPoint();

    // The store's file cannot be written: the import is undone.
    FakeUserObjectsManager target(journal);
    target.setDataRoot(root.filePath("d"));
    // Makes one write of the store fail. The identical import that follows succeeds, so the
    // failure is used up by then.
    target.writer().setFault(korvel::ecs::AtomicWriter::failAt(korvel::ecs::AtomicWriter::Step::Write, 0, 1));
    EXPECT_FALSE(target.importUserChartFile(good.toStdWString(), {}));
    // The objects had been read correctly, but keeping them only in memory would leave the chart
    // different from its store.
    EXPECT_EQ(target.userChartCount(), 0);
    EXPECT_TRUE(target.importUserChartFile(good.toStdWString(), {}));
    EXPECT_EQ(target.userChartCount(), 1);

    // A failed export leaves the earlier file of that name as it was: here its temporary file
    // cannot be made.
    MU::MasterObject second = userObject(L"Mariner point", 1, {{10.1, 20.1}});
    ASSERT_TRUE(manager.createUserChartFeature(second));
    // A directory under the temporary name keeps the export from creating its file there, while
    // good.db3 itself stays writable.
    ASSERT_TRUE(QDir(media.path()).mkdir("good.db3.part"));
    EXPECT_FALSE(manager.exportUserChartFile(good.toStdWString()));
    FakeUserObjectsManager reader(journal);
    ASSERT_TRUE(reader.importUserChartFile(good.toStdWString(), {}));
    EXPECT_EQ(reader.userChartCount(), 1);

    // An export into a directory that does not exist writes nothing.
    EXPECT_FALSE(manager.exportUserChartFile(file("gone/x.db3").toStdWString()));
    manager.setFailing("exportUserChartFile", true);
    EXPECT_FALSE(manager.exportUserChartFile(good.toStdWString()));
}

// Two objects of different kinds are present, and the removal may touch only the manual update.
TEST_F(UserChartExchange, TheClearingRemovesOneManualUpdate)
{
    MU::MasterObject wreck = userObject(L"Wreck", 1, {{10.1, 20.1}});
    wreck.themeName = L"Dangers";
    // A manual update belongs to a chart cell, here the only one in the store.
    wreck.cell = store->cellsByScale().front();
    ASSERT_TRUE(manager.createManualUpdateFeature(wreck));
    MU::MasterObject point = userObject(L"Mariner point", 1, {{10.0, 20.0}});
    ASSERT_TRUE(manager.createUserChartFeature(point));
    EXPECT_FALSE(manager.removeManualUpdateRecord(point));  // a user-chart object is no manual update
    EXPECT_TRUE(manager.removeManualUpdateRecord(wreck));
    EXPECT_EQ(manager.manualUpdateCount(), 0);
    // The user-chart object survives both the refused call with it and the removal of the wreck.
    EXPECT_EQ(manager.userChartCount(), 1);
    // The record is already gone, so a second removal finds nothing and reports false.
    EXPECT_FALSE(manager.removeManualUpdateRecord(wreck));
}

}  // namespace

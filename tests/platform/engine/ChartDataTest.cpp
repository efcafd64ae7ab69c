// Chart data files: what loads, what is refused and why, and what the cells then answer.
#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "ChartData.h"
#include "EngineFixture.h"

using sim::ChartStore;
using sim::FakeChartObject;

namespace {

std::shared_ptr<sim::FakeChartCell> detailed()
{
    QString error;
    auto cell = ChartStore::readCell(enginetest::detailedCell(), "Test", &error);
    EXPECT_TRUE(cell) << error.toStdString();
    return cell;
}

std::shared_ptr<FakeChartObject> feature(const sim::FakeChartCell& cell, int id)
{
    for (const auto& object : cell.features) {
        if (object->id == id)
            return object;
    }
    return nullptr;
}

// What a 400 × 400 scene at 1:100 000 centred on the detailed cell shows of the test chart.
sim::FakeCellsInfo testCellsInfo()
{
    sim::SceneView view;
    view.latitude = 10.05;
    view.longitude = 20.05;
    view.width = view.height = 400;
    view.scale = 100000;
    return sim::FakeCellsInfo(enginetest::testStore(), view);
}

QByteArray withFeature(const char* feature)
{
    return QByteArray(R"({"type": "FeatureCollection", "cell": {"name": "ZZ9BAD01", "edition": 1,
      "update": 0, "compilationScale": 10000, "bounds": {"south": 1, "west": 1, "north": 2, "east": 2}},
      "features": [)") +
           feature + "]}";
}

}  // namespace

TEST(ChartData, ReadsCellRecordAndTypesAttributesAsTheirS57Kind)
{
    const auto cell = detailed();
    ASSERT_TRUE(cell);
    std::wstring name;
    ASSERT_TRUE(cell->getName(name));
    EXPECT_EQ(name, L"ZZ9TEST1");
    EXPECT_EQ(cell->getCellType(), IChartCell::kEncCell);

    const struct
    {
        int code;
        QVariant expected;
    } cellAttributes[] = {
        {6, QVariant(4u)},
        {7, QVariant(2u)},
        {9, QVariant(qulonglong(1709769600000))},  // 2024-03-07 UTC
        {33, QVariant(20000u)},
        {41, QVariant(10.0)},
        {44, QVariant(20.1)},
        {53, QVariant(QStringLiteral("test cell"))},
        {55, QVariant(false)},
    };
    for (const auto& c : cellAttributes) {
        SCOPED_TRACE(c.code);
        QVariant value;
        ASSERT_TRUE(cell->getAttributeValue(c.code, value));
        EXPECT_EQ(value, c.expected);
        EXPECT_EQ(value.userType(), c.expected.userType());
    }

    const auto wreck = feature(*cell, 7);
    ASSERT_TRUE(wreck);
    int classCode = 0;
    ASSERT_TRUE(wreck->getFeatureClass(classCode));
    EXPECT_EQ(classCode, 159);
    EXPECT_EQ(wreck->getPickOrder(), 10);
    const struct
    {
        int code;
        QVariant expected;
    } objectAttributes[] = {
        {CATWRK, QVariant(2)},
        {VALSOU, QVariant(1.4)},
        {OBJNAM, QVariant(QStringLiteral("Old barge"))},
    };
    for (const auto& c : objectAttributes) {
        SCOPED_TRACE(c.code);
        QVariant value;
        ASSERT_TRUE(wreck->getAttributeValue(c.code, value));
        EXPECT_EQ(value, c.expected);
        EXPECT_EQ(value.userType(), c.expected.userType());
    }
    QVariant colour;
    ASSERT_TRUE(feature(*cell, 6)->getAttributeValue(COLOUR, colour));
    EXPECT_EQ(colour, QVariant(QVariantList{3}));
    QVariant absent = 99;
    EXPECT_FALSE(wreck->getAttributeValue(DRVAL1, absent));
    EXPECT_EQ(absent, QVariant(99));

    IChartCellSP owner;
    ASSERT_TRUE(wreck->getCell(owner));
    EXPECT_TRUE(owner->isEqual(cell));
}

// An area's outline comes closed, whether or not its ring repeated its first point; a line's
// points as they run, also a line that ends where it began.
TEST(ChartData, GeometryPointsAppendAndCloseAnAreasRing)
{
    const auto cell = detailed();
    ASSERT_TRUE(cell);
    std::vector<QGeoCoordinate> points{QGeoCoordinate(1, 1)};
    ASSERT_TRUE(feature(*cell, 1)->getGeometryPoints(points));
    ASSERT_EQ(points.size(), 6u);  // the one before, then four corners and the first again
    EXPECT_EQ(points[1], QGeoCoordinate(10.06, 20.0));
    EXPECT_EQ(points[4], QGeoCoordinate(10.1, 20.0));
    EXPECT_EQ(points[5], points[1]);

    struct Case
    {
        const char* what;
        sim::FeatureGeometry::Type type;
        std::vector<QPointF> ring;
        size_t points;
    };
    const std::vector<QPointF> open{{20.0, 10.0}, {20.1, 10.0}, {20.1, 10.1}};
    const std::vector<QPointF> closed{{20.0, 10.0}, {20.1, 10.0}, {20.1, 10.1}, {20.0, 10.0}};
    const Case cases[] = {
        {"area written closed", sim::FeatureGeometry::Area, closed, 4},
        {"area written open", sim::FeatureGeometry::Area, open, 4},
        {"line", sim::FeatureGeometry::Line, open, 3},
        {"line back where it began", sim::FeatureGeometry::Line, closed, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        sim::FakeChartObject object;
        object.geometry.type = c.type;
        object.geometry.parts = {c.ring};
        points.clear();
        ASSERT_TRUE(object.getGeometryPoints(points));
        EXPECT_EQ(points.size(), c.points);
        EXPECT_EQ(points.front() == points.back(), c.type == sim::FeatureGeometry::Area || c.ring == closed);
    }

    points.clear();
    ASSERT_TRUE(feature(*cell, 7)->getGeometryPoints(points));
    ASSERT_EQ(points.size(), 1u);
    EXPECT_EQ(points[0], QGeoCoordinate(10.02, 20.07));
}

TEST(ChartData, RefusesFilesThatDoNotFollowTheForm)
{
    const struct
    {
        const char* why;
        QByteArray json;
        const char* message;
    } cases[] = {
        {"not JSON", "{\"type\": ", ""},
        {"not a collection", R"({"type": "Feature"})", "FeatureCollection"},
        {"no cell", R"({"type": "FeatureCollection", "features": []})", "no cell"},
        {"short name", R"({"type": "FeatureCollection", "cell": {"name": "ZZ9", "edition": 1, "update": 0,
           "compilationScale": 1, "bounds": {"south": 1, "west": 1, "north": 2, "east": 2}}, "features": []})",
         "8 letters"},
        {"name with a path", R"({"type": "FeatureCollection", "cell": {"name": "../../x1", "edition": 1,
           "update": 0, "compilationScale": 1, "bounds": {"south": 1, "west": 1, "north": 2, "east": 2}},
           "features": []})",
         "8 letters"},
        {"no scale", R"({"type": "FeatureCollection", "cell": {"name": "ZZ9BAD01", "edition": 1, "update": 0,
           "bounds": {"south": 1, "west": 1, "north": 2, "east": 2}}, "features": []})",
         "compilationScale"},
        {"no bounds", R"({"type": "FeatureCollection", "cell": {"name": "ZZ9BAD01", "edition": 1, "update": 0,
           "compilationScale": 1}, "features": []})",
         "bounds"},
        {"bad date", R"({"type": "FeatureCollection", "cell": {"name": "ZZ9BAD01", "edition": 1, "update": 0,
           "compilationScale": 1, "issueDate": "7 March", "bounds": {"south": 1, "west": 1, "north": 2, "east": 2}},
           "features": []})",
         "date"},
        // Numbers no cell attribute can carry.
        {"scale beyond 32 bits", R"({"type": "FeatureCollection", "cell": {"name": "ZZ9BAD01", "edition": 1,
           "update": 0, "compilationScale": 1e308, "bounds": {"south": 1, "west": 1, "north": 2, "east": 2}},
           "features": []})",
         "compilationScale"},
        {"scale below one", R"({"type": "FeatureCollection", "cell": {"name": "ZZ9BAD01", "edition": 1,
           "update": 0, "compilationScale": 0.5, "bounds": {"south": 1, "west": 1, "north": 2, "east": 2}},
           "features": []})",
         "compilationScale"},
        {"date beyond 64 bits", R"({"type": "FeatureCollection", "cell": {"name": "ZZ9BAD01", "edition": 1,
           "update": 0, "compilationScale": 1, "updateDate": 1e300,
           "bounds": {"south": 1, "west": 1, "north": 2, "east": 2}}, "features": []})",
         "date"},
        {"unknown class", withFeature(R"({"type": "Feature", "id": 1, "properties": {"class": "XXXXXX"},
           "geometry": {"type": "Point", "coordinates": [1.5, 1.5]}})"),
         "unknown class"},
        {"twice the same id", withFeature(R"({"type": "Feature", "id": 1, "properties": {"class": "WRECKS"},
           "geometry": {"type": "Point", "coordinates": [1.5, 1.5]}}, {"type": "Feature", "id": 1,
           "properties": {"class": "WRECKS"}, "geometry": {"type": "Point", "coordinates": [1.6, 1.5]}})"),
         "twice"},
        {"attribute of the wrong type", withFeature(R"({"type": "Feature", "id": 1,
           "properties": {"class": "DEPARE", "DRVAL1": "shallow"},
           "geometry": {"type": "Point", "coordinates": [1.5, 1.5]}})"),
         "DRVAL1"},
        {"open ring", withFeature(R"({"type": "Feature", "id": 1, "properties": {"class": "LNDARE"},
           "geometry": {"type": "Polygon", "coordinates": [[[1, 1], [2, 1], [1, 1]]]}})"),
         "Polygon"},
        {"latitude beyond the pole", withFeature(R"({"type": "Feature", "id": 1, "properties": {"class": "WRECKS"},
           "geometry": {"type": "Point", "coordinates": [1.5, 91]}})"),
         "Point"},
        {"unknown geometry", withFeature(R"({"type": "Feature", "id": 1, "properties": {"class": "WRECKS"},
           "geometry": {"type": "Circle", "coordinates": [1.5, 1.5]}})"),
         "Circle"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        QString error;
        EXPECT_FALSE(ChartStore::readCell(c.json, "Demo", &error));
        EXPECT_FALSE(error.isEmpty());
        EXPECT_TRUE(error.contains(QString::fromUtf8(c.message))) << error.toStdString();
    }
}

TEST(ChartData, StoreLoadsEveryGoodFileAndNamesTheOthers)
{
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    const auto write = [&](const QString& relative, const QByteArray& content) {
        const QString path = root.filePath(relative);
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
    };
    write("enc_storage/B/ZZ9TEST1.geojson", enginetest::detailedCell());
    write("enc_storage/A/ZZ1TEST1.geojson", enginetest::coarseCell());
    write("enc_storage/A/BROKEN01.geojson", "{");
    write("enc_storage/A/notes.txt", "not a cell");

    QStringList errors;
    const auto store = ChartStore::load(root.path(), &errors);
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].contains("BROKEN01.geojson"));
    ASSERT_EQ(store->datasets().size(), 2u);
    EXPECT_EQ(store->datasets()[0]->name, "A");
    EXPECT_EQ(store->datasets()[1]->name, "B");
    // The directory names the dataset unless the cell says otherwise.
    EXPECT_EQ(store->datasets()[0]->cells.at(0)->dataset, "A");
    EXPECT_EQ(store->datasets()[1]->cells.at(0)->dataset, "Test");
    ASSERT_EQ(store->cellsByScale().size(), 2u);
    EXPECT_EQ(store->cellsByScale()[0]->name, "ZZ1TEST1");  // coarsest first

    std::vector<IChartCellSP> at;
    ASSERT_TRUE(store->datasets()[1]->getCellsAt(QGeoCoordinate(10.05, 20.05), at));
    EXPECT_EQ(at.size(), 1u);
    ASSERT_TRUE(store->datasets()[1]->getCellsAt(QGeoCoordinate(11, 20.05), at));
    EXPECT_TRUE(at.empty());

    EXPECT_TRUE(ChartStore::load(root.filePath("missing"))->datasets().empty());
}

TEST(ChartData, CurrencyFollowsPublicationsAndWithdrawal)
{
    const auto cell = detailed();  // edition 4 update 2, update 3 published 2024-06-01
    ASSERT_TRUE(cell);
    const qint64 may = QDateTime(QDate(2024, 5, 1), QTime(0, 0), Qt::UTC).toMSecsSinceEpoch();
    const qint64 july = QDateTime(QDate(2024, 7, 1), QTime(0, 0), Qt::UTC).toMSecsSinceEpoch();
    int status = -1;
    ASSERT_TRUE(cell->getCurrency(may, status));
    EXPECT_EQ(status, IChartCell::UpToDate);
    ASSERT_TRUE(cell->getCurrency(july, status));
    EXPECT_EQ(status, IChartCell::Outdated);
    cell->clock = [july] { return july; };
    bool outdated = false;
    ASSERT_TRUE(cell->isOutdated(outdated));
    EXPECT_TRUE(outdated);
    cell->withdrawnDateMs = july;
    ASSERT_TRUE(cell->getCurrency(july, status));
    EXPECT_EQ(status, IChartCell::Withdrawn);
    cell->publications.clear();
    ASSERT_TRUE(cell->getCurrency(may, status));
    EXPECT_EQ(status, IChartCell::NotDetermined);
}

TEST(CellsInfo, AnswersForWhatTheSceneShows)
{
    sim::FakeCellsInfo info = testCellsInfo();

    std::vector<IChartCellSP> cells;
    ASSERT_TRUE(info.getCells({QGeoCoordinate(10.05, 20.05)}, cells));
    ASSERT_EQ(cells.size(), 2u);
    std::wstring best;
    cells[0]->getName(best);
    EXPECT_EQ(best, L"ZZ9TEST1");  // best scale first
    ASSERT_TRUE(info.getCells({}, cells));
    EXPECT_EQ(cells.size(), 2u);
    EXPECT_TRUE(info.coversPosition(QGeoCoordinate(10.3, 20.3)));
    EXPECT_FALSE(info.coversPosition(QGeoCoordinate(12.0, 20.3)));
    EXPECT_FALSE(info.coversPosition(QGeoCoordinate()));

    QString name;
    ASSERT_TRUE(info.getAreaName(false, QGeoCoordinate(10.01, 20.05), name));
    EXPECT_EQ(name, "Test Water");
    ASSERT_TRUE(info.getAreaName(true, QGeoCoordinate(10.01, 20.05), name));
    EXPECT_EQ(name, "Testvand");
    EXPECT_FALSE(info.getAreaName(false, QGeoCoordinate(10.08, 20.05), name));  // on land

    double overscale = 0;
    ASSERT_TRUE(info.getOverscale(QGeoCoordinate(10.05, 20.05), overscale));
    EXPECT_DOUBLE_EQ(overscale, 0.2);
    ASSERT_TRUE(info.getOverscale(QGeoCoordinate(10.3, 20.3), overscale));
    EXPECT_DOUBLE_EQ(overscale, 2.0);
    EXPECT_FALSE(info.getOverscale(QGeoCoordinate(12.0, 20.3), overscale));
}

TEST(CellsInfo, DistanceMarkIsRelativeNearAMarkAndInterpolatedBetweenMarks)
{
    sim::FakeCellsInfo info = testCellsInfo();

    DistanceMarkInfo mark;
    // About 330 m east of "km 3", toward "km 4".
    ASSERT_TRUE(info.getDistanceMark(QGeoCoordinate(10.02, 20.023), mark));
    EXPECT_TRUE(mark.relative);
    EXPECT_EQ(mark.name, L"km 3");
    EXPECT_NEAR(mark.distance, 329, 5);
    ASSERT_TRUE(info.getDistanceMark(QGeoCoordinate(10.02, 20.017), mark));
    EXPECT_TRUE(mark.relative);
    EXPECT_NEAR(mark.distance, -329, 5);
    // Half way: 3.5 km, no name.
    ASSERT_TRUE(info.getDistanceMark(QGeoCoordinate(10.02, 20.05), mark));
    EXPECT_FALSE(mark.relative);
    EXPECT_NEAR(mark.distance, 3.5, 0.01);
    EXPECT_TRUE(mark.name.empty());
    EXPECT_FALSE(info.getDistanceMark(QGeoCoordinate(10.3, 20.3), mark));  // coarse cell: no marks
}

// The engine's answer to the object inspector: the features at a spot with their attributes as
// the object information shows them (files beside the cell, conversions, tidal panels), their
// slaves as related features, over a small cell and over the shipped demo charts.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "CallJournal.h"
#include "ChartData.h"
#include "FakeSDKScene.h"
#include "FakeSencManager.h"
#include "common/TestSupport.h"

// Asks a fake chart engine which features lie in a small box and checks the attributes, file paths
// and related features in its answer. The first test writes a four-feature cell to a temporary
// directory and reads it back through ChartStore; the second loads the shipped charts and is
// skipped when they are absent. Both put the store into an Inspector, which turns a point into a
// box query, and then look features and attributes up by name. The lookups return pointers into
// the answer, so the answer has to be kept in a local while they are used.
ECS_STARTS_THREADS;

namespace {

using sim::ChartStore;

// Gives the first match in the answer's order, or null when there is none. The pointer refers into
// `info`, so passing a temporary answer would leave it dangling.
const ObjectInspectorFeature* featureNamed(const ObjectInspectorInfo& info, const QString& name)
{
    for (const auto& feature : info.features) {
        if (feature.name == name.toStdWString())
            return &feature;
    }
    return nullptr;
}

const ObjectInspectorFeatureAttribute* attributeNamed(const ObjectInspectorFeature& feature, const QString& name)
{
    for (const auto& attribute : feature.attributes) {
        if (attribute.name == name.toStdWString())
            return &attribute;
    }
    return nullptr;
}

class Inspector
{
public:
    // The store has to be on the SENC manager before `at` is called, since the query has no store
    // argument.
    explicit Inspector(std::shared_ptr<const ChartStore> store) { senc.setChartStore(std::move(store)); }
    // What lies within `half` degrees of the point.
    ObjectInspectorInfo at(double lat, double lon, double half = 0.0005)
    {
        ObjectInspectorInfo info;
        // The first corner is the south-west one, the second the north-east one. At 10.05, 20.05
        // with the default half the box runs from 10.0495 to 10.0505 north and from 20.0495 to
        // 20.0505 east.
        EXPECT_TRUE(senc.getObjectInspectorInfo(&scene, QGeoCoordinate(lat - half, lon - half),
                                                QGeoCoordinate(lat + half, lon + half), info));
        return info;
    }

    // Declared before `senc`, which is constructed from it.
    sim::CallJournal journal;
    sim::FakeSencManager senc{journal};
    sim::FakeSDKScene scene;
};

TEST(ObjectInspector, AttributesCarryTheirKindsFilesAndQuantities)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString cellFile = dir.filePath("ZZ9INSP1.geojson");
    QFile file(cellFile);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // Features 1 to 3 share a point and feature 4 lies 0.0002 degrees off on both axes, still
    // inside the 0.0005 the query reaches. Feature 1 names the slaves 2, 3 and 99, and feature 3
    // names 1 in return, which makes a circle.
    file.write(R"({"type": "FeatureCollection",
      "cell": {"name": "ZZ9INSP1", "edition": 1, "update": 0, "compilationScale": 10000,
               "bounds": {"south": 10.0, "west": 20.0, "north": 10.1, "east": 20.1}},
      "features": [
        {"type": "Feature", "id": 1, "properties": {"class": "BOYLAT", "COLOUR": [3, 4], "OBJNAM": "T 2",
           "PICREP": "buoy.png", "TXTDSC": "../../etc/passwd", "_pickOrder": 7, "_slaves": [2, 3, 99]},
         "geometry": {"type": "Point", "coordinates": [20.05, 10.05]}},
        {"type": "Feature", "id": 2, "properties": {"class": "LIGHTS", "HEIGHT": 8.5, "TXTDSC": "sub/light.txt"},
         "geometry": {"type": "Point", "coordinates": [20.05, 10.05]}},
        {"type": "Feature", "id": 3, "properties": {"class": "TOPMAR", "_slaves": [1]},
         "geometry": {"type": "Point", "coordinates": [20.05, 10.05]}},
        {"type": "Feature", "id": 4, "properties": {"class": "TS_PAD", "VALSOU": 4.0,
           "_tidalPanel": "S1,East,HW,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,20,21,22,23,24,25,26"},
         "geometry": {"type": "Point", "coordinates": [20.0502, 10.0502]}}
      ]})");
    // The cell is read by its path next, so buffered text has to reach the disk first.
    file.close();
    QString error;
    auto cell = ChartStore::readCellFile(cellFile, "Test", &error);
    ASSERT_TRUE(cell) << error.toStdString();
    auto dataset = std::make_shared<sim::FakeChartDataSet>();
    dataset->name = "Test";
    dataset->cells.push_back(cell);
    Inspector inspector(std::make_shared<ChartStore>(std::vector<std::shared_ptr<sim::FakeChartDataSet>>{dataset}));

    const ObjectInspectorInfo info = inspector.at(10.05, 20.05);
    ASSERT_EQ(info.cells.size(), 1u);
    // The light and the topmark count here as well: being slaves of the buoy does not take them
    // out of the top list.
    ASSERT_EQ(info.features.size(), 4u);
    const ObjectInspectorFeature* buoy = featureNamed(info, "BOYLAT");
    ASSERT_TRUE(buoy);
    EXPECT_EQ(buoy->alias, L"T 2");
    EXPECT_EQ(buoy->chartObject->getPickOrder(), 7);
    const auto* colour = attributeNamed(*buoy, "COLOUR");
    ASSERT_TRUE(colour);
    EXPECT_EQ(colour->value, L"3,4");
    const auto* picture = attributeNamed(*buoy, "PICREP");
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->kind, 2);
    // No buoy.png was written, so the path is built from the cell's directory and the name without
    // the file having to exist.
    EXPECT_EQ(QString::fromStdWString(picture->filePath), QDir(dir.path()).filePath("buoy.png"));
    // Names that would leave the cell's directory give no file.
    const auto* text = attributeNamed(*buoy, "TXTDSC");
    ASSERT_TRUE(text);
    EXPECT_EQ(text->kind, 1);
    EXPECT_TRUE(text->filePath.empty());

    // Slaves one level deep, by class; an id the cell lacks is left out.
    ASSERT_EQ(buoy->relatedFeatures.size(), 2u);
    const auto& lights = buoy->relatedFeatures.at(L"LIGHTS");
    ASSERT_EQ(lights.size(), 1u);
    EXPECT_TRUE(lights[0].relatedFeatures.empty());
    const auto* height = attributeNamed(lights[0], "HEIGHT");
    ASSERT_TRUE(height);
    EXPECT_EQ(height->quantity, 2);
    EXPECT_EQ(height->unit, 19);
    // A name with a subdirectory gives no path either, though it contains no `..`.
    EXPECT_TRUE(attributeNamed(lights[0], "TXTDSC")->filePath.empty());
    // The topmark names the buoy as its slave, yet its list is empty; stopping after one level
    // also ends the circle 1, 3, 1.
    EXPECT_TRUE(buoy->relatedFeatures.at(L"TOPMAR")[0].relatedFeatures.empty());

    const ObjectInspectorFeature* station = featureNamed(info, "TS_PAD");
    ASSERT_TRUE(station);
    const auto* depth = attributeNamed(*station, "VALSOU");
    EXPECT_EQ(depth->quantity, 3);
    EXPECT_EQ(depth->unit, 19);
    // The cell has no property of this name: the attribute is made from `_tidalPanel`.
    const auto* panel = attributeNamed(*station, "TS_TSP");
    ASSERT_TRUE(panel);
    EXPECT_EQ(panel->kind, 6);
    // Three leading fields (S1, East, HW) and 26 numbers make 29 parts.
    EXPECT_EQ(QString::fromStdWString(panel->value).split(',').size(), 29);
}

TEST(ObjectInspector, TheDemoWreckNamesItsTextAndPicture)
{
    const QString root = testsupport::sourceDir() + "/data/charts";
    if (!QFile::exists(root + "/enc_storage"))
        GTEST_SKIP() << "no data/charts";
    const auto store = ChartStore::load(root);
    std::shared_ptr<sim::FakeChartObject> wreck, station;
    for (const auto& cell : store->cellsByScale()) {
        for (const auto& object : cell->features) {
            // Declared inside the loop so that an object without a name cannot keep the one read
            // from the object before it.
            QVariant name;
            object->attributes.read(OBJNAM, name);
            if (object->acronym == "WRECKS" && name == "Wreck of the Lindholm")
                wreck = object;
            if (object->acronym == "TS_PAD")
                station = object;
        }
    }
    ASSERT_TRUE(wreck && station);
    Inspector inspector(store);
    // The centre has longitude in x and latitude in y, hence the swapped order in the call below.
    const QPointF at = wreck->geometry.bounds.center();
    const ObjectInspectorInfo info = inspector.at(at.y(), at.x());
    EXPECT_EQ(info.cells.size(), 2u);
    const ObjectInspectorFeature* found = featureNamed(info, "WRECKS");
    ASSERT_TRUE(found);
    for (const char* name : {"TXTDSC", "PICREP"}) {
        const auto* attribute = attributeNamed(*found, name);
        ASSERT_TRUE(attribute) << name;
        // Unlike the small cell's picture, these files have to be on disk.
        EXPECT_TRUE(QFileInfo(QString::fromStdWString(attribute->filePath)).isFile()) << name;
    }
    const QPointF there = station->geometry.bounds.center();
    const ObjectInspectorInfo tidal = inspector.at(there.y(), there.x());
    const ObjectInspectorFeature* pad = featureNamed(tidal, "TS_PAD");
    ASSERT_TRUE(pad);
    const auto* panel = attributeNamed(*pad, "TS_TSP");
    ASSERT_TRUE(panel);
    EXPECT_EQ(QString::fromStdWString(panel->value).split(',').size(), 29);
}

}  // namespace

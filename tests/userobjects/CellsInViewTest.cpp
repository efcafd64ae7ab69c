// The cells in the main scene's view open to manual updates, over a started chart window.
#include <gtest/gtest.h>

#include <QAbstractItemModelTester>

#include "ChartData.h"
#include "FakeChartObjects.h"
#include "chart/ChartFixture.h"
#include "gui/GuiBase.h"
#include "userobjects/ManualUpdates.h"
#include "userobjects/ManualUpdatesDatasetTableModel.h"
#include "userobjects/ManualUpdatesObjectEditorModel.h"
#include "userobjects/TestCells.h"
#include "common/TestSupport.h"

ECS_STARTS_THREADS;

namespace {

using namespace korvel::ecs::gui;
using charttest::ChartEnv;

// The corners go south, west, north, east, in degrees. The scale is a QVariant so that a test can
// also give a text, readable as a number or not.
std::shared_ptr<sim::FakeChartCell> cell(const char* name, const char* dataset, double south, double west, double north,
                                         double east, QVariant scale = 12000u)
{
    auto c = userobjects_test::cellWithExtent(name, dataset, south, west, north, east);
    c->attributes.setValue(CA_CompilationScale, scale);
    return c;
}

struct CellsInView : ::testing::Test
{
    ChartEnv env;
    // The three pointers are borrowed from the window and the application inside env and are valid
    // only after startUp. A test that loads another window must not go on using `main`.
    sim::SceneFBO* main = nullptr;
    ManualUpdatesDatasetTableModel* table = nullptr;
    ManualUpdatesObjectEditorModel* editor = nullptr;

    void SetUp() override
    {
        ASSERT_TRUE(env.load());
        // No scene survey: neither its timer nor own ship's fixes start one.
        env.window->stopSceneInfoCollection();
        env.startUp();
        main = env.item("main");
        ManualUpdates* updates = env.app->GetGui()->manualUpdates();
        ASSERT_TRUE(main && updates);
        table = updates->getManualUpdatesDatasetTableModel();
        editor = updates->getManualUpdatesObjectEditorModel();
        // Whatever start-up logged is dropped, so a test can demand an empty log.
        env.logger->clear();
    }
    // Replaces the whole chart store, so the demo cells are gone and only the given ones can be
    // listed. The table notices at its next refresh.
    void useCells(std::vector<std::shared_ptr<sim::FakeChartCell>> cells)
    {
        auto dataset = std::make_shared<sim::FakeChartDataSet>();
        dataset->name = "Test";
        dataset->cells = std::move(cells);
        env.sdk->fakeSencManager().setChartStore(
            std::make_shared<sim::ChartStore>(std::vector<std::shared_ptr<sim::FakeChartDataSet>>{dataset}));
    }
    // A failed ASSERT leaves only this helper, not the test that called it; the test is marked as
    // failed but runs on.
    void look(double latitude, double longitude, double scale, double rotation = 0)
    {
        ASSERT_TRUE(main->fakeScene()->setCenterLatLon(latitude, longitude));
        ASSERT_TRUE(main->fakeScene()->setScale(scale));
        ASSERT_TRUE(main->fakeScene()->setRotation(rotation));
    }
    QStringList listed() const
    {
        QStringList names;
        for (int row = 0; row < table->rowCount(); ++row)
            names << table->index(row, 0).data(ManualUpdatesDatasetTableModel::DatasetRole).toString();
        // Sorted here, so the tests do not depend on the order of the table's rows.
        names.sort();
        return names;
    }
};

TEST_F(CellsInView, TheDemoCellsInViewWithTheirScale)
{
    // Checks the model's signals and indexes during the refresh as well, and aborts the run at the
    // first breach.
    QAbstractItemModelTester tester(table, QAbstractItemModelTester::FailureReportingMode::Fatal);
    look(54.5, 3.0, 200000);
    // Gives the editor a cell first; without it the null expected after the refresh would prove
    // nothing.
    editor->setSelectedDataset(std::make_shared<sim::FakeChartCell>());
    table->refreshTable();
    EXPECT_EQ(listed(), QStringList({"ZZ3SKV01", "ZZ5SKV01"}));
    EXPECT_EQ(table->columnCount(), 3);
    EXPECT_EQ(table->roleNames().value(257), "DatasetRole");
    EXPECT_EQ(table->roleNames().value(258), "CompileScaleRole");
    for (int row = 0; row < table->rowCount(); ++row) {
        const QModelIndex index = table->index(row, 0);
        // The row is searched for by name, as the order of the rows is not part of what is
        // promised.
        if (index.data(257).toString() == "ZZ5SKV01") {
            EXPECT_EQ(index.data(258).toString(), "1: 12000");
        }
    }
    // A refresh leaves the editor without a cell.
    EXPECT_EQ(editor->selectedDataset(), nullptr);
    EXPECT_FALSE(table->index(0, 0).data(Qt::DisplayRole).isValid());
}

TEST_F(CellsInView, PreinstalledCellsAndTheirDatasetsAreLeftOut)
{
    // OVERVIEW and Chart1 are dropped by their names and ZZ1OVR01 by its dataset's. The comparison
    // heeds case, so the lower-case "overview" stays, though it lies in the same dataset as those
    // dropped. ZZ4FAR01 is left out only because it is outside the view.
    useCells({cell("OVERVIEW", "Base", 10, 20, 11, 21), cell("Chart1", "Base", 10, 20, 11, 21),
              cell("OVERVIEW", "Base", 10, 20, 11, 21), cell("overview", "Base", 10, 20, 11, 21, "4500"),
              cell("ZZ1OVR01", "OVERVIEW_50", 10, 20, 11, 21), cell("ZZ4TEXT1", "Test", 10, 20, 11, 21, "1:x"),
              cell("ZZ4FAR01", "Test", 30, 40, 31, 41)});
    look(10.5, 20.5, 500000);
    table->refreshTable();
    ASSERT_EQ(listed(), QStringList({"ZZ4TEXT1", "overview"}));
    QStringList scales;
    for (int row = 0; row < table->rowCount(); ++row)
        scales << table->index(row, 0).data(258).toString();
    scales.sort();
    // The text "4500" is read as a number, while "1:x" is not one and gives 0; the cell is listed
    // all the same.
    EXPECT_EQ(scales, QStringList({"1: 0", "1: 4500"}));
}

TEST_F(CellsInView, ATurnedChartAndAViewAcross180)
{
    // Cells on both sides of the 180th meridian, and DATELINE across it: its west edge, 178, is
    // greater than its east edge, -178, so a plain comparison of west and east would miss it.
    useCells({cell("ZZ4MID01", "Test", 10.4, 20.4, 10.6, 20.6), cell("DATELINE", "Test", -20, 178, -18, -178),
              cell("FIJIWEST", "Test", -19.2, 179.7, -18.8, 179.9),
              cell("FIJIEAST", "Test", -19.2, -179.9, -18.8, -179.7),
              cell("FARWEST1", "Test", -19.2, 170, -18.8, 171)});
    // Head up, turned a quarter: the two corners alone would span the world the other way round.
    look(10.5, 20.5, 500000, 90);
    table->refreshTable();
    EXPECT_EQ(listed(), QStringList({"ZZ4MID01"}));
    look(10.5, 20.5, 500000, 45);
    table->refreshTable();
    EXPECT_EQ(listed(), QStringList({"ZZ4MID01"}));

    look(-19, 180, 500000);
    table->refreshTable();
    // FARWEST1 ends at 171 and stays out, which shows that a view across 180 is not widened to the
    // whole world.
    EXPECT_EQ(listed(), QStringList({"DATELINE", "FIJIEAST", "FIJIWEST"}));
    QGeoCoordinate topRight;
    QGeoCoordinate bottomLeft;
    ASSERT_TRUE(table->createRectangleGeometry(main, topRight, bottomLeft));
    // Right is less than left because the view crosses 180: its right edge has a longitude near
    // -180 and its left edge one near 180. Code that uses the rectangle must not swap the two to
    // put them in order.
    EXPECT_LT(topRight.longitude(), bottomLeft.longitude());
    EXPECT_GT(topRight.latitude(), bottomLeft.latitude());
    EXPECT_FALSE(table->createRectangleGeometry(nullptr, topRight, bottomLeft));
}

TEST_F(CellsInView, TheChosenCellGoesToTheEditorAndTheChartCentresOnIt)
{
    useCells({cell("ZZ4MID01", "Test", 41, 42, 43, 44)});
    look(42, 43, 2000000);
    table->refreshTable();
    ASSERT_EQ(table->rowCount(), 1);
    // With a single row, -1 and 1 are the nearest indexes outside the table. Both calls must
    // ignore them without a log line, as the last check of the test demands.
    for (int row : {-1, 1}) {
        table->selectDataset(row);
        EXPECT_EQ(editor->selectedDataset(), nullptr);
        table->locateSceneToCell(row);
    }
    table->selectDataset(0);
    ASSERT_NE(editor->selectedDataset(), nullptr);
    std::wstring name;
    ASSERT_TRUE(editor->selectedDataset()->getName(name));
    EXPECT_EQ(name, L"ZZ4MID01");

    // The scale is read back from the scene instead of assuming the one asked for, so the
    // comparison at the end is exact.
    double scale = 0;
    ASSERT_TRUE(main->fakeScene()->getScale(scale));
    // Moves the chart far from the cell, so that the centring has a visible effect.
    look(10, 10, scale);
    table->locateSceneToCell(0);
    double distance = 0, course = 0, back = 0, lat = 0, lon = 0;
    // The expected centre is halfway along the rhumb line from the south-west corner (41, 42) to
    // the north-east corner (43, 44). Its longitude need not be exactly 43, the plain mean, hence
    // the same calculation here as for the model.
    ASSERT_TRUE(env.sdk->inverseRhumbLine(distance, course, back, 41, 42, 43, 44));
    ASSERT_TRUE(env.sdk->directRhumbLine(lat, lon, 41, 42, course, distance / 2));
    QGeoCoordinate centre;
    ASSERT_TRUE(main->fakeScene()->getCenter(centre));
    EXPECT_NEAR(centre.latitude(), lat, 1e-6);
    EXPECT_NEAR(centre.longitude(), lon, 1e-6);
    double after = 0;
    ASSERT_TRUE(main->fakeScene()->getScale(after));
    // Centring on a cell moves the chart but leaves its scale alone.
    EXPECT_DOUBLE_EQ(after, scale);
    EXPECT_TRUE(env.logger->lines().empty()) << env.logText();
}

TEST_F(CellsInView, ACellWithoutAReadableCornerMovesNothing)
{
    // Three ways for a corner to be unreadable: the attribute is missing, reading it throws, or it
    // holds a text that is no number. Each cell lacks a different corner, so all three have to be
    // checked.
    auto missing = cell("ZZ4MISS1", "Test", 41, 42, 43, 44);
    missing->attributes.remove(CA_NorthLatitude);
    auto throwing = cell("ZZ4THRW1", "Test", 41, 42, 43, 44);
    throwing->attributes.setThrows(CA_EastLongitude);
    auto text = cell("ZZ4TEXT1", "Test", 41, 42, 43, 44);
    text->attributes.setValue(CA_SouthLatitude, "south");
    useCells({missing, throwing, text});
    look(42, 43, 2000000);
    table->refreshTable();
    // The cells are still listed, so a damaged corner attribute stops only the centring.
    ASSERT_EQ(table->rowCount(), 3);
    look(10, 10, 2000000);
    for (int row = 0; row < 3; ++row) {
        table->locateSceneToCell(row);
        QGeoCoordinate centre;
        ASSERT_TRUE(main->fakeScene()->getCenter(centre));
        // Checked after each row, so a move caused by one cell is not blamed on the next.
        EXPECT_DOUBLE_EQ(centre.latitude(), 10) << row;
        EXPECT_DOUBLE_EQ(centre.longitude(), 10) << row;
    }
}

TEST_F(CellsInView, MissingLinksKeepTheRows)
{
    look(54.5, 3.0, 200000);
    table->refreshTable();
    ASSERT_EQ(table->rowCount(), 2);
    // The view's corners can no longer be turned into positions. The refresh then gives up before
    // it touches the rows, so the user keeps the last good list.
    main->fakeScene()->setConvertKindFailing(ISDKScene::ItemToGeo, true);
    table->refreshTable();
    EXPECT_TRUE(env.logged("failed to create geometry", 4));
    EXPECT_EQ(table->rowCount(), 2);
    main->fakeScene()->setConvertKindFailing(ISDKScene::ItemToGeo, false);

    env.logger->clear();
    env.sdk->setUserObjectsManagerPresent(false);
    table->refreshTable();
    // A missing manager is passed over in silence, unlike the failed conversion above, which is
    // logged.
    EXPECT_TRUE(env.logger->lines().empty());
    EXPECT_EQ(table->rowCount(), 2);
    env.sdk->setUserObjectsManagerPresent(true);

    // A window without scene items.
    env.load(R"(
import QtQuick 2.15
import TolvekWindow 1.0
TolvekWindow { width: 100; height: 100 }
)");
    table->refreshTable();
    EXPECT_TRUE(env.logged("main scene nullptr", 4));
    table->locateSceneToCell(0);
    EXPECT_TRUE(env.logged("main scene is nullptr", 4));
    EXPECT_EQ(table->rowCount(), 2);
}

}  // namespace

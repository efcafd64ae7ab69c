// The track table drawn on the main window's chart scene (a real window under Xvfb).
#include "LogbookFixture.h"

namespace logbook_test {
namespace {

using korvel::ecs::gui::StandartPositionModel;

class TrackOnChart : public TrackTable
{
protected:
    TrackOnChart() : TrackTable(true) {}
};

TEST_F(TrackOnChart, DrawsTheSpanOfTheTableOnTheChart)
{
    sim::FakeLogbookTrackLayer* layer = trackLayer();
    ASSERT_NE(layer, nullptr);
    model->setObjectsVisibility(true);
    EXPECT_FALSE(model->isObjectsVisible()) << "nothing to draw";
    EXPECT_FALSE(model->isBusy());

    std::vector<LogRecordTrack> rows;
    for (int64_t t = 0; t < 300; ++t)
        rows.push_back(track(10'000 + t * 1000, 60.0 + t * 0.001));
    book->setNewestFirst(true);  // the host's order is its own
    load(rows);
    model->refresh("0", "4000000000", 60);
    ASSERT_TRUE(idle(*model));
    EXPECT_EQ(model->rowCount(), 6);  // 300 000 down to 10 000, newest first

    model->setObjectsVisibility(true);
    EXPECT_TRUE(model->isObjectsVisible());
    ASSERT_TRUE(idle(*model));
    EXPECT_TRUE(model->isObjectsVisible());
    {
        std::lock_guard<std::mutex> lock(layer->mutex);
        EXPECT_EQ(layer->track.size(), 291u) << "every record between the first and last row, unthinned";
        EXPECT_FALSE(layer->timeLabels);
    }
    EXPECT_NE(layer->lastThread(), std::this_thread::get_id());

    model->setObjectsVisibility(true);  // the same value: nothing
    EXPECT_FALSE(model->isBusy());

    // Switching the time labels off while drawn, or a refresh, removes the track.
    model->setVisibilityColumn("cbTimeMarks", false);
    EXPECT_FALSE(model->isObjectsVisible());
    ASSERT_TRUE(idle(*model));
    {
        std::lock_guard<std::mutex> lock(layer->mutex);
        EXPECT_TRUE(layer->track.empty());
    }
    model->setObjectsVisibility(true);
    ASSERT_TRUE(idle(*model));
    model->refresh("0", "4000000000", 60);
    EXPECT_FALSE(model->isObjectsVisible());
    ASSERT_TRUE(idle(*model));
    std::lock_guard<std::mutex> lock(layer->mutex);
    EXPECT_TRUE(layer->track.empty());
}

}  // namespace
}  // namespace logbook_test

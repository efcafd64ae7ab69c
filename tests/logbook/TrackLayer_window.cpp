// The track table drawn on the main window's chart scene (a real window under Xvfb).
#include "LogbookFixture.h"
#include "common/TestSupport.h"

ECS_STARTS_THREADS;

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

// A hide or a refresh while the show's track query is held: the show runs again for the new wish
// and the chart ends empty, as the "Show on ENC" button then says.
TEST_F(TrackOnChart, AHideDuringTheShowsQueryLeavesTheChartEmpty)
{
    sim::FakeLogbookTrackLayer* layer = trackLayer();
    ASSERT_NE(layer, nullptr);
    std::vector<LogRecordTrack> rows;
    for (int64_t t = 0; t < 20; ++t)
        rows.push_back(track(10'000 + t * 1000, 60.0 + t * 0.001));
    load(rows);
    const struct
    {
        const char* what;
        std::function<void()> meanwhile;
    } cases[] = {
        {"hidden", [&] { model->setObjectsVisibility(false); }},
        {"refreshed", [&] { model->refresh("0", "4000000000", 0); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto gate = book->hold("getTrack");
        model->setObjectsVisibility(true);
        ASSERT_TRUE(gate->waitHeld()) << "the show's query is held";
        c.meanwhile();
        EXPECT_FALSE(model->isObjectsVisible());
        gate->open();
        ASSERT_TRUE(idle(*model));
        EXPECT_FALSE(model->isObjectsVisible());
        std::lock_guard<std::mutex> lock(layer->mutex);
        EXPECT_TRUE(layer->track.empty());
    }
}

}  // namespace
}  // namespace logbook_test

// The water-level data source stand-in: what it answers to the module's requests 1 to 4.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTest>

#include "common/TestSupport.h"
#include "FakeEventDispatcher.h"
#include "WaterLevelSource.h"
#include "korvel/event_dispatch/Events.h"

ECS_STARTS_THREADS;

namespace {

// One event as the listener got it. The payload is copied out of the reference it came by, so it
// can still be read after the dispatcher's call has returned.
struct Received
{
    int id;
    std::any payload;
};

// The module's side of the bus.
struct GaugeListener : korvel::event_dispatch::IEventHandler
{
    std::vector<Received> events;
    void onEvent(int id, const korvel::event_dispatch::EventIdentity&, const std::any& payload) override
    {
        events.push_back({id, payload});
    }
    std::shared_ptr<korvel::event_dispatch::ISynchronizationContext> getSynchronizationContext() const override
    {
        return {};
    }
    // Takes the answers 6 to 10 only, so the requests 1 to 4 posted over the same dispatcher are
    // not recorded among them.
    bool isEventAcceptable(int id) const override { return id >= 6 && id <= 10; }
};

struct WaterLevelSourceTest : ::testing::Test
{
    std::shared_ptr<sim::FakeEventDispatcher> dispatcher = std::make_shared<sim::FakeEventDispatcher>();
    std::shared_ptr<GaugeListener> module = std::make_shared<GaugeListener>();
    // Declared after the dispatcher it is built from, since members are initialised in the order
    // of their declaration.
    sim::WaterLevelSource source{dispatcher};
    static constexpr int64_t kNow = 1717239000;  // 2024-06-01 10:50 UTC

    void SetUp() override
    {
        dispatcher->setDelivery(sim::FakeEventDispatcher::Delivery::Synchronous);
        dispatcher->subscribe(module, 1);
        // The clock stands still, so the time of the newest mark can be compared for equality. It
        // is set before start(), so no answer can be made from another clock.
        source.setClock([] { return kNow; });
        source.start();
    }

    // Posts as the module does and waits for `answers` events.
    void post(int id, std::any payload, std::size_t answers)
    {
        // Emptied first, so the count waited for belongs to this request alone.
        module->events.clear();
        dispatcher->postEvent(id, payload, korvel::event_dispatch::EventIdentity::empty());
        // Runs the event loop until the count matches, for at most 10 s, so answers that come
        // through the loop are counted as well as immediate ones.
        QTRY_COMPARE_WITH_TIMEOUT(module->events.size(), answers, 10000);
    }
    std::vector<int> ids() const
    {
        std::vector<int> out;
        for (const auto& e : module->events)
            out.push_back(e.id);
        return out;
    }
};

TEST_F(WaterLevelSourceTest, AnswersEachRequest)
{
    // Initialised: the credentials, then the status that ends the module's wait.
    post(2, nullptr, 2);
    ASSERT_EQ(ids(), (std::vector<int>{6, 9}));
    const auto own = std::any_cast<Credentials>(module->events[0].payload);
    EXPECT_EQ(own.login, source.credentials().login);
    EXPECT_EQ(std::any_cast<Status>(module->events[1].payload), Status::ConnectionBroken);

    // The rows run in order against one source, so connected() is seen to go true, then false. A
    // refused connect brings the status alone; the other two rows add event 10 with the new state.
    const struct
    {
        const char* name;
        std::any payload;
        std::vector<int> ids;
        Status status;
        bool connected;
    } connects[] = {
        {"matching credentials", own, {9, 10}, Status::Connected, true},
        {"other credentials", Credentials{own.address, own.login, "wrong"}, {9}, Status::WrongParameters, false},
        {"disconnect", nullptr, {9, 10}, Status::ConnectionBroken, false},
    };
    for (const auto& c : connects) {
        SCOPED_TRACE(c.name);
        post(1, c.payload, c.ids.size());
        EXPECT_EQ(ids(), c.ids);
        EXPECT_EQ(std::any_cast<Status>(module->events[0].payload), c.status);
        if (c.ids.size() == 2) {
            EXPECT_EQ(std::any_cast<bool>(module->events[1].payload), c.connected);
        }
        EXPECT_EQ(source.connected(), c.connected);
    }

    post(3, nullptr, 1);
    const auto posts = std::any_cast<std::vector<WaterPost>>(module->events[0].payload);
    ASSERT_EQ(posts.size(), 3u);
    for (const auto& p : posts) {
        EXPECT_NEAR(p.latitude, 54.5, 0.05) << "on the demo waterway";
        EXPECT_NEAR(p.longitude, 3.0, 0.1);
    }

    post(4, posts[1].id, 1);
    const auto info = std::any_cast<WaterMarkInfo>(module->events[0].payload);
    EXPECT_EQ(info.postId, posts[1].id);
    ASSERT_EQ(info.marks.size(), 48u);
    // The integer division drops the minutes: 1717239000 / 3600 = 477010, and times 3600 that is
    // 1717236000, or 10:00 UTC. The newest mark is therefore the last full hour, not the clock's
    // own time.
    EXPECT_EQ(info.marks.back().time, kNow / 3600 * 3600);
    EXPECT_EQ(info.time, uint32_t(info.marks.back().time));
    for (std::size_t i = 1; i < info.marks.size(); ++i)
        EXPECT_EQ(info.marks[i].time - info.marks[i - 1].time, 3600);
    EXPECT_EQ(source.marksOf(posts[1].id).front().level, info.marks.front().level) << "deterministic";

    // An unknown post still gets its one answer, with no marks in it.
    post(4, std::wstring(L"nowhere"), 1);
    EXPECT_TRUE(std::any_cast<WaterMarkInfo>(module->events[0].payload).marks.empty());
}

TEST_F(WaterLevelSourceTest, MarksRiseAndFallLikeATide)
{
    const auto marks = source.marksOf(source.posts()[0].id);
    double low = marks[0].level;
    double high = low;
    int turns = 0;
    // Walks the inner marks only, because each one needs a neighbour on both sides.
    for (std::size_t i = 1; i + 1 < marks.size(); ++i) {
        low = std::min(low, marks[i].level);
        high = std::max(high, marks[i].level);
        const double before = marks[i].level - marks[i - 1].level;
        const double after = marks[i + 1].level - marks[i].level;
        // The two slopes differ in sign just at a local high or low: levels 1.2, 1.5, 1.3 give 0.3
        // * -0.2 < 0 and count as one turn. A flat step gives 0 and does not count.
        turns += before * after < 0 ? 1 : 0;
    }
    EXPECT_GT(high - low, 1.0);
    // Two tides a day make four turns a day, so 48 hours bring about eight; six leaves room for
    // turns lost at the ends or on a flat step.
    EXPECT_GE(turns, 6) << "about two tides a day over two days";
}

TEST_F(WaterLevelSourceTest, ScriptedStatusAndWrongPayloads)
{
    // The scripted status wins even over matching credentials, and no event 10 follows it.
    source.setConnectStatus(Status::Timeout);
    post(1, source.credentials(), 1);
    EXPECT_EQ(std::any_cast<Status>(module->events[0].payload), Status::Timeout);
    EXPECT_FALSE(source.connected());

    module->events.clear();
    dispatcher->postEvent(4, 42, korvel::event_dispatch::EventIdentity::empty());
    dispatcher->postEvent(1, QString("x"), korvel::event_dispatch::EventIdentity::empty());
    post(3, nullptr, 1);
    EXPECT_EQ(ids(), std::vector<int>{7}) << "wrong payloads get no answer";
    EXPECT_EQ(source.answered(4), 0);
}

}  // namespace

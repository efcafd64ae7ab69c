/*
 * Checks the fake event dispatcher and the types that travel through it. Posting records an event
 * and reaches handlers only when loop back is on, while deliver goes to the subscribed handlers in
 * one of three ways: queued for the main thread, inside the call, or on a foreign thread.
 * RecordingHandler notes each event with the thread it came on, and the tests hold that record
 * against the dispatcher's own lists of posts and deliveries. The remaining tests cover the empty
 * identity and the typed copy out of a payload.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTest>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>

#include "FakeEventDispatcher.h"
#include "common/TestSupport.h"
#include "korvel/payloads/EventPayloads.h"

ECS_STARTS_THREADS;

namespace {

using korvel::event_dispatch::can_any_cast;
using korvel::event_dispatch::EventIdentity;
using Delivery = sim::FakeEventDispatcher::Delivery;

// Microseconds of the system clock since its epoch, the same scale as the identity's timestamp, so
// two readings can bracket one.
int64_t nowUs()
{
    using namespace std::chrono;
    return duration_cast<microseconds>(system_clock::now().time_since_epoch()).count();
}

// Copying works; assigning over an existing value throws.
struct ThrowsOnAssign
{
    int value = 0;
    ThrowsOnAssign() = default;
    explicit ThrowsOnAssign(int v) : value(v) {}
    ThrowsOnAssign(const ThrowsOnAssign&) = default;
    // Lets a type match succeed and the step after it fail. The copy constructor has to keep
    // working, since std::any stores only copyable types.
    ThrowsOnAssign& operator=(const ThrowsOnAssign&) { throw std::runtime_error("copy"); }
};

class RecordingHandler : public korvel::event_dispatch::IEventHandler
{
public:
    // Holds copies of identity and payload, because onEvent gets them by reference and the tests
    // look at them after the call.
    struct Event
    {
        int id;
        EventIdentity identity;
        std::any payload;
        std::thread::id thread;
    };

    explicit RecordingHandler(std::set<int> accepted) : m_accepted(std::move(accepted)) {}

    void onEvent(int id, const EventIdentity& identity, const std::any& payload) override
    {
        std::function<void()> reaction;
        {
            // The reaction is copied under the lock and run after it is released. It may deliver
            // another event, which enters onEvent again on the same thread, and locking this mutex
            // twice there would hang.
            std::lock_guard<std::mutex> lock(m_mutex);
            m_events.push_back({id, identity, payload, std::this_thread::get_id()});
            reaction = m_reaction;
        }
        if (reaction)
            reaction();
    }
    std::shared_ptr<korvel::event_dispatch::ISynchronizationContext> getSynchronizationContext() const override
    {
        return {};
    }
    bool isEventAcceptable(int id) const override { return m_accepted.count(id) > 0; }

    // Returns a copy, so a test can read while another thread is still adding events.
    std::vector<Event> events() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_events;
    }
    void setReaction(std::function<void()> reaction)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_reaction = std::move(reaction);
    }

private:
    // Never changes after construction, so isEventAcceptable can read it from any thread without
    // the lock.
    const std::set<int> m_accepted;
    mutable std::mutex m_mutex;
    std::vector<Event> m_events;
    std::function<void()> m_reaction;
};

TEST(EventIdentity, EmptyIsNowWithNumberZeroAndNoSender)
{
    const int64_t before = nowUs();
    const EventIdentity identity = EventIdentity::empty();
    const int64_t after = nowUs();
    EXPECT_GE(identity.timestampUs, before);
    EXPECT_LE(identity.timestampUs, after);
    EXPECT_EQ(identity.number, 0);
    EXPECT_EQ(identity.sender, "");
}

TEST(CanAnyCast, CopiesOnlyAnExactTypeMatch)
{
    const MobEvent mob{59.5, 10.25, true};
    MobEvent out{1, 2, false};
    EXPECT_TRUE(can_any_cast(std::any(mob), out));
    EXPECT_EQ(out.latitude, 59.5);
    EXPECT_EQ(out.longitude, 10.25);
    EXPECT_TRUE(out.active);

    // Empty, related-but-different and throwing payloads leave the target as it was.
    std::string text = "kept";
    EXPECT_FALSE(can_any_cast(std::any(), text));
    EXPECT_FALSE(can_any_cast(std::any("literal"), text));  // const char*, not std::string
    EXPECT_EQ(text, "kept");

    unsigned mmsi = 7;
    // Both types would convert to unsigned in plain C++, but the cast wants the stored type
    // itself, so the 7 stays.
    EXPECT_FALSE(can_any_cast(std::any(int(12345)), mmsi));
    EXPECT_FALSE(can_any_cast(std::any(uint64_t(12345)), mmsi));
    EXPECT_EQ(mmsi, 7u);

    ThrowsOnAssign target(3);
    // Here the type does match and the assignment throws; the caller gets false instead of the
    // exception, and the 3 stays.
    EXPECT_FALSE(can_any_cast(std::any(ThrowsOnAssign(9)), target));
    EXPECT_EQ(target.value, 3);
}

TEST(EventDispatcher, PostKeepsOwnCopiesOfPayloadAndIdentity)
{
    sim::FakeEventDispatcher dispatcher;
    {
        // The originals are changed and then go out of scope before the check, so a dispatcher
        // that kept references would be found out.
        std::string payload = "PWR_PRESSED";
        EventIdentity identity{42, 0, "sender"};
        dispatcher.postEvent(58, std::any(int(1)), EventIdentity::empty());
        dispatcher.postEvent(60, std::any(payload), identity);
        payload = "changed";
        identity.sender = "changed";
    }
    const auto all = dispatcher.posted();
    ASSERT_EQ(all.size(), 2u);
    const auto posted = dispatcher.posted(60);
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(std::any_cast<std::string>(posted[0].payload), "PWR_PRESSED");
    EXPECT_EQ(posted[0].identity.sender, "sender");
    EXPECT_EQ(posted[0].identity.timestampUs, 42);
    // The record also names the posting thread, here the test's own.
    EXPECT_EQ(posted[0].thread, std::this_thread::get_id());
}

TEST(EventDispatcher, AsksIsEventAcceptableBeforeEachDelivery)
{
    sim::FakeEventDispatcher dispatcher;
    auto handler = std::make_shared<RecordingHandler>(std::set<int>{14});
    dispatcher.subscribe(handler, 1);

    dispatcher.deliver(14, EventIdentity::empty(), std::any(), Delivery::Synchronous);
    dispatcher.deliver(15, EventIdentity::empty(), std::any(), Delivery::Synchronous);

    ASSERT_EQ(handler->events().size(), 1u);
    EXPECT_EQ(handler->events()[0].id, 14);
    const auto delivered = dispatcher.delivered();
    // Both attempts are listed, the refused one too: 14 is in the handler's set and 15 is not, so
    // only the first is marked accepted and reaches the handler.
    ASSERT_EQ(delivered.size(), 2u);
    EXPECT_TRUE(delivered[0].accepted);
    EXPECT_FALSE(delivered[1].accepted);
    ASSERT_EQ(dispatcher.subscriptions().size(), 1u);
    EXPECT_EQ(dispatcher.subscriptions()[0].number, 1);
}

TEST(EventDispatcher, DeliversOnTheChosenThread)
{
    const auto mainThread = std::this_thread::get_id();
    for (const Delivery how : {Delivery::MainThread, Delivery::Synchronous, Delivery::ForeignThread}) {
        SCOPED_TRACE(int(how));
        sim::FakeEventDispatcher dispatcher;
        dispatcher.setDelivery(how);
        auto handler = std::make_shared<RecordingHandler>(std::set<int>{14});
        dispatcher.subscribe(handler, 1);

        // The call comes from a thread of its own, as host events do.
        std::thread::id caller;
        std::thread poster([&] {
            // Stored before delivering, and read by the main thread only after the join.
            caller = std::this_thread::get_id();
            dispatcher.deliver(14, EventIdentity::empty(), std::any(std::string("x")));
        });
        poster.join();
        // The join ends only the posting thread; a delivery on the foreign thread may still be
        // running then.
        ASSERT_TRUE(dispatcher.waitForeignIdle());
        if (how == Delivery::MainThread) {
            // Holds because the main thread has not run its event loop since the delivery was
            // queued.
            EXPECT_TRUE(handler->events().empty()) << "queued: waits for the event loop";
        }
        ASSERT_TRUE(testsupport::waitFor([&] { return !handler->events().empty(); }, 2000));

        // Queued deliveries run on the main thread, synchronous ones on the posting thread, the
        // rest on the dispatcher's own.
        const std::thread::id expected = how == Delivery::MainThread    ? mainThread
                                         : how == Delivery::Synchronous ? caller
                                                                        : dispatcher.foreignThreadId();
        EXPECT_EQ(handler->events()[0].thread, expected);
        EXPECT_EQ(std::any_cast<std::string>(handler->events()[0].payload), "x");
    }
}

TEST(EventDispatcher, ExpiredHandlerIsSkippedAndReported)
{
    sim::FakeEventDispatcher dispatcher;
    auto handler = std::make_shared<RecordingHandler>(std::set<int>{14});
    dispatcher.subscribe(handler, 1);
    EXPECT_TRUE(dispatcher.handlerStillLocks());

    // This was the last owner: a subscription does not keep its handler alive. The later delivery
    // is still listed, as not accepted.
    handler.reset();
    EXPECT_FALSE(dispatcher.handlerStillLocks());
    dispatcher.deliver(14, EventIdentity::empty(), std::any(), Delivery::Synchronous);
    ASSERT_EQ(dispatcher.delivered().size(), 1u);
    EXPECT_FALSE(dispatcher.delivered()[0].accepted);
}

TEST(EventDispatcher, QueuedDeliveryOutlivesTheDispatcher)
{
    auto handler = std::make_shared<RecordingHandler>(std::set<int>{70});
    {
        sim::FakeEventDispatcher dispatcher;
        dispatcher.subscribe(handler, 1);
        dispatcher.deliver(70, EventIdentity::empty(), std::any(), Delivery::MainThread);
    }
    // Gives the queued call its turn after the dispatcher is gone, so that call must not depend on
    // it. The handler lives on through the pointer held here.
    QCoreApplication::processEvents();
    EXPECT_EQ(handler->events().size(), 1u);
}

TEST(EventDispatcher, LoopBackEchoesPostsWithTheirIdentity)
{
    sim::FakeEventDispatcher dispatcher;
    dispatcher.setDelivery(Delivery::Synchronous);
    auto handler = std::make_shared<RecordingHandler>(std::set<int>{61, 65});
    dispatcher.subscribe(handler, 1);

    dispatcher.postEvent(65, std::any(MobEvent{1, 2, true}), EventIdentity::empty());
    // The handler does accept 65, so its silence can only mean that the post was not echoed.
    EXPECT_TRUE(handler->events().empty()) << "no echo unless asked for";

    dispatcher.setLoopBack(true);
    dispatcher.postEvent(61, std::any(int(0)), EventIdentity{1, 0, "master_slave_handler"});
    ASSERT_EQ(handler->events().size(), 1u);
    EXPECT_EQ(handler->events()[0].identity.sender, "master_slave_handler");
}

TEST(EventDispatcher, HandlerMayPostAndDeliverFromInsideOnEvent)
{
    sim::FakeEventDispatcher dispatcher;
    dispatcher.setDelivery(Delivery::Synchronous);
    auto handler = std::make_shared<RecordingHandler>(std::set<int>{11, 12});
    dispatcher.subscribe(handler, 1);
    int nested = 0;
    // Runs for both events, and the counter lets only the first one act; otherwise 12 would
    // deliver 12 without end. Event 11 finds nested at 0, posts 58 and delivers 12, which finds 1
    // and does nothing. That leaves two events and one post. A dispatcher holding a plain lock
    // while it calls handlers would hang here.
    handler->setReaction([&] {
        if (nested++ == 0) {
            dispatcher.postEvent(58, std::any(int(0)), EventIdentity::empty());
            dispatcher.deliver(12, EventIdentity::empty(), std::any());
        }
    });

    dispatcher.deliver(11, EventIdentity::empty(), std::any());
    EXPECT_EQ(handler->events().size(), 2u);
    EXPECT_EQ(dispatcher.posted(58).size(), 1u);
}

}  // namespace

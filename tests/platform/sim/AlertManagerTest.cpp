/*
 * Tests the alert manager of the simulated platform from both ends: the calls that raise, rectify,
 * acknowledge, silence and escalate alerts, and the change events, observer calls and logbook
 * records that result. The fixture subscribes an AlertEvents handler to the dispatcher and puts
 * the manager on a hand-moved clock, nowMs. Delivery is synchronous at first, so a test can read
 * the recorded reasons right after a call; the threading tests switch to queued or foreign-thread
 * delivery and must wait before reading. Timed effects happen in tick(), called by the test or by
 * the manager's own timer.
 */
#include <gtest/gtest.h>

#include <QTest>

#include <algorithm>
#include <atomic>
#include <set>
#include <thread>

#include "Platform.h"
#include "common/TestSupport.h"

ECS_STARTS_THREADS;

namespace {

using namespace korvel::bam;
using korvel::event_dispatch::EventIdentity;
using Key = std::shared_ptr<IAlertKey>;

// Records every event 11 and may react inside the delivery.
class AlertEvents : public korvel::event_dispatch::IEventHandler
{
public:
    // The reason is stored before the reaction runs, so a reaction that looks at the list already
    // finds its own event there.
    void onEvent(int id, const EventIdentity&, const std::any& payload) override
    {
        AlertEventInfo info;
        if (id == 11 && korvel::event_dispatch::can_any_cast(payload, info))
            reasons.push_back(info.reason);
        if (reaction)
            reaction(info);
    }
    std::shared_ptr<korvel::event_dispatch::ISynchronizationContext> getSynchronizationContext() const override
    {
        return {};
    }
    bool isEventAcceptable(int id) const override { return id == 11; }

    // A plain vector without a lock. Tests in which another thread delivers read it after that
    // thread has been stopped or has gone idle.
    std::vector<unsigned> reasons;
    std::function<void(const AlertEventInfo&)> reaction;
};

class AlertManagerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        platform.dispatcher()->setDelivery(sim::FakeEventDispatcher::Delivery::Synchronous);
        platform.dispatcher()->subscribe(events, 1);
        alerts = platform.alertsManager();
        alerts->setClock([this] { return nowMs.load(); });
    }
    // The manager's own timer reads the clock: it stops before the clock goes.
    void TearDown() override
    {
        if (alerts)
            alerts->stopTicking();
    }

    Key key(const std::string& title, int id) { return alerts->createKey("", title, id); }
    bool raise(const Key& k, int priority = Warning)
    {
        return alerts->raise(k, priority, CategoryB, L"short", L"text", L"translated");
    }

    sim::Platform platform;
    std::shared_ptr<AlertEvents> events = std::make_shared<AlertEvents>();
    std::shared_ptr<sim::FakeAlertsManager> alerts;
    // Declared last and so destroyed first, before alerts and platform; a timer still running then
    // would read a dead clock. It is atomic because the timer thread reads it while a test moves
    // it.
    std::atomic<int64_t> nowMs{1'700'000'000'000};
};

TEST_F(AlertManagerTest, PluginRecordsSourceBeforeManagerAndCanLoseIt)
{
    auto plugin = platform.alertManagerPlugin();
    plugin->setSource("EI");
    const auto manager = plugin->getAlertsManager();
    EXPECT_EQ(plugin->calls(), (std::vector<std::string>{"setSource EI", "getAlertsManager"}));
    ASSERT_FALSE(manager.expired());

    // The fixture's own shared pointer would keep the manager alive and the weak one from
    // expiring.
    alerts.reset();
    plugin->dropManager();
    EXPECT_TRUE(manager.expired());
    EXPECT_TRUE(plugin->getAlertsManager().expired());
}

TEST_F(AlertManagerTest, KeysAreEqualExactlyForEqualTitleAndNumber)
{
    const Key dr = key("dr", 3119);
    EXPECT_EQ(key("dr", 3119), dr) << "asking again gives the same key";
    EXPECT_TRUE(dr->equals(key("dr", 3119)));
    EXPECT_FALSE(dr->equals(key("ep", 3119)));
    EXPECT_FALSE(key("Anchor watch", 3031)->equals(key("Anchor watch", 3032)));
    EXPECT_FALSE(dr->equals(nullptr));
    EXPECT_EQ(dr->id(), 3119u);
    EXPECT_EQ(dr->mnemonic(), "dr");

    alerts->setFailCreateKey(true);
    EXPECT_FALSE(key("dr", 3119));
}

TEST_F(AlertManagerTest, StateMachine)
{
    enum Op { Raise, Rectify, Ack, Silence, Terminate, Transfer };
    // Each row applies its operations in order to its own key and gives the final state and the
    // whole list of published reasons. An alert goes once it is both rectified and acknowledged.
    // The order shows in the last event: acknowledge then rectify ends with ReasonRemoved, while
    // rectify then acknowledge ends with ReasonAcknowledged and no separate removal. A caution
    // takes neither acknowledgement nor silence, so rectifying it is enough.
    const struct
    {
        const char* name;
        int priority;
        std::vector<Op> ops;
        int state;  // -1: removed
        std::vector<unsigned> reasons;
    } cases[] = {
        {"raise", Warning, {Raise}, Unacknowledged, {ReasonRaised}},
        {"raise twice keeps one alert", Warning, {Raise, Raise}, Unacknowledged, {ReasonRaised, ReasonUpdated}},
        {"rectify", Warning, {Raise, Rectify}, RectifiedUnacknowledged, {ReasonRaised, ReasonRectified}},
        {"condition back",
         Warning,
         {Raise, Rectify, Raise},
         Unacknowledged,
         {ReasonRaised, ReasonRectified, ReasonUpdated}},
        {"acknowledge", Alarm, {Raise, Ack}, Acknowledged, {ReasonRaised, ReasonAcknowledged}},
        {"raised again while acknowledged",
         Alarm,
         {Raise, Ack, Raise},
         Acknowledged,
         {ReasonRaised, ReasonAcknowledged, ReasonUpdated}},
        {"responsibility transferred",
         Alarm,
         {Raise, Transfer},
         ResponsibilityTransferred,
         {ReasonRaised, ReasonResponsibilityTransferred}},
        {"acknowledged then rectified",
         Alarm,
         {Raise, Ack, Rectify},
         -1,
         {ReasonRaised, ReasonAcknowledged, ReasonRemoved}},
        {"rectified then acknowledged",
         Alarm,
         {Raise, Rectify, Ack},
         -1,
         {ReasonRaised, ReasonRectified, ReasonAcknowledged}},
        {"silence", Alarm, {Raise, Silence}, Silenced, {ReasonRaised, ReasonSilenced}},
        {"silenced then acknowledged",
         Alarm,
         {Raise, Silence, Ack},
         Acknowledged,
         {ReasonRaised, ReasonSilenced, ReasonAcknowledged}},
        {"caution is not acknowledged", Caution, {Raise, Ack}, Unacknowledged, {ReasonRaised}},
        {"caution is not silenced", Caution, {Raise, Silence}, Unacknowledged, {ReasonRaised}},
        {"rectified caution goes", Caution, {Raise, Rectify}, -1, {ReasonRaised, ReasonRemoved}},
        {"terminate", Warning, {Raise, Silence, Terminate}, -1, {ReasonRaised, ReasonSilenced, ReasonRemoved}},
        {"never raised", Warning, {Rectify, Ack, Terminate, Transfer}, -1, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Key k = key(c.name, 3024);
        events->reasons.clear();
        for (const Op op : c.ops) {
            switch (op) {
            case Raise: EXPECT_TRUE(raise(k, c.priority)); break;
            // True does not mean that an alert changed: the row that was never raised passes here
            // too and publishes nothing.
            case Rectify: EXPECT_TRUE(alerts->rectify(k)); break;
            case Ack: alerts->acknowledge(k); break;
            case Silence: alerts->silenceAll(); break;
            case Terminate: alerts->terminate(k); break;
            case Transfer: alerts->transferResponsibility(k); break;
            }
        }
        const auto alert = alerts->findAlert(k);
        if (c.state < 0) {
            EXPECT_FALSE(alert);
        } else {
            ASSERT_TRUE(alert);
            EXPECT_EQ(alert->state(), c.state);
        }
        EXPECT_EQ(events->reasons, c.reasons);
        // Removes what the row left behind, after the reasons are compared. silenceAll() acts on
        // the whole manager, so a leftover alert could add events to later rows.
        alerts->terminate(k);
    }
    EXPECT_TRUE(alerts->alerts().empty());
}

TEST_F(AlertManagerTest, EmptyKeysAndInjectedFailuresAreRefused)
{
    EXPECT_FALSE(raise(nullptr));
    EXPECT_FALSE(alerts->rectify(nullptr));
    alerts->terminate(nullptr);
    alerts->setFailRaise(true);
    EXPECT_FALSE(raise(key("HDOP", 3056)));
    EXPECT_TRUE(alerts->alerts().empty());
    EXPECT_TRUE(events->reasons.empty());
}

TEST_F(AlertManagerTest, GetAlertsListsActiveOnesMostDangerousThenNewestFirst)
{
    // The clock moves before the second preload, so Lost2 is one second newer than Lost1 and comes
    // before it at equal priority. XTDError leads by priority, and HDOP is missing from the list
    // because getAlerts(nullptr) leaves out rectified alerts.
    alerts->preload("Lost1", 3052, Caution);
    nowMs += 1000;
    alerts->preload("Lost2", 3052, Caution);
    alerts->preload("XTDError", 3024, Alarm);
    alerts->preload("HDOP", 3056, Warning, RectifiedUnacknowledged);

    std::vector<std::string> titles;
    for (const auto& alert : alerts->getAlerts(nullptr))
        titles.push_back(alert->title());
    EXPECT_EQ(titles, (std::vector<std::string>{"XTDError", "Lost2", "Lost1"}));
    EXPECT_TRUE(events->reasons.empty()) << "preloading publishes nothing";

    // Removing every lost-target alert by its key leaves the others.
    for (const auto& alert : alerts->getAlerts(nullptr))
        if (alert->key() && alert->key()->id() == 3052)
            alerts->terminate(alert->key());
    EXPECT_EQ(alerts->count("terminate", 3052), 2u);
    EXPECT_EQ(alerts->alerts().size(), 2u);
    EXPECT_EQ(alerts->getAlerts(nullptr).size(), 1u);
}

TEST_F(AlertManagerTest, FilterLeavesOutTheStateItNames)
{
    raise(key("a", 3024));
    raise(key("b", 3025));
    alerts->rectify(key("b", 3025));

    const auto filter = alerts->createFilter(1, 1);
    // A filter without the property lists both, the rectified alert included, unlike a null
    // filter.
    EXPECT_EQ(alerts->getAlerts(filter).size(), 2u);
    // std::any gives a value back only under the exact type stored, so the state goes in as an
    // int.
    filter->setProperty(kFilterExcludedState, std::any(int(RectifiedUnacknowledged)));
    const auto left = alerts->getAlerts(filter);
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left[0]->title(), "a");
}

TEST_F(AlertManagerTest, SilenceRunsOutAfterThirtySeconds)
{
    const Key k = key("Anchor watch", 3032);
    raise(k, Alarm);
    alerts->silenceAll();
    EXPECT_TRUE(alerts->getSilenceState()->isSilenced());

    // 29,999 ms is one short of the limit; the next millisecond reaches 30,000 exactly and ends
    // the silence.
    nowMs += 29'999;
    alerts->tick();
    EXPECT_EQ(alerts->findAlert(k)->state(), Silenced);
    nowMs += 1;
    alerts->tick();
    EXPECT_EQ(alerts->findAlert(k)->state(), Unacknowledged);
    EXPECT_EQ(events->reasons.back(), ReasonSilenceExpired);
    EXPECT_FALSE(alerts->getSilenceState()->isSilenced());
}

TEST_F(AlertManagerTest, UnacknowledgedAlertEscalatesToItsFollowUpKey)
{
    for (const bool acknowledged : {false, true}) {
        SCOPED_TRACE(acknowledged ? "acknowledged in time" : "left alone");
        const Key watch = key("Anchor watch", 3031);
        const Key followUp = key("Anchor watch", 3032);
        // Entries from the first pass stay in the journal, so the count and the text check below
        // start at this mark. Both keys are made before it, so the entry at the mark is the raise
        // itself.
        const size_t mark = alerts->journal().size();
        EXPECT_TRUE(
            alerts->raiseWithEscalation(watch, Warning, CategoryA, L"Anchor", L"drag", L"drag", 0, 120000, followUp));
        if (acknowledged)
            alerts->acknowledge(watch);

        // 119,999 ms must not escalate and 120,000 ms must, unless the alert was acknowledged
        // meanwhile. Moving the clock does nothing by itself; tick() acts on it.
        nowMs += 119'999;
        alerts->tick();
        EXPECT_FALSE(alerts->findAlert(followUp));
        nowMs += 1;
        alerts->tick();

        const auto escalated = alerts->findAlert(followUp);
        EXPECT_EQ(bool(escalated), !acknowledged);
        if (escalated) {
            // The follow-up is an alarm although the watch was raised as a warning, and it takes
            // over the message.
            EXPECT_EQ(escalated->priority(), Alarm);
            EXPECT_EQ(escalated->message(), L"drag");
            EXPECT_EQ(events->reasons.back(), ReasonEscalated);
        }
        EXPECT_EQ(alerts->count("raiseWithEscalation", 3031, mark), 1u);
        EXPECT_NE(alerts->journal()[mark].text().find("120000 ms, follow-up 3032"), std::string::npos);
        alerts->terminate(watch);
        alerts->terminate(followUp);
    }
}

TEST_F(AlertManagerTest, ItsOwnTimerEndsTheSilenceAndFiresTheEscalation)
{
    const Key contour = key("Crossing safety contour", 3031);
    raise(contour, Alarm);
    const Key watch = key("Anchor watch", 3031);
    const Key followUp = key("Anchor watch", 3032);
    ASSERT_TRUE(
        alerts->raiseWithEscalation(watch, Warning, CategoryA, L"Anchor", L"drag", L"drag", 0, 120000, followUp));
    alerts->silenceAll();
    ASSERT_EQ(alerts->findAlert(contour)->state(), Silenced);
    // Ticks come every 5 ms of real time, while the time they compare is still nowMs.
    alerts->startTicking(std::chrono::milliseconds(5));
    EXPECT_TRUE(alerts->isTicking());

    // Nobody calls tick(): the manager's timer sees the clock move.
    nowMs += 30'000;
    ASSERT_TRUE(testsupport::waitFor([&] { return alerts->findAlert(contour)->state() == Unacknowledged; }, 5000));
    EXPECT_EQ(alerts->findAlert(watch)->state(), Unacknowledged);
    EXPECT_FALSE(alerts->getSilenceState()->isSilenced());
    // 30,000 and 90,000 make up the 120,000 ms of the escalation, which counts from the raise and
    // not from the end of the silence.
    nowMs += 90'000;
    ASSERT_TRUE(testsupport::waitFor([&] { return alerts->findAlert(followUp) != nullptr; }, 5000));
    EXPECT_EQ(alerts->findAlert(followUp)->priority(), Alarm);

    // The timer thread causes events while it ticks, so it is stopped before the reasons are read.
    alerts->stopTicking();
    EXPECT_FALSE(alerts->isTicking());
    // Two, because silenceAll() had silenced both the contour alarm and the anchor warning.
    EXPECT_EQ(std::count(events->reasons.begin(), events->reasons.end(), ReasonSilenceExpired), 2);
    EXPECT_EQ(std::count(events->reasons.begin(), events->reasons.end(), ReasonEscalated), 1);
}

TEST_F(AlertManagerTest, HandlerMayQueryTheManagerInsideTheChangeEvent)
{
    size_t seen = 0;
    events->reaction = [&](const AlertEventInfo& info) {
        // Calls back into the manager from inside its own raise. A manager that held a plain mutex
        // while publishing would deadlock here, and a count of 1 shows that the alert is stored
        // before its event goes out.
        seen = alerts->getAlerts(nullptr).size();
        ASSERT_TRUE(info.alert);
        EXPECT_TRUE(info.alert->isActive());
    };
    raise(key("POB", 3097), Alarm);
    EXPECT_EQ(seen, 1u);
}

TEST_F(AlertManagerTest, QueuedDeliveryReachesTheMainThreadWithTheAlert)
{
    platform.dispatcher()->setDelivery(sim::FakeEventDispatcher::Delivery::MainThread);
    std::vector<std::string> titles;
    std::vector<std::thread::id> threads;
    events->reaction = [&](const AlertEventInfo& info) {
        titles.push_back(info.alert ? info.alert->title() : "");
        threads.push_back(std::this_thread::get_id());
    };
    std::thread owner([this] {
        const Key k = key("Crossing safety contour", 3031);
        raise(k, Alarm);
        alerts->rectify(k);
    });
    owner.join();
    EXPECT_TRUE(events->reasons.empty()) << "queued until the loop runs";
    ASSERT_TRUE(testsupport::waitFor([&] { return events->reasons.size() == 2; }, 2000));
    // The events arrive in the order in which they were published, and each still carries its
    // alert although the owner thread has ended.
    EXPECT_EQ(events->reasons, (std::vector<unsigned>{ReasonRaised, ReasonRectified}));
    EXPECT_EQ(titles, (std::vector<std::string>{"Crossing safety contour", "Crossing safety contour"}));
    EXPECT_EQ(threads, (std::vector<std::thread::id>(2, std::this_thread::get_id())));
}

TEST_F(AlertManagerTest, ObserverLinesNameWhatAnOfficerWouldNotice)
{
    std::vector<std::string> lines;
    alerts->addObserver([&](const sim::FakeAlertsManager::Change& change) {
        // An empty line marks a change with nothing to tell, such as a raise that repeats the same
        // priority.
        if (const auto line = sim::alertChangeLine(change); !line.empty())
            lines.push_back(line);
    });
    const Key contour = key("Crossing safety contour", 3031);
    const Key hazard = key("Navigational hazard", 3036);
    raise(contour, Alarm);
    raise(contour, Alarm);  // repeated at every check: nothing to tell
    alerts->rectify(contour);
    raise(contour, Alarm);
    alerts->acknowledge(contour);
    alerts->rectify(contour);
    raise(hazard, Caution);
    // The higher priority makes this raise an update with a line of its own, and lets silenceAll()
    // work on the hazard, since a caution cannot be silenced. The contour alarm is already gone by
    // then.
    raise(hazard, Warning);
    alerts->silenceAll();
    alerts->transferResponsibility(hazard);
    alerts->terminate(hazard);
    EXPECT_EQ(lines, (std::vector<std::string>{
                         R"(alert raised 3031 "Crossing safety contour" alarm)",
                         R"(alert rectified 3031 "Crossing safety contour" alarm)",
                         R"(alert raised again 3031 "Crossing safety contour" alarm)",
                         R"(alert acknowledged 3031 "Crossing safety contour" alarm)",
                         R"(alert removed 3031 "Crossing safety contour" alarm)",
                         R"(alert raised 3036 "Navigational hazard" caution)",
                         R"(alert updated 3036 "Navigational hazard" warning)",
                         R"(alert silenced 3036 "Navigational hazard" warning)",
                         R"(alert transferred 3036 "Navigational hazard" warning)",
                         R"(alert removed 3036 "Navigational hazard" warning)",
                     }));
    // Eleven changes and ten lines: the repeated raise is recorded but has no line.
    EXPECT_EQ(alerts->changes().size(), lines.size() + 1);
}

TEST_F(AlertManagerTest, EveryChangeIsWrittenToTheLogbook)
{
    const Key k = key("XTDError", 3024);
    raise(k, Alarm);
    alerts->acknowledge(k);
    alerts->terminate(k);

    const auto records = platform.logBook()->alarms();
    ASSERT_EQ(records.size(), 3u);
    std::string states;
    for (const auto& record : records) {
        EXPECT_EQ(record.alertId, 3024);
        EXPECT_EQ(record.priority, 'A');
        EXPECT_EQ(record.category, 'B');
        EXPECT_EQ(record.description, "text");
        // One letter a record: V for the raise, A for the acknowledgement and N for the removal,
        // so the joined string also checks their order.
        states += record.state;
    }
    EXPECT_EQ(states, "VAN");
}

TEST_F(AlertManagerTest, ConcurrentOwnersAndAForeignDeliveryThread)
{
    platform.dispatcher()->setDelivery(sim::FakeEventDispatcher::Delivery::ForeignThread);
    std::atomic<int> delivered{0};
    events->reaction = [&](const AlertEventInfo& info) {
        // Runs on the delivery thread while the owners go on changing alerts, so the manager and
        // the alert are used from several threads at once.
        alerts->getAlerts(nullptr);
        if (info.alert)
            info.alert->setUserData(std::any(int(info.reason)));
        ++delivered;
    };
    std::vector<std::thread> owners;
    for (int t = 0; t < 4; ++t) {
        owners.emplace_back([this, t] {
            for (int i = 0; i < 200; ++i) {
                // Each owner has its own title, so the threads share the manager but never a key.
                // The five numbers repeat, so later passes raise keys whose alert was removed
                // before.
                const Key k = key("owner" + std::to_string(t), 3000 + i % 5);
                raise(k, i % 4);
                alerts->rectify(k);
                alerts->acknowledge(k);
                alerts->terminate(k);
            }
        });
    }
    for (auto& owner : owners)
        owner.join();
    // The owners are joined first so that they publish nothing more; then the delivery thread must
    // finish its queue before the counts and reasons are read.
    ASSERT_TRUE(platform.dispatcher()->waitForeignIdle());
    EXPECT_TRUE(alerts->alerts().empty());
    EXPECT_EQ(delivered.load(), int(alerts->changes().size()));
    EXPECT_EQ(events->reasons.size(), alerts->changes().size());
}

}  // namespace

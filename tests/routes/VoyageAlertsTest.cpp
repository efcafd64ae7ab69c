// The route-monitoring alerts: each tracking step's parameters turned into cross-track, turn,
// wheel-over and event-point alerts in the alert manager stand-in.
#include <gtest/gtest.h>

#include <optional>

#include "ActiveVoyage.h"
#include "FakeAlertsManager.h"
#include "VoyageFixture.h"
#include "settings/EcsSettings.h"
#include "common/TestSupport.h"

ECS_STARTS_THREADS;

namespace {

using namespace voyagetest;
using korvel::ecs::settings::EcsSettings;
using Values = std::map<int, QVariant>;

// Feeds the alert methods hand-made tracking parameters and compares the alert manager's journal
// with the calls expected. A test calls hold() to start a voyage, then one process...() method per
// step, then calls() to read what that step caused.
struct VoyageAlertsTest : VoyageFixture
{
    // Journal position up to which entries have been looked at; hold() and calls() move it
    // forward.
    size_t from = 0;

    void SetUp() override
    {
        VoyageFixture::SetUp();
        // The steps are the test's: the tracking timer stays out of the way.
        voyage->setIntervalMs(3'600'000);
        // Comes after the interval is set to an hour, so no timed step can slip in between the
        // test's own.
        voyage->initialize();
    }

    void hold(std::shared_ptr<Route> route)
    {
        activateSettled(route);
        // Skips what the activation itself wrote, so the first calls() shows the first step alone.
        from = env.alerts->journal().size();
    }

    // A figure left out of values is missing, which is different from false or 0; the tests use
    // this for steps that lack data.
    static IVoyageParametersSP parameters(Values values, std::vector<unsigned> marks = {})
    {
        auto p = std::make_shared<sim::FakeVoyageParameters>();
        p->values = std::move(values);
        p->activeMarks = std::move(marks);
        return p;
    }

    // What reached the alert manager since the last look: "raise TwolIn 3028", ...
    std::vector<std::string> calls()
    {
        std::vector<std::string> seen;
        const auto journal = env.alerts->journal();
        for (size_t i = from; i < journal.size(); ++i) {
            const auto& c = journal[i];
            // Other operations are passed over, yet the position still moves beyond them. An empty
            // title or a zero id is left out of the text, which is how a bare "rectify" or
            // "terminate" comes about.
            if (c.op == "raise" || c.op == "rectify" || c.op == "terminate" || c.op == "createKey")
                seen.push_back(c.op + (c.title.empty() ? std::string() : " " + c.title) +
                               (c.alertId ? " " + std::to_string(c.alertId) : std::string()));
        }
        // Moving to the end makes each call return only news; a call whose result is dropped
        // serves to discard what came before.
        from = journal.size();
        return seen;
    }

    // Searches the whole journal backwards and ignores the position, so it still works after
    // calls() has consumed the entries. With no raise at all it returns an empty Call.
    sim::FakeAlertsManager::Call lastRaise() const
    {
        const auto journal = env.alerts->journal();
        for (auto it = journal.rbegin(); it != journal.rend(); ++it)
            if (it->op == "raise")
                return *it;
        return {};
    }
};

using Calls = std::vector<std::string>;

TEST_F(VoyageAlertsTest, CrossTrackLimitAndPrediction)
{
    hold(corner());
    struct Step
    {
        Values values;
        Calls expected;
    };
    // The rows build on each other. A crossed limit is raised on each step, while a standing
    // prediction is raised once. A missing prediction leaves that alert untouched, and the last
    // row shows that an int 0 is not taken for a bool false.
    const Step steps[] = {
        {{{VP_InsideXtd, false}}, {"raise XTDError 3024", "rectify XTDPredictError 3026"}},
        {{{VP_InsideXtd, false}}, {"raise XTDError 3024", "rectify XTDPredictError 3026"}},
        {{{VP_InsideXtd, true}, {VP_PredictedInsideXtd, true}},
         {"rectify XTDError 3024", "rectify XTDPredictError 3026"}},
        {{{VP_InsideXtd, true}, {VP_PredictedInsideXtd, false}},
         {"rectify XTDError 3024", "raise XTDPredictError 3026"}},
        // Standing already: not raised again.
        {{{VP_InsideXtd, true}, {VP_PredictedInsideXtd, false}}, {"rectify XTDError 3024"}},
        {{{VP_InsideXtd, true}}, {"rectify XTDError 3024"}},
        {{}, {}},
        {{{VP_InsideXtd, 0}}, {}},
    };
    int n = 0;
    for (const Step& s : steps) {
        // The increment happens here, so n is 1 during the first row and 4 during the fourth,
        // while the trace shows 0 and 3.
        SCOPED_TRACE(n++);
        voyage->processXTDErrorAlerts(parameters(s.values));
        EXPECT_EQ(calls(), s.expected);
        if (n == 1) {
            const auto raise = lastRaise();
            // Priority goes with the alert id throughout these tests: 2 with 3024, 1 with 3028, 0
            // with 3026.
            EXPECT_EQ(raise.priority, 2);
            EXPECT_EQ(raise.category, 0);
            EXPECT_EQ(raise.shortText, L"XTD Limit Err.");
            EXPECT_EQ(raise.description, L"XTD Limit Error");
            EXPECT_EQ(raise.translated, L"XTD Limit error");
        }
        if (n == 4) {
            const auto raise = lastRaise();
            EXPECT_EQ(raise.priority, 0);
            EXPECT_EQ(raise.shortText, L"XTD Limit");
            EXPECT_EQ(raise.description, L"XTD Limit: 10 min.");
            EXPECT_EQ(raise.translated, L"XTD Limit error in 10 min.");
        }
    }
}

TEST_F(VoyageAlertsTest, WheelOverAndTurn)
{
    hold(corner());
    // A turn lies ahead only when afterTurn differs from next: (1, 2) can raise the warning, (1,
    // 1) cannot. The course of -10.0 has to appear in the text as 350.0.
    const auto ahead = [](int ms, int next, int afterTurn) {
        return Values{{VP_Turning, false},
                      {VP_TimeToWheelOverMs, ms},
                      {VP_NextWaypoint, next},
                      {VP_AfterTurn, afterTurn},
                      {VP_NextLegCourse, -10.0}};
    };
    // Before the waypoint steered to, past its wheel-over line: onto the next leg.
    const auto turningAt = [](int next, double onto) {
        // Here the course turned onto is still the next leg's; the current leg's 80.0 must not
        // show up in the alert.
        return Values{{VP_Turning, true},          {VP_NextWaypoint, next},
                      {VP_AfterTurn, next + 1},    {VP_DistanceToWheelOver, 0.0},
                      {VP_CurrentLegCourse, 80.0}, {VP_NextLegCourse, onto}};
    };
    // Past the waypoint of the turn, on the leg turned onto.
    const auto turningAfter = [](int next, double onto) {
        // The waypoint has already moved on, so the course turned onto is now the current leg's.
        // turningAt(2, 120.0) and turningAfter(3, 120.0) both carry VP_AfterTurn 3: they describe
        // one turn, and the second must cause no calls.
        return Values{{VP_Turning, true},
                      {VP_NextWaypoint, next},
                      {VP_AfterTurn, next},
                      {VP_DistanceToWheelOver, 0.5},
                      {VP_CurrentLegCourse, onto}};
    };
    // A bare "rectify" in the expected calls is one made for an alert that has no key yet: the
    // turn alert until the first turning step, later the wheel-over alert once it has been
    // terminated.
    struct Step
    {
        const char* what;
        Values values;
        Calls expected;
        // Left empty, it skips the checks of the raise, also in rows that do raise something.
        std::wstring text = {};  // of the last raise
    };
    // Time to turn: 300 s.
    const Step steps[] = {
        {"within time to turn",
         ahead(299'999, 1, 2),
         {"rectify", "createKey TwolIn 3028", "raise TwolIn 3028"},
         L"WOL: 350.0, 5 min"},
        {"nearer", ahead(200'000, 1, 2), {"rectify"}},
        {"farther again", ahead(300'000, 1, 2), {"rectify", "rectify TwolIn 3028"}},
        {"no turn ahead", ahead(100'000, 1, 1), {"rectify"}},
        {"a turn ahead", ahead(100'000, 1, 2), {"rectify", "createKey TwolIn 3028", "raise TwolIn 3028"}},
        // The turn at waypoint 1 fell between two steps: its alert ends, the next turn's comes.
        // The earlier turn's rectified alert ends: the new one is an alert of its own.
        {"waypoint 1 passed unturned",
         ahead(100'000, 2, 3),
         {"rectify TwolIn 3028", "rectify", "createKey TwolIn 3028", "terminate TwolIn 3028", "raise TwolIn 3028"}},
        // The turn takes the wheel-over alert's place and names the course it turns onto.
        {"turning before waypoint 2",
         turningAt(2, 120.0),
         {"terminate TwolIn 3028", "createKey TurnCourse 3028", "raise TurnCourse 3028"},
         L"WOL: 120.0"},
        {"the same turn past it", turningAfter(3, 120.0), {}},
        {"out of the turn", ahead(400'000, 3, 3), {"rectify TurnCourse 3028", "rectify"}},
        {"a turn seen only past its waypoint",
         turningAfter(4, 200.0),
         {"createKey TurnCourse 3028", "terminate TurnCourse 3028", "raise TurnCourse 3028"},
         L"WOL: 200.0"},
        {"straight into the next turn",
         turningAt(4, 250.0),
         {"rectify TurnCourse 3028", "createKey TurnCourse 3028", "terminate TurnCourse 3028", "raise TurnCourse 3028"},
         L"WOL: 250.0"},
        {"no parameters", {}, {}},
        {"turning of another type", {{VP_Turning, 1}}, {}},
        {"no time to the wheel-over line", {{VP_Turning, false}, {VP_NextWaypoint, 4}}, {"rectify TurnCourse 3028"}},
    };
    // One voyage runs through all rows, so each expectation depends on the alerts left by the rows
    // before. The limit is exclusive: 299'999 ms is under 300 s and raises, 300'000 ms rectifies.
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        voyage->processTurningAlerts(parameters(s.values));
        EXPECT_EQ(calls(), s.expected);
        if (s.text.empty())
            continue;
        const auto raise = lastRaise();
        EXPECT_EQ(raise.priority, 1);
        EXPECT_EQ(raise.category, 0);
        EXPECT_EQ(raise.shortText, s.text);
        EXPECT_EQ(raise.description, s.text);
    }
    // The rows after "straight into the next turn" raise nothing, so the last raise is still the
    // one onto 250.0.
    EXPECT_EQ(lastRaise().translated, L"Turn on course 250.0");

    // Turn alerts set as cautions.
    EcsSettings* ecs = env.app->GetSettings()->ecsSettings();
    // Both settings apply from the next step on, with no new activation: the alert id changes from
    // 3028 to 3026, and 500'000 ms now falls within the 600 s limit.
    ecs->setSetting(EcsSettings::ROUTE_ALERT_TIME_TO_TURN_IS_WARNING, false, false);
    ecs->setSetting(EcsSettings::ROUTE_ALERT_TIME_TO_TURN, 600, false);
    voyage->processTurningAlerts(parameters(ahead(500'000, 1, 2)));
    EXPECT_EQ(calls(), (Calls{"rectify", "createKey TwolIn 3026", "raise TwolIn 3026"}));
    EXPECT_EQ(lastRaise().priority, 0);
    // The minutes are those of the setting, not the time left: 600 s gives 10 min, although
    // 500'000 ms is a little over 8.
    EXPECT_EQ(lastRaise().shortText, L"WOL: 350.0, 10 min");
    EXPECT_EQ(lastRaise().translated, L"Turn on course: 350.0\u00b0 in 10 min");
    voyage->processTurningAlerts(parameters(turningAt(1, 120.0)));
    EXPECT_EQ(calls(), (Calls{"terminate TwolIn 3026", "createKey TurnCourse 3026", "raise TurnCourse 3026"}));
    // A course just west of north is named as north.
    voyage->processTurningAlerts(parameters(turningAt(2, 359.96)));
    // Rounded to one decimal, 359.96 would read 360.0, which has to wrap to 0.0.
    EXPECT_EQ(lastRaise().shortText, L"WOL: 0.0");
}

TEST_F(VoyageAlertsTest, EventPointsWhileTheirMarksAreActive)
{
    auto route = corner();
    const auto mark = [](uint64_t id, const std::wstring& text) {
        RouteEventMark m;
        m.id = id;
        m.description = text;
        return m;
    };
    // Marks are numbered through the whole route in waypoint order: index 0 is 101, 1 is 102, and
    // 2 is 301, as waypoint 1 has none.
    route->waypoints[0].eventMarks = {mark(101, L"Bay entrance"), mark(102, L"Pilot \u00e5")};
    route->waypoints[2].eventMarks = {mark(301, L"Berth")};
    hold(route);

    RouteEventMark found;
    ASSERT_TRUE(voyage->findEventMark(2, found));
    EXPECT_EQ(found.id, 301u);
    // Index 3 is one past the last mark, so the lookup has to report failure.
    EXPECT_FALSE(voyage->findEventMark(3, found));

    struct Step
    {
        // Indexes into the route's marks, whereas the alert titles carry the mark ids: index 1
        // gives ActiveVoyageEvent_102.
        std::vector<unsigned> active;
        Calls expected;
    };
    const Step steps[] = {
        {{1}, {"createKey ActiveVoyageEvent_102 3028", "raise ActiveVoyageEvent_102 3028"}},
        {{1}, {}},
        {{1, 2}, {"createKey ActiveVoyageEvent_301 3028", "raise ActiveVoyageEvent_301 3028"}},
        {{2}, {"rectify ActiveVoyageEvent_102 3028"}},
        // Back again: a new alert; an index beyond the marks raises nothing.
        {{1, 2, 7}, {"createKey ActiveVoyageEvent_102 3028", "raise ActiveVoyageEvent_102 3028"}},
    };
    int n = 0;
    for (const Step& s : steps) {
        SCOPED_TRACE(n++);
        // Each step is compared with the one before: a newly active mark is raised, one that has
        // dropped out is rectified, and one that stays active causes no call.
        voyage->processActiveEventMarks(parameters({}, s.active));
        EXPECT_EQ(calls(), s.expected);
        if (n == 1) {
            const auto raise = lastRaise();
            EXPECT_EQ(raise.priority, 1);
            EXPECT_EQ(raise.category, 1);
            EXPECT_EQ(raise.shortText, L"Event point");
            EXPECT_EQ(raise.description, L"Event point: Pilot \u00e5");
            EXPECT_EQ(raise.translated, L"Event point: Pilot \u00e5");
        }
    }
    voyage->processActiveEventMarks(parameters({}, {}));
    auto ended = calls();
    // Sorted because both marks end in the same step and their order is not part of what is
    // tested.
    std::sort(ended.begin(), ended.end());
    EXPECT_EQ(ended, (Calls{"rectify ActiveVoyageEvent_102 3028", "rectify ActiveVoyageEvent_301 3028"}));

    // A failed key or raise is logged and tried again on the next step.
    env.alerts->setFailCreateKey(true);
    // If the failed mark were remembered as active, the later steps would do nothing, as in the
    // second row above. Each retry starts over with a new key, even when only the raise had
    // failed.
    voyage->processActiveEventMarks(parameters({}, {0}));
    EXPECT_TRUE(env.logged("Failed to create voyage event mark alert key"));
    env.alerts->setFailCreateKey(false);
    env.alerts->setFailRaise(true);
    voyage->processActiveEventMarks(parameters({}, {0}));
    EXPECT_TRUE(env.logged("Failed to raise voyage event mark alert"));
    env.alerts->setFailRaise(false);
    // Drops the entries of the failed attempts, so the comparison below sees the successful one
    // alone.
    calls();
    voyage->processActiveEventMarks(parameters({}, {0}));
    EXPECT_EQ(calls(), (Calls{"createKey ActiveVoyageEvent_101 3028", "raise ActiveVoyageEvent_101 3028"}));
}

TEST_F(VoyageAlertsTest, AVanishedAlertManagerOnlyStopsTheAlertWork)
{
    hold(corner());
    // Takes the manager away during a voyage. The three alert methods must cope without it, and
    // the deactivation must still complete.
    env.alerts.reset();
    voyage->processXTDErrorAlerts(parameters({{VP_InsideXtd, false}}));
    voyage->processTurningAlerts(parameters({{VP_Turning, true}, {VP_NextWaypoint, 1}, {VP_CurrentLegCourse, 1.0}}));
    voyage->processActiveEventMarks(parameters({}, {0}));
    voyage->deactivateVoyage();
    settle();
    EXPECT_FALSE(voyage->isVoyageActivated());
}

// A warning of the next turn, raised while the last turn's rectified one still waits for its
// acknowledgement, is an alert of its own with its own raise time; the same turn's warning coming
// back is the one already there.
TEST_F(VoyageAlertsTest, TheNextTurnsWarningCarriesItsOwnRaiseTime)
{
    int64_t nowMs = 1'800'000'000'000;
    // The clock reads nowMs by reference, so adding to it later moves the alert manager's time.
    // Raise times are in seconds, hence the divisions by 1000.
    env.alerts->setClock([&nowMs] { return nowMs; });
    hold(corner());
    const auto turning = [](int next) {
        return Values{{VP_Turning, true}, {VP_NextWaypoint, next}, {VP_AfterTurn, next}, {VP_CurrentLegCourse, 80.0}};
    };
    // 900'000 ms is well beyond the 300 s limit, so these steps only end the turn alert and bring
    // no wheel-over warning.
    const auto straight = [](int next) {
        return Values{
            {VP_Turning, false}, {VP_TimeToWheelOverMs, 900'000}, {VP_NextWaypoint, next}, {VP_AfterTurn, next + 1}};
    };
    // Leaves out removed alerts and returns all others with that title, so comparing with a
    // one-element list also proves that no second alert stands beside it.
    const auto shown = [this](const std::string& title) {
        std::vector<std::pair<int64_t, int>> found;
        for (const auto& alert : env.alerts->alerts())
            if (alert->title() == title && !alert->isRemoved())
                found.emplace_back(alert->raisedTime(), alert->state());
        return found;
    };
    const int64_t first = nowMs / 1000;
    voyage->processTurningAlerts(parameters(turning(2)));
    nowMs += 60'000;
    voyage->processTurningAlerts(parameters(straight(2)));
    ASSERT_EQ(shown("TurnCourse"),
              (std::vector<std::pair<int64_t, int>>{{first, korvel::bam::RectifiedUnacknowledged}}));
    nowMs += 600'000;
    // The turn onto waypoint 3 comes 660 s after the first raise. The rectified alert of the
    // earlier turn must be gone, and the new one must carry this later time.
    voyage->processTurningAlerts(parameters(turning(3)));
    EXPECT_EQ(shown("TurnCourse"), (std::vector<std::pair<int64_t, int>>{{nowMs / 1000, korvel::bam::Unacknowledged}}));
    // The same turn again: its alert comes back as it was.
    const int64_t second = nowMs / 1000;
    nowMs += 60'000;
    voyage->processTurningAlerts(parameters(straight(3)));
    nowMs += 60'000;
    // 120 s after its raise the same turn returns: the alert is unacknowledged again, but its time
    // stays at second.
    voyage->processTurningAlerts(parameters(turning(3)));
    EXPECT_EQ(shown("TurnCourse"), (std::vector<std::pair<int64_t, int>>{{second, korvel::bam::Unacknowledged}}));
}

// Voyage alerts a previous run left standing go at start-up; others stay.
TEST_F(VoyageFixture, StartUpRemovesStaleVoyageAlerts)
{
    // The turn alert is listed under its caution id, so removal must not depend on the warning
    // setting. ActiveEvent_a_b resembles an event title but has no number after the prefix, and so
    // has to stay, like the unrelated Depth.
    const std::pair<std::string, unsigned> stale[] = {
        {"XTDError", 3024},      {"XTDPredictError", 3026},      {"TwolIn", 3028},          {"TurnCourse", 3026},
        {"ActiveEvent_5", 3028}, {"ActiveVoyageEvent_77", 3028}, {"ActiveEvent_a_b", 3028}, {"Depth", 3001}};
    for (const auto& s : stale)
        env.alerts->preload(s.first, s.second, 1);
    // Run only now, with the stale alerts already in place; the plain VoyageFixture is used
    // because VoyageAlertsTest would have initialized the voyage in SetUp().
    voyage->initialize();
    std::vector<std::string> standing;
    for (const auto& alert : env.alerts->alerts())
        if (!alert->isRemoved())
            standing.push_back(alert->title());
    EXPECT_EQ(standing, (std::vector<std::string>{"ActiveEvent_a_b", "Depth"}));
    size_t keys = 0;
    // Start-up creates one key for each of the two cross-track alerts. That is why the cross-track
    // steps raise them without a createKey call.
    for (const auto& call : env.alerts->journal())
        keys += call.op == "createKey" && (call.title == "XTDError" || call.title == "XTDPredictError");
    EXPECT_EQ(keys, 2u);
}

TEST_F(VoyageAlertsTest, AtTheEndEveryVoyageAlertGoesAndTheNextVoyageRaisesThemAgain)
{
    auto route = corner();
    RouteEventMark mark;
    mark.id = 9;
    route->waypoints[0].eventMarks = {mark};
    hold(route);
    // VP_AfterTurn is missing here, and the turn alert is raised all the same.
    voyage->processTurningAlerts(parameters({{VP_Turning, true}, {VP_NextWaypoint, 1}, {VP_CurrentLegCourse, 90.0}}));
    voyage->processActiveEventMarks(parameters({}, {0}));
    // Discards the raises, so that only the calls made by the deactivation are compared.
    calls();
    voyage->deactivateVoyage();
    settle();
    // The bare "terminate" is for the wheel-over alert, which got no key in this voyage. The
    // cross-track alerts are terminated although they were never raised, since their keys exist
    // from start-up.
    EXPECT_EQ(calls(), (Calls{"terminate", "terminate TurnCourse 3028", "terminate XTDError 3024",
                              "terminate XTDPredictError 3026", "terminate ActiveVoyageEvent_9 3028"}));

    hold(route);
    voyage->processTurningAlerts(parameters({{VP_Turning, true}, {VP_NextWaypoint, 1}, {VP_CurrentLegCourse, 90.0}}));
    voyage->processActiveEventMarks(parameters({}, {0}));
    // The same turn and the same mark as before, yet both get new keys and are raised again: the
    // deactivation must also forget which ones were standing, or these steps would cause no calls.
    EXPECT_EQ(calls(), (Calls{"createKey TurnCourse 3028", "raise TurnCourse 3028",
                              "createKey ActiveVoyageEvent_9 3028", "raise ActiveVoyageEvent_9 3028"}));
}

}  // namespace

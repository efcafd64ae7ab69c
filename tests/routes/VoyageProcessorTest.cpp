// The voyage's activation, restart and stop through the engine stand-in, the start-up
// reactivation, the tracking step and the prediction.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QSignalSpy>
#include <QThread>

#include <cmath>
#include <thread>

#include "FakeSdkManager.h"
#include "VoyageFixture.h"
#include "common/ExtractedTexts.h"
#include "common/HostileFiles.h"
#include "sdk/StartVoyageResult.h"
#include "settings/EcsSettings.h"
#include "settings/GroundingCheckSettings.h"
#include "common/TestSupport.h"

// Drives the voyage processor against the fake chart engine and checks what it leaves behind:
// signals, the stored route id, messages, log lines, alerts and the engine's journal. A request
// returns at once and its outcome comes later, so a test scripts the engine first, then makes the
// request, then settles or waits before it looks at the result. StartUp builds on the common
// fixture with one stored route and a short interval, and LostRecord builds on StartUp by damaging
// the saved common data before a simulated restart. Tracking steps are mostly called by name
// instead of being left to the timer.
ECS_STARTS_THREADS;

namespace {

using namespace voyagetest;
using korvel::ecs::settings::EcsSettings;
using korvel::ecs::settings::GroundingCheckSettings;

// Turns the recorded emissions into their first arguments in order, so that one comparison checks
// both how often a signal came and what it carried. No emission gives an empty vector.
std::vector<bool> flags(const QSignalSpy& spy)
{
    std::vector<bool> values;
    for (const auto& args : spy)
        values.push_back(args.at(0).toBool());
    return values;
}

using VoyageProcessorTest = VoyageFixture;

TEST_F(VoyageProcessorTest, StartAndStopThroughTheEngine)
{
    QSignalSpy activated(voyage, &VoyageProcessor::isVoyageActivatedChanged);
    QSignalSpy processing(voyage, &VoyageProcessor::isVoyageStatusProcessingChanged);
    // Refused in the call itself and without entering the processing state, so there is no outcome
    // to settle here.
    EXPECT_FALSE(voyage->activateVoyage(nullptr, 0));
    EXPECT_FALSE(voyage->isVoyageStatusProcessing());

    auto route = corner();
    ASSERT_TRUE(voyage->activateVoyage(route, 0));
    EXPECT_TRUE(voyage->isVoyageStatusProcessing());
    // The caller's route is spoilt after the request; the comparison below with a fresh corner()
    // holds only if the processor kept waypoints of its own and not the shared object.
    route->name = L"changed";
    route->waypoints.clear();
    ASSERT_NE(voyage->getVoyage(), nullptr);
    EXPECT_EQ(routetest::difference(*voyage->getVoyage(), *corner()), "") << "a deep copy";
    EXPECT_FALSE(voyage->activateVoyage(corner(L"other"), 0)) << "still starting";

    settle();
    EXPECT_TRUE(voyage->isVoyageActivated());
    EXPECT_FALSE(voyage->isVoyageStatusProcessing());
    EXPECT_EQ(flags(activated), std::vector<bool>{true});
    // One change to processing at the request and one back at the answer. The spy also covers the
    // refused null route and the refused second route, which must add none.
    EXPECT_EQ(processing.count(), 2);
    EXPECT_EQ(activatedRouteId(), "corner");
    ASSERT_NE(engine.activeVoyage(), nullptr);
    EXPECT_EQ(engine.activeVoyage()->uid, L"corner");
    EXPECT_FALSE(voyage->activateVoyage(corner(L"other"), 0)) << "one voyage at a time";

    EXPECT_TRUE(voyage->deactivateVoyage());
    EXPECT_TRUE(voyage->isVoyageStatusProcessing());
    settle();
    EXPECT_FALSE(voyage->isVoyageActivated());
    EXPECT_FALSE(voyage->isVoyageStatusProcessing());
    EXPECT_EQ(voyage->getVoyage(), nullptr);
    EXPECT_EQ(voyage->lastVoyageParameters(), nullptr);
    EXPECT_EQ(activatedRouteId(), "");
    EXPECT_EQ(flags(activated), (std::vector<bool>{true, false}));
    // The finished stop has freed the processor for a different route. This start is left
    // unsettled: TearDown takes the event sink away and then waits for the engine.
    EXPECT_TRUE(voyage->activateVoyage(corner(L"other"), 0));
}

// All cases run on one processor, so each failure must release the voyage completely or the next
// activation would be refused. The spy is new in each round and therefore sees that round's single
// false; the message texts differ, so an earlier one cannot satisfy a later case.
TEST_F(VoyageProcessorTest, AFailedStartIsShownAndDropsTheVoyage)
{
    struct Case
    {
        int result;
        const char* message;
    };
    const Case cases[] = {{SVR_NoShipPosition, "Failed to activate route: No ship position"},
                          {SVR_CannotFindRoute, "Failed to activate route: Cannot find route"},
                          {SVR_InternalError13, "Failed to activate route: Internal error"},
                          {SVR_TrackingModeEnabled, "Failed to activate route: Tracking mode enabled"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.result);
        engine.scriptStartResult(c.result);
        QSignalSpy activated(voyage, &VoyageProcessor::isVoyageActivatedChanged);
        ASSERT_TRUE(voyage->activateVoyage(corner(), 0));
        settle();
        // Told although it was never active: the route list waits for the outcome.
        EXPECT_EQ(flags(activated), std::vector<bool>{false});
        EXPECT_FALSE(voyage->isVoyageStatusProcessing());
        EXPECT_EQ(voyage->getVoyage(), nullptr);
        EXPECT_TRUE(messages().contains(c.message)) << messages().join(" | ").toStdString();
        EXPECT_EQ(activatedRouteId(), "");
    }
}

// Every start result has its text for translation, the success's too, which is never shown.
TEST_F(VoyageProcessorTest, EachStartResultHasItsTextAndSuccessShowsNone)
{
    ASSERT_TRUE(voyage->activateVoyage(corner(), 0));
    settle();
    ASSERT_TRUE(voyage->isVoyageActivated());
    EXPECT_FALSE(messages().contains("Successful start of the route")) << messages().join(" | ").toStdString();

    // Reads the texts out of the processor's source, so failures that no test provokes are covered
    // as well. They are looked up under the QObject context. Without the extraction tool the test
    // is skipped only here, after the check of the successful start has run.
    const auto texts = testsupport::extractedTexts({testsupport::sourceDir() + "/src/routes/VoyageProcessor.cpp"});
    if (!texts)
        GTEST_SKIP() << "no lupdate (the Qt tools package) to extract the texts with";
    for (const char* text :
         {"Successful start of the route", "Failed to activate route: Internal error",
          "Failed to activate route: Incorrect route geometry",
          "Failed to activate route: Turning radius is out of limit", "Failed to activate route: Empty route",
          "Failed to activate route: Invalid arguments", "Failed to activate route: Another route activated",
          "Failed to activate route: No ship position", "Failed to activate route: No ownship speed",
          "Failed to activate route: No ownship course", "Failed to activate route: Uninitialized",
          "Failed to activate route: Cannot find route", "Failed to activate route: Tracking mode enabled"})
        EXPECT_TRUE(texts->value("QObject").contains(text)) << text;
}

// A result the processor has no outcome for neither activates nor drops the voyage: processing
// ends, but the route stays held and blocks further starts.
TEST_F(VoyageProcessorTest, AnUnknownResultOnlyEndsTheRequest)
{
    engine.scriptStartResult(15);
    QSignalSpy activated(voyage, &VoyageProcessor::isVoyageActivatedChanged);
    ASSERT_TRUE(voyage->activateVoyage(corner(), 0));
    settle();
    EXPECT_FALSE(voyage->isVoyageStatusProcessing());
    EXPECT_NE(voyage->getVoyage(), nullptr);
    EXPECT_EQ(activated.count(), 0);
    EXPECT_FALSE(voyage->activateVoyage(corner(), 0)) << "held until a stop";
    engine.scriptStartResult(std::nullopt);
    // The stop is accepted although the voyage was never reported active, and it is what frees the
    // processor for the next start.
    voyage->deactivateVoyage();
    settle();
    EXPECT_TRUE(voyage->activateVoyage(corner(), 0));
}

TEST_F(VoyageProcessorTest, RestartFollowsTheVoyageFromTheChosenWaypoint)
{
    voyage->initialize();
    ASSERT_TRUE(voyage->activateVoyage(corner(), 0));
    settle();
    // Made only after the first start has settled, so its true is not counted. A count of zero
    // then covers both halves of the restart, the stop and the new start.
    QSignalSpy activated(voyage, &VoyageProcessor::isVoyageActivatedChanged);
    voyage->restartVoyage(2);
    EXPECT_TRUE(voyage->isVoyageStatusProcessing());
    settle();
    // The stop inside the restart was not taken for the end of the voyage.
    EXPECT_EQ(activated.count(), 0);
    EXPECT_TRUE(voyage->isVoyageActivated());
    EXPECT_FALSE(voyage->isVoyageStatusProcessing());
    EXPECT_EQ(engine.voyageNextWaypoint(), 2);
    EXPECT_EQ(activatedRouteId(), "corner");
    const auto journal = env.sdk->journal().texts();
    // Three engine calls in all: the first start, then the stop and the new start of the restart.
    EXPECT_EQ(journal.filter("Voyage(").size(), 3) << journal.join("\n").toStdString();

    // A restart whose new start fails ends the voyage completely.
    QMetaObject::invokeMethod(voyage, "trackVoyage");
    // The step by name runs directly on this thread, so the parameters are there at once. They
    // must be present before the failing restart, or the null check after it would not show that
    // they were cleared.
    ASSERT_NE(voyage->lastVoyageParameters(), nullptr);
    engine.scriptStartResult(SVR_NoShipPosition);
    voyage->restartVoyage(1);
    settle();
    EXPECT_FALSE(voyage->isVoyageActivated());
    EXPECT_EQ(voyage->getVoyage(), nullptr);
    EXPECT_EQ(voyage->lastVoyageParameters(), nullptr);
    EXPECT_EQ(activatedRouteId(), "");
    // 3024 is the cross-track alert which a tracking step can raise; the end of the voyage must
    // take it down.
    EXPECT_GE(env.alerts->count("terminate", 3024), 1u);
    EXPECT_TRUE(messages().contains("Failed to activate route: No ship position"));
}

// Requests that cannot reach the engine, or whose stop is refused, end without an event: the
// processor must not stay "processing" for ever.
TEST_F(VoyageProcessorTest, RequestsThatReachNoEngineEndCleanly)
{
    QSignalSpy activated(voyage, &VoyageProcessor::isVoyageActivatedChanged);
    // Without a routes manager the activation call still returns true. The failure shows only in
    // the outcome: one false signal, the message, the log line and no voyage.
    env.sdk->setRoutesManagerPresent(false);
    ASSERT_TRUE(voyage->activateVoyage(corner(), 0));
    ASSERT_TRUE(routetest::waitUntil([&] { return !voyage->isVoyageStatusProcessing(); }));
    EXPECT_EQ(voyage->getVoyage(), nullptr);
    EXPECT_EQ(flags(activated), std::vector<bool>{false});
    EXPECT_TRUE(messages().contains("Failed to activate route: Internal error"));
    EXPECT_TRUE(env.logged("route manager is nullptr"));
    EXPECT_TRUE(voyage->activateVoyage(corner(), 0)) << "another try is possible";
    ASSERT_TRUE(routetest::waitUntil([&] { return !voyage->isVoyageStatusProcessing(); }));
    // Given back only after the second try has ended, so that this try cannot reach the engine
    // after all.
    env.sdk->setRoutesManagerPresent(true);

    activateSettled(corner());
    // While the engine refuses stops, a restart and a plain stop both merely end the processing
    // state and leave the voyage active.
    engine.setStopAnswer(false);
    voyage->restartVoyage(2);
    ASSERT_TRUE(routetest::waitUntil([&] { return !voyage->isVoyageStatusProcessing(); }));
    EXPECT_TRUE(voyage->isVoyageActivated()) << "the engine still follows it";
    voyage->deactivateVoyage();
    ASSERT_TRUE(routetest::waitUntil([&] { return !voyage->isVoyageStatusProcessing(); }));
    EXPECT_TRUE(voyage->isVoyageActivated());

    // The restart flag went with the refused stop: a later stop is heard.
    engine.setStopAnswer(true);
    voyage->deactivateVoyage();
    settle();
    EXPECT_FALSE(voyage->isVoyageActivated());

    env.app->setSdkManager(std::weak_ptr<ISdkManager>());
    voyage->deactivateVoyage();
    ASSERT_TRUE(routetest::waitUntil([&] { return !voyage->isVoyageStatusProcessing(); }));
    EXPECT_TRUE(env.logged("SDK manager is nullptr"));
}

// Every handler runs on the GUI thread, although the engine answers from a thread of its own.
TEST_F(VoyageProcessorTest, AnswersFromItsThreadAreHandledOnTheGuiThread)
{
    std::vector<bool> onGuiThread;
    // Connected without a receiver object, the lambda runs directly in the thread that emits, so
    // it records where the processor really sends its signals from.
    const auto record = [&] {
        onGuiThread.push_back(QThread::currentThread() == QCoreApplication::instance()->thread());
    };
    QObject::connect(voyage, &VoyageProcessor::isVoyageActivatedChanged, record);
    QObject::connect(voyage, &VoyageProcessor::isVoyageStatusProcessingChanged, record);
    voyage->setIntervalMs(20);
    ASSERT_TRUE(voyage->activateVoyage(corner(), 0));
    settle();
    voyage->restartVoyage(2);
    settle();
    voyage->deactivateVoyage();
    settle();
    EXPECT_FALSE(voyage->isVoyageActivated());
    // Start: processing on, processing off, activated. Restart: processing on and off only. Stop:
    // processing on, processing off, deactivated. That makes 3 + 2 + 3 = 8.
    EXPECT_EQ(onGuiThread.size(), 8u);
    EXPECT_EQ(std::count(onGuiThread.begin(), onGuiThread.end(), false), 0);
    // Shows that the answers did come from another thread; otherwise the check of the handlers
    // would prove nothing.
    EXPECT_NE(engine.eventThreadId(), std::this_thread::get_id());
}

// Puts the route "corner" into the database and waits until the asynchronous load has it in the
// list. Without that wait a start-up attempt could miss the route and use up one of its tries. The
// 20 ms interval lets a wait of 100 ms span about five rounds.
struct StartUp : VoyageFixture
{
    void SetUp() override
    {
        VoyageFixture::SetUp();
        voyage->setIntervalMs(20);
        ASSERT_TRUE(env.routesDb->database()->insertRoute(*corner()));
        auto* routes = env.app->GetRoutes();
        routes->asyncLoadRoutes();
        ASSERT_TRUE(routetest::waitUntil([routes] { return routes->getRoutes()->size() == 1; }));
    }
    // The order matters: the id must be stored before initialize looks for a voyage to resume, and
    // the log is cleared in between so that the counts cover this start alone.
    void start(const QString& uid)
    {
        common()->setCommonData(korvel::ecs::settings::CommonData::ACTIVATED_ROUTE_ID, uid);
        env.logger->clear();
        voyage->initialize();
    }
    int logged(const std::string& text) const { return static_cast<int>(env.logger->countContaining(text)); }
};

TEST_F(StartUp, TheStoredRouteIsActivatedAgain)
{
    start("corner");
    EXPECT_TRUE(env.logged("Voyage corner is active", 0));
    ASSERT_TRUE(routetest::waitUntil([&] { return voyage->isVoyageActivated(); }));
    // The attempt number counts down, so 3 is the first try.
    EXPECT_TRUE(env.logged("Try to activate voyage corner attempt 3", 0));
    EXPECT_EQ(engine.activeVoyage()->uid, L"corner");
    // The tracking timer took over: no more attempts.
    const int attempts = logged("Try to activate voyage");
    // Parameters exist once a tracking step has run, so the quiet time below is measured with
    // tracking already at work.
    ASSERT_TRUE(routetest::waitUntil([&] { return voyage->lastVoyageParameters() != nullptr; }));
    QTest::qWait(100);
    EXPECT_EQ(logged("Try to activate voyage"), attempts);
}

TEST_F(StartUp, AnUnknownRouteIsTriedThreeTimes)
{
    start("gone");
    // The attempts run 3, 2, 1 and then the failure is logged once. The wait further down shows
    // that no fourth follows, and the empty journal that the engine was not asked for a route that
    // could not be found.
    ASSERT_TRUE(routetest::waitUntil([&] { return logged("Failed to activate voyage gone") == 1; }));
    EXPECT_EQ(logged("Try to activate voyage gone attempt 3"), 1);
    EXPECT_EQ(logged("Try to activate voyage gone attempt 2"), 1);
    EXPECT_EQ(logged("Try to activate voyage gone attempt 1"), 1);
    EXPECT_TRUE(messages().contains("Failed to activate existing route"));
    QTest::qWait(100);
    EXPECT_EQ(logged("Try to activate voyage"), 3);
    EXPECT_FALSE(voyage->isVoyageActivated());
    EXPECT_TRUE(env.sdk->journal().entries(QStringLiteral("IRoutesManager::startVoyage")).empty());
}

TEST_F(StartUp, ARouteThatFailsToStartIsRetriedUntilItStarts)
{
    engine.scriptStartResult(SVR_NoShipPosition);
    start("corner");
    const auto starts = [this] {
        return env.sdk->journal().entries(QStringLiteral("IRoutesManager::startVoyage")).size();
    };
    // Four starts are one more than a missing route is granted, so the limit of three does not
    // apply when the engine refuses a route that was found.
    ASSERT_TRUE(routetest::waitUntil([&] { return starts() >= 4; }));
    EXPECT_EQ(logged("attempt 2"), 0) << "the count falls only for a route not found";
    EXPECT_TRUE(messages().contains("Failed to activate route: No ship position"));
    // With the scripted failure gone the next retry succeeds, without a new request from the test.
    engine.scriptStartResult(std::nullopt);
    ASSERT_TRUE(routetest::waitUntil([&] { return voyage->isVoyageActivated(); }));
}

// A console restarted after its common data file was damaged (cut short by a power cut, a full
// disk, or replaced by what is no file): the active route is taken up again from what is left of
// the file where the routes database still holds it; else route monitoring is told stopped until
// the officer acts, at this start and the next.
enum class Lost { Resumed, NotKnown, NoLongerStored, Nothing };

// Cuts by bytes, so an entry may end in its middle. The cases that expect the route id to be read
// back rely on its entry standing in the first half of the file.
QByteArray halfOf(const QByteArray& bytes)
{
    return bytes.left(bytes.size() / 2);
}

// The damage is a plain function pointer, which takes halfOf, lambdas without captures and null
// alike. The field what becomes part of the test name, so it must be unique and made of letters,
// digits and underscores.
struct LostRecordCase
{
    const char* what;
    const char* uid;  // monitored before the damage
    // The file's new bytes from the old; null: a named pipe in its place.
    QByteArray (*damage)(const QByteArray& before);
    Lost outcome;
};

// Use damage first and then restart. The app and its message board live on through the simulated
// restart, so a permanent message stays there until it is answered or removed.
struct LostRecord : StartUp, ::testing::WithParamInterface<LostRecordCase>
{
    using CommonData = korvel::ecs::settings::CommonData;
    static constexpr const char* kLostKey = "RouteMonitoringLost";

    QString path() const { return common()->store().filePath(); }
    // The file as the console wrote it while `uid` was monitored, then damaged; nothing monitored
    // in memory, as at a start.
    void damage(const LostRecordCase& c)
    {
        common()->setCommonData(CommonData::ACTIVATED_ROUTE_ID, QString::fromLatin1(c.uid));
        common()->saveCommonData();
        QFile file(path());
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        const QByteArray before = file.readAll();
        // Guards the setup: the entry must have been written, even with an empty id, or the damage
        // would have nothing to spoil.
        ASSERT_TRUE(before.contains("ACTIVATED_ROUTE_ID"));
        // Cleared in memory after the file's bytes were read, so that a route taken up again can
        // only come from the file.
        common()->setCommonData(CommonData::ACTIVATED_ROUTE_ID, QString());
        if (!c.damage) {
            file.close();
            ASSERT_TRUE(testsupport::plantHostile(path(), testsupport::Hostile::Pipe));
            return;
        }
        const QByteArray after = c.damage(before);
        // Reading left the position at the end, so after the truncation it must go back to 0, or
        // the new bytes would start behind a gap. The file is closed on leaving the method, before
        // restart loads it.
        ASSERT_TRUE(file.resize(0) && file.seek(0) && file.write(after) == after.size());
    }
    void restart()
    {
        env.logger->clear();
        // Loading must report success even for a damaged file or a pipe; the loss is told by the
        // processor and does not stop the start.
        ASSERT_TRUE(common()->loadCommonData());
        voyage->initialize();
    }
    korvel::ecs::gui::MessagesModel& board() const { return *env.app->GetGui()->messagesModel(); }
    QString told() const { return board().permanentMessage(kLostKey); }
    // The board is answered by row, so the row is looked up from the message text. Seen must be
    // the sole answer, as the index 0 passed on relies on it.
    void answerSeen()
    {
        const int row = board().permanentMessagesList().indexOf(told());
        ASSERT_GE(row, 0);
        ASSERT_EQ(board().answersOf(kLostKey), QStringList{"Seen"});
        board().answer(row, 0);
    }
};

TEST_P(LostRecord, TheActiveRouteIsTakenUpAgainFromWhatIsLeftOrToldUntilTheOfficerActs)
{
    // A failed ASSERT inside a helper leaves only that helper; this wrapper ends the test too, so
    // that it does not go on with a half-made setup.
    ASSERT_NO_FATAL_FAILURE(damage(GetParam()));
    ASSERT_NO_FATAL_FAILURE(restart());
    switch (GetParam().outcome) {
    case Lost::Resumed:
        ASSERT_TRUE(routetest::waitUntil([&] { return voyage->isVoyageActivated(); }));
        EXPECT_EQ(engine.activeVoyage()->uid, L"corner");
        EXPECT_EQ(activatedRouteId(), "corner");
        EXPECT_FALSE(messages().filter("Route monitoring of Corner taken up again").isEmpty())
            << messages().join("\n").toStdString();
        // Taking the route up again settles the loss: nothing is left to answer and the store no
        // longer lists the entry as lost.
        EXPECT_EQ(told(), "");
        EXPECT_FALSE(common()->store().standingLoss("ACTIVATED_ROUTE_ID"));
        break;
    case Lost::NoLongerStored:
        // Waited for, because this message need not be there when initialize returns, while the
        // not-known one is checked straight after the restart.
        ASSERT_TRUE(routetest::waitUntil([&] { return !told().isEmpty(); }));
        EXPECT_TRUE(told().contains("is no longer stored")) << told().toStdString();
        EXPECT_FALSE(voyage->isVoyageActivated());
        break;
    case Lost::NotKnown:
        EXPECT_TRUE(told().contains("which route was monitored is not known")) << told().toStdString();
        EXPECT_FALSE(voyage->isVoyageActivated());
        // Not acted on: told again at the next start.
        board().removePermanentMessage(kLostKey);
        // The message was taken off the board by hand beforehand, so finding it again proves that
        // this start told it anew.
        ASSERT_NO_FATAL_FAILURE(restart());
        EXPECT_TRUE(told().contains("which route was monitored is not known")) << told().toStdString();
        // Seen: gone, at this start and the next.
        ASSERT_NO_FATAL_FAILURE(answerSeen());
        EXPECT_EQ(told(), "");
        // The answer must outlast a reload of the common data, not just clear the board.
        ASSERT_NO_FATAL_FAILURE(restart());
        EXPECT_EQ(told(), "");
        break;
    case Lost::Nothing:
        // There is no event to wait for when nothing should happen, so a wrong message gets about
        // five intervals to appear.
        QTest::qWait(100);
        EXPECT_EQ(told(), "");
        EXPECT_FALSE(voyage->isVoyageActivated());
        EXPECT_FALSE(common()->store().standingLoss("ACTIVATED_ROUTE_ID"));
        break;
    }
}

// The id "gone" was never put into the database and so plays the deleted route. The cut before the
// route ends two bytes ahead of the id: with the id at byte 100, the first 98 remain. The length
// 14 is given for the unreadable bytes because the zero among them would otherwise end the text
// after two. With an empty id the same cut in half must stay silent, as no monitoring was lost.
INSTANTIATE_TEST_SUITE_P(
    Damages, LostRecord,
    ::testing::Values(LostRecordCase{"CutInHalf", "corner", halfOf, Lost::Resumed},
                      LostRecordCase{"CutInHalfTheRouteDeletedSince", "gone", halfOf, Lost::NoLongerStored},
                      LostRecordCase{"CutBeforeTheRoute", "corner",
                                     [](const QByteArray& b) { return b.left(b.indexOf("corner") - 2); },
                                     Lost::NotKnown},
                      LostRecordCase{"BytesThatAreNoText", "corner",
                                     [](const QByteArray&) { return QByteArray("\xff\xfe\x00\x01 power cut", 14); },
                                     Lost::NotKnown},
                      LostRecordCase{"ANamedPipeInItsPlace", "corner", nullptr, Lost::NotKnown},
                      LostRecordCase{"CutInHalfWhileNoRouteWasMonitored", "", halfOf, Lost::Nothing}),
    [](const ::testing::TestParamInfo<LostRecordCase>& info) { return std::string(info.param.what); });

TEST_F(StartUp, NoStoredRouteStartsNothing)
{
    start("");
    QTest::qWait(100);
    EXPECT_EQ(logged("Voyage "), 0);
    EXPECT_EQ(logged("Try to activate"), 0);
    EXPECT_FALSE(voyage->isVoyageStatusProcessing());
}

TEST_F(VoyageProcessorTest, EachTrackingStepPublishesTheParametersThenRaisesAlerts)
{
    voyage->initialize();
    activateSettled(corner());
    QSignalSpy published(voyage, &VoyageProcessor::voyageParametersChanged);
    auto scripted = std::make_shared<sim::FakeVoyageParameters>();
    // Turning gives alert 3028, and being outside the cross-track limits gives 3024; both are
    // needed to check their order.
    scripted->values = {{VP_Turning, true}, {VP_NextWaypoint, 1}, {VP_CurrentLegCourse, 90.0}, {VP_InsideXtd, false}};
    engine.scriptVoyageParameters(true, scripted);
    // Other parts of the started core may call the alert manager meanwhile (own ship's sensor
    // watch on a slow machine): the order asked is of this step's own raises.
    const auto stepRaised = [this] {
        for (const auto& call : env.alerts->journal())
            if (call.op == "raise" && (call.alertId == 3028 || call.alertId == 3024))
                return true;
        return false;
    };
    // The slot runs during the emission, so what the alert journal holds at that moment tells
    // whether the step published before it raised.
    std::vector<std::string> order;
    QObject::connect(voyage, &VoyageProcessor::voyageParametersChanged,
                     [&] { order.push_back(stepRaised() ? "alerts first" : "published first"); });
    // Raises from the activation or earlier steps would otherwise pass for this step's own.
    env.alerts->clearJournal();
    QMetaObject::invokeMethod(voyage, "trackVoyage");
    ASSERT_EQ(published.count(), 1);
    EXPECT_EQ(published.at(0).at(0).value<IVoyageParametersSP>(), scripted);
    EXPECT_EQ(voyage->lastVoyageParameters(), scripted);
    EXPECT_EQ(order, std::vector<std::string>{"published first"});
    // Turning first, then the cross-track alerts.
    std::vector<unsigned> raisedIds;
    for (const auto& call : env.alerts->journal())
        if (call.op == "raise")
            raisedIds.push_back(call.alertId);
    EXPECT_EQ(raisedIds, (std::vector<unsigned>{3028, 3024}));

    // No answer: nothing published, the last parameters stay.
    engine.scriptVoyageParameters(false, nullptr);
    QMetaObject::invokeMethod(voyage, "trackVoyage");
    EXPECT_EQ(published.count(), 1);
    EXPECT_EQ(voyage->lastVoyageParameters(), scripted);

    env.sdk->setRoutesManagerPresent(false);
    QMetaObject::invokeMethod(voyage, "trackVoyage");
    EXPECT_TRUE(env.logged("routes manager is nullptr"));
}

TEST_F(VoyageProcessorTest, PredictedRunFromTheSpeedAndTheDeviationTime)
{
    // Before initialize the deviation time is the setting's default of 10 minutes.
    moveShip(54.0, 3.02, qQNaN(), 90.0);
    // Without a speed over ground the speed through the water is used: 12 knots for 10 minutes is
    // 12 * 10 / 60 = 2 nautical miles.
    ownShip()->setStw(12.0, 0.0);
    auto predict = voyage->getPredictParameters();
    ASSERT_NE(predict, nullptr);
    EXPECT_DOUBLE_EQ(predict->predictedRunNm, 2.0);
    EXPECT_DOUBLE_EQ(predict->cog, 90.0);
    EXPECT_DOUBLE_EQ(predict->position.latitude(), 54.0);

    EcsSettings* ecs = env.app->GetSettings()->ecsSettings();
    ecs->setSetting(EcsSettings::ROUTE_ALERT_TIME_DEVIATION_ERROR, 20, false);
    voyage->initialize();
    struct Case
    {
        double sog, stw;
        double run;
    };
    // With 20 minutes set: 6 knots over ground give 2.0, where the 12 through the water would give
    // 4.0, so the ground speed goes first. If it is missing, 3 knots through the water give 1.0.
    // With neither speed the run is 0 and not NaN.
    const Case cases[] = {{6.0, 12.0, 2.0}, {qQNaN(), 3.0, 1.0}, {qQNaN(), qQNaN(), 0.0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.sog << " " << c.stw);
        moveShip(54.0, 3.02, c.sog, 90.0);
        ownShip()->setStw(c.stw, 0.0);
        EXPECT_DOUBLE_EQ(voyage->getPredictParameters()->predictedRunNm, c.run);
    }
    // Changed without a second initialize: 6 knots for 30 minutes are 3 miles.
    ecs->setSetting(EcsSettings::ROUTE_ALERT_TIME_DEVIATION_ERROR, 30, false);
    moveShip(54.0, 3.02, 6.0, 90.0);
    EXPECT_DOUBLE_EQ(voyage->getPredictParameters()->predictedRunNm, 3.0) << "follows the setting";
}

TEST_F(VoyageProcessorTest, ChartAccuracyOfTheZoneFromTheCatzocAtOwnShip)
{
    voyage->initialize();
    moveShip(54.0, 3.02, 10.0, 90.0);
    ownShip()->setStw(10.0, 0.0);
    GroundingCheckSettings* gc = env.app->GetSettings()->groundingCheckSettings();
    gc->setSetting(GroundingCheckSettings::ALERT_CATZOC_MANUAL_INPUT_VALUE, 42.0);
    struct Case
    {
        int category;
        bool manual;
        int accuracy;
    };
    // The manual value 42 replaces the table's accuracy for categories 3 and 4, but not for 2,
    // which keeps 20 although manual input is on. The category -1 is treated like 6, with the
    // coarsest accuracy of 1000.
    const Case cases[] = {{0, false, 0}, {1, false, 5},   {2, true, 20},    {3, false, 50},   {3, true, 42},
                          {4, true, 42}, {5, false, 500}, {6, false, 1000}, {-1, false, 1000}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.category << (c.manual ? " manual" : ""));
        env.sdk->fakeGroundCheckManager().scriptCatzoc(54.0, 3.02, c.category);
        gc->setSetting(GroundingCheckSettings::ALERT_USE_CATZOC_MANUAL_INPUT, c.manual);
        double length = 0.0, width = 0.0;
        // The expected size comes from own ship's own calculation, so the test pins which accuracy
        // is chosen for a category and not the formula of the zone.
        ASSERT_TRUE(ownShip()->getManeurZoneLength(c.accuracy, length));
        ASSERT_TRUE(ownShip()->getManeurZoneWidth(c.accuracy, width));
        const auto predict = voyage->getPredictParameters();
        ASSERT_NE(predict, nullptr);
        EXPECT_DOUBLE_EQ(predict->zoneLengthM, length);
        EXPECT_DOUBLE_EQ(predict->zoneWidthM, width);
    }

    // Without the ground check manager there is no prediction at all, rather than one with an
    // assumed accuracy; callers must be ready for null.
    env.sdk->setGroundCheckManagerPresent(false);
    EXPECT_EQ(voyage->getPredictParameters(), nullptr);
    EXPECT_TRUE(env.logged("gc nullptr"));
    env.app->setSdkManager(std::weak_ptr<ISdkManager>());
    EXPECT_EQ(voyage->getPredictParameters(), nullptr);
    EXPECT_TRUE(env.logged("sdk nullptr"));
}

TEST_F(VoyageProcessorTest, ArrivalAndSettingsRecordFollowTheVoyage)
{
    EXPECT_TRUE(voyage->arrival().destination.empty());
    EXPECT_EQ(voyage->arrival().etaSeconds, 0);
    ASSERT_TRUE(voyage->activateVoyage(corner(), 0));
    settle();
    // The destination is the name of the route's last waypoint, not that of the route.
    EXPECT_EQ(voyage->arrival().destination, "North End");
    EXPECT_EQ(voyage->arrival().etaSeconds, 0) << "no parameters yet";
    QMetaObject::invokeMethod(voyage, "trackVoyage");
    QVariant eta;
    // The engine's answer is unscripted here, so the expected time is read from the same
    // parameters that arrival uses. It is a point in time in seconds since the epoch, not a
    // duration, hence the comparison with the present below.
    ASSERT_TRUE(voyage->lastVoyageParameters()->getAttributeValue(VP_EtaSeconds, eta));
    EXPECT_EQ(voyage->arrival().etaSeconds, eta.toLongLong());
    EXPECT_GT(eta.toLongLong(), QDateTime::currentSecsSinceEpoch());

    LogRecordSettingsActual record;
    env.app->GetSettings()->getCurrentSettings(&record);
    // The record takes its distance from the active route's check settings, 370 in corner(), and
    // names the route by its name "Corner", not by its uid "corner".
    EXPECT_EQ(record.permissibleDistance, 370.0);
    EXPECT_EQ(record.activatedRoute, "Corner");
}

}  // namespace

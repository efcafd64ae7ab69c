#include <gtest/gtest.h>

#include <QDir>
#include <QQmlApplicationEngine>
#include <QQmlComponent>
#include <QQmlContext>
#include <QSignalSpy>

#include <atomic>
#include <chrono>
#include <thread>

#include "SceneFBO.h"
#include "common/ComponentFixture.h"
#include "common/HostFixture.h"
#include "common/TestSupport.h"
#include "core/Lookup.h"
#include "sensors/OwnShip.h"
#include "settings/Settings.h"
#include "settings/TargetsSettings.h"
#include "targets/Targets.h"

ECS_STARTS_THREADS;

using korvel::ecs::settings::TargetsSettings;
using korvel::ecs::vessel::Targets;

namespace {

// Worker period for tests that call processTargets() themselves: with a day between passes, the
// exact alert counts they check come from their own calls.
constexpr auto kNoPasses = std::chrono::hours(24);

// A target the engine does not own: a radio-station target, or one whose id cannot be read.
class FakeOtherTarget : public ITarget
{
public:
    FakeOtherTarget(int type, unsigned long id, bool idReadable = true)
        : m_type(type), m_id(id), m_idReadable(idReadable)
    {
    }
    // Compares the other target's readable id with m_id itself, so a fake with an unreadable id is
    // not even equal to itself. Reading the other's id also uses up a gate waiting on it.
    bool isEqual(std::shared_ptr<ITarget> other) const override
    {
        unsigned long id = 0;
        return other && other->getType() == m_type && other->getId(id) && id == m_id;
    }
    int getType() const override { return m_type; }
    bool getId(unsigned long& id) const override
    {
        // A test can hold the next reader of the id here, once.
        if (auto gate = std::atomic_exchange(&m_gate, std::shared_ptr<sim::Gate>()))
            gate->pass();
        // Checked after the gate, so an unreadable target can be held too. On failure the caller's
        // id keeps its value.
        if (!m_idReadable)
            return false;
        id = m_id;
        return true;
    }
    bool getPosition(QGeoCoordinate&) const override { return false; }
    bool getAttributeValue(int, QVariant&) const override { return false; }
    void resetPastTrack() override {}
    QString getSourceName() const override { return "test"; }
    void holdNextIdRead(std::shared_ptr<sim::Gate> gate) { std::atomic_store(&m_gate, std::move(gate)); }

private:
    const int m_type;
    const unsigned long m_id;
    const bool m_idReadable;
    // Mutable because getId() is const yet takes the gate out. One thread sets it and another may
    // take it, hence the atomic shared_ptr functions; the exchange lets a single reader get it and
    // leaves later readers unheld.
    mutable std::shared_ptr<sim::Gate> m_gate;
};

// Records what reaches the plugin, in order, so a test can check both the forwarded data and that
// a refused command was not forwarded.
class FakeRadarPlugin : public IRadarPlugin
{
public:
    void acquireTarget(int id, const ClickedPosInfo& info) override { calls.push_back({"acquire", id, info}); }
    void cancelTarget(int id, const ClickedPosInfo& info) override { calls.push_back({"cancel", id, info}); }
    struct Call
    {
        std::string op;
        int id;
        ClickedPosInfo info;
    };
    std::vector<Call> calls;
};

// A started core (settings, main window with its scenes) over the host stand-ins; the core's
// own worker is stopped, each test runs its own Targets and its passes by hand.
class TargetsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        testsupport::takeQtWarnings();  // those of earlier tests are theirs
        // Done before the core starts, because the main window's QML needs these types when it
        // loads.
        sim::registerEngineQmlTypes();
        env = std::make_unique<testsupport::HostEnv>();
        env->initializeCore();
        // The core may have no Targets, and the quiet lookup allows for that. Left running, its
        // worker would write to the same alert journal and upset the counts.
        if (auto* core = korvel::ecs::lookup::targets(korvel::ecs::lookup::quiet))
            core->stop();
        // The lambda reads nowMs at each call, so a test that changes the member moves the
        // engine's clock.
        engine().setClock([this] { return nowMs; });
        // Starting the core leaves entries of its own; clearing both records lets the tests count
        // from zero.
        env->alerts->clearJournal();
        env->logger->clear();
    }
    void TearDown() override
    {
        // Targets goes first because its worker uses the services env owns. The warnings are read
        // last, so those caused by the shutdown fail the test as well.
        targets.reset();
        env.reset();
        EXPECT_TRUE(testsupport::takeQtWarnings().isEmpty());
    }

    sim::FakeTargets& engine() { return env->sdk->fakeTargets(); }
    TargetsSettings& settings() { return *env->app->GetSettings()->targetsSettings(); }

    // Puts a target at 54.5° N 3° E, by default a class A vessel on AIS. Tests with ARPA targets
    // pass kind 0 and the type.
    std::shared_ptr<sim::FakeTarget> inject(unsigned long id, int kind = ATK_ClassA, int type = ITarget::Ais)
    {
        sim::InjectedTarget t;
        t.type = type;
        t.id = id;
        t.kind = kind;
        t.position = QGeoCoordinate(54.5, 3.0);
        return engine().inject(t);
    }
    // A lost SART or aid to navigation at a distance, as the pass reads them.
    std::shared_ptr<sim::FakeTarget> lost(unsigned long mmsi, int kind, const QVariant& distance)
    {
        auto t = inject(mmsi, kind);
        t->pinAttribute(52060, true);
        t->pinAttribute(52046, distance);
        return t;
    }
    size_t count(const std::string& op, unsigned id) const { return env->alerts->count(op, id); }
    bool logged(const std::string& text) const { return env->logger->contains(text); }

    std::unique_ptr<testsupport::HostEnv> env;
    // Built with the fixture, so it exists before SetUp() creates env. A test that assigns a new
    // one has both alive for a moment, since the new object is constructed before the old is
    // destroyed.
    std::unique_ptr<Targets> targets = std::make_unique<Targets>(kNoPasses, nullptr);
    int64_t nowMs = 1700000000000;
};

// Turns each emission into a (kind, id) pair. Kind is 0 for AIS, 1 for ARPA, 2 for a radio station
// and -1 for none, the last sent with id 0.
std::vector<std::pair<int, int>> emitted(const QSignalSpy& spy)
{
    std::vector<std::pair<int, int>> out;
    for (const auto& args : spy)
        out.emplace_back(args.at(0).toInt(), args.at(1).toInt());
    return out;
}

using Emitted = std::vector<std::pair<int, int>>;

}  // namespace

// ---- selection ----

TEST_F(TargetsTest, SelectingMarksInTheOwnerAndTheSameTargetAgainClears)
{
    const auto a = inject(211000001);
    const auto b = inject(7, 0, ITarget::Arpa);
    QSignalSpy selected(targets.get(), &Targets::targetSelected);
    QSignalSpy button(targets.get(), &Targets::setAISActivateVisible);
    EXPECT_EQ(targets->isTargetSelected(), -1);

    targets->selectTarget(a);
    EXPECT_TRUE(a->isSelected());
    EXPECT_EQ(targets->isTargetSelected(), 0);
    // Moving from one target to another announces the clearing first: the spy sees {-1, 0} and
    // then {1, 7}.
    targets->selectTarget(b);
    EXPECT_FALSE(a->isSelected());
    EXPECT_TRUE(b->isSelected());
    EXPECT_EQ(targets->isTargetSelected(), 1);
    targets->selectTarget(b);
    EXPECT_FALSE(b->isSelected());
    EXPECT_EQ(targets->getSelectedTarget(), nullptr);
    targets->selectTarget(a);
    targets->selectTarget(nullptr);
    EXPECT_TRUE(a->isSelected());  // the release's empty pointer forgets, it does not unmark

    EXPECT_EQ(emitted(selected), (Emitted{{0, 211000001}, {-1, 0}, {1, 7}, {-1, 0}, {0, 211000001}, {-1, 0}}));
    EXPECT_EQ(button.count(), 4);
    EXPECT_EQ(button.at(0), (QVariantList{false, 0, 0, 0, false}));
    // The filter keeps both the setSelected and the notifyTargetSelected lines. The expected list
    // shows that the old target is unmarked before the new one is marked, and ends without an
    // unmark because selecting nullptr sends none.
    const QStringList journal = env->sdk->journal().texts().filter("Selected");
    EXPECT_EQ(
        journal,
        (QStringList{"IAisManager::setSelected(211000001, true)", "IAisManager::notifyTargetSelected(211000001)",
                     "IAisManager::setSelected(211000001, false)", "IArpaManager::setSelected(7, true)",
                     "IArpaManager::notifyTargetSelected(7)", "IArpaManager::setSelected(7, false)",
                     "IAisManager::setSelected(211000001, true)", "IAisManager::notifyTargetSelected(211000001)"}));
}

TEST_F(TargetsTest, SelectionEdgeCases)
{
    const auto a = inject(211000002);
    QSignalSpy selected(targets.get(), &Targets::targetSelected);

    // Without the chart engine a new target is still stored and announced.
    env->app->setSdkManager({});
    targets->selectTarget(a);
    EXPECT_EQ(targets->getSelectedTarget(), a);
    EXPECT_FALSE(a->isSelected());
    EXPECT_TRUE(logged("sdk is nullptr"));
    env->app->setSdkManager(env->sdk);

    // The selected target again while its manager is missing: stored and announced again.
    env->sdk->setAisManagerPresent(false);
    // With its manager present this second call would clear the selection. The manager is missing,
    // so the target cannot be unmarked and stays selected, and the spy gets a second {0,
    // 211000002} with no {-1, 0} between.
    targets->selectTarget(a);
    EXPECT_TRUE(logged("ais sdk is nullptr"));
    EXPECT_EQ(targets->getSelectedTarget(), a);
    EXPECT_EQ(emitted(selected), (Emitted{{0, 211000002}, {0, 211000002}}));
    env->sdk->setAisManagerPresent(true);

    // A radio-station target goes to its handler.
    const auto radio = std::make_shared<FakeOtherTarget>(ITarget::RadioStation, 257000001);
    targets->selectTarget(radio);
    EXPECT_EQ(targets->isTargetSelected(), 2);
    EXPECT_TRUE(targets->clearSelection());

    // An id that cannot be read: stored, not announced, and not cleared.
    selected.clear();
    // Type AIS, but getId() fails, so there is no id to send to the manager or to put in the
    // signal.
    const auto nameless = std::make_shared<FakeOtherTarget>(ITarget::Ais, 1, false);
    targets->selectTarget(nameless);
    EXPECT_EQ(targets->getSelectedTarget(), nameless);
    EXPECT_TRUE(selected.isEmpty());
    // Clearing has to address the target by its id, so it reports failure here and the selection
    // is left as it was.
    EXPECT_FALSE(targets->clearSelection());

    // An id above 32 bits is announced by its low 32 bits.
    const auto wide = inject(211000003 | kAisSyntheticBit);
    targets->selectTarget(wide);
    ASSERT_FALSE(selected.isEmpty());
    EXPECT_EQ(emitted(selected).back(), std::make_pair(0, 211000003));
}

TEST_F(TargetsTest, ActivationAddressesTheFullId)
{
    // Two targets that share their low 32 bits. setTargetActive() takes an int, so the number
    // alone cannot tell them apart and the selection has to decide.
    const auto synthetic = inject(211000004 | kAisSyntheticBit);
    const auto plain = inject(211000004);
    const auto high = inject(3000000001ul);  // beyond a signed 32-bit number
    struct Case
    {
        const char* what;
        std::shared_ptr<ITarget> selected;
        int foid;
        QString expected;  // the journal line, or "" for none
    };
    // The first expected id is 2^61 + 211000004 = 2305843009213693952 + 211000004 =
    // 2305843009424693956, the full id of the selected target. In the third case 3000000001
    // arrives as the int -1294967295 and must be read as unsigned to match.
    const Case cases[] = {
        {"the selected target's bits", synthetic, 211000004, "IAisManager::setActive(2305843009424693956, true)"},
        {"a plain MMSI before one with class bits", nullptr, 211000004, "IAisManager::setActive(211000004, true)"},
        {"an id above 2^31", nullptr, int(uint32_t(3000000001ul)), "IAisManager::setActive(3000000001, true)"},
        {"no such target", nullptr, 4711, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts with nothing selected; otherwise the synthetic target of the first
        // would also decide the second.
        targets->selectTarget(nullptr);
        if (c.selected)
            targets->selectTarget(c.selected);
        env->sdk->journal().clear();
        targets->setTargetActive(c.foid, true);
        const QStringList lines = env->sdk->journal().texts().filter("setActive");
        EXPECT_EQ(lines, c.expected.isEmpty() ? QStringList() : QStringList{c.expected});
    }
    EXPECT_TRUE(env->logger->contains("no AIS target 4711 to activate", 3));
}

TEST_F(TargetsTest, PastTracksAreResetForAisThenArpa)
{
    const auto a = inject(211000005);
    const auto r = inject(3, 0, ITarget::Arpa);
    EXPECT_TRUE(targets->resetTargetsPastTrack());
    EXPECT_EQ(a->pastTrackResets(), 1);
    EXPECT_EQ(r->pastTrackResets(), 1);
    env->sdk->setArpaManagerPresent(false);
    // AIS is handled first: its tracks are already reset when the missing ARPA manager makes the
    // call fail, so the count for a rises to 2.
    EXPECT_FALSE(targets->resetTargetsPastTrack());
    EXPECT_TRUE(logged("arpa sdk is nullptr"));
    EXPECT_EQ(a->pastTrackResets(), 2);
    env->sdk->setAisManagerPresent(false);
    // Without the AIS manager the call ends before any reset, so the count stays at 2.
    EXPECT_FALSE(targets->resetTargetsPastTrack());
    EXPECT_TRUE(logged("ais sdk is nullptr"));
    EXPECT_EQ(a->pastTrackResets(), 2);
}

TEST_F(TargetsTest, TheRadarPluginGetsTheClickedPosition)
{
    const QGeoCoordinate clicked(54.52, 3.0);
    // No radar plugin is set yet, so both commands fail and each logs its own line.
    EXPECT_FALSE(targets->aquireTrackerTarget(clicked, 0.1));
    EXPECT_FALSE(targets->cancelTrackerTarget(clicked, 0.1));
    EXPECT_EQ(env->logger->countContaining("radarPlugin in nullptr"), 2u);

    const auto radar = std::make_shared<FakeRadarPlugin>();
    env->app->setRadarPlugin(radar);
    env->app->GetOwnShip()->initialize();  // binds the engine's own ship, as the start does
    auto ship = env->sdk->fakeOwnShipManager().fakeOwnShip(0);
    ship->setPosition(QGeoCoordinate(54.5, 3.0));
    // An unknown heading allows no relative bearing, so the command is refused before it reaches
    // the plugin.
    ship->setAttribute(VAC_Heading, qQNaN());
    EXPECT_FALSE(targets->aquireTrackerTarget(clicked, 0.1));
    EXPECT_TRUE(logged("hdg is not valid"));
    EXPECT_TRUE(radar->calls.empty());

    ship->setAttribute(VAC_Heading, 370.0);  // normalised once
    // The heading is usable now, so the command gets as far as the geodesic and fails there.
    env->sdk->setGeodesyFailing("inverseGreatCircle", true);
    EXPECT_FALSE(targets->cancelTrackerTarget(clicked, 0.1));
    EXPECT_TRUE(logged("failed to calculate inverse gc"));
    env->sdk->setGeodesyFailing("inverseGreatCircle", false);

    // Due west of own ship on the same parallel: 0.1° of longitude is 6 NM at the equator, and 6 ×
    // cos 54.5° gives about 3.49 NM here.
    ASSERT_TRUE(targets->aquireTrackerTarget(QGeoCoordinate(54.5, 2.9), 0.25));
    // Exactly one call also shows that the cancel refused above never reached the plugin.
    ASSERT_EQ(radar->calls.size(), 1u);
    const auto& call = radar->calls[0];
    EXPECT_EQ(call.op, "acquire");
    EXPECT_EQ(call.id, -1);
    EXPECT_DOUBLE_EQ(call.info.lat, 54.5);
    EXPECT_DOUBLE_EQ(call.info.lon, 2.9);
    EXPECT_NEAR(call.info.distance, 3.49, 0.01);
    EXPECT_NEAR(call.info.bearing, 270.0, 0.1);
    // The heading of 370° becomes 10°, and 270 - 10 = 260. Without that step the result would be
    // -100.
    EXPECT_NEAR(call.info.relativeBearing, 260.0, 0.1);
    double scale = 0;
    korvel::ecs::lookup::sdkScene("main")->getScale(scale);
    EXPECT_EQ(call.info.scale, scale);
    EXPECT_EQ(call.info.radius, 0.25);
}

TEST_F(TargetsTest, TheQmlTypeIsThereButCannotBeMade)
{
    QQmlEngine qml;
    QQmlComponent imports(&qml);
    // The import is first shown to work, so the error of the second component can only come from
    // creating Targets and not from a missing module.
    imports.setData("import QtQml 2.15\nimport tolvek.targets 1.0\nQtObject {}", QUrl());
    std::unique_ptr<QObject> object(imports.create());
    EXPECT_TRUE(object) << imports.errorString().toStdString();
    QQmlComponent made(&qml);
    made.setData("import tolvek.targets 1.0\nTargets {}", QUrl());
    EXPECT_TRUE(made.isError());
    // QML sees the core's own Targets, not the one the fixture made.
    EXPECT_EQ(env->app->GetRootContext()->contextProperty("Targets").value<QObject*>(), korvel::ecs::lookup::targets());
}

TEST_F(TargetsTest, TheMainWindowShowsThePageOfTheSelectedKind)
{
    auto* core = korvel::ecs::lookup::targets();
    QObject* panel = nullptr;
    for (QObject* root : env->app->getEngine()->rootObjects())
        panel = panel ? panel : root->findChild<QObject*>("rightPanel");
    ASSERT_TRUE(panel);
    const auto names = panel->property("pageNames").toStringList();
    const std::pair<int, QString> kinds[] = {{0, "AIS"}, {1, "ARPA"}, {2, "DSC target"}, {-1, "Overview"}};
    for (const auto& [kind, page] : kinds) {
        // The signal is emitted by hand on the core's object, which the window is bound to. No
        // selection stands behind it, so this checks just the mapping from kind to page.
        emit core->targetSelected(kind, 5);
        EXPECT_EQ(names.value(panel->property("pageIndex").toInt()), page);
    }
}

// ---- monitoring ----

TEST_F(TargetsTest, ConcurrentWorkerIsNamedAndRunsNoPassOnceStopped)
{
    // Polled because the worker thread starts on its own time.
    EXPECT_TRUE(testsupport::pollFor([&] { return targets->workerName() == "Targets proc"; }, 10000));
    targets->stop();
    EXPECT_FALSE(targets->isRunning());
    targets->processTargets();
    // A pass leaves a trace even with no targets, as it rectifies capacity alert 3042; the polling
    // below relies on that. An empty journal therefore proves that the call did nothing after
    // stop().
    EXPECT_TRUE(env->alerts->journal().empty());

    // A short period runs passes on its own until the end.
    targets = std::make_unique<Targets>(std::chrono::milliseconds(10), nullptr);
    // (No event loop here: the offscreen main window cannot draw.)
    EXPECT_TRUE(testsupport::pollFor([&] { return count("rectify", 3042) > 0; }, 10000));
    targets.reset();
    // Taken after the destructor has returned, so any later entry would come from a worker that
    // outlived its object. The 50 ms wait is five of its periods.
    const size_t after = env->alerts->journal().size();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(env->alerts->journal().size(), after);
}

TEST_F(TargetsTest, MissingServicesEndThePass)
{
    struct Case
    {
        const char* what;
        std::function<void()> breakIt;
        std::function<void()> mendIt;
        const char* line;  // nullptr: silent
    };
    const Case cases[] = {
        {"no alert manager", [&] { env->app->setAlertManager({}); }, [&] { env->app->setAlertManager(env->alerts); },
         nullptr},
        // Not bound yet, or gone at the end: the next pass looks again.
        {"no engine", [&] { env->app->setSdkManager({}); }, [&] { env->app->setSdkManager(env->sdk); }, nullptr},
        {"no AIS manager", [&] { env->sdk->setAisManagerPresent(false); },
         [&] { env->sdk->setAisManagerPresent(true); }, "ais sdk is nullptr"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        env->logger->clear();
        env->alerts->clearJournal();
        c.breakIt();
        targets->processTargets();
        // Mended before the checks, so a failed expectation does not leave the next case or the
        // teardown without a service.
        c.mendIt();
        EXPECT_TRUE(env->alerts->journal().empty());
        if (c.line)
            EXPECT_TRUE(logged(c.line));
        else
            EXPECT_EQ(env->logger->count(), 0u);
    }
}

TEST_F(TargetsTest, LostSartsAndAidsNearOwnShipAlert)
{
    struct Case
    {
        const char* what;
        int kind;
        QVariant distance;
        bool sartAlert;
        bool alert;
    };
    // The limit of 10 is inclusive. A NaN distance alerts while an empty one does not, so the two
    // kinds of unknown must not be merged. The SART setting governs SARTs alone: an aid still
    // alerts with it off, and vessels do not alert here at all.
    const Case cases[] = {
        {"SART at the limit", ATK_Sart, 10.0, true, true},
        {"SART beyond it", ATK_Sart, 10.1, true, false},
        {"aid to navigation, distance NaN", ATK_RealAton, qQNaN(), true, true},
        {"virtual aid, distance unknown", ATK_VirtualAton, QVariant(), true, false},
        {"SART with its alert off", ATK_Sart, 1.0, false, false},
        {"aid with the SART alert off", ATK_RealAton, 1.0, false, true},
        {"class A vessel", ATK_ClassA, 1.0, true, false},
        {"class B vessel", ATK_ClassB, 1.0, true, false},
    };
    unsigned long mmsi = 970000001;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        settings().setSetting(TargetsSettings::AIS_SART_ALERT, c.sartAlert, false);
        env->alerts->clearJournal();
        // A new MMSI for each case, because the alert's key holds it and an unacknowledged alert
        // outlives its target into the next case.
        lost(++mmsi, c.kind, c.distance);
        targets->processTargets();
        EXPECT_EQ(count("raise", 3052), c.alert ? 1u : 0u);
        const auto alert = env->alerts->alert("Lost" + std::to_string(mmsi), 3052);
        EXPECT_EQ(bool(alert), c.alert);
        if (alert) {
            EXPECT_EQ(alert->priority(), 1);
            EXPECT_EQ(alert->category(), 1);
            EXPECT_EQ(alert->shortText(), L"Lost target");
            EXPECT_EQ(alert->message(), L"Lost target " + std::to_wstring(mmsi));
            EXPECT_EQ(alert->translatedDescription(), L"Lost target " + std::to_wstring(mmsi));
        }
        // Removing the target and running a pass keeps it from raising or rectifying anything in
        // the next case, whose journal is cleared first.
        engine().remove(ITarget::Ais, mmsi);
        targets->processTargets();
    }
}

TEST_F(TargetsTest, ALostAlertStaysUntilAcknowledgedAndARefusalIsRetried)
{
    env->alerts->setFailRaise(true);
    const auto sart = lost(972000001, ATK_Sart, 2.0);
    targets->processTargets();
    EXPECT_TRUE(logged("the lost target alert for 972000001 was refused"));
    env->alerts->setFailRaise(false);
    env->alerts->setFailCreateKey(true);
    // The refused alert was not remembered as raised, so this pass tries again and now fails one
    // step earlier, at the key.
    targets->processTargets();
    env->alerts->setFailCreateKey(false);
    EXPECT_TRUE(logged("no alert key for the lost target 972000001"));
    EXPECT_FALSE(env->alerts->alert("Lost972000001", 3052));
    targets->processTargets();
    ASSERT_TRUE(env->alerts->alert("Lost972000001", 3052));
    // Reporting again does not end it, nor is it raised twice.
    sart->pinAttribute(52060, false);
    targets->processTargets();
    targets->processTargets();
    EXPECT_EQ(count("raise", 3052), 2u);  // one refused, one raised (no key, no raise)
    EXPECT_TRUE(env->alerts->alert("Lost972000001", 3052));
    EXPECT_EQ(count("rectify", 3052), 0u);
    // The engine drops it: the warning stays, unacknowledged, until the officer acknowledges it.
    engine().remove(ITarget::Ais, 972000001);
    targets->processTargets();
    // The second pass shows that the rectification is sent once and not on each pass after the
    // removal.
    targets->processTargets();
    EXPECT_EQ(count("terminate", 3052), 0u);
    EXPECT_EQ(count("rectify", 3052), 1u);
    auto alert = env->alerts->alert("Lost972000001", 3052);
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->state(), korvel::bam::RectifiedUnacknowledged);
    env->alerts->acknowledge(alert->key());
    // Its cause is already rectified, so acknowledging is the last step and the alert goes at
    // once. The next block takes the two steps in the other order.
    EXPECT_FALSE(env->alerts->alert("Lost972000001", 3052));

    // Acknowledged while the target is still known, it goes when the engine drops it.
    lost(972000003, ATK_Sart, 2.0);
    targets->processTargets();
    alert = env->alerts->alert("Lost972000003", 3052);
    ASSERT_TRUE(alert);
    env->alerts->acknowledge(alert->key());
    engine().remove(ITarget::Ais, 972000003);
    targets->processTargets();
    EXPECT_FALSE(env->alerts->alert("Lost972000003", 3052));
}

TEST_F(TargetsTest, ASartFallingSilentAlertsWithinOnePassAndStaysAfterItsRemoval)
{
    // The engine's own tick: own ship at rest, a SART 3 NM north, last heard at 0 s.
    auto ship = env->sdk->fakeOwnShipManager().fakeOwnShip(0);
    ship->setPosition(QGeoCoordinate(54.5, 3.0));
    sim::InjectedTarget sart;
    sart.id = 972000002;
    sart.kind = ATK_Sart;
    sart.position = QGeoCoordinate(54.55, 3.0);
    sart.sog = 0;
    engine().inject(sart);
    // Ticks the engine and then runs one pass, so whatever the tick changes must be seen by that
    // same pass. Times are seconds after nowMs.
    auto at = [&](int seconds) {
        engine().tick(nowMs + seconds * 1000);
        targets->processTargets();
    };
    at(359);
    EXPECT_EQ(count("raise", 3052), 0u);
    // Silence counts as lost from exactly 360 s; the pass at 359 s raised nothing.
    at(360);
    EXPECT_EQ(count("raise", 3052), 1u);
    // Ten minutes after losing it the engine drops the SART; the warning stays unacknowledged.
    at(960);
    at(1800);
    EXPECT_EQ(count("terminate", 3052), 0u);
    const auto alert = env->alerts->alert("Lost972000002", 3052);
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->state(), korvel::bam::RectifiedUnacknowledged);
    // The engine's own lost alert is for vessels only.
    EXPECT_EQ(count("raise", 3051), 0u);
}

TEST_F(TargetsTest, CapacityAlertsFollowTheCount)
{
    struct Case
    {
        int targets;
        bool full;
        bool almostFull;
    };
    // With the limit at 1000, the early warning starts at 95 %, which is 950. At 1000 the full
    // alert takes its place, so the two never stand together. The counts must ascend, because the
    // loop below only adds targets.
    const Case cases[] = {{949, false, false}, {950, false, true}, {999, false, true}, {1000, true, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.targets);
        while (engine().count(ITarget::Ais) < size_t(c.targets))
            inject(200000000 + engine().count(ITarget::Ais));
        targets->processTargets();
        const auto full = env->alerts->alert("ais100_12", 3042);
        const auto almost = env->alerts->alert("ais95_12", 3043);
        EXPECT_EQ(bool(full), c.full);
        EXPECT_EQ(bool(almost), c.almostFull);
        if (full) {
            EXPECT_EQ(full->priority(), 1);
            EXPECT_EQ(full->message(), L"AIS targets capacity has been exceeded - 100%");
        }
        if (almost) {
            EXPECT_EQ(almost->priority(), 0);
            EXPECT_EQ(almost->shortText(), L"Targets limit");
            EXPECT_EQ(almost->message(), L"AIS targets capacity is about to be exceeded - 95%");
        }
    }
    // A list that cannot be read changes no capacity alert.
    env->alerts->clearJournal();
    engine().setListFailing(ITarget::Ais, true);
    targets->processTargets();
    EXPECT_TRUE(logged("failed to get targets"));
    // The list still holds 1000 targets, and a full list raises its alert on each pass. No entry
    // at all shows that a failed read is not taken for an empty list.
    EXPECT_EQ(count("raise", 3042) + count("rectify", 3042) + count("rectify", 3043), 0u);
}

TEST_F(TargetsTest, CapacityCountsByClassBitsAgainstEachLimit)
{
    // The class comes from the high bits: the first id counts as synthetic, the second and third
    // as application-specific. No plain AIS target is left, so the limit of 0 is met by a count of
    // 0.
    inject(1 | kAisSyntheticBit);
    inject(2 | kAisAsmBit);
    inject(3 | kAisSyntheticBit | kAisAsmBit);  // an application-specific message
    inject(4 | (1ul << 63));  // counted nowhere
    settings().setSetting(TargetsSettings::AIS_MAX_CAPACITY_AIS, 0, false);  // warns with no targets
    settings().setSetting(TargetsSettings::AIS_MAX_CAPACITY_AIS_SYNTH, 1, false);
    settings().setSetting(TargetsSettings::AIS_MAX_CAPACITY_ASM, -1, false);  // never reached
    targets->processTargets();
    targets->processTargets();
    // Two alerts, for plain and for synthetic targets, over two passes. The count of 2
    // application-specific ones raises nothing against a limit of -1.
    EXPECT_EQ(count("raise", 3042), 4u);  // on every pass
    EXPECT_TRUE(env->alerts->alert("ais100_12", 3042));
    EXPECT_TRUE(env->alerts->alert("ais100_13", 3042));
    EXPECT_FALSE(env->alerts->alert("ais100_14", 3042));
    EXPECT_FALSE(env->alerts->alert("ais95_14", 3043));

    Targets::TargetCapacityAlerts counters;
    for (unsigned long id : {1ul, 1ul | kAisSyntheticBit, 1ul | kAisAsmBit, 1ul | kAisSyntheticBit | kAisAsmBit,
                             1ul | (1ul << 63), 1ul | (1ul << 63) | kAisSyntheticBit})
        counters.count(id);
    // Bit 63 alone keeps an id out of the plain count, but it does not hide the synthetic bit: the
    // last id is the second synthetic one.
    EXPECT_EQ(counters.counter(Targets::TargetCapacityAlerts::AisTarget), 1u);
    EXPECT_EQ(counters.counter(Targets::TargetCapacityAlerts::AisSynthetic), 2u);
    EXPECT_EQ(counters.counter(Targets::TargetCapacityAlerts::AisAsm), 2u);
}

TEST_F(TargetsTest, AVanishedSelectionIsClearedWithinOnePass)
{
    const auto arpa = inject(5, 0, ITarget::Arpa);
    targets->selectTarget(arpa);
    QSignalSpy selected(targets.get(), &Targets::targetSelected);
    // The target still exists, so this pass must leave the selection and the spy untouched.
    targets->processTargets();
    EXPECT_TRUE(selected.isEmpty());
    engine().remove(ITarget::Arpa, 5);
    targets->processTargets();
    EXPECT_EQ(emitted(selected), (Emitted{{-1, 0}}));
    EXPECT_FALSE(targets->getSelectedTarget());

    // Without the ARPA manager, or for a radio-station target (none are known yet), too.
    const auto again = inject(6, 0, ITarget::Arpa);
    targets->selectTarget(again);
    // A missing manager cannot confirm the target, and the pass treats that as the target being
    // gone.
    env->sdk->setArpaManagerPresent(false);
    targets->processTargets();
    EXPECT_TRUE(logged("arpa_sdk is nullptr"));
    EXPECT_FALSE(targets->getSelectedTarget());
    env->sdk->setArpaManagerPresent(true);
    targets->selectTarget(std::make_shared<FakeOtherTarget>(ITarget::RadioStation, 257000002));
    targets->processTargets();
    EXPECT_FALSE(targets->getSelectedTarget());
}

// ---- the worker beside the main thread ----

TEST_F(TargetsTest, ConcurrentSelectionMadeDuringAPassIsKept)
{
    // The worker finds the selected target gone while the officer selects another.
    const auto gone = std::make_shared<FakeOtherTarget>(ITarget::Ais, 211999999);
    const auto chosen = inject(211000006);
    targets->selectTarget(gone);
    auto gate = std::make_shared<sim::Gate>();
    // Set after gone has been selected, since selecting reads the id and would be caught by the
    // gate on the main thread. The next reader is then the pass.
    gone->holdNextIdRead(gate);
    QSignalSpy selected(targets.get(), &Targets::targetSelected);
    std::thread pass([&] { targets->processTargets(); });
    ASSERT_TRUE(gate->waitHeld());
    // The pass is waiting in gone->getId(), about to find that target missing. It must not clear a
    // selection that changed meanwhile.
    targets->selectTarget(chosen);
    gate->open();
    pass.join();
    EXPECT_EQ(targets->getSelectedTarget(), chosen);
    ASSERT_FALSE(selected.isEmpty());
    // The last signal must name the chosen target; a late {-1, 0} from the pass would close its
    // page although it is still selected.
    EXPECT_EQ(emitted(selected).back(), std::make_pair(0, 211000006));
}

TEST_F(TargetsTest, ConcurrentMainThreadOperationsReturnWhileAPassIsHeld)
{
    const auto a = inject(211000007);
    const auto arpa = inject(8, 0, ITarget::Arpa);
    auto gate = std::make_shared<sim::Gate>();
    // The gate is in place before the short-period worker is created, so its first read of the
    // list is caught.
    engine().setListGate(gate);
    targets = std::make_unique<Targets>(std::chrono::milliseconds(10), nullptr);
    ASSERT_TRUE(gate->waitHeld());
    // Every operation of the main thread, while the worker waits inside the engine.
    targets->selectTarget(a);
    targets->selectTarget(arpa);
    EXPECT_EQ(targets->isTargetSelected(), 1);
    targets->setTargetActive(211000007, true);
    EXPECT_TRUE(targets->resetTargetsPastTrack());
    EXPECT_TRUE(targets->clearSelection());
    EXPECT_FALSE(targets->getSelectedTarget());
    targets->onAISClicked(true);
    targets->onArpaClicked(true);
    targets->onUSWClicked(true);
    Targets::ClickedPosInfo info;
    targets->createTrackerData(QGeoCoordinate(54.5, 3.0), 0.1, info);
    // False because no radar plugin is set; what matters is that the call returns while the worker
    // is held.
    EXPECT_FALSE(targets->aquireTrackerTarget(QGeoCoordinate(54.5, 3.0), 0.1));
    // One thread is still waiting, so the operations above ran beside a held pass and none of them
    // stopped at the gate.
    EXPECT_EQ(gate->held(), 1);
    // Opened before the reset: the destructor ends the worker, which cannot finish its pass while
    // it is held.
    gate->open();
    targets.reset();
}

// The alert list over the alert manager stand-in, its unacknowledged filter and its hazards.
#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QThread>

#include <atomic>

#include "common/HostFixture.h"
#include "common/TestSupport.h"
#include "FakeEventDispatcher.h"
#include "korvel/event_dispatch/Events.h"
#include "safety/AlertModel.h"

ECS_STARTS_THREADS;

namespace {

using namespace korvel::ecs::gui;
namespace bam = korvel::bam;
using testsupport::HostEnv;

constexpr int64_t kTen = 1765533600000;  // 10:00 UTC, in ms

// Hands event 11 from the dispatcher to the model, as the plug-in's event intake does.
class AlertEvents : public korvel::event_dispatch::IEventHandler
{
public:
    // Keeps a plain reference, so events may be handed over only while the model lives.
    explicit AlertEvents(AlertModel& model) : m_model(model) {}
    void onEvent(int id, const korvel::event_dispatch::EventIdentity&, const std::any& payload) override
    {
        // The pointer form of any_cast gives null for a payload of another type instead of
        // throwing, so such an event is passed over.
        if (const auto* info = std::any_cast<bam::AlertEventInfo>(&payload); info && id == 11)
            m_model.onAlertsChanged(*info);
    }
    std::shared_ptr<korvel::event_dispatch::ISynchronizationContext> getSynchronizationContext() const override
    {
        // An empty pointer names no thread to switch to, so the model is called on whichever
        // thread delivers the event.
        return {};
    }
    bool isEventAcceptable(int id) const override { return id == 11; }

private:
    AlertModel& m_model;
};

struct AlertModelTest : ::testing::Test
{
    // Members are destroyed in reverse order: the tester lets go of the model first, and the
    // environment outlives both.
    HostEnv env;
    int64_t now = kTen;
    AlertModel model;
    std::shared_ptr<AlertEvents> events = std::make_shared<AlertEvents>(model);
    QAbstractItemModelTester tester{&model, QAbstractItemModelTester::FailureReportingMode::Fatal};

    void SetUp() override
    {
        // The manager reads the fixture's time at each call, so raised times and the end of a
        // silence follow from the test and not from the wall clock.
        env.alerts->setClock([this] { return now; });
        env.alerts->setEventDispatcher(env.dispatcher);
        // Synchronous delivery runs the handler inside the manager's call. The foreign-thread test
        // switches this over for itself.
        env.dispatcher->setDelivery(sim::FakeEventDispatcher::Delivery::Synchronous);
        env.dispatcher->subscribe(events, 0);
        model.initialize();
    }
    // A warning that Qt printed during the test, such as one about a bad connection, fails it even
    // if every expectation held.
    void TearDown() override { EXPECT_TRUE(testsupport::takeQtWarnings().isEmpty()); }

    std::shared_ptr<bam::IAlertKey> raise(const std::string& title, int priority, int64_t atMs, int id = 3000)
    {
        // The clock is set before the raise because the manager takes the raised time from it.
        now = atMs;
        // Title and id together identify an alert: a key made again from the same two finds the
        // same alert, which later calls to acknowledge and rectify depend on.
        auto key = env.alerts->createKey("", title, id);
        // Widens the title character by character, which is correct for the plain ASCII titles
        // used here.
        env.alerts->raise(key, priority, bam::CategoryA, L"s", std::wstring(title.begin(), title.end()), L"t");
        return key;
    }
    // Lets the queued rebuild run.
    void settle() { QCoreApplication::processEvents(); }
    QStringList column(int role) const
    {
        QStringList values;
        for (int row = 0; row < model.rowCount(); ++row)
            values << model.data(model.index(row), role).toString();
        return values;
    }
};

TEST_F(AlertModelTest, RowsFollowTheSortOrdersWithTheirRoles)
{
    raise("A1000", bam::Alarm, kTen);
    raise("A1005", bam::Alarm, kTen + 300000);
    raise("W1010", bam::Warning, kTen + 600000);
    settle();
    // Priority comes first, then the newer alert: A1005 was raised five minutes after A1000 and
    // stands above it, while W1010 is the newest of all but comes last as a warning.
    EXPECT_EQ(column(AlertModel::AlertTextRole), QStringList({"A1005", "A1000", "W1010"}));

    const QModelIndex first = model.index(0);
    EXPECT_EQ(model.data(first, AlertModel::AlertDataRole).toString(), "250");
    EXPECT_EQ(model.data(first, AlertModel::AlertIdRole).toString(), "3000");
    EXPECT_EQ(model.data(first, AlertModel::AlertRaisedTimeRole), QVariant(qlonglong(kTen + 300000)));
    EXPECT_EQ(model.data(first, AlertModel::AlertIsAcknoledgedRole), QVariant(false));
    // The model answers its own roles alone. A standard role, or a row past the end, gives an
    // invalid variant.
    EXPECT_FALSE(model.data(first, Qt::DisplayRole).isValid());
    EXPECT_FALSE(model.data(model.index(3), AlertModel::AlertTextRole).isValid());
    EXPECT_EQ(model.roleNames().value(AlertModel::AlertIsAcknoledgedRole), "alertIsAcknoledgedRole");

    struct Order
    {
        std::function<void()> set;
        QStringList rows;
    };
    env.alerts->acknowledge(env.alerts->createKey("", "A1000", 3000));
    settle();
    const Order orders[] = {
        {[&] { model.setSortByTime(true); }, {"A1000", "A1005", "W1010"}},
        {[&] { model.setSortByTime(false); }, {"W1010", "A1005", "A1000"}},
        {[&] { model.setSortByAckn(false); }, {"A1000"}},  // the acknowledged one first
        {[&] { model.setDefaultSort(); }, {"A1005", "A1000", "W1010"}},
    };
    for (const Order& o : orders) {
        // The setters sort at once, so the rows are read without settle().
        o.set();
        // Compares only as many rows as the case lists. With the acknowledged alert first, the
        // order of the other two is left open.
        EXPECT_EQ(column(AlertModel::AlertTextRole).mid(0, o.rows.size()), o.rows);
    }
    model.setSortByAckn(true);
    EXPECT_EQ(column(AlertModel::AlertTextRole).last(), "A1000");
}

TEST(AllUnackAlertsFilterTest, AdmitsWhatStillNeedsAttention)
{
    HostEnv env;
    struct Case
    {
        const char* what;
        int priority;
        int state;
        std::any userData;
        bool allowed;
    };
    // For alarms and warnings the state decides. For cautions it does not: they count as unread
    // until their user data holds a bool that is true, so an int of 1 leaves them unread.
    const Case cases[] = {
        {"unacknowledged alarm", bam::Alarm, bam::Unacknowledged, {}, true},
        {"acknowledged alarm", bam::Alarm, bam::Acknowledged, {}, false},
        {"rectified unacknowledged alarm", bam::Alarm, bam::RectifiedUnacknowledged, {}, true},
        {"silenced warning", bam::Warning, bam::Silenced, {}, true},
        {"normal emergency alarm", bam::EmergencyAlarm, bam::Normal, {}, false},
        {"transferred warning", bam::Warning, bam::ResponsibilityTransferred, {}, false},
        {"unread caution", bam::Caution, bam::Acknowledged, {}, true},
        {"caution read", bam::Caution, bam::Unacknowledged, std::any(true), false},
        {"caution marked unread", bam::Caution, bam::Unacknowledged, std::any(false), true},
        {"caution with other data", bam::Caution, bam::Unacknowledged, std::any(1), true},
    };
    const bam::AllUnackAlertsFilter filter;
    int id = 100;
    for (const Case& c : cases) {
        auto alert = env.alerts->preload(c.what, unsigned(id++), c.priority, c.state);
        // An empty value is not written, so those alerts are tested with user data that was never
        // set.
        if (c.userData.has_value())
            alert->setUserData(c.userData);
        EXPECT_EQ(filter.isAllowed(alert), c.allowed) << c.what;
    }
    EXPECT_FALSE(filter.isAllowed(nullptr));
}

TEST_F(AlertModelTest, MostDangerousCountsAndTheReadCaution)
{
    EXPECT_TRUE(model.getMostDangerousInfo().isEmpty());
    raise("Check", bam::Caution, kTen, 3100);
    settle();
    QSignalSpy changed(&model, &AlertModel::mostDangerousAlertChanged);
    const QStringList info = model.getMostDangerousInfo();
    ASSERT_EQ(info.size(), 7);
    // The first entry is the raised time and the last, at index 6, is the silenced flag that the
    // test of muting follows.
    EXPECT_EQ(info, QStringList({QString::number(kTen), "Check", "Check", "0", "5", "0", "0"}));

    model.markAsReadCaution();
    // Marking as read is announced once and takes effect at once, without settle().
    EXPECT_EQ(changed.count(), 1);
    EXPECT_TRUE(model.getMostDangerousInfo().isEmpty()) << "read: no longer the most dangerous";
    // Its owner raises it again at every check while the situation lasts: it stays read.
    for (int i = 1; i <= 3; ++i)
        raise("Check", bam::Caution, kTen + i * 1000, 3100);
    settle();
    EXPECT_TRUE(model.getMostDangerousInfo().isEmpty()) << "a repeated raise is no new alert";
    // Over (a caution goes at once) and back: a new alert, unread until acknowledged.
    env.alerts->rectify(env.alerts->createKey("", "Check", 3100));
    raise("Check", bam::Caution, kTen + 5000, 3100);
    settle();
    EXPECT_EQ(model.getMostDangerousInfo().value(2), "Check");
    // Handed straight to the model, past the dispatcher: an acknowledgement counts as reading the
    // caution.
    model.onAlertsChanged({bam::ReasonAcknowledged, env.alerts->alert("Check", 3100)});
    EXPECT_TRUE(model.getMostDangerousInfo().isEmpty());

    raise("Emergency", bam::EmergencyAlarm, kTen + 1000, 3101);
    raise("W1", bam::Warning, kTen + 2000, 3102);
    raise("W2", bam::Warning, kTen + 3000, 3103);
    settle();
    // One emergency alarm, two warnings and one caution. The caution has been read and still
    // counts, since reading it takes it only out of the most dangerous place.
    EXPECT_EQ(model.getAlertsCount(), QVariantList({1u, 2u, 1u})) << "the emergency alarm counts with the alarms";
    // Priority outweighs time: both warnings were raised after the emergency alarm.
    EXPECT_EQ(model.getMostDangerousInfo().value(1), "Emergency");
}

TEST_F(AlertModelTest, AcknowledgingAndSilencingChangeTheListOnlyThroughTheManager)
{
    raise("Alarm", bam::Alarm, kTen, 3200);
    raise("Warning", bam::Warning, kTen + 1000, 3201);
    settle();
    ASSERT_EQ(model.rowCount(), 2);
    const size_t before = env.alerts->journal().size();
    // One row before the first and one past the last: neither may reach the manager, so its
    // journal must not grow.
    model.acknoledge(-1);
    model.acknoledge(model.rowCount());
    EXPECT_EQ(env.alerts->journal().size(), before);

    // Event 11 comes back on this very thread, from inside the manager's calls: nothing waits.
    model.muteAll();
    EXPECT_EQ(env.alerts->count("silenceAll", 0), 1u);
    // The flag is read before the queued rebuild has run, so this answer cannot depend on the
    // rows.
    EXPECT_EQ(model.getMostDangerousInfo().value(6), "1");
    // Moves the clock one second past the silence, and tick() then lets the manager notice that it
    // is over.
    now += sim::FakeAlertsManager::kSilenceMs + 1000;
    env.alerts->tick();
    EXPECT_EQ(model.getMostDangerousInfo().value(6), "0") << "the silence ran out";

    // No rebuild has run since settle(), so row 1 is still the warning, 3201. That leaves the
    // alarm, 3200, as the most dangerous.
    model.acknoledge(1);
    EXPECT_EQ(env.alerts->count("acknowledge", 3201), 1u);
    model.acknoledgeMostDangerous();
    EXPECT_EQ(env.alerts->count("acknowledge", 3200), 1u);
    model.markAsReadCaution();  // nothing left unacknowledged

    // Attached after all the changes and before events are processed: muting, the end of the
    // silence and both acknowledgements have to share one queued rebuild.
    QSignalSpy rebuilt(&model, &QAbstractItemModel::modelReset);
    settle();
    EXPECT_EQ(rebuilt.count(), 1) << "one rebuild for the burst";
    EXPECT_EQ(column(AlertModel::AlertIsAcknoledgedRole), QStringList({"true", "true"}));
}

TEST_F(AlertModelTest, ChangesDeliveredFromAForeignThreadRebuildFromItsThread)
{
    env.dispatcher->setDelivery(sim::FakeEventDispatcher::Delivery::ForeignThread);
    // The slot runs directly on whichever thread emits the reset, hence the atomic. Once true it
    // stays true, so a single reset from the wrong thread is not lost.
    std::atomic<bool> offThread{false};
    QObject::connect(
        &model, &QAbstractItemModel::modelReset, &model,
        [&] { offThread = offThread || QThread::currentThread() != model.thread(); }, Qt::DirectConnection);
    QSignalSpy rebuilt(&model, &QAbstractItemModel::modelReset);
    for (int i = 0; i < 20; ++i)
        raise("A" + std::to_string(i), bam::Alarm, kTen + i * 1000, 3300 + i);
    QElapsedTimer clock;
    clock.start();
    const int deadline = testsupport::scaled(5000);
    // The rebuild is queued to this thread, so the loop has to process events for rows to appear.
    // The deadline keeps a lost change from hanging the test.
    while (model.rowCount() < 20 && clock.elapsed() < deadline) {
        QCoreApplication::processEvents();
        QThread::msleep(1);
    }
    EXPECT_EQ(model.rowCount(), 20);
    EXPECT_FALSE(offThread);
    // Changes that arrive close together may share a rebuild, and how many do depends on timing,
    // so only the upper limit of one per alert is fixed.
    EXPECT_LE(rebuilt.count(), 20);
}

TEST(AlertModelWithoutServicesTest, NothingHappensAndNothingFails)
{
    // The environment is built without its services, so every call below has to cope with their
    // absence and return empty results or log the reason.
    HostEnv env(false);
    AlertModel model;
    model.initialize();
    // An event with default contents, carrying no alert.
    model.onAlertsChanged({});
    QCoreApplication::processEvents();
    model.acknoledgeMostDangerous();
    model.muteAll();
    model.markAsReadCaution();
    model.highlightHazard(0);  // before any getAlertHazards
    EXPECT_EQ(model.rowCount(), 0);
    EXPECT_TRUE(model.getMostDangerousInfo().isEmpty());
    EXPECT_TRUE(model.getAlertHazards().isEmpty());
    EXPECT_TRUE(env.logged("grounding check base is nullptr"));
    EXPECT_EQ(model.getAlertsCount(), QVariantList({0u, 0u, 0u}));
    model.clearHighlightHazard();
    EXPECT_TRUE(env.logged("gui nullptr"));
}

// An alert whose every answer differs from the last, as one another thread keeps changing.
class AlertModelTestFickleAlert : public bam::IAlert
{
public:
    explicit AlertModelTestFickleAlert(int seed) : m_next(seed) {}
    std::shared_ptr<bam::IAlertKey> key() const override { return {}; }
    int state() const override { return bam::Unacknowledged; }
    // Priority, raised time and acknowledgement each draw a new number, so two readings of the
    // same property need not agree.
    int priority() const override { return int(next() % 4); }
    std::string title() const override { return {}; }
    std::wstring message() const override { return {}; }
    int64_t raisedTime() const override { return next(); }
    bool isAcknowledged() const override { return next() % 2; }
    bool isSilenced() const override { return false; }
    bool isExcluded() const override { return false; }
    bool isActive() const override { return true; }
    void setUserData(std::any) override {}
    std::any userData() const override { return {}; }
    // Counts the draws. Mutable because the getters that raise it are const.
    mutable int reads = 0;

private:
    int64_t next() const
    {
        ++reads;
        // A linear congruential step: a seed of 1 gives 1103527590, hence priority 2. Values stay
        // below 2^31, so the product fits into 64 bits. Multiplier and increment are both odd, so
        // the lowest bit flips at each draw and two successive readings differ.
        return m_next = (m_next * 1103515245 + 12345) % 2147483648;
    }
    mutable int64_t m_next;
};

TEST(AlertModelSortTest, EveryOrderReadsEachAlertOnce)
{
    for (int order = AlertModel::ByPriority; order <= AlertModel::AcknowledgedFirst; ++order) {
        SCOPED_TRACE(order);
        std::deque<std::shared_ptr<bam::IAlert>> alerts;
        // New alerts for each order, so the counts start from 0, with seeds 1 to 200 that give
        // varied sequences.
        for (int i = 0; i < 200; ++i)
            alerts.push_back(std::make_shared<AlertModelTestFickleAlert>(i + 1));
        const auto before = alerts;
        // A comparison that asked the alerts directly would get contradictory answers, and
        // std::sort has undefined behaviour without a consistent order. The sort keys therefore
        // have to be read once, up front.
        AlertModel::sortAlerts(alerts, order);
        ASSERT_EQ(alerts.size(), before.size());
        // Compares the pointers, not the alerts, so the check adds no reads. It shows that none
        // was lost or doubled.
        EXPECT_TRUE(std::is_permutation(alerts.begin(), alerts.end(), before.begin()));
        for (const auto& alert : alerts)
            EXPECT_EQ(static_cast<AlertModelTestFickleAlert&>(*alert).reads, 3);
    }
}

}  // namespace

// The water gauge posts: the model's requests to the water-level data source and what it makes of
// the answers, and the diagram controller's data for the "waterpostChart" item.
#include <gtest/gtest.h>

#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <QSignalSpy>

#include <cmath>

#include "FakeLayers.h"
#include "chart/ChartFixture.h"
#include "common/ScopedZone.h"
#include "common/ViewModelFixture.h"
#include "core/App.h"
#include "core/diagram/ChartDrawer.h"
#include "korvel/event_dispatch/Events.h"
#include "plugin/Gui.h"
#include "sdk/CustomLayers.h"
#include "system/ExternalDevices.h"
#include "widgets/WaterpostController.h"
#include "widgets/WaterpostsModel.h"
#include "common/TestSupport.h"

// Drives a `WaterpostsModel` by hand: posts, marks and connection statuses go in, and its signals,
// its state and the requests recorded by the host's dispatcher are compared. `WaterpostsTest`
// works on a bare model without a started core. `DiagramTest` starts the core and follows marks
// further, from the model, which subtracts the selected post's altitude, through
// `WaterpostController` into the ranges, labels and points of a `ProbeDrawer`. Posts must be set
// before one is selected or activated by index, and selection and activation are separate states
// that may name different posts.
ECS_STARTS_THREADS;

namespace {

using namespace korvel::ecs::gui;
using viewmodels_test::HostEnv;

using testsupport::kNaN;

// The fields are id, name, latitude, longitude and altitude. The altitudes all differ, so a level
// reduced by the wrong post's altitude shows in the result, and the position in the list is the
// index the tests select by.
std::vector<WaterPost> threePosts()
{
    return {{L"p1", L"North", 54.49, 2.95, 100.0},
            {L"p2", L"Centre", 54.50, 3.00, 1.0},
            {L"p3", L"East", 54.51, 3.05, 0.5}};
}

WaterMarkInfo marksFor(const std::wstring& post, std::vector<WaterMark> marks)
{
    WaterMarkInfo info;
    info.postId = post;
    info.marks = std::move(marks);
    // The last mark counts as the newest, so callers list marks in ascending time. The time is
    // read from `info.marks` because the parameter has already been moved from; an empty list
    // gives time 0.
    info.time = info.marks.empty() ? 0 : uint32_t(info.marks.back().time);
    return info;
}

struct WaterpostsTest : ::testing::Test
{
    HostEnv env;
    WaterpostsModel model;

    // Returns the request ids in the order of sending. As the tests below show, 1 carries
    // credentials or a null payload, 3 asks for the posts and 4 asks for the marks of the post
    // whose id is the payload.
    std::vector<int> postedIds() const
    {
        std::vector<int> ids;
        for (const auto& p : env.dispatcher->posted())
            ids.push_back(p.id);
        return ids;
    }
    std::wstring lastMarksRequest() const
    {
        const auto requests = env.dispatcher->posted(4);
        // An empty string stands for no request at all. The cast throws `std::bad_any_cast` if the
        // payload is not a wide string, which fails the test.
        return requests.empty() ? std::wstring() : std::any_cast<std::wstring>(requests.back().payload);
    }
};

TEST_F(WaterpostsTest, StartsWithTheDefaults)
{
    EXPECT_FALSE(model.currentDateTime().isValid());
    EXPECT_TRUE(model.postsList().isEmpty());
    EXPECT_EQ(model.selectedPostLatitude(), 0);
    EXPECT_EQ(model.selectedPostLongitude(), 0);
    EXPECT_EQ(model.selectedPostAltitude(), 0);
    EXPECT_TRUE(model.selectedPostName().isEmpty());
    // Index -1 means that no post is activated, as 0 is already the first post.
    EXPECT_EQ(model.activatedIndex(), -1);
    EXPECT_TRUE(model.activatedPostName().isEmpty());
    EXPECT_EQ(model.activatedPostAlt(), 0);
    EXPECT_EQ(model.activatedPostMarkLevel(), 0);
    EXPECT_FALSE(model.isWaterPostConnectionRunning());
    EXPECT_FALSE(model.waterpostsConnect());
    EXPECT_EQ(model.address(), "mfycNzvqul");
    EXPECT_EQ(model.login(), "jrxnXxx");
    EXPECT_EQ(model.password(), "mockWord");
    EXPECT_FALSE(model.isNetworkAvailable());
    EXPECT_EQ(model.refreshTimer().interval(), 60000);
}

// The steps run on one model, so each value is compared with what the earlier steps left there.
// The first 0.0 equals the default and is silent.
TEST_F(WaterpostsTest, DoubleSettersCompareFuzzilyAndNaNAlwaysChanges)
{
    QSignalSpy changed(&model, &WaterpostsModel::activatedPostMarkLevelChanged);
    const struct
    {
        double value;
        // Qt's fuzzy comparison of doubles is relative, at about 1e-12: near 1.0 a difference of
        // 1e-13 counts as equal and one of 1e-9 does not. NaN equals nothing, itself included, so
        // setting it twice emits twice, and leaving it for 2.0 emits again.
        bool emits;
    } steps[] = {{0.0, false}, {1.0, true},  {1.0 + 1e-13, false}, {1.0 + 1e-9, true},
                 {kNaN, true}, {kNaN, true}, {2.0, true}};
    for (const auto& s : steps) {
        SCOPED_TRACE(s.value);
        changed.clear();
        model.setActivatedPostMarkLevel(s.value);
        EXPECT_EQ(changed.count(), s.emits ? 1 : 0);
    }
}

TEST_F(WaterpostsTest, RequestsGoOutWithAnEmptyIdentity)
{
    model.initialize();
    EXPECT_TRUE(model.isWaterPostConnectionRunning());
    EXPECT_TRUE(model.isNetworkAvailable());
    model.setAddress("a");
    model.setLogin("l");
    model.setPassword("p");
    model.connectDataSource();
    model.disconnectDataSource();
    model.sendRefreshPosts();
    model.sendRefreshPost(L"");
    model.sendRefreshPost(L"p1");
    // Six calls leave five requests: 2 comes from `initialize`, the two 1s from connecting and
    // disconnecting, 3 from asking for the posts and 4 from asking for "p1". The empty post id
    // sends nothing.
    EXPECT_EQ(postedIds(), std::vector<int>({2, 1, 1, 3, 4}));
    const auto posted = env.dispatcher->posted();
    const auto credentials = std::any_cast<Credentials>(posted[1].payload);
    EXPECT_EQ(credentials.address, "a");
    EXPECT_EQ(credentials.login, "l");
    EXPECT_EQ(credentials.password, "p");
    // The pointer form of the cast yields null on another type, so this checks that disconnecting
    // sends a null payload instead of credentials.
    EXPECT_TRUE(std::any_cast<std::nullptr_t>(&posted[2].payload));
    const int64_t nowUs = QDateTime::currentMSecsSinceEpoch() * 1000;
    for (const auto& p : posted) {
        EXPECT_EQ(p.identity.number, 0);
        EXPECT_TRUE(p.identity.sender.empty());
        // Timestamps are in microseconds, so the tolerance of 60e6 is one minute.
        EXPECT_NEAR(double(p.identity.timestampUs), double(nowUs), 60e6);
    }
}

TEST_F(WaterpostsTest, WithoutTheDispatcherNothingIsSentNorAwaited)
{
    // The fixture's environment comes with a dispatcher; it is taken away before `initialize`,
    // which would otherwise send its request and raise the running and network flags.
    env.app->setEventDispatcher({});
    model.initialize();
    model.connectDataSource();
    EXPECT_FALSE(model.isWaterPostConnectionRunning());
    EXPECT_FALSE(model.isNetworkAvailable());
    model.setPosts(threePosts());
    model.postSelected(0);
    EXPECT_EQ(model.selectedPostName(), "North") << "the rest is done";
}

// The steps share one model, and the connected state left by one decides what the next shows.
// Status 4 is silent after a failure but gives the timeout message right after status 0, whereas
// the wrong parameters of status 2 are reported again each time.
TEST_F(WaterpostsTest, ConnectionStatusesAreShownAsThePartSays)
{
    QSignalSpy info(&model, &WaterpostsModel::showInfo);
    const struct
    {
        int status;
        QString shown;  // empty: nothing
        bool connected;
    } steps[] = {
        {4, "", false},  // not connected before: a timeout is not shown
        {2, "Waterposts:wrong connection parameters", false},
        {2, "Waterposts:wrong connection parameters", false},
        {3, "Waterposts:wrong connection address", false},
        {0, "Waterposts:connection established", true},
        {4, "Waterposts:connection timeout", false},
        {4, "", false},
        {0, "Waterposts:connection established", true},
        {1, "Waterposts:connection is broken", false},
        {0, "Waterposts:connection established", true},
        {5, "Waterposts:An error occurred while connection", false},
        {0, "Waterposts:connection established", true},
        {9, "Waterposts:Unknown error.", false},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.status);
        info.clear();
        // Raises the running flag again, so that the check below proves that each status, good or
        // bad, ends the attempt.
        model.initialize();
        model.connectionStatusChanged(Status(s.status));
        EXPECT_EQ(model.waterpostsConnect(), s.connected);
        EXPECT_EQ(model.refreshTimer().isActive(), s.connected);
        EXPECT_FALSE(model.isWaterPostConnectionRunning());
        ASSERT_EQ(info.count(), s.shown.isEmpty() ? 0 : 1);
        if (!s.shown.isEmpty()) {
            EXPECT_EQ(info[0][0].toString(), s.shown);
        }
    }
}

// What a new connection asks for depends on the posts held: with none it requests the list,
// otherwise the marks of the selected post and then those of the activated one.
TEST_F(WaterpostsTest, ConnectedAsksForPostsFirstThenForData)
{
    model.connectionStatusChanged(Status::Connected);
    EXPECT_EQ(postedIds(), std::vector<int>{3}) << "no posts yet";
    env.dispatcher->clear();
    model.setPosts(threePosts());
    model.postActivated(1);
    model.postSelected(0);
    model.showWaterposts(true);
    // Drops whatever selecting, activating and showing have sent, so that only the requests caused
    // by the new status are counted.
    env.dispatcher->clear();
    model.connectionStatusChanged(Status::Connected);
    EXPECT_EQ(postedIds(), std::vector<int>({4, 4}));
    EXPECT_EQ(std::any_cast<std::wstring>(env.dispatcher->posted()[0].payload), L"p1");
    EXPECT_EQ(std::any_cast<std::wstring>(env.dispatcher->posted()[1].payload), L"p2");

    // The timer's tick while disconnected stops the timer.
    model.connectionStatusChanged(Status::ConnectionBroken);
    env.dispatcher->clear();
    model.sendRefreshPostData();
    EXPECT_TRUE(postedIds().empty());
    EXPECT_FALSE(model.refreshTimer().isActive());
}

// The struct is filled as address, login, password, yet the signals must come with the address
// last, so that a listener on the address already finds the new login and password.
TEST_F(WaterpostsTest, CredentialsArriveLoginPasswordAddress)
{
    QStringList order;
    QObject::connect(&model, &WaterpostsModel::loginChanged, [&] { order << "login"; });
    QObject::connect(&model, &WaterpostsModel::passwordChanged, [&] { order << "password"; });
    QObject::connect(&model, &WaterpostsModel::addressChanged, [&] { order << "address"; });
    model.setCredentials({"host:1", "user", "secret"});
    EXPECT_EQ(order, QStringList({"login", "password", "address"}));
    EXPECT_EQ(model.address(), "host:1");
}

TEST_F(WaterpostsTest, MarksOfTheSelectedAndTheActivatedPost)
{
    model.setPosts(threePosts());
    model.postSelected(0);
    model.postActivated(0);
    QSignalSpy marks(&model, &WaterpostsModel::newMarksRecieved);
    QSignalSpy info(&model, &WaterpostsModel::showInfo);

    // The post's altitude is 100, so the levels 101.0 and 102.5 become 1.0 and 2.5 in the selected
    // post's marks. The same post is also activated, and that path keeps the raw 102.5.
    model.setWaterMarks(marksFor(L"p1", {{1000, 101.0}, {4600, 102.5}}));
    ASSERT_EQ(model.getMarks().size(), 2u);
    EXPECT_DOUBLE_EQ(model.getMarks()[1].level, 2.5) << "reduced by the selected altitude";
    EXPECT_DOUBLE_EQ(model.activatedPostMarkLevel(), 102.5) << "the activated level as received";
    EXPECT_EQ(model.currentDateTime().toSecsSinceEpoch(), 4600);
    EXPECT_EQ(marks.count(), 1);

    // Only the time of the last mark is compared: 4600 again means nothing new for the selected
    // post, even though the levels and the first mark differ.
    model.setWaterMarks(marksFor(L"p1", {{2000, 50.0}, {4600, 60.0}}));
    EXPECT_EQ(marks.count(), 1) << "the same last time changes nothing";
    EXPECT_DOUBLE_EQ(model.getMarks()[1].level, 2.5);
    EXPECT_DOUBLE_EQ(model.activatedPostMarkLevel(), 60.0) << "the activated post takes every last level";

    model.setWaterMarks(marksFor(L"p3", {{9000, 7.0}}));
    EXPECT_EQ(marks.count(), 1) << "a post neither selected nor activated";
    EXPECT_DOUBLE_EQ(model.activatedPostMarkLevel(), 60.0);

    // An empty answer is not skipped as a repeat: it clears the marks and the date, turns the
    // activated level into NaN and tells the user once.
    model.setWaterMarks(marksFor(L"p1", {}));
    EXPECT_EQ(marks.count(), 2);
    EXPECT_TRUE(model.getMarks().empty());
    EXPECT_FALSE(model.currentDateTime().isValid());
    EXPECT_TRUE(std::isnan(model.activatedPostMarkLevel()));
    ASSERT_EQ(info.count(), 1);
    EXPECT_EQ(info[0][0].toString(), "North: no data");

    // A name from the source is shown as it is written, never as markup.
    model.setPosts({{L"p1", L"<b>North</b> & <img src=x>", 0, 0, 1.0}});
    // Selecting again takes over the new name, which the message below is built from.
    model.postSelected(0);
    info.clear();
    model.setMarks({});
    ASSERT_EQ(info.count(), 1);
    EXPECT_EQ(info[0][0].toString(), "&lt;b&gt;North&lt;/b&gt; &amp; &lt;img src=x&gt;: no data");

    // With no post selected an empty list shows nothing.
    model.postSelected(-1);
    info.clear();
    model.setMarks({});
    EXPECT_EQ(info.count(), 0);
}

// With three posts the valid indexes are 0 to 2. Anything outside is ignored without a request or
// a change of state, except -1, which deselects.
TEST_F(WaterpostsTest, IndexesOutsideThePostsDoNothing)
{
    model.setPosts(threePosts());
    model.postSelected(1);
    model.postActivated(1);
    env.dispatcher->clear();
    for (int index : {-2, 3, 100}) {
        SCOPED_TRACE(index);
        model.postSelected(index);
        model.postActivated(index);
        model.centerOnPost(index);
        EXPECT_EQ(model.selectedPostName(), "Centre");
        EXPECT_EQ(model.activatedIndex(), 1);
        EXPECT_TRUE(postedIds().empty());
    }
    model.postSelected(-1);
    EXPECT_TRUE(model.selectedPostName().isEmpty());
    EXPECT_EQ(model.selectedPostAltitude(), 0);
    // Deselecting stops the periodic refresh even though a post was activated earlier; activating
    // another one below starts it again.
    EXPECT_FALSE(model.refreshTimer().isActive());

    model.postActivated(2);
    EXPECT_EQ(lastMarksRequest(), L"p3");
    EXPECT_EQ(model.activatedPostName(), "East");
    EXPECT_DOUBLE_EQ(model.activatedPostAlt(), 0.5);
    EXPECT_TRUE(model.refreshTimer().isActive());
}

TEST_F(WaterpostsTest, AnEmptyPostListClearsTheSelection)
{
    model.setPosts(threePosts());
    EXPECT_EQ(model.postsList(), QStringList({"North", "Centre", "East"}));
    model.postSelected(0);
    model.postActivated(2);
    model.setWaterMarks(marksFor(L"p1", {{1000, 101.0}}));
    // An empty list takes away what the indexes pointed into, so the selection, its marks and the
    // activated index are reset together.
    model.setPosts({});
    EXPECT_TRUE(model.postsList().isEmpty());
    EXPECT_TRUE(model.getMarks().empty());
    EXPECT_EQ(model.activatedIndex(), -1);
    EXPECT_TRUE(model.selectedPostName().isEmpty());
    EXPECT_EQ(model.activatedPostName(), "East") << "the activated post's name stays";
    // No core is started in this fixture, so the model finds no gui; it logs that and still
    // finishes the reset.
    EXPECT_TRUE(env.logged("gui is nullptr"));
}

TEST_F(WaterpostsTest, ShowingThePageWithoutTheSourceSaysSo)
{
    model.setPosts(threePosts());
    model.postSelected(0);
    env.dispatcher->clear();
    QSignalSpy info(&model, &WaterpostsModel::showInfo);
    model.showWaterposts(true);
    ASSERT_EQ(info.count(), 1);
    EXPECT_EQ(info[0][0].toString(), "Waterposts: the data source is not available");
    // The missing connection is reported, but the request for the selected post's marks goes out
    // all the same.
    EXPECT_EQ(postedIds(), std::vector<int>{4});
}

TEST_F(WaterpostsTest, NetworkingIsReportedToTheExternalDevices)
{
    // The engine's QML types have to be registered before the core starts, because starting it
    // loads QML.
    sim::registerEngineQmlTypes();
    env.initializeCore();
    auto* devices = env.app->GetExternalDevices();
    ASSERT_NE(devices, nullptr);
    model.networkingStatusChanged(true);
    EXPECT_TRUE(devices->openConnections().contains("WaterpostsDevice"));
    model.networkingStatusChanged(false);
    EXPECT_FALSE(devices->openConnections().contains("WaterpostsDevice"));
}

// On a started chart window: the posts go to layer 8 of "main" and the chart centres on a post.
TEST(WaterpostsOnTheChart, PostsReachTheLayerAndTheChartCentres)
{
    charttest::ChartEnv env;
    ASSERT_TRUE(env.load());
    env.startUp();
    sim::SceneFBO* main = env.item("main");
    ASSERT_NE(main, nullptr);
    // The cast reaches the fake layer's recorded posts; it gives null if the scene holds another
    // kind of layer under this id.
    auto* layer = dynamic_cast<sim::FakeWaterpostsLayer*>(main->fakeScene()->layer(CLT_Waterposts));
    ASSERT_NE(layer, nullptr);
    WaterpostsModel model;
    model.setPosts(threePosts());
    ASSERT_EQ(layer->posts.size(), 3u);
    EXPECT_EQ(layer->posts[2].name, L"East");

    // The scale is read before and after, since centring must move the chart without zooming it.
    double scale = 0;
    ASSERT_TRUE(main->fakeScene()->getScale(scale));
    model.centerOnPost(1);
    QGeoCoordinate centre;
    ASSERT_TRUE(main->fakeScene()->getCenter(centre));
    EXPECT_NEAR(centre.latitude(), 54.50, 1e-6);
    EXPECT_NEAR(centre.longitude(), 3.00, 1e-6);
    double after = 0;
    ASSERT_TRUE(main->fakeScene()->getScale(after));
    EXPECT_DOUBLE_EQ(after, scale);
}

// ---- the diagram ----

class ProbeDrawer : public ChartDrawer
{
public:
    using ChartDrawer::m_labelsX;
    using ChartDrawer::m_labelsY;
    using ChartDrawer::m_maxX;
    using ChartDrawer::m_maxY;
    using ChartDrawer::m_minX;
    using ChartDrawer::m_minY;
    using ChartDrawer::m_pointLists;
    using ChartDrawer::m_startX;
    using ChartDrawer::m_startY;
    using ChartDrawer::m_stepX;
    using ChartDrawer::m_stepY;
    using ChartDrawer::m_xAxisY;
    using ChartDrawer::m_yAxisX;
};

// A started core whose QML engine's root holds the diagram item.
struct DiagramTest : ::testing::Test
{
    // Declared before the environment, so the zone is set before the core is built and restored
    // only after it is gone. The time labels follow the local clock, so their expected texts hold
    // only in this zone.
    testsupport::ScopedZone zone{"UTC0"};
    HostEnv env;
    // These three are borrowed: the gui hands out the model and the controller, and the root
    // object owns the drawer once it is its parent.
    WaterpostsModel* model = nullptr;
    WaterpostController* controller = nullptr;
    ProbeDrawer* drawer = nullptr;
    static constexpr int64_t kMidday = 1717243200;  // 2024-06-01 12:00 UTC

    void SetUp() override
    {
        sim::registerEngineQmlTypes();
        env.initializeCore();
        auto* gui = qobject_cast<Gui*>(env.app->GetGui());
        ASSERT_NE(gui, nullptr);
        model = gui->waterpostsModel();
        controller = gui->viewModel<WaterpostController>("WaterpostsController");
        ASSERT_TRUE(model && controller);
        const auto roots = env.app->getEngine()->rootObjects();
        ASSERT_FALSE(roots.isEmpty());
        drawer = new ProbeDrawer;
        drawer->setObjectName("waterpostChart");
        // Makes the drawer a `QObject` child of the root, which both owns it and lets the
        // controller find it by its object name.
        drawer->setParent(roots.first());
        // With 1000 pixels a ruler position reads as thousandths of the time range.
        drawer->setWidth(1000);
        drawer->setChartFillColor(QColor("#336699"));
        // A fixed clock makes the empty diagram's time range predictable, as it ends at the
        // current time.
        controller->setClock([] { return kMidday; });
        model->setPosts(threePosts());
        model->postSelected(1);  // altitude 1.0
    }
    // Takes levels as the diagram should show them. The model subtracts the selected post's
    // altitude of 1.0, so it is added here first; this holds only while "p2" is selected.
    void marks(std::vector<WaterMark> list)
    {
        for (auto& m : list)
            m.level += 1.0;
        model->setWaterMarks(marksFor(L"p2", std::move(list)));
    }
    std::vector<double> heights() const
    {
        std::vector<double> out;
        for (const auto& p : drawer->m_pointLists.at(0))
            out.push_back(p.y());
        return out;
    }
};

// The range from 1.0 to 3.0 is cut into five steps of 0.4, which gives six labels. Heights are
// counted from the lowest level plus half a step: level 1.0 lies at 0.2 and level 3.0 at 2.2, the
// same place as the last label, 0.2 + 5 × 0.4.
TEST_F(DiagramTest, LevelsGiveTheRangeLabelsAndHeights)
{
    marks({{kMidday, 1.0}, {kMidday + 3600, 2.0}, {kMidday + 7200, 3.0}});
    EXPECT_EQ(drawer->m_labelsY, QStringList({"1.0", "1.4", "1.8", "2.2", "2.6", "3.0"}));
    const auto h = heights();
    ASSERT_EQ(h.size(), 3u);
    EXPECT_NEAR(h[0], 0.2, 1e-9);
    EXPECT_NEAR(h[1], 1.2, 1e-9);
    EXPECT_NEAR(h[2], 2.2, 1e-9);
    EXPECT_NEAR(drawer->m_minY, -0.44, 1e-9);
    EXPECT_NEAR(drawer->m_maxY, 2.4, 1e-9);
    EXPECT_NEAR(drawer->m_stepY, 0.4, 1e-9);
    EXPECT_NEAR(drawer->m_startY, 0.2, 1e-9);
    EXPECT_EQ(drawer->m_pointLists[0][0].lineColor(), QColor("#336699"));
    EXPECT_TRUE(drawer->m_pointLists[0][0].connected());
    EXPECT_EQ(controller->dataUpdate(), "3.0");

    // The last time must differ from that of the series before, or the model would take this one
    // for a repeat and keep the old marks.
    marks({{kMidday + 9000, -3.0}, {kMidday + 9600, -2.0}, {kMidday + 10800, -1.0}});
    EXPECT_EQ(drawer->m_labelsY.first(), "-3.0");
    EXPECT_EQ(drawer->m_labelsY.last(), "-1.0");
}

TEST_F(DiagramTest, HoursAndMidnightOnTheTimeAxis)
{
    const int64_t ten20 = kMidday - 6000;  // 10:20
    marks({{ten20, 1.0}, {ten20 + 12600, 2.0}});  // to 13:50
    // Labels stand on whole hours: the first after the start at 10:20 is 11:00, and the last,
    // 14:00, lies just past the final mark at 13:50. No midnight falls in between, so the vertical
    // axis stays at 0.
    EXPECT_EQ(drawer->m_labelsX, QStringList({"11:00", "12:00", "13:00", "14:00"}));
    EXPECT_EQ(drawer->m_yAxisX, 0);
    EXPECT_EQ(drawer->m_xAxisY, 0);
    EXPECT_EQ(drawer->m_minX, double(ten20));
    EXPECT_EQ(drawer->m_stepX, 3600);
    EXPECT_EQ(drawer->m_startX, double(kMidday - 3600));

    const int64_t evening = kMidday + 9 * 3600 + 1200;  // 21:20
    // This runs from 21:20 to 02:20, so the labels begin 22:00, 23:00, 00:00 and midnight is the
    // third.
    marks({{evening, 1.0}, {evening + 5 * 3600, 1.5}});
    EXPECT_EQ(drawer->m_labelsX.at(2), "00:00");
    EXPECT_EQ(drawer->m_yAxisX, double(kMidday + 12 * 3600)) << "the vertical axis at midnight";
}

// A long series keeps its time labels few and readable: every few hours on the local clock's
// whole steps, or days; a stray mark decades back makes no hundreds of thousands of labels.
TEST_F(DiagramTest, LongSeriesGetFewerTimeLabels)
{
    const struct
    {
        const char* name;
        std::vector<WaterMark> marks;
        // In seconds; 0 means that the exact step is left open and only whole days are required.
        int64_t step;
        QStringList first;
    } cases[] = {
        {"two days", {{kMidday - 48 * 3600, 1.0}, {kMidday, 2.0}}, 6 * 3600, {"18:00", "00:00", "06:00"}},
        {"a day and a half",
         {{kMidday - 1200, 1.0}, {kMidday + 36 * 3600, 2.0}},
         4 * 3600,
         {"12:00", "16:00", "20:00"}},
        {"a mark at the epoch", {{0, 1.0}, {kMidday, 2.0}}, 0, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        marks(c.marks);
        EXPECT_LE(drawer->m_labelsX.size(), 12);
        EXPECT_GE(drawer->m_labelsX.size(), 5);
        if (c.step) {
            EXPECT_EQ(drawer->m_stepX, c.step);
            EXPECT_EQ(drawer->m_labelsX.mid(0, 3), c.first);
        } else {
            EXPECT_EQ(int64_t(drawer->m_stepX) % 86400, 0) << "whole days";
            // Day labels are dates with dots, whereas the hourly ones have a colon.
            EXPECT_TRUE(drawer->m_labelsX.first().contains('.')) << drawer->m_labelsX.first().toStdString();
        }
    }
}

// Where the marks span no range, one is supplied: equal levels get five steps of 0.2, from 2.0 to
// 3.0, and a single mark gets one hour. Without marks the axis runs from 0 to 10 over one day.
TEST_F(DiagramTest, EdgeCasesKeepARangeAndAStep)
{
    const struct
    {
        const char* name;
        std::vector<WaterMark> marks;
        double step;
        double spanS;
        QString current;
    } cases[] = {
        {"no marks", {}, 2.0, 86400, "N/D"},
        {"one mark", {{kMidday, 2.0}}, 0.2, 3600, "2.0"},
        {"equal levels", {{kMidday, 2.0}, {kMidday + 3600, 2.0}}, 0.2, 3600, "2.0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        model->postSelected(1);
        marks(c.marks);
        EXPECT_NEAR(drawer->m_stepY, c.step, 1e-9);
        EXPECT_NEAR(drawer->m_maxX - drawer->m_minX, c.spanS, 1e-9);
        EXPECT_EQ(controller->dataUpdate(), c.current);
        EXPECT_EQ(drawer->m_labelsY.size(), 6);
    }
    // The drawer still holds the last case, equal levels of 2.0, when the model is emptied
    // directly.
    EXPECT_EQ(drawer->m_labelsY.first(), "2.0");
    model->setMarks({});
    EXPECT_EQ(drawer->m_labelsY, QStringList({"0.0", "2.0", "4.0", "6.0", "8.0", "10.0"}));
    EXPECT_EQ(drawer->m_maxX, double(kMidday));
    EXPECT_EQ(controller->rulerMoved(500), "N/D");
}

// The 1000 pixels cover 7200 seconds, so x = 250 is 1800 seconds, midway between the first two
// marks, and the tie goes to the later one. At 249 the first is nearer; at 600, which is 4320
// seconds, the second is. The last mark has no level and reads "N/D".
TEST_F(DiagramTest, TheRulerTakesTheNearerMark)
{
    marks({{kMidday, 1.0}, {kMidday + 3600, 2.0}, {kMidday + 7200, kNaN}});
    const struct
    {
        double x;
        QString level;
    } cases[] = {
        {0, "1.0"}, {249, "1.0"}, {250, "2.0"}, {251, "2.0"}, {600, "2.0"}, {1000, "N/D"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.x);
        EXPECT_EQ(controller->rulerMoved(c.x), c.level);
    }
    // A width of zero leaves no way to turn a position into a time.
    drawer->setWidth(0);
    EXPECT_EQ(controller->rulerMoved(100), "N/D") << "before layout";
    EXPECT_TRUE(std::isnan(heights()[2])) << "a gap";
}

// A page's items made by a Loader or Repeater may sit in the visual tree only.
TEST(WaterpostControllerLookup, FindsTheItemInTheVisualTree)
{
    testsupport::ScopedZone zone{"UTC0"};
    HostEnv env;
    sim::registerEngineQmlTypes();
    env.initializeCore();
    auto* gui = qobject_cast<Gui*>(env.app->GetGui());
    ASSERT_NE(gui, nullptr);
    auto* controller = gui->viewModel<WaterpostController>("WaterpostsController");
    ASSERT_NE(controller, nullptr);
    const auto roots = env.app->getEngine()->rootObjects();
    ASSERT_FALSE(roots.isEmpty());
    auto* window = qobject_cast<QQuickWindow*>(roots.first());
    // The root may be a window, whose items hang below its content item, or an item itself.
    QQuickItem* top = window ? window->contentItem() : qobject_cast<QQuickItem*>(roots.first());
    ASSERT_NE(top, nullptr);
    auto holder = std::make_unique<QQuickItem>();
    holder->setParentItem(top);
    auto drawer = std::make_unique<ProbeDrawer>();
    drawer->setObjectName("waterpostChart");
    // Only the visual parent is set, not the `QObject` parent, so a search through object children
    // would miss the drawer. The smart pointers keep ownership.
    drawer->setParentItem(holder.get());
    EXPECT_EQ(controller->getView(), drawer.get());
    // Deletes the drawer while the controller has already found it once, so a remembered plain
    // pointer would dangle here.
    drawer.reset();
    EXPECT_EQ(controller->getView(), nullptr) << "a page that went is looked up again";
}

// No core is started and the controller is built directly on the model. The marks arrive, but with
// no item to draw on, the current level and the start time keep their initial values, although the
// only mark has time 100.
TEST(WaterpostControllerAlone, WithoutTheItemOnlyTheMarksAreCopied)
{
    HostEnv env;
    WaterpostsModel model;
    WaterpostController controller(&model);
    model.setPosts(threePosts());
    model.postSelected(1);
    model.setWaterMarks(marksFor(L"p2", {{100, 3.0}}));
    EXPECT_EQ(controller.getView(), nullptr);
    EXPECT_EQ(controller.dataUpdate(), "0.0") << "the initial value";
    EXPECT_EQ(controller.rulerMoved(10), "N/D");
    EXPECT_EQ(controller.startTime(), 0);
}

}  // namespace

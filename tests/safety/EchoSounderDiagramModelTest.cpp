// The echo-sounder depth model: samples and their depths, the diagram's view, the reference lines,
// the settings it follows and the five depth alerts.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QSignalSpy>

#include <cmath>

#include "FakeAlertsManager.h"
#include "common/ViewModelFixture.h"
#include "common/TestSupport.h"
#include "core/diagram/ChartDrawer.h"
#include "plugin/Gui.h"
#include "sensors/SensorsListModel.h"
#include "korvel/bam/IAlertsManager.h"
#include "safety/EchoSounderDiagramModel.h"
#include "settings/ChartSettings.h"
#include "settings/EchoSettings.h"
#include "settings/Settings.h"
#include "settings/VesselSettings.h"

// Checks how a depth model turns echo-sounder samples into depths, diagram points, reference lines
// and alerts. The tests set the offsets and the chosen sentence first, then add DBT or DPT
// samples, which the model times by a clock that stands still until a test moves it. Depths and
// view geometry are read back from the model, and the signals it sends are counted or put in
// order. The alert tests add limits through the settings and read a fake alerts manager's journal,
// from a position marked just before a sample, to see what that sample alone caused.
ECS_STARTS_THREADS;

namespace {

using namespace korvel::ecs::gui;
using namespace korvel::sensors;
using korvel::ecs::settings::ChartSettings;
using korvel::ecs::settings::EchoSettings;
using korvel::ecs::settings::VesselSettings;
using Model = EchoSounderDiagramModel;
using viewmodels_test::HostEnv;

using testsupport::kNaN;
constexpr qint64 kStart = 1765533600000;  // a whole minute

struct EchoTest : ::testing::Test
{
    // Members are destroyed in reverse order, so the model goes first, while the host environment
    // and the time its clock lambda reads still exist. Keep the model declared last.
    HostEnv env;
    qint64 now = kStart;
    std::unique_ptr<Model> model;

    void SetUp() override
    {
        env.sensorManager->setConfigs({testsupport::sensor("ES1", SensorType::Echo)});
        env.initializeCore();
        model = std::make_unique<Model>();
        // The lambda reads the member at every call, so a test advances the model's time just by
        // changing now. A model built afresh inside a test needs its clock set again.
        model->setClock([this] { return now; });
        // Drops whatever the set-up itself logged, so that the check in TearDown judges the test
        // body alone.
        testsupport::takeQtWarnings();
    }
    void TearDown() override { EXPECT_TRUE(testsupport::takeQtWarnings().isEmpty()); }

    EchoSettings* echo() { return env.app->GetSettings()->echoSettings(); }
    VesselSettings* vessel() { return env.app->GetSettings()->vesselSettings(); }
    ChartSettings* chart() { return env.app->GetSettings()->chartSettings(); }
    // Sentence 0 takes the depth from DPT samples and 1 from DBT samples. The transducer lies ze +
    // zo below the waterline, and the keel lies the magnitude of zk below the transducer.
    void offsets(double ze, double zk, double zo, int sentence)
    {
        model->setZe(ze);
        model->setZk(zk);
        model->setZo(zo);
        model->setCalculateSentence(sentence);
    }
};

TEST_F(EchoTest, StartsEmptyAndSettersTellOnlyRealChanges)
{
    EXPECT_DOUBLE_EQ(model->controlLineDepth(), -9000.0);
    EXPECT_TRUE(std::isnan(model->ze()) && std::isnan(model->zk()) && std::isnan(model->zo()));
    EXPECT_TRUE(std::isnan(model->currentDepth()) && std::isnan(model->temperature()));
    EXPECT_TRUE(std::isnan(model->getDepthFromVibrator()));
    EXPECT_EQ(model->calculateSentence(), 0);
    EXPECT_EQ(model->depthType(), 0);
    EXPECT_FALSE(model->isActiveEcho());

    // From its initial NaN, ze changes to 1.0 and later to 0.0, while the step of 1e-14 in between
    // is ignored: two signals from three calls.
    QSignalSpy ze(model.get(), &Model::zeChanged);
    QSignalSpy zt(model.get(), &Model::ztChanged);
    QSignalSpy temperature(model.get(), &Model::temperatureChanged);
    model->setZe(1.0);
    model->setZe(1.0 + 1e-14);  // fuzzy equal
    model->setZe(0.0);
    model->setZt(2.0);
    model->setZt(2.0);
    // The temperature is NaN from the start, so both calls put NaN over NaN, and each still
    // signals.
    model->setTemperature(kNaN);
    model->setTemperature(kNaN);  // a NaN always counts as a change
    EXPECT_EQ(ze.count(), 2);
    EXPECT_EQ(zt.count(), 1);
    EXPECT_EQ(temperature.count(), 2);
}

TEST_F(EchoTest, SamplesGiveDepthsInEachReference)
{
    struct Case
    {
        const char* what;
        int sentence;
        int depthType;
        double zk;
        std::function<void(Model&)> sample;
        double current;
        double fromSensor;
    };
    // Ten feet are 10 × 0.3048 = 3.048 m and two fathoms 2 × 1.8288 = 3.6576 m. Below the keel the
    // magnitude of zk comes off, so 5.0 gives 3.8 with zk at 1.2 or -1.2. Below the waterline 6.0
    // gains ze 1.0 and zo 0.5. With DPT selected, a later DBT of 9.0 leaves both depths at 6.0.
    // Depth type 7 is no known reference: the current depth becomes NaN, while the sensor's own
    // depth is still reported.
    const Case cases[] = {
        {"DBT feet", 1, 1, 0.0, [](Model& m) { m.addDbtPoint(kNaN, 10, kNaN); }, 3.048, 3.048},
        {"DBT fathoms", 1, 1, 0.0, [](Model& m) { m.addDbtPoint(kNaN, kNaN, 2); }, 3.6576, 3.6576},
        {"DBT below keel", 1, 2, 1.2, [](Model& m) { m.addDbtPoint(5.0, kNaN, kNaN); }, 3.8, 5.0},
        {"keel below a negative zk", 1, 2, -1.2, [](Model& m) { m.addDbtPoint(5.0, kNaN, kNaN); }, 3.8, 5.0},
        {"DPT below waterline", 0, 0, 0.4, [](Model& m) { m.addDptPoint(6.0, 1.0, 50); }, 1.0 + 6.0 + 0.5, 6.0},
        {"DPT beside a DBT", 0, 1, 0.4,
         [](Model& m) {
             m.addDptPoint(6.0, 1.0, 50);
             m.addDbtPoint(9.0, kNaN, kNaN);
         },
         6.0, 6.0},
        {"another reference keeps the depth", 0, 7, 0.4, [](Model& m) { m.addDptPoint(6.0, 1.0, 50); }, kNaN, 6.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new model for each case keeps the samples and depths of one case out of the next.
        model = std::make_unique<Model>();
        model->setClock([this] { return now; });
        offsets(1.0, c.zk, 0.5, c.sentence);
        model->setDepthType(c.depthType);
        // Created after the offsets and the depth type are set, so it records only what the sample
        // sends. The check below reads the last signal and therefore needs the sample to send at
        // least one.
        QSignalSpy raw(model.get(), &Model::depthFromSensorChanged);
        c.sample(*model);
        EXPECT_NEAR(raw.constLast().at(0).toDouble(), c.fromSensor, 1e-9);
        // A NaN is not near anything, itself included, so EXPECT_NEAR would fail on it and the
        // expected NaN needs its own branch.
        if (std::isnan(c.current))
            EXPECT_TRUE(std::isnan(model->currentDepth()));
        else
            EXPECT_NEAR(model->currentDepth(), c.current, 1e-9);
    }

    // The model here is the one the last case left. It holds a DPT sample but no DBT sample, which
    // is why exactly one DBT sample is counted. The echo data still carries the 6.0, 1.0 and 50 of
    // that DPT sample, untouched by the empty DBT one.
    model->addDbtPoint(kNaN, kNaN, kNaN);  // nothing usable: a NaN sample all the same
    ASSERT_EQ(model->dbtSamples().size(), 1u);
    EXPECT_TRUE(std::isnan(model->dbtSamples().back().belowKeel));
    const QVariantList data = model->getEchoData();
    ASSERT_EQ(data.size(), 8);
    EXPECT_DOUBLE_EQ(data[1].toDouble(), 6.0);
    EXPECT_DOUBLE_EQ(data[2].toDouble(), 1.0);
    EXPECT_DOUBLE_EQ(data[3].toDouble(), 50.0);
}

TEST_F(EchoTest, LinesByReference)
{
    vessel()->setSetting(VesselSettings::VESSEL_CLEARENCE, 0.6);
    chart()->setSetting(ChartSettings::SAFETY_CONTOUR, 10.0);
    offsets(1.0, -0.4, 0.5, 0);
    model->setControlDepth(4.0);
    struct Case
    {
        int depthType;
        double control, contour, clearance;
    };
    // The transducer is 1.0 + 0.5 = 1.5 m below the waterline and the keel another 0.4 m down, the
    // sign of zk being ignored. The contour is given from the waterline: 10.0, then 10.0 - 1.5 =
    // 8.5, then 8.5 - 0.4 = 8.1. The clearance is given from the keel, so it grows the other way:
    // 0.6, then 0.6 + 0.4 = 1.0, then 1.0 + 1.5 = 2.5. The control depth is used as it stands in
    // each known reference, and reference 3 turns all three lines into NaN.
    const Case cases[] = {
        {0, 4.0, 10.0, 2.5},
        {1, 4.0, 8.5, 1.0},
        {2, 4.0, 8.1, 0.6},
        {3, kNaN, kNaN, kNaN},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.depthType);
        model->setDepthType(c.depthType);
        model->calcControlDepths();
        const double got[] = {model->controlLineDepth(), model->safetyContourLineDepth(), model->clearenceLineDepth()};
        const double want[] = {c.control, c.contour, c.clearance};
        for (int i = 0; i < 3; ++i) {
            if (std::isnan(want[i]))
                EXPECT_TRUE(std::isnan(got[i])) << i;
            else
                EXPECT_NEAR(got[i], want[i], 1e-9) << i;
        }
    }
    EXPECT_TRUE(env.logged("depthType from echo: 3", 2));
}

TEST_F(EchoTest, HistoryKeepsFifteenMinutesNewestFirst)
{
    offsets(0.0, 0.0, 0.0, 0);
    // The fourth argument, 20, is the depth at which the scale ends; it decides which samples
    // become points. The last, 5, is the horizontal distance given to one second.
    model->getInitData(900, 300, 30, 20, 5);
    model->addDptPoint(5.0, 0, 0);
    now += 1000;
    model->addDptPoint(25.0, 0, 0);  // deeper than the scale
    now += 1000;
    model->addDptPoint(kNaN, 0, 0);
    // Three samples give two points, as the 25 m one lies beyond the 20 m scale and is left out.
    // Depths are negated so that deeper points lie lower, and x is the sample's time in seconds
    // times the multiplier.
    auto points = model->getPointsLists();
    ASSERT_EQ(points.size(), 1u);
    ASSERT_EQ(points[0].size(), 2u);
    EXPECT_TRUE(std::isnan(points[0][0].y())) << "a NaN stays, as a gap";
    EXPECT_DOUBLE_EQ(points[0][1].y(), -5.0);
    EXPECT_DOUBLE_EQ(points[0][1].x(), double(kStart) * 5 / 1000);
    EXPECT_TRUE(points[0][1].connected());
    EXPECT_EQ(points[0][1].pointColor().alpha(), 0);
    EXPECT_EQ(points[0][1].lineColor(), QColor(Qt::black));

    // The first sample is now one millisecond over the limit, while the other two, one and two
    // seconds younger, are still inside it. The next append therefore leaves 25.0, NaN and 4.0:
    // three samples, of which the 25 m one again gives no point.
    now = kStart + Model::kHistoryMs + 1;
    EXPECT_EQ(model->getPointsLists()[0].size(), 2u) << "only an append prunes";
    model->addDptPoint(4.0, 0, 0);
    EXPECT_EQ(model->dptSamples().size(), 3u) << "the 15-minute-old sample went";
    points = model->getPointsLists();
    ASSERT_EQ(points[0].size(), 2u);
    EXPECT_DOUBLE_EQ(points[0][0].y(), -4.0);
    EXPECT_TRUE(std::isnan(points[0][1].y()));
}

TEST_F(EchoTest, ViewGeometryAxesAndLabels)
{
    // Collects the four signals in order of arrival, with an exclamation mark when the argument is
    // true, so one comparison covers both the sequence and the flags.
    std::vector<std::string> order;
    QObject::connect(model.get(), &IChartModel::intervalsChanged, [&](bool r) { order.push_back(r ? "I!" : "I"); });
    QObject::connect(model.get(), &IChartModel::paramsChanged, [&](bool r) { order.push_back(r ? "P!" : "P"); });
    QObject::connect(model.get(), &IChartModel::axesChanged, [&](bool r) { order.push_back(r ? "A!" : "A"); });
    QObject::connect(model.get(), &IChartModel::dataChanged, [&](bool r) { order.push_back(r ? "D!" : "D"); });

    // A view no taller than its bottom indent, or without width, is refused.
    model->getInitData(900, 30, 30, 20, 5);
    model->getInitData(0, 300, 30, 20, 5);
    EXPECT_TRUE(order.empty());
    EXPECT_TRUE(env.logged("echo diagram view refused", 3));

    // 900 seconds at 5 units each make 4500 units. The height of 330 used next leaves 300 above
    // the indent of 30, and those 300 are what the depth scale is spread over.
    const double width = 900.0 * 5;
    model->getInitData(width, 330, 30, 20, 5);
    EXPECT_EQ(order, (std::vector<std::string>{"I", "P", "A", "D!"}));
    order.clear();
    model->onHeightChanged(20);  // refused: below the indent
    model->onMultiplierChanged(0);
    EXPECT_TRUE(order.empty());
    model->onContentXChanged(int(width));
    EXPECT_EQ(order, (std::vector<std::string>{"I", "A!"}));

    double first = 0, second = 0;
    // The indent is 30 / 300 = 0.1 of the scale. The horizontal axis sits a third of the way into
    // it, at -20 × (1 + 0.1 / 3), about -20.67, whereas the lower end of the Y interval includes
    // all of it: -20 × 1.1 = -22.
    model->getAxesPosition(first, second);
    EXPECT_DOUBLE_EQ(first, -20.0 * (30.0 / 300.0 / 3 + 1));
    EXPECT_DOUBLE_EQ(second, double(now) * 5 / 1000) << "at the right edge: now";
    model->onContentXChanged(int(width / 2));
    model->getAxesPosition(first, second);
    EXPECT_DOUBLE_EQ(second, double(now - 450000) * 5 / 1000) << "half way back: 450 s earlier";

    double minimum = 0, maximum = 0;
    model->getIntervalY(minimum, maximum);
    EXPECT_DOUBLE_EQ(maximum, 0);
    EXPECT_DOUBLE_EQ(minimum, -20.0 * (30.0 / 300.0 + 1));
    EXPECT_EQ(model->getLabelsY(), QStringList({"20 m", "16 m", "12 m", "8 m", "4 m"}));
    model->getIntervalX(minimum, maximum);
    EXPECT_DOUBLE_EQ(maximum - minimum, 900.0 * 5);
    EXPECT_EQ(model->getLabelsX().size(), 15);
    EXPECT_EQ(model->getLabelsX().last(), QDateTime::fromMSecsSinceEpoch(now).toString("hh:mm:ss"));
    double step = 0, start = 0;
    bool on = false;
    // A step is one minute, 60 × 5 = 300 units, and the first line lies one step past the current
    // time, which is itself a whole minute.
    model->getGradationX(step, start, on);
    EXPECT_DOUBLE_EQ(step, 300);
    EXPECT_DOUBLE_EQ(start, double(now / 1000 + 60) * 5);
    EXPECT_TRUE(on);

    order.clear();
    model->onMultiplierChanged(10);
    EXPECT_EQ(order, (std::vector<std::string>{"P", "A!"}));
    // At a multiplier of 10 the same 900 seconds take 9000 units, so twice the old width is again
    // the right edge and stands for the current time.
    model->onContentXChanged(int(width * 2));
    model->getAxesPosition(first, second);
    EXPECT_DOUBLE_EQ(second, double(now) * 10 / 1000) << "the content width followed the multiplier";
}

TEST_F(EchoTest, FollowsTheSettings)
{
    echo()->setSetting(EchoSettings::CURRENT_ECHOSOUNDER, "ES1");
    echo()->modifyParameters("ES1", {{"ze", 1.5}, {"zk", 0.7}, {"zt", 0.1}, {"sentIndex", 1.0}});
    echo()->setSetting(EchoSettings::ALARMS_DEPTH_CLEARENCE, true);
    echo()->setSetting(EchoSettings::ALARMS_DEPTH_CONTROL_DEPTH, 12.0);
    // The test never sets zo: the model takes it as the current draught less the designed one, 6.0
    // - 5.5 = 0.5. When the current draught changes to 7.0 further down, it becomes 1.5 without
    // another initialize().
    vessel()->setSetting(VesselSettings::VESSEL_DRAUGHT_CURRENT, 6.0);
    vessel()->setSetting(VesselSettings::VESSEL_DRAUGHT_DESIGNED_WATERLINE, 5.5);
    chart()->setSetting(ChartSettings::SAFETY_CONTOUR, 10.0);
    model->initialize();
    EXPECT_DOUBLE_EQ(model->ze(), 1.5);
    EXPECT_DOUBLE_EQ(model->zt(), 0.1);
    EXPECT_EQ(model->calculateSentence(), 1);
    EXPECT_DOUBLE_EQ(model->zo(), 0.5);
    EXPECT_TRUE(model->clearenceEnabled());
    EXPECT_DOUBLE_EQ(model->controlLineDepth(), 12.0);

    echo()->modifyParameters("ES1", {{"ze", 2.0}, {"zk", 0.7}, {"sentIndex", 0.0}});
    EXPECT_DOUBLE_EQ(model->ze(), 2.0);
    EXPECT_EQ(model->calculateSentence(), 0);
    vessel()->setSetting(VesselSettings::VESSEL_DRAUGHT_CURRENT, 7.0);
    EXPECT_DOUBLE_EQ(model->zo(), 1.5);
    chart()->setSetting(ChartSettings::SAFETY_CONTOUR, 15.0);
    EXPECT_DOUBLE_EQ(model->safetyContourLineDepth(), 15.0);
    echo()->setSetting(EchoSettings::ALARMS_DEPTH_CONTROL_DEPTH, 8.0);
    EXPECT_DOUBLE_EQ(model->controlLineDepth(), 8.0);

    // The approach depth is read by the alerts alone.
    std::vector<std::unique_ptr<QSignalSpy>> spies;
    // Spies on the notify signal of each property that the model's class declares itself;
    // propertyOffset() skips the inherited ones. The "2" is the prefix Qt's SIGNAL macro puts
    // before a signature, and QSignalSpy expects it in its string form.
    const QMetaObject* meta = model->metaObject();
    for (int i = meta->propertyOffset(); i < meta->propertyCount(); ++i)
        spies.push_back(std::make_unique<QSignalSpy>(
            model.get(), QByteArray("2" + meta->property(i).notifySignal().methodSignature()).constData()));
    echo()->setSetting(EchoSettings::ALARMS_DEPTH_CLEARENCE_APPROACH_DEPTH, 3.0);
    for (const auto& spy : spies)
        EXPECT_EQ(spy->count(), 0) << spy->signal().toStdString();
}

// The five depth alerts, evaluated at every sample with the settings as they are then.
struct EchoAlertsTest : EchoTest
{
    void SetUp() override
    {
        EchoTest::SetUp();
        // The sensors list gives the echo sounder's name.
        static_cast<korvel::ecs::gui::Gui*>(env.app->GetGui())->sensorsListModel()->initialize();
        echo()->setSetting(EchoSettings::CURRENT_ECHOSOUNDER, "ES1");
        for (auto key :
             {EchoSettings::ALARMS_DEPTH_CLEARENCE, EchoSettings::ALARMS_DEPTH_CLEARENCE_APPROACH,
              EchoSettings::ALARMS_DEPTH_SAFETY_DEPTH, EchoSettings::ALARMS_DEPTH_INTERSECTION_CONTROL_DEPTH})
            echo()->setSetting(key, true);
        // The approach depth is a margin on top of the clearance, so the warning starts at 1.0 +
        // 0.5 = 1.5 m, the alarm at 1.0 m and the contour alert at 3.0 m. With all offsets zero,
        // one DBT value can be held against every limit directly.
        echo()->setSetting(EchoSettings::ALARMS_DEPTH_CLEARENCE_APPROACH_DEPTH, 0.5);
        echo()->setSetting(EchoSettings::ALARMS_DEPTH_CONTROL_DEPTH, 2.0);
        vessel()->setSetting(VesselSettings::VESSEL_CLEARENCE, 1.0);
        chart()->setSetting(ChartSettings::SAFETY_CONTOUR, 3.0);
        offsets(0.0, 0.0, 0.0, 1);
    }
    // The last raise, rectify or terminate of the title since `from`; "" for none.
    std::string last(const std::string& title, size_t from = 0) const
    {
        // Later entries overwrite earlier ones. createKey entries are passed over, so a title for
        // which nothing else was called still gives the empty string.
        std::string op;
        const auto journal = env.alerts->journal();
        for (size_t i = from; i < journal.size(); ++i)
            if (journal[i].title == title && journal[i].op != "createKey")
                op = journal[i].op;
        return op;
    }
    size_t mark() const { return env.alerts->journal().size(); }
};

TEST_F(EchoAlertsTest, ClearanceContourAndControlDepth)
{
    struct Case
    {
        const char* what;
        double keel;  // DBT depth with zk 0: below the keel, the transducer and the waterline
        const char* minimal;
        const char* approach;
        const char* contour;
    };
    // In order: each alert holds until the depth is back beyond its limit by 0.5 m.
    const Case cases[] = {
        {"beyond the approach, short of the contour", 3.6, "rectify", "rectify", "rectify"},
        {"within the approach", 1.3, "rectify", "raise", "raise"},
        {"at the clearance: the alarm takes over", 1.0, "raise", "terminate", "raise"},
        {"back within the hysteresis", 1.4, "raise", "terminate", "raise"},
        {"beyond its hysteresis and the approach", 1.6, "rectify", "rectify", "raise"},
        {"within the contour's hysteresis", 3.4, "rectify", "rectify", "raise"},
        {"deep", 10.0, "rectify", "rectify", "rectify"},
        {"no depth", kNaN, "rectify", "rectify", "rectify"},
    };
    // One model runs through all the cases, so each depends on those before it. The clearance
    // alarm ends above 1.0 + 0.5 = 1.5 and the contour alert above 3.0 + 0.5 = 3.5: 1.4 and 3.4
    // hold them, 1.6 and 10.0 end them. The approach warning is terminated while the alarm stands.
    // At 1.6 it is therefore not active, its own hysteresis does not count, and being beyond 1.5
    // is enough for a rectify.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The model repeats its call at every sample, even for an alert that already stands, so a
        // mark taken anew for each case still finds a raise.
        const size_t from = mark();
        model->addDbtPoint(c.keel, kNaN, kNaN);
        EXPECT_EQ(last("EchoSounder_Minimal_clearance", from), c.minimal);
        EXPECT_EQ(last("EchoSounder_Danger_clearance", from), c.approach);
        EXPECT_EQ(last("EchoSounder_Safety_depth", from), c.contour);
    }
    const auto alarm = env.alerts->alert("EchoSounder_Minimal_clearance", 3024);
    ASSERT_TRUE(alarm);
    EXPECT_EQ(alarm->priority(), korvel::bam::Alarm);
    const auto journal = env.alerts->journal();
    const auto warning = std::find_if(journal.begin(), journal.end(), [](const auto& call) {
        return call.op == "raise" && call.title == "EchoSounder_Danger_clearance";
    });
    ASSERT_NE(warning, journal.end());
    EXPECT_EQ(warning->priority, korvel::bam::Warning);
    const auto raise = std::find_if(journal.begin(), journal.end(), [](const auto& call) {
        return call.op == "raise" && call.title == "EchoSounder_Minimal_clearance";
    });
    ASSERT_NE(raise, journal.end());
    EXPECT_EQ(raise->shortText, L"Min clearance");
    // The name in the text comes from the sensors list, which is why the fixture initializes that
    // list before any sample.
    EXPECT_EQ(raise->description, L"name-ES1 minimal under keel clearance");
    EXPECT_EQ(raise->category, 0);

    // The control depth compares with the depth before this sample.
    model->addDbtPoint(1.9, kNaN, kNaN);
    // The mark comes after the 1.9 sample because that one is judged by the depth before it. The
    // first 8.0 is then judged by 1.9 and raises, and the second by the first 8.0 and rectifies.
    size_t from = mark();
    model->addDbtPoint(8.0, kNaN, kNaN);
    EXPECT_EQ(last("EchoSounder_Control_depth", from), "raise") << "the previous depth 1.9 was above 2.0";
    from = mark();
    model->addDbtPoint(8.0, kNaN, kNaN);
    EXPECT_EQ(last("EchoSounder_Control_depth", from), "rectify");
    // The clearance's limit with the default approach margin of 0: one alert, the alarm.
    echo()->setSetting(EchoSettings::ALARMS_DEPTH_CLEARENCE_APPROACH_DEPTH, 0.0);
    from = mark();
    model->addDbtPoint(1.0, kNaN, kNaN);
    EXPECT_EQ(last("EchoSounder_Minimal_clearance", from), "raise");
    EXPECT_EQ(env.alerts->count("raise", 3025, from), 0u) << "no warning beside the alarm";

    // A rule switched off ends its alert at the next sample.
    echo()->setSetting(EchoSettings::ALARMS_DEPTH_CLEARENCE, false);
    from = mark();
    // A depth of 0.5 m is under the clearance of 1.0, so the terminate can come only from the
    // switch and not from the depth.
    model->addDbtPoint(0.5, kNaN, kNaN);
    EXPECT_EQ(last("EchoSounder_Minimal_clearance", from), "terminate");
}

TEST_F(EchoAlertsTest, AReadingWobblingAboutTheLimitKeepsOneAlarm)
{
    // The defaults: approach warning on at a margin of 0, as the clearance alarm.
    echo()->setSetting(EchoSettings::ALARMS_DEPTH_CLEARENCE_APPROACH_DEPTH, 0.0);
    vessel()->setSetting(VesselSettings::VESSEL_CLEARENCE, 23.0);
    echo()->setSetting(EchoSettings::ALARMS_DEPTH_SAFETY_DEPTH, false);
    echo()->setSetting(EchoSettings::ALARMS_DEPTH_INTERSECTION_CONTROL_DEPTH, false);
    std::vector<std::string> lines;
    env.alerts->addObserver([&](const sim::FakeAlertsManager::Change& change) {
        if (const std::string line = sim::alertChangeLine(change); !line.empty())
            lines.push_back(line);
    });
    model->addDbtPoint(30.0, kNaN, kNaN);
    // Even steps give 22.9, below the limit of 23; odd ones give 23.1, which is above it but
    // inside the hysteresis. The first sample raises the alarm and the other 44 must change
    // nothing. Acknowledging at step 10 shows that an acknowledged alarm is not raised afresh
    // either.
    for (int i = 0; i < 45; ++i) {
        if (i == 10)
            env.alerts->acknowledge(env.alerts->alert("EchoSounder_Minimal_clearance", 3024)->key());
        model->addDbtPoint(i % 2 ? 23.1 : 22.9, kNaN, kNaN);
    }
    EXPECT_EQ(lines, (std::vector<std::string>{"alert raised 3024 \"EchoSounder_Minimal_clearance\" alarm",
                                               "alert acknowledged 3024 \"EchoSounder_Minimal_clearance\" alarm"}));
    // Deeper by more than 0.575 m (2.5 % of 23 m) it is over.
    model->addDbtPoint(23.5, kNaN, kNaN);
    EXPECT_EQ(lines.size(), 2u) << "23.5 m is within the hysteresis";
    model->addDbtPoint(23.6, kNaN, kNaN);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines.back(), "alert removed 3024 \"EchoSounder_Minimal_clearance\" alarm");
    // 2.5 % of 1.0 is only 0.025, so the floor of 0.5 applies; 2.5 % of 40 is 1.0, which is above
    // the floor.
    EXPECT_DOUBLE_EQ(Model::hysteresis(1.0), 0.5);
    EXPECT_DOUBLE_EQ(Model::hysteresis(40.0), 1.0);
}

TEST_F(EchoAlertsTest, OffsetDifferenceOnDptSamples)
{
    struct Case
    {
        const char* what;
        double ze, zk, offset;
        const char* op;
    };
    // A positive offset is compared with ze, a negative one with minus the magnitude of zk, so
    // -0.8 agrees with zk at 0.8 and at -0.8. A difference of 0.4 mm passes and one of 10 mm
    // raises. An unknown offset counts as a difference.
    const Case cases[] = {
        {"the same to the millimetre", 1.2004, 0.0, 1.2, "rectify"},
        {"a centimetre apart", 1.21, 0.0, 1.2, "raise"},
        {"keel offset", 0.0, 0.8, -0.8, "rectify"},
        {"keel offset with a negative zk", 0.0, -0.8, -0.8, "rectify"},
        {"none sent, none configured", 0.0, 0.0, 0.0, "rectify"},
        {"none sent but a transducer depth", 0.5, 0.0, 0.0, "raise"},
        {"offset unknown", 0.5, 0.0, kNaN, "raise"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        offsets(c.ze, c.zk, 0.0, 0);
        const size_t from = mark();
        model->addDptPoint(20.0, c.offset, 50);  // a DPT sample evaluates as well
        EXPECT_EQ(last("EchoSounder_Different_depth", from), c.op);
        EXPECT_EQ(last("EchoSounder_Minimal_clearance", from), "rectify");
    }
    // Only DPT samples carry an offset to compare, so with DBT selected the alert is terminated
    // rather than rectified.
    model->setCalculateSentence(1);
    const size_t from = mark();
    model->addDbtPoint(20.0, kNaN, kNaN);
    EXPECT_EQ(last("EchoSounder_Different_depth", from), "terminate") << "DBT selected";
}

TEST_F(EchoAlertsTest, WithoutAnEchoSounderConfigurationNothingChanges)
{
    env.sensorManager->setConfigs({testsupport::sensor("G1", SensorType::Position)});
    const size_t from = mark();
    // 0.1 m is below every limit the fixture sets, so an unchanged journal shows that the rules
    // were not evaluated at all.
    model->addDbtPoint(0.1, kNaN, kNaN);
    model->addDptPoint(0.1, 0, 0);
    EXPECT_EQ(mark(), from);

    struct Case
    {
        const char* what;
        SensorType changed;
        std::vector<SensorConfig> configs;
        bool terminated;
    };
    const Case cases[] = {
        {"no echo sounder left", SensorType::Echo, {testsupport::sensor("G1", SensorType::Position)}, true},
        {"only a disabled one", SensorType::Echo, {testsupport::sensor("E2", SensorType::Echo, true, false)}, true},
        {"another still enabled", SensorType::Echo, {testsupport::sensor("E2", SensorType::Echo)}, false},
        {"another sensor type", SensorType::Position, {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        env.sensorManager->setConfigs(c.configs);
        const size_t at = mark();
        // All five titles are terminated although none was raised in this test. The last case has
        // no sensors left and still changes nothing, because the deleted sensor was not an echo
        // sounder.
        model->onSensorDeleted(c.changed);
        for (const char* title :
             {"EchoSounder_Minimal_clearance", "EchoSounder_Danger_clearance", "EchoSounder_Safety_depth",
              "EchoSounder_Control_depth", "EchoSounder_Different_depth"})
            EXPECT_EQ(last(title, at), c.terminated ? "terminate" : "") << title;
    }
}

TEST_F(EchoTest, DrawsInTheDiagramItemWithoutWarnings)
{
    offsets(0.0, 0.0, 0.0, 0);
    // Depths of 3 to 12 m, a second apart, all fit the 20 m scale set below, so each sample has a
    // place in the diagram.
    for (int i = 0; i < 10; ++i) {
        model->addDptPoint(3.0 + i, 0, 0);
        now += 1000;
    }
    ChartDrawer drawer;
    drawer.setSize(QSizeF(400, 200));
    drawer.setModel(model.get());
    model->getInitData(900 * 5, 200, 20, 20, 5);
    QImage image(400, 200, QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    // The item paints straight into an image, so no window is needed. The result is judged by Qt's
    // warnings, not by the pixels.
    drawer.paint(&painter);
    painter.end();
    EXPECT_TRUE(testsupport::takeQtWarnings().isEmpty());
}

}  // namespace

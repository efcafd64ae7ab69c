// The chart window's scene survey: the status indicators, the navigation widget and the ENC
// records of the cells under own ship, over the shipped chart cells.
#include <gtest/gtest.h>

#include <QDateTime>
#include <QSignalSpy>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QTimeZone>

#include "ChartFixture.h"
#include "FakeLogBook.h"
#include "Gate.h"
#include "common/TestSupport.h"
#include "core/utils/HandOver.h"
#include "gui/GuiBase.h"
#include "plugin/Gui.h"
#include "sdk/ICellsInfo.h"
#include "shell/MessagesModel.h"
#include "shell/SystemStatusModel.h"
#include "widgets/NavigationWidgetModel.h"

ECS_STARTS_THREADS;

using charttest::ChartEnv;
using korvel::ecs::gui::Gui;
using korvel::ecs::gui::NavigationWidgetModel;
using korvel::ecs::gui::SystemStatusModel;

namespace {

const QGeoCoordinate kApproach(54.49, 2.95);  // both cells; the approach cell ZZ5SKV01 is the better
const QGeoCoordinate kGeneralOnly(54.43, 2.80);  // only the general cell ZZ3SKV01
const QGeoCoordinate kOpenSea(50.0, -20.0);  // no chart

// A started window over a private copy of the shipped cells, the survey timer out of the way,
// and a logbook.
struct Survey
{
    ChartEnv env;
    std::shared_ptr<sim::FakeLogBook> logbook = std::make_shared<sim::FakeLogBook>();
    std::shared_ptr<const sim::ChartStore> store = sim::ChartStore::load(sim::ChartStore::defaultRoot());
    sim::SceneFBO* main = nullptr;
    Gui* gui = nullptr;

    Survey()
    {
        env.app->setLogBook(logbook);
        if (!env.load())
            return;
        env.window->setSceneInfoInterval(24 * 3600 * 1000);
        main = env.item("main");
        main->fakeScene()->setChartStore(store);
        env.sdk->fakeSencManager().setChartStore(store);
        env.startUp();
        gui = qobject_cast<Gui*>(env.app->GetGui());
        view(kApproach, 40000);
    }
    bool ready() const { return main && gui && status() && navigation() && store && store->datasets().size() == 1; }

    SystemStatusModel* status() const { return gui ? gui->systemStatusModel() : nullptr; }
    NavigationWidgetModel* navigation() const { return gui ? gui->navigationWidgetModel() : nullptr; }
    bool message(const char* key) const { return gui->messagesModel()->hasPermanentMessage(key); }

    void view(const QGeoCoordinate& centre, double scale)
    {
        main->fakeScene()->setCenter(centre);
        main->fakeScene()->setScale(scale);
    }
    void ship(const QGeoCoordinate& position) { env.sdk->fakeOwnShipManager().fakeOwnShip(0)->setPosition(position); }
    // No survey under way or waiting: one that a move of own ship started has ended, its findings
    // applied.
    bool settle()
    {
        for (int pass = 0; pass < 10; ++pass) {
            if (!korvel::ecs::waitForPool(env.window->sceneInfoPool(), testsupport::scaled(10000)))
                return false;
            QCoreApplication::processEvents();
            if (env.window->sceneInfoPool().activeThreadCount() == 0)
                return true;
        }
        return false;
    }
    // One survey, its findings applied.
    bool collect()
    {
        if (!settle() || !env.window->startSceneInfoCollection() ||
            !korvel::ecs::waitForPool(env.window->sceneInfoPool(), testsupport::scaled(10000)))
            return false;
        QCoreApplication::processEvents();
        return true;
    }
    std::shared_ptr<sim::FakeChartCell> cell(const char* name) const
    {
        for (const auto& c : store->cellsByScale())
            if (c->name == QLatin1String(name))
                return c;
        return nullptr;
    }
    QStringList recorded() const
    {
        QStringList names;
        for (const auto& r : logbook->encRecords())
            names << QString::fromStdString(r.cellName);
        return names;
    }
};

qint64 secondsOf(const char* date)
{
    return QDateTime(QDate::fromString(date, Qt::ISODate), QTime(0, 0), Qt::UTC).toSecsSinceEpoch();
}

}  // namespace

TEST(SceneInfoTest, StatusFollowsTheChartAtTheCentre)
{
    Survey s;
    ASSERT_TRUE(s.ready());
    const struct
    {
        QGeoCoordinate centre;
        double scale;
        bool approachShown;
        const char* encInUse;
        const char* overscale;
        const char* betterScale;
    } cases[] = {
        {kApproach, 12000, true, "ZZ5SKV01", "", ""},  // exactly 1:1 is not overscaled
        {kApproach, 6000, true, "ZZ5SKV01", "2.00", ""},
        {kGeneralOnly, 40000, true, "ZZ3SKV01", "2.25", ""},
        // The approach cell switched off: the general cell is shown where a better one exists.
        {kApproach, 40000, false, "ZZ3SKV01", "2.25", "ZZ5SKV01 1:12000"},
        // Off the chart nothing is overscaled and no better scale beats nothing.
        {kOpenSea, 6000, true, "", "", ""},
    };
    const auto approach = s.cell("ZZ5SKV01");
    ASSERT_TRUE(approach);
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.encInUse) + " " + c.betterScale + " " + c.overscale);
        approach->visible = c.approachShown;
        s.view(c.centre, c.scale);
        ASSERT_TRUE(s.collect());
        EXPECT_EQ(s.status()->encInUse(), c.encInUse);
        EXPECT_EQ(s.message("LookPaperChart"), QString(c.encInUse).isEmpty());
        EXPECT_EQ(s.status()->overScaledInfo(), c.overscale);
        EXPECT_EQ(s.status()->isBetterScaleAvailableInfo(), c.betterScale);
        EXPECT_TRUE(s.status()->isEncUnderOwnshipOfficial());
        EXPECT_EQ(s.status()->sse27EncName(), "");
    }
    // Back on the chart the paper-chart line goes.
    approach->visible = true;
    s.view(kApproach, 40000);
    ASSERT_TRUE(s.collect());
    EXPECT_FALSE(s.message("LookPaperChart"));

    // An unofficial cell with a newer update published than installed.
    approach->attributes.setValue(CA_Official, false);
    approach->publications.push_back({1, 1, QDateTime::currentMSecsSinceEpoch() - 1000});
    ASSERT_TRUE(s.collect());
    EXPECT_FALSE(s.status()->isEncUnderOwnshipOfficial());
    EXPECT_EQ(s.status()->sse27EncName(), "ZZ5SKV01");
    EXPECT_TRUE(s.message("SSE_27"));
    approach->publications.clear();
    ASSERT_TRUE(s.collect());
    EXPECT_FALSE(s.message("SSE_27"));
}

// The survey as the window runs it, on its own timer: over a cell, off the chart, near the pole.
TEST(SceneInfoTest, TheWindowsOwnTimerKeepsTheStatusWithAndWithoutACell)
{
    Survey s;
    ASSERT_TRUE(s.ready());
    s.view(kApproach, 6000);
    s.env.window->setSceneInfoInterval(20);
    const auto shows = [&](const char* enc, const char* overscale) {
        return testsupport::waitFor(
            [&] { return s.status()->encInUse() == enc && s.status()->overScaledInfo() == overscale; }, 20000);
    };
    ASSERT_TRUE(shows("ZZ5SKV01", "2.00"));
    EXPECT_FALSE(s.message("LookPaperChart"));
    EXPECT_FALSE(s.status()->isScreenLatAbove85());

    // No cell under the view: nothing in use, nothing overscaled, no better scale.
    s.view(kOpenSea, 6000);
    ASSERT_TRUE(shows("", ""));
    EXPECT_TRUE(s.message("LookPaperChart"));
    EXPECT_EQ(s.status()->sse27EncName(), "");
    EXPECT_EQ(s.status()->isBetterScaleAvailableInfo(), "");

    // One screen corner beyond 85°.
    s.view(QGeoCoordinate(84.99, 3.0), 40000);
    ASSERT_TRUE(testsupport::waitFor([&] { return s.status()->isScreenLatAbove85(); }, 20000));
    EXPECT_TRUE(s.message("latAbove85"));
    s.view(kApproach, 6000);
    ASSERT_TRUE(testsupport::waitFor([&] { return !s.status()->isScreenLatAbove85(); }, 20000));
    EXPECT_TRUE(shows("ZZ5SKV01", "2.00"));
}

TEST(SceneInfoTest, ScreenBeyond85DegreesOfLatitude)
{
    Survey s;
    ASSERT_TRUE(s.ready());
    // 600 pixels at 1:40 000 reach about 0.03° either side of the centre.
    const struct
    {
        double latitude;
        bool above;
    } cases[] = {{84.95, false},
                 {84.99, true},
                 {-84.99, true},
                 {0.0, false},
                 // Top corners beyond the projection's limit cannot be placed: beyond.
                 {85.03, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.latitude);
        s.view(QGeoCoordinate(c.latitude, 3.0), 40000);
        ASSERT_TRUE(s.collect());
        EXPECT_EQ(s.status()->isScreenLatAbove85(), c.above);
        EXPECT_EQ(s.message("latAbove85"), c.above);
    }
}

TEST(SceneInfoTest, OneEncRecordPerChangeOfTheCellUnderOwnShip)
{
    Survey s;
    ASSERT_TRUE(s.ready());
    // Both ship positions in view.
    s.view(kApproach, 200000);
    for (const QGeoCoordinate& p : {kApproach, kApproach, kGeneralOnly, kApproach}) {
        s.ship(p);
        ASSERT_TRUE(s.collect());
    }
    EXPECT_EQ(s.recorded(), (QStringList{"ZZ5SKV01", "ZZ3SKV01", "ZZ5SKV01"}));

    const LogRecordEnc first = s.logbook->encRecords().front();
    EXPECT_EQ(first.type, LogRecordType::Enc);
    EXPECT_DOUBLE_EQ(first.lat, 54.553933);
    EXPECT_DOUBLE_EQ(first.lon, 3.154694);
    EXPECT_EQ(first.issueDate, secondsOf("2024-03-01"));
    EXPECT_EQ(first.updateDate, secondsOf("2024-03-01"));
    EXPECT_EQ(first.editionNumber, 1u);
    EXPECT_EQ(first.updateNumber, 0u);
    EXPECT_NEAR(first.time, QDateTime::currentMSecsSinceEpoch(), 60000);
    EXPECT_EQ(first.utcOffset, QTimeZone::systemTimeZone().standardTimeOffset(QDateTime::currentDateTime()) / 60);
    EXPECT_TRUE(s.env.logged("ENC record written: ZZ5SKV01", 2));

    // The navigation widget gets the water area and the distance mark the engine gives.
    auto cells = s.main->fakeScene()->getCellsInfo();
    QVariant national = true;
    s.main->fakeScene()->getPortrayalParameter(PP_UseNationalAttributes, national);
    QString area;
    ASSERT_TRUE(cells->getAreaName(national.toBool(), kApproach, area));
    EXPECT_FALSE(area.isEmpty());
    EXPECT_EQ(s.navigation()->areaName(), area);
    DistanceMarkInfo mark;
    ASSERT_TRUE(cells->getDistanceMark(kApproach, mark));
    NavigationWidgetModel expected;
    expected.setDistMark(mark);
    EXPECT_NE(expected.distanceMark(), "N/D");
    EXPECT_EQ(s.navigation()->distanceMark(), expected.distanceMark());

    // Own ship off the shown chart writes nothing.
    s.ship(kOpenSea);
    ASSERT_TRUE(s.collect());
    EXPECT_EQ(s.logbook->encRecords().size(), 3u);
}

// Own ship under way along the waterway, its fixes given to own ship as the sensor intake gives
// them: after each fix the navigation widget's area and distance mark are those of own ship's
// place now, without the survey's timer; off the chart they name nothing.
TEST(SceneInfoTest, OwnShipsAreaAndDistanceMarkFollowEachFix)
{
    Survey s;
    ASSERT_TRUE(s.ready());
    s.view(kApproach, 200000);
    const auto cells = s.main->fakeScene()->getCellsInfo();
    QVariant national = true;
    s.main->fakeScene()->getPortrayalParameter(PP_UseNationalAttributes, national);
    // The texts the widget shows for own ship at `at`, as the engine gives them.
    const auto expected = [&](const QGeoCoordinate& at) {
        NavigationWidgetModel text;
        DistanceMarkInfo mark;
        if (cells->getDistanceMark(at, mark))
            text.setDistMark(mark);
        QString area;
        cells->getAreaName(national.toBool(), at, area);
        return std::make_pair(area, text.distanceMark());
    };
    const auto shown = [&] { return std::make_pair(s.navigation()->areaName(), s.navigation()->distanceMark()); };

    // From the mark "km 4" towards "km 5", 150 m a fix; then a fix where no chart is.
    const QGeoCoordinate km4(54.488654, 2.907184);
    std::vector<QGeoCoordinate> fixes;
    for (int step = 0; step < 7; ++step)
        fixes.push_back(km4.atDistanceAndAzimuth(150.0 * step, 83.0));
    fixes.push_back(kOpenSea);
    std::pair<QString, QString> last;
    for (const QGeoCoordinate& at : fixes) {
        SCOPED_TRACE(at.toString().toStdString());
        const auto now = expected(at);
        EXPECT_NE(now, last) << "each fix has a mark of its own";
        last = now;
        s.env.app->GetOwnShip()->SetPosition(at.latitude(), at.longitude(), 0, 0, 0, 0);
        EXPECT_TRUE(testsupport::waitFor([&] { return shown() == now; }))
            << "shows " << shown().first.toStdString() << " / " << shown().second.toStdString() << ", own ship at "
            << now.first.toStdString() << " / " << now.second.toStdString();
    }
    EXPECT_EQ(shown(), std::make_pair(QString(), QString("N/D")));
}

TEST(SceneInfoTest, ARecordTheLogbookDidNotTakeIsWrittenLater)
{
    Survey s;
    ASSERT_TRUE(s.ready());
    s.ship(kApproach);

    // Closed: nothing written, said once, written once it opens.
    s.logbook->setOpen(false);
    ASSERT_TRUE(s.collect());
    ASSERT_TRUE(s.collect());
    EXPECT_TRUE(s.recorded().isEmpty());
    EXPECT_EQ(s.env.count("LogBook is closed"), 1);
    s.logbook->setOpen(true);
    ASSERT_TRUE(s.collect());
    EXPECT_EQ(s.recorded(), QStringList{"ZZ5SKV01"});

    // Refused: the next cell is retried at every survey until the logbook takes it.
    s.view(kApproach, 200000);
    s.logbook->setEncWriteResult(false);
    s.ship(kGeneralOnly);
    ASSERT_TRUE(s.collect());
    ASSERT_TRUE(s.collect());
    EXPECT_EQ(s.env.count("failed to write the ENC record"), 1);
    s.logbook->setEncWriteResult(true);
    ASSERT_TRUE(s.collect());
    EXPECT_EQ(s.recorded(), (QStringList{"ZZ5SKV01", "ZZ3SKV01"}));

    // No logbook at all.
    s.env.app->setLogBook({});
    s.ship(kApproach);
    ASSERT_TRUE(s.collect());
    EXPECT_TRUE(s.env.logged("logbook is nullptr", 4));
    EXPECT_EQ(s.recorded().size(), 2);
}

TEST(SceneInfoTest, ACellWithoutReadableAttributesStillGivesARecord)
{
    Survey s;
    ASSERT_TRUE(s.ready());
    auto bare = std::make_shared<sim::FakeChartCell>();
    bare->name = "ZZ9BARE1";
    auto odd = std::make_shared<sim::FakeChartCell>();
    odd->name = "ZZ9ODD01";
    odd->attributes.setValue(CA_NorthLatitude, QStringLiteral("north"));
    odd->attributes.setValue(CA_EastLongitude, 3.5);
    odd->attributes.setThrows(CA_Edition);
    odd->attributes.setValue(CA_UpdateNumber, QStringLiteral("7"));

    ASSERT_TRUE(s.env.window->writeEncUnderOwnship(bare));
    for (const char* warning :
         {"failed to get lat", "failed to get lon", "failed to get issue date", "failed to get edition number"})
        EXPECT_TRUE(s.env.logged(warning, 3)) << warning;
    ASSERT_TRUE(s.env.window->writeEncUnderOwnship(odd));
    ASSERT_EQ(s.logbook->encRecords().size(), 2u);
    const LogRecordEnc zeros = s.logbook->encRecords().at(0);
    EXPECT_EQ(zeros.cellName, "ZZ9BARE1");
    EXPECT_EQ(zeros.lat, 0.0);
    EXPECT_EQ(zeros.issueDate, 0u);
    EXPECT_EQ(zeros.editionNumber, 0u);
    const LogRecordEnc converted = s.logbook->encRecords().at(1);
    EXPECT_EQ(converted.lat, 0.0);  // a text that is no number
    EXPECT_EQ(converted.lon, 3.5);
    EXPECT_EQ(converted.updateNumber, 7u);
    EXPECT_EQ(converted.editionNumber, 0u);  // the read threw
    EXPECT_FALSE(s.env.window->writeEncUnderOwnship(nullptr));
}

TEST(SceneInfoTest, ConcurrentTickIsSkippedAndTheModelsChangeOnTheGuiThread)
{
    Survey s;
    ASSERT_TRUE(s.ready());
    auto gate = std::make_shared<sim::Gate>();
    s.env.sdk->fakeSencManager().setGate("getDatasets", gate);
    s.ship(kApproach);
    s.view(kOpenSea, 40000);
    QThread* guiThread = QThread::currentThread();
    QThread* changedOn = nullptr;
    QObject::connect(s.status(), &SystemStatusModel::encInUseChanged, s.status(),
                     [&] { changedOn = QThread::currentThread(); });
    s.status()->setEncInUse("before");

    ASSERT_TRUE(s.settle());
    ASSERT_TRUE(s.env.window->startSceneInfoCollection());
    ASSERT_TRUE(gate->waitHeld());
    // The run is held in the engine: the next tick starts nothing.
    EXPECT_FALSE(s.env.window->startSceneInfoCollection());
    gate->open();
    ASSERT_TRUE(korvel::ecs::waitForPool(s.env.window->sceneInfoPool(), testsupport::scaled(10000)));
    EXPECT_EQ(s.status()->encInUse(), "before");  // applied only by the GUI thread's loop
    QCoreApplication::processEvents();
    EXPECT_EQ(s.status()->encInUse(), "");
    EXPECT_EQ(changedOn, guiThread);
    EXPECT_TRUE(s.collect());

    // The GUI root's shutdown, on the core's release, ends the surveys before the core goes.
    auto* timer = s.env.window->findChild<QTimer*>("sceneInfoTimer");
    ASSERT_NE(timer, nullptr);
    EXPECT_TRUE(timer->isActive());
    s.env.app->GetGui()->shutdown();
    EXPECT_FALSE(timer->isActive());
}

TEST(SceneInfoTest, MissingPiecesEndTheSurveyQuietlyOrWithTheirLine)
{
    Survey s;
    ASSERT_TRUE(s.ready());
    // The start's own survey ended first: a run under way would refuse this one for itself.
    ASSERT_TRUE(s.settle());
    s.main->setSdkSceneAbsent(true);
    EXPECT_FALSE(s.env.window->startSceneInfoCollection());
    EXPECT_TRUE(s.env.logged("sdk scene is nullptr", 4));
    s.main->setSdkSceneAbsent(false);

    s.main->fakeScene()->setFailing("getCenter", true);
    ASSERT_TRUE(s.collect());
    EXPECT_TRUE(s.env.logged("failed to get main scene center", 4));
    s.main->fakeScene()->setFailing("getCenter", false);

    s.main->fakeScene()->setFailing("getScale", true);
    s.status()->setEncInUse("kept");
    ASSERT_TRUE(s.collect());
    EXPECT_TRUE(s.env.logged("failed to get main scene scale", 4));
    EXPECT_EQ(s.status()->encInUse(), "kept");
    s.main->fakeScene()->setFailing("getScale", false);

    // A scene without chart data reports nothing.
    s.main->fakeScene()->setChartStore(std::make_shared<sim::ChartStore>());
    ASSERT_TRUE(s.collect());
    EXPECT_EQ(s.status()->encInUse(), "kept");
}

// The manual-observation page and the dead-reckoning page in the main window on a real (virtual)
// display, over a started core: a fix taken, accepted as the DR origin and logged; the DR page's
// master-only cover, its switches and the mode alert they lead to.
#include <gtest/gtest.h>

#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>

#include "FakeLogBook.h"
#include "SceneFBO.h"
#include "common/HostFixture.h"
#include "common/QuickItems.h"
#include "common/TestSupport.h"
#include "core/utils/EcsUtils.h"
#include "gui/GuiBase.h"
#include "korvel/sensors/SensorData.h"
#include "plugin/Gui.h"
#include "sensors/MasterSlaveHandler.h"
#include "sensors/ObservationModel.h"
#include "sensors/OwnShip.h"
#include "sensors/Sensors.h"

// These tests drive the bridge pages from both ends: QML items are found by object name and
// pressed or typed into, while own ship, the master role and sensor events are set straight on the
// core. Each result is then read back from the page's text, the observation model, the sensor
// manager, the alert journal or the fake log book. The fixture starts a fresh core and GUI for
// each test, and its teardown fails a test that left Qt warnings behind. A page has to be opened
// through the fixture before its items can be looked up.
ECS_STARTS_THREADS;

using korvel::ecs::gui::GuiBase;
using korvel::ecs::gui::ObservationModel;
using namespace korvel::sensors;

namespace {

// The raw GUI, window and model pointers are borrowed from the running application and are filled
// in by SetUp. An ASSERT failing there skips the test body, but TearDown still runs.
class PositionFixingPagesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        sim::registerEngineQmlTypes();
        // Takes and drops warnings left from before this test, so that the check in TearDown
        // counts only its own.
        testsupport::takeQtWarnings();
        auto pelorus = testsupport::sensor("p1", SensorType::Pelorus);
        pelorus.name = "Pelorus";
        pelorus.posX = 2.0f;
        pelorus.posY = 1.0f;
        m_env.sensorManager->setConfigs({pelorus});
        m_env.app->setLogBook(m_logBook);
        m_env.initializeCore();
        m_gui = m_env.app->GetGui();
        ASSERT_TRUE(m_gui);
        QSignalSpy ready(m_gui, &GuiBase::scenesReady);
        // wait() succeeds only on an emission that arrives while it is waiting, so one the spy has
        // already caught has to be looked for first.
        ASSERT_TRUE(ready.count() > 0 || ready.wait(testsupport::scaled(20000)));
        m_window = m_gui->getQuickWindow(0);
        // The cast is unchecked: it holds only while the application's GUI object really is the
        // plugin's Gui.
        m_model = static_cast<korvel::ecs::gui::Gui*>(m_gui)->observationModel();
        ASSERT_TRUE(m_window && m_model);
    }
    void TearDown() override { EXPECT_EQ(testsupport::takeQtWarnings().join("\n").toStdString(), ""); }

    // The bottom panel's page of that name, opened.
    QQuickItem* openPage(const QString& name)
    {
        emit m_gui->openWidget(name);
        QQuickItem* basement = item(m_window->contentItem(), "basement");
        // ASSERT macros need a void function, so the helpers that return an item record the
        // failure with EXPECT and hand back null. The caller has to assert on the result.
        EXPECT_TRUE(basement);
        if (!basement)
            return nullptr;
        basement->setProperty("storedHeight", m_window->height() / 2);
        QVariant loader;
        QMetaObject::invokeMethod(basement, "page", Q_RETURN_ARG(QVariant, loader), Q_ARG(QVariant, QVariant(name)));
        // What the panel returns is an object whose "item" property holds the page itself; if no
        // object comes back, the page is null rather than a crash.
        QObject* page =
            loader.value<QObject*>() ? loader.value<QObject*>()->property("item").value<QObject*>() : nullptr;
        EXPECT_TRUE(page) << name.toStdString();
        return qobject_cast<QQuickItem*>(page);
    }
    QQuickItem* openSettingsPage(const QString& name)
    {
        QQuickItem* settings = openPage(QStringLiteral("Settings"));
        if (!settings)
            return nullptr;
        QVariant opened;
        QMetaObject::invokeMethod(settings, "open", Q_RETURN_ARG(QVariant, opened), Q_ARG(QVariant, QVariant(name)));
        EXPECT_TRUE(opened.toBool());
        return qobject_cast<QQuickItem*>(settings->property("currentPage").value<QObject*>());
    }
    // Below `root` in the window, or in a dialog it declares: while open, a dialog stands on the
    // window's content item.
    static QQuickItem* item(QQuickItem* root, const QString& name)
    {
        // The visual tree under the root comes first; the dialogs are searched only when nothing
        // there has the name.
        if (QQuickItem* shown = testsupport::quickItems(root, name).value(0))
            return shown;
        if (!root)
            return nullptr;
        // findChildren follows QObject parentage, not the visual tree, so it still reaches a
        // dialog whose visual parent is now the window's content item. An item without a
        // "dialogFace" property reads as false and is skipped.
        for (QQuickItem* dialog : root->findChildren<QQuickItem*>()) {
            if (!dialog->property("dialogFace").toBool())
                continue;
            if (dialog->objectName() == name)
                return dialog;
            if (QQuickItem* inside = testsupport::quickItems(dialog, name).value(0))
                return inside;
        }
        return nullptr;
    }
    static void click(QQuickItem* button)
    {
        ASSERT_TRUE(button);
        // Emits the signal directly, with no mouse event or hit test, so a disabled or hidden
        // button reacts too. Where the enabled state matters, a test has to check it separately.
        QMetaObject::invokeMethod(button, "clicked");
    }
    // A missing dialog counts as closed, so waiting for one to close proves something only if it
    // was seen open before.
    static bool opened(QQuickItem* dialog) { return dialog && dialog->property("opened").toBool(); }
    static QString text(QQuickItem* root, const char* name)
    {
        QQuickItem* found = item(root, name);
        return found ? found->property("text").toString() : QStringLiteral("<none>");
    }
    // A line on the mark at (lat, lon): the pelorus, the bearing from the mark, the time.
    void addLine(double lat, double lon, double bearing, qint64 time)
    {
        m_model->setObjectInfo(QGeoCoordinate(lat, lon), {});
        m_model->chooseObjectUnderCursor(0);
        // The line just added is taken to be the last row, so rows keep the order of the calls:
        // the first line is row 0.
        const QModelIndex row = m_model->index(m_model->rowCount() - 1, 0);
        ASSERT_TRUE(m_model->setData(row, 1, ObservationModel::SensorRole));
        ASSERT_TRUE(m_model->setData(row, bearing, ObservationModel::BearingRole));
        // The time is in seconds since the Unix epoch; 0 stands for a line with no time yet. A
        // failed ASSERT here leaves only this helper, and the calling test goes on.
        ASSERT_TRUE(m_model->setData(row, time, ObservationModel::TimeRole));
    }
    // The event carries nothing but its type. It serves as a tick: the tests send it after
    // changing DR state and then look for the alert or the drift timeout.
    void datum()
    {
        SensorDataEvent event;
        event.dataType = SensorDatatype::GnssLatLon;
        emit m_env.app->GetSensors()->sensorDataReceived(event);
    }

    testsupport::HostEnv m_env;
    // Shared with the application, so that a test can read back the records the pages caused to be
    // written.
    std::shared_ptr<sim::FakeLogBook> m_logBook = std::make_shared<sim::FakeLogBook>();
    GuiBase* m_gui = nullptr;
    QQuickWindow* m_window = nullptr;
    ObservationModel* m_model = nullptr;
};

TEST_F(PositionFixingPagesTest, ObservationPageTakesAFixAsTheDrOrigin)
{
    m_env.app->GetMasterSlaveHandler()->setIsMaster(true);
    // A valid course with zero speed lets the fix be advanced to the present without moving it, so
    // the accepted origin stays at 54.45 N.
    m_env.app->GetOwnShip()->setCog(90.0);
    m_env.app->GetOwnShip()->setSog(0.0);
    QQuickItem* page = openPage(QStringLiteral("ObservationWidget"));
    ASSERT_TRUE(page);
    EXPECT_EQ(page->property("title").toString(), "Manual observations");

    // The mode first: bearings.
    QQuickItem* mode = item(page, "modeDialog");
    ASSERT_TRUE(opened(mode));
    click(item(page, "mode0"));
    click(item(page, "selectMode"));
    EXPECT_EQ(m_model->calculationType(), 0);
    EXPECT_FALSE(item(page, "calculate")->isEnabled()) << "no lines yet";

    const qint64 time = QDateTime::currentSecsSinceEpoch();
    addLine(54.50, 3.0, 180.0, time);  // the ship due south of one mark
    EXPECT_EQ(text(page, "resultText"), "");
    // Clearing the first line's time shows that two lines are enough to enable the button, while
    // the missing time is reported only when it is pressed.
    ASSERT_TRUE(m_model->setData(m_model->index(0, 0), 0, ObservationModel::TimeRole));
    addLine(54.45, 3.1, 270.0, time);  // and due west of the other
    ASSERT_TRUE(testsupport::waitFor([&] { return item(page, "calculate")->isEnabled(); }, 5000));
    click(item(page, "calculate"));
    EXPECT_EQ(text(page, "resultText"), "The LOP has no date selected");
    ASSERT_TRUE(m_model->setData(m_model->index(0, 0), time, ObservationModel::TimeRole));
    // Own ship a mile south of the fix and a hair east: the correction's bearing lies just west of
    // north, which the page gives as north.
    const QGeoCoordinate ship = QGeoCoordinate(54.45, 3.0).atDistanceAndAzimuth(1852.0, 179.96);
    m_env.app->GetOwnShip()->SetPosition(ship.latitude(), ship.longitude(), 0, 0, 0, 0);

    // The lines cross at 54.45 N, 3.0 E: the first mark's meridian meets the second mark's
    // parallel.
    click(item(page, "calculate"));
    EXPECT_EQ(text(page, "resultText"), "The observation was completed successfully");
    const QVector<double> correction = m_model->getCorrection();
    ASSERT_EQ(correction.size(), 2);
    // The ship lies at 179.96° from the fix, so the way back is about 359.96°. Rounded to one
    // decimal that is 360.0, which has to be shown as 000.0; this check makes sure the value
    // really falls in that rounding range.
    ASSERT_GT(correction[0], 359.95);
    EXPECT_EQ(text(page, "resultBrg"), "000.0\u00b0");
    double lat = 0, lon = 0;
    EXPECT_TRUE(ecsUtils::parseLatitude(text(page, "resultLat"), lat));
    EXPECT_TRUE(ecsUtils::parseLongitude(text(page, "resultLon"), lon));
    EXPECT_NEAR(lat, 54.45, 1e-4);
    EXPECT_NEAR(lon, 3.0, 1e-4);
    QQuickItem* accept = item(page, "acceptDialog");
    ASSERT_TRUE(opened(accept));
    EXPECT_EQ(accept->property("title").toString(),
              "Accept as DR origin?\nLAT: " + text(page, "resultLat") + "; LON: " + text(page, "resultLon"));

    // Searched from the dialog and not from the page, because the time dialog has an "applyButton"
    // as well.
    click(item(accept, "applyButton"));
    EXPECT_TRUE(m_env.sensorManager->getManualPosition().enabled);
    EXPECT_NEAR(m_env.sensorManager->getManualPosition().latitude, 54.45, 0.01);
    std::vector<LogRecordManualObservation> records;
    uint64_t out = 0;
    ASSERT_TRUE(m_logBook->getObservations(0, INT64_MAX, 0, 1, records, out));
    ASSERT_EQ(records.size(), 1u);
    EXPECT_TRUE(records[0].applied);
    // Accepting also resets the page for the next observation: no lines, no mode (-1), and the
    // mode dialog open again.
    EXPECT_EQ(m_model->rowCount(), 0);
    EXPECT_EQ(m_model->calculationType(), -1);
    EXPECT_TRUE(opened(mode));
}

// A time the officer types that names no moment is refused with a word, never rolled into
// another one; a real one is taken.
TEST_F(PositionFixingPagesTest, ImpossibleTimesOfALineAreRefused)
{
    QQuickItem* page = openPage(QStringLiteral("ObservationWidget"));
    ASSERT_TRUE(page);
    click(item(page, "selectMode"));
    addLine(54.50, 3.0, 180.0, 0);
    ASSERT_TRUE(
        testsupport::waitFor([&] { return item(page, "lopTime0") && item(page, "lopTime0")->isVisible(); }, 5000));
    // The test's window is narrower than a console: the table is swept to the time column first.
    QQuickItem* table = item(page, "lopTable");
    auto* flick = table ? table->property("flickableItem").value<QQuickItem*>() : nullptr;
    ASSERT_TRUE(flick);
    const QRectF shown = table->mapRectToScene(table->boundingRect());
    const QPointF cell = testsupport::centreOf(item(page, "lopTime0"));
    // Scrolling by the distance between the two centres brings the cell to the middle: with the
    // cell at x 900 and the table centred on 400, contentX grows by 500 and the cell moves left by
    // as much. Its position is read afresh afterwards.
    if (!shown.contains(cell))
        flick->setProperty("contentX", flick->property("contentX").toReal() + cell.x() - shown.center().x());
    ASSERT_TRUE(
        testsupport::waitFor([&] { return shown.contains(testsupport::centreOf(item(page, "lopTime0"))); }, 5000));
    QTest::mouseClick(m_window, Qt::LeftButton, Qt::NoModifier, testsupport::centreOf(item(page, "lopTime0")));
    QQuickItem* dialog = item(page, "timeDialog");
    ASSERT_TRUE(testsupport::waitFor([&] { return opened(dialog); }, 5000));
    QQuickItem* apply = item(dialog, "applyButton");
    QQuickItem* refusal = item(dialog, "timeRefusal");
    ASSERT_TRUE(apply && refusal);
    EXPECT_TRUE(apply->isEnabled()) << "opened on the present time";
    const auto type = [&](const char* field, const char* digits) {
        QTest::mouseClick(m_window, Qt::LeftButton, Qt::NoModifier, testsupport::centreOf(item(dialog, field)));
        // The fields are not cleared between cases, so typing has to start at the first digit to
        // replace the whole earlier entry.
        QTest::keyClick(m_window, Qt::Key_Home);
        for (const char* digit = digits; *digit; ++digit)
            QTest::keyClick(m_window, *digit);
    };
    // Digits are hhmmss and ddMMyyyy, read as UTC: 12:30:45 on 29 February 2024 is 1709209845. The
    // refused ones include hour 25, second 60, day 0, month 13 and 29 February in a year that is
    // not a leap year. The last case has to be a valid one, since it is what gets applied after
    // the loop.
    const struct
    {
        const char* time;
        const char* date;
        qint64 seconds;  // 0: refused
    } cases[] = {
        {"259999", "01032024", 0}, {"120000", "31022024", 0},          {"120000", "29022023", 0},
        {"120060", "01032024", 0}, {"000000", "01131999", 0},          {"000000", "00012024", 0},
        {"000000", "01010024", 0}, {"123045", "29022024", 1709209845}, {"235959", "31122023", 1704067199},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.time) + " " + c.date);
        type("timeField", c.time);
        type("dateField", c.date);
        // Checked only once both fields are typed; in between, a new time stands beside the
        // previous case's date.
        EXPECT_EQ(apply->isEnabled(), c.seconds != 0);
        EXPECT_EQ(refusal->isVisible(), c.seconds == 0);
    }
    QTest::mouseClick(m_window, Qt::LeftButton, Qt::NoModifier, testsupport::centreOf(apply));
    ASSERT_TRUE(testsupport::waitFor([&] { return !opened(dialog); }, 5000));
    EXPECT_EQ(m_model->data(m_model->index(0, 0), ObservationModel::TimeRole).toLongLong(), 1704067199);
}

// The speed is made NaN only after the calculation, so the fix itself succeeds and the failure
// comes at the apply step. The attempt must still leave one log record, marked as not applied.
TEST_F(PositionFixingPagesTest, ApplyThatFailsIsLoggedAsNotApplied)
{
    m_env.app->GetMasterSlaveHandler()->setIsMaster(true);
    QQuickItem* page = openPage(QStringLiteral("ObservationWidget"));
    ASSERT_TRUE(page);
    click(item(page, "selectMode"));
    const qint64 time = QDateTime::currentSecsSinceEpoch();
    addLine(54.50, 3.0, 180.0, time);
    addLine(54.45, 3.1, 270.0, time);
    click(item(page, "calculate"));
    // Without course and speed the fix cannot be advanced to now.
    m_env.app->GetOwnShip()->setSog(qQNaN());
    click(item(item(page, "acceptDialog"), "applyButton"));
    EXPECT_FALSE(m_env.sensorManager->getManualPosition().enabled);
    std::vector<LogRecordManualObservation> records;
    uint64_t out = 0;
    ASSERT_TRUE(m_logBook->getObservations(0, INT64_MAX, 0, 1, records, out));
    ASSERT_EQ(records.size(), 1u);
    EXPECT_FALSE(records[0].applied);
    EXPECT_EQ(text(page, "resultText"), "The position could not be taken as the DR origin");
}

TEST_F(PositionFixingPagesTest, DeadReckoningPageIsTheMastersAndSwitchesDr)
{
    QQuickItem* page = openSettingsPage(QStringLiteral("DeadReconing"));
    ASSERT_TRUE(page);
    QQuickItem* cover = item(page, "masterOnlyCover");
    // Also proves that the cover exists, without which the wait below would pass on a null item.
    EXPECT_TRUE(opened(cover)) << "a slave workstation";
    m_env.app->GetMasterSlaveHandler()->setIsMaster(true);
    ASSERT_TRUE(testsupport::waitFor([&] { return !opened(cover); }, 5000));
    EXPECT_TRUE(item(page, "manualObservation")->isVisible());

    click(item(page, "positionSwitch"));
    EXPECT_TRUE(m_env.sensorManager->getManualPosition().enabled);
    datum();
    bool raised = false;
    // The whole journal is searched, as other alerts may have been raised before or after this
    // one.
    for (const auto& call : m_env.alerts->journal())
        raised = raised || (call.op == "raise" && call.shortText == L"DR activated");
    EXPECT_TRUE(raised);

    // Drift on, then run out: the page's switch follows.
    click(item(page, "driftSwitch"));
    EXPECT_TRUE(m_env.sensorManager->getDrift().enabled);
    EXPECT_TRUE(item(page, "driftSwitch")->property("active").toBool());
    // A timer of 0 does not end the drift by itself in this test; the switch-off is looked for
    // after the next datum.
    m_env.sensorManager->setDriftTimer(0);
    datum();
    EXPECT_FALSE(m_env.sensorManager->getDrift().enabled);
    EXPECT_FALSE(item(page, "driftSwitch")->property("active").toBool());

    click(item(page, "manualObservation"));
    QQuickItem* basement = item(m_window->contentItem(), "basement");
    ASSERT_TRUE(basement);
    EXPECT_EQ(basement->property("currentName").toString(), "ObservationWidget");
}

}  // namespace

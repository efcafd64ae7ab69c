// The logbook window in the main window's surroundings (the stub of the house controls) over a
// started core and the SQLite stand-in: pages, window and interval, update, drawing, export page.
#include <QQmlComponent>
#include <QQuickItem>
#include <QQuickWindow>

#include <atomic>
#include <chrono>

#include "LogbookFixture.h"
#include "common/ControlStub.h"
#include "logbook/DataDisk.h"
#include "common/TestSupport.h"
#include "logbook/LogbookModel.h"

// Builds the logbook page from its QML on the fixture's engine and drives it as a user would: by
// named controls, or by setting properties on the window. Queries end later than the call that
// starts them, so a test waits with idle() on the track model or with waitFor() on a property
// before it checks anything. The model and the window are read side by side, to show that a choice
// in one reaches the other. Most cases end by requiring that no Qt warning was collected, so a
// broken binding fails them even when the values are right.
ECS_STARTS_THREADS;

namespace logbook_test {
namespace {

using korvel::ecs::gui::StandartPositionModel;

// The item is built on the engine and hub of the base fixture, so it is created after the base's
// SetUp and destroyed before its TearDown.
class LogbookWidget : public LogbookQml
{
protected:
    void SetUp() override
    {
        LogbookQml::SetUp();
        // A fatal assertion in the base only leaves the base's own SetUp. Without this check the
        // lines below would go on with a hub that may not be there.
        if (HasFatalFailure())
            return;
        trackModel = hub->logbookStandartPosModel();
        QQmlComponent component(&engine, QUrl("qrc:/common/qml/LogbookWidget/LogbookWidget.qml"));
        // The cast gives null both when the QML fails to load and when its root is no QQuickItem;
        // the assertion then prints the component's errors.
        widget.reset(qobject_cast<QQuickItem*>(component.create()));
        ASSERT_TRUE(widget) << component.errorString().toStdString();
        // The item is created without a parent item, so the size to lay out in is given here.
        widget->setSize({1200, 500});
    }

    void TearDown() override
    {
        widget.reset();
        LogbookQml::TearDown();
    }

    // Searches anew on each call, so a control of a page loaded meanwhile is found and no pointer
    // to a page that has gone is kept.
    QObject* child(const char* name) const { return findNamed(widget.get(), name); }
    // Invokes the signal by name with no pointer event, so even a disabled or hidden button would
    // react. Whether a control is enabled has to be checked by its property.
    void click(const char* name) { QMetaObject::invokeMethod(child(name), "clicked"); }

    std::unique_ptr<QQuickItem> widget;
    StandartPositionModel* trackModel = nullptr;
};

TEST_F(LogbookWidget, TrackPageFollowsTheControls)
{
    const int64_t now = QDateTime::currentMSecsSinceEpoch();
    // One row a second for ten minutes: the first at now - 600 s, the last (t = 599) at now - 1 s.
    std::vector<LogRecordTrack> rows;
    for (int64_t t = 0; t < 600; ++t)
        rows.push_back(track(now - 600'000 + t * 1000, 60.0 + t * 0.0001));
    ASSERT_TRUE(book->seed(rows));

    // The page property is null until the page has loaded, so nothing on the page can be looked up
    // before this wait ends.
    ASSERT_TRUE(testsupport::waitFor([&] { return widget->property("page").value<QObject*>() != nullptr; }, 5000));
    EXPECT_EQ(widget->property("title").toString(), "Track");
    EXPECT_NE(child("LogbookTrackTable"), nullptr);
    ASSERT_TRUE(idle(*trackModel));
    EXPECT_EQ(trackModel->getFromUInt() % 60000, 0u) << "today's window, from the label";

    // A window through the range label, then the interval (the model keeps milliseconds).
    QObject* range = child("rangeLabel");
    // The label takes whole seconds, so the start loses its milliseconds: a start of 999700500 ms
    // becomes 999700 s, and the model gives back 999700000. The end lies a minute ahead, so the
    // newest row is inside.
    QMetaObject::invokeMethod(range, "setRangeFromSeconds", Q_ARG(QVariant, double((now - 300'000) / 1000)),
                              Q_ARG(QVariant, double(now / 1000 + 60)));
    click("updateButton");
    ASSERT_TRUE(idle(*trackModel));
    EXPECT_EQ(trackModel->getFromUInt(), quint64((now - 300'000) / 1000 * 1000));
    EXPECT_EQ(trackModel->getOffset(), 0);
    // Rows t = 300 to 599 fall in the window, and with an offset of 0 none is thinned out.
    EXPECT_NEAR(trackModel->rowCount(), 300, 2);

    // The window counts the interval in seconds and the model in milliseconds, so 60 becomes
    // 60000. Five minutes at one row a minute leave about five rows; 7 is an upper bound.
    widget->setProperty("interval", 60);
    call(widget.get(), "refreshPage");
    ASSERT_TRUE(idle(*trackModel));
    EXPECT_EQ(trackModel->getOffset(), 60000);
    EXPECT_LE(trackModel->rowCount(), 7);

    // Drawing: the button follows the page's drawn state.
    EXPECT_EQ(child("showButton")->property("text").toString(), "Show on ENC");
    click("showButton");
    ASSERT_TRUE(testsupport::waitFor([&] { return !trackModel->isBusy(); }, 5000));
    // The button's text is waited for on its own, as it may change only after the model has
    // stopped being busy.
    EXPECT_TRUE(testsupport::waitFor([&] { return child("showButton")->property("text").toString() == "Hide"; }))
        << child("showButton")->property("text").toString().toStdString();

    // Settings and back.
    click("settingsButton");
    EXPECT_EQ(widget->property("mode").toString(), "TABLE_SETTINGS");
    EXPECT_EQ(child("settingsButton")->property("text").toString(), "Back to table");
    click("settingsButton");
    EXPECT_EQ(widget->property("mode").toString(), "NORMAL");

    EXPECT_TRUE(testsupport::takeQtWarnings().isEmpty());
}

// While the data disk is full the page says why the logbook may show nothing new or nothing at all.
TEST_F(LogbookWidget, AFullDataDiskIsSaidOnThePage)
{
    // Atomic, because the disk watch may call the probe from another thread while the test changes
    // the value.
    std::atomic<qint64> freeBytes{qint64(1) << 30};
    hub->dataDisk()->setProbe([&](const QString&) { return freeBytes.load(); });
    // A short interval lets the watch notice each change well within the waits below.
    hub->setDiskWatchInterval(std::chrono::milliseconds(5));
    QObject* notice = child("diskFullNotice");
    ASSERT_NE(notice, nullptr);
    EXPECT_FALSE(notice->property("visible").toBool());
    freeBytes = 0;
    ASSERT_TRUE(testsupport::waitFor([&] { return notice->property("visible").toBool(); }, 10000));
    EXPECT_EQ(notice->property("text").toString(), "The disk is full: the logbook records nothing new, and records it "
                                                   "cannot read are out of view until space is freed.");
    // The notice must also go by itself once there is space again, with no reload of the page.
    freeBytes = qint64(1) << 30;
    ASSERT_TRUE(testsupport::waitFor([&] { return !notice->property("visible").toBool(); }, 10000));
    hub->setDiskWatchInterval(std::chrono::seconds(10));
    EXPECT_TRUE(testsupport::takeQtWarnings().isEmpty());
}

// The gate stops getTrack midway, so the busy state lasts until the test opens it and need not be
// caught in passing.
TEST_F(LogbookWidget, BusyDisablesTheControlsUntilTheQueryEnds)
{
    ASSERT_TRUE(testsupport::waitFor([&] { return widget->property("page").value<QObject*>() != nullptr; }, 5000));
    // The page's own first query must be over before the gate is set, or that one could be held
    // instead of the click's.
    ASSERT_TRUE(idle(*trackModel));
    const auto gate = book->hold("getTrack");
    click("updateButton");
    ASSERT_TRUE(gate->waitHeld());
    ASSERT_TRUE(testsupport::waitFor([&] { return widget->property("updating").toBool(); }, 5000));
    EXPECT_TRUE(child("busyIndicator")->property("running").toBool());
    for (const char* name : {"pageSelector", "shareControl", "pageLoader", "updateButton", "showButton",
                             "distanceButton", "settingsButton", "rangeLabel", "intervalSelector"})
        EXPECT_FALSE(child(name)->property("enabled").toBool()) << name;

    // The held query cannot end before this, so idle() may only be waited for afterwards.
    gate->open();
    ASSERT_TRUE(idle(*trackModel));
    ASSERT_TRUE(testsupport::waitFor([&] { return !widget->property("updating").toBool(); }, 5000));
    EXPECT_FALSE(child("busyIndicator")->property("running").toBool());
    for (const char* name : {"pageSelector", "shareControl", "updateButton", "rangeLabel", "intervalSelector"})
        EXPECT_TRUE(child(name)->property("enabled").toBool()) << name;
}

TEST_F(LogbookWidget, RecordsPagesLoadWithoutWarnings)
{
    ASSERT_TRUE(testsupport::waitFor([&] { return widget->property("page").value<QObject*>() != nullptr; }, 5000));
    ASSERT_TRUE(idle(*trackModel));
    const struct
    {
        int index;
        const char *title, *table;
        bool draws, settings, paged;
        // Rows that leave this out keep true; only the event log, which hides the interval
        // selector, sets it to false.
        bool interval = true;
    } pages[] = {
        {1, "ENC log", "LogbookENCsTable", false, false, false},
        {2, "Alerts log", "LogbookAlertsTable", true, false, false},
        {3, "Settings log", "LogbookSettingsTable", false, false, true},
        {4, "Event log", "LogbookEventsTable", true, true, false, false},
        {5, "Observations log", "LogbookObservationsTable", true, false, false},
        {6, "Sentences", "LogbookSentencesTable", false, true, false},
    };
    for (const auto& p : pages) {
        SCOPED_TRACE(p.title);
        widget->setProperty("pageIndex", p.index);
        // The title changes with the page, so it tells when the new page is in place and its
        // controls can be checked.
        ASSERT_TRUE(testsupport::waitFor([&] { return widget->property("title").toString() == p.title; }, 5000));
        EXPECT_NE(child(p.table), nullptr);
        EXPECT_EQ(child("showButton")->property("visible").toBool(), p.draws);
        EXPECT_EQ(child("settingsButton")->property("visible").toBool(), p.settings);
        EXPECT_EQ(child("pagesControl")->property("visible").toBool(), p.paged);
        EXPECT_EQ(child("intervalSelector")->property("visible").toBool(), p.interval);
        testsupport::drainEvents();  // the page left goes before the next comes
    }
    // The lines of position, as the observations page lays them over its table.
    QQmlComponent lops(&engine, QUrl("qrc:/common/qml/LogbookWidget/Pages/LOPsTable.qml"));
    // Loaded by itself, since none of the page indexes above brings it up; only its creation is
    // checked.
    std::unique_ptr<QObject> table(lops.create());
    EXPECT_NE(table, nullptr) << lops.errorString().toStdString();
    EXPECT_TRUE(testsupport::takeQtWarnings().isEmpty());
}

TEST_F(LogbookWidget, PageEntriesAndTheExportPage)
{
    ASSERT_TRUE(testsupport::waitFor([&] { return widget->property("page").value<QObject*>() != nullptr; }, 5000));
    const QStringList entries = child("pageSelector")->property("model").toStringList();
    // The position in this list is the page index, as in the case above: "ENC" is 1 and
    // "Sentences" is 6. The entries are worded differently from the page titles.
    EXPECT_EQ(entries,
              (QStringList{"Track", "ENC", "Alerts", "Settings", "Events", "Manual observations", "Sentences"}));

    call(widget.get(), "openExport");
    ASSERT_TRUE(testsupport::waitFor([&] { return widget->property("title").toString() == "Export"; }, 5000));
    EXPECT_TRUE(child("exportButton")->property("visible").toBool());
    EXPECT_FALSE(child("updateButton")->property("visible").toBool());
    EXPECT_NE(child("export_track"), nullptr);
    click("backButton");
    ASSERT_TRUE(testsupport::waitFor([&] { return widget->property("mode").toString() == "NORMAL"; }, 5000));
    EXPECT_TRUE(testsupport::takeQtWarnings().isEmpty());
}

}  // namespace
}  // namespace logbook_test

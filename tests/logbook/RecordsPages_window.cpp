// The records pages of the logbook window in the real main window under Xvfb: the ENC table
// keeps a column's width across a reload, the settings page rebuilds its columns and pages, the
// sentences page switches its columns and opens a sentence, an observation's lines of position
// laid over its table and drawn on the chart; the demo voyage played into the logbook shows its
// settings snapshots and its sentences. Screenshots go to $ECS_SCREENSHOT_DIR when it is set.
#include <algorithm>
#include <cmath>

#include <QQuickItem>
#include <QQuickWindow>

#include "LogbookFixture.h"
#include "common/TestSupport.h"
#include "core/GuiRoot.h"
#include "logbook/ENCModel.h"
#include "logbook/LOPsModel.h"
#include "logbook/LogbookModel.h"
#include "logbook/LogbookRecorder.h"
#include "logbook/LogbookSettingsModel.h"
#include "logbook/ObservationsModel.h"
#include "logbook/SentencesModel.h"
#include "nmea/NmeaDecoder.h"
#include "nmea/NmeaFeeder.h"
#include "settings/EcsSettings.h"
#include "settings/Settings.h"
#include "settings/VesselSettings.h"
#include "shell/TooltipController.h"

ECS_STARTS_THREADS;

namespace logbook_test {
namespace {

using namespace korvel::ecs::gui;
using korvel::ecs::settings::EcsSettings;
using korvel::ecs::settings::VesselSettings;

enum RecordsPage { TrackPage = 0, EncPage = 1, SettingsPage = 3, ObservationsPage = 5, SentencesPage = 6 };

class RecordsWindow : public LogbookFixture, protected MainWindowParts
{
protected:
    RecordsWindow() : LogbookFixture(true) {}

    void SetUp() override
    {
        LogbookFixture::SetUp();
        takeMainWindow(env);
    }

    QQuickItem* page() const { return frame() ? frame()->property("page").value<QQuickItem*>() : nullptr; }

    // Opens the Logbook page of the lower panel on one of its pages, refreshed.
    void openPage(RecordsPage index, LogbookBaseModel* model)
    {
        // The window reopens the lower panel's page of an earlier run by itself.
        const auto shown = [&] { return frame() && item("basement")->isVisible(); };
        if (!testsupport::waitFor(shown, 1000)) {
            korvel::ecs::lookup::guiRoot()->showWidget("Logbook");
            ASSERT_TRUE(testsupport::waitFor([&] { return item("LogbookTrackTable") != nullptr; }, 10000));
            QMetaObject::invokeMethod(item("basement"), "maximize");
        }
        ASSERT_TRUE(idle(*hub->logbookStandartPosModel()));
        // As the officer chooses it in the page selector.
        QQuickItem* selector = item("pageSelector");
        selector->setProperty("currentIndex", int(index));
        QMetaObject::invokeMethod(selector, "activated", Q_ARG(int, int(index)));
        // The frame's page document of that index is loaded (its refresh begins as it loads).
        const QString file =
            frame()->property("pages").toList().value(index).toMap().value("file").toString() + "_QMLTYPE";
        ASSERT_TRUE(testsupport::waitFor(
            [&] {
                return frame()->property("pageIndex").toInt() == index && page() &&
                       QString(page()->metaObject()->className()).startsWith(file);
            },
            5000));
        if (model) {
            ASSERT_TRUE(idle(*model));
        }
    }

    // Where a row of a table is on the window (its first visible column).
    QPoint rowPoint(QQuickItem* table, int row)
    {
        for (qreal y = 0; y < table->height(); y += 4) {
            QVariant at;
            QMetaObject::invokeMethod(table, "rowAt", Q_RETURN_ARG(QVariant, at), Q_ARG(QVariant, 20.0),
                                      Q_ARG(QVariant, y));
            if (at.toInt() == row)
                return table->mapToScene(QPointF(20.0, y + 8)).toPoint();
        }
        ADD_FAILURE() << "row " << row << " not shown";
        return {};
    }
    QObject* column(QQuickItem* table, int index)
    {
        QVariant c;
        QMetaObject::invokeMethod(table, "getColumn", Q_RETURN_ARG(QVariant, c), Q_ARG(QVariant, index));
        return c.value<QObject*>();
    }
    int visibleColumns(QQuickItem* table)
    {
        int shown = 0;
        for (int i = 0; i < table->property("columnCount").toInt(); ++i)
            shown += column(table, i)->property("visible").toBool();
        return shown;
    }

    // Until what the page shows holds `done`, looked at anew at every look (a refresh's end
    // rebuilds a table, cells and all, so nothing found before may be held across it). The
    // deadline is the case's own, not a guess at how long a loaded machine under a checker takes
    // to lay out a table: only the state ends the wait early, so a page that never shows it
    // fails however long it is given.
    template<typename Done> static bool shows(Done done)
    {
        return testsupport::waitFor(done, testsupport::longestWaitMs());
    }

    // A time of today, `minutes` before now (the frame opens on today). Shortly after midnight
    // that would be yesterday: the times are then counted back from two in the morning.
    static int64_t today(int minutes)
    {
        const int64_t twoAm = QDateTime(QDate::currentDate(), QTime(2, 0)).toMSecsSinceEpoch();
        return std::max<int64_t>(QDateTime::currentMSecsSinceEpoch(), twoAm) - minutes * 60'000;
    }
};

TEST_F(RecordsWindow, EncTableKeepsAColumnWidthAcrossAReload)
{
    LogRecordEnc first;
    first.time = today(30);
    first.cellName = "ZZ5SKV01";
    first.utcOffset = 60;
    LogRecordEnc second = first;
    second.time = today(10);
    second.cellName = "ZZ5SKV02";
    ASSERT_TRUE(book->seed(std::vector<LogRecordEnc>{first, second}));

    openPage(EncPage, hub->logbookENCModel());
    EXPECT_EQ(frame()->property("title").toString(), "ENC log");
    EXPECT_FALSE(item("showButton")->isVisible()) << "the ENC table draws nothing";
    EXPECT_FALSE(item("settingsButton")->isVisible());
    EXPECT_FALSE(item("pagesControl")->isVisible());
    QQuickItem* table = item("LogbookENCsTable");
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->property("rowCount").toInt(), 2);
    EXPECT_EQ(table->property("columnCount").toInt(), 9);

    column(table, 4)->setProperty("width", 233);  // what a drag of the header's edge does
    openPage(TrackPage, nullptr);
    openPage(EncPage, hub->logbookENCModel());
    table = item("LogbookENCsTable");
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(column(table, 4)->property("width").toInt(), 233);
    shoot("logbook-enc.png");
}

TEST_F(RecordsWindow, SettingsPageRebuildsItsColumnsPageByPage)
{
    for (int i = 0; i < 25; ++i) {
        auto r = std::make_unique<LogRecordSettingsActual>();
        r->time = today(60) + i * 1000;
        r->currentDraught = i;
        if (i == 0)
            r->excludedDisplayGroups = std::vector<std::string>{"Wrecks", "Soundings", "Lights"};
        uint64_t id = 0;
        ASSERT_TRUE(book->writeSettingsActual(std::move(r), id));
    }
    LogbookSettingsModel* model = hub->logbookSettingsModel();
    openPage(SettingsPage, model);
    EXPECT_EQ(frame()->property("title").toString(), "Settings log");
    ASSERT_TRUE(item("pagesControl")->isVisible());
    EXPECT_EQ(item("pageCount")->property("text").toString(), "/2");
    QQuickItem* table = item("LogbookSettingsTable");
    ASSERT_NE(table, nullptr);
    ASSERT_EQ(table->property("columnCount").toInt(), 21);
    EXPECT_EQ(column(table, 1)->property("title").toString(), model->getColumnTitle(1));

    // The title column keeps a dragged width when the table is rebuilt.
    column(table, 0)->setProperty("width", 351);
    // A drop-down cell returns to its first entry after a choice. Its entries are bound once the
    // table lays the cell out, and the end of the page's refresh rebuilds the table, cells and
    // all: the cell is the one the table shown holds, looked up at every look.
    QQuickItem* groups = nullptr;
    const auto groupsBound = [&] {
        groups = item("groups_11_1");
        return groups && groups->property("count").toInt() == 3;
    };
    ASSERT_TRUE(shows(groupsBound)) << (groups ? groups->property("count").toInt() : -1) << " entries";
    groups->setProperty("currentIndex", 2);
    QMetaObject::invokeMethod(groups, "activated", Q_ARG(int, 2));
    EXPECT_EQ(groups->property("currentIndex").toInt(), 0);

    click("nextPage");
    // The settings store's own snapshots (at start-up, after a change) may have joined the 25 on
    // a slow machine: the last page holds what the first did not.
    const auto lastPageShown = [&] {
        table = item("LogbookSettingsTable");
        return model->currPageNumb() == 1 && table &&
               table->property("columnCount").toInt() == model->snapshotCount() - 20 + 1;
    };
    ASSERT_TRUE(shows(lastPageShown)) << "rebuilt on resetTable: page " << model->currPageNumb() << ", "
                                      << (table ? table->property("columnCount").toInt() : -1) << " columns, "
                                      << model->snapshotCount() << " snapshots";
    EXPECT_EQ(column(table, 0)->property("width").toInt(), 351);
    EXPECT_FALSE(item("nextPage")->property("enabled").toBool());
    EXPECT_TRUE(item("previousPage")->property("enabled").toBool());

    // Typed pages are clamped to the pages there are.
    QQuickItem* field = item("pageField");
    const struct
    {
        const char* typed;
        int page;
    } typed[] = {{"9", 1}, {"0", 0}, {"2", 1}, {"", 1}};
    for (const auto& t : typed) {
        field->setProperty("text", t.typed);
        QMetaObject::invokeMethod(field, "editingFinished");
        EXPECT_EQ(model->currPageNumb(), t.page) << t.typed;
        EXPECT_EQ(field->property("text").toString(), QString::number(t.page + 1)) << t.typed;
    }
    EXPECT_EQ(field->property("maximumLength").toInt(), 1);
    shoot("logbook-settings-paged.png");
}

TEST_F(RecordsWindow, SentencesPageSwitchesColumnsAndOpensASentence)
{
    std::vector<LogRecordRawSensorData> rows;
    for (const char* content : {"$GPGGA,1", "$GPRMC,2", "$HEHDT,3"}) {
        LogRecordRawSensorData r;
        r.time = today(5) + int64_t(rows.size()) * 1000;
        r.content = content;
        r.sensorName = "GNSS";
        rows.push_back(r);
    }
    ASSERT_TRUE(book->seed(rows));
    openPage(SentencesPage, hub->logbookSentencesModel());
    QQuickItem* table = item("LogbookSentencesTable");
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(visibleColumns(table), 3) << "UTC, sensor name and data type";

    click("settingsButton");
    EXPECT_EQ(frame()->property("mode").toString(), "TABLE_SETTINGS");
    ASSERT_TRUE(item("sentencesSettings")->isVisible());
    for (const char* box : {"cbContent", "cbSensorName"})
        QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier,
                          item(box)->mapToScene(QPointF(10, item(box)->height() / 2)).toPoint());
    EXPECT_TRUE(hub->logbookSentencesModel()->visibilityColumns().value("cbContent").toBool());
    click("settingsButton");
    EXPECT_EQ(frame()->property("mode").toString(), "NORMAL");
    EXPECT_EQ(visibleColumns(table), 3) << "content shown, sensor name hidden";
    EXPECT_FALSE(column(table, 3)->property("visible").toBool());
    EXPECT_TRUE(column(table, 7)->property("visible").toBool());

    QQuickItem* box = item("contentBox");
    ASSERT_NE(box, nullptr);
    EXPECT_FALSE(box->isVisible());
    QTest::mouseDClick(window, Qt::LeftButton, Qt::NoModifier, rowPoint(table, 1));
    ASSERT_TRUE(testsupport::waitFor([&] { return box->isVisible(); }, 2000));
    EXPECT_EQ(item("contentText")->property("text").toString(), "$GPRMC,2");
    EXPECT_TRUE(item("contentText")->property("readOnly").toBool());
    shoot("logbook-sentence-content.png");
    const QPointF corner = box->mapToScene(QPointF(10, 10));
    QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier, corner.toPoint());
    EXPECT_TRUE(testsupport::waitFor([&] { return !box->isVisible(); }, 2000)) << "a click outside closes it";
}

TEST_F(RecordsWindow, ObservationLinesOverItsTableAndOnTheChart)
{
    LogRecordManualObservation r;
    r.time = today(20);
    r.lat = 54.49;
    r.lon = 2.94;
    r.observedLat = 54.5;
    r.observedLon = 2.95;
    r.misclosureBearing = 31.5;
    r.misclosureDistance = 0.25;
    for (const char* mark : {"Skarvel light", "North beacon"}) {
        PositionLine l;
        l.type = 'B';
        l.mark = mark;
        l.bearing = 120;
        l.distance = 1.2;
        l.markLat = 54.52;
        l.time = r.time;
        l.sensorName = "Radar 1";
        l.enc = "name:ZZ5SKV01;issue_date:1735689600000;last_update_number:3;last_update_date:999";
        l.markLon = 2.9 + 0.02 * double(r.lops.size());
        r.lops.push_back(l);
    }
    ASSERT_TRUE(book->seed(std::vector<LogRecordManualObservation>{r}));
    ObservationsModel* model = hub->logbookObservationsModel();
    openPage(ObservationsPage, model);
    EXPECT_EQ(frame()->property("title").toString(), "Observations log");
    QQuickItem* table = item("LogbookObservationsTable");
    ASSERT_NE(table, nullptr);
    ASSERT_EQ(table->property("rowCount").toInt(), 1);

    // The misclosure in the small-distance unit: 0.25 NM is 2.5 cables or 463 m.
    auto* ecs = env.app->GetSettings()->ecsSettings();
    const struct
    {
        int unit;
        const char* text;
    } units[] = {{0, "31.5 - 2.5 cbl"}, {1, "31.5 - 463 m"}};
    for (const auto& u : units) {
        ecs->setSetting(EcsSettings::UNITS_SMALL_DISTANCE, u.unit, false);
        QVariant text;
        const QVariant misclosure = QVariantList{31.5, 0.25};
        QMetaObject::invokeMethod(page(), "misclosureText", Q_RETURN_ARG(QVariant, text), Q_ARG(QVariant, misclosure));
        EXPECT_EQ(text.toString(), u.text);
    }

    QTest::mouseDClick(window, Qt::LeftButton, Qt::NoModifier, rowPoint(table, 0));
    ASSERT_TRUE(testsupport::waitFor([&] { return frame()->property("mode").toString() == "LOPS"; }, 2000));
    QQuickItem* lops = nullptr;
    ASSERT_TRUE(testsupport::waitFor([&] { return (lops = item("LogbookLOPsTable")) != nullptr; }, 2000));
    EXPECT_TRUE(lops->isVisible());
    EXPECT_FALSE(table->isVisible());
    EXPECT_EQ(lops->property("rowCount").toInt(), 2);
    EXPECT_TRUE(item("backButton")->isVisible());
    EXPECT_FALSE(item("updateButton")->isVisible());
    shoot("logbook-lops.png");

    click("backButton");
    EXPECT_EQ(frame()->property("mode").toString(), "NORMAL");
    EXPECT_TRUE(testsupport::waitFor([&] { return item("LogbookLOPsTable") == nullptr; }, 2000));
    EXPECT_TRUE(table->isVisible());

    // "Show on ENC" hands the observation to the chart's layer 13.
    ISDKScene* scene = korvel::ecs::lookup::sdkScene("main");
    ASSERT_NE(scene, nullptr);
    auto* layer = dynamic_cast<sim::FakeObservationLayer*>(scene->getLayer(CLT_Observation));
    ASSERT_NE(layer, nullptr);
    click("showButton");
    ASSERT_TRUE(idle(*model));
    {
        std::lock_guard<std::mutex> lock(layer->mutex);
        ASSERT_EQ(layer->observations.size(), 1u);
        EXPECT_EQ(layer->observations[0].lops.size(), 2u);
    }
    ASSERT_TRUE(testsupport::waitFor([&] { return item("showButton")->property("text").toString() == "Hide"; }, 5000));
    QMetaObject::invokeMethod(item("basement"), "minimize");
    scene->setCenter(QGeoCoordinate(54.51, 2.93));
    shoot("logbook-observation-drawn.png");
    click("showButton");
    ASSERT_TRUE(idle(*model));
    std::lock_guard<std::mutex> lock(layer->mutex);
    EXPECT_TRUE(layer->observations.empty());
}

TEST_F(RecordsWindow, DemoVoyageShowsItsSettingsAndSentences)
{
    const QString voyage = testsupport::sourceDir() + "/data/nmea/default.nmea";
    if (!QFileInfo::exists(voyage))
        GTEST_SKIP() << "no demo voyage in " << voyage.toStdString();
    env.sensorManager->setConfigs(sim::nmeaSensorConfigs());  // the sensors as the demo host has them
    auto recorder = std::make_shared<sim::LogbookRecorder>(book, env.sensorManager);
    env.dispatcher->setDelivery(sim::FakeEventDispatcher::Delivery::Synchronous);
    env.dispatcher->setLoopBack(true);
    recorder->subscribe(env.dispatcher);
    sim::NmeaFeeder feeder(env.dispatcher);
    ASSERT_TRUE(feeder.start(voyage, 50.0));
    // The start-up snapshot comes a few seconds after the start; a draught changed on the
    // vessel page is recorded a few seconds after the change.
    ASSERT_TRUE(testsupport::waitFor([&] { return book->count(4) > 0; }, 15000));
    env.app->GetSettings()->vesselSettings()->setSetting(VesselSettings::VESSEL_DRAUGHT_CURRENT, 6.4, true);
    ASSERT_TRUE(testsupport::waitFor([&] { return book->count(5) > 0; }, 15000));
    feeder.stop();
    for (const QString& warning : testsupport::takeQtWarnings())
        EXPECT_TRUE(warning.contains("bad checksum")) << warning.toStdString();

    LogbookSettingsModel* settings = hub->logbookSettingsModel();
    openPage(SettingsPage, settings);
    ASSERT_GE(settings->columnCount(), 3);
    const int last = settings->columnCount() - 1;
    const auto cell = [&](int row, int column) {
        return settings->data(settings->index(row, 0), LogbookSettingsModel::kTitleRole + column).toString();
    };
    EXPECT_EQ(cell(0, 1), "At startup");
    EXPECT_EQ(cell(0, last), "Changed");
    EXPECT_EQ(cell(1, last), "6.4 m");
    shoot("logbook-settings.png");

    SentencesModel* sentences = hub->logbookSentencesModel();
    sentences->setVisibilityColumn("cbContent", true);
    openPage(SentencesPage, sentences);
    while (sentences->canFetchMore({}))
        sentences->fetchMore({});
    QSet<QString> kinds;
    QSet<QString> sensors;
    for (int row = 0; row < sentences->rowCount(); ++row) {
        kinds << sentences->data(sentences->index(row, 0), SentencesModel::ContentRole).toString().mid(3, 3);
        sensors << sentences->data(sentences->index(row, 0), SentencesModel::SensorNameRole).toString();
    }
    for (const char* kind : {"GGA", "RMC", "VTG", "HDT"})
        EXPECT_TRUE(kinds.contains(kind)) << kind;
    sensors.remove("");
    EXPECT_FALSE(sensors.isEmpty()) << "the sentences name their sensors";
    shoot("logbook-sentences.png");
}

// The Track page's headers explain their abbreviations to a pointer resting on them, as the
// other pages' do.
TEST_F(RecordsWindow, TrackHeadersExplainTheirAbbreviations)
{
    env.app->GetSettings()->ecsSettings()->setSetting(EcsSettings::SYSTEM_DISPLAY_TOOLTIPS, true, false);
    openPage(TrackPage, hub->logbookStandartPosModel());
    QQuickItem* table = item("LogbookTrackTable");
    ASSERT_NE(table, nullptr);
    using T = korvel::ecs::gui::TooltipController;
    auto* tips = qobject_cast<T*>(
        env.app->getEngine()->rootContext()->contextProperty("TooltipControllerObj").value<QObject*>());
    ASSERT_NE(tips, nullptr);
    // The header texts, by how they begin (the speed unit is a setting's).
    const struct
    {
        const char* title;
        T::Abbreviation id;
    } headers[] = {{"UTC", T::UTC}, {"\u03BB", T::LAMBDA}, {"HDOP", T::HDOP}, {"COG", T::COG},    {"SOG", T::SOG},
                   {"STW", T::STW}, {"HDG", T::HDG},       {"ROT", T::ROT},   {"DEPTH", T::DPTH}, {"RMS", T::RMS}};
    // A shown item below `root` whose text begins so.
    const std::function<QQuickItem*(QQuickItem*, const QString&)> shown = [&](QQuickItem* root, const QString& start) {
        for (QQuickItem* child : root->childItems()) {
            if (!child->isVisible())
                continue;
            if (child->property("text").toString().startsWith(start))
                return child;
            if (QQuickItem* found = shown(child, start))
                return found;
        }
        return static_cast<QQuickItem*>(nullptr);
    };
    // Narrow columns: every header in sight in the lower panel beside the side pages.
    const int columns = table->property("columnCount").toInt();
    for (int i = 0; i < columns; ++i)
        column(table, i)->setProperty("width", std::floor(table->width() / columns));
    // Where the tooltip shows: the window's overlay, among the items of the window's root.
    QQuickItem* overlay = window->contentItem();
    for (const auto& h : headers) {
        SCOPED_TRACE(h.title);
        QQuickItem* title = shown(table, QString::fromUtf8(h.title));
        ASSERT_NE(title, nullptr);
        const QString text = tips->getAbbrevStr(h.id);
        ASSERT_FALSE(text.isEmpty());
        QTest::mouseMove(window, testsupport::centreOf(table));
        QTest::mouseMove(window, testsupport::centreOf(title));
        EXPECT_TRUE(testsupport::waitFor(
            [&] {
                QQuickItem* tip = shown(overlay, text);
                return tip && tip->property("text").toString() == text;
            },
            3000));
    }
    shoot("logbook-track-header-tooltip.png");
}

// The export page, left by "Back", gives the page back on its table, even when its settings
// were shown before.
TEST_F(RecordsWindow, BackFromTheExportPageShowsTheTable)
{
    openPage(TrackPage, hub->logbookStandartPosModel());
    QQuickItem* settings = item("settingsButton");
    ASSERT_NE(settings, nullptr);
    QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier, testsupport::centreOf(settings));
    ASSERT_EQ(settings->property("text").toString(), "Back to table");
    QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier, testsupport::centreOf(item("shareButton")));
    QQuickItem* usb = item("usbExportButton");
    ASSERT_TRUE(testsupport::waitFor([&] { return usb->isVisible() && usb->opacity() == 1.0; }, 3000));
    QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier, testsupport::centreOf(usb));
    ASSERT_TRUE(testsupport::waitFor([&] { return frame()->property("mode").toString() == "EXPORT"; }, 3000));
    QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier, testsupport::centreOf(item("backButton")));
    ASSERT_TRUE(testsupport::waitFor([&] { return page() && item("LogbookTrackTable"); }, 5000));
    EXPECT_EQ(frame()->property("mode").toString(), "NORMAL");
    EXPECT_TRUE(item("LogbookTrackTable")->isVisible());
    EXPECT_EQ(item("settingsButton")->property("text").toString(), "Settings");
    EXPECT_TRUE(item("updateButton")->isVisible());
}

}  // namespace
}  // namespace logbook_test

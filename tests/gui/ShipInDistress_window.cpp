// A DSC distress call worked as the officer works it, on the host's screen sizes with and without
// a touch screen, the call heard through the module's intake as the host delivers it: the ship
// drawn on the chart whatever the DSC layer setting, the SOS banner's click and finger, its
// flashing and contrast, the page's name beside it, the DSC page, the targets table, and the
// CPA/TCPA page's values beside their captions; the alarms standing after a restart shown from
// the first frame, the targets table and the alert list as alarms stand, come and end.
#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QGeoCoordinate>
#include <QImage>
#include <QQmlApplicationEngine>
#include <QQmlContext>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <QTouchDevice>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "FakeLayers.h"
#include "FakeTargets.h"
#include "ScenePainter.h"
#include "SceneFBO.h"
#include "nmea/NmeaDecoder.h"
#include "gui/ConsoleWindowFixture.h"
#include "gui/PageOpener.h"
#include "common/QuickItems.h"
#include "common/TestSupport.h"
#include "core/Lookup.h"
#include "korvel/event_dispatch/Events.h"
#include "sdk/ISDKScene.h"
#include "settings/CommonData.h"
#include "settings/EcsSettings.h"
#include "settings/Settings.h"
#include "targets/Targets.h"
#include "targets/TargetsTableModel.h"
#include "targets/UswRadioStationHandler.h"

ECS_STARTS_THREADS;

namespace {

using korvel::ecs::settings::EcsSettings;
using korvel::event_dispatch::EventIdentity;

// Where the radio station puts the quiet ship's report: 54°00.6' N 003°01.8' E.
const QGeoCoordinate kDistressQuiet(54.01, 3.03);

QRectF distressRect(const QQuickItem* item)
{
    return item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
}

// Pixels of `colour` (within a tolerance) in the square of half-side `half` about `at`.
int distressPixels(const QImage& image, QPoint at, int half, const QColor& colour, int tolerance = 40)
{
    int count = 0;
    for (int y = at.y() - half; y <= at.y() + half; ++y)
        for (int x = at.x() - half; x <= at.x() + half; ++x)
            if (image.rect().contains(x, y) && testsupport::similarColour(image.pixelColor(x, y), colour, tolerance))
                ++count;
    return count;
}

// Where a text's letters are across: a label wider than its words reaches past them, and one
// that neither wraps nor elides draws past its own width.
QRectF distressInk(const QQuickItem* text)
{
    QRectF r = distressRect(text);
    const double w = text->property("contentWidth").toReal();
    const int align = text->property("horizontalAlignment").toInt();
    if (align & Qt::AlignRight)
        r.setLeft(r.right() - text->property("rightPadding").toReal() - w);
    else if (align & Qt::AlignHCenter)
        r = QRectF(r.center().x() - w / 2, r.top(), w, r.height());
    else
        r = QRectF(r.left() + text->property("leftPadding").toReal(), r.top(), w, r.height());
    return r;
}

// The part of the window across that shows what `item` draws, after the clip of every ancestor.
std::pair<double, double> distressAcross(const QQuickItem* item)
{
    double left = -1e9, right = 1e9;
    for (const QQuickItem* p = item->parentItem(); p; p = p->parentItem())
        if (p->clip()) {
            const QRectF clip = distressRect(p);
            left = std::max(left, clip.left());
            right = std::min(right, clip.right());
        }
    return {left, right};
}

class ShipInDistress : public DscConsoleTest
{
protected:
    QGeoCoordinate chartCentre() const
    {
        QGeoCoordinate at;
        korvel::ecs::lookup::sdkScene("main")->getCenter(at);
        return at;
    }
    // Where a position is drawn in the window.
    QPoint drawnAt(const QGeoCoordinate& position) const
    {
        QPointF at;
        korvel::ecs::lookup::sdkScene("main")->convertPoint(ISDKScene::GeoToItem,
                                                            QPointF(position.longitude(), position.latitude()), at);
        return item("main")->mapToScene(at).toPoint();
    }
    QImage chartShot() const
    {
        testsupport::waitFrames(window, 3);
        return window->grabWindow();
    }
    QQuickItem* dscPage() const { return item("DSC target"); }
    QString dscTitle() const { return item("uswTitle")->property("text").toString(); }
    int dscPageIndex() const { return item("rightPanel")->property("pageNames").toStringList().indexOf("DSC target"); }
    // The targets table's rows in their order, read through its proxy.
    QAbstractItemModel* tableView() const
    {
        return qobject_cast<QAbstractItemModel*>(
            env.app->getEngine()->rootContext()->contextProperty("TargetsTableProxyModel").value<QObject*>());
    }
    QVariant tableCell(int row, int role) const
    {
        QAbstractItemModel* view = tableView();
        return view ? view->data(view->index(row, 0), role) : QVariant();
    }
    int tableRowOf(const QString& number) const
    {
        QAbstractItemModel* view = tableView();
        for (int r = 0; view && r < view->rowCount(); ++r)
            if (tableCell(r, korvel::ecs::gui::TargetsTableModel::NumberRole).toString() == number)
                return r;
        return -1;
    }
    // The numbers of the targets table's rows wholly in view below its captions, top to bottom.
    QStringList tableRowsInSight() const
    {
        QQuickItem* table = item("targetsTable");
        auto* list = table ? table->property("flickableItem").value<QQuickItem*>() : nullptr;
        if (!list)
            return {};
        QQuickItem* header = list->property("headerItem").value<QQuickItem*>();
        const QRect rows = testsupport::shownRect(list).adjusted(0, header ? int(header->height()) : 0, 0, 0);
        std::vector<QQuickItem*> cells;
        for (QQuickItem* cell : testsupport::quickItems(table, "numberCell")) {
            const QRect shown = testsupport::shownRect(cell);
            if (cell->isVisible() && !shown.isEmpty() && rows.contains(shown))
                cells.push_back(cell);
        }
        std::sort(cells.begin(), cells.end(),
                  [](QQuickItem* a, QQuickItem* b) { return distressRect(a).top() < distressRect(b).top(); });
        QStringList numbers;
        for (QQuickItem* cell : cells)
            numbers << cell->property("text").toString();
        return numbers;
    }
    // The number cell of a target's row in view, where the officer presses to choose it.
    QQuickItem* numberCellInSight(const QString& number) const
    {
        for (QQuickItem* cell : testsupport::quickItems(item("targetsTable"), "numberCell"))
            if (cell->isVisible() && cell->property("text").toString() == number &&
                !testsupport::shownRect(cell).isEmpty())
                return cell;
        return nullptr;
    }
    // Fourteen ships under way, more than the table shows at once, and the ferry, by name last.
    void reportTraffic() const
    {
        for (int i = 1; i <= 14; ++i)
            aisReport(244000000 + unsigned(i), QString("SHIP %1").arg(i, 2, 10, QChar('0')),
                      QGeoCoordinate(54.1 + i / 100.0, 3.2));
        aisReport(257000009, "SKARVEL FERRY", QGeoCoordinate(54.02, 3.05));
    }
    // The AIS-SART ahead sending as active: the engine's next pass raises its alarm.
    void activeSart() const
    {
        env.sdk->setAlertsManager(env.alerts);  // as the host hands it over
        aisReport(970570001, {}, kSart, ATK_Sart, 14);
        env.sdk->fakeTargets().tick(env.sdk->fakeTargets().now());
    }
    static inline const QGeoCoordinate kSart{54.03, 2.98};
};

// The console restarted while a ship is in distress: the radio station's store holds its call.
// Every frame drawn is looked at as it is laid out (on the window's thread, before its scene
// graph takes it): whether the distress alarm stands, the banner shows, flashing, and the ship's
// mark is on the chart.
class DistressAtRestart : public ShipInDistress
{
protected:
    struct Frame
    {
        bool standing;
        bool banner;
        bool flashing;
        bool marked;
        bool alertShown;  // the alert row above the side pages shows an alert, not "No alerts"
        bool tableOpen;
        bool tableListsShip;
    };
    // The call came ten minutes before the restart.
    static constexpr qint64 kCalledSecondsAgo = 600;

    void SetUp() override
    {
        const QString dir = QString::fromStdString(env.paths.getApplicationPaths().configRoot) + "/usw_radiostation";
        ASSERT_TRUE(QDir().mkpath(dir));
        QFile store(dir + "/uswTargets.json");
        ASSERT_TRUE(store.open(QIODevice::WriteOnly));
        const QByteArray time = QByteArray::number(QDateTime::currentSecsSinceEpoch() - kCalledSecondsAgo);
        store.write(R"([{"cog": null, "distCode": 6, "lat": )" +
                    QByteArray::number(kFirstDistressAt.latitude(), 'f', 8) + R"(, "lon": )" +
                    QByteArray::number(kFirstDistressAt.longitude(), 'f', 8) +
                    R"(, "mmsi": "257400001", "sog": null, "time": ")" + time + R"("}])");
        store.close();
        ShipInDistress::SetUp();
    }
    void windowMade() override
    {
        QQuickItem* banner = item("sosBanner");
        QObject* alertRow = item("alertRow") ? item("alertRow")->property("source").value<QObject*>() : nullptr;
        ASSERT_TRUE(banner && alertRow);
        // The targets table was open at the stop: the console opens it again as it starts.
        env.app->GetSettings()->commonData()->setCommonData(korvel::ecs::settings::CommonData::OPENED_BASEMENT_WIDGET,
                                                            "TargetsTableWidget");
        watch = QObject::connect(
            window, &QQuickWindow::afterAnimating, window,
            [this, banner, alertRow] {
                const auto alert = env.alerts->alert("USW257400001", UswRadioStationHandler::kAlertId);
                ISDKScene* scene = korvel::ecs::lookup::sdkScene("main", korvel::ecs::lookup::quiet);
                auto* layer =
                    scene ? dynamic_cast<sim::FakeRuvantaTargetsLayer*>(scene->getLayer(UswRadioStationHandler::kLayer))
                          : nullptr;
                QQuickItem* table = item("targetsTable");
                frames.push_back({alert && alert->isActive(), banner->isVisible(),
                                  banner->property("flashing").toBool(), layer && layer->targets.count(257400001) > 0,
                                  alertRow->property("present").toBool(), table && table->isVisible(),
                                  table && numberCellInSight("257400001") != nullptr});
            },
            Qt::DirectConnection);
    }
    void TearDown() override
    {
        QObject::disconnect(watch);
        ShipInDistress::TearDown();
    }
    int standingFrames() const
    {
        return int(std::count_if(frames.begin(), frames.end(), [](const Frame& f) { return f.standing; }));
    }

    QMetaObject::Connection watch;
    std::vector<Frame> frames;
};

}  // namespace

// The ship in distress is drawn with the DSC layer off, the quiet one only once it is on; the
// banner's click (a finger's on a touch screen) selects the ship, its page shows it, and the
// chart goes to it; with a second call, to the most recent one waiting for acknowledgement.
TEST_F(ShipInDistress, TheShipIsDrawnAndTheBannerGoesToIt)
{
    ASSERT_NO_FATAL_FAILURE(hear({"PECSU,257400003,54.01,3.03,90.0,0.8"}));
    ASSERT_NO_FATAL_FAILURE(raiseDistress());
    const sim::ScenePalette& chart = sim::scenePalette(0);
    for (const ConsoleLayout& layout : kConsoleLayouts) {
        SCOPED_TRACE(layout.name());
        ASSERT_TRUE(showAt(layout));
        korvel::ecs::lookup::sdkScene("main")->setCenter(QGeoCoordinate(53.9, 2.9));
        ASSERT_NO_FATAL_FAILURE(press(item("sosBanner"), layout.touch));
        EXPECT_TRUE(testsupport::waitFor([&] { return chartCentre().distanceTo(kFirstDistressAt) < 1.0; }, 5000))
            << chartCentre().toString().toStdString();
        EXPECT_TRUE(testsupport::waitFor(
            [&] { return item("rightPanel")->property("shownIndex").toInt() == dscPageIndex(); }, 5000))
            << "the DSC page beside the chart";
        EXPECT_TRUE(testsupport::waitFor([&] { return dscTitle() == "DSC 257400001"; }, 5000))
            << dscTitle().toStdString();

        const QImage off = chartShot();
        testsupport::screenshotIfAsked(window, ("distress-drawn-" + layout.name()).c_str());
        EXPECT_GE(distressPixels(off, drawnAt(kFirstDistressAt), 12, chart.red), 20) << "the ship in distress drawn";
        ecs()->setSetting(EcsSettings::RUVANTA_TARGETS_SHOW, true, false);
        const QImage on = chartShot();
        const int quietOff = distressPixels(off, drawnAt(kDistressQuiet), 10, chart.target);
        const int quietOn = distressPixels(on, drawnAt(kDistressQuiet), 10, chart.target);
        EXPECT_GE(quietOn - quietOff, 20) << "the quiet ship only with the layer on: " << quietOff << " / " << quietOn;
        EXPECT_GE(distressPixels(on, drawnAt(kFirstDistressAt), 12, chart.red), 20);
        ecs()->setSetting(EcsSettings::RUVANTA_TARGETS_SHOW, false, false);
    }

    // A second call, then its alarm acknowledged at the bridge's alert panel: the banner goes to
    // the most recent call that waits for acknowledgement, which is then the first again.
    ASSERT_NO_FATAL_FAILURE(hear({kSecondDistressCall}));
    ASSERT_TRUE(showAt(kConsoleLayouts[0]));
    press(item("sosBanner"), false);
    EXPECT_TRUE(testsupport::waitFor([&] { return dscTitle() == "DSC 257400002"; }, 5000)) << dscTitle().toStdString();
    EXPECT_TRUE(testsupport::waitFor([&] { return chartCentre().distanceTo(kSecondDistressAt) < 1.0; }, 5000));
    env.alerts->acknowledge(env.alerts->alert("USW257400002", 3097)->key());
    press(item("sosBanner"), false);
    EXPECT_TRUE(testsupport::waitFor([&] { return dscTitle() == "DSC 257400001"; }, 5000)) << dscTitle().toStdString();
    EXPECT_TRUE(testsupport::waitFor([&] { return chartCentre().distanceTo(kFirstDistressAt) < 1.0; }, 5000));
}

// The banner's text reads on its face in both phases of its flash, in every palette, as the
// window shows it; once the officer acknowledges the alarm it stops flashing and stays lit.
TEST_F(ShipInDistress, TheBannerReadsInEveryPhaseAndStopsFlashingOnceAcknowledged)
{
    ASSERT_NO_FATAL_FAILURE(raiseDistress());
    ASSERT_TRUE(showAt(kConsoleLayouts[0]));
    QQuickItem* banner = item("sosBanner");
    QQuickItem* text = nullptr;  // its "SOS"
    for (QQuickItem* child : banner->childItems())
        if (child->inherits("QQuickText"))
            text = child;
    ASSERT_NE(text, nullptr);
    // A point of the face left of the text, inside the border.
    const auto face = [&](const QImage& image) {
        const QRectF r = distressRect(banner);
        return image.pixelColor(QPoint(int(r.left() + 6), int(r.center().y())));
    };
    const char* const palettes[] = {"day", "dusk", "night"};
    for (int palette = 0; palette < 3; ++palette) {
        SCOPED_TRACE(palettes[palette]);
        ecs()->setSetting(EcsSettings::SYSTEM_DISPLAY_PALETTE, palette, false);
        ASSERT_TRUE(testsupport::waitFrames(window));
        for (const bool lit : {false, true}) {
            SCOPED_TRACE(lit ? "lit" : "unlit");
            // The phase can turn between the look and the picture: taken again then.
            QImage shot;
            bool taken = false;
            for (int attempt = 0; attempt < 5 && !taken; ++attempt) {
                ASSERT_TRUE(testsupport::waitFor([&] { return banner->property("lit").toBool() == lit; }, 5000));
                testsupport::waitFrames(window, 1);
                shot = window->grabWindow();
                const QColor alarm = banner->property("border").value<QObject*>()->property("color").value<QColor>();
                taken = banner->property("lit").toBool() == lit && testsupport::similarColour(face(shot), alarm) == lit;
            }
            ASSERT_TRUE(taken);
            EXPECT_GE(testsupport::textContrast(shot, text), 4.5);
        }
    }

    // The officer acknowledges the alarm in the alert row: the banner stays lit from then on.
    QQuickItem* acknowledge = item("acknowledge");
    ASSERT_NE(acknowledge, nullptr);
    ASSERT_NO_FATAL_FAILURE(click(acknowledge));
    ASSERT_TRUE(testsupport::waitFor(
        [&] { return env.alerts->alert("USW257400001", 3097)->state() == korvel::bam::Acknowledged; }, 5000));
    const QColor alarm = banner->property("border").value<QObject*>()->property("color").value<QColor>();
    testsupport::waitFrames(window);
    int unlit = 0;
    // Two seconds, four phases of a flash: none may show the unlit face.
    for (int sample = 0; sample < 20; ++sample) {
        unlit += !testsupport::similarColour(face(window->grabWindow()), alarm);
        QTest::qWait(100);
    }
    EXPECT_EQ(unlit, 0) << "pictures of the banner unlit after the acknowledgement";
    EXPECT_TRUE(banner->isVisible()) << "the distress still stands";
}

// On a touch screen the banner shares the place between the arrows under the side pages: the
// page's name stays in sight there, clear of the banner, and follows the arrows.
TEST_F(ShipInDistress, ThePageNameStaysBetweenTheArrowsBesideTheBanner)
{
    ASSERT_NO_FATAL_FAILURE(raiseDistress());
    ASSERT_TRUE(showAt(kConsoleLayouts[1]));
    QQuickItem* panel = item("rightPanel");
    QQuickItem* title = item("sidePageTitle");
    QQuickItem* banner = item("sosBanner");
    ASSERT_TRUE(title && banner);
    for (int step = 0; step < 3; ++step) {
        SCOPED_TRACE(step);
        QVariant name;
        QMetaObject::invokeMethod(panel, "pageTitle", Q_RETURN_ARG(QVariant, name),
                                  Q_ARG(QVariant, panel->property("shownIndex")));
        EXPECT_TRUE(title->isVisible());
        const QRect seen = testsupport::shownRect(title);
        EXPECT_GT(seen.width(), 0);
        EXPECT_GE(seen.height(), int(title->height()) - 1) << "whole in height";
        EXPECT_EQ(title->property("text").toString(), name.toString());
        EXPECT_FALSE(title->property("truncated").toBool());
        EXPECT_FALSE(distressRect(title).intersects(distressRect(banner))) << "clear of the banner";
        EXPECT_GE(banner->height(), 34.0) << "a finger's size";
        const int before = panel->property("shownIndex").toInt();
        ASSERT_NO_FATAL_FAILURE(press(item("nextSidePage"), true));
        ASSERT_TRUE(testsupport::waitFor([&] { return panel->property("shownIndex").toInt() != before; }, 5000));
        testsupport::waitFrames(window);
    }
}

// The DSC page of the selected ship in distress: every value whole across the page and clear of
// the others, the position above all, at the desk and on the touch screen's narrow panel.
TEST_F(ShipInDistress, TheDscPageShowsEveryValueWhole)
{
    ASSERT_NO_FATAL_FAILURE(hear({"PECSU,257400001,54.00808,3.01744,90.0,0.8"}));
    ASSERT_NO_FATAL_FAILURE(raiseDistress());
    for (const ConsoleLayout& layout : kConsoleLayouts) {
        SCOPED_TRACE(layout.name());
        ASSERT_TRUE(showAt(layout));
        // Selected as a click on its mark or its row selects it.
        std::shared_ptr<ITarget> ship;
        ASSERT_TRUE(korvel::ecs::lookup::uswRadioStationHandler()->getTarget(257400001, ship));
        if (!ship->isEqual(korvel::ecs::lookup::targets()->getSelectedTarget()))
            korvel::ecs::lookup::targets()->selectTarget(ship);
        ASSERT_TRUE(testsupport::waitFor([&] { return dscTitle() == "DSC 257400001"; }, 5000));
        // Values read every second: the page's second reading laid out.
        QQuickItem* page = dscPage();
        ASSERT_NE(page, nullptr);
        ASSERT_TRUE(testsupport::waitFor(
            [&] {
                std::vector<QQuickItem*> texts;
                shownTexts(page, texts);
                return std::any_of(texts.begin(), texts.end(), [](QQuickItem* t) {
                    return t->property("text").toString().contains("km/h") ||
                           t->property("text").toString().contains("kn");
                });
            },
            5000));
        testsupport::waitFrames(window, 3);
        testsupport::screenshotIfAsked(window, ("distress-dsc-page-" + layout.name()).c_str());
        std::vector<QQuickItem*> texts;
        shownTexts(page, texts);
        const auto [clipLeft, clipRight] = distressAcross(page);
        const double pageLeft = std::max(clipLeft, distressRect(page).left());
        const double pageRight = std::min(clipRight, distressRect(page).right());
        bool latitude = false, longitude = false;
        for (QQuickItem* text : texts) {
            const QString value = text->property("text").toString();
            SCOPED_TRACE(value.toStdString());
            latitude = latitude || (value.contains("N") && value.contains("54\u00b000"));
            longitude = longitude || (value.contains("E") && value.contains("003\u00b001"));
            const auto [left, right] = distressAcross(text);
            const QRectF ink = distressInk(text);
            EXPECT_GE(ink.left(), std::max(left, pageLeft) - 0.5) << "cut at the left";
            EXPECT_LE(ink.right(), std::min(right, pageRight) + 0.5) << "cut at the right";
            EXPECT_FALSE(text->property("truncated").toBool());
        }
        EXPECT_TRUE(latitude && longitude) << "the position shown";
        for (size_t i = 0; i < texts.size(); ++i)
            for (size_t j = i + 1; j < texts.size(); ++j) {
                const auto inked = [](QQuickItem* t) { return distressInk(t).adjusted(0.5, 0.5, -0.5, -0.5); };
                EXPECT_FALSE(inked(texts[i]).intersects(inked(texts[j])))
                    << texts[i]->property("text").toString().toStdString() << " runs into "
                    << texts[j]->property("text").toString().toStdString();
            }
    }

    // Every text of the page reads on its face in every palette, the nature of distress too.
    ASSERT_TRUE(showAt(kConsoleLayouts[0]));
    const char* const palettes[] = {"day", "dusk", "night"};
    for (int palette = 0; palette < 3; ++palette) {
        SCOPED_TRACE(palettes[palette]);
        ecs()->setSetting(EcsSettings::SYSTEM_DISPLAY_PALETTE, palette, false);
        testsupport::waitFrames(window, 3);
        const QImage shot = window->grabWindow();
        std::vector<QQuickItem*> texts;
        shownTexts(dscPage(), texts);
        for (QQuickItem* text : texts) {
            if (testsupport::shownRect(text).isEmpty())
                continue;
            EXPECT_GE(testsupport::textContrast(shot, text), 4.5) << text->property("text").toString().toStdString();
        }
    }
}

// The targets table: the ship in distress on the alarm's colour at the top, as the ferry in the
// dangerous-target alarm; a click on every caption sorts by it, the arrow above it large enough
// to see, at the desk and scaled for a finger.
TEST_F(ShipInDistress, TheTargetsTableMarksTheDistressAndSortsByEveryCaption)
{
    sim::InjectedTarget ferry = ferryAt({54.02, 3.05});
    ferry.heading = 172.0;
    env.sdk->fakeTargets().inject(ferry);
    sim::InjectedTarget vela = ferry;
    vela.id = 244000002;
    vela.name = "VELA";
    vela.position = QGeoCoordinate(53.99, 2.98);
    vela.cog = 79.7;
    env.sdk->fakeTargets().inject(vela);
    const auto cpa = env.alerts->createKey("", "CPA257000009", 3050);
    env.alerts->raise(cpa, korvel::bam::Alarm, korvel::bam::CategoryA, L"CPA/TCPA",
                      L"Dangerous target 257000009 SKARVEL FERRY", L"Dangerous target 257000009 SKARVEL FERRY");
    ASSERT_NO_FATAL_FAILURE(raiseDistress());

    for (const ConsoleLayout& layout : kConsoleLayouts) {
        SCOPED_TRACE(layout.name());
        ASSERT_TRUE(showAt(layout));
        auto* page = qobject_cast<QQuickItem*>(
            testsupport::openPanelPage(window, env.app->GetGui(), item("basement"), "TargetsTableWidget"));
        ASSERT_NE(page, nullptr);
        QObject* view = page->property("view").value<QObject*>();
        ASSERT_NE(view, nullptr);
        // The rows on screen, top to bottom, by their number cells.
        const auto numberCells = [&] {
            std::vector<QQuickItem*> cells;
            for (QQuickItem* cell : testsupport::quickItems(page, "numberCell"))
                if (cell->isVisible() && testsupport::shownRect(cell).height() > 0)
                    cells.push_back(cell);
            std::sort(cells.begin(), cells.end(),
                      [](QQuickItem* a, QQuickItem* b) { return distressRect(a).top() < distressRect(b).top(); });
            return cells;
        };
        ASSERT_TRUE(testsupport::waitFor([&] { return numberCells().size() >= 3; }, 10000));
        testsupport::waitFrames(window, 3);
        testsupport::screenshotIfAsked(window, ("distress-targets-table-" + layout.name()).c_str());
        const QImage shot = window->grabWindow();
        const QColor alarm = item("sosBanner")->property("border").value<QObject*>()->property("color").value<QColor>();
        QStringList alarmed;
        for (QQuickItem* cell : numberCells()) {
            const QRect r = testsupport::shownRect(cell);
            // The cell's face beside its text.
            if (testsupport::similarColour(shot.pixelColor(QPoint(r.right() - 3, r.top() + 3)), alarm))
                alarmed << cell->property("text").toString();
        }
        EXPECT_EQ(alarmed.size(), 2) << "the ferry and the ship in distress on the alarm's colour";
        EXPECT_TRUE(alarmed.contains("257400001"))
            << "the ship in distress; on the alarm's colour: " << alarmed.join(' ').toStdString();
        QStringList top;
        for (QQuickItem* cell : numberCells())
            top << cell->property("text").toString();
        QStringList first = top.mid(0, 2);
        first.sort();
        EXPECT_EQ(first.join(' ').toStdString(), "257000009 257400001")
            << "the alarms first: " << top.join(' ').toStdString();

        // Every caption takes its click and sorts; the arrow shows above it.
        QQuickItem* table = item("targetsTable");
        auto* list = table->property("flickableItem").value<QQuickItem*>();
        QQuickItem* headers = list ? list->property("headerItem").value<QQuickItem*>() : nullptr;
        ASSERT_NE(headers, nullptr);
        struct Caption
        {
            const char* text;
            int column;
        };
        const std::vector<Caption> captions =
            layout.touch
                ? std::vector<Caption>{{"Distance", 4}, {"\u2116", 0}}
                : std::vector<Caption>{{"COG", 8},     {"SOG", 9},    {"HDG", 10},     {"LAT", 11}, {"LON", 12},
                                       {"Source", 13}, {"\u2116", 0}, {"Distance", 4}, {"Alarm", 1}};
        for (const Caption& caption : captions) {
            SCOPED_TRACE(caption.text);
            QQuickItem* header = testsupport::itemWithText(headers, QString::fromUtf8(caption.text));
            ASSERT_NE(header, nullptr);
            ASSERT_FALSE(testsupport::shownRect(header).isEmpty()) << "in sight";
            QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier, testsupport::centreOf(header));
            EXPECT_TRUE(
                testsupport::waitFor([&] { return view->property("sortColumn").toInt() == caption.column; }, 3000))
                << "sorted by " << view->property("sortColumn").toInt();
            testsupport::waitFrames(window, 2);
            // The arrow's ink in the header cell above the caption's letters.
            const QImage picture = window->grabWindow();
            const QRectF cell = distressRect(header->parentItem());
            const QColor ink = header->property("color").value<QColor>();
            QRect drawn;
            // In the top third of the cell, above the caption's letters, left of the separator.
            for (int y = int(cell.top()); y < int(cell.top() + 0.36 * cell.height()); ++y)
                for (int x = int(cell.left()) + 2; x < int(cell.right()) - 8; ++x)
                    if (testsupport::similarColour(picture.pixelColor(x, y), ink, 24))
                        drawn |= QRect(x, y, 1, 1);
            const double finger = layout.touch ? 34.0 : 0.0;  // 9 mm at 96 dpi
            // The old arrow, 10 by 5, showed 7 by 4 pixels of ink.
            EXPECT_GE(drawn.width(), std::max(12.0, 0.45 * finger)) << "the arrow's width";
            EXPECT_GE(drawn.height(), std::max(6.0, finger / 5)) << "the arrow's height";
            EXPECT_LE(std::abs(drawn.center().x() - cell.center().x()), 2.0) << "above its caption";
        }
        item("basement")->setProperty("opened", false);
    }
}

// Settings → Targets → CPA/TCPA at the desk: each value's box beside its caption.
TEST_F(ShipInDistress, TheCpaAndTcpaBoxesSitBesideTheirCaptions)
{
    ASSERT_TRUE(showAt(kConsoleLayouts[0]));
    QObject* settings = testsupport::openPanelPage(window, env.app->GetGui(), item("basement"), "Settings");
    ASSERT_NE(settings, nullptr);
    QQuickItem* page = testsupport::openSettingsPage(window, settings, "CPA_TCPA");
    ASSERT_NE(page, nullptr);
    testsupport::screenshotIfAsked(window, "cpa-tcpa-page");
    for (const char* name : {"cpa", "tcpa"}) {
        SCOPED_TRACE(name);
        QQuickItem* row = testsupport::quickItems(page, name).value(0);
        ASSERT_NE(row, nullptr);
        QQuickItem* caption = row->childItems().value(0);
        auto* box = row->property("field").value<QQuickItem*>();
        ASSERT_TRUE(caption && box);
        const double captionEnd = distressRect(caption).left() + caption->property("contentWidth").toReal();
        const double gap = distressRect(box).left() - captionEnd;
        EXPECT_GE(gap, 0.0);
        EXPECT_LE(gap, 60.0) << "the box " << gap << " px right of its caption";
    }
}

// After a restart with a ship in distress stored, the alarm is raised again as the chart starts:
// from the first frame in which it stands, the banner shows it, flashing until acknowledged, the
// ship's mark is on the chart, the alert row above the side pages shows the alarm and the targets
// table, open at the stop and so at the start, lists the ship; the table shown then heads with
// the ship, saying why.
TEST_F(DistressAtRestart, TheBannerAndTheMarkStandWithTheAlarmFromItsFirstFrame)
{
    ASSERT_TRUE(testsupport::waitFor(
        [&] {
            return standingFrames() >= 5 &&
                   std::any_of(frames.begin(), frames.end(), [](const Frame& f) { return f.standing && f.tableOpen; });
        },
        10000))
        << "the stored distress's alarm stands again: " << frames.size() << " frames";
    QObject::disconnect(watch);
    int first = -1;
    for (size_t i = 0; i < frames.size(); ++i) {
        const Frame& f = frames[i];
        if (!f.standing)
            continue;
        if (first < 0)
            first = int(i);
        EXPECT_TRUE(f.banner && f.flashing && f.marked && f.alertShown && (!f.tableOpen || f.tableListsShip))
            << "frame " << i << " (the alarm's " << (int(i) - first + 1) << "): banner " << f.banner << ", flashing "
            << f.flashing << ", mark " << f.marked << ", alert row " << f.alertShown << ", table open " << f.tableOpen
            << " listing the ship " << f.tableListsShip;
    }
    testsupport::screenshotIfAsked(window, "distress-restart-first-frames");

    ASSERT_TRUE(showAt(kConsoleLayouts[0]));
    EXPECT_TRUE(testsupport::waitFor(
        [&] {
            return tableRowsInSight().value(0) == "257400001" &&
                   tableCell(0, korvel::ecs::gui::TargetsTableModel::AlarmRole).toString() ==
                       "SOS The ship is disabled and drifting";
        },
        5000))
        << tableRowsInSight().join(' ').toStdString() << ": "
        << tableCell(0, korvel::ecs::gui::TargetsTableModel::AlarmRole).toString().toStdString();
}

// After a restart, the alert list, the alert its page shows first and the alert row above the side
// pages give the distress the time the ship's page gives it: the call's, not the restart's, which
// raised its alarm again.
TEST_F(DistressAtRestart, TheAlertsGiveTheCallsTime)
{
    ASSERT_TRUE(showAt(kConsoleLayouts[0]));
    press(item("sosBanner"), false);
    ASSERT_TRUE(testsupport::waitFor([&] { return dscTitle() == "DSC 257400001"; }, 5000)) << dscTitle().toStdString();
    QString called;
    ASSERT_TRUE(testsupport::waitFor(
        [&] {
            std::vector<QQuickItem*> texts;
            shownTexts(dscPage(), texts);
            for (QQuickItem* text : texts)
                if (text->property("text").toString().startsWith("Call: "))
                    called = text->property("text").toString().mid(6);
            return !called.isEmpty();
        },
        5000))
        << "the call's time on the ship's page";
    ASSERT_NE(testsupport::openPanelPage(window, env.app->GetGui(), item("basement"), "alertsWidget"), nullptr);
    QQuickItem* row = nullptr;
    ASSERT_TRUE(testsupport::waitFor(
        [&] {
            for (QQuickItem* listed : testsupport::quickItems(item("alertTable"), "alertListRow"))
                if (listed->isVisible() &&
                    testsupport::itemWithText(listed, "Vessel 257400001 The ship is disabled and drifting"))
                    row = listed;
            return row != nullptr;
        },
        5000));
    std::vector<QQuickItem*> cells;
    shownTexts(row, cells);
    QStringList texts;
    for (QQuickItem* cell : cells)
        texts << cell->property("text").toString();
    EXPECT_TRUE(texts.contains(called)) << "called " << called.toStdString() << "; listed "
                                        << texts.join(" | ").toStdString();
    for (const char* view : {"mostDangerous", "alertRow"}) {
        QQuickItem* time = testsupport::quickItems(item(view), "time").value(0);
        ASSERT_NE(time, nullptr) << view;
        EXPECT_TRUE(time->property("text").toString().startsWith(called))
            << view << ": " << time->property("text").toString().toStdString() << ", called " << called.toStdString();
    }
}

// The targets table follows the alert manager whatever its refresh interval: with "Manual"
// chosen, the AIS-SART's alarm and then a distress call each mark their row at the top of the
// table, saying why, without an Update.
TEST_F(ShipInDistress, TheTargetsTableMarksAnAlarmAsItIsRaisedWhateverItsRefresh)
{
    using korvel::ecs::gui::TargetsTableModel;
    ASSERT_TRUE(showAt(kConsoleLayouts[0]));
    aisReport(244000001, "NORDKAP", QGeoCoordinate(54.1, 3.2));
    aisReport(970570001, {}, kSart, ATK_Sart);  // heard, not yet active
    auto* page = qobject_cast<QQuickItem*>(
        testsupport::openPanelPage(window, env.app->GetGui(), item("basement"), "TargetsTableWidget"));
    ASSERT_NE(page, nullptr);
    QQuickItem* box = testsupport::quickItems(page, "refreshInterval").value(0);
    ASSERT_NE(box, nullptr);
    ASSERT_TRUE(testsupport::chooseInDropDown(window, box, "Manual"));
    click(testsupport::quickItems(page, "updateButton").value(0));
    ASSERT_TRUE(testsupport::waitFor([&] { return tableView()->rowCount() == 2; }, 5000));
    EXPECT_FALSE(tableCell(tableRowOf("970570001"), TargetsTableModel::DangerousRole).toBool());

    activeSart();
    ASSERT_TRUE(env.alerts->alert("SART970570001", 3053)) << "the engine's SART alarm";
    EXPECT_TRUE(testsupport::waitFor(
        [&] { return tableRowOf("970570001") == 0 && tableCell(0, TargetsTableModel::AlarmRole).toString() == "SART"; },
        5000))
        << "the SART's row: " << tableRowOf("970570001");
    EXPECT_TRUE(testsupport::waitFor(
        [&] {
            QQuickItem* cell = testsupport::itemWithText(item("targetsTable"), "SART");
            return cell && cell->isVisible() && !testsupport::shownRect(cell).isEmpty();
        },
        5000))
        << "the SART's reason in sight";

    ASSERT_NO_FATAL_FAILURE(raiseDistress());
    EXPECT_TRUE(testsupport::waitFor(
        [&] {
            const int row = tableRowOf("257400001");
            return row >= 0 && row < 2 &&
                   tableCell(row, TargetsTableModel::AlarmRole).toString() == "SOS The ship is disabled and drifting";
        },
        5000))
        << "the ship in distress listed with the alarms: row " << tableRowOf("257400001");
    testsupport::screenshotIfAsked(window, "targets-table-alarms");
}

// With the table scrolled to no row in particular and the alarms at its top, the officer ends a
// distress from the ship's page: its row leaves the alarms for the bottom (a ship without a name),
// and the view stays where the alarms still standing are in sight.
TEST_F(ShipInDistress, AfterEndTheStandingAlarmsStayInView)
{
    using korvel::ecs::gui::TargetsTableModel;
    reportTraffic();
    const auto cpa = env.alerts->createKey("", "CPA257000009", 3050);
    env.alerts->raise(cpa, korvel::bam::Alarm, korvel::bam::CategoryA, L"CPA/TCPA",
                      L"Dangerous target 257000009 SKARVEL FERRY", L"Dangerous target 257000009 SKARVEL FERRY");
    ASSERT_NO_FATAL_FAILURE(raiseDistress());
    ASSERT_NO_FATAL_FAILURE(hear({kSecondDistressCall}));
    ASSERT_TRUE(showAt(kConsoleLayouts[0]));
    auto* page = qobject_cast<QQuickItem*>(
        testsupport::openPanelPage(window, env.app->GetGui(), item("basement"), "TargetsTableWidget"));
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(testsupport::waitFor([&] { return tableView()->rowCount() == 17; }, 5000));
    ASSERT_TRUE(testsupport::waitFrames(window, 3));
    for (const char* alarm : {"257000009", "257400001", "257400002"})
        ASSERT_TRUE(tableRowsInSight().contains(alarm)) << alarm << " in sight before";

    // The ship chosen by its row; its page ends the distress.
    QQuickItem* row = numberCellInSight("257400001");
    ASSERT_NE(row, nullptr);
    click(row);
    ASSERT_TRUE(testsupport::waitFor([&] { return dscTitle() == "DSC 257400001"; }, 5000)) << dscTitle().toStdString();
    QQuickItem* end = item("endDistressButton");
    ASSERT_TRUE(testsupport::waitFor([&] { return end->isVisible(); }, 5000));
    click(end);
    QQuickItem* dialog = nullptr;
    for (QQuickItem* found : dscPage()->findChildren<QQuickItem*>("endDistressDialog"))
        dialog = found;
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(testsupport::waitFor([&] { return dialog->isVisible() && dialog->scale() == 1.0; }, 5000));
    click(testsupport::quickItems(dialog, "applyButton").value(0));

    ASSERT_TRUE(testsupport::waitFor(
        [&] {
            const int ended = tableRowOf("257400001");
            return ended == tableView()->rowCount() - 1 && !tableCell(ended, TargetsTableModel::DangerousRole).toBool();
        },
        5000))
        << "the ended ship's row goes to the bottom: " << tableRowOf("257400001");
    ASSERT_TRUE(testsupport::waitFrames(window, 4));
    testsupport::screenshotIfAsked(window, "targets-table-after-end");
    for (const char* alarm : {"257000009", "257400002"})
        EXPECT_TRUE(tableRowsInSight().contains(alarm)) << alarm << " in sight after the End";
}

// The officer chooses the ferry in the targets table and sorts by every caption in sight, one
// press putting the ferry's row last, by mouse at the desk and by finger on a touch screen: the
// rows of the ships in distress, whose alarms stand, stay in view through every sort, whatever row
// is chosen; the chosen row shows beside them where both fit.
TEST_F(ShipInDistress, TheAlarmRowsStayInViewThroughEverySort)
{
    reportTraffic();
    ASSERT_NO_FATAL_FAILURE(raiseDistress());
    ASSERT_NO_FATAL_FAILURE(hear({kSecondDistressCall}));
    const QString ferry = "257000009";
    for (const ConsoleLayout& layout : kConsoleLayouts) {
        SCOPED_TRACE(layout.name());
        ASSERT_TRUE(showAt(layout));
        auto* page = qobject_cast<QQuickItem*>(
            testsupport::openPanelPage(window, env.app->GetGui(), item("basement"), "TargetsTableWidget"));
        ASSERT_NE(page, nullptr);
        QObject* view = page->property("view").value<QObject*>();
        QObject* model = page->property("model").value<QObject*>();
        ASSERT_TRUE(view && model);
        ASSERT_TRUE(testsupport::waitFor([&] { return tableView()->rowCount() == 17; }, 5000));
        auto* list = item("targetsTable")->property("flickableItem").value<QQuickItem*>();
        QQuickItem* headers = list ? list->property("headerItem").value<QQuickItem*>() : nullptr;
        ASSERT_NE(headers, nullptr);
        const auto ascending = [&] {
            bool asc = false;
            QMetaObject::invokeMethod(view, "isSortAsc", Q_RETURN_ARG(bool, asc));
            return asc;
        };
        // A press on the caption where it shows, the order it gives drawn.
        const auto pressCaption = [&](QQuickItem* caption) {
            const int column = view->property("sortColumn").toInt();
            const bool asc = ascending();
            press(caption, layout.touch);
            EXPECT_TRUE(testsupport::waitFor(
                [&] { return view->property("sortColumn").toInt() != column || ascending() != asc; }, 3000))
                << "sorted";
            EXPECT_TRUE(testsupport::waitFrames(window, 3));
        };
        const auto alarmsInView = [&] {
            const QStringList shown = tableRowsInSight();
            return shown.contains("257400001") && shown.contains("257400002");
        };
        QQuickItem* name = testsupport::itemWithText(headers, "Name");
        ASSERT_NE(name, nullptr);
        // By name the other way: the ferry's row comes just below the alarms; the officer chooses it.
        while (view->property("sortColumn").toInt() != 2 || ascending())
            ASSERT_NO_FATAL_FAILURE(pressCaption(name));
        ASSERT_NE(numberCellInSight(ferry), nullptr) << tableRowsInSight().join(' ').toStdString();
        press(numberCellInSight(ferry), layout.touch);
        ASSERT_TRUE(testsupport::waitFor(
            [&] { return model->property("selectedRow").toInt() == tableRowOf(ferry) && tableRowOf(ferry) >= 0; },
            3000));
        ASSERT_TRUE(testsupport::waitFrames(window, 3));
        EXPECT_TRUE(alarmsInView()) << tableRowsInSight().join(' ').toStdString();

        // By name: the ferry's row last, out of the view that shows the alarms.
        pressCaption(name);
        ASSERT_EQ(tableRowOf(ferry), 16);
        testsupport::screenshotIfAsked(window, ("targets-table-chosen-last-" + layout.name()).c_str());
        EXPECT_TRUE(alarmsInView()) << "chosen row last: " << tableRowsInSight().join(' ').toStdString();

        // Every caption in sight, each both ways.
        const QStringList captions{"\u2116", "Alarm", "Name", "Call sign", "Distance", "Bearing", "CPA",
                                   "TCPA",   "COG",   "SOG",  "HDG",       "LAT",      "LON",     "Source"};
        for (const QString& text : captions) {
            QQuickItem* caption = testsupport::itemWithText(headers, text);
            if (!caption || testsupport::shownRect(caption).isEmpty())
                continue;
            for (int twice = 0; twice < 2; ++twice) {
                SCOPED_TRACE(text.toStdString() + (twice ? " again" : ""));
                pressCaption(caption);
                const QStringList shown = tableRowsInSight();
                EXPECT_TRUE(alarmsInView())
                    << "ferry in row " << tableRowOf(ferry) << "; in view " << shown.join(' ').toStdString();
                EXPECT_EQ(model->property("selectedRow").toInt(), tableRowOf(ferry)) << "the ferry stays chosen";
                if (tableRowOf(ferry) < shown.size()) {
                    EXPECT_TRUE(shown.contains(ferry)) << "the chosen row where it fits beside the alarms";
                }
            }
        }
        item("basement")->setProperty("opened", false);
    }
}

// A target behind a warning (an AIS-SART lost) is on the warning's face across its whole row, as
// one in an alarm is on the alarm's: no part of it reads as an alarm. The chosen row's frame goes
// round every cell of it, and every text of a marked row reads on its face, in every palette, at
// the desk and on a touch screen.
TEST_F(ShipInDistress, AMarkedRowIsOneFaceAndTheChosenOneIsFramedAcross)
{
    aisReport(970570001, {}, kSart, ATK_Sart);
    aisReport(257000009, "SKARVEL FERRY", QGeoCoordinate(54.02, 3.05));
    env.alerts->raise(env.alerts->createKey("", "Lost970570001", 3052), korvel::bam::Warning, korvel::bam::CategoryB,
                      L"Lost target", L"Lost target 970570001", L"Lost target 970570001");
    env.alerts->raise(env.alerts->createKey("", "CPA257000009", 3050), korvel::bam::Alarm, korvel::bam::CategoryA,
                      L"CPA/TCPA", L"Dangerous target 257000009 SKARVEL FERRY",
                      L"Dangerous target 257000009 SKARVEL FERRY");
    QObject* style = nullptr;
    for (QObject* found : window->findChildren<QObject*>())
        if (!style && found->property("colorChosenRowFrame").isValid())
            style = found;
    ASSERT_NE(style, nullptr);
    QObject* faces = style->property("alertMostDangerousWidget").value<QObject*>();
    ASSERT_NE(faces, nullptr);
    struct Marked
    {
        QString number;
        const char* face;
    };
    const std::vector<Marked> marked{{"970570001", "colorWarning"}, {"257000009", "colorAlarm"}};
    for (const ConsoleLayout& layout : kConsoleLayouts) {
        SCOPED_TRACE(layout.name());
        ASSERT_TRUE(showAt(layout));
        auto* page = qobject_cast<QQuickItem*>(
            testsupport::openPanelPage(window, env.app->GetGui(), item("basement"), "TargetsTableWidget"));
        ASSERT_NE(page, nullptr);
        QObject* model = page->property("model").value<QObject*>();
        ASSERT_NE(model, nullptr);
        ASSERT_TRUE(testsupport::waitFor(
            [&] {
                return tableView()->rowCount() == 2 &&
                       tableCell(0, korvel::ecs::gui::TargetsTableModel::DangerousRole).toBool() &&
                       tableCell(1, korvel::ecs::gui::TargetsTableModel::DangerousRole).toBool();
            },
            5000));
        auto* list = item("targetsTable")->property("flickableItem").value<QQuickItem*>();
        QQuickItem* headers = list ? list->property("headerItem").value<QQuickItem*>() : nullptr;
        QQuickItem* captions = headers ? headers->property("headerRow").value<QQuickItem*>() : nullptr;
        ASSERT_NE(captions, nullptr);
        const QRect shownList = testsupport::shownRect(list);
        for (const Marked& row : marked) {
            SCOPED_TRACE(row.number.toStdString());
            ASSERT_NE(numberCellInSight(row.number), nullptr);
            press(numberCellInSight(row.number), layout.touch);
            ASSERT_TRUE(testsupport::waitFor(
                [&] { return model->property("selectedRow").toInt() == tableRowOf(row.number); }, 3000));
            const char* const palettes[] = {"day", "dusk", "night"};
            for (int palette = 0; palette < 3; ++palette) {
                SCOPED_TRACE(palettes[palette]);
                ecs()->setSetting(EcsSettings::SYSTEM_DISPLAY_PALETTE, palette, false);
                ASSERT_TRUE(testsupport::waitFrames(window, 3));
                testsupport::screenshotIfAsked(window, ("targets-table-marked-" + row.number.toStdString() + "-" +
                                                        layout.name() + "-" + palettes[palette])
                                                           .c_str());
                const QImage shot = window->grabWindow();
                const QColor face = faces->property(row.face).value<QColor>();
                const QColor frame = style->property("colorChosenRowFrame").value<QColor>();
                const QRectF cells = distressRect(numberCellInSight(row.number));
                // Each column in sight: the frame on the row's edges; the face beside the end of a
                // captioned column's text (a button has its own).
                for (QQuickItem* column : captions->childItems()) {
                    const QRect across = testsupport::shownRect(column) & shownList;
                    if (!column->isVisible() || across.width() < 8)
                        continue;
                    std::vector<QQuickItem*> caption;
                    shownTexts(column, caption);
                    const QPoint end(across.right() - 3, int(cells.center().y()));
                    if (!caption.empty() && shownList.contains(distressRect(column).toAlignedRect())) {
                        EXPECT_TRUE(testsupport::similarColour(shot.pixelColor(end), face, 24))
                            << "face at x " << end.x() << ": " << shot.pixelColor(end).name().toStdString() << ", not "
                            << face.name().toStdString();
                    }
                    for (const int edge : {int(cells.top()) + 1, int(cells.bottom()) - 1}) {
                        const QPoint at(across.center().x(), edge);
                        EXPECT_TRUE(testsupport::similarColour(shot.pixelColor(at), frame, 24))
                            << "frame at " << at.x() << "," << at.y() << ": "
                            << shot.pixelColor(at).name().toStdString();
                    }
                }
                // Every cell's text of the row reads on its face.
                QQuickItem* loader = numberCellInSight(row.number)->parentItem();
                QQuickItem* rowCells = loader ? loader->parentItem() : nullptr;
                ASSERT_NE(rowCells, nullptr);
                for (QQuickItem* cell : rowCells->childItems()) {
                    QQuickItem* text = cell->childItems().value(0);
                    if (!text || !text->inherits("QQuickText") || text->property("text").toString().isEmpty() ||
                        (testsupport::shownRect(text) & shownList).isEmpty())
                        continue;
                    EXPECT_GE(testsupport::textContrast(shot, text), 4.5)
                        << text->property("text").toString().toStdString();
                }
            }
            ecs()->setSetting(EcsSettings::SYSTEM_DISPLAY_PALETTE, 0, false);
        }
        item("basement")->setProperty("opened", false);
    }
}

// The alert list: the row of a distress and that of the AIS-SART go to their targets as the
// banner does (the target chosen, its page beside the chart, the chart centred on it); a row
// about no target offers nothing. "ACK" is offered for the chosen alert only while it waits for
// acknowledgement, and acts on the alert chosen, wherever a new alert moves its row.
TEST_F(ShipInDistress, TheAlertListGoesToItsTargetsAndAcknowledgesOnlyWhatWaits)
{
    ASSERT_NO_FATAL_FAILURE(raiseDistress());
    activeSart();
    auto grounding = env.alerts->createKey("", "Grounding alarm", 3031);
    env.alerts->raise(grounding, korvel::bam::Alarm, korvel::bam::CategoryA, L"s", L"Grounding alarm", L"t");
    ASSERT_TRUE(showAt(kConsoleLayouts[0]));
    ASSERT_NE(testsupport::openPanelPage(window, env.app->GetGui(), item("basement"), "alertsWidget"), nullptr);
    QQuickItem* list = item("alertTable");
    QQuickItem* ack = item("acknowledgeRow");
    ASSERT_TRUE(list && ack);
    const auto rowOf = [&](const QString& text) -> QQuickItem* {
        for (QQuickItem* row : testsupport::quickItems(list, "alertListRow"))
            if (row->isVisible() && testsupport::itemWithText(row, text))
                return row;
        return nullptr;
    };
    const QString distress = "Vessel 257400001 The ship is disabled and drifting";
    const QString sart = "AIS-SART active 970570001";
    ASSERT_TRUE(testsupport::waitFor([&] { return rowOf(distress) && rowOf(sart) && rowOf("Grounding alarm"); }, 5000));
    const auto goButton = [&](QQuickItem* row) {
        QQuickItem* button = row ? testsupport::quickItems(row, "alertTargetButton").value(0) : nullptr;
        return button && button->isVisible() ? button : nullptr;
    };
    EXPECT_EQ(goButton(rowOf("Grounding alarm")), nullptr) << "a grounding alarm is about no target";
    auto* targets = korvel::ecs::lookup::targets();
    const auto chosen = [&](int type, unsigned long id) {
        const auto selected = targets->getSelectedTarget();
        unsigned long selectedId = 0;
        return selected && selected->getType() == type && selected->getId(selectedId) && selectedId == id;
    };

    ASSERT_NE(goButton(rowOf(sart)), nullptr);
    click(goButton(rowOf(sart)));
    EXPECT_TRUE(testsupport::waitFor([&] { return chosen(ITarget::Ais, 970570001); }, 5000)) << "the SART chosen";
    EXPECT_TRUE(testsupport::waitFor([&] { return chartCentre().distanceTo(kSart) < 1.0; }, 5000))
        << chartCentre().toString().toStdString();

    ASSERT_NE(goButton(rowOf(distress)), nullptr);
    click(goButton(rowOf(distress)));
    EXPECT_TRUE(testsupport::waitFor([&] { return chosen(ITarget::RadioStation, 257400001); }, 5000))
        << "the ship in distress chosen";
    EXPECT_TRUE(testsupport::waitFor([&] { return chartCentre().distanceTo(kFirstDistressAt) < 1.0; }, 5000))
        << chartCentre().toString().toStdString();
    EXPECT_TRUE(testsupport::waitFor(
        [&] { return item("rightPanel")->property("shownIndex").toInt() == dscPageIndex(); }, 5000))
        << "the DSC page beside the chart";
    testsupport::screenshotIfAsked(window, "alert-list-jump");

    // The distress's row chosen by its button: its alarm waits, ACK acknowledges it.
    ASSERT_TRUE(testsupport::waitFor([&] { return ack->isEnabled(); }, 3000));
    click(ack);
    EXPECT_TRUE(testsupport::waitFor(
        [&] {
            const auto alert = env.alerts->alert("USW257400001", UswRadioStationHandler::kAlertId);
            return alert && alert->isAcknowledged() && !ack->isEnabled();
        },
        5000))
        << "acknowledged, nothing left to acknowledge on the row";
    // Another row, then the acknowledged one again: ACK only for the one that waits.
    click(rowOf(sart));
    EXPECT_TRUE(testsupport::waitFor([&] { return ack->isEnabled(); }, 3000));
    click(rowOf(distress));
    testsupport::waitFrames(window, 2);
    EXPECT_FALSE(ack->isEnabled()) << "the distress's alarm is acknowledged already";

    // The SART's row chosen, a new alarm comes above it: ACK still acts on the SART's alarm.
    click(rowOf(sart));
    ASSERT_TRUE(testsupport::waitFor([&] { return ack->isEnabled(); }, 3000));
    auto newer = env.alerts->createKey("", "Crossing safety contour", 3033);
    env.alerts->raise(newer, korvel::bam::EmergencyAlarm, korvel::bam::CategoryA, L"s", L"Crossing safety contour",
                      L"t");
    ASSERT_TRUE(testsupport::waitFor([&] { return rowOf("Crossing safety contour") != nullptr; }, 5000));
    ASSERT_TRUE(testsupport::waitFrames(window, 2));
    click(ack);
    EXPECT_TRUE(env.alerts->alert("SART970570001", 3053)->isAcknowledged()) << "the chosen alert";
    EXPECT_FALSE(env.alerts->alert("Crossing safety contour", 3033)->isAcknowledged()) << "not the one now in its row";
}

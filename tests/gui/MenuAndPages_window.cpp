// The main menu and the pages of a fresh start on a real (virtual) display over the host
// stand-ins: the menu names its pages in words with the tooltips off, legible at every screen
// size, none of its labels in the alarm red; each page the demo host opens, opened on a fresh
// start as the host opens it, leaves no error line in the log and no QML warning.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include <QDateTime>
#include <QFontMetricsF>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>

#include "FakeLogBook.h"
#include "SceneFBO.h"
#include "common/FakePrograms.h"
#include "common/HostFixture.h"
#include "common/QuickItems.h"
#include "common/TestSupport.h"
#include "core/utils/SystemPaths.h"
#include "gui/GuiBase.h"
#include "gui/PageOpener.h"
#include "korvel/logger/ILogger.h"
#include "safety/UKCManager.h"
#include "settings/ChartSettings.h"
#include "settings/EcsSettings.h"
#include "settings/Settings.h"
#include "shell/SettingsPageNames.h"

ECS_STARTS_THREADS;

namespace {

using korvel::ecs::settings::ChartSettings;
using korvel::ecs::settings::EcsSettings;

class MenuAndPages : public ::testing::Test
{
protected:
    void SetUp() override
    {
        sim::registerEngineQmlTypes();
        testsupport::takeQtWarnings();
        // A volume tool, as the demo host has one.
        korvel::ecs::SystemPaths paths = korvel::ecs::SystemPaths::current();
        paths.volumeTool = m_fakes.write({"paudio-volume", 0, "50\n"});
        m_paths = std::make_unique<korvel::ecs::ScopedSystemPaths>(paths);
        env.app->setLogBook(book);
        env.initializeCore();
        gui = env.app->GetGui();
        ASSERT_NE(gui, nullptr);
        QSignalSpy ready(gui, &korvel::ecs::gui::GuiBase::scenesReady);
        ASSERT_TRUE(ready.count() > 0 || ready.wait(testsupport::scaled(20000)));
        ASSERT_TRUE(testsupport::waitExposed(window()));
    }
    void TearDown() override { EXPECT_EQ(testsupport::takeQtWarnings(), QStringList()); }

    QQuickWindow* window() const { return gui->getQuickWindow(0); }
    QQuickItem* item(const QString& name) const
    {
        return testsupport::quickItems(window()->contentItem(), name).value(0);
    }
    // A real click in the middle of the item, once it is shown at its full size.
    void click(QQuickItem* target) const
    {
        ASSERT_NE(target, nullptr);
        ASSERT_TRUE(testsupport::waitFor([&] { return target->isVisible() && target->width() > 0; }, 5000));
        const QPointF centre = target->mapToScene(QPointF(target->width() / 2, target->height() / 2));
        QTest::mouseClick(window(), Qt::LeftButton, Qt::NoModifier, centre.toPoint());
    }
    // The main window at one of the host's screen sizes (full-screen windows take no size), drawn.
    bool showAt(const QSize& size)
    {
        window()->showNormal();
        window()->resize(size);
        if (!testsupport::waitFor([&] { return window()->contentItem()->size() == QSizeF(size); }, 5000))
            return false;
        window()->grabWindow();
        return true;
    }

    // The layouts the console is shown in: the host's two screen sizes, touch and not; their names.
    static std::vector<std::tuple<bool, QSize, std::string>> layouts()
    {
        std::vector<std::tuple<bool, QSize, std::string>> all;
        for (const bool touch : {false, true})
            for (const QSize size : {QSize(1920, 1080), QSize(1280, 800)})
                all.emplace_back(touch, size,
                                 std::to_string(size.width()) + "x" + std::to_string(size.height()) +
                                     (touch ? " touch" : ""));
        return all;
    }
    // The main window in one of them, drawn.
    bool showIn(bool touch, const QSize& size)
    {
        env.app->GetSettings()->ecsSettings()->setSetting(EcsSettings::SYSTEM_IS_TOUCH_SCREEN, touch, false);
        return showAt(size);
    }

    // The bottom panel's page opened as the host opens it, a third of the window high, and drawn;
    // the page's item.
    QObject* openPanelPage(QQuickItem* panel, const char* name) const
    {
        return testsupport::openPanelPage(window(), gui, panel, name);
    }
    // The lines at error severity or above, as text.
    std::vector<std::string> errorLines() const
    {
        std::vector<std::string> errors;
        for (const auto& line : env.logger->lines())
            if (static_cast<int>(line.severity) >= static_cast<int>(korvel::logger::Error))
                errors.push_back(line.text);
        return errors;
    }

    testsupport::HostEnv env;
    std::shared_ptr<sim::FakeLogBook> book = std::make_shared<sim::FakeLogBook>();
    korvel::ecs::gui::GuiBase* gui = nullptr;
    testsupport::FakePrograms m_fakes;
    std::unique_ptr<korvel::ecs::ScopedSystemPaths> m_paths;
};

// With the abbreviation tooltips off (the default), a button says what it opens, at every screen
// size and touch or not in letters no smaller than the style's small text (a label of two lines
// shrunk to fit a narrow square is not read at a glance); the turn-off button is not red.
TEST_F(MenuAndPages, TheMainMenuNamesItsPagesInWords)
{
    ASSERT_FALSE(env.app->GetSettings()->ecsSettings()->getSetting(EcsSettings::SYSTEM_DISPLAY_TOOLTIPS).toBool());
    QQuickItem* menu = item("mainMenu");
    ASSERT_NE(menu, nullptr);
    // The main window's one style, the object that names the small text's size.
    QObject* styles = nullptr;
    for (QObject* child : window()->findChildren<QObject*>())
        if (!styles && child->metaObject()->indexOfProperty("smallFontSize") >= 0)
            styles = child;
    ASSERT_NE(styles, nullptr);
    const struct
    {
        const char* button;
        const char* text;
    } buttons[] = {{"menu_SAR", "Search and rescue"},
                   {"menu_alertsWidget", "Alerts log"},
                   {"menu_Logbook", "Logbook"},
                   {"menu_Routes", "Routes"},
                   {"menu_SencWidget", "Charts collection"},
                   {"menu_ObservationWidget", "Manual observation"},
                   {"menu_Radar", "Radar information"},
                   {"menu_ManualUpdateRoot", "User objects"},
                   {"menu_Markers", "Markers"},
                   {"menu_TargetsTableWidget", "Targets table"},
                   {"menu_navtexWidget", "NAVTEX"},
                   {"menu_Settings", "Settings"},
                   {"menu_turnOff", "Off | Reboot"}};
    for (const auto& [touch, size, layout] : layouts()) {
        SCOPED_TRACE(layout);
        ASSERT_TRUE(showIn(touch, size));
        click(item("menuButton"));
        ASSERT_TRUE(testsupport::waitFor([&] { return menu->isVisible() && menu->opacity() == 1.0; }, 5000));
        ASSERT_TRUE(testsupport::waitFrames(window()));
        const int minimumText = styles->property("smallFontSize").toInt();
        ASSERT_GT(minimumText, 0);
        for (const auto& b : buttons) {
            SCOPED_TRACE(b.button);
            QQuickItem* button = item(b.button);
            ASSERT_NE(button, nullptr);
            EXPECT_TRUE(button->isVisible());
            EXPECT_EQ(button->property("text").toString(), b.text);
            auto* label = button->property("contentItem").value<QQuickItem*>();
            ASSERT_NE(label, nullptr);
            EXPECT_EQ(label->property("text").toString(), b.text);
            EXPECT_FALSE(label->property("truncated").toBool());
            // Each line as high as a line of the style's small text in the label's font.
            QFont font = label->property("font").value<QFont>();
            font.setPixelSize(minimumText);
            const double lines = std::max(1, label->property("lineCount").toInt());
            EXPECT_GE(label->property("contentHeight").toDouble() / lines, QFontMetricsF(font).height() - 0.5)
                << label->property("contentHeight").toDouble() << " px for " << lines << " lines";
            EXPECT_LE(label->property("contentHeight").toDouble(), label->height() + 0.5);
            // Red (high in red, low in green and blue) is the alarms' colour only.
            const QColor colour = label->property("color").value<QColor>();
            EXPECT_FALSE(colour.red() > 160 && colour.green() < 100 && colour.blue() < 100)
                << colour.name().toStdString();
        }
        testsupport::screenshotIfAsked(window(), ("main-menu-" + layout).c_str());
        click(item("menuButton"));
        ASSERT_TRUE(testsupport::waitFor([&] { return !menu->isVisible(); }, 5000));
    }
    env.app->GetSettings()->ecsSettings()->setSetting(EcsSettings::SYSTEM_IS_TOUCH_SCREEN, false, false);
    click(item("menuButton"));
    ASSERT_TRUE(testsupport::waitFor([&] { return menu->isVisible() && menu->opacity() == 1.0; }, 5000));
    click(item("menu_Logbook"));
    EXPECT_TRUE(testsupport::waitFor([&] { return !menu->isVisible(); }, 5000));
}

// Opened at their default height (no height of the officer's stored), the alerts page has room for
// five rows of the alert list and of the hazards behind a grounding alarm (four on a touch screen of
// 1280×800), and the logbook shows five track positions, at every screen size, touch or not; the
// chart keeps at least half the window.
TEST_F(MenuAndPages, TheListPagesOpenWithRoomForFiveRows)
{
    const int64_t now = QDateTime::currentMSecsSinceEpoch();
    std::vector<LogRecordTrack> track;
    for (int64_t t = 0; t < 60; ++t) {
        LogRecordTrack r;
        r.time = now - 600'000 + t * 10'000;
        r.lat = 54.0 + static_cast<double>(t) * 0.0001;
        r.lon = 3.0;
        track.push_back(r);
    }
    ASSERT_TRUE(book->seed(track));
    QQuickItem* panel = item("basement");
    ASSERT_NE(panel, nullptr);
    QObject* styles = nullptr;
    for (QObject* child : window()->findChildren<QObject*>())
        if (!styles && child->metaObject()->indexOfProperty("controlHeight") >= 0)
            styles = child;
    ASSERT_NE(styles, nullptr);
    // Whole rows of `height` the list has room for.
    const auto room = [](QQuickItem* list, double height) {
        return list && list->isVisible() ? static_cast<int>((list->height() + 0.5) / height) : -1;
    };
    for (const auto& [touch, size, layout] : layouts()) {
        SCOPED_TRACE(layout);
        ASSERT_TRUE(showIn(touch, size));
        panel->setProperty("storedHeight", 0);
        const double controlHeight = styles->property("controlHeight").toDouble();
        const double fingerRow = std::max(controlHeight, styles->property("touchTarget").toDouble());
        // On a touch screen of 1280×800 a page's own height leaves the chart half the room below
        // the indication row (own ship kept in view): there the alerts page has room for four.
        const int listRows = touch && size.height() == 800 ? 4 : 5;

        emit gui->openWidget("alertsWidget");
        QQuickItem* alerts = nullptr;
        ASSERT_TRUE(testsupport::waitFor([&] { return (alerts = item("alertTable")) && alerts->isVisible(); }, 5000));
        ASSERT_TRUE(testsupport::waitFrames(window()));
        QQuickItem* alertRows = testsupport::quickItems(alerts, "rows").value(0);
        EXPECT_GE(room(alertRows, fingerRow), listRows)
            << "alert list, " << (alertRows ? alertRows->height() : 0) << " px";
        click(item("hazardsButton"));
        QQuickItem* hazards = nullptr;
        ASSERT_TRUE(testsupport::waitFor([&] { return (hazards = item("hazards")) && hazards->isVisible(); }, 5000));
        ASSERT_TRUE(testsupport::waitFrames(window()));
        EXPECT_GE(room(hazards, controlHeight), listRows) << "hazards, " << hazards->height() << " px";
        EXPECT_LE(panel->height(), size.height() / 2.0);
        testsupport::screenshotIfAsked(window(), ("hazards-default-" + layout).c_str());
        click(item("hazardsButton"));

        emit gui->openWidget("Logbook");
        QQuickItem* table = nullptr;
        ASSERT_TRUE(
            testsupport::waitFor([&] { return (table = item("LogbookTrackTable")) && table->isVisible(); }, 5000));
        // The track's rows wholly in the table's view, top to bottom (wider than the view, they
        // scroll sideways).
        const auto shownRows = [&] {
            auto* list = table->property("flickableItem").value<QQuickItem*>();
            const QRect view = list ? testsupport::shownRect(list) : QRect();
            int whole = 0;
            for (QQuickItem* row : testsupport::quickItems(table, "tableRow")) {
                const QRect at = row->mapRectToScene(QRectF(0, 0, row->width(), row->height())).toAlignedRect();
                whole += row->isVisible() && at.top() + 1 >= view.top() && at.bottom() - 1 <= view.bottom();
            }
            return whole;
        };
        EXPECT_TRUE(testsupport::waitFor([&] { return shownRows() >= 5; }, 5000)) << shownRows() << " rows";
        EXPECT_LE(panel->height(), size.height() / 2.0);
        testsupport::screenshotIfAsked(window(), ("logbook-default-" + layout).c_str());
    }
    env.app->GetSettings()->ecsSettings()->setSetting(EcsSettings::SYSTEM_IS_TOUCH_SCREEN, false, false);
}

// Every page the demo host opens by name, opened as it does in the main window at the host's
// screen sizes, the panel a third of the window high: no page logs an error on a fresh start
// or draws with a QML warning (a binding loop shows only at a page's real size).
TEST_F(MenuAndPages, EveryPageOpenedOnAFreshStartLogsNoErrorAndNoWarning)
{
    QQuickItem* panel = item("basement");
    ASSERT_NE(panel, nullptr);
    for (const QSize size : {QSize(1920, 1080), QSize(1280, 800)}) {
        SCOPED_TRACE(size.width());
        ASSERT_TRUE(showAt(size)) << window()->width() << "x" << window()->height();
        env.logger->clear();
        EXPECT_EQ(testsupport::takeQtWarnings(), QStringList());
        for (const char* name : korvel::ecs::gui::kPanelPageNames) {
            // Opened last, with its own pages.
            if (std::string_view(name) == "Settings")
                continue;
            SCOPED_TRACE(name);
            openPanelPage(panel, name);
            EXPECT_EQ(errorLines(), std::vector<std::string>());
            EXPECT_EQ(testsupport::takeQtWarnings(), QStringList());
            env.logger->clear();
        }
        QObject* settings = openPanelPage(panel, "Settings");
        ASSERT_NE(settings, nullptr);
        for (const char* name : korvel::ecs::gui::kSettingsPageNames) {
            SCOPED_TRACE(name);
            testsupport::openSettingsPage(window(), settings, name);
            EXPECT_EQ(errorLines(), std::vector<std::string>());
            EXPECT_EQ(testsupport::takeQtWarnings(), QStringList());
            env.logger->clear();
        }
    }
}

// The portrayal page with its notes shown (a contour and the safety values not in force), in the
// main window at the host's screen sizes: the notes wrap to the page's width without a binding loop.
TEST_F(MenuAndPages, ThePortrayalPageShowsItsNotesWithoutAWarning)
{
    env.app->ukcManager()->setSafetyContour(30.0);
    env.app->GetSettings()->ecsSettings()->setSetting(EcsSettings::UKC_MANAGEMENT_ENABLED, true);
    env.app->GetSettings()->chartSettings()->setSetting(ChartSettings::DEEP_CONTOUR, 4.0);
    QQuickItem* panel = item("basement");
    ASSERT_NE(panel, nullptr);
    for (const QSize size : {QSize(1280, 800), QSize(1920, 1080)}) {
        SCOPED_TRACE(size.width());
        ASSERT_TRUE(showAt(size)) << window()->width() << "x" << window()->height();
        EXPECT_EQ(testsupport::takeQtWarnings(), QStringList());
        QObject* settings = openPanelPage(panel, "Settings");
        ASSERT_NE(settings, nullptr);
        QQuickItem* page = testsupport::openSettingsPage(window(), settings, "Portrayal");
        ASSERT_NE(page, nullptr);
        for (const char* name : {"deepContourNote", "safetyContourNote", "safetyDepthNote"}) {
            QQuickItem* note = testsupport::quickItems(page, name).value(0);
            ASSERT_NE(note, nullptr) << name;
            EXPECT_TRUE(note->isVisible()) << name;
            EXPECT_GT(note->property("lineCount").toInt(), 0) << name;
            EXPECT_LE(note->property("contentWidth").toDouble(), note->width() + 1) << name;
        }
        window()->grabWindow();
        EXPECT_EQ(testsupport::takeQtWarnings(), QStringList());
        emit gui->openWidget("Logbook");
        ASSERT_TRUE(testsupport::waitFor([&] { return panel->property("currentName").toString() == "Logbook"; }, 5000));
    }
}

}  // namespace

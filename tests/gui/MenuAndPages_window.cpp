// The main menu and the pages of a fresh start on a real (virtual) display over the host
// stand-ins: the menu names its pages in words with the tooltips off, none of its labels in the
// alarm red; each page the demo host opens, opened on a fresh start as the host opens it, leaves
// no error line in the log and no QML warning.
#include <gtest/gtest.h>

#include <string_view>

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
    // The bottom panel's page opened as the host opens it, a third of the window high, and drawn;
    // the page's item.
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

// With the abbreviation tooltips off (the default), a button says what it opens; the turn-off
// button is not red.
TEST_F(MenuAndPages, TheMainMenuNamesItsPagesInWords)
{
    ASSERT_FALSE(env.app->GetSettings()->ecsSettings()->getSetting(EcsSettings::SYSTEM_DISPLAY_TOOLTIPS).toBool());
    click(item("menuButton"));
    QQuickItem* menu = item("mainMenu");
    ASSERT_NE(menu, nullptr);
    ASSERT_TRUE(testsupport::waitFor([&] { return menu->isVisible() && menu->opacity() == 1.0; }, 5000));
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
        // Red (high in red, low in green and blue) is the alarms' colour only.
        const QColor colour = label->property("color").value<QColor>();
        EXPECT_FALSE(colour.red() > 160 && colour.green() < 100 && colour.blue() < 100) << colour.name().toStdString();
    }
    testsupport::screenshotIfAsked(window(), "main-menu");
    click(item("menu_Logbook"));
    EXPECT_TRUE(testsupport::waitFor([&] { return !menu->isVisible(); }, 5000));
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

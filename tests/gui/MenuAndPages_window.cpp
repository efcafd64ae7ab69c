// The main menu and the pages of a fresh start on a real (virtual) display over the host
// stand-ins: the menu names its pages in words with the tooltips off, none of its labels in the
// alarm red; each page opened on a fresh start leaves no error line in the log.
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
#include "gui/GuiBase.h"
#include "korvel/logger/ILogger.h"
#include "settings/EcsSettings.h"
#include "settings/Settings.h"

namespace {

using korvel::ecs::settings::EcsSettings;

class MenuAndPages : public ::testing::Test
{
protected:
    void SetUp() override
    {
        sim::registerEngineQmlTypes();
        testsupport::takeQtWarnings();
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

// Each page, opened on a fresh start with the stand-ins at their defaults, logs no error.
TEST_F(MenuAndPages, PagesOpenedOnAFreshStartLogNoError)
{
    QQuickItem* panel = item("basement");
    ASSERT_NE(panel, nullptr);
    const char* const bottomPages[] = {
        "SAR",          "alertsWidget",    "Logbook", "Routes", "SencWidget", "ObservationWidget", "TargetsTableWidget",
        "navtexWidget", "waterpostsWidget"};
    const char* const settingsPages[] = {"ChartObjects", "AISOwnShip", "NavtexFilterPage", "SettingsManage"};
    env.logger->clear();
    for (const char* name : bottomPages) {
        SCOPED_TRACE(name);
        emit gui->openWidget(name);
        EXPECT_TRUE(testsupport::waitFor(
            [&] { return panel->property("opened").toBool() && panel->property("currentName").toString() == name; },
            5000));
        QCoreApplication::processEvents();
        EXPECT_EQ(errorLines(), std::vector<std::string>());
        env.logger->clear();
    }
    emit gui->openWidget("Settings");
    ASSERT_TRUE(testsupport::waitFor([&] { return panel->property("currentName").toString() == "Settings"; }, 5000));
    QVariant loader;
    QMetaObject::invokeMethod(panel, "page", Q_RETURN_ARG(QVariant, loader), Q_ARG(QVariant, QVariant("Settings")));
    QObject* settings =
        loader.value<QObject*>() ? loader.value<QObject*>()->property("item").value<QObject*>() : nullptr;
    ASSERT_NE(settings, nullptr);
    for (const char* name : settingsPages) {
        SCOPED_TRACE(name);
        QVariant opened;
        QMetaObject::invokeMethod(settings, "open", Q_RETURN_ARG(QVariant, opened), Q_ARG(QVariant, QVariant(name)));
        EXPECT_TRUE(opened.toBool());
        QQuickItem* loader = item("settingsPageLoader");
        ASSERT_NE(loader, nullptr);
        EXPECT_TRUE(testsupport::waitFor(
            [&] {
                return loader->property("source").toUrl().fileName() == QString(name) + ".qml" &&
                       loader->property("item").value<QObject*>() != nullptr;
            },
            5000));
        QCoreApplication::processEvents();
        EXPECT_EQ(errorLines(), std::vector<std::string>());
        env.logger->clear();
    }
}

}  // namespace

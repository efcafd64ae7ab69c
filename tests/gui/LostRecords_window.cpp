// What the officer sees of files of the console's own damaged before a start: route monitoring
// taken up again from what is left of its record, else told in the window with the answer that
// lets it go; settings no page shows told until he has seen them; keyboard shortcuts replaced by
// the factory ones told until he acts.
#include "ConsoleWindowFixture.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

#include "routes/VoyageProcessor.h"
#include "settings/CommonData.h"
#include "settings/EcsSettings.h"
#include "settings/SettingRules.h"
#include "settings/Settings.h"

ECS_STARTS_THREADS;

namespace {

// What is planted before the start.
struct LostCase
{
    const char* name;
    const char* file;  // in the current configuration, or the user's folder for the shortcuts
    const char* defaults;  // the file as the console wrote it: these defaults with `route` active
    const char* route;  // monitored when the file was written; null: none
    bool cut;  // cut in half, as a power cut leaves it; else bytes that are no text
};

class LostRecordsWindow : public ConsoleWindowTest, public ::testing::WithParamInterface<LostCase>
{
protected:
    void SetUp() override
    {
        const LostCase& c = GetParam();
        ASSERT_TRUE(env.routesDb->database()->insertRoute(*harbour()));
        QByteArray written;
        if (c.defaults) {
            QFile source(QString::fromLatin1(c.defaults));
            ASSERT_TRUE(source.open(QIODevice::ReadOnly));
            QJsonObject object = QJsonDocument::fromJson(source.readAll()).object();
            if (c.route)
                object.insert("ACTIVATED_ROUTE_ID", QString::fromLatin1(c.route));
            written = QJsonDocument(object).toJson();
        } else {
            written = R"({"items": [{"handler_id": 1, "key": 16777275, "modifiers": 0, "mouse_buttons": 0}]})";
        }
        const QString dir = c.defaults ? configDir() : configDir() + "../users/Default/";
        ASSERT_TRUE(QDir().mkpath(dir));
        QFile target(dir + c.file);
        ASSERT_TRUE(target.open(QIODevice::WriteOnly));
        target.write(c.cut ? written.left(written.size() / 2) : QByteArray("\xff\xfe\x00\x01", 4));
        target.close();
        ConsoleWindowTest::SetUp();
    }
    QString configDir()
    {
        return QString::fromStdString(env.paths.getApplicationPaths().configRoot) + "/application-ecs/current_config/";
    }
    static std::shared_ptr<Route> harbour()
    {
        auto route = std::make_shared<Route>();
        route->uid = L"harbour";
        route->name = L"Harbour";
        route->checkStatus = RCS_Clear;
        for (const auto& [lat, lon] : std::vector<std::pair<double, double>>{{54.0, 3.0}, {54.0, 3.1}, {54.1, 3.1}}) {
            Waypoint wp;
            wp.position = QGeoCoordinate(lat, lon);
            wp.turnRadius = 0.1;
            wp.xtdStarboard = wp.xtdPort = 0.1;
            route->waypoints.push_back(wp);
        }
        return route;
    }
    void underWayEast() const
    {
        auto* ship = env.app->GetOwnShip();
        ship->SetPosition(54.0, 3.02, 0, 0, 0, 0);
        ship->setSog(10.0);
        ship->setCog(90.0);
        ship->setHdg(90.0, 0);
    }
    // The standing lines the window lists once the officer opens the badge, each with its answers.
    QQuickItem* openList()
    {
        QQuickItem* list = item("permanentMessageList");
        if (!list)
            return nullptr;
        if (!list->isVisible())
            click(item("messagesBadgeButton"));
        return testsupport::waitFor([list] { return list->isVisible(); }, 3000) ? list : nullptr;
    }
    // The visible text of the list that holds `part`.
    QQuickItem* line(const QString& part)
    {
        QQuickItem* list = openList();
        QQuickItem* found = nullptr;
        const auto walk = [&](const auto& self, QQuickItem* at) -> void {
            for (QQuickItem* child : at->childItems()) {
                if (!found && child->inherits("QQuickText") && child->isVisible() &&
                    child->property("text").toString().contains(part))
                    found = child;
                self(self, child);
            }
        };
        if (list)
            walk(walk, list);
        return found;
    }
    // The answer button "Seen" beneath the line that holds `part`.
    QQuickItem* seenOf(const QString& part)
    {
        QQuickItem* text = line(part);
        QQuickItem* column = text ? text->parentItem() : nullptr;
        for (QQuickItem* answer : column ? testsupport::quickItems(column, "messageAnswer") : QList<QQuickItem*>())
            if (answer->property("text").toString() == "Seen" && answer->isVisible())
                return answer;
        return nullptr;
    }
    QString newestMessage() const
    {
        QQuickItem* text = item("messageText");
        return text && text->isVisible() ? text->property("text").toString() : QString();
    }
};

TEST_P(LostRecordsWindow, WhatWasLostIsTakenUpAgainOrToldUntilTheOfficerActs)
{
    window->requestActivate();
    ASSERT_TRUE(showAt({1920, 1080}));
    const QString file = QString::fromLatin1(GetParam().file);
    if (file == "common_data.json" && GetParam().cut) {
        // The route the record named is monitored again, and the officer told how it came back.
        underWayEast();
        auto* voyage = env.app->GetVoyageProcessor();
        ASSERT_TRUE(testsupport::waitFor([&] { return voyage->isVoyageActivated(); }, 20000));
        QQuickItem* title = item("voyageTitle");
        ASSERT_NE(title, nullptr);
        EXPECT_TRUE(
            testsupport::waitFor([&] { return title->property("text").toString().startsWith("Harbour"); }, 5000))
            << title->property("text").toString().toStdString();
        EXPECT_TRUE(newestMessage().startsWith("Route monitoring of Harbour taken up again"))
            << newestMessage().toStdString();
        EXPECT_EQ(line("Route monitoring"), nullptr);
        testsupport::screenshotIfAsked(window, "route-taken-up-again");
        return;
    }
    const QString told = file == "common_data.json" ? "Route monitoring may have stopped at this start"
                         : file == "ecs.json"       ? "Settings of ecs.json that no settings page shows were lost"
                                                    : "Keyboard shortcuts: shortcuts.json could not be read";
    QQuickItem* seen = nullptr;
    ASSERT_TRUE(testsupport::waitFor([&] { return (seen = seenOf(told)) != nullptr; }, 10000))
        << "the line and its answer";
    testsupport::screenshotIfAsked(window, (std::string("lost-") + GetParam().name).c_str());
    click(seen);
    EXPECT_TRUE(testsupport::waitFor([&] { return line(told) == nullptr; }, 5000)) << "gone once seen";
    if (file == "ecs.json") {
        // What a page shows stays told until set or confirmed there.
        EXPECT_NE(line("Settings file ecs.json could not be read"), nullptr);
        for (const auto& r : env.app->GetSettings()->ecsSettings()->store().refusals())
            EXPECT_EQ(korvel::ecs::settings::ecsRules().loss(r.key), korvel::ecs::settings::Loss::Page)
                << r.key.toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Files, LostRecordsWindow,
                         ::testing::Values(LostCase{"RouteRecordCutInHalf", "common_data.json",
                                                    ":/common/defaults_settings/common_data.json", "harbour", true},
                                           LostCase{"RouteRecordNoText", "common_data.json",
                                                    ":/common/defaults_settings/common_data.json", "harbour", false},
                                           LostCase{"SettingsCutInHalf", "ecs.json",
                                                    ":/Varuvo/defaults_settings/ecs.json", nullptr, true},
                                           LostCase{"ShortcutsCutInHalf", "shortcuts.json", nullptr, nullptr, true}),
                         [](const ::testing::TestParamInfo<LostCase>& info) { return std::string(info.param.name); });

}  // namespace

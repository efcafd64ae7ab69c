// The grounding-check page and the portrayal page's under-keel-clearance rows on a real
// (virtual) display, over a started core: the safety values as the manager holds them, the
// settings that only apply together, and the polled minutes of the water-level correction.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QQmlApplicationEngine>
#include <QQmlComponent>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>

#include "StartedCoreFixture.h"
#include "common/ControlStub.h"
#include "common/HostFixture.h"
#include "common/QuickItems.h"
#include "common/TestSupport.h"
#include "gui/GuiBase.h"
#include "safety/UKCManager.h"
#include "settings/ChartSettings.h"
#include "settings/EcsSettings.h"
#include "settings/GroundingCheckSettings.h"
#include "settings/Settings.h"
#include "settings/VesselSettings.h"
#include "shell/MessagesModel.h"

ECS_STARTS_THREADS;

using korvel::ecs::UKCManager;
using korvel::ecs::settings::ChartSettings;
using korvel::ecs::settings::EcsSettings;
using korvel::ecs::settings::GroundingCheckSettings;
using korvel::ecs::settings::VesselSettings;

namespace {

class SafetyPagesTest : public safety_test::StartedCore
{
protected:
    void TearDown() override
    {
        m_window.reset();
        StartedCore::TearDown();
    }

    QQuickItem* show(const QString& page)
    {
        // The page's controls take the main window's surroundings.
        testsupport::installControlStub(*m_env.app->getEngine(), m_env.app->getEngine()->rootContext(),
                                        testsupport::sourceDir());
        QQmlComponent component(m_env.app->getEngine());
        component.setData(QStringLiteral("import QtQuick 2.15\nimport QtQuick.Window 2.15\n"
                                         "Window { width: 900; height: 900; visible: true\n"
                                         "  Loader { objectName: \"page\"; anchors.fill: parent\n"
                                         "          source: \"qrc:/common/qml/Settings/TamrixSettingsPages/%1\" } }")
                              .arg(page)
                              .toUtf8(),
                          QUrl("qrc:/test/SafetyPagesWindow.qml"));
        m_window.reset(qobject_cast<QQuickWindow*>(component.create()));
        EXPECT_TRUE(m_window) << component.errorString().toStdString();
        if (!m_window)
            return nullptr;
        EXPECT_TRUE(testsupport::waitExposed(m_window.get()));
        // Typed keys reach an active window only; no window manager activates it here.
        m_window->requestActivate();
        EXPECT_TRUE(testsupport::waitActive(m_window.get()));
        auto* loader = m_window->findChild<QQuickItem*>("page");
        return loader ? loader->property("item").value<QQuickItem*>() : nullptr;
    }
    QQuickItem* item(QQuickItem* page, const char* name)
    {
        const auto found = testsupport::quickItems(page, name);
        EXPECT_EQ(found.size(), 1) << name;
        return found.value(0);
    }
    QString text(QQuickItem* page, const char* name) { return item(page, name)->property("text").toString(); }
    // Types into a setting's field as the officer does: a tap, everything selected, the text, Return.
    void type(QQuickItem* page, const char* setting, const QString& text)
    {
        auto* field = item(page, setting)->property("field").value<QQuickItem*>();
        ASSERT_TRUE(field) << setting;
        QTest::mouseClick(m_window.get(), Qt::LeftButton, {}, testsupport::centreOf(field));
        QTest::keyClick(m_window.get(), Qt::Key_A, Qt::ControlModifier);
        for (const QChar c : text)  // no keyClicks for a window in Qt 5
            QTest::keyClick(m_window.get(), c.toLatin1());
        QTest::keyClick(m_window.get(), Qt::Key_Return);
    }

    UKCManager* ukc() { return m_env.app->ukcManager(); }
    GroundingCheckSettings* gc() { return m_env.app->GetSettings()->groundingCheckSettings(); }

    std::unique_ptr<QQuickWindow> m_window;
};

TEST_F(SafetyPagesTest, GroundCheckPageShowsTheSafetyValuesAndWhatApplies)
{
    ukc()->setSafetyDepth(4.5);
    ukc()->setSafetyContour(5.0);
    ukc()->setSafetyHeight(11.5);
    QQuickItem* page = show("Alarms/GroundCheck.qml");
    ASSERT_TRUE(page);
    EXPECT_EQ(text(page, "safetyDepth"), "4.5 m");
    EXPECT_EQ(text(page, "safetyContour"), "5.0 m");
    EXPECT_EQ(text(page, "safetyHeight"), "11.5 m");
    ukc()->setSafetyDepth(qQNaN());
    EXPECT_EQ(text(page, "safetyDepth"), "N/D");

    // Time or range, never both; the manual error only with the chart's accuracy counted.
    gc()->setSetting(GroundingCheckSettings::DISTANCE_TYPE, 0);
    EXPECT_TRUE(item(page, "detectionTime")->isVisible());
    EXPECT_FALSE(item(page, "detectionRange")->isVisible());
    gc()->setSetting(GroundingCheckSettings::DISTANCE_TYPE, 1);
    EXPECT_FALSE(item(page, "detectionTime")->isVisible());
    EXPECT_TRUE(item(page, "detectionRange")->isVisible());
    for (const auto& [use, manual, enabled] :
         {std::tuple{false, true, false}, std::tuple{true, false, false}, std::tuple{true, true, true}}) {
        gc()->setSetting(GroundingCheckSettings::ALERT_USE_CATZOC, use);
        gc()->setSetting(GroundingCheckSettings::ALERT_USE_CATZOC_MANUAL_INPUT, manual);
        EXPECT_EQ(item(page, "manualCatzoc")->isEnabled(), enabled) << use << manual;
    }
}

TEST_F(SafetyPagesTest, PortrayalPollsTheWaterLevelPeriodAndTheUkcDepth)
{
    qint64 steadyMs = 0;
    ukc()->setClocks({nullptr, [&steadyMs] { return steadyMs; }});
    m_env.app->GetSettings()->ecsSettings()->setSetting(EcsSettings::UKC_MANAGEMENT_ENABLED, false);
    m_env.app->GetSettings()->ecsSettings()->setSetting(EcsSettings::WATER_LEVEL_DURATION, 60);
    QQuickItem* page = show("Portrayal.qml");
    ASSERT_TRUE(page);
    EXPECT_FALSE(item(page, "ukcManagement")->isEnabled()) << "only an ECDIS may switch it";
    EXPECT_TRUE(testsupport::waitFor([&] { return text(page, "waterLevelMinutesLeft") == "60 min"; }, 3000));
    steadyMs += 61000;
    EXPECT_TRUE(testsupport::waitFor([&] { return text(page, "waterLevelMinutesLeft") == "59 min"; }, 3000));
    // With UKC management off the page shows the depth it would use.
    const double depth = ukc()->getUKCSafetyDepth();
    ASSERT_TRUE(std::isfinite(depth));
    EXPECT_TRUE(testsupport::waitFor(
        [&] { return text(page, "ukcSafetyDepth") == QString::number(depth, 'f', 1) + " m"; }, 3000));
}

// A correction entered for 60 min holds 60 min of elapsed time whatever the wall clock does in
// between (GNSS setting it, the officer changing it): the page's minutes and the two expiries
// (the warning, five minutes later the correction zeroed) come from the one clock.
TEST_F(SafetyPagesTest, TheWaterLevelPeriodHoldsAcrossAStepOfTheWallClock)
{
    struct Case
    {
        const char* what;
        qint64 stepSeconds;
    };
    const Case cases[] = {{"no step", 0}, {"back 3 h", -3 * 3600}, {"forward 3 h", 3 * 3600}};
    qint64 wall = 1'700'000'000, steadyMs = 0;
    const auto pass = [&](qint64 seconds) {
        wall += seconds;
        steadyMs += seconds * 1000;
    };
    ukc()->setClocks({[&wall] { return wall; }, [&steadyMs] { return steadyMs; }}, 5);
    EcsSettings* ecs = m_env.app->GetSettings()->ecsSettings();
    ecs->setSetting(EcsSettings::WATER_LEVEL_DURATION, 60);
    QQuickItem* page = show("Portrayal.qml");
    ASSERT_TRUE(page);
    const auto shows = [&](const QString& minutes) {
        return testsupport::waitFor([&] { return text(page, "waterLevelMinutesLeft") == minutes; });
    };
    const auto raised = [&](unsigned id) { return m_env.alerts->count("raise", id); };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ecs->setSetting(EcsSettings::EXCEEDING_WATER_LEVEL, 0.5);
        const size_t warnings = raised(3025), alarms = raised(3024);
        pass(20 * 60);
        wall += c.stepSeconds;
        EXPECT_TRUE(shows("40 min")) << text(page, "waterLevelMinutesLeft").toStdString();
        pass(39 * 60 + 59);
        EXPECT_TRUE(shows("1 min")) << text(page, "waterLevelMinutesLeft").toStdString();
        QTest::qWait(50);  // the timer looks ten times and finds a second left
        EXPECT_EQ(raised(3025), warnings);

        pass(1);
        EXPECT_TRUE(testsupport::waitFor([&] { return raised(3025) == warnings + 1; }));
        EXPECT_TRUE(shows("0 min"));
        pass(5 * 60);
        EXPECT_TRUE(testsupport::waitFor([&] { return raised(3024) == alarms + 1; }));
        EXPECT_DOUBLE_EQ(ukc()->waterLevel(), 0.0);
        EXPECT_TRUE(shows("60 min")) << "the zeroed correction's new period";
    }
}

// The safety contour and depth the chart uses are the page's to show: with UKC management on the
// manager's (the entered ones wait, greyed), with it off the entered ones.
TEST_F(SafetyPagesTest, PortrayalShowsTheSafetyValuesInForce)
{
    auto* ecs = m_env.app->GetSettings()->ecsSettings();
    ecs->setSetting(EcsSettings::UKC_MANAGEMENT_ENABLED, true);
    ukc()->setSafetyContour(30.0);
    ukc()->setSafetyDepth(30.0);
    QQuickItem* page = show("Portrayal.qml");
    ASSERT_TRUE(page);
    EXPECT_EQ(text(page, "safetyContourInForce"), "30.0 m");
    EXPECT_EQ(text(page, "safetyDepthInForce"), "30.0 m");
    EXPECT_FALSE(item(page, "safetyContour")->isEnabled());
    EXPECT_FALSE(item(page, "safetyDepth")->isEnabled());
    EXPECT_TRUE(item(page, "deepContour")->isEnabled());

    // Every entry that is not the value in force says so, and which value is.
    auto* chart = m_env.app->GetSettings()->chartSettings();
    chart->setSetting(korvel::ecs::settings::ChartSettings::SHALLOW_CONTOUR, 1.0);
    chart->setSetting(korvel::ecs::settings::ChartSettings::DEEP_CONTOUR, 4.0);
    const auto note = [&](const char* name) {
        QQuickItem* label = item(page, name);
        return label && label->isVisible() ? label->property("text").toString() : QString();
    };
    EXPECT_TRUE(note("safetyContourNote").startsWith("Not in force while UKC management is on"));
    EXPECT_TRUE(note("safetyDepthNote").startsWith("Not in force while UKC management is on"));
    EXPECT_TRUE(note("deepContourNote").startsWith("In force: 30.0 m")) << note("deepContourNote").toStdString();
    EXPECT_EQ(note("shallowContourNote"), "");

    ecs->setSetting(EcsSettings::UKC_MANAGEMENT_ENABLED, false);
    ukc()->setSafetyContour(10.0);
    EXPECT_EQ(text(page, "safetyContourInForce"), "10.0 m");
    EXPECT_TRUE(item(page, "safetyContour")->isEnabled());
    EXPECT_EQ(note("safetyContourNote"), "");
    EXPECT_EQ(note("safetyDepthNote"), "");
    EXPECT_TRUE(note("deepContourNote").startsWith("In force: 10.0 m"));
    chart->setSetting(korvel::ecs::settings::ChartSettings::DEEP_CONTOUR, 12.0);
    EXPECT_EQ(note("deepContourNote"), "") << "deeper than the safety contour: in force as entered";
    chart->setSetting(korvel::ecs::settings::ChartSettings::SHALLOW_CONTOUR, 11.0);
    EXPECT_TRUE(note("shallowContourNote").startsWith("In force: 10.0 m"));

    // The same contour entered in feet, or reached by a sum, is the one in force: no note.
    ukc()->setSafetyContour(3.1 + 0.8);
    chart->setSetting(korvel::ecs::settings::ChartSettings::DEEP_CONTOUR, 3.9);
    chart->setSetting(korvel::ecs::settings::ChartSettings::SHALLOW_CONTOUR, 12.8 * 0.3048);
    EXPECT_EQ(note("deepContourNote").toStdString(), "");
    EXPECT_EQ(note("shallowContourNote").toStdString(), "");
    chart->setSetting(korvel::ecs::settings::ChartSettings::SHALLOW_CONTOUR, 13.0 * 0.3048);
    EXPECT_TRUE(note("shallowContourNote").startsWith("In force: 3.9 m"));
}

}  // namespace

TEST_F(SafetyPagesTest, PortrayalRefusesAWaterLevelThatWouldSwitchTheDepthHazardsOff)
{
    // Own ship's safety depth 5.0 m: draught 3 m and clearance 2 m.
    auto* vessel = m_env.app->GetSettings()->vesselSettings();
    vessel->setSetting(VesselSettings::VESSEL_DRAUGHT_CURRENT, 3.0);
    vessel->setSetting(VesselSettings::VESSEL_DRAUGHT_DESIGNED_WATERLINE, 3.0);
    vessel->setSetting(VesselSettings::VESSEL_CLEARENCE, 2.0);
    EcsSettings* ecs = m_env.app->GetSettings()->ecsSettings();
    ecs->setSetting(EcsSettings::EXCEEDING_WATER_LEVEL, 1.0);
    QQuickItem* page = show("Portrayal.qml");
    ASSERT_TRUE(page);
    auto* field = item(page, "waterLevel")->property("field").value<QQuickItem*>();
    ASSERT_TRUE(field);
    const auto type = [&](const QString& text) { this->type(page, "waterLevel", text); };

    // 8 m of water would put the safety depth at -3 m, 5 m at 0 m (no depth dangerous): refused,
    // the page says why.
    for (const auto& [level, depth] : {std::pair<QString, QString>{"8", "-3.0 m"}, {"5", "0.0 m"}}) {
        SCOPED_TRACE(level.toStdString());
        type(level);
        EXPECT_DOUBLE_EQ(ecs->getSetting(EcsSettings::EXCEEDING_WATER_LEVEL).toDouble(), 1.0);
        EXPECT_EQ(field->property("text").toString(), "1.0");
        EXPECT_TRUE(item(page, "waterLevelRefusal")->isVisible());
        EXPECT_TRUE(text(page, "waterLevelRefusal").contains("at " + depth))
            << text(page, "waterLevelRefusal").toStdString();
    }
    type("3.5");
    EXPECT_DOUBLE_EQ(ecs->getSetting(EcsSettings::EXCEEDING_WATER_LEVEL).toDouble(), 3.5);
    EXPECT_FALSE(item(page, "waterLevelRefusal")->isVisible());
    EXPECT_DOUBLE_EQ(ukc()->waterLevel(), 3.5);

    // A level that reaches the settings anyway is not put in force; page and status line say so.
    ecs->setSetting(EcsSettings::EXCEEDING_WATER_LEVEL, 35.0);
    EXPECT_DOUBLE_EQ(ukc()->waterLevel(), 0.0);
    EXPECT_TRUE(item(page, "waterLevelRefusal")->isVisible());
    EXPECT_TRUE(text(page, "waterLevelRefusal").startsWith("The stored water level is not in force"));
    EXPECT_TRUE(m_env.app->GetGui()->messagesModel()->hasPermanentMessage(UKCManager::kWaterLevelRefused));
}

// Draught and clearance typed on the vessel page, the water level on the portrayal page: a level
// equal to their sum is refused with the safety depth it would leave, 0.0 m, whatever binary
// remainder the sum carries; a tenth less is taken and the page shows 0.1 m in force.
TEST_F(SafetyPagesTest, PortrayalRefusesALevelEqualToTheTypedDraughtAndClearance)
{
    EcsSettings* ecs = m_env.app->GetSettings()->ecsSettings();
    ecs->setSetting(EcsSettings::UKC_MANAGEMENT_ENABLED, true);
    struct Case
    {
        QString draught, clearance, level, tenthLess;
    };
    const Case cases[] = {{"3.1", "0.8", "3.9", "3.8"}, {"0.1", "0.2", "0.3", "0.2"}, {"3.0", "0.9", "3.9", "3.8"}};
    for (const Case& c : cases) {
        SCOPED_TRACE((c.draught + " + " + c.clearance).toStdString());
        ecs->setSetting(EcsSettings::EXCEEDING_WATER_LEVEL, 0.0);
        QQuickItem* page = show("VesselDimensions.qml");
        ASSERT_TRUE(page);
        type(page, "draught", c.draught);
        type(page, "clearance", c.clearance);
        auto* vessel = m_env.app->GetSettings()->vesselSettings();
        ASSERT_EQ(vessel->getSetting(VesselSettings::VESSEL_DRAUGHT_CURRENT).toDouble(), c.draught.toDouble());
        ASSERT_EQ(vessel->getSetting(VesselSettings::VESSEL_CLEARENCE).toDouble(), c.clearance.toDouble());

        page = show("Portrayal.qml");
        ASSERT_TRUE(page);
        type(page, "waterLevel", c.level);
        EXPECT_EQ(ecs->getSetting(EcsSettings::EXCEEDING_WATER_LEVEL).toDouble(), 0.0) << "not stored";
        EXPECT_TRUE(item(page, "waterLevelRefusal")->isVisible());
        EXPECT_TRUE(text(page, "waterLevelRefusal").contains("at 0.0 m"))
            << text(page, "waterLevelRefusal").toStdString();
        EXPECT_EQ(text(page, "ukcSafetyDepth").toStdString(), c.level.toStdString() + " m");

        type(page, "waterLevel", c.tenthLess);
        EXPECT_EQ(ecs->getSetting(EcsSettings::EXCEEDING_WATER_LEVEL).toDouble(), c.tenthLess.toDouble());
        EXPECT_FALSE(item(page, "waterLevelRefusal")->isVisible());
        EXPECT_EQ(text(page, "ukcSafetyDepth").toStdString(), "0.1 m");
    }
}

// The page and the loader apply one rule: a value at a limit is taken by both, one a step (the
// page's last decimal) past it refused by both.
TEST_F(SafetyPagesTest, ThePageAndTheLoaderKeepTheSameLimits)
{
    korvel::ecs::settings::Settings* all = m_env.app->GetSettings();
    auto* vessel = all->vesselSettings();
    auto* grounding = all->groundingCheckSettings();
    auto* chart = all->chartSettings();
    struct Case
    {
        const char* page;
        const char* field;
        const char* key;  // in the file
        korvel::ecs::settings::SettingsFile* file;
        QVariantMap limits;
        std::function<void()> load;
    };
    const Case cases[] = {
        {"VesselDimensions.qml", "draught", "VESSEL_DRAUGHT_CURRENT", vessel,
         vessel->limits(VesselSettings::VESSEL_DRAUGHT_CURRENT), [vessel] { vessel->loadSettings(); }},
        {"VesselDimensions.qml", "clearance", "VESSEL_CLEARENCE", vessel,
         vessel->limits(VesselSettings::VESSEL_CLEARENCE), [vessel] { vessel->loadSettings(); }},
        {"Alarms/GroundCheck.qml", "sectorAngle", "GUARD_ZONE_ANGLE", grounding,
         grounding->limits(GroundingCheckSettings::GUARD_ZONE_ANGLE), [grounding] { grounding->loadSettings(); }},
        {"Alarms/GroundCheck.qml", "detectionTime", "DISTANCE_TIME_VALUE", grounding,
         grounding->limits(GroundingCheckSettings::DISTANCE_TIME_VALUE), [grounding] { grounding->loadSettings(); }},
        {"Portrayal.qml", "shallowContour", "SHALLOW_CONTOUR", chart, chart->limits(ChartSettings::SHALLOW_CONTOUR),
         [chart] { chart->loadSettings(); }},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(c.limits.value("kind").toString(), "number") << c.key;
        const int decimals = c.limits.value("decimals").toInt();
        const double step = std::pow(10.0, -decimals);
        const auto inForce = [&c] { return c.file->store().value(QString::fromLatin1(c.key)).toDouble(); };
        // Below a lower limit of 0 nothing can be typed: the field takes no minus sign.
        std::vector<std::pair<double, double>> edges{{c.limits.value("to").toDouble(), step}};
        if (c.limits.value("from").toDouble() > 0)
            edges.emplace_back(c.limits.value("from").toDouble(), -step);
        for (const auto& [edge, past] : edges) {
            SCOPED_TRACE(std::string(c.key) + " at " + QString::number(edge).toStdString());
            QQuickItem* page = show(c.page);
            ASSERT_TRUE(page);
            type(page, c.field, QString::number(edge, 'f', decimals));
            EXPECT_DOUBLE_EQ(inForce(), edge) << "the page takes the limit";
            type(page, c.field, QString::number(edge + past, 'f', decimals));
            EXPECT_DOUBLE_EQ(inForce(), edge) << "the page refuses a step past it";

            // The same two values in the file, as the next load reads them.
            for (const auto& [value, taken] : {std::pair{edge, true}, std::pair{edge + past, false}}) {
                QFile file(c.file->store().filePath());
                ASSERT_TRUE(file.open(QIODevice::ReadOnly));
                QJsonObject object = QJsonDocument::fromJson(file.readAll()).object();
                file.close();
                object.insert(QString::fromLatin1(c.key), value);
                // Without the record of the last refusal, which would tell it again.
                object.remove(QString::fromLatin1(korvel::ecs::settings::kRefusedMember));
                ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
                file.write(QJsonDocument(object).toJson());
                file.close();
                c.load();
                EXPECT_EQ(c.file->store().refusals().isEmpty(), taken) << value;
                EXPECT_DOUBLE_EQ(inForce(), edge) << value;
            }
        }
    }
}

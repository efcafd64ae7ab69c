// Hostile settings files: every key of one file set at once to one extreme value, then the whole
// main window starts on a real display. It must come up whole, its panels inside the screen.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QQuickItem>
#include <QQuickWindow>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>

#include <cmath>
#include <ostream>

#include "FakeApplicationSettings.h"
#include "SceneFBO.h"
#include "common/CoreFixture.h"
#include "common/HostFixture.h"
#include "common/QuickItems.h"
#include "core/App.h"
#include "plugin/Gui.h"
#include "common/TestSupport.h"

ECS_STARTS_THREADS;

using korvel::ecs::App;
using korvel::ecs::gui::GuiBase;

namespace {

struct SweepCase
{
    const char* file;  // in the current configuration
    const char* defaults;  // the built-in file that names its keys
    const char* kind;
    QJsonValue value;
};

// Names the case in the test's name, the same in every run.
void PrintTo(const SweepCase& c, std::ostream* os)
{
    *os << c.file << " " << c.kind;
}

QJsonValue longText()
{
    return QString(100 * 1024, QLatin1Char('9'));
}

std::vector<SweepCase> sweepCases()
{
    const std::pair<const char*, const char*> files[] = {
        {"ecs.json", ":/Varuvo/defaults_settings/ecs.json"},
        {"vessel.json", ":/Varuvo/defaults_settings/vessel.json"},
        {"targets.json", ":/Varuvo/defaults_settings/targets.json"},
        {"groundingCheck.json", ":/Varuvo/defaults_settings/groundingCheck.json"},
        {"chart.json", ":/common/defaults_settings/chart.json"},
        {"common_data.json", ":/common/defaults_settings/common_data.json"},
        {"echo.json", ":/common/defaults_settings/echo.json"},
        {"sensors.json", ":/common/defaults_settings/sensors.json"},
    };
    const std::pair<const char*, QJsonValue> values[] = {
        {"IntMax", 2147483647}, {"IntMin", -2147483647},  {"Huge", 1e308},
        {"Empty", QString()},   {"LongText", longText()}, {"WrongType", QJsonObject{{"x", 1}}},
    };
    std::vector<SweepCase> cases;
    for (const auto& [file, defaults] : files)
        for (const auto& [kind, value] : values)
            cases.push_back({file, defaults, kind, value});
    return cases;
}

class SettingsSweep : public ::testing::TestWithParam<SweepCase>
{
protected:
    void SetUp() override
    {
        testsupport::releaseCore();
        sim::registerEngineQmlTypes();
    }
    void TearDown() override { testsupport::releaseCore(); }

    // The file with every key of its defaults set to the case's value.
    void writeHostileFile(const SweepCase& c)
    {
        QFile defaults(QString::fromLatin1(c.defaults));
        ASSERT_TRUE(defaults.open(QIODevice::ReadOnly)) << c.defaults;
        QJsonObject object = QJsonDocument::fromJson(defaults.readAll()).object();
        ASSERT_FALSE(object.isEmpty()) << c.defaults;
        for (auto it = object.begin(); it != object.end(); ++it)
            it.value() = c.value;
        const QString dir =
            QString::fromStdString(m_paths.getApplicationPaths().configRoot) + "/application-ecs/current_config/";
        ASSERT_TRUE(QDir().mkpath(dir));
        QFile file(dir + c.file);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QJsonDocument(object).toJson());
    }

    coretest::BoundLogger m_log;
    sim::FakeApplicationSettings m_paths;
};

TEST_P(SettingsSweep, TheMainWindowStartsWholeInsideTheScreen)
{
    const SweepCase& c = GetParam();
    writeHostileFile(c);
    if (HasFatalFailure())
        return;
    App* app = App::GetInstance();
    app->Initialize(App::Zintra_VARUVO, m_paths.getApplicationPaths());
    GuiBase* gui = app->GetGui();
    ASSERT_NE(gui, nullptr);
    QSignalSpy ready(gui, &GuiBase::scenesReady);
    ASSERT_TRUE(ready.count() > 0 || ready.wait(testsupport::scaled(20000)));
    QQuickWindow* window = gui->getQuickWindow(0);
    ASSERT_NE(window, nullptr);
    const QRect screen = window->screen()->geometry();
    EXPECT_LE(window->width(), screen.width());
    EXPECT_LE(window->height(), screen.height());
    // No panel of the window grows past the screen, nor loses its size to NaN.
    std::vector<const QQuickItem*> panels;
    for (const QQuickItem* item : window->contentItem()->childItems()) {
        panels.push_back(item);
        for (const QQuickItem* child : item->childItems())
            panels.push_back(child);
    }
    for (const QQuickItem* item : panels) {
        if (!item->isVisible())
            continue;
        SCOPED_TRACE(item->objectName().toStdString() + " " + item->metaObject()->className());
        EXPECT_TRUE(std::isfinite(item->width()) && std::isfinite(item->height()));
        EXPECT_LE(item->width(), screen.width());
        EXPECT_LE(item->height(), screen.height());
    }
    // Frames after the start: the renderer copes with what the window laid out.
    EXPECT_TRUE(testsupport::waitFrames(window));
}

INSTANTIATE_TEST_SUITE_P(EveryFileAndValue, SettingsSweep, ::testing::ValuesIn(sweepCases()),
                         [](const ::testing::TestParamInfo<SweepCase>& info) {
                             QString file = QString::fromLatin1(info.param.file);
                             file.chop(5);
                             file.remove('_');
                             return (file + "_" + info.param.kind).toStdString();
                         });

}  // namespace

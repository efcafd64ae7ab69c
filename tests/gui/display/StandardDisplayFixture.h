#pragma once
// An initialised core whose main window holds the chart scene items "main" and "overview"
// (display-group trees of the engine fixture), loaded chart settings, the system presets
// "Base", "Standard", "Full" and "Night", and the alert manager stand-in.
#include <QCoreApplication>

#include "DisplayFixture.h"
#include "FakeAlertsManager.h"
#include "SceneFBO.h"
#include "common/CoreReset.h"
#include "common/TestSupport.h"
#include "core/App.h"
#include "gui/GuiBase.h"

namespace displaytest {

using testsupport::releaseCore;

// Stands in for the main chart window and the radar settings model: records what it is asked.
class FakeChartWindow : public QObject
{
    Q_OBJECT
public:
    Q_INVOKABLE void activateState(int state) { states.push_back(state); }
    std::vector<int> states;
};

class FakeRadarModel : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool isRadarLayerOn READ isRadarLayerOn WRITE setIsRadarLayerOn)
public:
    bool isRadarLayerOn() const { return m_on; }
    void setIsRadarLayerOn(bool on) { m_on = on; }

private:
    bool m_on = true;
};

class StandardDisplayEnv : public LoggedTest
{
protected:
    void SetUp() override
    {
        LoggedTest::SetUp();
        releaseCore();
        sim::registerEngineQmlTypes();
        m_app = korvel::ecs::App::GetInstance();
        m_app->Initialize(korvel::ecs::App::Zintra_VARUVO, m_paths.getApplicationPaths());
        ASSERT_NE(m_app->GetSettings(), nullptr);
        ASSERT_NE(m_app->GetGui(), nullptr);
        m_app->setAlertManager(m_alerts);
        // The main window's own start is not the subject here.
        testsupport::takeQtWarnings();

        // The scenes the chart settings reach: those of the main window.
        m_main = qobject_cast<sim::SceneFBO*>(m_app->GetGui()->getScene("main", 0));
        m_overview = qobject_cast<sim::SceneFBO*>(m_app->GetGui()->getScene("overview", 0));
        ASSERT_TRUE(m_main && m_overview) << "no chart scenes in window 0";
        const QString trees = testsupport::sourceDir() + "/platform/engine/fixtures/display-groups.json";
        QString error;
        ASSERT_TRUE(m_main->fakeScene()->loadDisplayGroupsTrees(trees, &error)) << error.toStdString();
        ASSERT_TRUE(m_overview->fakeScene()->loadDisplayGroupsTrees(trees, &error)) << error.toStdString();

        const QString presets = m_paths.root() + "/shared/presets/";
        ASSERT_TRUE(QDir().mkpath(presets));
        for (const char* name : {"Base", "Standard", "Full"})
            writeBytes(presets + name + ".json", R"({"version": 1, "display_mode": 1})");
        writeBytes(presets + "Night.json", R"({"version": 1, "display_mode": 3})");
        // As the chart window does once its scenes exist.
        ASSERT_TRUE(settings()->chartSettings()->loadSettings());
        EXPECT_TRUE(testsupport::takeQtWarnings().isEmpty());
    }
    void TearDown() override
    {
        releaseCore();
        EXPECT_TRUE(testsupport::takeQtWarnings().isEmpty());
        LoggedTest::TearDown();
    }

    korvel::ecs::settings::Settings* settings() const { return m_app->GetSettings(); }
    QString configDir() const { return settings()->directories().currentConfigDir; }
    QString presetPath(const QString& name) const { return m_paths.root() + "/shared/presets/" + name + ".json"; }
    sim::FakeSDKScene& mainScene() const { return *m_main->fakeScene(); }
    sim::FakeSDKScene& overviewScene() const { return *m_overview->fakeScene(); }

    // Every settings file but the common data, which its own timer writes.
    QMap<QString, QByteArray> settingsFiles() const
    {
        QMap<QString, QByteArray> files;
        const QDir dir(configDir());
        for (const QString& name : dir.entryList({"*.json"}, QDir::Files))
            if (name != "common_data.json")
                files.insert(name, readBytes(dir.filePath(name)));
        return files;
    }
    // The names of the files whose bytes differ from `before`.
    std::string changedFiles(const QMap<QString, QByteArray>& before) const
    {
        const QMap<QString, QByteArray> now = settingsFiles();
        QStringList changed;
        for (auto it = now.cbegin(); it != now.cend(); ++it)
            if (before.value(it.key()) != it.value())
                changed << it.key();
        for (const QString& name : before.keys())
            if (!now.contains(name))
                changed << name;
        return changed.join(' ').toStdString();
    }
    QVariantMap fileObject(const QString& name) const
    {
        return QJsonDocument::fromJson(readBytes(configDir() + name)).object().toVariantMap();
    }

    sim::FakeApplicationSettings m_paths;
    korvel::ecs::App* m_app = nullptr;
    std::shared_ptr<sim::FakeAlertsManager> m_alerts = std::make_shared<sim::FakeAlertsManager>();
    sim::SceneFBO* m_main = nullptr;
    sim::SceneFBO* m_overview = nullptr;
};

}  // namespace displaytest

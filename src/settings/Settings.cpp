#include "settings/Settings.h"

#include <QDir>

#include "core/App.h"
#include "core/Log.h"
#include "gui/GuiBase.h"
#include "settings/ChartSettings.h"
#include "settings/CommonData.h"
#include "settings/EchoSettings.h"
#include "settings/EcsSettings.h"
#include "settings/GroundingCheckSettings.h"
#include "settings/SensorSettings.h"
#include "settings/TargetsSettings.h"
#include "settings/VesselSettings.h"

namespace korvel::ecs::settings {

namespace {
QString withSeparator(const QString& path)
{
    return path + QDir::separator();
}
}  // namespace

Settings::Settings(const korvel::application_settings::ApplicationPaths& paths, QObject* parent)
    : QObject(parent), m_paths(paths)
{
    const QString root = QString::fromStdString(m_paths.configRoot);
    m_dirs.applicationDir = withSeparator(withSeparator(root) + "application-ecs");
    m_dirs.currentConfigDir = withSeparator(m_dirs.applicationDir + "current_config");
    m_dirs.usersDir = withSeparator(m_dirs.applicationDir + "users");

    // Without a configuration root from the host nothing is laid out (it would land in "/"):
    // the objects then use their own fallback paths.
    if (!root.isEmpty()) {
        // One level at a time: the configuration root itself belongs to the host.
        QDir dir;
        if (!dir.exists(m_dirs.applicationDir) && !dir.mkdir(m_dirs.applicationDir))
            LOG_E << "failed to create app config dir";
        if (!dir.exists(m_dirs.usersDir))
            dir.mkdir(m_dirs.usersDir);
        const QString defaultUser = withSeparator(m_dirs.usersDir + "Default");
        if (!dir.exists(defaultUser))
            dir.mkdir(defaultUser);
        if (!dir.exists(m_dirs.currentConfigDir))
            dir.mkdir(m_dirs.currentConfigDir);
    }

    const QString current = root.isEmpty() ? QString() : m_dirs.currentConfigDir;
    m_ecs = new EcsSettings(current, this);
    m_chart = new ChartSettings(current, QString::fromStdString(m_paths.sharedDataDir), this);
    m_vessel = new VesselSettings(current, this);
    m_groundingCheck = new GroundingCheckSettings(current, this);
    m_targets = new TargetsSettings(current, this);
    m_echo = new EchoSettings(current, this);
    m_common = new CommonData(current, this);
    m_sensor = new SensorSettings(current, this);
}

Settings::~Settings() = default;

bool Settings::loadSettings()
{
    // The chart display settings load with the chart window's scenes.
    return m_ecs->loadSettings() && m_common->loadCommonData() && m_vessel->loadSettings()
           && m_groundingCheck->loadSettings() && m_echo->loadSettings()
           && m_targets->loadSettings() && m_sensor->loadSettings();
}

void Settings::showRestoredSettings()
{
    QString text = tr("Load settings error: ");
    bool any = false;
    const auto add = [&](const QStringList& restored, const char* line) {
        if (restored.isEmpty())
            return;
        text += tr(line);
        any = true;
    };
    add(m_ecs->getRestoredSettings(), QT_TR_NOOP("\n System"));
    add(m_chart->getRestoredSettings(), QT_TR_NOOP("\n Chart"));
    add(m_vessel->getRestoredSettings(), QT_TR_NOOP("\n Vessel"));
    add(m_groundingCheck->getRestoredSettings(), QT_TR_NOOP("\n Grounding check"));
    add(m_echo->getRestoredSettings(), QT_TR_NOOP("\n Echosounder"));
    add(m_targets->getRestoredSettings(), QT_TR_NOOP("\n Targets"));
    add(m_sensor->getRestoredSettings(), QT_TR_NOOP("\n Sensors"));
    if (!any)
        return;
    App* app = App::GetInstance();
    if (app && app->GetGui())
        app->GetGui()->addMessage(text, 60);
}

}  // namespace korvel::ecs::settings

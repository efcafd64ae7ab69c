#include "core/utils/Methods.h"

#include "core/App.h"
#include "core/Log.h"
#include "gui/GuiBase.h"
#include "sdk/IScene.h"
#include "settings/Settings.h"

using korvel::ecs::App;
using korvel::ecs::settings::ChartSettings;
using korvel::ecs::settings::Settings;
using korvel::ecs::gui::GuiBase;

// Each function logs under its own name, so the lookups are not shared through a helper.

namespace {

constexpr unsigned kMainWindow = 0;

Settings* appSettings()
{
    App* app = App::GetInstance();
    return app ? app->GetSettings() : nullptr;
}

GuiBase* appGui()
{
    App* app = App::GetInstance();
    return app ? app->GetGui() : nullptr;
}

// The item is a QObject; the scene interface is a second base of it.
IScene* sceneItem(GuiBase* gui, const QString& objectName)
{
    return dynamic_cast<IScene*>(gui->getScene(objectName, kMainWindow));
}

}  // namespace

QVariant getChartSetting(ChartSettings::E_ChartSettings key)
{
    Settings* settings = appSettings();
    if (!settings) {
        LOG_E << " setting is nullptr";
        return {};
    }
    ChartSettings* chart = settings->chartSettings();
    if (!chart) {
        LOG_E << " chartSettings is nullptr";
        return {};
    }
    return chart->getSetting(key);
}

void setChartSetting(ChartSettings::E_ChartSettings key, const QVariant& value)
{
    Settings* settings = appSettings();
    if (!settings) {
        LOG_E << " setting is nullptr";
        return;
    }
    ChartSettings* chart = settings->chartSettings();
    if (!chart) {
        LOG_E << " chartSettings is nullptr";
        return;
    }
    chart->setSetting(key, value, true);
}

IScene* getScene(const QString& objectName)
{
    GuiBase* gui = appGui();
    if (!gui) {
        LOG_E << " gui is nullptr";
        return nullptr;
    }
    IScene* scene = sceneItem(gui, objectName);
    if (!scene)
        LOG_E << " scene is nullptr";
    return scene;
}

ISDKScene* getSDKScene(const QString& objectName)
{
    GuiBase* gui = appGui();
    if (!gui) {
        LOG_E << " gui is nullptr";
        return nullptr;
    }
    IScene* scene = sceneItem(gui, objectName);
    if (!scene) {
        LOG_E << " scene is nullptr";
        return nullptr;
    }
    ISDKScene* sdkScene = scene->sdkScene();
    if (!sdkScene)
        LOG_E << " sdkScene is nullptr";
    return sdkScene;
}

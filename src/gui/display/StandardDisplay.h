#pragma once
// The standard display: one switch that puts the chart display, the target presentation, the
// units and the display brightness into a fixed standard state without saving it, and back.
// Also keeps the chart scenes' scale and centre in the common data.
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include <QGeoCoordinate>
#include <QObject>
#include <QString>
#include <QVariant>

#include "gui/display/DisplaySettings.h"

class ISDKScene;

namespace korvel::bam {
class IAlertsManager;
}
namespace korvel::ecs::settings {
class CommonData;
}

namespace korvel::ecs::gui {

class StandardDisplay : public QObject
{
    Q_OBJECT
public:
    // What the switch reaches besides the settings; by default the application core's.
    struct Links
    {
        display::SettingsSource settings;
        std::function<std::shared_ptr<korvel::bam::IAlertsManager>()> alertsManager;
        std::function<QObject*()> chartWindow;  // window 0, offers activateState(int)
        std::function<QObject*()> radarSettingsModel;  // offers the property isRadarLayerOn
        std::function<ISDKScene*(const QString& name)> sdkScene;  // "main", "overview"
    };
    static Links appLinks();

    explicit StandardDisplay(QObject* parent = nullptr, Links links = appLinks());

    // The GUI root's own (virtual) activate/deactivate, called by setSTDDisplayEnabled; without
    // one the switch calls this object's.
    void setSwitch(std::function<bool(bool enabled)> activate) { m_switch = std::move(activate); }

    bool setSTDDisplayEnabled(bool enabled);
    bool getSTDDisplayEnabled() const;
    bool activateSTDDisplay();
    bool deactivateSTDDisplay();

    void sceneScaleChanged(const QString& scene, double scale);
    void scenePositionChanged(const QString& scene, const QGeoCoordinate& position);

    // The alert id of a lost target, terminated when the standard display comes on.
    static constexpr unsigned kLostTargetAlertId = 3052;

signals:
    void stdDisplayEnabledChanged(bool enabled);

private:
    settings::Settings* linkedSettings() const;
    // Null when the settings and their common data are there, else the line naming the missing
    // one, for the caller to log under its own name.
    const char* findCommonData(settings::Settings*& all, settings::CommonData*& common) const;
    void terminateLostTargetAlerts() const;

    // What the chart showed before the standard display: every display group's visibility and
    // the display mode, per scene. The way back puts exactly that back, whatever the preset
    // says; without it (switched on before a restart) the previous preset is loaded.
    struct SceneDisplay
    {
        std::map<std::wstring, bool> groups;
        std::optional<QVariant> displayMode;
    };
    std::map<QString, SceneDisplay> captureDisplay() const;
    void restoreDisplay(const std::map<QString, SceneDisplay>& display) const;

    Links m_links;
    std::function<bool(bool)> m_switch;
    std::optional<std::map<QString, SceneDisplay>> m_before;
};

}  // namespace korvel::ecs::gui

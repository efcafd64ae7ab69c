#pragma once
// The primary monitor's brightness, set with `xrandr` from the day, dusk and night brightness
// settings of the current palette. Both runs of the tool are asynchronous processes with
// argument lists; the main thread never waits for them.
#include <string>

#include <QObject>
#include <QString>

#include "gui/display/DisplaySettings.h"
#include "settings/EcsSettings.h"

class QProcess;

namespace korvel::ecs::gui {

class BrightnessControl : public QObject
{
    Q_OBJECT
public:
    // The query: the configuration the server holds, without probing the outputs again (which
    // takes a while on real monitors).
    static constexpr char kQuery[] = "--current";
    // A run of the tool that takes longer is stopped.
    static constexpr int kTimeLimitMs = 10000;

    explicit BrightnessControl(QObject* parent = nullptr, display::SettingsSource settings = display::appSettings);
    ~BrightnessControl() override;

    // Asks `xrandr` for the primary output, then applies the palette's brightness to it. One
    // run at a time: a request during a run is merged into one more run after it, which reads
    // the settings of its own moment, so the last value asked for is the one applied.
    void processDisplayBright();
    // Starts `xrandr --output <output> --brightness <b>`: 0 once started, -1 for an output name
    // that is no plain output name. The exit status is logged when the tool ends.
    int setMonitorBright(double brightness, const std::string& output);

    // The palette's brightness: day, dusk, night for palettes 0, 1, 2, else 1.0. False without
    // settings.
    bool paletteBrightness(double& brightness) const;
    // The output named by the first line holding "primary", or "" when there is none.
    static QString primaryOutput(const QByteArray& xrandrOutput);

    void onEcsSettingChanged(settings::EcsSettings::E_EcsSettings key, const QVariant& value);
    // Test seam: the bound of each run of the tool.
    void setTimeLimit(int ms) { m_timeLimitMs = ms; }

signals:
    // One run has ended, whatever its outcome (for whoever waits on it, e.g. tests).
    void runFinished();

private:
    QProcess* startXrandr(const QStringList& arguments);
    void onQueryFinished(QProcess* process);
    // The end of a run (query and brightness): announces it and starts the pending one.
    void endRun();

    display::SettingsSource m_settings;
    int m_timeLimitMs = kTimeLimitMs;
    bool m_running = false;
    bool m_pending = false;
};

}  // namespace korvel::ecs::gui

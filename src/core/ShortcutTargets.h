#pragma once
// What the keyboard shortcuts (shell) reach in the folders above them. Each is implemented
// where the thing lives; the shortcut actions find them through the GUI root and its main
// window. Main thread only.
#include <string_view>

class QObject;
class QString;

namespace korvel::ecs {

// The event marks (logbook).
class IEventMarks
{
public:
    // Records a mark from the present own-ship data; returns at once.
    virtual void addEventMark() = 0;

protected:
    ~IEventMarks() = default;
};

// The range rings of the radar display mode (chart).
class IRangeRings
{
public:
    virtual bool isRRVisible() const = 0;
    virtual void setIsRRVisible(bool visible) = 0;

protected:
    ~IRangeRings() = default;
};

// The chart window's commands (chart), implemented by the main window.
class IChartWindowCommands
{
public:
    // The next stored chart orientation.
    virtual void checkoutChartOrientation() = 0;
    // Fixes the scale to that of the chart at the main scene's centre, or releases it.
    virtual bool setChartFixScaleEnabled(bool enabled) = 0;
    // The next standard scale of that scene: larger (zoom in) or smaller.
    virtual void stepSceneScale(const QString& scene, bool zoomIn) = 0;

protected:
    ~IChartWindowCommands() = default;
};

// What the shortcut actions ask of the GUI root (gui, plugin), beside IGuiRoot.
class IShortcutGuiActions
{
public:
    // A view model of the GUI root's table by name, or null.
    virtual QObject* viewModel(std::string_view name) const = 0;
    virtual void toggleMainMenu() = 0;
    virtual void showInformation(const QString& text) = 0;
    virtual bool isAdminPrivilegesEnabled() const = 0;
    virtual void setIsAdminPrivilegesEnabled(bool enabled) = 0;
    virtual bool getSTDDisplayEnabled() const = 0;
    virtual bool setSTDDisplayEnabled(bool enabled) = 0;
    virtual IEventMarks* eventMarks() const { return nullptr; }
    // Only while the radar display mode is on.
    virtual IRangeRings* radarRangeRings() const { return nullptr; }

protected:
    ~IShortcutGuiActions() = default;
};

}  // namespace korvel::ecs

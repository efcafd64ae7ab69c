#pragma once
// What the GUI root offers the folders below it: the chart windows and their scene items, the
// scale factor, the main window's pages and the view models that components take part in.
// `GuiBase` implements it; main thread only.
#include <vector>

class QGeoCoordinate;
class QImage;
class QObject;
class QQuickWindow;
class QString;

namespace korvel::ecs {

class IRadarOverlay;
class ISensorsList;
class IStationSfi;
class IShipTime;
namespace gui {
class DeviceNodesSettings;
class SystemStatusModel;
class NavigationWidgetModel;
class PointsOfInterestsModel;
class ObservationModel;
class ObjInfoTreeModel;
class ManualUpdates;
class RoutesEditModel;
class RoutesListModel;
class MarkersModel;
class TargetsTableModel;
class CommonModel;
class SettingsModel;
}  // namespace gui

// The logbook tables that the chart's object picking highlights.
class ILogbookHighlight
{
public:
    // Whether the logbook widget is shown.
    virtual bool widgetVisible() const = 0;
    // Select the alarm row, or the n-th track point of the position table; nothing when that
    // table does not exist.
    virtual void highlightAlert(unsigned long row) = 0;
    virtual void highlightTrackPoint(unsigned long number) = 0;

protected:
    ~ILogbookHighlight() = default;
};

// The chart window's tool states (`StateType` numbers), for the models that start a tool.
class IChartToolStates
{
public:
    // True when the state is (or already was) the current one.
    virtual bool activateToolState(int state) = 0;
    // Back to the previous state.
    virtual bool deactivateToolState() = 0;
    virtual int currentToolState() const = 0;
    // False until the window's state machine exists.
    virtual bool hasToolStates() const = 0;

protected:
    ~IChartToolStates() = default;
};

// Takes the points the chart's geometry editing left on the edit layer after each change, in
// layer order; each owner decides by its own editing state whether it takes them.
class IEditedGeometryOwner
{
public:
    virtual void takeEditedGeometry(const std::vector<QGeoCoordinate>& points) = 0;

protected:
    ~IEditedGeometryOwner() = default;
};

class IGuiRoot
{
public:
    // Window 0 is the main window.
    static constexpr unsigned kMainWindow = 0;

    // Root object `index` of the QML engine as a window, or null.
    virtual QQuickWindow* getQuickWindow(unsigned index) const = 0;
    // The first scene item (a framebuffer item) named `name` inside window `index`, or null.
    virtual QObject* getScene(const QString& name, unsigned index) const = 0;
    virtual double scaleFactor() const = 0;
    // The main window opens the page or dialog of that name (the GUI root's openWidget).
    virtual void showWidget(const QString& name) = 0;
    // The chart window's scenes exist (the GUI root's scenesReady).
    virtual void announceScenesReady() = 0;
    // The monitor follows the brightness setting of the current palette.
    virtual void processDisplayBright() = 0;
    // A picture of the whole primary screen (null when there is none). Only the grab: the
    // encoding and the file are the caller's, away from this thread (core/utils/ImageFile.h).
    virtual QImage grabScreen() = 0;

    // View models of the GUI root that components read; null when the model is missing.
    virtual IRadarOverlay* radarOverlay() const { return nullptr; }
    virtual ISensorsList* sensorsList() const { return nullptr; }
    virtual IStationSfi* stationSfi() const { return nullptr; }
    virtual IShipTime* shipTime() const { return nullptr; }
    // The bridge workstations list.
    virtual gui::DeviceNodesSettings* deviceNodes() const { return nullptr; }
    // The status indicators and the navigation data widget, which the chart window's scene
    // survey feeds.
    virtual gui::SystemStatusModel* systemStatusModel() const { return nullptr; }
    virtual gui::NavigationWidgetModel* navigationWidgetModel() const { return nullptr; }
    // Where the POI tool adds its points; this system has none.
    virtual gui::PointsOfInterestsModel* pointsOfInterestsModel() const { return nullptr; }
    // Where the chart's picking tools and object picking hand what they found.
    virtual gui::ObservationModel* observationModel() const { return nullptr; }
    virtual gui::ObjInfoTreeModel* objInfoTreeModel() const { return nullptr; }
    virtual gui::ManualUpdates* manualUpdates() const { return nullptr; }
    virtual gui::MarkersModel* markersModel() const { return nullptr; }
    virtual ILogbookHighlight* logbookHighlight() const { return nullptr; }
    // The targets table, which the AIS and ARPA panels ask for a detail page.
    virtual gui::TargetsTableModel* targetsTableModel() const { return nullptr; }
    // The search-and-rescue model and the object editor, those present, in that order.
    virtual std::vector<IEditedGeometryOwner*> editedGeometryOwners() const { return {}; }
    // The route editor, which the chart's route tool drives, and the route list, whose widget
    // mode the editor switches.
    virtual gui::RoutesEditModel* routesEditModel() const { return nullptr; }
    virtual gui::RoutesListModel* routesListModel() const { return nullptr; }
    // The date format the pages share, and the settings menu whose notices the pages show.
    virtual gui::CommonModel* commonModel() const { return nullptr; }
    virtual gui::SettingsModel* settingsModel() const { return nullptr; }

protected:
    ~IGuiRoot() = default;
};

}  // namespace korvel::ecs

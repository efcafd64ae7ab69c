#pragma once
// One chart scene of the engine. The scene-information queries (centre, scale, conversion,
// cells, objects, parameters) may come from a worker thread; every other call is made on
// the GUI thread.
#include <list>
#include <memory>
#include <string>
#include <vector>

#include <QGeoCoordinate>
#include <QPointF>
#include <QVariant>

#include "sdk/DisplayGroup.h"
#include "sdk/IChartObject.h"
#include "sdk/ILayer.h"
#include "sdk/PortrayalParameterScene.h"

class ICellsInfo;
class IGroundingCheckResults;

class ISDKScene
{
public:
    // Layer ids.
    static constexpr int kEventMarksLayer = 7;

    // Kinds of convertPoint. Geographic points travel as QPointF(longitude, latitude).
    enum ConvertKind : int {
        ItemToDevice = 2,
        DeviceToItem = 3,
        ItemToGeo = 4,
        GeoToItem = 5,
        PlaneToGeo = 6,
        GeoToPlane = 7,  // pixels, x right, y up, turned with the chart, origin at the centre
        DeviceToGeo = 8,
        GeoToDevice = 9,
    };

    virtual ~ISDKScene() = default;

    virtual bool getCenter(QGeoCoordinate& center) = 0;
    virtual bool getScale(double& denominator) = 0;
    virtual bool setScale(double denominator) = 0;
    // Compilation scale of the best chart at the centre.
    virtual bool getBestScale(double& denominator) = 0;
    // Degrees clockwise of north from screen up.
    virtual bool setRotation(double degrees) = 0;
    virtual double getRotation() const = 0;
    // factor > 1 zooms in; the geographic point under the item pixel stays.
    virtual bool zoomAt(double factor, const QPointF& itemPixel) = 0;
    // kind: a ConvertKind; `in` and `out` may be the same variable.
    virtual bool convertPoint(int kind, const QPointF& in, QPointF& out) = 0;
    // Screen dots per metre.
    virtual unsigned getResolution() const = 0;
    virtual bool getOneNmInPixels(double& pixels) = 0;
    virtual bool addCustomLayer(int type) = 0;
    virtual bool getObjectsInRect(const QGeoCoordinate& corner1, const QGeoCoordinate& corner2,
                                  std::list<IChartObjectSP>& objects) = 0;
    // Null when the scene has no layer of that id.
    virtual ILayer* getLayer(int layerId) = 0;
    // Scale and rotation stay.
    virtual bool setCenter(const QGeoCoordinate& center) = 0;
    // Empty when the scene shows no chart.
    virtual std::shared_ptr<ICellsInfo> getCellsInfo() = 0;
    // False for an id never set.
    virtual bool getPortrayalParameter(int id, QVariant& value) = 0;
    // id: a PortrayalParameterScene value.
    virtual bool setPortrayalParameter(int id, const QVariant& value) = 0;
    // id: a SceneParameter value. A failed read leaves value as it was.
    virtual bool getSceneParameter(int id, QVariant& value) = 0;
    virtual bool setSceneParameter(int id, const QVariant& value) = 0;
    // A failed read leaves trees as they were.
    virtual bool getDisplayGroupsTrees(std::vector<DisplayGroupsTree>& trees) = 0;
    virtual bool getDisplayGroupVisible(const std::wstring& name, bool& visible) = 0;
    // False for a name the scene does not know.
    virtual bool setDisplayGroupVisible(const std::wstring& name, bool visible) = 0;
    virtual bool highlightObject(IChartObjectSP object) = 0;
    virtual bool clearObjectHighlight() = 0;
    // results may be empty (nothing shown).
    virtual void showGroundingCheckResults(std::shared_ptr<IGroundingCheckResults> results, bool drawZone) = 0;
    virtual void refresh() = 0;
};

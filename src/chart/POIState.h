#pragma once
#include <QGeoCoordinate>

#include "chart/ViewingState.h"

namespace korvel::ecs::gui {

// Where the POI tool adds its points; the GUI root offers none so far.
class PointsOfInterestsModel
{
public:
    virtual ~PointsOfInterestsModel() = default;
    virtual void addPOI(const QGeoCoordinate& position) = 0;
};

// The points-of-interest tool: a left click on the main scene adds a point there.
class POIState : public ViewingState
{
    Q_OBJECT
public:
    explicit POIState(QObject* parent = nullptr);

    void pickAt(IScene* scene, const QPointF& position) override;
};

}  // namespace korvel::ecs::gui

/*
 * Turns a click position into a geographic coordinate and adds it to the GUI root's
 * points-of-interest model; without a root, a model or a successful conversion no point is added.
 */
#include "chart/POIState.h"

#include "core/GuiRoot.h"
#include "core/Log.h"
#include "core/Lookup.h"
#include "sdk/IScene.h"

namespace korvel::ecs::gui {

POIState::POIState(QObject* parent) : ViewingState(StateType::POI, QStringLiteral("cursor_geo.png"), parent) {}

void POIState::pickAt(IScene* scene, const QPointF& position)
{
    IGuiRoot* gui = lookup::guiRoot("gui nullptr");
    if (!gui)
        return;
    PointsOfInterestsModel* model = gui->pointsOfInterestsModel();
    if (!model) {
        LOG_E << "model nullptr";
        return;
    }
    QGeoCoordinate geo;
    if (!scenePosToGeoCoordinate(scene, position, geo)) {
        LOG_E << "scenePosToGeoCoordinate nullptr";
        return;
    }
    model->addPOI(geo);
}

}  // namespace korvel::ecs::gui

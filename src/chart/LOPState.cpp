/*
 * Turns a picked pixel into input for the observation model. The pixel becomes a geographic
 * position, the scene's objects around it are read and filtered by feature class, and position and
 * remaining objects go to the model in one call at the end, so a failure on the way leaves the
 * model as it was.
 */
#include "chart/LOPState.h"

#include <set>
#include <vector>

#include "core/GuiRoot.h"
#include "core/Log.h"
#include "core/Lookup.h"
#include "sdk/IChartObject.h"
#include "sensors/ObservationModel.h"

namespace korvel::ecs::gui {

LOPState::LOPState(QObject* parent) : ViewingState(StateType::LOP, QStringLiteral("cursor_frame.png"), parent) {}

bool LOPState::isConspicuous(int classCode)
{
    // BUISGL, CTRPNT, DAYMAR, LNDMRK, LIGHTS, RADRFL, RTPBCN, RETRFL, TOPMAR.
    static const std::set<int> classes{12, 33, 39, 74, 75, 101, 103, 113, 144};
    return classes.count(classCode) > 0;
}

void LOPState::pickAt(IScene* scene, const QPointF& position)
{
    IGuiRoot* gui = lookup::guiRoot("gui nullptr");
    if (!gui)
        return;
    ObservationModel* model = gui->observationModel();
    if (!model) {
        LOG_E << "model nullptr";
        return;
    }
    QGeoCoordinate geo;
    if (!scenePosToGeoCoordinate(scene, position, geo)) {
        LOG_E << "failed to convert coordinates";
        return;
    }
    std::list<std::shared_ptr<IChartObject>> objects;
    if (!getObjectsFromScene(scene, position, objects))
        return;
    std::vector<std::shared_ptr<IChartObject>> marks;
    for (const auto& object : objects) {
        int classCode = 0;
        bool read = false;
        // An object that throws while its class is read is skipped like an unreadable one, and the
        // rest are still examined.
        try {
            read = object && object->getFeatureClass(classCode);
        } catch (...) {
            read = false;
        }
        if (read && isConspicuous(classCode))
            marks.push_back(object);
    }
    // Also called with no marks left, so the position reaches the model even where nothing
    // conspicuous was found.
    model->setObjectInfo(geo, std::move(marks));
}

}  // namespace korvel::ecs::gui

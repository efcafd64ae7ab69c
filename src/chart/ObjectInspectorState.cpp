/*
 * Turns a click on a scene into a query for the chart objects around it and hands the answer to
 * the GUI's object info model. The click becomes one coordinate and a pair from
 * createRectangleGeometry; the pair goes to the senc manager, the single one replaces the
 * coordinate in the result. A failure on the way returns before the model is touched, so it keeps
 * its previous content.
 */
#include "chart/ObjectInspectorState.h"

#include "chartdata/ObjInfoTreeModel.h"
#include "core/GuiRoot.h"
#include "core/Log.h"
#include "core/Lookup.h"
#include "sdk/ISDKScene.h"
#include "sdk/IScene.h"
#include "sdk/ISdkManager.h"
#include "sdk/ISencManager.h"

namespace korvel::ecs::gui {

ObjectInspectorState::ObjectInspectorState(QObject* parent)
    : ViewingState(StateType::ObjectInspector, QStringLiteral("cursor_frame.png"), parent)
{
}

void ObjectInspectorState::pickAt(IScene* scene, const QPointF& position)
{
    IGuiRoot* gui = lookup::guiRoot("gui nullptr");
    if (!gui)
        return;
    ObjInfoTreeModel* model = gui->objInfoTreeModel();
    if (!model) {
        LOG_E << "model nullptr";
        return;
    }
    ISDKScene* sdkScene = scene ? scene->sdkScene() : nullptr;
    if (!sdkScene) {
        LOG_E << "sdk scene nullptr";
        return;
    }
    const auto sdk = lookup::sdkManager("sdk nullptr");
    if (!sdk)
        return;
    ISencManager* senc = sdk->sencManager();
    if (!senc) {
        LOG_E << "senc manager nullptr";
        return;
    }
    QGeoCoordinate geo;
    if (!scenePosToGeoCoordinate(scene, position, geo)) {
        LOG_E << "failed to get coordinate";
        return;
    }
    QGeoCoordinate first;
    QGeoCoordinate second;
    if (!createRectangleGeometry(scene, position, first, second)) {
        LOG_E << "failed to get rectangle";
        return;
    }
    ObjectInspectorInfo info;
    bool found = false;
    // An exception from the query counts as nothing found, so it ends in the log line below and
    // does not leave the click handler.
    try {
        found = senc->getObjectInspectorInfo(sdkScene, first, second, info);
    } catch (...) {
        found = false;
    }
    if (!found) {
        LOG_E << "failed to get object inspector info";
        return;
    }
    // The officer asked about the spot clicked, whatever the engine took as its centre.
    info.coordinate = geo;
    model->setObjectInfo(info);
}

}  // namespace korvel::ecs::gui

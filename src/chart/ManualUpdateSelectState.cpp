/*
 * Feeds the manual updates history model from a click. The click is widened to a geographic
 * rectangle, the user objects manager collects the objects in it, and the list goes to the model
 * as the last step, so any failure before that leaves the model's objects alone.
 */
#include "chart/ManualUpdateSelectState.h"

#include <vector>

#include "core/GuiRoot.h"
#include "core/Log.h"
#include "core/Lookup.h"
#include "sdk/ISDKScene.h"
#include "sdk/IScene.h"
#include "sdk/ISdkManager.h"
#include "sdk/IUserObjectsManager.h"
#include "userobjects/ManualUpdates.h"
#include "userobjects/ManualUpdatesHistoryTreeModel.h"

namespace korvel::ecs::gui {

ManualUpdateSelectState::ManualUpdateSelectState(QObject* parent)
    : ViewingState(StateType::ManualUpdateSelect, QStringLiteral("cursor_frame.png"), parent)
{
}

void ManualUpdateSelectState::buttonClicked(IScene* scene, Qt::MouseButton button, const QPointF& position)
{
    if (button == Qt::LeftButton && isMainScene(scene))
        getObjects(scene, position);
}

void ManualUpdateSelectState::getObjects(IScene* scene, const QPointF& position)
{
    const auto sdk = lookup::sdkManager("sdk nullptr");
    if (!sdk)
        return;
    IUserObjectsManager* manager = sdk->userObjectsManager();
    if (!manager) {
        LOG_E << "user objects manager nullptr";
        return;
    }
    QGeoCoordinate first;
    QGeoCoordinate second;
    // The two coordinates bound the rectangle around the click that is searched; without them
    // there is no area to ask for.
    if (!createRectangleGeometry(scene, position, first, second)) {
        LOG_E << "failed to get rectangle";
        return;
    }
    std::vector<MU::MasterObject> objects;
    bool picked = false;
    // An exception from the manager is turned into an ordinary failed pick, so it does not escape
    // into the event handling.
    try {
        picked = manager->getObjectsInArea(scene->sdkScene(), first, second, objects);
    } catch (...) {
        picked = false;
    }
    if (!picked) {
        LOG_E << "failed to pick objects to update";
        return;
    }
    IGuiRoot* gui = lookup::guiRoot("gui nullptr");
    if (!gui)
        return;
    ManualUpdates* updates = gui->manualUpdates();
    if (!updates) {
        LOG_E << "mu nullptr";
        return;
    }
    ManualUpdatesHistoryTreeModel* model = updates->getManualUpdatesHistoryTreeModel();
    if (!model) {
        LOG_E << "model nullptr";
        return;
    }
    // A successful pick that found nothing is passed on too, as an empty list.
    model->setObjects(objects);
}

}  // namespace korvel::ecs::gui

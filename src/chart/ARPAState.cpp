/*
 * Turns clicks on the chart into requests to acquire or cancel a tracked radar target. Hovering
 * does the choosing: onHoverEvent keeps the first ARPA target under the pointer in m_hovered, and
 * both the cursor and pickAt read that field. A click therefore acts on the last hover result and
 * does not search the scene again.
 */
#include "chart/ARPAState.h"

#include <algorithm>

#include <QCoreApplication>
#include <QHoverEvent>

#include "core/Log.h"
#include "core/Lookup.h"
#include "core/MessageSink.h"
#include "sdk/IChartObject.h"
#include "sdk/ISDKScene.h"
#include "sdk/IScene.h"
#include "sdk/ITarget.h"
#include "targets/Targets.h"

namespace korvel::ecs::gui {

namespace {

const QString kAddCursor = QStringLiteral("cursor_arpa_add.png");
const QString kRemoveCursor = QStringLiteral("cursor_arpa_remove.png");
constexpr int kNoRadarSeconds = 5;

// The class code is checked before the target is fetched, so other chart objects drop out early.
// An object that throws counts as no match, which keeps exceptions out of the hover handler.
bool isArpaTarget(const IChartObject& object)
{
    try {
        int classCode = 0;
        std::shared_ptr<ITarget> target;
        return object.getFeatureClass(classCode) && classCode == kTargetObjectClass && object.getTarget(target) &&
               target && target->getType() == ITarget::Arpa;
    } catch (...) {
        return false;
    }
}

}  // namespace

ARPAState::ARPAState(QObject* parent) : ViewingState(StateType::ARPA, kAddCursor, parent) {}

QString ARPAState::getCursorFileName() const
{
    return m_hovered ? kRemoveCursor : kAddCursor;
}

void ARPAState::onHoverEvent(IScene* scene, QHoverEvent* event)
{
    ViewingState::onHoverEvent(scene, event);
    // Hovering over another scene leaves m_hovered and the cursor as they were.
    if (!scene || !event || !isMainScene(scene))
        return;
    std::list<std::shared_ptr<IChartObject>> objects;
    if (!getObjectsFromScene(scene, rounded(event->posF()), objects))
        return;
    const auto found = std::find_if(objects.begin(), objects.end(),
                                    [](const auto& object) { return object && isArpaTarget(*object); });
    m_hovered = found != objects.end() ? *found : nullptr;
    setCursor(scene);
}

void ARPAState::pickAt(IScene* scene, const QPointF& position)
{
    if (!scene) {
        LOG_E << "scene nullptr";
        return;
    }
    ISDKScene* sdkScene = scene->sdkScene();
    if (!sdkScene) {
        LOG_E << "sdk scene nullptr";
        return;
    }
    vessel::Targets* targets = lookup::targets("targets nullptr");
    if (!targets)
        return;
    QGeoCoordinate geo;
    double pixelsPerNm = 0.0;
    // Written as a negated comparison so that NaN is refused along with zero and negative scales,
    // before the division below.
    if (!scenePosToGeoCoordinate(scene, position, geo) || !sdkScene->getOneNmInPixels(pixelsPerNm) ||
        !(pixelsPerNm > 0.0))
        return;
    // Pixels divided by pixels per nautical mile give nautical miles: a pickHalfSize() of 10 at 50
    // pixels per mile yields 10 / 50 * 0.5 = 0.1.
    const double radius = pickHalfSize() / pixelsPerNm * 0.5;
    // Both requests carry the clicked position and radius; m_hovered only selects which one is
    // made.
    const bool done = m_hovered ? targets->cancelTrackerTarget(geo, radius) : targets->aquireTrackerTarget(geo, radius);
    // Without a radar the request goes nowhere: the officer must not take silence for a track.
    if (!done) {
        if (IMessageSink* messages = lookup::messages())
            messages->addMessage(QCoreApplication::translate("ARPAState", "No radar connected"), kNoRadarSeconds);
    }
}

}  // namespace korvel::ecs::gui

/*
 * Left clicks on the main scene become a pair of ECS settings, measured from the item's centre,
 * that the main scene's motion strategy reads as its fixing position. The click itself does not
 * move the chart.
 */
#include "chart/FixingPositionState.h"

#include <QQuickItem>

#include "chart/TolvekWindow.h"
#include "core/Log.h"
#include "core/Lookup.h"
#include "sdk/IScene.h"
#include "settings/EcsSettings.h"
#include "settings/Settings.h"

namespace korvel::ecs::gui {

FixingPositionState::FixingPositionState(QObject* parent)
    : ViewingState(StateType::FixingPosition, QStringLiteral("cursor_fix_pos.png"), parent)
{
}

void FixingPositionState::buttonClicked(IScene* scene, Qt::MouseButton button, const QPointF& position)
{
    // Any other click does nothing at all: no pick, no radial menu.
    if (button != Qt::LeftButton || !isMainScene(scene))
        return;
    const QQuickItem* item = scene->item();
    const double width = item->width();
    const double height = item->height();
    settings::Settings* settings = lookup::settings("settings is nullptr");
    if (!settings)
        return;
    settings::EcsSettings* ecs = settings->ecsSettings();
    if (!ecs) {
        LOG_E << "ecs settings is nullptr";
        return;
    }
    // Pixels from the centre, y up.
    ecs->setSetting(settings::EcsSettings::FIXING_POSITION_X, position.x() - 0.5 * width, true);
    // Item pixels grow downwards, hence the minus: in an 800 by 600 item a click at (500, 200)
    // stores X 100 and Y 100.
    ecs->setSetting(settings::EcsSettings::FIXING_POSITION_Y, -(position.y() - 0.5 * height), true);
    // Reached once both settings are written; without settings the tool stays active for another
    // click.
    if (m_window)
        m_window->activateState(StateType::Viewing);
}

}  // namespace korvel::ecs::gui

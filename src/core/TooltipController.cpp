/*
 * Passes the parent to QObject, which deletes the controller with it.
 */
#include "core/TooltipController.h"

namespace korvel::ecs::gui {

TooltipController::TooltipController(QObject* parent) : QObject(parent) {}

}  // namespace korvel::ecs::gui

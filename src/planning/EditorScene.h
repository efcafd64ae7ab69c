#pragma once
// The "main" chart scene as the route editor's models reach it, each missing piece logged.
#include <QGeoCoordinate>

class ISDKScene;

namespace korvel::ecs::gui::editorscene {

// Logs "gui is nullptr", "main scene is nullptr" or "sdk scene is nullptr" and answers null.
ISDKScene* mainSdkScene();
// Centres the main scene there; false when a piece is missing or the position is invalid.
bool centreMainScene(const QGeoCoordinate& position);

}  // namespace korvel::ecs::gui::editorscene

#pragma once
// Shared by the two source files of the chart display settings.
#include <QString>

#include "core/Log.h"

class QObject;
class ISDKScene;

namespace korvel::ecs::settings::chart {

// The engine scene behind a scene item, or null; logs nothing.
ISDKScene* sdkSceneOf(QObject* item);
// The main window's engine scene of that name, quietly: a missing scene is skipped, not reported.
ISDKScene* scene(const QString& name);

}  // namespace korvel::ecs::settings::chart

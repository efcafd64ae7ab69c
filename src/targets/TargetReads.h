#pragma once
// Small helpers shared by the target views: the engine's scene of a scene item with each missing
// link logged, and the vessel dictionary's texts.
#include <QString>

#include <memory>

class ISDKScene;
class IVesselDictionary;

namespace korvel::ecs::targets {

// The chart-engine scene behind the scene item `name` of the main window; logs "gui is nullptr",
// `sceneMissing` or "sdk scene is nullptr" for the first missing link (nothing when quiet).
ISDKScene* targetSdkScene(const QString& name, const char* sceneMissing, bool quiet = false);

// The engine's vessel dictionary, held for one call; empty when any link is missing (logged only
// when `missing` is given).
std::shared_ptr<IVesselDictionary> vesselDictionary(const char* missing = nullptr);

// The dictionary's text of a coded value; false when anything is missing.
bool vesselValueText(int code, int value, QString& text);

}  // namespace korvel::ecs::targets

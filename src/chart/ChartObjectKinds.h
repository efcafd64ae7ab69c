#pragma once
// The engine's numbering of the chart objects the chart tools act on: object kinds, class codes
// and attribute codes of its own layers (targets, alerts, points of interest, logbook overlays).
#include <memory>

#include "sdk/ITarget.h"

class IChartObject;
class QVariant;

namespace korvel::ecs::gui::chartobjects {

// Kinds (IChartObject::getObjectGroup).
constexpr int kChartKind = 1;
constexpr int kOverlayKind = 1000;

// Class codes.
constexpr int kTargetClass = kTargetObjectClass;
constexpr int kAlertClassFirst = 100010;
constexpr int kAlertClassLast = 100046;
constexpr int kPoiClass = 100002;
constexpr int kEventClass = 8197;
constexpr int kTrackPointClass = 58006;
constexpr int kUserMarkerClass = 100004;  // of kind kOverlayKind

// Attribute codes.
constexpr int kRowListAttribute = 56001;  // list; its first element is the logbook row
constexpr int kPoiNumberAttribute = 1000002;
constexpr int kPoiNameAttribute = 1000010;
constexpr int kEventNumberAttribute = 56102;
constexpr int kEventNameAttribute = 116;
constexpr int kEventTextAttribute = 158;
constexpr int kArpaNumberAttribute = TA_ArpaNumber;  // of the ARPA target
constexpr int kMarkerIndexAttribute = 1000002;  // int, the user marker's index
constexpr int kTargetMmsiAttribute = TA_Mmsi;  // of a radio-station target's mark

}  // namespace korvel::ecs::gui::chartobjects

namespace korvel::ecs::gui::objectpick {

// The engine's getters may throw; a throw reads as absent.
bool readAttribute(const IChartObject& object, int code, QVariant& value);
bool readKindAndClass(const IChartObject& object, int& kind, int& classCode);
// The target a target's mark stands for: the engine's own, or for a mark of the DSC layer the
// radio station's of its MMSI. Null when there is none.
std::shared_ptr<ITarget> targetOf(const IChartObject& object);

}  // namespace korvel::ecs::gui::objectpick

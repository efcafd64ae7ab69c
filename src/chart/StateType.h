#pragma once
#include <QMetaType>

namespace korvel::ecs::gui {

// Chart tool states. The numbers are part of the QML interface: never renumber.
enum class StateType : int {
    None = 0,
    Viewing = 1,
    Route = 2,
    FixingPosition = 3,
    ERBL = 4,
    ZoomTool = 5,
    ObjectInspector = 6,
    Loupe = 7,
    UserMarker = 8,
    Lens = 9,
    POI = 10,
    EditGeometry = 11,
    LOP = 12,
    ManualUpdateSelect = 13,
    ARPA = 14,
};

}  // namespace korvel::ecs::gui

Q_DECLARE_METATYPE(korvel::ecs::gui::StateType)

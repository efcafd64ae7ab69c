#pragma once
// How far a charted position may be off by the chart's zone of confidence (CATZOC): the route
// monitoring and the grounding check widen own ship's zones by it.

namespace korvel::ecs {

// Metres for CATZOC 0 to 5; anything else (unassessed, or no chart) counts the most.
inline int catzocPositionError(int catzoc)
{
    switch (catzoc) {
    case 0: return 0;
    case 1: return 5;
    case 2: return 20;
    case 3: return 50;
    case 4:
    case 5: return 500;
    default: return 1000;
    }
}

}  // namespace korvel::ecs

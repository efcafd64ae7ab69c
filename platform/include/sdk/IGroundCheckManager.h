#pragma once
// The engine's grounding-check services. Callable from pool threads.
#include <QGeoCoordinate>

#include "sdk/IChartObject.h"

class IGroundCheckManager
{
public:
    virtual ~IGroundCheckManager() = default;
    // LATER(grounding check): runGroundingCheck, declared before this one.
    // The zone-of-confidence category (1 A1 ... 6 U) at the position; `holder` is the object it
    // was read from (callers drop it).
    virtual bool getCatzoc(const QGeoCoordinate& position, IChartObjectSP& holder, int& catzoc) = 0;
};

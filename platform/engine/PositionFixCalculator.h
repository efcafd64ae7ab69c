#pragma once
// Stand-in for the engine's position-fix calculator: the least-squares intersection of the bearing
// lines and distance circles of the marks, in an azimuthal equidistant plane about the first
// mark. The fix refers to the latest measurement time. A scripted result replaces the answer.
#include <mutex>
#include <optional>

#include "sdk/IPositionFixCalculator.h"

namespace sim {

class FakePositionFixCalculator : public IPositionFixCalculator
{
public:
    int calculateFix(int calculationType, const std::vector<LopPoint>& lops, QGeoCoordinate& fix,
                     Observation& observation) override;

    // Every later call answers `result` (1 to 4) without touching its outputs; nullopt computes.
    void setScriptedResult(std::optional<int> result);
    int callCount() const;
    // The calculation type and lines of the last call.
    int lastCalculationType() const;
    std::vector<LopPoint> lastLops() const;

private:
    mutable std::mutex m_mutex;
    std::optional<int> m_scripted;
    int m_calls = 0;
    int m_lastType = -1;
    std::vector<LopPoint> m_lastLops;
};

}  // namespace sim

#pragma once
// Stand-in for the engine's grounding-check manager: the CATZOC query.
#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <utility>

#include "CallJournal.h"
#include "ChartData.h"
#include "sdk/IGroundCheckManager.h"

namespace sim {

class FakeGroundCheckManager : public IGroundCheckManager
{
public:
    explicit FakeGroundCheckManager(CallJournal& journal);

    // The CATZOC of the M_QUAL area covering the position (better charts first), else that of
    // the best cell there, else 6; `holder` is the M_QUAL area when there is one.
    bool getCatzoc(const QGeoCoordinate& position, IChartObjectSP& holder, int& catzoc) override;

    void setChartStoreSource(std::function<std::shared_ptr<const ChartStore>()> source);
    // Answered for exactly this position instead of the chart's (any value, -1 included).
    void scriptCatzoc(double latitude, double longitude, int catzoc);
    void setCatzocFailing(bool failing) { m_failing = failing; }
    int catzocQueries() const { return m_queries; }

private:
    CallJournal& m_journal;
    mutable std::mutex m_mutex;
    std::function<std::shared_ptr<const ChartStore>()> m_storeSource;
    std::map<std::pair<double, double>, int> m_scripted;
    std::atomic<bool> m_failing{false};
    std::atomic<int> m_queries{0};
};

}  // namespace sim

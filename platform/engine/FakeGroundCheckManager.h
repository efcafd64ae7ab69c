#pragma once
// Stand-in for the engine's grounding-check manager: the check of a zone and the CATZOC query.
#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

#include "CallJournal.h"
#include "ChartData.h"
#include "Gate.h"
#include "GroundingSearch.h"
#include "sdk/IGroundCheckManager.h"

class QJsonValue;

namespace sim {

class FakeGroundCheckManager : public IGroundCheckManager
{
public:
    struct Run
    {
        GroundingCheckParameters parameters;  // as given
        std::thread::id thread;
        std::shared_ptr<FakeGroundingCheckResults> results;  // null when the run failed
    };

    explicit FakeGroundCheckManager(CallJournal& journal);

    // The dangerous objects of the charts in the zone (rules of Hazards.h), each with its
    // priority; false when the zone is no closed ring of numbers, reaches beyond 85° of latitude
    // or leaves the charts' coverage: no chart data is no safe water.
    bool runGroundingCheck(std::shared_ptr<GroundingCheckParameters> parameters,
                           std::shared_ptr<IGroundingCheckResults>& results) override;

    // The CATZOC of the M_QUAL area covering the position (better charts first), else that of
    // the best cell there, else 6; `holder` is the M_QUAL area when there is one.
    bool getCatzoc(const QGeoCoordinate& position, IChartObjectSP& holder, int& catzoc) override;

    void setChartStoreSource(std::function<std::shared_ptr<const ChartStore>()> source);
    // Answered for exactly this position instead of the chart's (any value, -1 included).
    void scriptCatzoc(double latitude, double longitude, int catzoc);
    void setCatzocFailing(bool failing) { m_failing = failing; }
    int catzocQueries() const { return m_queries; }
    // Queries wait there once journalled (null removes it).
    void setCatzocGate(std::shared_ptr<Gate> gate)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_catzocGate = std::move(gate);
    }

    // Checks answer these objects whatever the zone and the charts (nullopt: the rules again).
    void scriptResults(std::optional<std::vector<IChartObjectSP>> objects);
    void setRunFailing(bool failing) { m_runFailing = failing; }
    // Checks wait there once journalled (null removes it), or sleep that long.
    void setGate(std::shared_ptr<Gate> gate);
    void setDelay(std::chrono::milliseconds delay);
    // The newest runs (a check a second for weeks: at least kRunsKept / 2 of them), and all
    // checks of the lifetime with those answered.
    static constexpr std::size_t kRunsKept = 500;
    std::vector<Run> runs() const;
    std::pair<std::size_t, std::size_t> checksAnswered() const;

private:
    CallJournal& m_journal;
    mutable std::mutex m_mutex;
    std::function<std::shared_ptr<const ChartStore>()> m_storeSource;
    std::map<std::pair<double, double>, int> m_scripted;
    std::atomic<bool> m_failing{false};
    std::atomic<int> m_queries{0};
    std::atomic<bool> m_runFailing{false};
    std::optional<std::vector<IChartObjectSP>> m_script;
    std::shared_ptr<Gate> m_gate;
    std::shared_ptr<Gate> m_catzocGate;
    std::chrono::milliseconds m_delay{0};
    std::vector<Run> m_runs;
    std::size_t m_runsDropped = 0;
    std::size_t m_checks = 0;
    std::size_t m_answered = 0;
};

// The run report's section: {"checks": runs, "unanswered": runs the engine refused}.
QJsonValue groundingSection(const FakeGroundCheckManager* manager);

}  // namespace sim

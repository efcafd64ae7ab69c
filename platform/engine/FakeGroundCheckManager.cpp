/*
 * Answers which hazards lie in a zone and which CATZOC applies at a position, from the charts or
 * from scripted answers. Both queries journal the call, may wait at a gate, and only then look at
 * the failure switches, so a refused call is still on record. One mutex guards the scripts, gates,
 * store source and run list; it is released before a query waits or searches the charts. A
 * grounding check enters the run list before its work and gets its results attached at the end, so
 * the checks without an answer can be counted.
 */
#include "FakeGroundCheckManager.h"

#include <cmath>
#include <thread>

#include <QJsonObject>

#include "sdk/FeatureAttributeCodeEnum.h"

namespace sim {

namespace {

constexpr int kUnknownZone = 6;  // U: not assessed
// Degrees north or south: a zone vertex at exactly 85 passes, one at 85.1 makes the check answer
// false.
constexpr double kGridLatitudeLimit = 85.0;

// Gives the fallback for an absent attribute, a read that throws and a value that is no number.
// Without the catch, a cell whose attribute table is set to throw would end the whole query with
// an exception.
int catzocOf(const IChartCell& cell, int fallback)
{
    QVariant value;
    try {
        if (!cell.getAttributeValue(CA_Catzoc, value))
            return fallback;
    } catch (...) {
        return fallback;
    }
    bool ok = false;
    const int catzoc = value.toInt(&ok);
    return ok ? catzoc : fallback;
}

}  // namespace

FakeGroundCheckManager::FakeGroundCheckManager(CallJournal& journal) : m_journal(journal)
{
    // The store is asked for at each query, not once here, so the manager itself holds on to none
    // between calls.
    m_storeSource = [] { return ChartStore::shared(); };
}

void FakeGroundCheckManager::setChartStoreSource(std::function<std::shared_ptr<const ChartStore>()> source)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_storeSource = std::move(source);
}

void FakeGroundCheckManager::scriptCatzoc(double latitude, double longitude, int catzoc)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // The key is the exact pair of doubles, without tolerance: a query at latitude 59.9500001
    // misses a script for 59.95. Scripting a position again replaces its number.
    m_scripted[{latitude, longitude}] = catzoc;
}

// Tries the script for this position, then the M_QUAL areas of the cells containing it, then the
// best cell's own attribute. Only an M_QUAL area sets holder; on the other paths it keeps what the
// caller passed in.
bool FakeGroundCheckManager::getCatzoc(const QGeoCoordinate& position, IChartObjectSP& holder, int& catzoc)
{
    ++m_queries;
    m_journal.record(QStringLiteral("IGroundCheckManager::getCatzoc"), {position.latitude(), position.longitude()});
    std::shared_ptr<Gate> gate;
    {
        // Only the pointer is copied under the lock. Waiting at the gate with the lock held would
        // block the setters and the other queries.
        std::lock_guard<std::mutex> lock(m_mutex);
        gate = m_catzocGate;
    }
    if (gate)
        gate->pass();
    if (m_failing)
        return false;
    std::function<std::shared_ptr<const ChartStore>()> source;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        const auto scripted = m_scripted.find({position.latitude(), position.longitude()});
        if (scripted != m_scripted.end()) {
            catzoc = scripted->second;
            return true;
        }
        source = m_storeSource;
    }
    const auto store = source ? source() : nullptr;
    const double lat = position.latitude(), lon = position.longitude();
    if (!std::isfinite(lat) || !std::isfinite(lon))
        return false;
    const int mQual = classCodeOf(QStringLiteral("M_QUAL"));
    std::shared_ptr<FakeChartCell> best;
    // Coarsest first in the store: walk backwards for the better charts.
    const auto& cells = store ? store->cellsByScale() : std::vector<std::shared_ptr<FakeChartCell>>();
    for (auto it = cells.rbegin(); it != cells.rend(); ++it) {
        const auto& cell = *it;
        if (!cell->contains(lat, lon))
            continue;
        // The walk starts at the finest scale, so the first cell containing the position is the
        // best one. It is remembered while coarser cells are still searched for an M_QUAL area.
        if (!best)
            best = cell;
        for (const auto& object : cell->features) {
            if (object->classCode != mQual || !areaContains(object->geometry, QPointF(lon, lat)))
                continue;
            const double value = numberAttribute(*object, CATZOC);
            // An area without a usable number does not end the search: another area or a coarser
            // cell may still have one.
            if (!std::isfinite(value))
                continue;
            holder = object;
            catzoc = static_cast<int>(value);
            return true;
        }
    }
    // No store or no cell here still answers true, with 6; false is left for the failure switch
    // and coordinates that are no numbers.
    catzoc = best ? catzocOf(*best, kUnknownZone) : kUnknownZone;
    return true;
}

void FakeGroundCheckManager::scriptResults(std::optional<std::vector<IChartObjectSP>> objects)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_script = std::move(objects);
}

void FakeGroundCheckManager::setGate(std::shared_ptr<Gate> gate)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_gate = std::move(gate);
}

void FakeGroundCheckManager::setDelay(std::chrono::milliseconds delay)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_delay = delay;
}

std::vector<FakeGroundCheckManager::Run> FakeGroundCheckManager::runs() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_runs;
}

std::pair<std::size_t, std::size_t> FakeGroundCheckManager::checksAnswered() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return {m_checks, m_answered};
}

bool FakeGroundCheckManager::runGroundingCheck(std::shared_ptr<GroundingCheckParameters> parameters,
                                               std::shared_ptr<IGroundingCheckResults>& results)
{
    const GroundingCheckParameters given = parameters ? *parameters : GroundingCheckParameters();
    m_journal.record(QStringLiteral("IGroundCheckManager::runGroundingCheck"),
                     {static_cast<int>(given.zone.size()), given.safetyDepth, given.safetyContour, given.safetyHeight,
                      given.course, given.lengthNm, given.halfWidthNm});
    size_t run;
    std::shared_ptr<Gate> gate;
    std::chrono::milliseconds delay;
    std::optional<std::vector<IChartObjectSP>> script;
    std::function<std::shared_ptr<const ChartStore>()> source;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_runsDropped += makeRoom(m_runs, kRunsKept);
        // A number over the manager's lifetime, not an index: with 250 runs dropped and 250 kept
        // this run is 500, at index 250. It still identifies the run if other checks drop older
        // entries while this one waits.
        run = m_runsDropped + m_runs.size();
        m_runs.push_back({given, std::this_thread::get_id(), nullptr});
        ++m_checks;
        gate = m_gate;
        delay = m_delay;
        script = m_script;
        source = m_storeSource;
    }
    if (gate)
        gate->pass();
    if (delay.count() > 0)
        std::this_thread::sleep_for(delay);
    // Null parameters were recorded above as default ones, so even this refusal has its entry in
    // the run list.
    if (!parameters || m_runFailing)
        return false;

    std::shared_ptr<FakeGroundingCheckResults> answer;
    // A script skips the tests of the zone below. An empty list is a script too and answers with
    // no objects; only nullopt leads to the charts.
    if (script) {
        answer = std::make_shared<FakeGroundingCheckResults>(*script, given.zone);
    } else {
        const auto& zone = given.zone;
        // Four points are the smallest closed ring: three corners and the first one repeated.
        if (zone.size() < 4 || !(zone.front() == zone.back()))
            return false;
        const auto store = source ? source() : nullptr;
        if (!store)
            return false;
        std::vector<QPointF> ring;
        ring.reserve(zone.size());
        for (const QGeoCoordinate& vertex : zone) {
            const double lat = vertex.latitude(), lon = vertex.longitude();
            if (!std::isfinite(lat) || !std::isfinite(lon) || std::abs(lat) > kGridLatitudeLimit)
                return false;
            const auto& cells = store->cellsByScale();
            // Some cell must contain the vertex, but neighbouring vertices may lie in different
            // cells. A store without cells refuses every zone.
            if (std::none_of(cells.begin(), cells.end(), [&](const auto& cell) { return cell->contains(lat, lon); }))
                return false;
            ring.emplace_back(lon, lat);
        }
        HazardRules rules;
        rules.safetyDepth = given.safetyDepth;
        rules.safetyContour = given.safetyContour;
        rules.safetyHeight = given.safetyHeight;
        const auto index = GroundingIndex::of(store);
        answer = std::make_shared<FakeGroundingCheckResults>(
            index ? index->search(ring, rules) : std::vector<ZoneHazard>(), rules, given.zone);
    }
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // The entry may have been dropped during the wait; the check then still counts as
        // answered. The first comparison also keeps the unsigned subtraction from wrapping round.
        if (run >= m_runsDropped && run - m_runsDropped < m_runs.size())
            m_runs[run - m_runsDropped].results = answer;
        ++m_answered;
    }
    results = answer;
    return true;
}

QJsonValue groundingSection(const FakeGroundCheckManager* manager)
{
    // Both counts come from one locked read, and a check is counted before it is answered, so the
    // difference cannot go below zero. A check still waiting counts as unanswered too.
    const auto [checks, answered] = manager ? manager->checksAnswered() : std::pair<std::size_t, std::size_t>();
    return QJsonObject{{"checks", qint64(checks)}, {"unanswered", qint64(checks - answered)}};
}

}  // namespace sim

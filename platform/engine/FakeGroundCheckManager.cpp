#include "FakeGroundCheckManager.h"

#include <cmath>

#include "sdk/FeatureAttributeCodeEnum.h"

namespace sim {

namespace {

constexpr int kUnknownZone = 6;  // U: not assessed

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
    m_scripted[{latitude, longitude}] = catzoc;
}

bool FakeGroundCheckManager::getCatzoc(const QGeoCoordinate& position, IChartObjectSP& holder, int& catzoc)
{
    ++m_queries;
    m_journal.record(QStringLiteral("IGroundCheckManager::getCatzoc"), {position.latitude(), position.longitude()});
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
        if (!best)
            best = cell;
        for (const auto& object : cell->features) {
            if (object->classCode != mQual || !areaContains(object->geometry, QPointF(lon, lat)))
                continue;
            const double value = numberAttribute(*object, CATZOC);
            if (!std::isfinite(value))
                continue;
            holder = object;
            catzoc = static_cast<int>(value);
            return true;
        }
    }
    catzoc = best ? catzocOf(*best, kUnknownZone) : kUnknownZone;
    return true;
}

}  // namespace sim

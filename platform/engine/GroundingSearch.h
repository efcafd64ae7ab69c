#pragma once
// The engine's grounding check: the dangerous objects of a chart store within a zone, by the
// hazard rules the route check uses. Objects are found through a grid of their bounding boxes
// built once per store; the exact tests run on integer coordinates with Clipper.
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include <QHash>
#include <QPointF>
#include <QRectF>

#include <clipper.hpp>

#include "Hazards.h"
#include "sdk/IGroundCheckManager.h"

namespace sim {

// One object found in a zone: a sounding comes as the one point found dangerous, a multi-part
// line or area as each of its parts in the zone.
struct ZoneHazard
{
    std::shared_ptr<const FakeChartObject> object;
    int cellType = 0;
    int priority = 0;  // under the rules of the check, every class switched on
    std::optional<QPointF> point;  // (longitude, latitude) of a sounding
    std::optional<size_t> part;  // of a multi-part object
};

class GroundingIndex
{
public:
    // The index of the store, built on first use and kept while the store lives.
    static std::shared_ptr<const GroundingIndex> of(const std::shared_ptr<const ChartStore>& store);
    explicit GroundingIndex(const ChartStore& store);

    // Dangerous objects touching the zone (a ring of (longitude, latitude), closed or not), in
    // the store's order. Any thread; the index is not changed.
    std::vector<ZoneHazard> search(const std::vector<QPointF>& zone, const HazardRules& rules) const;

private:
    struct Entry
    {
        std::shared_ptr<const FakeChartObject> object;
        int cellType = 0;
        QRectF bounds;  // (west, south, width, height)
        int point = -1;  // a sounding's point, by its index in the first part; -1 the whole object
        double depth = qQNaN();  // of that point
        // The parts a multi-part line (each) or area (each outer ring) comes back as; empty
        // for an object of one part.
        std::vector<size_t> pieces;
    };

    void add(Entry entry);
    bool touches(const Entry& entry, const ClipperLib::Path& zone) const;
    // The parts given, as lines or as rings under the odd-even rule, touch the zone.
    static bool partsTouch(const FeatureGeometry& geometry, const std::vector<size_t>& parts,
                           const ClipperLib::Path& zone);
    qint64 key(int x, int y) const { return static_cast<qint64>(quint64(quint32(x)) << 32 | quint32(y)); }

    std::vector<Entry> m_entries;
    std::vector<unsigned> m_wide;  // entries too wide for the grid, looked at by every search
    QHash<qint64, std::vector<unsigned>> m_grid;
    QRectF m_extent;
};

// The result of one check: what was found, filtered at reading time by the switches set.
class FakeGroundingCheckResults : public IGroundingCheckResults
{
public:
    FakeGroundingCheckResults(std::vector<ZoneHazard> found, HazardRules rules, std::list<QGeoCoordinate> zone);
    // A scripted answer: the objects as given, never filtered.
    FakeGroundingCheckResults(std::vector<IChartObjectSP> scripted, std::list<QGeoCoordinate> zone);

    bool getObjects(std::list<IChartObjectSP>& objects) const override;
    void setFilters(const QHash<GroundCheckFilters, bool>& filters) override;
    void showOnly(const std::list<IChartObjectSP>& objects) override;

    QHash<GroundCheckFilters, bool> filters() const;
    const std::list<QGeoCoordinate>& zone() const { return m_zone; }
    // What getObjects answers, as engine objects with their priority.
    std::vector<std::shared_ptr<const HazardObject>> hazards() const;
    // Those of them a scene marks.
    std::vector<std::shared_ptr<const HazardObject>> shownHazards() const;

private:
    const std::vector<ZoneHazard> m_found;
    const std::vector<IChartObjectSP> m_scripted;
    const bool m_isScripted;
    const std::list<QGeoCoordinate> m_zone;
    mutable std::mutex m_mutex;
    HazardRules m_rules;
    std::optional<std::list<IChartObjectSP>> m_shown;  // every hazard when none
};

}  // namespace sim

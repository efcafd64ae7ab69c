#pragma once
// The engine's hazard rules, shared by the route check and the grounding check: which chart
// objects are dangerous for given safety values and hazard classes, with their alert priority
// (attribute 56004), and an index that finds them near a track without visiting every object.
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <vector>

#include <QHash>
#include <QPointF>
#include <QRectF>

#include "ChartData.h"
#include "korvel/routes/Route.h"

namespace sim {

// What makes an object dangerous in one check.
struct HazardRules
{
    double safetyDepth = 0.0;  // m
    double safetyContour = 0.0;  // m
    double safetyHeight = 0.0;  // m
    QHash<GroundCheckFilters, bool> filters;  // a class not named is on
    std::set<int> excludedClasses;

    // The alert priority of the object under the rules: 1 alarm (safety contour), 2 warning
    // (navigational hazards), 3 caution (special and user-defined areas); 0 when it is none.
    // A sounding is judged per point by the index; unknown depths and clearances are dangerous.
    int priority(const FakeChartObject& object, int cellType) const;
    bool isOn(GroundCheckFilters filter) const { return filters.value(filter, true); }
    // Whether some rule looks at objects of this class in such a cell.
    static bool knows(const FakeChartObject& object, int cellType);
};

// The index of a chart store, built on first use and kept while the store lives (one cache per
// kind of index; indexes of stores gone are dropped at the next call).
template<class Index> std::shared_ptr<const Index> indexOfStore(const std::shared_ptr<const ChartStore>& store)
{
    static std::mutex mutex;
    static std::map<const ChartStore*, std::pair<std::weak_ptr<const ChartStore>, std::shared_ptr<const Index>>> built;
    if (!store)
        return nullptr;
    std::lock_guard<std::mutex> lock(mutex);
    for (auto it = built.begin(); it != built.end();) {
        if (it->second.first.expired())
            it = built.erase(it);
        else
            ++it;
    }
    auto& entry = built[store.get()];
    if (!entry.second) {
        entry.first = store;
        entry.second = std::make_shared<const Index>(*store);
    }
    return entry.second;
}

// A returned hazard: the chart object, answering its priority as attribute 56004. A dangerous
// point of a sounding is a hazard of its own, whose geometry is that point; so is each part of
// a multi-part line or area in the zone, whose geometry is that part (a reader of the points
// sees one part only).
class HazardObject : public IChartObject
{
public:
    HazardObject(std::shared_ptr<const FakeChartObject> object, int priority,
                 std::optional<QPointF> point = std::nullopt, std::optional<size_t> part = std::nullopt);

    bool getObjectGroup(int& value) const override { return m_object->getObjectGroup(value); }
    bool getFeatureClass(int& value) const override { return m_object->getFeatureClass(value); }
    bool getCell(IChartCellSP& value) const override { return m_object->getCell(value); }
    bool getAttributeValue(int code, QVariant& value) const override;
    bool getTarget(std::shared_ptr<ITarget>& value) const override { return m_object->getTarget(value); }
    bool getGeometryPoints(std::vector<QGeoCoordinate>& points) const override;
    int getPickOrder() const override { return m_object->getPickOrder(); }
    bool isEqual(const IChartObjectSP& other) const override;

    const std::shared_ptr<const FakeChartObject>& object() const { return m_object; }
    int priority() const { return m_priority; }
    // (longitude, latitude) of a sounding's point.
    const std::optional<QPointF>& point() const { return m_point; }
    // The part of a multi-part object; none for the whole object.
    const std::optional<size_t>& part() const { return m_part; }

private:
    std::shared_ptr<const FakeChartObject> m_object;
    int m_priority;
    std::optional<QPointF> m_point;
    std::optional<size_t> m_part;
};

// The objects of a chart store that a rule may pick, their geometry cut into points and
// segments on a grid. Built once per store; any thread may query it.
class HazardIndex
{
public:
    struct Found
    {
        std::shared_ptr<const FakeChartObject> object;
        int priority = 0;
    };

    // The index of the store, built on first use and kept while the store lives.
    static std::shared_ptr<const HazardIndex> of(const std::shared_ptr<const ChartStore>& store);
    explicit HazardIndex(const ChartStore& store);

    // One search with its own scratch state; not shared between threads.
    class Search
    {
    public:
        Search(const HazardIndex& index, const HazardRules& rules);
        // Dangerous objects within `metres` of the track (longitude, latitude points, one point
        // for a position), or holding the track's first point; each object once, appended.
        void near(const std::vector<QPointF>& track, double metres, std::vector<Found>& found);

    private:
        int priorityOf(size_t object);

        const HazardIndex& m_index;
        const HazardRules& m_rules;
        std::vector<signed char> m_priority;  // per object, -1 not yet judged
        std::vector<unsigned> m_seenPrimitive;  // stamp of the last segment that looked
        std::vector<unsigned> m_foundObject;  // stamp of the last track that found it
        unsigned m_stamp = 0;
        unsigned m_track = 0;
    };

private:
    struct Entry
    {
        std::shared_ptr<const FakeChartObject> object;
        int cellType = 0;
        bool area = false;
    };
    struct Primitive
    {
        unsigned entry;
        QPointF a, b;  // (longitude, latitude); a == b for a point
        double depth = qQNaN();  // of a sounding
    };

    void add(const Primitive& primitive);
    qint64 key(int x, int y) const { return static_cast<qint64>(quint64(quint32(x)) << 32 | quint32(y)); }

    std::vector<Entry> m_entries;
    std::vector<unsigned> m_areas;  // entries that are areas
    std::vector<Primitive> m_primitives;
    QHash<qint64, std::vector<unsigned>> m_grid;
};

}  // namespace sim

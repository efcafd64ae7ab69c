#pragma once
// Stand-ins for chart cells and chart objects: attributes answered from a table, the rest
// from plain fields a loader or a test fills.
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include <QPointF>
#include <QRectF>
#include <QString>

#include "sdk/IChartCell.h"
#include "sdk/IChartObject.h"
#include "sdk/ITarget.h"
#include "sdk/SencRecords.h"

namespace sim {

class FakeChartObject;

// Per attribute code: a value (read succeeds) or a throw. Codes not configured are absent:
// the read answers false and leaves the value untouched.
class AttributeTable
{
public:
    void setValue(int code, const QVariant& value);
    void setThrows(int code);
    void remove(int code);
    // Every read throws, configured or not.
    void setThrowOnEveryRead(bool throws);

    bool read(int code, QVariant& value) const;

private:
    enum class Mode { Value, Throws };
    struct Entry
    {
        Mode mode = Mode::Value;
        QVariant value;
    };
    mutable std::mutex m_mutex;
    std::map<int, Entry> m_entries;
    bool m_throwAlways = false;
};

struct Publication
{
    int edition = 0;
    int update = 0;
    qint64 issueDateMs = 0;
};

// Filled once by the loader (or a test) before the cell is shared; read-only afterwards.
class FakeChartCell : public IChartCell
{
public:
    bool getName(std::wstring& value) const override;
    bool getDatasetName(std::wstring& value) const override;
    int getCellType() const override { return cellType; }
    bool getAttributeValue(int code, QVariant& value) const override { return attributes.read(code, value); }
    bool getCurrency(int64_t timeMs, int& status) const override;
    bool isOutdated(bool& outdated) const override;
    bool isVisible() const override { return visible; }
    bool isEqual(const IChartCellSP& other) const override;
    bool getUpdateHistory(int64_t fromMs, int64_t toMs, std::vector<DatasetUpdateInfo>& out) const override;

    // Bounds as a rectangle of (longitude, latitude); a cell crossing 180° has west > east.
    bool contains(double latitude, double longitude) const;
    // The bounds as (west, south, width, height); east of a cell crossing 180° lies beyond 180.
    QRectF extent() const;

    AttributeTable attributes;
    QString name;
    QString dataset;
    int cellType = kEncCell;
    int edition = 0;
    int update = 0;
    double compilationScale = 0.0;
    double south = 0.0, west = 0.0, north = 0.0, east = 0.0;
    std::vector<Publication> publications;
    qint64 withdrawnDateMs = 0;  // 0 = not withdrawn
    std::atomic<bool> visible{true};
    // "Now" for isOutdated; ms since the epoch.
    std::function<qint64()> clock;
    // The base edition and the updates applied since, oldest first.
    std::vector<DatasetUpdateInfo> history;
    // In file order.
    std::vector<std::shared_ptr<FakeChartObject>> features;
    // The directory of the cell's file: files its features name (pictures, texts) lie there.
    // Empty for a cell not read from a file.
    QString directory;
};

// Object geometry: parts in (longitude, latitude). Points and MultiPoints keep their points
// in one part; polygons keep every ring of every polygon (drawn with the odd-even rule).
struct FeatureGeometry
{
    enum Type { None, Point, Line, Area };
    Type type = None;
    std::vector<std::vector<QPointF>> parts;
    std::vector<double> depths;  // third coordinate of points (soundings), NaN when absent
    QRectF bounds;  // (west, south, width, height)

    // One part as coordinates, longitudes within ±180: an area's ring closed (its first point
    // repeated last), a line's points as they run.
    bool partPoints(size_t part, std::vector<QGeoCoordinate>& points) const;
};

class FakeChartObject : public IChartObject
{
public:
    bool getObjectGroup(int& value) const override;
    bool getFeatureClass(int& value) const override;
    bool getCell(IChartCellSP& value) const override;
    bool getAttributeValue(int code, QVariant& value) const override { return attributes.read(code, value); }
    bool getTarget(std::shared_ptr<ITarget>& value) const override;
    bool getGeometryPoints(std::vector<QGeoCoordinate>& points) const override;
    int getPickOrder() const override { return pickOrder; }
    bool isEqual(const IChartObjectSP& other) const override;

    AttributeTable attributes;
    int id = 0;
    int group = 1;
    int classCode = 0;
    QString acronym;
    int viewingGroup = 1;
    int pickOrder = 0;
    FeatureGeometry geometry;
    // Attributes without a code, by acronym (kept for the object information).
    std::map<QString, QVariant> namedAttributes;
    // Ids of the features of its cell that belong to it (a light on its buoy).
    std::vector<int> slaveIds;
    // A tidal stream panel: 29 comma-separated values; empty for none.
    QString tidalPanel;
    std::weak_ptr<IChartCell> cell;
    std::shared_ptr<ITarget> target;
    std::atomic<bool> classUnreadable{false};
};

}  // namespace sim

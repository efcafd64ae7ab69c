/*
 * Answers queries about chart cells and chart objects from plain fields, with attribute reads that
 * can be made to fail on demand. AttributeTable guards its entries with a mutex, so they may be
 * changed while another thread reads. Cells derive their currency from the publications known for
 * them, and objects refer to their cell weakly and take their outline from FeatureGeometry. Most
 * getters report through the return value whether the output was set.
 */
#include "FakeChartObjects.h"

#include <cmath>

#include <stdexcept>
#include <string>

#include <QDateTime>

namespace sim {

void AttributeTable::setValue(int code, const QVariant& value)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_entries[code] = {Mode::Value, value};
}

void AttributeTable::setThrows(int code)
{
    // Replaces a value stored under this code; a later setValue makes it readable again.
    std::lock_guard<std::mutex> lock(m_mutex);
    m_entries[code] = {Mode::Throws, {}};
}

void AttributeTable::remove(int code)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_entries.erase(code);
}

void AttributeTable::setThrowOnEveryRead(bool throws)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_throwAlways = throws;
}

// Has three outcomes: a stored value, false for an unknown code with value left alone, or an
// exception. The throw-always switch also covers codes that have no entry.
bool AttributeTable::read(int code, QVariant& value) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto it = m_entries.find(code);
    const bool throws = m_throwAlways || (it != m_entries.end() && it->second.mode == Mode::Throws);
    if (throws)
        throw std::runtime_error("attribute " + std::to_string(code) + " cannot be read");
    if (it == m_entries.end())
        return false;
    value = it->second.value;
    return true;
}

bool FakeChartCell::getName(std::wstring& value) const
{
    value = name.toStdWString();
    return true;
}

bool FakeChartCell::getDatasetName(std::wstring& value) const
{
    value = dataset.toStdWString();
    return true;
}

bool FakeChartCell::getCurrency(int64_t timeMs, int& status) const
{
    // Withdrawal outranks everything else, and a withdrawal date of 0 or less means none is set.
    if (withdrawnDateMs > 0 && withdrawnDateMs <= timeMs) {
        status = Withdrawn;
        return true;
    }
    if (publications.empty()) {
        status = NotDetermined;
        return true;
    }
    status = UpToDate;
    for (const Publication& p : publications) {
        // Only publications issued by timeMs count. For a cell at edition 2, update 3, both 2/4
        // and 3/0 make it outdated, while 2/3 does not.
        if (p.issueDateMs <= timeMs && (p.edition > edition || (p.edition == edition && p.update > update)))
            status = Outdated;
    }
    return true;
}

bool FakeChartCell::isOutdated(bool& outdated) const
{
    const qint64 now = clock ? clock() : QDateTime::currentMSecsSinceEpoch();
    int status = NotDetermined;
    if (!getCurrency(now, status))
        return false;
    // A withdrawn or undetermined cell reports false here; getCurrency tells those states apart.
    outdated = status == Outdated;
    return true;
}

bool FakeChartCell::isEqual(const IChartCellSP& other) const
{
    const auto* cell = dynamic_cast<const FakeChartCell*>(other.get());
    // Two separate objects with the same name and dataset are equal. A null other fails the cast
    // and gives false.
    return cell && (cell == this || (cell->name == name && cell->dataset == dataset));
}

bool FakeChartCell::getUpdateHistory(int64_t fromMs, int64_t toMs, std::vector<DatasetUpdateInfo>& out) const
{
    for (const DatasetUpdateInfo& entry : history) {
        // Both ends of the range are included, and matches are appended to whatever out already
        // holds.
        if (entry.issueDateMs >= fromMs && entry.issueDateMs <= toMs)
            out.push_back(entry);
    }
    return true;
}

bool FakeChartCell::contains(double latitude, double longitude) const
{
    if (latitude < south || latitude > north)
        return false;
    if (west <= east)
        return longitude >= west && longitude <= east;
    // Crosses 180°.
    return longitude >= west || longitude <= east;
}

QRectF FakeChartCell::extent() const
{
    // West 170 and east -170 give an unwrapped east of 190 and a width of 20, not -340. The
    // rectangle's y starts at the south edge and grows northward.
    const double unwrappedEast = west <= east ? east : east + 360.0;
    return QRectF(west, south, unwrappedEast - west, north - south);
}

bool FakeChartObject::getObjectGroup(int& value) const
{
    value = group;
    return true;
}

bool FakeChartObject::getFeatureClass(int& value) const
{
    if (classUnreadable)
        return false;
    value = classCode;
    return true;
}

bool FakeChartObject::getCell(IChartCellSP& value) const
{
    // The cell is held weakly, so it may be gone by now; the local shared pointer keeps it alive
    // until it is handed over.
    IChartCellSP locked = cell.lock();
    if (!locked)
        return false;
    value = std::move(locked);
    return true;
}

bool FakeChartObject::getTarget(std::shared_ptr<ITarget>& value) const
{
    if (!target)
        return false;
    value = target;
    return true;
}

bool FeatureGeometry::partPoints(size_t part, std::vector<QGeoCoordinate>& points) const
{
    if (part >= parts.size())
        return false;
    const std::vector<QPointF>& ring = parts[part];
    const bool closed = ring.size() > 1 && ring.front() == ring.back();
    // The closing repeat is dropped here and added again below, so rings written open and closed
    // come out alike: A, B, C and A, B, C, A both give A, B, C, A.
    const size_t count = type == Area && closed ? ring.size() - 1 : ring.size();
    // A cell across 180° keeps longitudes beyond it; a coordinate holds them within ±180.
    for (size_t i = 0; i < count; ++i)
        points.emplace_back(ring[i].y(), std::remainder(ring[i].x(), 360.0));
    // An area's outline comes closed, however its ring was written: that tells it from a line.
    if (type == Area && count > 1)
        points.emplace_back(ring.front().y(), std::remainder(ring.front().x(), 360.0));
    return true;
}

bool FakeChartObject::getGeometryPoints(std::vector<QGeoCoordinate>& points) const
{
    // Only the first part is given; a geometry without parts returns false.
    return geometry.partPoints(0, points);
}

bool FakeChartObject::isEqual(const IChartObjectSP& other) const
{
    const auto* object = dynamic_cast<const FakeChartObject*>(other.get());
    if (!object)
        return false;
    if (object == this)
        return true;
    IChartCellSP mine = cell.lock();
    IChartCellSP theirs = object->cell.lock();
    // Here the cells must be the very same living object, not just equal by name and dataset.
    return mine && theirs && mine == theirs && object->id == id && object->group == group;
}

}  // namespace sim

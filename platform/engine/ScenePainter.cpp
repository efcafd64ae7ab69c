/*
 * Draws a snapshot of a nautical chart scene with QPainter in two passes, the chart itself and
 * then the overlays on top of it. The features of a cell are projected to the Mercator plane once
 * and cached under a mutex; a frame only maps the cached paths and points through its view's
 * transform. Each pass builds a short-lived Painter that reads the snapshot and changes nothing in
 * it. The chart pass first settles which contour counts as the safety contour, then paints the
 * cells in the store's order, so that later cells cover earlier ones. chartKey gathers the inputs
 * of the chart pass, so two scenes can be compared without drawing either.
 */
#include "ScenePainter.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <mutex>
#include <unordered_map>

#include <GeographicLib/Geodesic.hpp>
#include <QDateTime>
#include <QHash>
#include <QPainter>
#include <QPainterPath>
#include <QStaticText>

#include "sdk/FeatureAttributeCodeEnum.h"
#include "sdk/ITarget.h"

namespace sim {

namespace {

// Compared with the classCode of chart objects. paintPoints picks buoys and beacons by range, so
// 14 to 19 must stay buoys only and 5 to 9 beacons only.
enum ClassCode : int {
    kBCNCAR = 5,
    kBCNISD = 6,
    kBCNLAT = 7,
    kBCNSAW = 8,
    kBCNSPP = 9,
    kBOYCAR = 14,
    kBOYINB = 15,
    kBOYISD = 16,
    kBOYLAT = 17,
    kBOYSAW = 18,
    kBOYSPP = 19,
    kCOALNE = 30,
    kDEPARE = 42,
    kDEPCNT = 43,
    kDRGARE = 46,
    kLIGHTS = 75,
    kLNDARE = 71,
    kOBSTRN = 86,
    kSLCONS = 122,
    kSOUNDG = 129,
    kUWTROC = 153,
    kWRECKS = 159,
};

// Display-base groups of the safety contour and of the isolated dangers.
constexpr int kSafetyContourGroup = 13030;
constexpr int kIsolatedDangerGroup = 14010;

// Red also marks the alarms (a ship in distress, a dangerous target, an active SART): it stands
// 3 : 1 from the palette's background and its deep water. The highlight frames the selected
// target and rings a highlighted one: 3 : 1 from the background and every depth of water.
const ScenePalette kPalettes[3] = {
    // day
    {{212, 234, 238}, {201, 185, 122}, {82, 90, 92},  {88, 175, 156}, {115, 182, 239}, {152, 197, 242}, {186, 213, 225},
     {252, 252, 252}, {125, 137, 140}, {60, 66, 68},  {7, 7, 7},      {125, 137, 140}, {7, 7, 7},       {220, 80, 0},
     {150, 0, 150},   {160, 0, 0},     {20, 160, 40}, {240, 200, 0},  {250, 250, 250}, {7, 7, 7},       {20, 20, 20}},
    // dusk
    {{60, 72, 76},    {90, 80, 50},   {150, 160, 160}, {40, 80, 70},    {40, 70, 110},   {50, 85, 120},
     {60, 95, 110},   {20, 30, 36},   {110, 120, 122}, {170, 180, 182}, {200, 200, 200}, {110, 120, 122},
     {200, 200, 200}, {230, 120, 40}, {255, 130, 255}, {255, 145, 135}, {30, 140, 50},   {190, 160, 20},
     {180, 180, 180}, {20, 20, 20},   {210, 210, 200}},
    // night
    {{12, 14, 16},   {30, 26, 12},  {60, 60, 50}, {10, 30, 24}, {10, 24, 40}, {12, 30, 46}, {14, 34, 42},
     {0, 0, 0},      {50, 55, 56},  {80, 85, 86}, {90, 90, 90}, {50, 55, 56}, {90, 90, 90}, {120, 60, 20},
     {170, 80, 170}, {210, 45, 45}, {15, 70, 25}, {90, 75, 10}, {80, 80, 80}, {10, 10, 10}, {140, 140, 110}},
};

// The first colour code of an object, or 0 when the attribute is absent or reading it throws.
// aidColour turns 0 into its default, so a bad attribute costs a symbol its colour and not the
// whole frame.
int firstColour(const FakeChartObject& object)
{
    QVariant value;
    try {
        if (!object.attributes.read(COLOUR, value))
            return 0;
    } catch (...) {
        return 0;
    }
    // The attribute may hold a list or a single value. A list of 3 and 1 gives 3; a plain 3
    // converts to an empty list and is read as a number instead.
    const QVariantList list = value.toList();
    return list.isEmpty() ? value.toInt() : list.front().toInt();
}

// One feature in the Mercator plane, with the attributes a frame asks of it.
struct PlaneFeature
{
    // Points into the cell and does not own the object. The cache holds its cells weakly, so
    // whoever uses a PlaneFeature must keep the cell alive meanwhile.
    const FakeChartObject* object = nullptr;
    QPainterPath path;  // areas and lines
    std::vector<QPointF> points;  // point features; NaN where the point does not project
    // Runs parallel to points: labels[i] belongs to points[i], which is why a sounding without a
    // depth still takes an empty entry.
    std::vector<QString> labels;  // soundings: the depth as drawn, empty without a depth
    // NaN stands for no limit; shownAtAll applies the scale filter to finite values only.
    double scamin = qQNaN();
    double value1 = qQNaN();  // DRVAL1, VALDCO or VALSOU
    double value2 = qQNaN();  // DRVAL2
};

// A loaded cell's features projected once: frames only map them with their view's transform.
struct PlaneCell
{
    // Kept apart by how they are painted: paintCell fills all areas first, then strokes the lines,
    // then draws the points, so that no fill of a cell hides its own lines or symbols.
    std::vector<PlaneFeature> areas;  // depth, dredged and land areas
    std::vector<PlaneFeature> lines;  // depth contours and coastlines
    std::vector<PlaneFeature> points;
};

// One decimal for fractional depths under 31, none otherwise: 12.5 gives "12.5", 12 gives "12" and
// 31.4 gives "31".
QString soundingText(double depth)
{
    return QString::number(depth, 'f', depth < 31.0 && std::fmod(depth, 1.0) != 0.0 ? 1 : 0);
}

// Builds one path from all parts of a geometry, in Mercator coordinates. With close set each part
// becomes a closed ring, as fills need; without it the parts stay open lines.
QPainterPath planePath(const FeatureGeometry& geometry, bool close)
{
    QPainterPath result;
    // With the odd-even rule a ring inside another cuts a hole, whichever way either of them runs.
    // An island's ring in a depth area thus stays unfilled.
    result.setFillRule(Qt::OddEvenFill);
    for (const auto& part : geometry.parts) {
        QPolygonF polygon;
        polygon.reserve(static_cast<int>(part.size()));
        for (const QPointF& point : part) {
            QPointF mercator;
            // A point that does not project is dropped and its neighbours are joined directly.
            if (geoToMercator(point, mercator))
                polygon.append(mercator);
        }
        // A single point makes neither a line nor a ring.
        if (polygon.size() < 2)
            continue;
        result.addPolygon(polygon);
        if (close)
            result.closeSubpath();
    }
    return result;
}

// Sorts the features of a cell into areas, lines and points and reads their attributes once, so
// that painting needs few attribute lookups. Features that match none of the three branches are
// left out and never drawn.
std::shared_ptr<const PlaneCell> projectCell(const FakeChartCell& cell)
{
    auto projected = std::make_shared<PlaneCell>();
    for (const auto& object : cell.features) {
        const int c = object->classCode;
        const FeatureGeometry& g = object->geometry;
        PlaneFeature f;
        f.object = object.get();
        f.scamin = numberAttribute(*object, SCAMIN);
        // Only areas that get a fill come here. Depth and dredged areas are shaded by depth, the
        // other two are painted as land in paintCell.
        if (g.type == FeatureGeometry::Area && (c == kDEPARE || c == kDRGARE || c == kLNDARE || c == kSLCONS)) {
            f.path = planePath(g, true);
            // A missing depth counts as 0. The area is then shaded as shallow water whenever the
            // safety contour is deeper than 0, and never as deep.
            f.value1 = numberAttribute(*object, DRVAL1, 0.0);
            f.value2 = numberAttribute(*object, DRVAL2, 0.0);
            projected->areas.push_back(std::move(f));
        } else if (c == kDEPCNT || c == kCOALNE || (c == kLNDARE && g.type == FeatureGeometry::Line)) {
            f.path = planePath(g, false);
            // Coastlines keep NaN, which equals nothing, so that they can never match the safety
            // contour's value.
            f.value1 = c == kDEPCNT ? numberAttribute(*object, VALDCO) : qQNaN();
            projected->lines.push_back(std::move(f));
        } else if (g.type == FeatureGeometry::Point && !g.parts.empty()) {
            for (std::size_t i = 0; i < g.parts.front().size(); ++i) {
                // Starts as NaN so that a point which fails to project keeps its place in the
                // list. Dropping it would shift the later points against their depths and labels;
                // paintPoints skips the NaN instead.
                QPointF mercator(qQNaN(), qQNaN());
                geoToMercator(g.parts.front()[i], mercator);
                f.points.push_back(mercator);
                if (c == kSOUNDG) {
                    // There may be fewer depths than points; a point beyond the last depth gets an
                    // empty label and is not drawn.
                    const double depth = i < g.depths.size() ? g.depths[i] : qQNaN();
                    f.labels.push_back(std::isfinite(depth) ? soundingText(depth) : QString());
                }
            }
            // The depth over a danger. Where it is not a number, isDanger takes the danger as a
            // threat.
            f.value1 = numberAttribute(*object, VALSOU);
            projected->points.push_back(std::move(f));
        }
    }
    return projected;
}

// Projected cells by cell; a cell is never changed once loaded, and a new load makes new cells.
std::shared_ptr<const PlaneCell> planeCell(const std::shared_ptr<FakeChartCell>& cell)
{
    struct Entry
    {
        std::weak_ptr<FakeChartCell> cell;
        std::shared_ptr<const PlaneCell> projected;
    };
    // Shared by all threads that paint, so each access to the cache holds this lock.
    static std::mutex mutex;
    static std::unordered_map<const FakeChartCell*, Entry> cache;
    {
        std::lock_guard<std::mutex> lock(mutex);
        const auto it = cache.find(cell.get());
        // The key is only an address, and a new cell may be allocated where a freed one was.
        // Locking the weak pointer and comparing proves that the entry was made for this very
        // cell.
        if (it != cache.end() && it->second.cell.lock() == cell)
            return it->second.projected;
    }
    // Projected outside the lock, so that a large cell does not hold up other threads. Two threads
    // may then project the same cell at once; both results are equal and the later one stays in
    // the cache.
    auto projected = projectCell(*cell);
    std::lock_guard<std::mutex> lock(mutex);
    // Entries of cells that are gone are dropped whenever a new one is added, so the cache does
    // not grow with each load.
    for (auto it = cache.begin(); it != cache.end();)
        it = it->second.cell.expired() ? cache.erase(it) : std::next(it);
    cache[cell.get()] = {cell, projected};
    return projected;
}

// Laid-out sounding texts, by text, for the thread that paints.
const QStaticText& staticText(const QString& text, const QFont& font)
{
    // The key is the text alone, so a text keeps the layout of the font it was first asked with.
    // Callers should all pass the same font; paintCell sets one of 10 pixels before any sounding
    // is drawn.
    thread_local QHash<QString, QStaticText> texts;
    auto it = texts.find(text);
    if (it == texts.end()) {
        QStaticText laidOut(text);
        laidOut.setTextFormat(Qt::PlainText);
        laidOut.setPerformanceHint(QStaticText::AggressiveCaching);
        laidOut.prepare(QTransform(), font);
        it = texts.insert(text, laidOut);
    }
    // Refers into the hash: use it before the next call, since an insertion may move the entries.
    return *it;
}

// A cosmetic pen keeps its width in pixels under any transform. Paths are drawn through the
// Mercator transform, which would otherwise scale the line width along with the coordinates.
QPen cosmeticPen(const QColor& colour, double width, Qt::PenStyle style = Qt::SolidLine)
{
    QPen pen(colour, width, style);
    pen.setCosmetic(true);
    return pen;
}

// Paints one frame. It holds references to the QPainter and the snapshot, so both must outlive it,
// and it leaves pens, brushes and fonts changed; the free functions below save and restore the
// painter around it.
class Painter
{
public:
    Painter(QPainter& painter, const SceneSnapshot& scene)
        : p(painter), s(scene), pal(scenePalette(scene.palette)), m_projection(scene.view)
    {
        const QRectF seen = s.view.geoBounds();
        // The exact view decides whether a cell covers the screen, the widened one what is worth
        // drawing. For a view 2° wide the margin is 0.1° on either side.
        m_view = seen;
        // A margin so that symbols at the edge are drawn.
        m_seen = seen.adjusted(-seen.width() * 0.05, -seen.height() * 0.05, seen.width() * 0.05, seen.height() * 0.05);
    }

    void paintChart()
    {
        p.fillRect(QRectF(0, 0, s.view.width, s.view.height), pal.background);
        if (m_seen.isEmpty())
            return;
        if (s.store) {
            // Must come before any cell is painted: viewingGroup and the contour pens compare with
            // the value it sets.
            effectiveSafetyContour();
            const auto& cells = s.store->cellsByScale();
            // Cells before this one are painted without fills, as its own fills would hide them
            // anyway. With an index of 0 every cell is filled.
            const std::size_t firstFilled = coveringCell(cells);
            for (std::size_t i = 0; i < cells.size(); ++i)
                paintCell(cells[i], i >= firstFilled);
        }
    }

    // Later layers lie over earlier ones, so the order is the stacking order: tracks and
    // highlights go below the targets, and own ship comes last so that nothing covers it.
    void paintOverlays()
    {
        if (m_seen.isEmpty())
            return;
        paintCellFrames();
        paintRoutes(p, s, m_projection);
        paintUserObjects(p, s, m_projection);
        paintToolLayers(p, s, m_projection);
        paintGrounding(p, s, m_projection);
        paintLogbookTrack(p, s, m_projection);
        paintObservations(p, s, m_projection);
        paintAnchorWatch();
        paintPastTrack();
        if (s.highlighted)
            paintHighlight(*s.highlighted);
        paintUpdateHighlight();
        paintTargets();
        paintDscTargets(p, s, m_projection);
        paintWaterposts(p, s, m_projection);
        paintRendezvous(p, s, m_projection);
        if (s.ownShipShown)
            paintOwnShip();
    }

private:
    // Takes longitude as x and latitude as y. Returns false when the position cannot be mapped,
    // and callers then leave out the point or the whole symbol.
    bool toItem(const QPointF& lonLat, QPointF& item) const { return m_projection.geoToItem(lonLat, item); }

    // The display base holds the safety contour and the isolated dangers whatever group the
    // chart gives their objects, so that no choice of groups takes them off the chart.
    int viewingGroup(const PlaneFeature& feature) const
    {
        const int c = feature.object->classCode;
        if (c == kDEPCNT && feature.value1 == m_safetyValue)
            return kSafetyContourGroup;
        if ((c == kOBSTRN || c == kWRECKS || c == kUWTROC) && isDanger(feature.value1))
            return kIsolatedDangerGroup;
        return feature.object->viewingGroup;
    }

    // Written as a negation so that an unknown depth, NaN, counts as a danger. With a safety
    // contour of 10, a depth of 9.9 or NaN is dangerous and 10 is not.
    bool isDanger(double depth) const { return !(depth >= s.safetyContour); }

    // The choice of groups and the scale filter, without regard to position. coveringCell needs
    // exactly this, as it asks about all areas of a cell.
    bool shownAtAll(const PlaneFeature& feature) const
    {
        if (s.hiddenViewingGroups.count(viewingGroup(feature)))
            return false;
        // With a scamin of 50000 the feature is drawn at a view scale of 50000 and left out at
        // 60000.
        return !(s.scaminFilter && std::isfinite(feature.scamin) && s.view.scale > feature.scamin);
    }

    bool shown(const PlaneFeature& feature) const
    {
        return shownAtAll(feature) && boundsTouch(feature.object->geometry.bounds, m_seen);
    }

    // The last (best) displayed cell that holds the whole view with every area it has: its
    // fills, which cover a cell whole, hide those of the cells before it. 0 when none does.
    std::size_t coveringCell(const std::vector<std::shared_ptr<FakeChartCell>>& cells) const
    {
        // Runs from the last cell to the first, since the last one is painted on top. The index
        // counts down inside the condition because an unsigned i would wrap below 0.
        for (std::size_t i = cells.size(); i-- > 0;) {
            if (!cells[i]->visible || !cells[i]->extent().contains(m_view))
                continue;
            const auto plane = planeCell(cells[i]);
            // One hidden area would leave a gap through which the fills of the cells before must
            // show, so a single one rules the cell out. A cell without areas hides nothing.
            if (!plane->areas.empty() &&
                std::all_of(plane->areas.begin(), plane->areas.end(), [&](const auto& f) { return shownAtAll(f); }))
                return i;
        }
        return 0;
    }

    // Whole turns that bring a cell next to the view's centre (cells across 180°).
    int turnsTowardsView(const QRectF& extent) const
    {
        // For a view at 179° and a cell centred on -179° this is 358 / 360, rounded to 1, so the
        // cell moves one turn east and lands beside the view instead of across the world.
        return static_cast<int>(std::lround((s.view.longitude - extent.center().x()) / 360.0));
    }

    // The shallowest contour in the data at or below the chosen safety contour.
    void effectiveSafetyContour()
    {
        const std::vector<double>& depths = s.store->contourDepths();
        // Needs the depths in ascending order and takes the first that is not less than the chosen
        // value: from 5, 10 and 20 with a safety contour of 8 it takes 10. When no contour is that
        // deep the value is NaN, and no contour is drawn or grouped as the safety contour.
        const auto it = std::lower_bound(depths.begin(), depths.end(), s.safetyContour);
        m_safetyValue = it == depths.end() ? qQNaN() : *it;
    }

    // Shades by the shallow end of the depth range, d1, so that an area counts as deep only if all
    // of it is. d2 matters only for ground that dries.
    QColor depthColour(double d1, double d2) const
    {
        // A range of -2 to 0 dries; one of -2 to 5 is partly under water and goes on to the
        // shading below.
        if (d1 < 0.0 && !(d2 > 0.0))
            return pal.drying;
        if (s.twoShades)
            return d1 >= s.safetyContour ? pal.deep : pal.veryShallow;
        // The shallow and deep contours bound the safety contour from either side whatever was
        // entered, so that water shallower than the safety contour is never shaded as deep.
        if (d1 >= std::max(s.deepContour, s.safetyContour))
            return pal.deep;
        if (d1 >= s.safetyContour)
            return pal.mediumDeep;
        if (d1 >= std::min(s.shallowContour, s.safetyContour))
            return pal.mediumShallow;
        return pal.veryShallow;
    }

    // Draws one cell in three steps: fills and lines through the Mercator transform, then symbols
    // and texts in item pixels. fills is false for cells that a later one covers.
    void paintCell(const std::shared_ptr<FakeChartCell>& cellPointer, bool fills)
    {
        const FakeChartCell& cell = *cellPointer;
        if (!cell.visible)
            return;
        const QRectF extent = cell.extent();
        // An extent that runs past 180°, say 170 to 190, is also tried as -190 to -170, so that a
        // view on the western side of the line still finds it.
        if (!boundsTouch(extent, m_seen) && !boundsTouch(extent.translated(-360, 0), m_seen))
            return;
        const QTransform toItem = m_projection.mercatorToItem(turnsTowardsView(extent));
        // Better charts cover coarser ones only inside their own extent.
        QPolygonF clip;
        for (const QPointF& corner : {extent.topLeft(), extent.topRight(), extent.bottomRight(), extent.bottomLeft()}) {
            QPointF mercator;
            // Without all four corners there is no clip polygon, so the cell is left out.
            if (!geoToMercator(corner, mercator))
                return;
            clip.append(toItem.map(mercator));
        }
        const std::shared_ptr<const PlaneCell> plane = planeCell(cellPointer);
        p.save();
        // Set while the painter still works in item coordinates, the ones clip is in; after
        // setTransform below the same numbers would be read as Mercator values. A cell that
        // contains the view needs no clip.
        if (!extent.contains(m_view))
            p.setClipRegion(QRegion(clip.toPolygon()));
        const QTransform item = p.transform();
        // Qt applies the left factor first: Mercator to item, then item to whatever the caller had
        // set up.
        p.setTransform(toItem * item);
        if (fills) {
            // Edges of fills meet edges of fills: no antialiasing needed there.
            p.setRenderHint(QPainter::Antialiasing, false);
            p.setPen(Qt::NoPen);
            for (const PlaneFeature& f : plane->areas) {
                if (!shown(f))
                    continue;
                const int c = f.object->classCode;
                p.setBrush(c == kDEPARE || c == kDRGARE ? depthColour(f.value1, f.value2) : pal.land);
                p.drawPath(f.path);
            }
            p.setRenderHint(QPainter::Antialiasing, true);
        }
        p.setBrush(Qt::NoBrush);
        const QPen coast = cosmeticPen(pal.coast, 1.5);
        const QPen contour = cosmeticPen(pal.contour, 1.0);
        const QPen safetyContour = cosmeticPen(pal.safetyContour, 2.0);
        for (const PlaneFeature& f : plane->lines) {
            if (!shown(f))
                continue;
            // An exact comparison is enough, as m_safetyValue is itself one of the contour depths
            // in the store.
            if (f.object->classCode == kDEPCNT)
                p.setPen(f.value1 == m_safetyValue ? safetyContour : contour);
            else
                p.setPen(coast);
            p.drawPath(f.path);
        }
        // Symbols and texts keep their size: drawn in item pixels at their mapped points.
        p.setTransform(item);
        QFont font = p.font();
        font.setPixelSize(10);
        p.setFont(font);
        for (const PlaneFeature& f : plane->points) {
            if (shown(f))
                paintPoints(f, toItem);
        }
        p.restore();
    }

    // Draws every position of a point feature, in item pixels. The class picks the symbol; a class
    // without a branch here draws nothing.
    void paintPoints(const PlaneFeature& feature, const QTransform& toItem)
    {
        const FakeChartObject& object = *feature.object;
        const int c = object.classCode;
        for (std::size_t i = 0; i < feature.points.size(); ++i) {
            if (std::isnan(feature.points[i].x()))
                continue;
            const QPointF at = toItem.map(feature.points[i]);
            // The margin of 20 pixels keeps symbols whose centre is just off the screen but whose
            // edge reaches into it.
            if (at.x() < -20 || at.y() < -20 || at.x() > s.view.width + 20 || at.y() > s.view.height + 20)
                continue;
            if (c == kSOUNDG) {
                if (i >= feature.labels.size() || feature.labels[i].isEmpty())
                    continue;
                // In range without a test: projectCell gives a label that is not empty only where
                // a depth exists at the same index.
                const double depth = object.geometry.depths[i];
                p.setPen(depth < s.safetyDepth ? pal.soundingShallow : pal.soundingDeep);
                const QStaticText& text = staticText(feature.labels[i], p.font());
                const QSizeF size = text.size();
                // Centres the text on the position, as drawStaticText takes the top left corner.
                p.drawStaticText(at - QPointF(size.width() / 2.0, size.height() / 2.0), text);
            } else if (c == kOBSTRN || c == kWRECKS || c == kUWTROC) {
                paintDanger(object, feature.value1, at);
            } else if (c >= kBOYCAR && c <= kBOYSPP) {
                paintBuoy(object, at);
            } else if (c >= kBCNCAR && c <= kBCNSPP) {
                paintBeacon(object, at);
            } else if (c == kLIGHTS) {
                p.setPen(Qt::NoPen);
                p.setBrush(pal.highlight);
                p.drawEllipse(at, 2.5, 2.5);
            }
        }
    }

    // Maps the first colour code to the palette, so that aids dim with the rest at night. Unknown
    // and missing codes come out yellow.
    QColor aidColour(const FakeChartObject& object) const
    {
        switch (firstColour(object)) {
        case 1: return pal.white;
        case 2: return pal.black;
        case 3: return pal.red;
        case 4: return pal.green;
        case 6: return pal.yellow;
        default: return pal.yellow;
        }
    }

    // The shape comes from the lateral category, which is read as 0 when absent; all other buoys
    // are circles. Simplified symbols skip the shape and keep the colour.
    void paintBuoy(const FakeChartObject& object, const QPointF& at)
    {
        p.setPen(QPen(pal.black, 1.0));
        p.setBrush(aidColour(object));
        if (s.simplifiedSymbols) {
            p.drawEllipse(at, 4, 4);
            p.setBrush(Qt::NoBrush);
            return;
        }
        const int category = static_cast<int>(numberAttribute(object, CATLAM, 0));
        if (object.classCode == kBOYLAT && category == 2) {
            // Conical
            p.drawPolygon(QPolygonF({at + QPointF(-5, 4), at + QPointF(5, 4), at + QPointF(0, -7)}));
        } else if (object.classCode == kBOYLAT && category == 1) {
            // Can
            p.drawRect(QRectF(at.x() - 4, at.y() - 6, 8, 10));
        } else {
            p.drawEllipse(at, 5, 5);
        }
        p.setBrush(Qt::NoBrush);
    }

    // A staff of 12 pixels in the aid's colour with a box on top, and a small circle at its foot
    // that marks the charted position.
    void paintBeacon(const FakeChartObject& object, const QPointF& at)
    {
        const QColor colour = aidColour(object);
        p.setPen(QPen(colour, 2.0));
        p.drawLine(at, at + QPointF(0, -12));
        p.setPen(QPen(pal.black, 1.0));
        p.setBrush(colour);
        p.drawRect(QRectF(at.x() - 3, at.y() - 15, 6, 5));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(at, 2, 2);
    }

    void paintDanger(const FakeChartObject& object, double depth, const QPointF& at)
    {
        // Dangers above the safety contour stand out.
        const bool dangerous = isDanger(depth);
        p.setPen(QPen(pal.danger, 1.0, dangerous ? Qt::SolidLine : Qt::DotLine));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(at, 7, 7);
        if (object.classCode == kWRECKS) {
            p.drawLine(at + QPointF(-6, 0), at + QPointF(6, 0));
            p.drawLine(at + QPointF(-3, -3), at + QPointF(-3, 3));
            p.drawLine(at + QPointF(3, -3), at + QPointF(3, 3));
        } else {
            p.drawLine(at + QPointF(-3, -3), at + QPointF(3, 3));
            p.drawLine(at + QPointF(-3, 3), at + QPointF(3, -3));
        }
    }

    // Points get rings of fixed size in item pixels. Lines and areas are projected anew from the
    // object, because the highlight may come without the cell that the cache is keyed by.
    void paintHighlight(const FakeChartObject& object)
    {
        p.setPen(QPen(pal.highlight, 3.0));
        p.setBrush(Qt::NoBrush);
        if (object.geometry.type == FeatureGeometry::Point) {
            for (const QPointF& point : object.geometry.parts.front()) {
                QPointF at;
                if (toItem(point, at))
                    p.drawEllipse(at, 10, 10);
            }
        } else {
            const QTransform item = p.transform();
            // The same whole turns as for a cell, here from the object's own bounds, so that the
            // outline lies over the drawn feature.
            p.setTransform(m_projection.mercatorToItem(turnsTowardsView(object.geometry.bounds)) * item);
            p.setPen(cosmeticPen(pal.highlight, 3.0));
            p.drawPath(planePath(object.geometry, object.geometry.type == FeatureGeometry::Area));
            p.setTransform(item);
        }
    }

    // Each record of a shown update: a ring round a point, a line through several.
    void paintUpdateHighlight()
    {
        p.setPen(QPen(pal.highlight, 3.0));
        p.setBrush(Qt::NoBrush);
        for (const auto& record : s.updateHighlight) {
            QPolygonF line;
            for (const QGeoCoordinate& point : record) {
                QPointF at;
                // Points that cannot be mapped are dropped, so a record of several may end up as a
                // ring or as nothing.
                if (toItem({point.longitude(), point.latitude()}, at))
                    line.append(at);
            }
            if (line.size() == 1)
                p.drawEllipse(line.front(), 12, 12);
            else if (line.size() > 1)
                p.drawPolyline(line);
        }
    }

    void paintCellFrames()
    {
        if (s.cellFrames.empty())
            return;
        p.setPen(QPen(pal.highlight, 2.0));
        p.setBrush(Qt::NoBrush);
        for (const QRectF& extent : s.cellFrames) {
            QPolygonF frame;
            for (const QPointF& corner :
                 {extent.topLeft(), extent.topRight(), extent.bottomRight(), extent.bottomLeft()}) {
                QPointF item;
                // A frame is drawn only with all four corners; three of them would make a
                // misleading triangle.
                if (!toItem(corner, item))
                    break;
                frame.append(item);
            }
            if (frame.size() == 4)
                p.drawPolygon(frame);
        }
    }

    void paintAnchorWatch()
    {
        // The negated test also turns away a NaN radius.
        if (!s.anchorCentre || !s.anchorCentre->isValid() || !(s.anchorRadius > 0))
            return;
        QPointF centre;
        if (!toItem({s.anchorCentre->longitude(), s.anchorCentre->latitude()}, centre))
            return;
        // Metres to pixels: 50 m at 2 m per pixel is a circle of 25 pixels.
        const double radius = s.anchorRadius / s.view.metresPerPixel();
        p.setPen(QPen(pal.highlight, 1.5, Qt::DashLine));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(centre, radius, radius);
    }

    // Own ship's wake: a line through the kept positions of each segment, with the time of day
    // (UTC) at each whole step when labels are on.
    void paintPastTrack()
    {
        // At least a minute, which also keeps the division below from dividing by 0. Labels show
        // hours and minutes only, so closer steps would repeat themselves.
        const qint64 stepMs = static_cast<qint64>(std::max(60.0, s.pastTrackLabelStep) * 1000.0);
        p.setPen(QPen(pal.ownShip, 2.0));
        p.setBrush(Qt::NoBrush);
        std::vector<std::pair<QPointF, qint64>> labels;
        for (const TrackSegment& segment : s.pastTrack) {
            QPolygonF line;
            // Stands for no position yet in this segment: the first one never gets a label, since
            // no step has been crossed.
            qint64 lastStep = std::numeric_limits<qint64>::min();
            for (const auto& [time, position] : segment) {
                QPointF at;
                if (!toItem({position.longitude(), position.latitude()}, at))
                    continue;
                line.append(at);
                const qint64 step = time / stepMs;
                // The label goes to the first position after a step was crossed but names the
                // step. With steps of 5 minutes, positions at 10:04:58 and 10:05:03 put "10:05" at
                // the second one. A gap over several steps gets one label, for the latest.
                if (s.pastTrackLabels && step != lastStep && lastStep != std::numeric_limits<qint64>::min())
                    labels.emplace_back(at, step * stepMs);
                lastStep = step;
            }
            if (line.size() >= 2)
                p.drawPolyline(line);
        }
        QFont font = p.font();
        font.setPixelSize(10);
        p.setFont(font);
        for (const auto& [at, time] : labels) {
            p.drawLine(at + QPointF(-4, 0), at + QPointF(4, 0));
            p.drawText(at + QPointF(6, 4),
                       QDateTime::fromMSecsSinceEpoch(time, Qt::UTC).toString(QStringLiteral("HH:mm")));
        }
    }

    void paintOwnShip()
    {
        const QGeoCoordinate& position = s.ownShipPosition;
        QPointF at;
        if (!position.isValid() || !toItem({position.longitude(), position.latitude()}, at))
            return;
        const OwnShipSnapshot& ship = s.ownShip;
        QPen pen(pal.ownShip, 2.0);
        p.setPen(pen);
        p.setBrush(Qt::NoBrush);
        // Heading line to beyond the view; the chart is turned by the scene's rotation.
        if (std::isfinite(ship.heading)) {
            // Clockwise from up on the screen. Item y grows downwards, hence the minus before the
            // cosine. The diagonal of the view is long enough to leave it from any point inside.
            const double a = (ship.heading + s.view.rotation) * M_PI / 180.0;
            const double length = std::hypot(s.view.width, s.view.height);
            p.drawLine(at, at + QPointF(std::sin(a) * length, -std::cos(a) * length));
        }
        // Course-over-ground vector: where the ship is in vectorSeconds.
        if (std::isfinite(ship.cog) && std::isfinite(ship.sog) && ship.sog > 0.0) {
            double lat = 0.0, lon = 0.0;
            // Knots times 1852 give metres per hour: 12 knots over 360 seconds make 2222.4 m along
            // the geodesic.
            GeographicLib::Geodesic::WGS84().Direct(position.latitude(), position.longitude(), ship.cog,
                                                    ship.sog * 1852.0 * s.vectorSeconds / 3600.0, lat, lon);
            QPointF end;
            if (toItem({lon, lat}, end)) {
                p.setPen(QPen(pal.ownShip, 2.0, Qt::DashLine));
                p.drawLine(at, end);
                // Back to the solid pen for the cross at the vector's end and for the circles that
                // mark the position.
                p.setPen(pen);
                p.drawLine(end + QPointF(-4, -4), end + QPointF(4, 4));
                p.drawLine(end + QPointF(-4, 4), end + QPointF(4, -4));
            }
        }
        paintHull(at, ship);
        p.setBrush(pal.ownShip);
        p.drawEllipse(at, 4, 4);
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(at, 9, 9);
    }

    // Where the target will be after the vector time, on the screen.
    std::optional<QPointF> vectorEnd(const TargetPicture& t) const
    {
        // No vector without a known course and speed, nor for a target that stands still.
        if (!std::isfinite(t.cog) || !std::isfinite(t.sog) || t.sog <= 0.0)
            return std::nullopt;
        double lat = 0.0, lon = 0.0;
        GeographicLib::Geodesic::WGS84().Direct(t.position.latitude(), t.position.longitude(), t.cog,
                                                t.sog * 1852.0 * s.targetPortrayal.vectorSeconds / 3600.0, lat, lon);
        QPointF end;
        if (!toItem({lon, lat}, end))
            return std::nullopt;
        return end;
    }

    // Triangles turned by heading (else course) for vessels, squares for base stations,
    // diamonds for aids to navigation, a circled cross for SARTs, circles for radar targets; a
    // lost target is crossed out, the selected one framed. A dangerous target is red, flashing
    // while its alarm waits for acknowledgement; an active SART, MOB or EPIRB red and bold.
    void paintTargets()
    {
        for (const TargetPicture& t : s.targets) {
            QPointF at;
            if (!targetShown(s.targetPortrayal, t) || !toItem({t.position.longitude(), t.position.latitude()}, at))
                continue;
            // While an alarm flashes, red alternates with the normal colour as blinkOn changes.
            // Distress is red without a pause.
            const bool red = t.distress || (t.dangerous && (!t.flashing || s.blinkOn));
            const QColor colour = red ? pal.red : pal.target;
            // Depends on dangerous as well as on red, so that the line stays thick in the dark
            // phase of the flashing and only the colour changes.
            const QPen pen(colour, red || t.dangerous ? 2.5 : 1.5);
            p.setPen(pen);
            p.setBrush(Qt::NoBrush);
            const bool vessel = t.type == ITarget::Ais && (t.kind == ATK_ClassA || t.kind == ATK_ClassB);
            // Half the symbol's extent. The branches below may change it, and the lost cross, the
            // envelope and the frame are placed from the final value.
            double size = 7.0;
            if (t.type != ITarget::Ais) {
                p.drawEllipse(at, size, size);
            } else if (vessel) {
                size = t.active ? 12.0 : 7.0;
                // Without heading or course the triangle points north.
                const double course = std::isfinite(t.heading) ? t.heading : std::isfinite(t.cog) ? t.cog : 0.0;
                const double a = (course + s.view.rotation) * M_PI / 180.0;
                const double c = std::cos(a), sn = std::sin(a);
                // Turns a point given with y downwards, so the tip is at -size. At 90° the tip (0,
                // -12) lands at (12, 0), to the right.
                auto turned = [&](double x, double y) { return at + QPointF(x * c - y * sn, x * sn + y * c); };
                const double half = size * 0.55;
                p.drawPolygon(
                    QPolygonF(QVector<QPointF>{turned(0, -size), turned(half, size * 0.6), turned(-half, size * 0.6)}));
            } else if (t.kind == ATK_BaseStation) {
                p.drawRect(QRectF(at - QPointF(size, size), QSizeF(2 * size, 2 * size)));
            } else if (t.kind == ATK_RealAton || t.kind == ATK_VirtualAton) {
                if (t.kind == ATK_VirtualAton)
                    p.setPen(QPen(colour, 1.5, Qt::DashLine));
                p.drawPolygon(QPolygonF(QVector<QPointF>{at + QPointF(0, -size - 2), at + QPointF(size + 2, 0),
                                                         at + QPointF(0, size + 2), at + QPointF(-size - 2, 0)}));
                // Solid again, so that the vector and the lost cross are not dashed too.
                p.setPen(pen);
            } else if (t.kind == ATK_Sart) {
                if (t.distress)
                    size += 3;
                p.drawEllipse(at, size + 1, size + 1);
                p.drawLine(at + QPointF(-size, 0), at + QPointF(size, 0));
                p.drawLine(at + QPointF(0, -size), at + QPointF(0, size));
            } else {  // a search-and-rescue aircraft: fuselage and wings
                p.drawLine(at + QPointF(0, -size), at + QPointF(0, size));
                p.drawLine(at + QPointF(-size, -1), at + QPointF(size, -1));
                p.drawLine(at + QPointF(-size / 2, size), at + QPointF(size / 2, size));
            }
            // Sleeping vessels go without a vector; the others show where they will be.
            if (!vessel || t.active) {
                if (const auto end = vectorEnd(t))
                    p.drawLine(at, *end);
            }
            if (t.lost) {
                const double r = size + 3;
                p.drawLine(at + QPointF(-r, -r), at + QPointF(r, r));
                p.drawLine(at + QPointF(-r, r), at + QPointF(r, -r));
            }
            if (t.unread) {
                // A closed envelope beside the symbol: a text message waits.
                const QRectF envelope(at + QPointF(size + 2, -size - 8), QSizeF(10, 7));
                p.setPen(QPen(pal.black, 1.0));
                p.setBrush(pal.yellow);
                p.drawRect(envelope);
                p.drawLine(envelope.topLeft(), envelope.center());
                p.drawLine(envelope.topRight(), envelope.center());
                p.setBrush(Qt::NoBrush);
                p.setPen(pen);
            }
            // Comes last, so its pen needs no resetting; the next target sets its own.
            if (t.selected) {
                const double r = size + 6;
                p.setPen(QPen(pal.highlight, 2.0));
                p.drawRect(QRectF(at - QPointF(r, r), QSizeF(2 * r, 2 * r)));
            }
        }
    }

    // True-scale outline about the CCRP when asked for and large enough to see.
    void paintHull(const QPointF& at, const OwnShipSnapshot& ship)
    {
        // The outline needs a heading to be turned by; without one only the circles show the ship.
        if (!s.trueScaleOutline || !std::isfinite(ship.heading))
            return;
        const double mpp = s.view.metresPerPixel();
        double bow = ship.bow, stern = ship.stern;
        // If either distance is missing both are replaced, which puts the position amidships: a
        // length of 90 m gives 45 ahead and 45 astern.
        if (!std::isfinite(bow) || !std::isfinite(stern)) {
            if (!std::isfinite(s.shipLength))
                return;
            bow = stern = s.shipLength / 2.0;
        }
        double port = ship.port, starboard = ship.starboard;
        // Without both side distances the beam is taken as a sixth of the length: 90 m gives 7.5 m
        // to each side.
        if (!std::isfinite(port) || !std::isfinite(starboard))
            port = starboard = (bow + stern) / 12.0;
        // Below 10 pixels in length the outline would vanish under the position circles: 90 m is
        // drawn at 9 m per pixel and left out at 10.
        if ((bow + stern) / mpp < 10.0)
            return;
        // Ship frame: x to starboard, y ahead, metres; pointed bow.
        const double shoulder = bow - (port + starboard);
        const QPointF hull[] = {{-port, -stern},
                                {starboard, -stern},
                                {starboard, shoulder},
                                {(starboard - port) / 2.0, bow},
                                {-port, shoulder}};
        const double a = (ship.heading + s.view.rotation) * M_PI / 180.0;
        const double c = std::cos(a), sn = std::sin(a);
        QPolygonF outline;
        for (const QPointF& h : hull) {
            const double x = h.x() / mpp, y = h.y() / mpp;
            // Rotates and flips y at once, as the ship frame has y ahead and the screen y
            // downwards. At heading 0 a point 10 pixels ahead lands 10 pixels above the position.
            outline.append(at + QPointF(x * c + y * sn, x * sn - y * c));
        }
        p.setPen(QPen(pal.ownShip, 2.0));
        p.setBrush(Qt::NoBrush);
        p.drawPolygon(outline);
    }

    QPainter& p;
    const SceneSnapshot& s;
    const ScenePalette& pal;
    const ViewProjection m_projection;
    QRectF m_view;
    QRectF m_seen;
    // NaN until effectiveSafetyContour has run, and after it when no contour qualifies; NaN
    // matches no contour.
    double m_safetyValue = qQNaN();
};

}  // namespace

// Targets that are not AIS pass unfiltered, as do AIS kinds without a case. Sleeping vessels need
// both their class and the sleeping switch.
bool targetShown(const TargetPortrayal& tp, const TargetPicture& t)
{
    if (t.type != ITarget::Ais)
        return true;
    switch (t.kind) {
    case ATK_ClassA: return tp.classA && (t.active || tp.sleeping);
    case ATK_ClassB: return tp.classB && (t.active || tp.sleeping);
    case ATK_BaseStation: return tp.baseStations;
    case ATK_SarAircraft: return tp.sarAircraft;
    case ATK_Sart: return tp.sarts;
    case ATK_RealAton: return tp.realAtons;
    case ATK_VirtualAton: return tp.virtualAtons;
    default: return true;
    }
}

// Any number outside 0 to 2 gives the day palette. The reference is to a static table, so a
// Painter can keep it.
const ScenePalette& scenePalette(int palette)
{
    return kPalettes[palette >= 0 && palette <= 2 ? palette : 0];
}

void paintScene(QPainter& painter, const SceneSnapshot& scene)
{
    paintChart(painter, scene);
    paintOverlays(painter, scene);
}

// Saves the painter and restores it, so that the caller's pen, font, transform and clip come back
// unchanged.
void paintChart(QPainter& painter, const SceneSnapshot& scene)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    Painter(painter, scene).paintChart();
    painter.restore();
}

void paintOverlays(QPainter& painter, const SceneSnapshot& scene)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    Painter(painter, scene).paintOverlays();
    painter.restore();
}

// Compares exactly, without tolerance: the slightest pan or zoom makes another key.
bool ChartKey::operator==(const ChartKey& o) const
{
    return latitude == o.latitude && longitude == o.longitude && scale == o.scale && rotation == o.rotation &&
           width == o.width && height == o.height && devicePixelRatio == o.devicePixelRatio &&
           resolution == o.resolution && store == o.store && cellsShown == o.cellsShown && palette == o.palette &&
           shallowContour == o.shallowContour && safetyContour == o.safetyContour && deepContour == o.deepContour &&
           safetyDepth == o.safetyDepth && twoShades == o.twoShades && scaminFilter == o.scaminFilter &&
           simplifiedSymbols == o.simplifiedSymbols && hiddenViewingGroups == o.hiddenViewingGroups;
}

// Must hold every scene value that the chart pass reads. Whoever makes paintChart depend on
// another setting has to add it here and in operator== too, or two scenes with different charts
// would compare as equal.
ChartKey chartKey(const SceneSnapshot& s)
{
    ChartKey key;
    key.latitude = s.view.latitude;
    key.longitude = s.view.longitude;
    key.scale = s.view.scale;
    key.rotation = s.view.rotation;
    key.width = s.view.width;
    key.height = s.view.height;
    key.devicePixelRatio = s.view.devicePixelRatio;
    key.resolution = s.view.resolution;
    key.store = s.store;
    if (s.store) {
        // Whether a cell is shown is a flag on the cell itself, so the flags are copied in the
        // store's order; the store alone would not tell that one was switched.
        for (const auto& cell : s.store->cellsByScale())
            key.cellsShown.push_back(cell->visible);
    }
    key.palette = s.palette;
    key.shallowContour = s.shallowContour;
    key.safetyContour = s.safetyContour;
    key.deepContour = s.deepContour;
    key.safetyDepth = s.safetyDepth;
    key.twoShades = s.twoShades;
    key.scaminFilter = s.scaminFilter;
    key.simplifiedSymbols = s.simplifiedSymbols;
    key.hiddenViewingGroups = s.hiddenViewingGroups;
    return key;
}

}  // namespace sim

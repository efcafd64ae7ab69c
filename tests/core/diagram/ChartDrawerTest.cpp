/*
 * Checks how the diagram item turns series, intervals and tick steps into pixels, and how it
 * follows a model. DrawerTest sets a scale of one unit per pixel, paints the item straight into an
 * image and compares single pixels with plain colours, so an expected pixel can be worked out from
 * chart coordinates. ProbeDrawer opens the item's stored values and counts redraw requests, which
 * the model tests compare after each model signal. Style defaults, enum values and change signals
 * are checked partly through Qt's meta-object system, and the grid start formula against a
 * stepping loop.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <utility>
#include <vector>

#include <QFontMetrics>
#include <QMetaEnum>
#include <QMetaProperty>
#include <QPainter>
#include <QSignalSpy>

#include "core/diagram/ChartDrawer.h"
#include "FakeChartModel.h"
#include "common/TestSupport.h"

namespace {

using testsupport::kNaN;
const QColor kWhite(Qt::white);
const QColor kRed(Qt::red);
const QColor kBlue(Qt::blue);
const QColor kGreen(Qt::green);

// Counts repaint requests and shows the data the item holds.
class ProbeDrawer : public ChartDrawer
{
public:
    using ChartDrawer::m_labelsX;
    using ChartDrawer::m_labelsY;
    using ChartDrawer::m_maxX;
    using ChartDrawer::m_maxY;
    using ChartDrawer::m_minX;
    using ChartDrawer::m_minY;
    using ChartDrawer::m_normalizeX;
    using ChartDrawer::m_normalizeY;
    using ChartDrawer::m_pointLists;
    using ChartDrawer::m_startX;
    using ChartDrawer::m_startY;
    using ChartDrawer::m_stepX;
    using ChartDrawer::m_stepY;
    using ChartDrawer::m_xAxisY;
    using ChartDrawer::m_yAxisX;

    // Counts the request and then lets the item handle it. The number is never reset, so the tests
    // compare running totals.
    void redraw() override
    {
        ++redraws;
        ChartDrawer::redraw();
    }
    int redraws = 0;
};

ChartPoint pt(double x, double y, bool connected = true)
{
    return chartPoint(x, y, connected);
}

// 101 × 101 pixels over [0, 101] × [0, 101]: x maps to column x, y to row 100 − y.
class DrawerTest : public ::testing::Test
{
protected:
    // An interval of 101 units on 101 pixels gives one pixel per unit: the point (20, 70) lands on
    // column 20, row 30. The axes start hidden, so a test that needs one shows it itself.
    void SetUp() override
    {
        drawer.setSize(QSizeF(101, 101));
        drawer.setFillColor(kWhite);
        drawer.setChartFillColor(kRed);
        drawer.setChartFillType(ChartDrawer::NONE);
        drawer.setLineWidth(1);
        drawer.setIntervalX(0, 101);
        drawer.setIntervalY(0, 101);
        drawer.axisX()->setVisible(false);
        drawer.axisY()->setVisible(false);
    }

    // The image takes the item's current size, so a test that resizes the item gets a picture to
    // match. It is filled with white first, because a new QImage holds uninitialised pixels and
    // the tests read untouched ones as white.
    QImage render()
    {
        QImage image(static_cast<int>(drawer.width()), static_cast<int>(drawer.height()), QImage::Format_ARGB32);
        image.fill(kWhite);
        QPainter painter(&image);
        drawer.paint(&painter);
        return image;
    }

    static int count(const QImage& image, const QColor& color)
    {
        int n = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                n += image.pixelColor(x, y) == color;
        return n;
    }

    ProbeDrawer drawer;
};

// A new item's fill and line colours are invalid QColors, not black. The enum part looks each key
// up by name in the meta-object, so a renamed or renumbered key fails here even where the C++ code
// still compiles.
TEST(DiagramStyle, DefaultsAndEnumValuesAsQmlSeesThem)
{
    ChartDrawer drawer;
    const ChartGrid* grid = drawer.grid();
    EXPECT_FALSE(grid->visible());
    EXPECT_EQ(grid->color(), QColor(Qt::black));
    EXPECT_EQ(grid->width(), 1);
    EXPECT_EQ(grid->gradationHor(), 1);
    EXPECT_EQ(grid->gradationVer(), 1);
    EXPECT_EQ(grid->gridType(), ChartGrid::FULL_GRID);
    EXPECT_EQ(grid->lineType(), ChartGrid::SOLID);
    for (const ChartAxis* axis : {drawer.axisX(), drawer.axisY()}) {
        EXPECT_EQ(axis->parent(), &drawer);
        EXPECT_EQ(axis->color(), QColor(Qt::black));
        EXPECT_EQ(axis->labelsColor(), QColor(Qt::black));
        EXPECT_EQ(axis->width(), 1);
        EXPECT_EQ(axis->position(), ChartAxis::CENTER);
        EXPECT_EQ(axis->labelOffset(), 0);
        EXPECT_TRUE(axis->name().isEmpty());
    }
    EXPECT_NE(drawer.axisX(), drawer.axisY());
    EXPECT_FALSE(drawer.chartFillColor().isValid());
    EXPECT_FALSE(drawer.lineColor().isValid());
    EXPECT_EQ(drawer.model(), nullptr);
    EXPECT_EQ(drawer.renderTarget(), QQuickPaintedItem::FramebufferObject);

    const struct
    {
        const QMetaObject* meta;
        const char* enumName;
        const char* key;
        int value;
    } enums[] = {
        {&ChartAxis::staticMetaObject, "Position", "MINIMUM", 0},
        {&ChartAxis::staticMetaObject, "Position", "CENTER", 1},
        {&ChartAxis::staticMetaObject, "Position", "MAXIMUM", 2},
        {&ChartAxis::staticMetaObject, "Position", "CUSTOM", 3},
        {&ChartAxis::staticMetaObject, "LabelPosition", "HORIZ_GREATER_SIDE", 0},
        {&ChartAxis::staticMetaObject, "LabelPosition", "HORIZ_LOWER_SIDE", 1},
        {&ChartAxis::staticMetaObject, "LabelPosition", "VERT_GREATER_SIDE", 2},
        {&ChartAxis::staticMetaObject, "LabelPosition", "VERT_LOWER_SIDE", 3},
        {&ChartGrid::staticMetaObject, "GridType", "HORIZONTAL", 0},
        {&ChartGrid::staticMetaObject, "GridType", "VERTICAL", 1},
        {&ChartGrid::staticMetaObject, "GridType", "FULL_GRID", 2},
        {&ChartGrid::staticMetaObject, "LineType", "SOLID", 0},
        {&ChartGrid::staticMetaObject, "LineType", "DASHED", 1},
        {&ChartDrawer::staticMetaObject, "FillType", "NONE", 0},
        {&ChartDrawer::staticMetaObject, "FillType", "HORIZONTAL_AXIS", 1},
        {&ChartDrawer::staticMetaObject, "FillType", "HORIZONTAL_DOWN", 2},
        {&ChartDrawer::staticMetaObject, "FillType", "HORIZONTAL_UP", 3},
        {&ChartDrawer::staticMetaObject, "FillType", "VERTICAL_AXIS", 4},
        {&ChartDrawer::staticMetaObject, "FillType", "VERTICAL_DOWN", 5},
        {&ChartDrawer::staticMetaObject, "FillType", "VERTICAL_UP", 6},
        {&ChartDrawer::staticMetaObject, "PointType", "POINT", 0},
        {&ChartDrawer::staticMetaObject, "PointType", "DASH", 1},
    };
    for (const auto& e : enums) {
        const int index = e.meta->indexOfEnumerator(e.enumName);
        ASSERT_GE(index, 0) << e.enumName;
        // keyToValue() returns -1 for an unknown key; the flag tells that apart from a real value.
        bool ok = false;
        EXPECT_EQ(e.meta->enumerator(index).keyToValue(e.key, &ok), e.value) << e.key;
        EXPECT_TRUE(ok) << e.key;
    }
}

// A value different from `current` for every property type the style objects have.
QVariant otherValue(const QVariant& current)
{
    // Each branch derives the new value from the old one, so no default has to be known here: 1
    // becomes 2, red becomes blue, an enum at 0 becomes 1 and one at 3 becomes 0.
    switch (static_cast<int>(current.type())) {
    case QVariant::Bool: return !current.toBool();
    case QVariant::Int: return current.toInt() + 1;
    case QVariant::String: return current.toString() + "x";
    case QVariant::Color: return QColor(current.value<QColor>() == kRed ? kBlue : kRed);
    case QVariant::Font: {
        QFont font = current.value<QFont>();
        font.setPointSize(font.pointSize() + 3);
        return font;
    }
    default: return current.toInt() == 0 ? 1 : 0;  // enums
    }
}

TEST(DiagramStyle, EveryPropertySignalsOnlyRealChanges)
{
    ChartDrawer drawer;
    for (QObject* object : {static_cast<QObject*>(drawer.axisX()), static_cast<QObject*>(drawer.grid()),
                            static_cast<QObject*>(&drawer)}) {
        const QMetaObject* meta = object->metaObject();
        // Starting at propertyOffset() leaves out the properties that the base classes declare.
        for (int i = meta->propertyOffset(); i < meta->propertyCount(); ++i) {
            const QMetaProperty property = meta->property(i);
            // The model is an object pointer, for which otherValue() has no second value; the
            // model tests below cover its signal.
            if (!property.isWritable() || QByteArray(property.name()) == "model")
                continue;
            SCOPED_TRACE(property.name());
            ASSERT_TRUE(property.hasNotifySignal());
            QSignalSpy spy(object, property.notifySignal());
            const QVariant changed = otherValue(property.read(object));
            // The first write must signal once and be readable afterwards; the second writes the
            // same value again and must leave the count at 1.
            ASSERT_TRUE(property.write(object, changed));
            EXPECT_EQ(spy.count(), 1);
            EXPECT_EQ(property.read(object), changed);
            ASSERT_TRUE(property.write(object, changed));
            EXPECT_EQ(spy.count(), 1);
        }
    }
}

// Values below 1 are raised to 1. That is also the default, so setting 0 at first changes nothing
// and stays silent, while 3 and then 0 are two real changes, 1 to 3 and 3 to 1.
TEST(DiagramStyle, GridGradationBelowOneIsOne)
{
    ChartGrid grid;
    QSignalSpy spy(&grid, &ChartGrid::gradationVerChanged);
    grid.setGradationVer(0);
    grid.setGradationHor(-3);
    EXPECT_EQ(grid.gradationVer(), 1);
    EXPECT_EQ(grid.gradationHor(), 1);
    EXPECT_EQ(spy.count(), 0);
    grid.setGradationVer(3);
    grid.setGradationVer(0);
    EXPECT_EQ(grid.gradationVer(), 1);
    EXPECT_EQ(spy.count(), 2);
}

TEST_F(DrawerTest, AxisRowsAndColumnsByPosition)
{
    // Set once for all cases: the first three expect their rows and columns whatever is set here,
    // and only CUSTOM uses it.
    drawer.setAxesPosition(30, 40);  // X axis at y 30 (row 70), Y axis at x 40
    const struct
    {
        ChartAxis::Position position;
        int width;
        int xAxisRow;
        int yAxisColumn;
    } cases[] = {
        {ChartAxis::MINIMUM, 1, 100, 0},
        {ChartAxis::CENTER, 1, 50, 50},
        {ChartAxis::MAXIMUM, 3, 1, 100},
        {ChartAxis::CUSTOM, 1, 70, 40},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.position);
        for (ChartAxis* axis : {drawer.axisX(), drawer.axisY()}) {
            axis->setPosition(c.position);
            axis->setWidth(c.width);
            axis->setColor(axis == drawer.axisX() ? kRed : kBlue);
        }
        drawer.axisX()->setVisible(true);
        drawer.axisY()->setVisible(false);
        QImage image = render();
        EXPECT_EQ(image.pixelColor(20, c.xAxisRow), kRed);
        // Looks 50 rows further on, wrapped into the picture: row 70 gives 120 % 101 = 19. That is
        // clear of even the three pixel wide axis.
        EXPECT_EQ(image.pixelColor(20, (c.xAxisRow + 50) % 101), kWhite);

        drawer.axisX()->setVisible(false);
        drawer.axisY()->setVisible(true);
        image = render();
        EXPECT_EQ(image.pixelColor(c.yAxisColumn, 20), kBlue);
        EXPECT_EQ(image.pixelColor((c.yAxisColumn + 50) % 101, 20), kWhite);
    }
}

// The two points are pixels, column first and row counted from the top, not chart coordinates.
struct FillCase
{
    ChartDrawer::FillType type;
    bool vertical;  // series along a column rather than a row
    QPoint filled;
    QPoint empty;
};

TEST_F(DrawerTest, FillPolygonForEachFillType)
{
    // Both axes in the centre: row 50 and column 50.
    const std::vector<ChartPoint> row = {pt(20, 70), pt(80, 70)};  // row 30, columns 20..80
    const std::vector<ChartPoint> column = {pt(30, 90), pt(30, 10)};  // column 30, rows 10..90
    const std::vector<ChartPoint> triangle = {pt(20, 70), pt(80, 70), pt(50, 20)};
    // The axis types fill between the series and the axis, the others fill towards the item's
    // edge. From a series on row 30, DOWN covers row 80 and UP row 10. From one on column 30, DOWN
    // goes right and covers column 70, and UP goes left and covers column 10. The axes are hidden
    // here and still bound the fill.
    const FillCase cases[] = {
        {ChartDrawer::HORIZONTAL_AXIS, false, {50, 40}, {50, 60}},
        {ChartDrawer::HORIZONTAL_DOWN, false, {50, 80}, {50, 20}},
        {ChartDrawer::HORIZONTAL_UP, false, {50, 10}, {50, 40}},
        {ChartDrawer::VERTICAL_AXIS, true, {40, 50}, {60, 50}},
        {ChartDrawer::VERTICAL_DOWN, true, {70, 50}, {20, 50}},
        {ChartDrawer::VERTICAL_UP, true, {10, 50}, {40, 50}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        drawer.setChartFillType(c.type);
        drawer.setPointList({c.vertical ? column : row});
        const QImage image = render();
        EXPECT_EQ(image.pixelColor(c.filled), kRed);
        EXPECT_EQ(image.pixelColor(c.empty), kWhite);
    }
    // NONE closes straight from the last point back to the first.
    drawer.setChartFillType(ChartDrawer::NONE);
    // In pixels the corners are (20, 30), (80, 30) and (50, 80). On row 50 the left side stands at
    // column 20 + 30 × 20 / 50 = 32, so column 25 is outside.
    drawer.setPointList({triangle});
    const QImage image = render();
    EXPECT_EQ(image.pixelColor(50, 40), kRed);
    EXPECT_EQ(image.pixelColor(50, 90), kWhite);
    EXPECT_EQ(image.pixelColor(25, 50), kWhite);
}

TEST_F(DrawerTest, EmptySeriesDrawsNothingButPaintSignals)
{
    // The spy is in place before the setters run, so the single signal is the total for the
    // setters and the paint together.
    QSignalSpy painted(&drawer, &ChartDrawer::dataChanged);
    drawer.setChartFillType(ChartDrawer::HORIZONTAL_DOWN);
    drawer.setPointList({{}, {}});
    const QImage image = render();
    EXPECT_EQ(count(image, kWhite), 101 * 101);
    EXPECT_EQ(painted.count(), 1);
}

TEST_F(DrawerTest, UnconnectedPointsDrawNoSegmentOnlyTheMarker)
{
    drawer.setChartFillType(ChartDrawer::HORIZONTAL_UP);
    // The middle point lies at pixel (50, 80). It must stay white, as only the first point gets a
    // marker and unconnected points add no corner to the fill.
    drawer.setPointList({{pt(20, 70, false), pt(50, 20, false), pt(80, 70, false)}});
    const QImage image = render();
    EXPECT_EQ(count(image, kBlue), 0);
    // The polygon is the two closing points on the top row; the marker sits on the first point.
    EXPECT_EQ(image.pixelColor(20, 30), kRed);
    EXPECT_EQ(image.pixelColor(50, 0), kRed);
    EXPECT_EQ(image.pixelColor(50, 10), kWhite);
    EXPECT_EQ(image.pixelColor(50, 80), kWhite);
}

TEST_F(DrawerTest, MarkerDashRunsDownFromTheFirstPoint)
{
    drawer.setPointType(ChartDrawer::DASH);
    drawer.setPointSize(5);
    // A single unconnected point leaves the marker alone in the picture. With size 5 the dash
    // starts at row 30 and covers row 35, but ends before row 45; a POINT of the same size does
    // not reach row 35.
    drawer.setPointList({{pt(20, 70, false)}});
    QImage image = render();
    EXPECT_EQ(image.pixelColor(20, 35), kRed);
    EXPECT_EQ(image.pixelColor(20, 45), kWhite);
    drawer.setPointType(ChartDrawer::POINT);
    image = render();
    EXPECT_EQ(image.pixelColor(20, 30), kRed);
    EXPECT_EQ(image.pixelColor(20, 35), kWhite);
}

// A line takes the colour of the point it ends at; a point that is not connected ends the line
// before it, the next line starts from it. Drawn two pixels wide, as the echo diagram draws.
TEST_F(DrawerTest, EachLineInTheColourOfItsEndAndBrokenWhereAPointIsNotConnected)
{
    const auto at = [](double x, double y, const QColor& line, bool connected = true) {
        return ChartPoint(x, y, connected, Qt::black, line);
    };
    drawer.setChartFillColor(Qt::transparent);
    drawer.setLineWidth(2);
    // The lines from 0 to 20 and from 20 to 40 are red, the one to 60 is green and the one from 70
    // to 90 blue. The first point's blue never shows, as no line ends there.
    drawer.setPointList({{at(0, 70, kBlue), at(20, 70, kRed), at(40, 70, kRed), at(60, 70, kGreen),
                          at(70, 40, kGreen, false), at(90, 40, kBlue)}});
    const QImage image = render();
    // (65, 45) is halfway between (60, 30) and (70, 60), where the missing line would pass; (65,
    // 30) would catch the green line running on past its last point.
    const struct
    {
        int column, row;
        QColor colour;
    } pixels[] = {
        {10, 30, kRed},
        {30, 30, kRed},
        {50, 30, kGreen},
        {80, 60, kBlue},
        // No line from the last green point to the one that is not connected.
        {65, 45, kWhite},
        {65, 30, kWhite},
    };
    for (const auto& pixel : pixels)
        EXPECT_EQ(image.pixelColor(pixel.column, pixel.row), pixel.colour) << pixel.column << "," << pixel.row;
}

// A thin line at the edge of the fill below it (the echo sounder's bottom) shows whole, in the
// item's line colour where it has one, else in its points' own.
TEST_F(DrawerTest, LinesLieOverTheFillInTheItemsLineColour)
{
    drawer.setChartFillType(ChartDrawer::HORIZONTAL_DOWN);
    // At y 70 the line takes row 30, the row where the fill starts, so that pixel shows which of
    // the two lies on top.
    drawer.setPointList({{pt(0, 70), pt(50, 70), pt(100, 70)}});
    const struct
    {
        QColor item;
        QColor line;
    } cases[] = {{QColor(), kBlue}, {kGreen, kGreen}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.item.name().toStdString());
        drawer.setLineColor(c.item);
        const QImage image = render();
        EXPECT_EQ(image.pixelColor(50, 30), c.line) << "the line, on the fill's edge";
        EXPECT_EQ(image.pixelColor(50, 60), kRed) << "the fill below it";
        EXPECT_EQ(image.pixelColor(50, 20), kWhite) << "nothing above it";
    }
}

TEST_F(DrawerTest, GapDropsToTheAxis)
{
    // X axis in the centre (row 50); the middle point is a gap.
    const std::vector<ChartPoint> series = {pt(20, 70), pt(40, kNaN), pt(80, 70)};
    drawer.setPointList({series});

    // Lines only: straight down from the first point, then from the axis up to the third.
    drawer.setChartFillColor(Qt::transparent);
    QImage image = render();
    EXPECT_EQ(image.pixelColor(20, 40), kBlue);
    // The way up starts on the axis below the first point, at (20, 50), not at the gap's column,
    // and ends at (80, 30). At column 50 it has climbed half of the 20 rows, to row 40.
    EXPECT_EQ(image.pixelColor(50, 40), kBlue);
    EXPECT_EQ(image.pixelColor(50, 30), kWhite);
    EXPECT_EQ(image.pixelColor(40, 45), kWhite);

    // Fill only (no line width): the polygon runs along the axis to the third point's column.
    drawer.setChartFillColor(kRed);
    drawer.setLineWidth(0);
    image = render();
    EXPECT_EQ(count(image, kBlue), 0);
    EXPECT_EQ(image.pixelColor(30, 45), kRed);
    // This pixel tells two shapes apart: a slanted edge from (20, 50) to (80, 30) would pass
    // column 70 at row 33 and leave row 35 unfilled.
    EXPECT_EQ(image.pixelColor(70, 35), kRed);
    EXPECT_EQ(image.pixelColor(50, 55), kWhite);
    EXPECT_EQ(image.pixelColor(50, 25), kWhite);
}

TEST_F(DrawerTest, XTicksFollowTheStepAndNoneWithoutStep)
{
    drawer.axisX()->setVisible(true);
    // The axis takes row 50, so row 49 is coloured only where a tick crosses it: columns 10, 20
    // and so on for a step of 10 from 0.
    drawer.setGradationX(10, 0, true);
    QImage image = render();
    for (int x = 10; x <= 100; x += 10) {
        EXPECT_EQ(image.pixelColor(x, 49), QColor(Qt::black)) << x;
        // Halfway to the next tick; after the tick at 100 that would be column 105, outside the
        // image, so 95 is read again.
        EXPECT_EQ(image.pixelColor(x + 5 > 100 ? 95 : x + 5, 49), kWhite) << x;
    }
    EXPECT_EQ(image.pixelColor(15, 50), QColor(Qt::black));  // the axis itself

    // Steps that cannot advance along the axis give no ticks, while the axis itself is still
    // drawn.
    for (double step : {0.0, -5.0, kNaN}) {
        drawer.setGradationX(step, 0, true);
        image = render();
        EXPECT_EQ(image.pixelColor(10, 49), kWhite) << step;
        EXPECT_EQ(image.pixelColor(10, 50), QColor(Qt::black)) << step;
    }
}

TEST_F(DrawerTest, VerticalGridEveryNthTickWithTheCounterPhase)
{
    drawer.axisX()->setVisible(true);
    drawer.grid()->setVisible(true);
    drawer.grid()->setColor(kGreen);
    drawer.grid()->setGridType(ChartGrid::VERTICAL);
    // The start moves by whole steps to the first tick in the interval, and the count of steps
    // decides which ticks get a line. A start of 25 goes to 15 and 5, and the step that would pass
    // the minimum is counted too. That makes three, a full cycle for every third line, so the
    // lines begin at 5 and go on at 35 and 65.
    const struct
    {
        int gradation;
        double start;
        std::vector<int> lines;
        std::vector<int> none;
    } cases[] = {
        {2, 0, {0, 20, 40, 60}, {10, 30, 50}},
        // One tick stepped over from −10 to the minimum shifts the phase by one.
        {2, -10, {10, 30, 50}, {0, 20, 40}},
        {3, 25, {5, 35, 65}, {15, 25, 45}},
        {0, 0, {0, 10, 20, 30}, {5, 15}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.gradation);
        // A gradation of 0 is stored as 1, so the last case has a line at each tick.
        drawer.grid()->setGradationVer(c.gradation);
        drawer.setGradationX(10, c.start, true);
        const QImage image = render();
        for (int x : c.lines)
            EXPECT_EQ(image.pixelColor(x, 10), kGreen) << x;
        for (int x : c.none)
            EXPECT_EQ(image.pixelColor(x, 10), kWhite) << x;
    }
    // A horizontal grid draws no vertical lines.
    drawer.grid()->setGridType(ChartGrid::HORIZONTAL);
    // This test sets no Y step, so no horizontal lines are expected either and the whole picture
    // must be free of green.
    drawer.grid()->setGradationVer(1);
    drawer.setGradationX(10, 0, true);
    EXPECT_EQ(count(render(), kGreen), 0);
}

TEST_F(DrawerTest, HorizontalGridAndYTicks)
{
    drawer.axisY()->setVisible(true);
    drawer.grid()->setVisible(true);
    drawer.grid()->setColor(kGreen);
    drawer.grid()->setGridType(ChartGrid::FULL_GRID);
    drawer.grid()->setGradationHor(2);
    drawer.setGradationY(25, 0, true);  // ticks at y 0, 25, 50, 75, 100 = rows 100, 75, 50, 25, 0
    const QImage image = render();
    // From the top: row 0 has a line, row 25 none, row 50 a line ...
    EXPECT_EQ(image.pixelColor(10, 0), kGreen);
    EXPECT_EQ(image.pixelColor(10, 25), kWhite);
    EXPECT_EQ(image.pixelColor(10, 50), kGreen);
    EXPECT_EQ(image.pixelColor(10, 75), kWhite);
    EXPECT_EQ(image.pixelColor(10, 100), kGreen);
    // Row 25 has no grid line, so black beside the axis at column 50 comes from the tick, which
    // ends before column 45.
    EXPECT_EQ(image.pixelColor(49, 25), QColor(Qt::black));  // tick across the Y axis
    EXPECT_EQ(image.pixelColor(45, 25), kWhite);
}

// Rows [top, bottom) that hold a pixel of `color`.
std::pair<int, int> rowsWith(const QImage& image, const QColor& color)
{
    // Both stay -1 when the colour is missing, which the callers rule out by checking that the
    // first is at least 0.
    int top = -1;
    int bottom = -1;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixelColor(x, y) == color) {
                if (top < 0)
                    top = y;
                bottom = y + 1;
            }
    return {top, bottom};
}

TEST_F(DrawerTest, FewerYLabelsSitOnTheTopTicks)
{
    // Size and interval grow together, which keeps one pixel per unit.
    drawer.setSize(QSizeF(101, 201));
    drawer.setIntervalY(0, 201);
    drawer.axisY()->setVisible(true);
    drawer.axisY()->setPosition(ChartAxis::MINIMUM);
    drawer.axisY()->setLabelsPosition(ChartAxis::HORIZ_GREATER_SIDE);
    drawer.axisY()->setLabelOffset(40);  // labels hang below their tick
    drawer.axisY()->setLabelsColor(kRed);
    drawer.setGradationY(50, 0, true);  // rows 200, 150, 100, 50, 0
    // One label for five ticks must go to the tick on row 0, not to the bottom one. With an offset
    // of 40 its ink may reach row 40, and the exclusive bound is 41.
    drawer.setLabelsY({"8"});
    std::pair<int, int> rows = rowsWith(render(), kRed);
    EXPECT_GE(rows.first, 0);
    EXPECT_LE(rows.second, 41);

    // The second label goes to the next tick down, on row 50, so the ink must end below that row
    // and no later than row 50 + 40 = 90.
    drawer.setLabelsY({"8", "8"});
    rows = rowsWith(render(), kRed);
    EXPECT_GE(rows.first, 0);
    EXPECT_GT(rows.second, 50);
    EXPECT_LE(rows.second, 91);
}

TEST_F(DrawerTest, XLabelsFromTheLeftOnTheirBackground)
{
    // This colour appears behind the labels only; the pixels around them keep the image's white.
    drawer.setFillColor(kGreen);
    drawer.axisX()->setVisible(true);
    drawer.axisX()->setPosition(ChartAxis::MAXIMUM);  // row 0
    drawer.axisX()->setLabelsPosition(ChartAxis::HORIZ_LOWER_SIDE);
    drawer.setGradationX(50, 0, true);  // columns 0, 50, 100
    // Labels are handed to the ticks from the left, so the empty one takes column 0 and the 8
    // moves to column 50.
    drawer.setLabelsX({"", "8"});
    const QImage image = render();
    const QRect r = drawer.textRect("8");
    // The second label's box is centred under column 50, two axis widths below the axis.
    EXPECT_EQ(image.pixelColor(50 - r.width() / 2 + 1, 3), kGreen);
    EXPECT_EQ(image.pixelColor(50 + r.width() / 2 + 3, 3), kWhite);
    EXPECT_EQ(image.pixelColor(50, 2 + r.height() + 2), kWhite);
}

// A label that lands on the filled curve stands on its face, not on the fill: the contrast its
// colour was chosen for against the face holds there too. Levels and times alike, on the item's
// fill colour or on their axis's own face (the item itself left clear).
TEST_F(DrawerTest, LabelsOverTheFillStandOnTheirFace)
{
    drawer.setChartFillColor(kBlue);
    drawer.setChartFillType(ChartDrawer::HORIZONTAL_DOWN);
    drawer.setLineWidth(0);
    drawer.setPointList({{pt(0, 101), pt(101, 101)}});  // the whole item filled
    drawer.grid()->setVisible(false);
    const struct
    {
        const char* name;
        bool xAxis;
        bool ownFace;
    } cases[] = {{"times on the item's", true, false},
                 {"levels on the item's", false, false},
                 {"times on their own", true, true},
                 {"levels on their own", false, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ChartAxis* axis = c.xAxis ? drawer.axisX() : drawer.axisY();
        // One face is tried at a time: either the item is green and the axis has an invalid
        // colour, which falls back to the item's, or the item is transparent and the green comes
        // from the axis.
        drawer.setFillColor(c.ownFace ? QColor(Qt::transparent) : kGreen);
        axis->setLabelsBackground(c.ownFace ? kGreen : QColor());
        drawer.axisX()->setVisible(c.xAxis);
        drawer.axisY()->setVisible(!c.xAxis);
        // The axis takes the fill's colour, so neither it nor its ticks can pass for ink or face.
        axis->setColor(kBlue);
        axis->setPosition(ChartAxis::MAXIMUM);
        axis->setLabelsPosition(ChartAxis::HORIZ_LOWER_SIDE);
        axis->setLabelsColor(kRed);
        drawer.setGradationX(c.xAxis ? 50 : 0, 0, true);
        drawer.setGradationY(c.xAxis ? 0 : 50, 0, true);
        // The empty first label keeps the 8 away from the item's edge: it stands at the second
        // tick, column 50 for times and row 50 for levels.
        drawer.setLabelsX(c.xAxis ? QStringList{"", "8"} : QStringList{});
        drawer.setLabelsY(c.xAxis ? QStringList{} : QStringList{"", "8"});
        const QImage image = render();
        // The label's ink, and around it, a pixel out, the face.
        QRect ink;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (image.pixelColor(x, y) == kRed)
                    ink |= QRect(x, y, 1, 1);
        ASSERT_FALSE(ink.isEmpty());
        const QRect around = ink.adjusted(-1, -1, 1, 1);
        for (const QPoint corner : {around.topLeft(), around.topRight(), around.bottomLeft(), around.bottomRight()})
            EXPECT_EQ(image.pixelColor(corner), kGreen) << corner.x() << "," << corner.y();
    }
}

// Hourly labels ticked closer than a label is wide: every other one is left out, so each label
// drawn stands apart on its own background, never run into its neighbour.
TEST_F(DrawerTest, XLabelsTooCloseForTheirWidthAreLeftOut)
{
    drawer.setFillColor(kGreen);
    drawer.axisX()->setVisible(true);
    drawer.axisX()->setPosition(ChartAxis::MAXIMUM);  // row 0
    drawer.axisX()->setLabelsPosition(ChartAxis::HORIZ_LOWER_SIDE);
    // Wide enough for a few whole labels and their gaps.
    drawer.setSize(QSizeF(201, 101));
    drawer.setIntervalX(0, 201);
    const int labelWidth = drawer.textRect("22:00").width();
    // Ticks two thirds of a label apart make neighbours overlap by a third; with every other one
    // left out they are four thirds apart. For a width of 36 the step is 24, and drawn labels have
    // 48 - 36 = 12 free pixels between them.
    const int step = labelWidth * 2 / 3;
    drawer.setGradationX(step, 0, true);
    QStringList labels;
    for (int x = 0; x <= 201; x += step)
        labels << "22:00";
    drawer.setLabelsX(labels);
    const QImage image = render();
    // The labels' backgrounds along their top row, above the text: runs of green, each one label
    // wide at most.
    const int row = 2;
    std::vector<int> runs;
    // Goes one column past the image, where green is false without a pixel being read, so that a
    // run touching the right edge is closed as well.
    for (int x = 0, run = 0; x <= image.width(); ++x) {
        const bool green = x < image.width() && image.pixelColor(x, row) == kGreen;
        if (green)
            ++run;
        else if (run > 0)
            runs.push_back(std::exchange(run, 0));
    }
    // With fewer than two runs the width check could pass without any neighbours to keep apart.
    ASSERT_GE(runs.size(), 2u);
    for (int run : runs)
        EXPECT_LE(run, labelWidth + 1);
}

// A label at either end of an axis shows whole, as the same label in the middle does: none is
// cut off at the item's edge.
TEST_F(DrawerTest, LabelsAtTheEndsOfAnAxisShowWhole)
{
    struct Case
    {
        const char* name;
        bool xAxis;
        ChartAxis::Position position;
        ChartAxis::LabelPosition labels;
    };
    const Case cases[] = {
        {"time under an axis at the top", true, ChartAxis::MAXIMUM, ChartAxis::HORIZ_LOWER_SIDE},
        {"time over an axis at the bottom", true, ChartAxis::MINIMUM, ChartAxis::HORIZ_GREATER_SIDE},
        {"upright time under an axis at the top", true, ChartAxis::MAXIMUM, ChartAxis::VERT_LOWER_SIDE},
        {"level right of an axis at the right", false, ChartAxis::MAXIMUM, ChartAxis::HORIZ_GREATER_SIDE},
        {"level left of an axis at the left", false, ChartAxis::MINIMUM, ChartAxis::HORIZ_LOWER_SIDE},
        {"upright level left of an axis at the left", false, ChartAxis::MINIMUM, ChartAxis::VERT_LOWER_SIDE},
    };
    QFont font;
    font.setPixelSize(16);
    drawer.setFont(font);
    drawer.grid()->setVisible(false);
    // The label's ink: everything else (axes, ticks, the labels' backgrounds) is white.
    const auto inked = [](const QImage& image) {
        int n = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                n += image.pixelColor(x, y) != kWhite;
        return n;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ChartAxis* axis = c.xAxis ? drawer.axisX() : drawer.axisY();
        drawer.axisX()->setVisible(c.xAxis);
        drawer.axisY()->setVisible(!c.xAxis);
        axis->setColor(kWhite);
        axis->setPosition(c.position);
        axis->setLabelsPosition(c.labels);
        axis->setLabelsColor(kRed);
        // Ticks at 0, 50 and 100: the labels at both ends, or one in the middle.
        const auto ink = [&](const QStringList& labels) {
            // The other axis is hidden and gets a step of 0, so labels it kept from an earlier
            // case stay out of the count.
            if (c.xAxis) {
                drawer.setGradationX(50, 0, true);
                drawer.setGradationY(0, 0, true);
                drawer.setLabelsX(labels);
            } else {
                drawer.setGradationY(50, 0, true);
                drawer.setGradationX(0, 0, true);
                drawer.setLabelsY(labels);
            }
            return inked(render());
        };
        // The label at tick 50 has room on both sides and is the measure for the two at the ends.
        const int one = ink({"", "12:00", ""});
        // The floor keeps blank pictures from passing, since 0 is near 0. A failed measure skips
        // to the next case, where an ASSERT would end the whole test.
        EXPECT_GT(one, 40) << "in the middle";
        if (one <= 40)
            continue;
        // Whole: as much ink as in the middle, give or take the smoothing of another sub-pixel place.
        EXPECT_NEAR(ink({"12:00", "", ""}), one, one / 10) << "at the start";
        EXPECT_NEAR(ink({"", "", "12:00"}), one, one / 10) << "at the end";
    }
}

TEST_F(DrawerTest, TextRectIsTheTightBoxPlusThree)
{
    QFont font;
    font.setPixelSize(17);
    drawer.setFont(font);
    // The tight box is placed relative to the baseline, so its origin need not be zero; textRect()
    // keeps only the size and starts at (0, 0).
    const QRect tight = QFontMetrics(font).tightBoundingRect("12.5 m");
    EXPECT_EQ(drawer.textRect("12.5 m"), QRect(0, 0, tight.width() + 3, tight.height() + 3));
}

// The stepping the closed form replaces, as a reference.
double steppedGridStart(double minimum, double start, double step, int& counter)
{
    if (start == minimum)
        return 0;
    if (start < minimum) {
        // From -25 with step 10 and minimum 0 this goes to -15, -5 and 5: three steps and an
        // offset of 5. A start of -20 lands on the minimum itself and gives 0.
        while (start < minimum) {
            start += step;
            ++counter;
        }
        return start - minimum;
    }
    double kept = start;
    for (;;) {
        // Counts before testing, so the step that would go too far is included: 25 goes to 15 and
        // 5 and counts three. The comparison is strict, so 20 stops at 10 with a count of two and
        // does not reach the minimum.
        ++counter;
        if (!(kept - step > minimum))
            return kept - minimum;
        kept -= step;
    }
}

TEST(GridStart, ClosedFormMatchesStepping)
{
    // Each row is minimum, start and step. Tenths have no exact binary form, so in rows such as 0,
    // -0.3, 0.1 rounding decides how many steps the loop takes, and the closed form must arrive at
    // the same count.
    const double values[][3] = {
        {0, 0, 10},       {0, -25, 10},    {0, 25, 10},  {0, 20, 10},    {0, -20, 10},
        {5, 5.5, 1},      {-3, -7, 2},     {-3, 4, 2},   {0, -0.3, 0.1}, {0, 0.3, 0.1},
        {1.5, 100, 0.25}, {100, -1000, 7}, {0, 1e-9, 1}, {0, -1e-9, 1},  {10, 10.1, 0.1},
    };
    for (const auto& v : values) {
        // Starting at 2 rather than 0 shows that the steps are added to what the caller passes in.
        int expectedCounter = 2;
        const double expected = steppedGridStart(v[0], v[1], v[2], expectedCounter);
        int counter = 2;
        const double offset = ChartDrawer::calculateGridStartNormal(v[0], v[1], v[2], counter);
        EXPECT_NEAR(offset, expected, 1e-9) << v[0] << " " << v[1] << " " << v[2];
        EXPECT_EQ(counter, expectedCounter) << v[0] << " " << v[1] << " " << v[2];
    }
}

TEST(GridStart, FarStartsAndBadStepsReturnAtOnce)
{
    int counter = 0;
    // Stepping would take about 1e11 rounds. Taking whole tens off 1e12 + 5 leaves 5; from the
    // other side, adding them leads to -5 and then to 5.
    EXPECT_DOUBLE_EQ(ChartDrawer::calculateGridStartNormal(0, 1e12 + 5, 10, counter), 5);
    EXPECT_DOUBLE_EQ(ChartDrawer::calculateGridStartNormal(0, -1e12 - 5, 10, counter), 5);
    for (const double step : {0.0, -1.0, kNaN}) {
        counter = 7;
        EXPECT_EQ(ChartDrawer::calculateGridStartNormal(0, -100, step, counter), 0);
        EXPECT_EQ(counter, 7);
    }
    counter = 0;
    // The quotient 1e300 / 1e-300 exceeds the range of a double, so the offset is only required to
    // be finite.
    const double offset = ChartDrawer::calculateGridStartNormal(0, 1e300, 1e-300, counter);
    EXPECT_TRUE(std::isfinite(offset));
}

TEST_F(DrawerTest, DegenerateInputsNeitherCrashNorHang)
{
    drawer.axisX()->setVisible(true);
    drawer.axisY()->setVisible(true);
    drawer.grid()->setVisible(true);
    drawer.setChartFillType(ChartDrawer::HORIZONTAL_AXIS);
    drawer.setPointList({{pt(1, 1), pt(2, kNaN), pt(3, 3)}});
    drawer.setGradationX(1, 0, true);
    drawer.setGradationY(1, 0, true);

    // A zero-width interval: no series, ticks or grid, but the axes.
    drawer.setIntervalX(5, 5);
    QImage image = render();
    EXPECT_EQ(count(image, kRed), 0);
    EXPECT_EQ(count(image, kBlue), 0);
    EXPECT_EQ(image.pixelColor(10, 50), QColor(Qt::black));
    EXPECT_EQ(image.pixelColor(50, 10), QColor(Qt::black));
    drawer.setIntervalX(0, 101);
    drawer.setIntervalY(7, 3);
    image = render();
    EXPECT_EQ(count(image, kRed), 0);
    drawer.setIntervalY(0, 101);

    // Far starts, counted or not, and a tick per sub-pixel.
    drawer.grid()->setVisible(false);
    drawer.setGradationY(0, 0, true);
    // Brought into the interval, the ticks fall on 5, 15, 25 and so on, so column 15 has one and
    // column 10 has none.
    drawer.setGradationX(10, 1e12 + 5, true);
    image = render();
    EXPECT_EQ(image.pixelColor(15, 48), QColor(Qt::black));
    EXPECT_EQ(image.pixelColor(10, 48), kWhite);
    drawer.setGradationX(10, -1e12 - 5, false);
    image = render();
    EXPECT_EQ(image.pixelColor(15, 48), QColor(Qt::black));
    // This asks for about 1e11 ticks over 101 units; the render has only to return.
    drawer.setGradationX(1e-9, 0, true);
    // Next to 1e300 a step of 10 is lost in rounding, so adding it again and again would never
    // move the start.
    drawer.setGradationY(10, -1e300, false);
    render();
    drawer.setGradationY(10, 1e300, true);
    // Each bound fits a double, but their distance, 2e308, overflows to infinity.
    drawer.setIntervalX(-1e308, 1e308);
    render();

    // Points no provider should send.
    const double inf = std::numeric_limits<double>::infinity();
    drawer.setIntervalX(0, 101);
    drawer.setChartFillType(ChartDrawer::VERTICAL_AXIS);
    // Covers NaN and infinity in both coordinates and a series without a single usable point.
    drawer.setPointList({{pt(kNaN, 5), pt(inf, 5), pt(5, -inf), pt(6, kNaN)}, {pt(kNaN, kNaN)}});
    render();
}

TEST_F(DrawerTest, ModelSignalsPullAndRepaintOnlyWhenAsked)
{
    FakeModel model;
    QSignalSpy changed(&drawer, &ChartDrawer::modelChanged);
    drawer.setModel(&model);
    drawer.setModel(&model);
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(drawer.model(), &model);

    // The flag in a model signal says whether to repaint: with false the item pulls the new data
    // and redraws stays 0, with true it also asks for one repaint.
    emit model.dataChanged(false);
    EXPECT_EQ(drawer.m_pointLists.size(), 1u);
    EXPECT_EQ(drawer.m_labelsX, QStringList{"a"});
    EXPECT_EQ(drawer.m_labelsY, QStringList({"b", "c"}));
    EXPECT_EQ(drawer.redraws, 0);
    emit model.dataChanged(true);
    EXPECT_EQ(drawer.redraws, 1);

    // The numbers expected from the fake run from 1 to 10 without repeats, so two values stored in
    // each other's place would show.
    emit model.intervalsChanged(false);
    EXPECT_EQ(drawer.m_minX, 1);
    EXPECT_EQ(drawer.m_maxX, 2);
    EXPECT_EQ(drawer.m_minY, 3);
    EXPECT_EQ(drawer.m_maxY, 4);
    emit model.paramsChanged(false);
    EXPECT_EQ(drawer.m_stepX, 5);
    EXPECT_EQ(drawer.m_startX, 6);
    EXPECT_FALSE(drawer.m_normalizeX);
    EXPECT_EQ(drawer.m_stepY, 7);
    EXPECT_EQ(drawer.m_startY, 8);
    EXPECT_TRUE(drawer.m_normalizeY);
    emit model.axesChanged(false);
    EXPECT_EQ(drawer.m_xAxisY, 9);
    EXPECT_EQ(drawer.m_yAxisX, 10);
    EXPECT_EQ(drawer.redraws, 1);
    emit model.intervalsChanged(true);
    emit model.paramsChanged(true);
    emit model.axesChanged(true);
    // One request came from the data signal earlier and one from each of the three signals here.
    EXPECT_EQ(drawer.redraws, 4);
}

TEST_F(DrawerTest, PlainObjectAsModelIsStoredButNotFollowed)
{
    drawer.setPointList({{pt(20, 70), pt(80, 70)}});
    QObject plain;
    QSignalSpy changed(&drawer, &ChartDrawer::modelChanged);
    drawer.setModel(&plain);
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(drawer.model(), &plain);
    // Called directly, since a bare QObject has no data signal to trigger it and nothing to pull
    // from.
    drawer.onDataChanged(false);
    EXPECT_EQ(drawer.m_pointLists.size(), 1u);  // the data held stays
    EXPECT_GT(count(render(), kBlue), 0);
}

TEST_F(DrawerTest, ReplacedOrDestroyedModelNoLongerDrives)
{
    FakeModel first;
    drawer.setModel(&first);
    {
        FakeModel second;
        // Empty points tell the two models apart: had the item followed the first one's signal, it
        // would now hold that model's points.
        second.points.clear();
        drawer.setModel(&second);
        EXPECT_FALSE(first.followed());
        emit first.dataChanged(true);
        EXPECT_EQ(drawer.redraws, 0);
        EXPECT_TRUE(drawer.m_pointLists.empty());
        emit second.dataChanged(true);
        EXPECT_EQ(drawer.redraws, 1);
    }
    // The second model was destroyed at the end of its scope, and the item must not keep the
    // dangling pointer.
    EXPECT_EQ(drawer.model(), nullptr);
    // Without a model there is nothing to pull, but a repaint is still requested each time: 1 + 2
    // = 3.
    drawer.onDataChanged(true);
    drawer.onIntervalsChanged(true);
    EXPECT_EQ(drawer.redraws, 3);
    QSignalSpy changed(&drawer, &ChartDrawer::modelChanged);
    drawer.setModel(nullptr);
    EXPECT_EQ(changed.count(), 0);
}

}  // namespace

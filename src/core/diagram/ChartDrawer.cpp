#include "core/diagram/ChartDrawer.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>
#include <vector>

#include <QFontMetrics>
#include <QPainter>
#include <QPolygonF>
#include <QThread>

#include "core/diagram/IChartModel.h"
#include "core/utils/HandOver.h"

namespace {

// Beyond this many ticks on one axis the ticks would be denser than any screen's pixels.
constexpr double kMaxTicks = 100000;
// Below this, tick counts are exact integers in a double.
constexpr double kExactCount = 4503599627370496.0;  // 2^52

// Closed form of stepping `start` towards `minimum` one tick at a time: a start far from the
// minimum must not loop on the GUI thread. `stepped` is the number of ticks stepped over.
double gridStart(double minimum, double start, double step, double& stepped)
{
    stepped = 0;
    if (!(step > 0) || !std::isfinite(minimum) || !std::isfinite(start) || !std::isfinite(step) || start == minimum)
        return 0;
    if (start < minimum) {
        // Smallest k with start + k·step no longer below the minimum.
        double k = std::ceil((minimum - start) / step);
        if (!(k < kExactCount)) {
            const double r = std::fmod(minimum - start, step);
            stepped = std::isfinite(k) ? k : 0;
            return r == 0 ? 0 : step - r;
        }
        for (int i = 0; i < 2 && k > 0 && start + (k - 1) * step >= minimum; ++i)
            --k;
        for (int i = 0; i < 2 && start + k * step < minimum; ++i)
            ++k;
        stepped = k;
        return start + k * step - minimum;
    }
    // Largest m with start − m·step still above the minimum; the try that fails counts too.
    double m = std::ceil((start - minimum) / step) - 1;
    if (!(m < kExactCount)) {
        const double r = std::fmod(start - minimum, step);
        stepped = std::isfinite(m) ? m + 1 : 0;
        return r == 0 ? step : r;
    }
    m = std::max(0.0, m);
    for (int i = 0; i < 2 && m > 0 && !(start - m * step > minimum); ++i)
        --m;
    for (int i = 0; i < 2 && start - (m + 1) * step > minimum; ++i)
        ++m;
    stepped = m + 1;
    return start - m * step - minimum;
}

// Tick i sits at offset + i·step. Gives the indices [first, end) of the ticks below `span`,
// leaving out those more than one span to the left of the minimum (they cannot show).
// False when there is nothing sensible to draw.
bool tickRange(double offset, double step, double span, double& first, double& end)
{
    if (!std::isfinite(offset) || !(step > 0) || !(span > 0))
        return false;
    first = offset < -span ? std::ceil((-span - offset) / step) : 0;
    end = std::ceil((span - offset) / step);
    if (!std::isfinite(first) || !std::isfinite(end) || end - first > kMaxTicks)
        return false;
    for (int i = 0; i < 2 && end > 0 && offset + (end - 1) * step >= span; ++i)
        --end;
    for (int i = 0; i < 2 && offset + end * step < span; ++i)
        ++end;
    return end > first;
}

QPen axisPen(const ChartAxis* axis)
{
    return QPen(QBrush(axis->color()), axis->width(), Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin);
}

// Where a label's rectangle (lw × lh, upright when `turned`, drawn upwards from its origin) is
// drawn from the origin `at`, moved as little as needed to lie inside the item: the labels at
// the ends of an axis show whole instead of cut at the item's edge.
QPointF keepInside(QPointF at, double lw, double lh, bool turned, double w, double h)
{
    const double across = turned ? lh : lw;
    const double down = turned ? lw : lh;
    // A turned label's origin is its lower left corner.
    const double top = turned ? at.y() - down : at.y();
    at.setX(std::max(0.0, std::min(at.x(), w - across)));
    const double kept = std::max(0.0, std::min(top, h - down));
    at.setY(turned ? kept + down : kept);
    return at;
}

// The face an axis's labels stand on: its own, or the item's.
QColor labelFace(const ChartAxis* axis, const QColor& fill)
{
    return axis->labelsBackground().isValid() ? axis->labelsBackground() : fill;
}

QPen gridPen(const ChartGrid* grid)
{
    return QPen(QBrush(grid->color()), grid->width(),
                grid->lineType() == ChartGrid::DASHED ? Qt::DashLine : Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin);
}

}  // namespace

ChartDrawer::ChartDrawer(QQuickItem* parent)
    : QQuickPaintedItem(parent), m_axisX(new ChartAxis(this)), m_axisY(new ChartAxis(this)), m_grid(new ChartGrid(this))
{
    // The item may be made while the window already renders.
    const korvel::ecs::WrittenForPaint written(paintKey());
    setRenderTarget(QQuickPaintedItem::FramebufferObject);
}

void ChartDrawer::redraw()
{
    update();
}

#define CHART_DRAWER_SETTER(setter, member, type, signal)                                                              \
    void ChartDrawer::setter(type value)                                                                               \
    {                                                                                                                  \
        if (member == value)                                                                                           \
            return;                                                                                                    \
        korvel::ecs::writeForPaint(paintKey(), member, value);                                                         \
        emit signal();                                                                                                 \
    }

CHART_DRAWER_SETTER(setChartFillType, m_chartFillType, FillType, chartFillTypeChanged)
CHART_DRAWER_SETTER(setChartFillColor, m_chartFillColor, const QColor&, chartFillColorChanged)
CHART_DRAWER_SETTER(setPointType, m_pointType, PointType, pointTypeChanged)
CHART_DRAWER_SETTER(setPointSize, m_pointSize, int, pointSizeChanged)
CHART_DRAWER_SETTER(setLineWidth, m_lineWidth, int, lineWidthChanged)
CHART_DRAWER_SETTER(setLineColor, m_lineColor, const QColor&, lineColorChanged)
CHART_DRAWER_SETTER(setFont, m_font, const QFont&, fontChanged)

QRect ChartDrawer::textRect(const QString& text) const
{
    const QRect tight = QFontMetrics(m_font).tightBoundingRect(text);
    return QRect(0, 0, tight.width() + 3, tight.height() + 3);
}

double ChartDrawer::calculateGridStartNormal(double minimum, double start, double step, int& counter)
{
    double stepped = 0;
    const double offset = gridStart(minimum, start, step, stepped);
    // The counter only matters modulo a grid gradation; wrap rather than overflow.
    const double wrapped = std::fmod(std::fmod(stepped, 4294967296.0) + counter, 4294967296.0);
    counter = static_cast<int>(static_cast<uint32_t>(static_cast<int64_t>(wrapped)));
    return offset;
}

void ChartDrawer::setModel(QObject* model)
{
    if (model == m_model)
        return;
    // A replaced model must no longer drive this item.
    if (m_model)
        disconnect(m_model, nullptr, this, nullptr);
    m_model = model;
    if (auto* chartModel = qobject_cast<IChartModel*>(model)) {
        connect(chartModel, &IChartModel::dataChanged, this, &ChartDrawer::onDataChanged);
        connect(chartModel, &IChartModel::paramsChanged, this, &ChartDrawer::onParamsChanged);
        connect(chartModel, &IChartModel::intervalsChanged, this, &ChartDrawer::onIntervalsChanged);
        connect(chartModel, &IChartModel::axesChanged, this, &ChartDrawer::onAxesChanged);
    }
    emit modelChanged();
}

void ChartDrawer::onDataChanged(bool repaint)
{
    if (auto* chartModel = qobject_cast<IChartModel*>(m_model.data())) {
        const korvel::ecs::WrittenForPaint written(paintKey());
        m_pointLists = chartModel->getPointsLists();
        m_labelsX = chartModel->getLabelsX();
        m_labelsY = chartModel->getLabelsY();
    }
    if (repaint)
        redraw();
}

void ChartDrawer::onIntervalsChanged(bool repaint)
{
    if (auto* chartModel = qobject_cast<IChartModel*>(m_model.data())) {
        double minimum = 0;
        double maximum = 0;
        chartModel->getIntervalX(minimum, maximum);
        setIntervalX(minimum, maximum);
        chartModel->getIntervalY(minimum, maximum);
        setIntervalY(minimum, maximum);
    }
    if (repaint)
        redraw();
}

void ChartDrawer::onParamsChanged(bool repaint)
{
    if (auto* chartModel = qobject_cast<IChartModel*>(m_model.data())) {
        double step = 0;
        double start = 0;
        bool normalize = true;
        chartModel->getGradationX(step, start, normalize);
        setGradationX(step, start, normalize);
        chartModel->getGradationY(step, start, normalize);
        setGradationY(step, start, normalize);
    }
    if (repaint)
        redraw();
}

void ChartDrawer::onAxesChanged(bool repaint)
{
    if (auto* chartModel = qobject_cast<IChartModel*>(m_model.data())) {
        double xAxisY = 0;
        double yAxisX = 0;
        chartModel->getAxesPosition(xAxisY, yAxisX);
        setAxesPosition(xAxisY, yAxisX);
    }
    if (repaint)
        redraw();
}

void ChartDrawer::paint(QPainter* painter)
{
    // On the render thread, the GUI thread waiting: the writers of what is drawn stand still.
    // The key without a virtual call: QML's wrapper sets the object's vtable after the
    // constructor's hand-over.
    const korvel::ecs::PaintedInSync sync(static_cast<const QObject*>(this));
    const double w = width();
    const double h = height();
    const double spanX = m_maxX - m_minX;
    const double spanY = m_maxY - m_minY;
    painter->setFont(m_font);

    // An axis at a CUSTOM value needs a usable interval; without one it sits in the centre.
    double xAxisY = (h - 1) * 0.5;
    switch (m_axisX->position()) {
    case ChartAxis::MINIMUM: xAxisY = h - 1 - m_axisX->width() / 2; break;
    case ChartAxis::MAXIMUM: xAxisY = m_axisX->width() / 2; break;
    case ChartAxis::CUSTOM:
        if (spanY > 0)
            xAxisY = (h - 1) - h * (m_xAxisY - m_minY) / spanY;
        break;
    default: break;
    }
    double yAxisX = (w - 1) * 0.5;
    switch (m_axisY->position()) {
    case ChartAxis::MINIMUM: yAxisX = m_axisY->width() / 2; break;
    case ChartAxis::MAXIMUM: yAxisX = w - m_axisY->width() / 2; break;
    case ChartAxis::CUSTOM:
        if (spanX > 0)
            yAxisX = w * (m_yAxisX - m_minX) / spanX;
        break;
    default: break;
    }

    // A zero-width interval would divide by zero: nothing is mapped on such an axis.
    if (spanX > 0 && spanY > 0)
        paintSeries(painter, xAxisY, yAxisX);
    if (m_axisX->visible() && m_stepX > 0 && spanX > 0)
        paintGradationsX(painter, xAxisY);
    if (m_axisY->visible()) {
        if (m_stepY > 0 && spanY > 0)
            paintGradationsY(painter, yAxisX);
        painter->setPen(axisPen(m_axisY));
        painter->drawLine(QPointF(yAxisX, 0), QPointF(yAxisX, h - 1));
    }
    if (m_axisX->visible()) {
        painter->setPen(axisPen(m_axisX));
        painter->drawLine(QPointF(0, xAxisY), QPointF(w - 1, xAxisY));
    }
    // Its handlers (the page's script among them) run on the GUI thread, not inside the sync.
    if (QThread::currentThread() == thread())
        emit dataChanged();
    else
        korvel::ecs::postTo(this, [this] { emit dataChanged(); });
}

void ChartDrawer::paintSeries(QPainter* painter, double xAxisY, double yAxisX)
{
    const double w = width();
    const double h = height();
    const double spanX = m_maxX - m_minX;
    const double spanY = m_maxY - m_minY;
    auto px = [&](double x) { return w * (x - m_minX) / spanX; };
    auto py = [&](double y) { return (h - 1) - h * (y - m_minY) / spanY; };

    for (const auto& series : m_pointLists) {
        if (series.empty())
            continue;
        QPolygonF polygon;
        polygon.reserve(static_cast<int>(series.size()) + 2);
        // Each connected point's line from the point before it, in its colour: the lines of one
        // colour are drawn together, with square caps, which the raster engine draws as plain
        // quadrangles (round caps and joins go through its stroker, thousands of times a paint).
        // They are drawn over the fill, whose edge would hide a thin line.
        std::vector<std::pair<QColor, QVector<QLineF>>> lines;
        double prevX = 0;
        double prevY = 0;
        for (size_t i = 0; i < series.size(); ++i) {
            const ChartPoint& point = series[i];
            double x = px(point.x());
            double y = py(point.y());
            // A gap drops to the axis below the previous point.
            if (std::isnan(point.y())) {
                x = prevX;
                y = xAxisY;
            }
            if (point.connected()) {
                if (i > 0 && std::isnan(series[i - 1].y()))
                    polygon << QPointF(x, xAxisY);
                polygon << QPointF(x, y);
            }
            if (m_lineWidth > 0 && i > 0 && point.connected()) {
                const QColor colour = m_lineColor.isValid() ? m_lineColor : point.lineColor();
                if (lines.empty() || lines.back().first != colour)
                    lines.emplace_back(colour, QVector<QLineF>());
                lines.back().second.append(QLineF(prevX, prevY, x, y));
            }
            prevX = x;
            prevY = y;
        }

        const double fx = px(series.front().x());
        const double fy = py(series.front().y());
        const double lx = px(series.back().x());
        const double ly = py(series.back().y());
        switch (m_chartFillType) {
        case HORIZONTAL_AXIS: polygon << QPointF(lx, xAxisY) << QPointF(fx, xAxisY); break;
        case HORIZONTAL_DOWN: polygon << QPointF(lx, h) << QPointF(fx, h); break;
        case HORIZONTAL_UP: polygon << QPointF(lx, 0) << QPointF(fx, 0); break;
        case VERTICAL_AXIS: polygon << QPointF(yAxisX, ly) << QPointF(yAxisX, fy); break;
        case VERTICAL_DOWN: polygon << QPointF(w, ly) << QPointF(w, fy); break;
        case VERTICAL_UP: polygon << QPointF(0, ly) << QPointF(0, fy); break;
        default: break;
        }
        painter->setPen(m_chartFillColor);
        painter->setBrush(QBrush(m_chartFillColor));
        painter->drawPolygon(polygon, Qt::OddEvenFill);

        if (m_pointType == DASH)
            painter->drawLine(QPointF(fx, fy), QPointF(fx, fy + 2 * m_pointSize));
        else
            painter->drawPoint(QPointF(fx, fy));

        for (const auto& [colour, segments] : lines) {
            painter->setPen(QPen(QBrush(colour), m_lineWidth, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
            painter->drawLines(segments);
        }
    }
    painter->setBrush(Qt::NoBrush);
}

void ChartDrawer::paintGradationsX(QPainter* painter, double xAxisY)
{
    const double w = width();
    const double h = height();
    const double span = m_maxX - m_minX;
    const double gradation = std::max(1, m_grid->gradationVer());
    double stepped = 0;
    const double offset = m_normalizeX ? gridStart(m_minX, m_startX, m_stepX, stepped) : m_startX - m_minX;
    double first = 0;
    double end = 0;
    if (!tickRange(offset, m_stepX, span, first, end))
        return;
    // Ticks left out at the far left still count for the grid's phase.
    int counter = static_cast<int>(std::fmod(std::fmod(stepped, gradation) + std::fmod(first, gradation), gradation));

    const int width = m_axisX->width();
    const QPen tickPen = axisPen(m_axisX);
    const QPen labelPen(m_axisX->labelsColor());
    const QPen linePen = gridPen(m_grid);
    const bool gridLines =
        m_grid->visible() && (m_grid->gridType() == ChartGrid::VERTICAL || m_grid->gridType() == ChartGrid::FULL_GRID);

    // Where the last label drawn ends: a label that would run into it is left out (hourly labels
    // on a narrow diagram), its tick stays.
    double labelsEnd = -std::numeric_limits<double>::infinity();
    for (auto i = static_cast<long long>(first); i < static_cast<long long>(end); ++i) {
        const double x = w * (offset + i * m_stepX) / span;
        if (gridLines && counter == 0) {
            painter->setPen(linePen);
            painter->drawLine(QPointF(x, 0), QPointF(x, h - 1));
        }
        counter = (counter + 1) % static_cast<int>(gradation);
        painter->setPen(tickPen);
        painter->drawLine(QPointF(x, xAxisY - 1.5 * width), QPointF(x, xAxisY + 1.5 * width));
        if (i >= m_labelsX.size())
            continue;

        const QString& label = m_labelsX[static_cast<int>(i)];
        const QRect r = textRect(label);
        const int lw = r.width();
        const int lh = r.height();
        const bool upright = m_axisX->labelsPosition() == ChartAxis::VERT_GREATER_SIDE ||
                             m_axisX->labelsPosition() == ChartAxis::VERT_LOWER_SIDE;
        const double across = upright ? lh : lw;
        QPointF at(x - across / 2, xAxisY);
        switch (m_axisX->labelsPosition()) {
        case ChartAxis::HORIZ_GREATER_SIDE: at.ry() -= lh + 2 * width; break;
        case ChartAxis::HORIZ_LOWER_SIDE: at.ry() += 2 * width; break;
        case ChartAxis::VERT_GREATER_SIDE: at.ry() -= 2 * width; break;
        case ChartAxis::VERT_LOWER_SIDE: at.ry() += lw + 2 * width; break;
        default: at = QPointF(0, 0); break;
        }
        at = keepInside(at, lw, lh, upright, w, h);
        if (!label.isEmpty()) {
            if (at.x() < labelsEnd)
                continue;
            labelsEnd = at.x() + across + across / 4;
        }
        painter->save();
        painter->translate(at);
        if (upright)
            painter->rotate(-90);
        painter->fillRect(r, labelFace(m_axisX, fillColor()));
        painter->setPen(labelPen);
        painter->drawText(r, Qt::AlignCenter, label);
        painter->restore();
    }
}

void ChartDrawer::paintGradationsY(QPainter* painter, double yAxisX)
{
    const double w = width();
    const double h = height();
    const double span = m_maxY - m_minY;
    const double gradation = std::max(1, m_grid->gradationHor());
    double stepped = 0;
    const double offset = m_normalizeY ? gridStart(m_minY, m_startY, m_stepY, stepped) : m_startY - m_minY;
    double first = 0;
    double end = 0;
    if (!tickRange(offset, m_stepY, span, first, end))
        return;
    int counter = static_cast<int>(std::fmod(stepped, gradation));

    const int width = m_axisY->width();
    const int labelOffset = m_axisY->labelOffset();
    const QPen tickPen = axisPen(m_axisY);
    const QPen labelPen(m_axisY->labelsColor());
    const QPen linePen = gridPen(m_grid);
    const bool gridLines = m_grid->visible() &&
                           (m_grid->gridType() == ChartGrid::HORIZONTAL || m_grid->gridType() == ChartGrid::FULL_GRID);

    // From the top down; the labels from the last backwards, so few labels sit at the top.
    int label = m_labelsY.size() - 1;
    for (auto i = static_cast<long long>(end) - 1; i >= static_cast<long long>(first); --i) {
        const double y = (h - 1) - h * (offset + i * m_stepY) / span;
        if (gridLines && counter == 0) {
            painter->setPen(linePen);
            painter->drawLine(QPointF(0, y), QPointF(w - 1, y));
        }
        counter = (counter + 1) % static_cast<int>(gradation);
        painter->setPen(tickPen);
        painter->drawLine(QPointF(yAxisX - 1.5 * width, y), QPointF(yAxisX + 1.5 * width, y));
        if (label < 0)
            continue;

        const QString& text = m_labelsY[label--];
        const QRect r = textRect(text);
        const int lw = r.width();
        const int lh = r.height();
        const bool upright = m_axisY->labelsPosition() == ChartAxis::VERT_GREATER_SIDE ||
                             m_axisY->labelsPosition() == ChartAxis::VERT_LOWER_SIDE;
        QPointF at;
        switch (m_axisY->labelsPosition()) {
        case ChartAxis::HORIZ_GREATER_SIDE: at = QPointF(yAxisX + 2 * width, y + labelOffset - lh); break;
        case ChartAxis::HORIZ_LOWER_SIDE: at = QPointF(yAxisX - (lw + 2 * width), y - (lh + labelOffset)); break;
        case ChartAxis::VERT_GREATER_SIDE: at = QPointF(yAxisX + 2 * width, y + lw + labelOffset); break;
        case ChartAxis::VERT_LOWER_SIDE: at = QPointF(yAxisX - (lh + 2 * width), y + lw - labelOffset); break;
        default: break;
        }
        painter->save();
        painter->translate(keepInside(at, lw, lh, upright, w, h));
        if (upright)
            painter->rotate(-90);
        // On their face, as the X labels: a label that lands on the filled curve keeps the contrast
        // its colours were chosen for.
        painter->fillRect(r, labelFace(m_axisY, fillColor()));
        painter->setPen(labelPen);
        painter->drawText(r, Qt::AlignCenter, text);
        painter->restore();
    }
}

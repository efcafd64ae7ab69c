/*
 * Paints a square compass rose and keeps the values the painting reads. The property setters go
 * through assign(), which drops unchanged values, stores new ones, signals, and where asked calls
 * updateData() to rebuild the north mark and request a repaint. geometryChanged() derives the
 * drawing square and the margin from the item's size; paint() works from those results, so a size
 * must be set before the rose can appear.
 */
#include "widgets/WindPaintedItem.h"

#include <QLineF>
#include <QPainter>
#include <QPainterPath>
#include <QQmlEngine>

#include <algorithm>
#include <cmath>

#include "core/utils/HandOver.h"
#include "core/utils/ImageFile.h"

namespace korvel::ecs::gui {

namespace {

// Stores `value` and tells when it differs; `repaint` then recreates the picture.
template<class T, class Signal>
void assign(WindPaintedItem* item, T& slot, const T& value, Signal changed, bool repaint)
{
    // qFuzzyCompare is relative: a stored 0.0 matches only zero, and even 1e-20 counts as a
    // change. NaN matches nothing, so setting it twice stores and signals twice.
    bool same;
    if constexpr (std::is_same_v<T, double>)
        same = qFuzzyCompare(slot, value);
    else
        same = slot == value;
    if (same)
        return;
    // Stored before the signal, so that handlers and bindings already read the new value.
    writeForPaint(item, slot, value);
    emit(item->*changed)();
    if (repaint)
        item->updateData();
}

}  // namespace

WindPaintedItem::WindPaintedItem(QQuickItem* parent) : QQuickPaintedItem(parent)
{
    // The item may be made while the window already renders.
    const WrittenForPaint written(this);
    setAcceptHoverEvents(true);
    setAcceptedMouseButtons(Qt::AllButtons);
}

void WindPaintedItem::registerQml()
{
    // Must run before an engine loads a page that imports WindPaintedItem 1.0.
    qmlRegisterType<WindPaintedItem>("WindPaintedItem", 1, 0, "WindPaintedItem");
}

void WindPaintedItem::setWindAngle(double angle)
{
    // No repaint here or for wind speed and availability: paint() reads none of the three.
    assign(this, m_windAngle, angle, &WindPaintedItem::windAngleChanged, false);
}

void WindPaintedItem::setNordAngle(double angle)
{
    assign(this, m_nordAngle, angle, &WindPaintedItem::nordAngleChanged, true);
}

void WindPaintedItem::setWindSpeed(double speed)
{
    assign(this, m_windSpeed, speed, &WindPaintedItem::windSpeedChanged, false);
}

void WindPaintedItem::setWindAvailable(bool available)
{
    assign(this, m_windAvailable, available, &WindPaintedItem::windAvailableChanged, false);
}

void WindPaintedItem::setCircleBorderColor(const QColor& color)
{
    assign(this, m_circleBorderColor, color, &WindPaintedItem::circleBorderColorChanged, true);
}

void WindPaintedItem::setCircleInnerColor(const QColor& color)
{
    assign(this, m_circleInnerColor, color, &WindPaintedItem::circleInnerColorChanged, true);
}

void WindPaintedItem::setCircleWholeWidth(double width)
{
    assign(this, m_circleWholeWidth, width, &WindPaintedItem::circleWholeWidthChanged, true);
}

void WindPaintedItem::setCircleBorderWidth(double width)
{
    assign(this, m_circleBorderWidth, width, &WindPaintedItem::circleBorderWidthChanged, true);
}

void WindPaintedItem::setVesselSize(double size)
{
    assign(this, m_vesselSize, size, &WindPaintedItem::vesselSizeChanged, true);
}

void WindPaintedItem::setVesselWidth(double width)
{
    assign(this, m_vesselWidth, width, &WindPaintedItem::vesselWidthChanged, true);
}

void WindPaintedItem::setVesselBorderColor(const QColor& color)
{
    assign(this, m_vesselBorderColor, color, &WindPaintedItem::vesselBorderColorChanged, true);
}

void WindPaintedItem::setVesselBackgroundColor(const QColor& color)
{
    assign(this, m_vesselBackgroundColor, color, &WindPaintedItem::vesselBackgroundColorChanged, true);
}

void WindPaintedItem::setWindSectorColor(const QColor& color)
{
    assign(this, m_windSectorColor, color, &WindPaintedItem::windSectorColorChanged, true);
}

void WindPaintedItem::setVesselBorderWidth(double width)
{
    assign(this, m_vesselBorderWidth, width, &WindPaintedItem::vesselBorderWidthChanged, true);
}

void WindPaintedItem::setSectorArc(double arc)
{
    assign(this, m_sectorArc, arc, &WindPaintedItem::sectorArcChanged, true);
}

void WindPaintedItem::updateData()
{
    makeNorthMark();
    requestRepaint();
}

void WindPaintedItem::geometryChanged(const QRectF& newGeometry, const QRectF& oldGeometry)
{
    QQuickPaintedItem::geometryChanged(newGeometry, oldGeometry);
    const WrittenForPaint written(this);
    // An item 200 wide and 300 high gives side 200, margin 40 and paint rectangle (40, 40, 120,
    // 120), placed at the top left. makeNorthMark() comes last because it sizes the mark from the
    // margin, and it takes its own guard while this one is held.
    m_side = std::min(height(), width());
    m_rect = QRectF(0, 0, m_side, m_side);
    m_margin = 0.2 * m_side;
    m_paintRect = QRectF(m_margin, m_margin, m_side - 2 * m_margin, m_side - 2 * m_margin);
    makeNorthMark();
}

void WindPaintedItem::makeNorthMark()
{
    // A margin of 40 gives 24 pixels. The cast drops the fraction, so a margin under about 1.67
    // gives 0 and an empty mark.
    const int size = static_cast<int>(0.6 * m_margin);
    const QPixmap mark = QPixmap::fromImage(builtInImage(QString::fromLatin1(kNorthMark)));
    const WrittenForPaint written(this);
    m_northMark =
        mark.isNull() || size <= 0 ? QPixmap() : mark.scaled(size, size, Qt::KeepAspectRatio, Qt::FastTransformation);
}

void WindPaintedItem::paint(QPainter* painter)
{
    // On the render thread, the GUI thread waiting: the item's writers stand still.
    const PaintedInSync sync(this);
    const double px = m_paintRect.x();
    const double py = m_paintRect.y();
    const double pw = m_paintRect.width();
    const double ph = m_paintRect.height();

    const QPen ringPen(m_circleInnerColor, m_circleWholeWidth);
    const QPen borderPen(m_circleBorderColor, m_circleBorderWidth);
    const QPen middlePen(m_circleBorderColor, 0.8);
    const QPen hullPen(m_vesselBorderColor, m_vesselBorderWidth);
    const QBrush hullBrush(m_vesselBackgroundColor, Qt::SolidPattern);
    painter->setRenderHint(QPainter::Antialiasing, true);

    const double ring = ringPen.widthF();
    const double border = borderPen.widthF();
    // Here m is the inset from the paint rectangle. A pen strokes half its width on each side of
    // the outline, so the default ring of 8 sits at inset 4, its edge lines of 1.5 at 0.75 and
    // 8.75, and the middle line at 4.75.
    const auto ellipse = [&](double m) {
        painter->drawEllipse(QRectF(px + m + 0.5, py + m + 0.5, pw - 2 * m - 0.5, ph - 2 * m - 0.5));
    };
    painter->setBrush(Qt::NoBrush);
    painter->setPen(ringPen);
    ellipse(ring / 2);
    painter->setPen(borderPen);
    ellipse(border / 2);
    ellipse(ring + border / 2);
    painter->setPen(middlePen);
    ellipse(border / 2 + ring / 2);

    // The hull: with the default sizes the rectangle runs up and left from (x, y), so the
    // pointed end, the bow, is up.
    const double c = (pw - ring) * m_vesselSize;
    const double d = pw - 2 * c - 0.5;
    const double hh = ph - 2 * c - 0.5;
    const double x = px + c + 0.5 + (1 - m_vesselWidth) * d;
    const double w = (2 * m_vesselWidth - 1) * d;
    const double y = py + c + 0.5;
    const double h = hh;
    const double b = y + h;
    // Vessel size and width cancel out in cx, as does the size in b - h / 2, so the cross stays
    // centred whatever the hull's shape.
    const double cx = x + w / 2;
    QPainterPath hull;
    hull.moveTo(x, b - h / 2.5);
    hull.lineTo(x, y);
    hull.lineTo(x + w, y);
    hull.lineTo(x + w, b - h / 2.5);
    hull.cubicTo(x + w, b - h / 2.7, x + w, b + 5, cx, b);
    hull.cubicTo(x, b + 5, x, b - h / 2.7, x, b - h / 2.5);
    // Further strokes of the same path: a bar amidships and the centre line from there to the bow.
    hull.moveTo(x, b - h / 2);
    hull.lineTo(x + w, b - h / 2);
    hull.moveTo(cx, b);
    hull.lineTo(cx, b - h / 2);
    painter->setPen(hullPen);
    painter->setBrush(hullBrush);
    painter->drawPath(hull);

    // Without a heading there is no north to show (NaN is drawn: it is not the placeholder).
    if (m_nordAngle == 361.0)
        return;
    QLineF line(QPointF(cx, b - h / 2), QPointF(cx, py));
    // QLineF counts counter-clockwise from three o'clock, the north angle clockwise from the top:
    // 0 becomes 90 (up), 90 becomes 0 (right).
    const double up = 90 - m_nordAngle;
    line.setAngle(up);
    // Taken before the loop, which moves the end point for the other three arms.
    const QPointF tip = line.p2();
    painter->save();
    painter->setPen(borderPen);
    painter->setRenderHint(QPainter::Antialiasing, true);
    painter->drawLine(line);
    for (double turn : {180.0, 90.0, -90.0}) {
        line.setAngle(up + turn);
        painter->drawLine(line);
    }
    painter->setRenderHint(QPainter::SmoothPixmapTransform, true);
    // The origin goes to the tip, turns, then shifts so that the mark's bottom centre rests on the
    // tip: a 24 by 24 mark covers (-12, -24) to (12, 0) in the turned frame.
    painter->translate(tip);
    painter->rotate(m_nordAngle);
    painter->translate(-m_northMark.width() * 0.5, -m_northMark.height());
    painter->drawPixmap(0, 0, m_northMark);
    painter->restore();
}

}  // namespace korvel::ecs::gui

#include "safety/GroundCheckWidgetPainter.h"

#include <QPainter>

namespace korvel::ecs::gui {

void GroundCheckWidgetPainter::paint(QPainter* painter)
{
    const double r = std::min(width() / 2.0, height());
    if (r <= 0)
        return;
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(QPen(m_color, 2));
    const QRectF box(width() / 2.0 - r, height() - r, 2 * r, 2 * r);
    // Qt counts angles from three o'clock, anticlockwise, in 1/16 degree.
    painter->drawPie(box, int((90 - m_sectorAngle / 2) * 16), int(m_sectorAngle * 16));
}

void GroundCheckWidgetPainter::setSectorAngle(double degrees)
{
    degrees = qBound(0.0, degrees, 360.0);
    if (qFuzzyCompare(degrees, m_sectorAngle))
        return;
    m_sectorAngle = degrees;
    emit sectorAngleChanged();
    update();
}

void GroundCheckWidgetPainter::setColor(const QColor& color)
{
    if (color == m_color)
        return;
    m_color = color;
    emit colorChanged();
    update();
}

}  // namespace korvel::ecs::gui

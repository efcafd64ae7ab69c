#include "widgets/WindPaintedItem.h"

#include <QPainter>
#include <QQmlEngine>

namespace korvel::ecs::gui {

void WindPaintedItem::registerQml()
{
    qmlRegisterType<WindPaintedItem>("WindPaintedItem", 1, 0, "WindPaintedItem");
}

void WindPaintedItem::paint(QPainter* painter)
{
    const double r = std::min(width(), height()) / 2.0;
    if (r <= 0)
        return;
    painter->setRenderHint(QPainter::Antialiasing);
    painter->translate(width() / 2.0, height() / 2.0);
    painter->rotate(m_angle);
    painter->setPen(QPen(m_color, 2));
    // The arrow points where the wind blows to, from the direction it comes from.
    painter->drawLine(QPointF(0, -r * 0.9), QPointF(0, r * 0.9));
    painter->drawLine(QPointF(0, r * 0.9), QPointF(-r * 0.25, r * 0.55));
    painter->drawLine(QPointF(0, r * 0.9), QPointF(r * 0.25, r * 0.55));
}

void WindPaintedItem::setAngle(double angle)
{
    if (qFuzzyCompare(angle, m_angle))
        return;
    m_angle = angle;
    emit angleChanged();
    update();
}

void WindPaintedItem::setColor(const QColor& color)
{
    if (color == m_color)
        return;
    m_color = color;
    emit colorChanged();
    update();
}

}  // namespace korvel::ecs::gui

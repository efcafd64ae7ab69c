#pragma once
#include <QColor>
#include <QQuickPaintedItem>

namespace korvel::ecs::gui {

// The checked sector ahead of own ship in the grounding-check widget.
class GroundCheckWidgetPainter : public QQuickPaintedItem
{
    Q_OBJECT
    Q_PROPERTY(double sectorAngle READ sectorAngle WRITE setSectorAngle NOTIFY sectorAngleChanged)
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY colorChanged)
public:
    explicit GroundCheckWidgetPainter(QQuickItem* parent = nullptr) : QQuickPaintedItem(parent) {}
    void paint(QPainter* painter) override;

    double sectorAngle() const { return m_sectorAngle; }
    void setSectorAngle(double degrees);
    QColor color() const { return m_color; }
    void setColor(const QColor& color);

signals:
    void sectorAngleChanged();
    void colorChanged();

private:
    double m_sectorAngle = 30;
    QColor m_color = Qt::green;
};

}  // namespace korvel::ecs::gui

#pragma once
#include <QQuickPaintedItem>

namespace korvel::ecs::gui {

// The wind arrow of the wind widget.
class WindPaintedItem : public QQuickPaintedItem
{
    Q_OBJECT
    Q_PROPERTY(double angle READ angle WRITE setAngle NOTIFY angleChanged)
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY colorChanged)
public:
    explicit WindPaintedItem(QQuickItem* parent = nullptr) : QQuickPaintedItem(parent) {}
    static void registerQml();

    void paint(QPainter* painter) override;

    double angle() const { return m_angle; }
    void setAngle(double angle);
    QColor color() const { return m_color; }
    void setColor(const QColor& color);

signals:
    void angleChanged();
    void colorChanged();

private:
    double m_angle = 0;
    QColor m_color = Qt::white;
};

}  // namespace korvel::ecs::gui

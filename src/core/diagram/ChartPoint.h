#pragma once
#include <QColor>

// One point of a diagram series. A NaN y marks a gap; `connected` joins the point to the one
// before it. The point colour is carried for providers but not drawn.
class ChartPoint
{
public:
    ChartPoint() = default;
    ChartPoint(double x, double y, bool connected, const QColor& pointColor, const QColor& lineColor)
        : m_x(x), m_y(y), m_connected(connected), m_pointColor(pointColor), m_lineColor(lineColor)
    {
    }

    double x() const { return m_x; }
    double y() const { return m_y; }
    bool connected() const { return m_connected; }
    QColor pointColor() const { return m_pointColor; }
    QColor lineColor() const { return m_lineColor; }

private:
    double m_x = 0;
    double m_y = 0;
    bool m_connected = false;
    QColor m_pointColor;
    QColor m_lineColor;
};

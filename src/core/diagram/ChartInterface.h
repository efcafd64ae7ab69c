#pragma once
#include <vector>

#include <QStringList>

#include "core/diagram/ChartPoint.h"

// The data a diagram draws. A provider that pushes data calls the setters, then redraw().
class ChartInterface
{
public:
    virtual ~ChartInterface() = default;

    virtual void redraw() {}

    void setIntervalX(double minimum, double maximum);
    void setIntervalY(double minimum, double maximum);
    void setGradationX(double step, double start, bool normalize);
    void setGradationY(double step, double start, bool normalize);
    void setAxesPosition(double xAxisY, double yAxisX);
    void setLabelsX(const QStringList& labels);
    void setLabelsY(const QStringList& labels);
    void setPointList(const std::vector<std::vector<ChartPoint>>& pointLists);

protected:
    // The object a painter of this data names when it reads it; the setters write for it.
    virtual const void* paintKey() const { return this; }

    double m_minX = 0;
    double m_maxX = 0;
    double m_minY = 0;
    double m_maxY = 0;
    double m_stepX = 0;
    double m_startX = 0;
    bool m_normalizeX = true;
    double m_stepY = 0;
    double m_startY = 0;
    bool m_normalizeY = true;
    double m_xAxisY = 0;  // Y value where the X axis sits when its position is CUSTOM
    double m_yAxisX = 0;  // X value where the Y axis sits when its position is CUSTOM
    std::vector<std::vector<ChartPoint>> m_pointLists;
    QStringList m_labelsX;
    QStringList m_labelsY;
};

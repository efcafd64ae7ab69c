/*
 * Stores the data a diagram draws, one related group per setter. Each setter keeps a
 * WrittenForPaint on paintKey() alive while it assigns, and a derived class can override that key.
 * Values are stored as given, without comparison with the old ones, and no setter calls redraw().
 */
#include "core/diagram/ChartInterface.h"

#include "core/utils/HandOver.h"

void ChartInterface::setIntervalX(double minimum, double maximum)
{
    // Needs a name: an unnamed temporary would be destroyed at its own semicolon, before the two
    // assignments.
    const korvel::ecs::WrittenForPaint written(paintKey());
    m_minX = minimum;
    m_maxX = maximum;
}

void ChartInterface::setIntervalY(double minimum, double maximum)
{
    const korvel::ecs::WrittenForPaint written(paintKey());
    m_minY = minimum;
    m_maxY = maximum;
}

void ChartInterface::setGradationX(double step, double start, bool normalize)
{
    const korvel::ecs::WrittenForPaint written(paintKey());
    m_stepX = step;
    m_startX = start;
    m_normalizeX = normalize;
}

void ChartInterface::setGradationY(double step, double start, bool normalize)
{
    const korvel::ecs::WrittenForPaint written(paintKey());
    m_stepY = step;
    m_startY = start;
    m_normalizeY = normalize;
}

void ChartInterface::setAxesPosition(double xAxisY, double yAxisX)
{
    const korvel::ecs::WrittenForPaint written(paintKey());
    m_xAxisY = xAxisY;
    m_yAxisX = yAxisX;
}

void ChartInterface::setLabelsX(const QStringList& labels)
{
    const korvel::ecs::WrittenForPaint written(paintKey());
    m_labelsX = labels;
}

void ChartInterface::setLabelsY(const QStringList& labels)
{
    const korvel::ecs::WrittenForPaint written(paintKey());
    m_labelsY = labels;
}

void ChartInterface::setPointList(const std::vector<std::vector<ChartPoint>>& pointLists)
{
    // Also covers the deep copy of the series below.
    const korvel::ecs::WrittenForPaint written(paintKey());
    m_pointLists = pointLists;
}

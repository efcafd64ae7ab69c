#include "core/diagram/ChartInterface.h"

void ChartInterface::setIntervalX(double minimum, double maximum)
{
    m_minX = minimum;
    m_maxX = maximum;
}

void ChartInterface::setIntervalY(double minimum, double maximum)
{
    m_minY = minimum;
    m_maxY = maximum;
}

void ChartInterface::setGradationX(double step, double start, bool normalize)
{
    m_stepX = step;
    m_startX = start;
    m_normalizeX = normalize;
}

void ChartInterface::setGradationY(double step, double start, bool normalize)
{
    m_stepY = step;
    m_startY = start;
    m_normalizeY = normalize;
}

void ChartInterface::setAxesPosition(double xAxisY, double yAxisX)
{
    m_xAxisY = xAxisY;
    m_yAxisX = yAxisX;
}

void ChartInterface::setLabelsX(const QStringList& labels)
{
    m_labelsX = labels;
}

void ChartInterface::setLabelsY(const QStringList& labels)
{
    m_labelsY = labels;
}

void ChartInterface::setPointList(const std::vector<std::vector<ChartPoint>>& pointLists)
{
    m_pointLists = pointLists;
}

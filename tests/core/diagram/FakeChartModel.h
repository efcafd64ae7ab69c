/*
 * Answers each chart query with a constant or with a public field that a test may overwrite.
 * Changing a field emits nothing, so a test that wants a redraw has to signal it itself.
 */
#pragma once
// A diagram model with fixed answers, for the diagram tests.
#include <QColor>
#include <QMetaMethod>

#include "core/diagram/IChartModel.h"

// Green point, blue line.
inline ChartPoint chartPoint(double x, double y, bool connected = true)
{
    return ChartPoint(x, y, connected, Qt::green, Qt::blue);
}

class FakeModel : public IChartModel
{
public:
    std::vector<std::vector<ChartPoint>> getPointsLists() const override { return points; }
    QStringList getLabelsX() const override { return labelsX; }
    QStringList getLabelsY() const override { return labelsY; }
    void getIntervalX(double& minimum, double& maximum) override
    {
        // The numeric answers run from 1 to 10 across these getters without a repeat, so swapped
        // outputs or mixed-up axes show in a comparison.
        minimum = 1;
        maximum = 2;
    }
    void getIntervalY(double& minimum, double& maximum) override
    {
        minimum = 3;
        maximum = 4;
    }
    void getGradationX(double& step, double& start, bool& normalize) override
    {
        step = 5;
        start = 6;
        normalize = false;
    }
    void getGradationY(double& step, double& start, bool& normalize) override
    {
        step = 7;
        start = 8;
        normalize = true;
    }
    void getAxesPosition(double& xAxisY, double& yAxisX) override
    {
        xAxisY = 9;
        yAxisX = 10;
    }

    // True while some item listens to the model.
    bool followed() const { return isSignalConnected(QMetaMethod::fromSignal(&IChartModel::dataChanged)); }

    // One line of two points; the label lists below differ in length, one against two, so that X
    // and Y can't be confused.
    std::vector<std::vector<ChartPoint>> points{{chartPoint(1, 1), chartPoint(2, 2)}};
    QStringList labelsX{"a"};
    QStringList labelsY{"b", "c"};
};

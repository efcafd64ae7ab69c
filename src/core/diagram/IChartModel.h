#pragma once
#include <vector>

#include <QObject>
#include <QStringList>

#include "core/diagram/ChartPoint.h"

// The data source a ChartDrawer pulls from. Each signal says which part changed; `redraw`
// true asks the item to repaint. Emit from the GUI thread (or connect queued).
class IChartModel : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    ~IChartModel() override = default;

    // By value: the item moves the series in rather than copying them.
    virtual std::vector<std::vector<ChartPoint>> getPointsLists() const = 0;
    virtual QStringList getLabelsX() const = 0;
    virtual QStringList getLabelsY() const = 0;
    virtual void getIntervalX(double& minimum, double& maximum) = 0;
    virtual void getIntervalY(double& minimum, double& maximum) = 0;
    virtual void getGradationX(double& step, double& start, bool& normalize) = 0;
    virtual void getGradationY(double& step, double& start, bool& normalize) = 0;
    virtual void getAxesPosition(double& xAxisY, double& yAxisX) = 0;

signals:
    void dataChanged(bool redraw);
    void intervalsChanged(bool redraw);
    void paramsChanged(bool redraw);
    void axesChanged(bool redraw);
};

/*
 * Times the drawing of a filled three-series line diagram into an off-screen image. The drawer
 * gets its axes, labels and points once, before the timed loop, so an iteration covers only
 * clearing the image and painting.
 */
#include <benchmark/benchmark.h>

#include <cmath>

#include <QImage>
#include <QPainter>

#include "core/diagram/ChartDrawer.h"

namespace {

// An hour of one-second depth samples in three series, as the echo-sounder diagram holds.
void BM_DiagramPaint(benchmark::State& state)
{
    ChartDrawer drawer;
    drawer.setSize(QSizeF(800, 300));
    drawer.setFillColor(Qt::white);
    drawer.setChartFillType(ChartDrawer::HORIZONTAL_DOWN);
    drawer.setChartFillColor(QColor(0, 0, 255, 80));
    drawer.setLineWidth(2);
    drawer.axisX()->setPosition(ChartAxis::MAXIMUM);
    drawer.axisY()->setPosition(ChartAxis::MINIMUM);
    drawer.grid()->setVisible(true);
    drawer.grid()->setGradationVer(2);
    drawer.setIntervalX(0, 3600);
    drawer.setIntervalY(-50, 0);
    drawer.setGradationX(300, 0, true);
    drawer.setGradationY(5, 0, true);
    QStringList labels;
    // Thirteen labels, 0 to 60: the X interval of 3600 in steps of 300 has 12 steps and so 13
    // marks.
    for (int i = 0; i <= 12; ++i)
        labels << QString::number(i * 5);
    drawer.setLabelsX(labels);
    drawer.setLabelsY(labels);
    std::vector<std::vector<ChartPoint>> series(3);
    for (int s = 0; s < 3; ++s)
        for (int i = 0; i < 3600; ++i) {
            // The series swing by 5 around -20, -30 and -40, staying within the Y interval of -50
            // to 0.
            const double depth = -20 - 10 * s + 5 * std::sin(i / 100.0 + s);
            // Every 600th sample is NAN, first at i = 599, six in each series.
            series[s].emplace_back(i, i % 600 == 599 ? NAN : depth, true, Qt::black, Qt::darkBlue);
        }
    drawer.setPointList(series);

    QImage image(800, 300, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        image.fill(Qt::white);
        QPainter painter(&image);
        drawer.paint(&painter);
    }
    state.SetItemsProcessed(state.iterations() * 3 * 3600);
}
BENCHMARK(BM_DiagramPaint)->Unit(benchmark::kMillisecond);

}  // namespace

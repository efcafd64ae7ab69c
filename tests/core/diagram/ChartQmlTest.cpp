/*
 * Loads a small QML document through a real engine and checks from C++ that the values it assigns
 * reach the chart item, its axes and its grid. The document finds its types through the Charts
 * import and its model through a context property, so both are set up before the component is
 * created. Its completion handler attaches the model, and leaving the inner scope runs the handler
 * that detaches it.
 */
#include <gtest/gtest.h>

#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>

#include "FakeChartModel.h"
#include "common/TestSupport.h"
#include "core/diagram/ChartDrawer.h"

ECS_STARTS_THREADS;

namespace {

// What the diagram documents do: grouped style properties, enums by name, the model
// handed over through setModel and taken back when the item goes.
const char* kDocument = R"(
import QtQuick 2.15
import Charts 1.0

Item {
    width: 200
    height: 100
    ChartDrawer {
        id: chart
        objectName: "chart"
        anchors.fill: parent
        fillColor: "white"
        chartFillType: ChartDrawer.HORIZONTAL_AXIS
        chartFillColor: "#80ff0000"
        pointType: ChartDrawer.DASH
        pointSize: 2
        lineWidth: 2
        font.pixelSize: 11
        axisX.visible: true
        axisX.name: "time"
        axisX.position: ChartAxis.MINIMUM
        axisX.labelsGradation: 1
        axisX.labelsPosition: ChartAxis.HORIZ_LOWER_SIDE
        axisY.visible: true
        axisY.position: ChartAxis.CUSTOM
        axisY.labelsGradation: 2
        axisY.labelsPosition: ChartAxis.VERT_LOWER_SIDE
        axisY.labelOffset: 4
        grid.visible: true
        grid.gradationVer: 2
        grid.gridType: ChartGrid.VERTICAL
        grid.lineType: ChartGrid.DASHED
        Component.onCompleted: setModel(chartModel)
        Component.onDestruction: setModel(null)
    }
}
)";

TEST(DiagramQml, ChartsModuleDocumentLoadsWithoutWarnings)
{
    // Module name and version must match the document's import, and the axis and grid types are
    // registered too because it reads enums such as ChartAxis.MINIMUM from them.
    qmlRegisterType<ChartDrawer>("Charts", 1, 0, "ChartDrawer");
    qmlRegisterType<ChartAxis>("Charts", 1, 0, "ChartAxis");
    qmlRegisterType<ChartGrid>("Charts", 1, 0, "ChartGrid");
    testsupport::takeQtWarnings();

    // Declared outside the block so that it outlives the engine and the chart, which both hold its
    // address.
    FakeModel model;
    {
        QQmlEngine engine;
        engine.rootContext()->setContextProperty("chartModel", &model);
        QQmlComponent component(&engine);
        component.setData(kDocument, QUrl("qrc:/test/Diagram.qml"));
        // Declared after the engine, so destroyed before it: the destruction handler still has an
        // engine to run in.
        std::unique_ptr<QObject> root(component.create());
        ASSERT_TRUE(root) << component.errorString().toStdString();
        auto* chart = root->findChild<ChartDrawer*>("chart");
        ASSERT_TRUE(chart);
        EXPECT_EQ(chart->chartFillType(), ChartDrawer::HORIZONTAL_AXIS);
        EXPECT_EQ(chart->pointType(), ChartDrawer::DASH);
        EXPECT_EQ(chart->axisX()->position(), ChartAxis::MINIMUM);
        EXPECT_EQ(chart->axisX()->name(), "time");
        EXPECT_EQ(chart->axisY()->labelsPosition(), ChartAxis::VERT_LOWER_SIDE);
        EXPECT_EQ(chart->axisY()->labelOffset(), 4);
        EXPECT_EQ(chart->grid()->gridType(), ChartGrid::VERTICAL);
        EXPECT_EQ(chart->grid()->lineType(), ChartGrid::DASHED);
        EXPECT_EQ(chart->font().pixelSize(), 11);
        EXPECT_EQ(chart->model(), &model);
        EXPECT_TRUE(model.followed());
    }
    // Taken after the block closes, so that warnings raised during teardown count too.
    EXPECT_TRUE(testsupport::takeQtWarnings().isEmpty());
}

}  // namespace

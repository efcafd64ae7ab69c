#pragma once
#include <QColor>
#include <QFont>
#include <QPointer>
#include <QQuickPaintedItem>
#include <QRect>

#include "core/diagram/ChartAxis.h"
#include "core/diagram/ChartGrid.h"
#include "core/diagram/ChartInterface.h"

class IChartModel;

// A filled line diagram with two axes, a grid, ticks and labels. Data arrives either from an
// IChartModel set with setModel (pulled on its signals) or pushed through ChartInterface.
class ChartDrawer : public QQuickPaintedItem, public ChartInterface
{
    Q_OBJECT
    Q_CLASSINFO("QML.Element", "auto")
    Q_PROPERTY(ChartAxis* axisX READ axisX CONSTANT)
    Q_PROPERTY(ChartAxis* axisY READ axisY CONSTANT)
    Q_PROPERTY(ChartGrid* grid READ grid CONSTANT)
    Q_PROPERTY(FillType chartFillType READ chartFillType WRITE setChartFillType NOTIFY chartFillTypeChanged)
    Q_PROPERTY(QColor chartFillColor READ chartFillColor WRITE setChartFillColor NOTIFY chartFillColorChanged)
    Q_PROPERTY(PointType pointType READ pointType WRITE setPointType NOTIFY pointTypeChanged)
    Q_PROPERTY(int pointSize READ pointSize WRITE setPointSize NOTIFY pointSizeChanged)
    Q_PROPERTY(int lineWidth READ lineWidth WRITE setLineWidth NOTIFY lineWidthChanged)
    Q_PROPERTY(QColor lineColor READ lineColor WRITE setLineColor NOTIFY lineColorChanged)
    Q_PROPERTY(QFont font READ font WRITE setFont NOTIFY fontChanged)
    Q_PROPERTY(QObject* model READ model WRITE setModel NOTIFY modelChanged)

public:
    enum FillType {
        NONE = 0,
        HORIZONTAL_AXIS = 1,
        HORIZONTAL_DOWN = 2,
        HORIZONTAL_UP = 3,
        VERTICAL_AXIS = 4,
        VERTICAL_DOWN = 5,
        VERTICAL_UP = 6
    };
    Q_ENUM(FillType)
    enum PointType { POINT = 0, DASH = 1 };
    Q_ENUM(PointType)

    explicit ChartDrawer(QQuickItem* parent = nullptr);

    void paint(QPainter* painter) override;
    // Schedules a repaint of the whole item.
    void redraw() override;

    ChartAxis* axisX() const { return m_axisX; }
    ChartAxis* axisY() const { return m_axisY; }
    ChartGrid* grid() const { return m_grid; }
    FillType chartFillType() const { return m_chartFillType; }
    QColor chartFillColor() const { return m_chartFillColor; }
    PointType pointType() const { return m_pointType; }
    int pointSize() const { return m_pointSize; }
    int lineWidth() const { return m_lineWidth; }
    // Every line of the series in this colour, whatever colour its points carry (a palette's);
    // invalid: in the points' own colours.
    QColor lineColor() const { return m_lineColor; }
    QFont font() const { return m_font; }
    QObject* model() const { return m_model; }

    void setChartFillType(FillType chartFillType);
    void setChartFillColor(const QColor& chartFillColor);
    void setPointType(PointType pointType);
    void setPointSize(int pointSize);
    void setLineWidth(int lineWidth);
    void setLineColor(const QColor& lineColor);
    void setFont(const QFont& font);

    // The text's tight bounding box in the item's font, at the origin, 3 px larger each way.
    QRect textRect(const QString& text) const;

    // Offset of the first tick from `minimum` when ticks are counted from `start` every
    // `step`; `counter` advances by the ticks stepped over. A step that is not positive, or
    // a value that is not finite, gives 0 and leaves the counter alone.
    static double calculateGridStartNormal(double minimum, double start, double step, int& counter);

public slots:
    void setModel(QObject* model);
    void onDataChanged(bool repaint);
    void onIntervalsChanged(bool repaint);
    void onParamsChanged(bool repaint);
    void onAxesChanged(bool repaint);

signals:
    void chartFillTypeChanged();
    void chartFillColorChanged();
    void pointTypeChanged();
    void pointSizeChanged();
    void lineWidthChanged();
    void lineColorChanged();
    void fontChanged();
    void modelChanged();
    // Emitted on the GUI thread after every paint.
    void dataChanged();

protected:
    const void* paintKey() const override { return static_cast<const QObject*>(this); }

private:
    void paintSeries(QPainter* painter, double xAxisY, double yAxisX);
    void paintGradationsX(QPainter* painter, double xAxisY);
    void paintGradationsY(QPainter* painter, double yAxisX);

    ChartAxis* m_axisX;
    ChartAxis* m_axisY;
    ChartGrid* m_grid;
    // The documents set fill type, point type and size and line width; these are fallbacks.
    FillType m_chartFillType = NONE;
    QColor m_chartFillColor;
    PointType m_pointType = POINT;
    int m_pointSize = 1;
    int m_lineWidth = 1;
    QColor m_lineColor;
    QFont m_font;
    // A model may die before the item; QPointer turns that into null.
    QPointer<QObject> m_model;
};

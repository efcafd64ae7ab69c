/*
 * Declares a Quick item whose QML properties describe a wind rose that it paints itself. Setters
 * and geometryChanged() write the fields, and paint() reads them on the render thread, so a new
 * write to a painted field needs the same guard as the existing ones. Repaint requests leave
 * through requestRepaint(), which a subclass can override to observe or hold them back.
 */
#pragma once
#include <QColor>
#include <QPixmap>
#include <QQuickPaintedItem>
#include <QRectF>

namespace korvel::ecs::gui {

// The wind rose: a ring, own ship's hull with the bow up and a north cross with its mark
// turned to the north angle. The page lays the wind arrow over it; the item only carries the
// arrow's angle and speed.
class WindPaintedItem : public QQuickPaintedItem
{
    Q_OBJECT
    Q_PROPERTY(double windAngle READ windAngle WRITE setWindAngle NOTIFY windAngleChanged)
    Q_PROPERTY(double nordAngle READ nordAngle WRITE setNordAngle NOTIFY nordAngleChanged)
    Q_PROPERTY(double windSpeed READ windSpeed WRITE setWindSpeed NOTIFY windSpeedChanged)
    Q_PROPERTY(QRectF paintRect READ paintRect CONSTANT)
    Q_PROPERTY(QRectF rect READ rect CONSTANT)
    Q_PROPERTY(bool windAvailable READ windAvailable WRITE setWindAvailable NOTIFY windAvailableChanged)
    Q_PROPERTY(
        QColor circleBorderColor READ circleBorderColor WRITE setCircleBorderColor NOTIFY circleBorderColorChanged)
    Q_PROPERTY(QColor circleInnerColor READ circleInnerColor WRITE setCircleInnerColor NOTIFY circleInnerColorChanged)
    Q_PROPERTY(double circleWholeWidth READ circleWholeWidth WRITE setCircleWholeWidth NOTIFY circleWholeWidthChanged)
    Q_PROPERTY(
        double circleBorderWidth READ circleBorderWidth WRITE setCircleBorderWidth NOTIFY circleBorderWidthChanged)
    Q_PROPERTY(double vesselSize READ vesselSize WRITE setVesselSize NOTIFY vesselSizeChanged)
    Q_PROPERTY(double vesselWidth READ vesselWidth WRITE setVesselWidth NOTIFY vesselWidthChanged)
    Q_PROPERTY(
        QColor vesselBorderColor READ vesselBorderColor WRITE setVesselBorderColor NOTIFY vesselBorderColorChanged)
    Q_PROPERTY(QColor vesselBackgroundColor READ vesselBackgroundColor WRITE setVesselBackgroundColor NOTIFY
                   vesselBackgroundColorChanged)
    Q_PROPERTY(QColor windSectorColor READ windSectorColor WRITE setWindSectorColor NOTIFY windSectorColorChanged)
    Q_PROPERTY(
        double vesselBorderWidth READ vesselBorderWidth WRITE setVesselBorderWidth NOTIFY vesselBorderWidthChanged)
    Q_PROPERTY(double sectorArc READ sectorArc WRITE setSectorArc NOTIFY sectorArcChanged)
public:
    // A Qt resource path, so the picture has to be built into the program's resources. It is
    // loaded anew at each rebuild of the mark.
    static constexpr const char* kNorthMark = ":/common/icons/Weather/nord.png";

    explicit WindPaintedItem(QQuickItem* parent = nullptr);
    static void registerQml();

    // Run by Qt Quick once a repaint was requested; other code calls updateData() instead.
    void paint(QPainter* painter) override;
    // Recreates the north mark and repaints.
    Q_INVOKABLE void updateData();

    double windAngle() const { return m_windAngle; }
    // Stores and signals only, like the setters of wind speed and availability; the other setters
    // also rebuild the mark and repaint.
    void setWindAngle(double angle);
    double nordAngle() const { return m_nordAngle; }
    // Degrees clockwise from the bow to north, kept without wrapping. 361.0 leaves out the cross
    // and its mark.
    void setNordAngle(double angle);
    double windSpeed() const { return m_windSpeed; }
    void setWindSpeed(double speed);
    // The square inside the margin, in item coordinates, which the ring fills; rect() includes the
    // margin.
    QRectF paintRect() const { return m_paintRect; }
    QRectF rect() const { return m_rect; }
    bool windAvailable() const { return m_windAvailable; }
    void setWindAvailable(bool available);
    QColor circleBorderColor() const { return m_circleBorderColor; }
    void setCircleBorderColor(const QColor& color);
    QColor circleInnerColor() const { return m_circleInnerColor; }
    void setCircleInnerColor(const QColor& color);
    double circleWholeWidth() const { return m_circleWholeWidth; }
    void setCircleWholeWidth(double width);
    double circleBorderWidth() const { return m_circleBorderWidth; }
    void setCircleBorderWidth(double width);
    double vesselSize() const { return m_vesselSize; }
    void setVesselSize(double size);
    double vesselWidth() const { return m_vesselWidth; }
    void setVesselWidth(double width);
    QColor vesselBorderColor() const { return m_vesselBorderColor; }
    void setVesselBorderColor(const QColor& color);
    QColor vesselBackgroundColor() const { return m_vesselBackgroundColor; }
    void setVesselBackgroundColor(const QColor& color);
    QColor windSectorColor() const { return m_windSectorColor; }
    void setWindSectorColor(const QColor& color);
    double vesselBorderWidth() const { return m_vesselBorderWidth; }
    void setVesselBorderWidth(double width);
    double sectorArc() const { return m_sectorArc; }
    void setSectorArc(double arc);

    double side() const { return m_side; }
    double margin() const { return m_margin; }
    const QPixmap& northMark() const { return m_northMark; }

signals:
    // Like the signals below, sent after the value is stored and before the repaint is requested,
    // and not at all for an unchanged value.
    void windAngleChanged();
    void nordAngleChanged();
    void windSpeedChanged();
    void windAvailableChanged();
    void circleBorderColorChanged();
    void circleInnerColorChanged();
    void circleWholeWidthChanged();
    void circleBorderWidthChanged();
    void vesselSizeChanged();
    void vesselWidthChanged();
    void vesselBorderColorChanged();
    void vesselBackgroundColorChanged();
    void windSectorColorChanged();
    void vesselBorderWidthChanged();
    void sectorArcChanged();

protected:
    // Recomputes side, margin, both rectangles and the mark under one guard, so that a paint finds
    // them matching.
    void geometryChanged(const QRectF& newGeometry, const QRectF& oldGeometry) override;
    // Every repaint the item asks for passes here.
    virtual void requestRepaint() { update(); }

private:
    // Reads m_margin, so it has to follow any change of the margin.
    void makeNorthMark();

    // 361.0 and 9999.0 equal kNoAngle and kNoSpeed of WindQmlModel. paint() compares m_nordAngle
    // with a literal 361.0, so the placeholder has to change in all these places together.
    double m_windAngle = 361.0;
    double m_nordAngle = 361.0;
    double m_windSpeed = 9999.0;
    bool m_windAvailable = false;
    QColor m_circleBorderColor = Qt::lightGray;
    QColor m_circleInnerColor = Qt::white;
    double m_circleWholeWidth = 8.0;
    double m_circleBorderWidth = 1.5;
    // Not a plain share of the ring: hull length is 2 * (rectangle - ring) * size - rectangle +
    // 0.5. In a 120 pixel rectangle with a ring of 8, 0.8 gives 59.7 pixels and 0.9 gives 82.1.
    double m_vesselSize = 0.8;
    // The hull's breadth is |1 - 2 * width| of its length: 0.34 and 0.66 both give 0.32, and 0.5
    // leaves no breadth.
    double m_vesselWidth = 0.34;
    QColor m_vesselBorderColor = Qt::darkGray;
    QColor m_vesselBackgroundColor = Qt::white;
    QColor m_windSectorColor = Qt::blue;
    double m_vesselBorderWidth = 1.5;
    double m_sectorArc = 11.25;

    // This and the layout fields below stay zero, empty or null until the first geometry change.
    double m_side = 0.0;
    double m_margin = 0.0;
    QRectF m_rect;
    QRectF m_paintRect;
    // Kept upright, since paint() does the turning. Null when the margin is too small or the image
    // did not load.
    QPixmap m_northMark;
};

}  // namespace korvel::ecs::gui

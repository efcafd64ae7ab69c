/*
 * Keeps colours, widths and font sizes for a wind rose as plain properties of a QObject. Each
 * setter overwrites one field and each getter returns it, with no check, no signal and no link
 * between fields. The properties have no NOTIFY signal, so a QML binding that reads one is not
 * evaluated again when the value changes.
 */
#pragma once
#include <QColor>
#include <QObject>

// Style values of the wind rose, held for whoever sets them; nothing reads them back yet.
class WindViewSettings : public QObject
{
    Q_OBJECT
    Q_PROPERTY(double margin READ margin WRITE setMargin)
    Q_PROPERTY(QColor backgroundColor READ backgroundColor WRITE setBackgroundColor)
    Q_PROPERTY(QColor circleBorderColor READ circleBorderColor WRITE setCircleBorderColor)
    Q_PROPERTY(QColor circleInnerColor READ circleInnerColor WRITE setCircleInnerColor)
    Q_PROPERTY(double circleWholeWidth READ circleWholeWidth WRITE setCircleWholeWidth)
    Q_PROPERTY(double circleBorderWidth READ circleBorderWidth WRITE setCircleBorderWidth)
    Q_PROPERTY(double vesselSize READ vesselSize WRITE setVesselSize)
    Q_PROPERTY(double vesselWidth READ vesselWidth WRITE setVesselWidth)
    Q_PROPERTY(QColor vesselBorderColor READ vesselBorderColor WRITE setVesselBorderColor)
    Q_PROPERTY(QColor vesselBackgroundColor READ vesselBackgroundColor WRITE setVesselBackgroundColor)
    Q_PROPERTY(QColor windSectorColor READ windSectorColor WRITE setWindSectorColor)
    Q_PROPERTY(double vesselBorderWidth READ vesselBorderWidth WRITE setVesselBorderWidth)
    Q_PROPERTY(double sectorArc READ sectorArc WRITE setSectorArc)
    Q_PROPERTY(QColor labelFontColor READ labelFontColor WRITE setLabelFontColor)
    Q_PROPERTY(QColor staticBlackFontColor READ staticBlackFontColor WRITE setStaticBlackFontColor)
    Q_PROPERTY(QColor staticGrayFontColor READ staticGrayFontColor WRITE setStaticGrayFontColor)
    Q_PROPERTY(int fontSmallSize READ fontSmallSize WRITE setFontSmallSize)
    Q_PROPERTY(int fontSize READ fontSize WRITE setFontSize)
    Q_PROPERTY(int fontBigSize READ fontBigSize WRITE setFontBigSize)
public:
    // A given parent owns the object and deletes it with itself.
    explicit WindViewSettings(QObject* parent = nullptr) : QObject(parent) {}

    // A free value here, whereas WindPaintedItem computes its margin as 0.2 of its side and has no
    // setter for it.
    double margin() const { return m_margin; }
    // Negative numbers and NaN are stored as they come, here and in the other setters for doubles,
    // so a caller that needs a range has to check it first.
    void setMargin(double v) { m_margin = v; }
    // Colours are returned by value: changing the result leaves the settings as they were.
    QColor backgroundColor() const { return m_backgroundColor; }
    void setBackgroundColor(const QColor& v) { m_backgroundColor = v; }
    QColor circleBorderColor() const { return m_circleBorderColor; }
    void setCircleBorderColor(const QColor& v) { m_circleBorderColor = v; }
    QColor circleInnerColor() const { return m_circleInnerColor; }
    void setCircleInnerColor(const QColor& v) { m_circleInnerColor = v; }
    double circleWholeWidth() const { return m_circleWholeWidth; }
    void setCircleWholeWidth(double v) { m_circleWholeWidth = v; }
    double circleBorderWidth() const { return m_circleBorderWidth; }
    void setCircleBorderWidth(double v) { m_circleBorderWidth = v; }
    double vesselSize() const { return m_vesselSize; }
    void setVesselSize(double v) { m_vesselSize = v; }
    double vesselWidth() const { return m_vesselWidth; }
    void setVesselWidth(double v) { m_vesselWidth = v; }
    QColor vesselBorderColor() const { return m_vesselBorderColor; }
    void setVesselBorderColor(const QColor& v) { m_vesselBorderColor = v; }
    QColor vesselBackgroundColor() const { return m_vesselBackgroundColor; }
    void setVesselBackgroundColor(const QColor& v) { m_vesselBackgroundColor = v; }
    QColor windSectorColor() const { return m_windSectorColor; }
    void setWindSectorColor(const QColor& v) { m_windSectorColor = v; }
    double vesselBorderWidth() const { return m_vesselBorderWidth; }
    void setVesselBorderWidth(double v) { m_vesselBorderWidth = v; }
    double sectorArc() const { return m_sectorArc; }
    void setSectorArc(double v) { m_sectorArc = v; }
    QColor labelFontColor() const { return m_labelFontColor; }
    void setLabelFontColor(const QColor& v) { m_labelFontColor = v; }
    QColor staticBlackFontColor() const { return m_staticBlackFontColor; }
    void setStaticBlackFontColor(const QColor& v) { m_staticBlackFontColor = v; }
    QColor staticGrayFontColor() const { return m_staticGrayFontColor; }
    void setStaticGrayFontColor(const QColor& v) { m_staticGrayFontColor = v; }
    int fontSmallSize() const { return m_fontSmallSize; }
    // Takes a real size and drops its fraction.
    void setFontSmallSize(double v) { m_fontSmallSize = static_cast<int>(v); }
    int fontSize() const { return m_fontSize; }
    void setFontSize(int v) { m_fontSize = v; }
    int fontBigSize() const { return m_fontBigSize; }
    void setFontBigSize(int v) { m_fontBigSize = v; }

private:
    // An unset number reads as 0 and cannot be told from one that was set to 0.
    double m_margin = 0.0;
    // A default QColor is invalid, so isValid() tells an unset colour from a chosen one, black
    // included.
    QColor m_backgroundColor;
    QColor m_circleBorderColor;
    QColor m_circleInnerColor;
    // The widths start at 0, not at the 8.0 and 1.5 that WindPaintedItem starts with.
    double m_circleWholeWidth = 0.0;
    double m_circleBorderWidth = 0.0;
    // Zeros are no usable hull defaults: given size 0 and width 0, WindPaintedItem draws a hull as
    // large as its paint rectangle, pointed end down, where its own 0.8 and 0.34 give a slim one
    // with the bow up.
    double m_vesselSize = 0.0;
    double m_vesselWidth = 0.0;
    QColor m_vesselBorderColor;
    QColor m_vesselBackgroundColor;
    QColor m_windSectorColor;
    double m_vesselBorderWidth = 0.0;
    double m_sectorArc = 0.0;
    QColor m_labelFontColor;
    QColor m_staticBlackFontColor;
    QColor m_staticGrayFontColor;
    // The property is an int, so a write through the property system reaches the setter already
    // whole; only a direct C++ call can bring a fraction, and 12.9 then becomes 12.
    int m_fontSmallSize = 0;
    // The setters of this and the next field take an int, so a double passed from C++ loses its
    // fraction in the implicit conversion.
    int m_fontSize = 0;
    int m_fontBigSize = 0;
};

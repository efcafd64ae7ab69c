/*
 * Carries the look of one axis from QML to the drawer, which creates one instance for each
 * direction and reads it back through the getters while painting. A change goes through a setter,
 * which stores the value and then signals it.
 */
#pragma once
#include <QColor>
#include <QObject>
#include <QString>

// Style of one diagram axis, set from QML through ChartDrawer's axisX / axisY.
class ChartAxis : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool visible READ visible WRITE setVisible NOTIFY visibleChanged)
    Q_PROPERTY(QString name READ name WRITE setName NOTIFY nameChanged)
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY colorChanged)
    Q_PROPERTY(int width READ width WRITE setWidth NOTIFY widthChanged)
    Q_PROPERTY(Position position READ position WRITE setPosition NOTIFY positionChanged)
    Q_PROPERTY(int labelsGradation READ labelsGradation WRITE setLabelsGradation NOTIFY labelsGradationChanged)
    Q_PROPERTY(LabelPosition labelsPosition READ labelsPosition WRITE setLabelsPosition NOTIFY labelsPositionChanged)
    Q_PROPERTY(QColor labelsColor READ labelsColor WRITE setLabelsColor NOTIFY labelsColorChanged)
    // The face the labels stand on; unset, the item's fill colour.
    Q_PROPERTY(QColor labelsBackground READ labelsBackground WRITE setLabelsBackground NOTIFY labelsBackgroundChanged)
    Q_PROPERTY(int labelOffset READ labelOffset WRITE setLabelOffset NOTIFY labelOffsetChanged)

public:
    // MINIMUM is the bottom edge for the x axis and the left edge for the y axis. CUSTOM takes the
    // value set by the drawer's axes position. For the x axis in an item 101 high, CENTER gives 50
    // and MINIMUM with width 4 gives 100 - 2 = 98.
    enum Position { MINIMUM = 0, CENTER = 1, MAXIMUM = 2, CUSTOM = 3 };
    Q_ENUM(Position)
    enum LabelPosition { HORIZ_GREATER_SIDE = 0, HORIZ_LOWER_SIDE = 1, VERT_GREATER_SIDE = 2, VERT_LOWER_SIDE = 3 };
    // The greater side is above the x axis and right of the y axis. The VERT values turn the text
    // by -90 degrees.
    Q_ENUM(LabelPosition)

    explicit ChartAxis(QObject* parent = nullptr);

    // The getters take no guard of their own; a paint must hold PaintedInSync around them.
    bool visible() const { return m_visible; }
    QString name() const { return m_name; }
    QColor color() const { return m_color; }
    // Also scales the ticks and label gap: width 2 gives ticks 3 to each side and labels 4 from
    // the line.
    int width() const { return m_width; }
    Position position() const { return m_position; }
    int labelsGradation() const { return m_labelsGradation; }
    LabelPosition labelsPosition() const { return m_labelsPosition; }
    QColor labelsColor() const { return m_labelsColor; }
    QColor labelsBackground() const { return m_labelsBackground; }
    int labelOffset() const { return m_labelOffset; }

    void setVisible(bool visible);
    void setName(const QString& name);
    void setColor(const QColor& color);
    void setWidth(int width);
    void setPosition(Position position);
    void setLabelsGradation(int labelsGradation);
    void setLabelsPosition(LabelPosition labelsPosition);
    void setLabelsColor(const QColor& labelsColor);
    void setLabelsBackground(const QColor& labelsBackground);
    void setLabelOffset(int labelOffset);

signals:
    // Emitted only on a real change, with the new value already readable.
    void visibleChanged();
    void nameChanged();
    void colorChanged();
    void widthChanged();
    void positionChanged();
    void labelsGradationChanged();
    void labelsPositionChanged();
    void labelsColorChanged();
    void labelsBackgroundChanged();
    void labelOffsetChanged();

private:
    // The documents set visible, labelsGradation and labelsPosition; these are fallbacks.
    bool m_visible = true;
    QString m_name;
    QColor m_color = Qt::black;
    int m_width = 1;
    Position m_position = CENTER;
    int m_labelsGradation = 1;
    LabelPosition m_labelsPosition = HORIZ_LOWER_SIDE;
    QColor m_labelsColor = Qt::black;
    // Starts invalid, which labelFace() takes as unset.
    QColor m_labelsBackground;
    // Shifts y-axis labels: down on the greater side, up on the lower side when positive.
    int m_labelOffset = 0;
};

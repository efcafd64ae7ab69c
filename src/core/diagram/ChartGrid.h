/*
 * Holds a grid's style as notifying properties. Reads go straight to the members through inline
 * getters, while writes pass through setters that compare, store and then signal. The members are
 * private and have defaults, so a new grid is complete before any setter has run.
 */
#pragma once
#include <QColor>
#include <QObject>

// Style of a diagram's grid, set from QML through ChartDrawer's grid.
class ChartGrid : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool visible READ visible WRITE setVisible NOTIFY visibleChanged)
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY colorChanged)
    Q_PROPERTY(int width READ width WRITE setWidth NOTIFY widthChanged)
    Q_PROPERTY(int gradationHor READ gradationHor WRITE setGradationHor NOTIFY gradationHorChanged)
    Q_PROPERTY(int gradationVer READ gradationVer WRITE setGradationVer NOTIFY gradationVerChanged)
    Q_PROPERTY(GridType gridType READ gridType WRITE setGridType NOTIFY gridTypeChanged)
    Q_PROPERTY(LineType lineType READ lineType WRITE setLineType NOTIFY lineTypeChanged)

public:
    // The values are alternatives, not flags: HORIZONTAL | VERTICAL is 1, not FULL_GRID, so
    // compare for equality instead of testing bits.
    enum GridType { HORIZONTAL = 0, VERTICAL = 1, FULL_GRID = 2 };
    Q_ENUM(GridType)
    enum LineType { SOLID = 0, DASHED = 1 };
    Q_ENUM(LineType)

    explicit ChartGrid(QObject* parent = nullptr);

    bool visible() const { return m_visible; }
    QColor color() const { return m_color; }
    int width() const { return m_width; }
    int gradationHor() const { return m_gradationHor; }
    int gradationVer() const { return m_gradationVer; }
    GridType gridType() const { return m_gridType; }
    LineType lineType() const { return m_lineType; }

    void setVisible(bool visible);
    void setColor(const QColor& color);
    void setWidth(int width);
    // The gradations count ticks per grid line and are used as a modulus: below 1 gives 1.
    void setGradationHor(int gradationHor);
    void setGradationVer(int gradationVer);
    void setGridType(GridType gridType);
    void setLineType(LineType lineType);

signals:
    // Each change signal follows the store, so a slot that calls the getter reads the new value.
    void visibleChanged();
    void colorChanged();
    void widthChanged();
    void gradationHorChanged();
    void gradationVerChanged();
    void gridTypeChanged();
    void lineTypeChanged();

private:
    bool m_visible = false;
    QColor m_color = Qt::black;
    int m_width = 1;
    // Starts at 1, the lowest value its setter stores, so a modulus by it is defined from the
    // start.
    int m_gradationHor = 1;
    int m_gradationVer = 1;
    GridType m_gridType = FULL_GRID;
    LineType m_lineType = SOLID;
};

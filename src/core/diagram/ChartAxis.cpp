/*
 * Stores the style values of one axis so that the owning drawer can paint them. One macro
 * generates every setter: an equal value returns at once, a new one is written inside a
 * WrittenForPaint scope, and the signal follows. The setters request no repaint themselves.
 */
#include "core/diagram/ChartAxis.h"

#include "core/utils/HandOver.h"

// The parent is also the key of the paint hand-over: it must be the item that paints this axis,
// whose pointer ChartDrawer::paint gives to PaintedInSync.
ChartAxis::ChartAxis(QObject* parent) : QObject(parent) {}

// The owning drawer paints the style on the render thread.
#define CHART_AXIS_SETTER(setter, member, type, signal)                                                                \
    void ChartAxis::setter(type value)                                                                                 \
    {                                                                                                                  \
        if (member == value)                                                                                           \
            return;                                                                                                    \
        {                                                                                                              \
            const korvel::ecs::WrittenForPaint written(parent());                                                      \
            member = value;                                                                                            \
        }                                                                                                              \
        emit signal();                                                                                                 \
    }

// The guard's block closes before the signal, so a handler may call another setter without nesting
// guards. A fresh axis ignores setWidth(1), the width it already has; setWidth(3) stores and
// signals once.
CHART_AXIS_SETTER(setVisible, m_visible, bool, visibleChanged)
CHART_AXIS_SETTER(setName, m_name, const QString&, nameChanged)
CHART_AXIS_SETTER(setColor, m_color, const QColor&, colorChanged)
CHART_AXIS_SETTER(setWidth, m_width, int, widthChanged)
CHART_AXIS_SETTER(setPosition, m_position, Position, positionChanged)
CHART_AXIS_SETTER(setLabelsGradation, m_labelsGradation, int, labelsGradationChanged)
CHART_AXIS_SETTER(setLabelsPosition, m_labelsPosition, LabelPosition, labelsPositionChanged)
CHART_AXIS_SETTER(setLabelsColor, m_labelsColor, const QColor&, labelsColorChanged)
CHART_AXIS_SETTER(setLabelsBackground, m_labelsBackground, const QColor&, labelsBackgroundChanged)
CHART_AXIS_SETTER(setLabelOffset, m_labelOffset, int, labelOffsetChanged)

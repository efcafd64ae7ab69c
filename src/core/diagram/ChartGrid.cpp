/*
 * Generates the grid's setters from one macro, so they share one sequence. A setter adjusts the
 * incoming value, returns without writing or signalling when the member already equals it, and
 * otherwise assigns the member while a WrittenForPaint built on parent() is alive. The signal is
 * emitted after that object's scope has closed, so directly connected slots run outside the write
 * and may call other setters.
 */
#include "core/diagram/ChartGrid.h"

#include <algorithm>

#include "core/utils/HandOver.h"

ChartGrid::ChartGrid(QObject* parent) : QObject(parent) {}

// The owning drawer paints the style on the render thread.
#define CHART_GRID_SETTER(setter, member, type, signal, adjust)                                                        \
    void ChartGrid::setter(type value)                                                                                 \
    {                                                                                                                  \
        const auto stored = adjust;                                                                                    \
        if (member == stored)                                                                                          \
            return;                                                                                                    \
        {                                                                                                              \
            const korvel::ecs::WrittenForPaint written(parent());                                                      \
            member = stored;                                                                                           \
        }                                                                                                              \
        emit signal();                                                                                                 \
    }

// The comparison uses the adjusted value: with m_gradationHor at 1, setGradationHor(0) gives
// max(1, 0) = 1, finds no change and emits nothing, while setGradationHor(5) stores 5 and emits
// once.
CHART_GRID_SETTER(setVisible, m_visible, bool, visibleChanged, value)
CHART_GRID_SETTER(setColor, m_color, const QColor&, colorChanged, value)
CHART_GRID_SETTER(setWidth, m_width, int, widthChanged, value)
CHART_GRID_SETTER(setGradationHor, m_gradationHor, int, gradationHorChanged, std::max(1, value))
CHART_GRID_SETTER(setGradationVer, m_gradationVer, int, gradationVerChanged, std::max(1, value))
CHART_GRID_SETTER(setGridType, m_gridType, GridType, gridTypeChanged, value)
CHART_GRID_SETTER(setLineType, m_lineType, LineType, lineTypeChanged, value)

/*
 * Draws the model's hazards as one-pixel-wide vertical lines rising from the bottom edge, with
 * degrees turned into pixel columns by the strip's span. Data is pulled: paint reads the marks and
 * the span anew each time and keeps neither. The colours and the point width are written on the
 * GUI thread and read on the render thread, so the setters change them through writeForPaint and
 * then ask for a repaint.
 */
#include "safety/GroundCheckWidgetPainter.h"

#include <QPainter>
#include <QQmlApplicationEngine>
#include <QQmlContext>

#include <cmath>

#include "core/Log.h"
#include "core/Lookup.h"
#include "core/utils/HandOver.h"
#include "safety/GroundCheckWidgetModel.h"

namespace korvel::ecs::gui {

namespace {

// Gives null when there is no engine, when the context property is unset or when it holds another
// type; the item then logs an error and paints nothing.
GroundCheckWidgetModel* publishedModel()
{
    QQmlApplicationEngine* engine = lookup::engine(lookup::quiet);
    QObject* model =
        engine ? engine->rootContext()->contextProperty(QStringLiteral("GroundCheckModel")).value<QObject*>() : nullptr;
    return qobject_cast<GroundCheckWidgetModel*>(model);
}

}  // namespace

GroundCheckWidgetPainter::GroundCheckWidgetPainter(QQuickItem* parent)
    : GroundCheckWidgetPainter(publishedModel(), parent)
{
}

// The model is not owned and the pointer is never reset here, so the model must outlive the item.
GroundCheckWidgetPainter::GroundCheckWidgetPainter(GroundCheckWidgetModel* model, QQuickItem* parent)
    : QQuickPaintedItem(parent), m_model(model)
{
    // The item may be made while the window already renders.
    const WrittenForPaint written(this);
    if (!m_model)
        LOG_E << "grounding check widget model is nullptr";
    setFlag(ItemHasContents);
    setRenderTarget(FramebufferObject);
}

void GroundCheckWidgetPainter::paint(QPainter* painter)
{
    // On the render thread, the GUI thread waiting: the item's and the model's GUI-thread
    // writers stand still.
    const PaintedInSync item(this);
    if (!m_model)
        return;
    const PaintedInSync model(m_model);
    const std::vector<GroundCheckWidgetModel::Hazard>& hazards = m_model->hazards();
    if (hazards.empty())
        return;
    // No antialiasing: each mark is a whole pixel column.
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    const int w = int(width());
    const int h = int(height());
    const double span = m_model->widgetScanAngle();
    const int centre = w / 2;
    // Pixels per degree, with the check course at the centre: at w 300 and span 150 the scale is
    // 2, so a hazard from -30 with width 10 gets x 90 and n 20, and fills columns 89 to 108.
    const double scale = w / span;
    const auto pen = [](const QColor& color) {
        return QPen(QBrush(color), 1, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin);
    };
    const auto draw = [&](bool alarms) {
        painter->setPen(pen(alarms ? m_alarmColor : m_warningColor));
        for (const GroundCheckWidgetModel::Hazard& hazard : hazards) {
            if (hazard.inManeuverZone != alarms)
                continue;
            const double x = hazard.start * scale + centre;
            const bool point = hazard.width == 0;
            const double n = point ? m_pointHazardWidth : hazard.width * scale;
            const double firstColumn = point ? x - m_pointHazardWidth / 2 : x;
            // NaN and out-of-range figures draw nothing.
            if (!(n >= 1) || !std::isfinite(firstColumn) || n > 4.0 * w + 8 || std::abs(firstColumn) > 4.0 * w + 8)
                continue;
            // The limits tested above keep both casts within int's range, outside which the
            // conversion is undefined.
            const int count = int(n);
            const int first = int(firstColumn);
            for (int c = std::max(first - 1, 0); c <= first + count - 2 && c < w; ++c) {
                painter->drawLine(c, h, c, h - h / 3);
                if (point)
                    painter->drawLine(c, h, c, h / 2);
            }
        }
    };
    draw(false);
    draw(true);
}

void GroundCheckWidgetPainter::setWarningColor(const QColor& color)
{
    if (color == m_warningColor)
        return;
    writeForPaint(this, m_warningColor, color);
    emit warningColorChanged();
    update();
}

void GroundCheckWidgetPainter::setAlarmColor(const QColor& color)
{
    if (color == m_alarmColor)
        return;
    writeForPaint(this, m_alarmColor, color);
    emit alarmColorChanged();
    update();
}

// A width below 1 hides point hazards, since paint skips marks narrower than one column.
void GroundCheckWidgetPainter::setPointHazardWidth(int width)
{
    if (width == m_pointHazardWidth)
        return;
    writeForPaint(this, m_pointHazardWidth, width);
    emit pointHazardWidthChanged();
    update();
}

}  // namespace korvel::ecs::gui

/*
 * Carries the event marks and alarms of a scene's layers to the screen in two steps, and answers
 * picking from the same layers. snapshotLogbookMarks copies positions, names and priorities under
 * each layer's mutex; paintLogbookMarks then works from that copy alone, so drawing takes no layer
 * lock. logbookMarksIn reads the layers directly, so it can return a mark added after the last
 * snapshot. Both readers apply logbookMarkPlaced, so a mark without a usable position is neither
 * copied for drawing nor picked.
 */
#include "LogbookMarksPainter.h"

#include <QPainter>
#include <QPolygonF>

#include <cmath>

#include "FakeChartObjects.h"
#include "FakeLayers.h"
#include "SceneView.h"
#include "sdk/CustomLayers.h"

namespace sim {

namespace {

// The limits are inclusive: a mark at a pole or on the 180 degree meridian counts as placed.
bool logbookMarkPlaced(double lat, double lon)
{
    return std::isfinite(lat) && std::isfinite(lon) && std::abs(lat) <= 90.0 && std::abs(lon) <= 180.0;
}

// The rank also picks the class code in logbookMarksIn, added to 100010: 'W' gives 100011, 'E'
// gives 100013, and a letter not listed here stays at 100010.
int alarmRank(char priority)
{
    return priority == 'E' ? 3 : priority == 'A' ? 2 : priority == 'W' ? 1 : 0;
}

// 'E' and 'A' share one red, so on screen they look alike and differ only in the class that
// picking reports.
QColor alarmColour(char priority, int palette)
{
    const bool night = palette == 2;
    switch (alarmRank(priority)) {
    case 3:
    case 2: return night ? QColor(150, 30, 30) : QColor(220, 30, 30);
    case 1: return night ? QColor(160, 100, 20) : QColor(240, 140, 20);
    default: return night ? QColor(150, 140, 30) : QColor(230, 210, 40);
    }
}

// A point object of a logbook layer at (lon, lat), or null outside the rectangle.
std::shared_ptr<FakeChartObject> logbookPoint(double lat, double lon, const QRectF& rect, int group, int classCode)
{
    const QPointF point(lon, lat);
    // Latitude is y, so the rectangle's top is its southern edge and its bottom the northern one.
    // A mark exactly on an edge is inside.
    if (!logbookMarkPlaced(lat, lon) || point.x() < rect.left() || point.x() > rect.right() || point.y() < rect.top() ||
        point.y() > rect.bottom())
        return nullptr;
    auto object = std::make_shared<FakeChartObject>();
    object->group = group;
    object->classCode = classCode;
    object->geometry.type = FeatureGeometry::Point;
    object->geometry.parts = {{point}};
    object->geometry.bounds = QRectF(point, QSizeF(0, 0));
    return object;
}

}  // namespace

void snapshotLogbookMarks(const FakeSDKScene& scene, LogbookMarks& marks)
{
    // Emptied first, so filling the same struct again does not double the marks, and a layer that
    // is absent or of another type leaves its list empty.
    marks.events.clear();
    marks.alarms.clear();
    if (const auto* layer = dynamic_cast<const FakeEventMarksLayer*>(scene.layer(CLT_EventMarks))) {
        // Released at the end of this block, so the two layer mutexes are never held together
        // here.
        std::lock_guard<std::mutex> lock(layer->mutex);
        for (const LogRecordOperationalMark& mark : layer->marks) {
            if (logbookMarkPlaced(mark.lat, mark.lon))
                marks.events.push_back({QPointF(mark.lon, mark.lat), QString::fromStdString(mark.name.value_or(""))});
        }
    }
    if (const auto* layer = dynamic_cast<const FakeAlertsLayer*>(scene.layer(CLT_Alerts))) {
        std::lock_guard<std::mutex> lock(layer->mutex);
        for (const LogRecordAlarm& alarm : layer->alarms) {
            if (logbookMarkPlaced(alarm.lat, alarm.lon))
                marks.alarms.push_back({QPointF(alarm.lon, alarm.lat), alarm.priority});
        }
    }
}

void paintLogbookMarks(QPainter& painter, const LogbookMarks& marks, const SceneView& view)
{
    if (marks.events.empty() && marks.alarms.empty())
        return;
    const ViewProjection projection(view);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    // Alarms go first, so that flags and names lie on top where the two overlap.
    for (const LogbookMarks::Alarm& alarm : marks.alarms) {
        QPointF at;
        if (!projection.geoToItem(alarm.lonLat, at))
            continue;
        painter.setPen(QPen(Qt::black, 1.0));
        painter.setBrush(alarmColour(alarm.priority, marks.palette));
        painter.drawPolygon(
            QPolygonF({at + QPointF(0, -7), at + QPointF(7, 0), at + QPointF(0, 7), at + QPointF(-7, 0)}));
    }
    const QColor flag = marks.palette == 2 ? QColor(150, 80, 20) : QColor(230, 110, 0);
    QFont font = painter.font();
    font.setPixelSize(12);
    painter.setFont(font);
    for (const LogbookMarks::Event& mark : marks.events) {
        QPointF at;
        if (!projection.geoToItem(mark.lonLat, at))
            continue;
        painter.setPen(QPen(flag, 2.0));
        // Item y grows downwards: the mast rises 18 units from the position, and the flag fills
        // the span from 18 to 10 units above it.
        painter.drawLine(at, at + QPointF(0, -18));
        painter.setBrush(flag);
        painter.drawPolygon(QPolygonF({at + QPointF(0, -18), at + QPointF(11, -14), at + QPointF(0, -10)}));
        painter.drawEllipse(at, 2.5, 2.5);
        if (!mark.name.isEmpty())
            painter.drawText(at + QPointF(13, -10), mark.name);
    }
    painter.restore();
}

void logbookMarksIn(const FakeSDKScene& scene, const QRectF& rect, std::list<IChartObjectSP>& objects)
{
    if (const auto* layer = dynamic_cast<const FakeEventMarksLayer*>(scene.layer(CLT_EventMarks))) {
        std::lock_guard<std::mutex> lock(layer->mutex);
        for (const LogRecordOperationalMark& mark : layer->marks) {
            if (auto object = logbookPoint(mark.lat, mark.lon, rect, 1, 8197)) {
                object->attributes.setValue(56102, mark.number);
                object->attributes.setValue(116, QString::fromStdString(mark.name.value_or("")));
                object->attributes.setValue(158, QString::fromStdString(mark.description.value_or("")));
                objects.push_back(std::move(object));
            }
        }
    }
    if (const auto* layer = dynamic_cast<const FakeAlertsLayer*>(scene.layer(CLT_Alerts))) {
        std::lock_guard<std::mutex> lock(layer->mutex);
        for (size_t i = 0; i < layer->alarms.size(); ++i) {
            const LogRecordAlarm& alarm = layer->alarms[i];
            if (auto object = logbookPoint(alarm.lat, alarm.lon, rect, 1000, 100010 + alarmRank(alarm.priority))) {
                // The index counts skipped alarms too: if alarm 0 is outside the rectangle, the
                // next one still answers 1. It fits the layer's list only until that list changes.
                object->attributes.setValue(56001, QVariantList{QVariant::fromValue(qulonglong(i))});
                objects.push_back(std::move(object));
            }
        }
    }
}

}  // namespace sim

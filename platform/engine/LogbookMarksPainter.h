#pragma once
// The logbook's marks on a scene: the event marks of layer 7, each a flag with its name, and the
// alarms of layer 5, each a diamond in its priority's colour; taken from the layers with the
// frame's snapshot, drawn over the rest of the frame, and found by the chart's picking.
#include <QPointF>
#include <QRectF>
#include <QString>

#include <list>
#include <vector>

#include "sdk/IChartObject.h"

class QPainter;

namespace sim {

class FakeSDKScene;
struct SceneView;

struct LogbookMarks
{
    struct Event
    {
        QPointF lonLat;
        QString name;
    };
    struct Alarm
    {
        QPointF lonLat;
        char priority = 'W';
    };
    std::vector<Event> events;
    std::vector<Alarm> alarms;
    int palette = 0;  // the frame's
};

// The marks the layers hold now (the palette is the caller's to set).
void snapshotLogbookMarks(const FakeSDKScene& scene, LogbookMarks& marks);
void paintLogbookMarks(QPainter& painter, const LogbookMarks& marks, const SceneView& view);
// The marks inside (west, south, width, height) as chart objects: an event mark of kind 1,
// class 8197, with its number (56102), name (116) and description (158); an alarm of kind 1000,
// class 100010 and up by priority, with its index in the layer's list as attribute 56001 (a list).
void logbookMarksIn(const FakeSDKScene& scene, const QRectF& rect, std::list<IChartObjectSP>& objects);

}  // namespace sim

#pragma once
// What must stay in sight on the chart whatever floats over it: own ship with its heading line
// and course vector, a target the CPA/TCPA alarm holds (or a SART) with its vector, and the
// dangers to navigation (rocks, wrecks, obstructions, buoys and beacons). Everything is in the
// pixels of the main scene's item.
#include <vector>

#include <QLineF>
#include <QPointF>
#include <QRectF>
#include <QtNumeric>

#include <memory>

class ITarget;

class ISDKScene;

namespace korvel::ecs::gui {

struct KeepClear
{
    struct Spot
    {
        QPointF at;
        double radius = 0.0;  // pixels about `at` the symbol takes
    };
    std::vector<Spot> spots;
    std::vector<QLineF> lines;

    // Whether anything lies within `rect`; a symbol counts where it touches it.
    bool meets(const QRectF& rect) const;
};

// The CPA/TCPA limits in force: a target whose closest approach falls within both is one the
// alarm holds. NaN: no alarm.
struct TargetLimits
{
    double cpaNm = qQNaN();
    double tcpaMin = qQNaN();
};

struct OwnShipPicture
{
    QPointF at{qQNaN(), qQNaN()};  // NaN: none shown
    double heading = qQNaN();
    double cog = qQNaN();
    double sog = qQNaN();  // kn
    double lengthM = qQNaN();
};

// Gathers from the engine own ship and the targets the alarm holds whose symbol or vector reaches
// one of `within`, wherever the targets themselves are. What the scene cannot place (no scale) it
// does not draw either.
void gatherMarks(ISDKScene& scene, const OwnShipPicture& ownShip, const std::vector<std::shared_ptr<ITarget>>& targets,
                 const TargetLimits& limits, const std::vector<QRectF>& within, KeepClear& found);
// The dangers within `rect`; none where the scene has no chart.
void gatherDangers(ISDKScene& scene, const QRectF& rect, KeepClear& found);

}  // namespace korvel::ecs::gui

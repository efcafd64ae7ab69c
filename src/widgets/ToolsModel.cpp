/*
 * Hands the direct and inverse geodetic problems to the SDK manager, the flag choosing rhumb line
 * or great circle. Both calculations start their outputs at NaN and return them as text or as
 * plain numbers.
 */
#include "widgets/ToolsModel.h"

#include <limits>

#include "core/Lookup.h"
#include "core/utils/EcsUtils.h"
#include "sdk/ISdkManager.h"

namespace korvel::ecs::gui {

namespace {

// NaN never equals itself, so a reader of the raw numbers must test with isnan, not with ==.
constexpr double kNoAnswer = std::numeric_limits<double>::quiet_NaN();

}  // namespace

QStringList ToolsModel::calcDirectGeoTask(double lat, double lon, double direct, double dist, bool isRhumbLine)
{
    auto sdk = lookup::sdkManager("sdk manager is nullptr");
    if (!sdk)
        return {};
    // An engine that refuses writes nothing: the outputs stay NaN and read "N/D".
    double outLat = kNoAnswer;
    double outLon = kNoAnswer;
    const bool solved = isRhumbLine ? sdk->directRhumbLine(outLat, outLon, lat, lon, direct, dist)
                                    : sdk->directGreatCircle(outLat, outLon, lat, lon, direct, dist);
    // Whatever a failed call left in the outputs is dropped, so half a position is never shown.
    if (!solved)
        outLat = outLon = kNoAnswer;
    return {ecsUtils::latToStr(outLat), ecsUtils::lonToStr(outLon)};
}

QVector<double> ToolsModel::calcReverseGeoTask(double lat1, double lon1, double lat2, double lon2, bool isRhumbLine)
{
    auto sdk = lookup::sdkManager("sdk manager is nullptr");
    if (!sdk)
        return {};
    double distance = kNoAnswer;
    double direction1 = kNoAnswer;
    double direction2 = kNoAnswer;
    const bool solved = isRhumbLine ? sdk->inverseRhumbLine(distance, direction1, direction2, lat1, lon1, lat2, lon2)
                                    : sdk->inverseGreatCircle(distance, direction1, direction2, lat1, lon1, lat2, lon2);
    // The three values stand or fall together, like the two coordinates above.
    if (!solved)
        distance = direction1 = direction2 = kNoAnswer;
    return {distance, direction1, direction2};
}

}  // namespace korvel::ecs::gui

/*
 * Helpers for chart data: comparing certificates, formatting dates the way the user has chosen,
 * and moving the main chart to a cell.
 */
#include "chartdata/ChartDataCommon.h"

#include <QDateTime>

#include "core/Log.h"
#include "core/Lookup.h"
#include "core/utils/Methods.h"
#include "sdk/IChartCell.h"
#include "sdk/ISDKScene.h"
#include "sdk/IScene.h"
#include "sdk/ISdkManager.h"
#include "settings/EcsSettings.h"
#include "settings/Settings.h"
#include "shell/CommonModel.h"

// Compares contents, not just the name, so a certificate with the same name but another end time
// counts as different.
bool operator==(const SACertificate& a, const SACertificate& b)
{
    return a.name == b.name && a.toBeSigned == b.toBeSigned && a.algorithm == b.algorithm &&
           a.signature == b.signature && a.publicKey == b.publicKey && a.beginMs == b.beginMs && a.endMs == b.endMs &&
           a.isIHO == b.isIHO;
}

namespace korvel::ecs::chartdata {

QString userDateFormat()
{
    auto* settings = lookup::settings(lookup::quiet);
    // Without settings the format falls back to index 0.
    settings::EcsSettings* ecs = settings ? settings->ecsSettings() : nullptr;
    return gui::CommonModel::dateFormatText(ecs ? ecs->getSetting(settings::EcsSettings::UNITS_DATE_FORMAT).toInt()
                                                : 0);
}

QString localDate(qint64 ms, const QString& format)
{
    // The day can shift with the zone: 23:30 UTC is already the next date at UTC+2.
    return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC).toLocalTime().toString(format);
}

// Goes half the rhumb line distance from the south-west corner towards the north-east one; for 50
// to 52 degrees north the centre lies near 51. A missing or non-numeric limit, or a failed
// calculation, leaves the view where it was.
void centreOnCell(const IChartCell& cell)
{
    double corner[4] = {};
    // This order fixes the corner indices: 0 and 1 are the south-west point, 2 and 3 the
    // north-east.
    const int codes[4] = {CA_SouthLatitude, CA_WestLongitude, CA_NorthLatitude, CA_EastLongitude};
    for (int i = 0; i < 4; ++i) {
        QVariant value;
        bool ok = false;
        try {
            if (!cell.getAttributeValue(codes[i], value))
                return;
        } catch (...) {
            return;
        }
        corner[i] = value.toDouble(&ok);
        if (!ok)
            return;
    }
    if (!lookup::app(lookup::quiet))
        return;
    const auto sdk = lookup::sdkManager(lookup::quiet);
    if (!sdk)
        return;
    ISDKScene* scene = mainSdkScene();
    if (!scene)
        return;
    double distance = 0, course = 0, reverse = 0, lat = 0, lon = 0;
    if (!sdk->inverseRhumbLine(distance, course, reverse, corner[0], corner[1], corner[2], corner[3]) ||
        !sdk->directRhumbLine(lat, lon, corner[0], corner[1], course, distance / 2))
        return;
    scene->setCenter(QGeoCoordinate(lat, lon));
}

}  // namespace korvel::ecs::chartdata

/*
 * Turns the selected target into a QVariantMap: position and attributes go in as typed values,
 * while tcpa passes through tcpaText() and goes in as text. With no target the map is empty. A
 * position or attribute that cannot be read leaves its key out, so callers must allow for absent
 * keys; tcpa is present whenever a target is selected. Opening the detail page is handed to the
 * targets table.
 */
#include "targets/RadarTargetModel.h"

#include <QGeoCoordinate>

#include <cmath>

#include "core/GuiRoot.h"
#include "core/Log.h"
#include "core/Lookup.h"
#include "sdk/ITarget.h"
#include "targets/Targets.h"
#include "targets/TargetsTableModel.h"

namespace korvel::ecs::gui {

QString RadarTargetModel::tcpaText(double t)
{
    if (std::isnan(t))
        return tr("N/D");
    const QString min = tr("min");
    const QString sec = tr("sec");
    const auto text = [&](const QString& sign, double m, long long s) {
        return sign + QString::number(m, 'g', 6) + " " + min + " " + QString::number(s) + " " + sec;
    };
    const double f = std::floor(t);
    if (t == f)
        return text({}, t, 0);
    if (t > 0) {
        // Rounding can give 60, which is carried into the minutes: 1.995 has f = 1 and round(59.7)
        // = 60, so the text is "2 min 0 sec".
        const auto s = static_cast<long long>(std::round((t - f) * 60.0));
        return s == 60 ? text({}, f + 1, 0) : text({}, f, s);
    }
    // Below zero: the whole minutes toward zero, always with the sign (also for -0).
    const double m = f + 1;
    // t - f counts up from the lower whole minute, so 60 minus it gives the seconds toward zero:
    // -1.25 has f = -2, m = -1 and 60 - 45 = 15, hence "-1 min 15 sec". At -1.999 the rounded part
    // is 0, s is 60 and the minutes become 2.
    const auto s = 60 - static_cast<long long>(std::round((t - f) * 60.0));
    return s == 60 ? text("-", std::fabs(m - 1), 0) : text("-", std::fabs(m), s);
}

QVariantMap RadarTargetModel::getSelectedTargetData()
{
    QVariantMap map;
    auto* targets = lookup::targets("targets is nullptr");
    if (!targets)
        return map;
    const std::shared_ptr<ITarget> target = targets->getSelectedTarget();
    if (!target) {
        LOG_E << "selected target is nullptr";
        return map;
    }
    QGeoCoordinate position;
    if (target->getPosition(position)) {
        map.insert("lat", position.latitude());
        map.insert("lon", position.longitude());
    }
    const auto put = [&](const char* key, int code, int type) {
        QVariant value;
        if (!target->getAttributeValue(code, value))
            return;
        value.convert(type);
        map.insert(key, value);
    };
    put("name", TA_Name, QMetaType::QString);
    put("number", TA_ArpaNumber, QMetaType::Int);
    put("cpa", TA_ArpaCpa, QMetaType::Double);
    put("cog", TA_Cog, QMetaType::Double);
    put("sog", TA_Sog, QMetaType::Double);
    put("brgTrue", TA_TrueBearing, QMetaType::Double);
    put("brgRel", TA_RelativeBearing, QMetaType::Double);
    put("dist", TA_Distance, QMetaType::Double);
    put("Status", TA_ArpaStatus, QMetaType::UInt);
    put("isRef", TA_ArpaReference, QMetaType::Bool);
    put("refValue", TA_ArpaReferenceValue, QMetaType::UInt);
    QVariant tcpa;
    bool ok = false;
    // ok stays false when the attribute is missing or is no number.
    const double minutes = target->getAttributeValue(TA_ArpaTcpa, tcpa) ? tcpa.toDouble(&ok) : 0.0;
    map.insert("tcpa", ok ? tcpaText(minutes) : tr("N/D"));
    return map;
}

void RadarTargetModel::openTargetDetailedInfoPage()
{
    IGuiRoot* root = lookup::guiRoot(lookup::quiet);
    if (TargetsTableModel* table = root ? root->targetsTableModel() : nullptr)
        table->openSelectedTargetDetailedInfo();
}

}  // namespace korvel::ecs::gui

#include "widgets/WindQmlModel.h"

#include <QQmlEngine>

#include <cmath>

#include "core/utils/EcsUtils.h"

namespace korvel::ecs::gui {

WindQmlModel::WindQmlModel(QObject* parent) : QObject(parent)
{
    // The choice signal names the type unqualified: queued connections and QML look it up so.
    qRegisterMetaType<WindTypes>("WindTypes");
}

void WindQmlModel::registerQml()
{
    qmlRegisterType<WindQmlModel>("WindQmlModel", 1, 0, "WindQmlModel");
}

void WindQmlModel::setNordAngle(double angle)
{
    if (qFuzzyCompare(m_nordAngle, angle))
        return;
    m_nordAngle = angle;
    emit nordAngleChanged();
}

void WindQmlModel::setWindAvailable(bool available)
{
    if (m_windAvailable == available)
        return;
    m_windAvailable = available;
    emit windAvailableChanged();
}

QVariantList WindQmlModel::windInfo() const
{
    if (m_type == WIND_UNKNOWN)
        return {};
    double paintAngle = m_angle;
    if (m_type == WIND_TRUE || m_type == WIND_MAGNETIC) {
        // A north-referenced wind cannot be turned to the bow without a heading.
        paintAngle = m_nordAngle == kNoAngle ? kNoAngle : ecsUtils::normalizeAngle(m_angle + m_nordAngle);
    }
    return {m_speed, m_angle, paintAngle, getBeaufortScale(m_speed), static_cast<int>(m_type)};
}

void WindQmlModel::setWindInfo(const WindInfo& info)
{
    m_speed = info.speed;
    m_angle = info.angle;
    m_type = info.type;
    emit windInfoChanged();
}

void WindQmlModel::setAvailableWindTypes(const QSet<WindTypes>& types)
{
    m_availableTypes = types;
    emit availableWindTypesChanged();
}

int WindQmlModel::getBeaufortScale(double speed) const
{
    if (std::isnan(speed))
        return -1;
    // Lower bounds of forces 1 to 12, in knots.
    static const double bounds[] = {0.6, 3, 7, 11, 16, 21, 27, 34, 41, 48, 56, 64};
    int force = 0;
    for (double bound : bounds)
        if (speed >= bound)
            ++force;
    return force;
}

}  // namespace korvel::ecs::gui

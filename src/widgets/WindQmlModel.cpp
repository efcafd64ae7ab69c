#include "widgets/WindQmlModel.h"

#include <QQmlEngine>

namespace korvel::ecs::gui {

void WindQmlModel::registerQml()
{
    qmlRegisterType<WindQmlModel>("WindQmlModel", 1, 0, "WindQmlModel");
}

void WindQmlModel::setWind(double angle, double speed, int windType, int speedUnit)
{
    m_angle = angle;
    m_speed = speed;
    m_windType = windType;
    m_speedUnit = speedUnit;
    m_valid = true;
    emit windChanged();
}

void WindQmlModel::invalidate()
{
    if (!m_valid)
        return;
    m_valid = false;
    emit windChanged();
}

}  // namespace korvel::ecs::gui

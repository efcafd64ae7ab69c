#include "shell/CommonModel.h"

#include "core/Log.h"
#include "settings/EcsSettings.h"
#include "shell/ModelLinks.h"

namespace korvel::ecs::gui {

using settings::EcsSettings;

CommonModel::CommonModel(QObject* parent) : QObject(parent), m_now(QDateTime::currentDateTimeUtc())
{
    m_clock.setInterval(1000);
    connect(&m_clock, &QTimer::timeout, this, [this] {
        m_now = QDateTime::currentDateTimeUtc();
        emit currentTimeChanged();
    });
    m_clock.start();
}

void CommonModel::initialize()
{
    if (m_initialized)
        return;
    auto* ecs = links::ecsSettings();
    if (!ecs) {
        LOG_E << "ecs settings is nullptr";
        return;
    }
    m_initialized = true;
    setDateFormat(ecs->getSetting(EcsSettings::UNITS_DATE_FORMAT).toInt());
    connect(ecs, &EcsSettings::settingChanged, this,
            [this](EcsSettings::E_EcsSettings key, const QVariant& value) {
                if (key == EcsSettings::UNITS_DATE_FORMAT)
                    setDateFormat(value.toInt());
            });
}

void CommonModel::setDateFormat(int format)
{
    if (format == m_dateFormat)
        return;
    m_dateFormat = format;
    emit dateFormatChanged();
}

}  // namespace korvel::ecs::gui

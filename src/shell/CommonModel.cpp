#include "shell/CommonModel.h"

#include "core/Log.h"
#include "settings/EcsSettings.h"
#include "core/Lookup.h"
#include "settings/AppSettings.h"
#include "sdk/IScene.h"
#include "sdk/ISDKScene.h"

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
    m_initialized = settings::followEcsSetting(this, EcsSettings::UNITS_DATE_FORMAT,
                                               [this](const QVariant& value) { setDateFormat(value.toInt()); });
}

QString CommonModel::getDateFormat() const
{
    return dateFormatText(m_dateFormat);
}

QString CommonModel::dateFormatText(int format)
{
    switch (format) {
    case 1: return QStringLiteral("yyyy.MM.dd");
    case 2: return QStringLiteral("MM.dd.yyyy");
    default: return QStringLiteral("dd.MM.yyyy");
    }
}

double CommonModel::getOneNmInPixels(const QString& sceneName) const
{
    if (!lookup::guiRoot("gui is nullptr"))
        return 0;
    IScene* scene = lookup::scene(sceneName, "scene is nullptr");
    if (!scene)
        return 0;
    ISDKScene* sdk = lookup::present(scene->sdkScene(), "sdk scene is nullptr");
    if (!sdk)
        return 0;
    double pixels = 0;
    if (!sdk->getOneNmInPixels(pixels)) {
        LOG_E << "failed to get pixel height";
        return 0;
    }
    return pixels;
}

void CommonModel::setDateFormat(int format)
{
    if (format == m_dateFormat)
        return;
    m_dateFormat = format;
    emit dateFormatChanged();
}

}  // namespace korvel::ecs::gui

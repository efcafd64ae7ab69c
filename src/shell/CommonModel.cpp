/*
 * Supplies pages with the clock strings, the date format and the chart scale. A one-second timer
 * drives tick, which formats the local date and time and hands them to setters that signal only
 * real changes. initialize ties m_dateFormat to the units setting; until then its initial 0 gives
 * "dd.MM.yyyy".
 */
#include "shell/CommonModel.h"

#include <QDateTime>

#include "core/Log.h"
#include "core/Lookup.h"
#include "sdk/IScene.h"
#include "sdk/ISDKScene.h"
#include "settings/AppSettings.h"
#include "settings/EcsSettings.h"
#include "shell/ShortcutHandlers.h"

namespace korvel::ecs::gui {

using settings::EcsSettings;

CommonModel::CommonModel(QObject* parent) : QObject(parent)
{
    m_clock.setInterval(1000);
    connect(&m_clock, &QTimer::timeout, this, &CommonModel::tick);
    m_clock.start();
}

void CommonModel::initialize()
{
    // The flag takes the result of followEcsSetting, so a failed attempt can be repeated, while a
    // successful one is not connected a second time.
    if (m_initialized)
        return;
    // The stored format applies at once, not only after its next change.
    m_initialized = settings::followEcsSetting(this, EcsSettings::UNITS_DATE_FORMAT,
                                               [this](const QVariant& value) { m_dateFormat = value.toInt(); });
}

void CommonModel::tick()
{
    // The format is looked up on each tick, so a changed setting reaches the date string at the
    // next tick, without a signal of its own.
    setDate(QDate::currentDate().toString(getDateFormat()));
    setTime(QTime::currentTime().toString(QStringLiteral("HH:mm:ss")));
}

void CommonModel::setDate(const QString& date)
{
    // Ticks come every second but the date text rarely differs; this keeps bindings from being
    // re-evaluated for nothing.
    if (date == m_date)
        return;
    m_date = date;
    emit dateChanged();
}

void CommonModel::setTime(const QString& time)
{
    if (time == m_time)
        return;
    m_time = time;
    emit timeChanged();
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

void CommonModel::exitApp(int exitCode)
{
    postExitRequest(exitCode);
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
    // The result arrives through the reference; on failure 0 is returned, whatever pixels holds by
    // then.
    if (!sdk->getOneNmInPixels(pixels)) {
        LOG_E << "failed to get pixel height";
        return 0;
    }
    return pixels;
}

}  // namespace korvel::ecs::gui

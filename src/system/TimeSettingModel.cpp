#include "system/TimeSettingModel.h"

#include <QDateTime>
#include <QSet>
#include <QTimeZone>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <limits>

#include "core/GuiRoot.h"
#include "core/Log.h"
#include "core/Lookup.h"
#include "settings/EcsSettings.h"
#include "settings/Settings.h"
#include "shell/CommonModel.h"

namespace korvel::ecs::gui {

namespace {

constexpr qint64 kNeverSynced = std::numeric_limits<qint64>::min();
// One clock setting a minute at most, whoever asks: the clock needs time to follow.
constexpr qint64 kSyncGuardMs = 60000;
constexpr qint64 kSyncThresholdMs = 5000;

// Monotonic milliseconds of the last clock setting, shared by the whole process.
std::atomic<qint64>& lastSync()
{
    static std::atomic<qint64> last{kNeverSynced};
    return last;
}

qint64 steadyMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

QString zoneText(const QByteArray& id)
{
    // Up to the first zero byte, as the system hands it.
    return QString::fromUtf8(id.constData(), static_cast<int>(qstrnlen(id.constData(), id.size())));
}

// The zones the system knows, listed once.
bool knownZone(const QByteArray& id)
{
    static const QSet<QByteArray> known = [] {
        const QList<QByteArray> ids = QTimeZone::availableTimeZoneIds();
        return QSet<QByteArray>(ids.begin(), ids.end());
    }();
    return known.contains(id);
}

settings::EcsSettings* timeEcsSettings()
{
    settings::Settings* all = lookup::settings("settings is nullptr");
    return all ? lookup::present(all->ecsSettings(), "settings is nullptr") : nullptr;
}

}  // namespace

TimeSettingModel::TimeSettingModel(QObject* parent)
    : QObject(parent), m_tool(this), m_wall([] { return QDateTime::currentMSecsSinceEpoch(); }), m_monotonic(&steadyMs)
{
}

void TimeSettingModel::setClocks(Clock wall, Clock monotonic)
{
    m_wall = std::move(wall);
    m_monotonic = std::move(monotonic);
}

void TimeSettingModel::forgetLastSync()
{
    lastSync() = kNeverSynced;
}

QStringList TimeSettingModel::timeZoneIds() const
{
    QStringList ids;
    for (const QByteArray& id : QTimeZone::availableTimeZoneIds())
        ids.append(zoneText(id));
    return ids;
}

QString TimeSettingModel::getCurrentTimeZone() const
{
    return zoneText(QTimeZone::systemTimeZoneId());
}

QString TimeSettingModel::getCurrentTimeZoneDescription() const
{
    return describeZone(QTimeZone::systemTimeZone());
}

QString TimeSettingModel::getTimeZoneDescription(const QString& timeZone) const
{
    const QByteArray id = timeZone.toUtf8();
    return knownZone(id) ? describeZone(QTimeZone(id)) : QString();
}

QString TimeSettingModel::describeZone(const QTimeZone& zone) const
{
    if (!zone.isValid())
        return {};
    return zone.displayName(QDateTime::fromMSecsSinceEpoch(m_wall(), Qt::UTC), QTimeZone::OffsetName);
}

bool TimeSettingModel::changeTimeZone(const QString& timeZone)
{
    LOG_T << "changing time zone:" << timeZone;
    // The identifier goes to a root tool: only what the system itself lists is passed on.
    if (!knownZone(timeZone.toUtf8())) {
        LOG_E << "unknown time zone: " << timeZone;
        return false;
    }
    if (m_zoneChanging) {
        LOG_W << "a time zone change is still running, not started: " << timeZone;
        return false;
    }
    m_zoneChanging = true;
    m_tool.timezoneSet(timeZone, [this](const MaintenanceTool::Result& result) {
        m_zoneChanging = false;
        emit timeZoneChangedSignal(result.succeeded());
    });
    return true;
}

QString TimeSettingModel::getGnssTime() const
{
    if (!m_gnss)
        return tr("N/D");
    IGuiRoot* gui = lookup::guiRoot(lookup::quiet);
    CommonModel* common = gui ? gui->commonModel() : nullptr;
    const QString pattern = QStringLiteral("hh:mm:ss ") + (common ? common->getDateFormat() : QString());
    return QDateTime::fromMSecsSinceEpoch(m_gnss->utcMs, Qt::UTC).toString(pattern) + QStringLiteral(" UTC");
}

bool TimeSettingModel::synchronizeGNSSTime()
{
    if (!m_gnss) {
        LOG_E << "gnss time is nullptr";
        return false;
    }
    const qint64 now = m_monotonic();
    const qint64 last = lastSync();
    if (last != kNeverSynced && now - last < kSyncGuardMs)
        return false;
    // Taken before the start: a failed start also waits a minute.
    lastSync() = now;
    // The receiver may have gone quiet since: the time it gave has aged as long.
    const qint64 gnssNow = m_gnss->utcMs + (now - m_gnssReceivedAt);
    const qint64 wall = m_wall();
    const int offsetMinutes = QDateTime::fromMSecsSinceEpoch(wall, Qt::LocalTime).offsetFromUtc() / 60;
    return m_tool.timeSet(QDateTime::fromMSecsSinceEpoch(gnssNow, Qt::UTC), offsetMinutes);
}

bool TimeSettingModel::isSyncGnssTime5secsDiff() const
{
    settings::EcsSettings* ecs = timeEcsSettings();
    return ecs ? ecs->getSetting(settings::EcsSettings::SYNC_TIME_IF_5_SEC_DIFF).toBool() : false;
}

void TimeSettingModel::setSyncGnssTime5secsDiff(bool sync)
{
    if (settings::EcsSettings* ecs = timeEcsSettings())
        ecs->setSetting(settings::EcsSettings::SYNC_TIME_IF_5_SEC_DIFF, sync, true);
}

void TimeSettingModel::setGnssTime(const std::shared_ptr<korvel::sensors::GnssDatetime>& time)
{
    m_gnss = time;
    m_gnssReceivedAt = m_monotonic();
    if (!m_gnss || !isSyncGnssTime5secsDiff())
        return;
    if (std::llabs(m_wall() - m_gnss->utcMs) > kSyncThresholdMs)
        synchronizeGNSSTime();
}

}  // namespace korvel::ecs::gui

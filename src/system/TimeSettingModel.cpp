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

// __DATE__ reads "Dec 13 2026"; its month names are C's whatever the locale.
qint64 compiledDateMs(const char* text)
{
    static const char* const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const QStringList parts = QString::fromLatin1(text).simplified().split(QLatin1Char(' '));
    if (parts.size() != 3)
        return 0;
    int month = 0;
    for (int i = 0; i < 12; ++i)
        if (parts[0] == QLatin1String(months[i]))
            month = i + 1;
    const QDate date(parts[2].toInt(), month, parts[1].toInt());
    return date.isValid() ? QDateTime(date, QTime(0, 0), Qt::UTC).toMSecsSinceEpoch() : 0;
}

settings::EcsSettings* timeEcsSettings()
{
    settings::Settings* all = lookup::settings("settings is nullptr");
    return all ? lookup::present(all->ecsSettings(), "settings is nullptr") : nullptr;
}

}  // namespace

TimeSettingModel::TimeSettingModel(QObject* parent)
    : QObject(parent), m_tool(this), m_wall([] { return QDateTime::currentMSecsSinceEpoch(); }), m_monotonic(&steadyMs),
      m_earliestMs(buildDateMs()),
      m_latestMs(QDateTime::fromMSecsSinceEpoch(buildDateMs(), Qt::UTC).addYears(kServiceLifeYears).toMSecsSinceEpoch())
{
}

qint64 TimeSettingModel::buildDateMs()
{
    static const qint64 built = compiledDateMs(__DATE__);
    return built;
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

QString TimeSettingModel::getGnssTimeState() const
{
    switch (m_taken) {
    case Taken::Nothing: return {};
    case Taken::Yes:
        return stepAwaitsOfficer() ? tr("Valid, but more than a day from the console clock: Sync sets it")
                                   : tr("Valid");
    case Taken::NoFix: return tr("Not used: the receiver has no valid fix");
    case Taken::BeforeBuild: return tr("Not used: the date is before this software was built");
    case Taken::AfterServiceLife: return tr("Not used: the date is beyond this software's service life");
    case Taken::Unconfirmed: return tr("Not used yet: the receiver has to confirm the time");
    }
    return {};
}

bool TimeSettingModel::synchronizeGNSSTime()
{
    const bool set = setClock();
    // The officer's word: a large step is his; the ship's time takes it from now on.
    if (set)
        m_stepConfirmed = true;
    return set;
}

bool TimeSettingModel::setClock()
{
    if (!m_gnss) {
        LOG_E << "gnss time is nullptr";
        return false;
    }
    if (m_takenUtcMs < 0) {
        LOG_W << "the clock is not set from GNSS: " << getGnssTimeState();
        return false;
    }
    const qint64 now = m_monotonic();
    const qint64 last = lastSync();
    if (last != kNeverSynced && now - last < kSyncGuardMs)
        return false;
    // Taken before the start: a failed start also waits a minute.
    lastSync() = now;
    // The receiver may have gone quiet since: the time it gave has aged as long.
    const qint64 gnssNow = m_takenUtcMs + (now - m_takenAt);
    const qint64 wall = m_wall();
    const int offsetMinutes = QDateTime::fromMSecsSinceEpoch(wall, Qt::LocalTime).offsetFromUtc() / 60;
    return m_tool.timeSet(QDateTime::fromMSecsSinceEpoch(gnssNow, Qt::UTC), offsetMinutes);
}

qint64 TimeSettingModel::stepMs() const
{
    return m_takenUtcMs < 0 ? 0 : m_takenUtcMs + (m_monotonic() - m_takenAt) - m_wall();
}

qint64 TimeSettingModel::shipTimeOffsetMs() const
{
    if (m_takenUtcMs < 0 || !isSyncGnssTime5secsDiff())
        return 0;
    const qint64 offset = stepMs();
    if (std::llabs(offset) <= kSyncThresholdMs)
        return 0;
    return stepAwaitsOfficer() ? 0 : offset;
}

bool TimeSettingModel::shipTimeKnown() const
{
    return m_takenUtcMs >= 0 || !isSyncGnssTime5secsDiff();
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

TimeSettingModel::Taken TimeSettingModel::judge(const korvel::sensors::GnssDatetime& time, qint64 now)
{
    if (!time.isValid()) {
        m_run = 0;
        return Taken::NoFix;
    }
    if (time.utcMs < m_earliestMs) {
        m_run = 0;
        return Taken::BeforeBuild;
    }
    if (time.utcMs > m_latestMs) {
        m_run = 0;
        return Taken::AfterServiceLife;
    }
    // A receiver's step agrees with ours; a jump (a week-number rollover, a reset) starts anew.
    const qint64 step = time.utcMs - m_runUtcMs;
    if (m_run > 0 && std::llabs(step - (now - m_runAt)) <= kConfirmToleranceMs) {
        // Several sentences of one second say the same once.
        if (step > 0)
            ++m_run;
    } else {
        m_run = 1;
    }
    m_runUtcMs = time.utcMs;
    m_runAt = now;
    return m_run >= kConfirmations ? Taken::Yes : Taken::Unconfirmed;
}

void TimeSettingModel::setGnssTime(const std::shared_ptr<korvel::sensors::GnssDatetime>& time)
{
    const qint64 now = m_monotonic();
    m_gnss = time;
    const Taken before = m_taken;
    m_taken = time ? judge(*time, now) : Taken::Nothing;
    if (m_taken != Taken::Yes) {
        if (!time)
            m_run = 0;
        m_takenUtcMs = -1;
        m_stepConfirmed = false;
        m_stepAwaited = false;
        // Told once per change; waiting for confirmation is the normal start.
        if (m_taken != before && m_taken != Taken::Unconfirmed && m_taken != Taken::Nothing)
            LOG_W << "the clock is not set from GNSS: " << getGnssTimeState();
        return;
    }
    m_takenUtcMs = time->utcMs;
    m_takenAt = now;
    const qint64 step = std::llabs(stepMs());
    // The officer's word holds for the step he saw, until the clock has taken it.
    if (step <= kLargestAutomaticStepMs)
        m_stepConfirmed = false;
    if (!isSyncGnssTime5secsDiff() || step <= kSyncThresholdMs) {
        m_stepAwaited = false;
        return;
    }
    if (step <= kLargestAutomaticStepMs) {
        setClock();
    } else if (!m_stepAwaited && !m_stepConfirmed) {
        LOG_W << "the clock is not set from GNSS by itself: a step of " << step / (24 * 3600000LL)
              << " days waits for the officer's Sync";
    }
    m_stepAwaited = stepAwaitsOfficer();
}

bool TimeSettingModel::stepAwaitsOfficer() const
{
    return m_takenUtcMs >= 0 && !m_stepConfirmed && isSyncGnssTime5secsDiff() &&
           std::llabs(stepMs()) > kLargestAutomaticStepMs;
}

}  // namespace korvel::ecs::gui

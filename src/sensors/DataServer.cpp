/*
 * Feeds other bridge equipment from a one-second timer: screenshots and lists of the charts in use
 * go to the VDR, and voyage and ship data go to AIS sensors. Text for AIS and BAM and operator
 * activity for BNWAS are sent on request. A due VDR slot grabs the screen on the object's thread,
 * encodes it on a one-thread pool, then returns to send the file and perhaps the chart list. A
 * file sent waits in the pending transfers until the host reports it or it goes stale, then is
 * deleted. That table is mutex-guarded, and the outcome drives the Lost VDR alert.
 */
#include "sensors/DataServer.h"

#include <QDateTime>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QLocale>
#include <QTimerEvent>

#include <algorithm>
#include <cmath>
#include <exception>
#include <optional>
#include <vector>

#include "core/GuiRoot.h"
#include "core/Log.h"
#include "core/Lookup.h"
#include "core/utils/ImageFile.h"
#include "core/utils/HandOver.h"
#include "core/utils/SystemPaths.h"
#include "korvel/bam/IAlertsManager.h"
#include "korvel/sensors/ISensorManager.h"
#include "sdk/ICellsInfo.h"
#include "sdk/ISDKScene.h"
#include "sdk/IScene.h"
#include "sensors/MasterSlaveHandler.h"
#include "sensors/OwnShip.h"
#include "settings/SensorSettings.h"
#include "settings/Settings.h"
#include "settings/VesselSettings.h"
#include "ulvaric/nmea/NmeaSentences.h"
#include "core/utils/Methods.h"

namespace korvel::ecs {

namespace {

using korvel::sensors::SensorConfig;
using korvel::sensors::SensorType;
using korvel::sensors::WriteOption;

// Raising, rectifying and terminating must use this same id with the name "lostVDR", or they would
// address different alerts.
constexpr int kLostVdrAlertId = 3002;
// Measured on the steady clock from construction, so the first AIS data goes out about five
// minutes after the start.
constexpr auto kAisDataInterval = std::chrono::seconds(300);
constexpr auto kChartsInfoSpacing = std::chrono::seconds(2);
constexpr char kGpioService[] = "com.korvel.GPIO";

// Ids of the enabled sensors of one kind, in the sensor manager's order.
std::vector<std::string> enabledSensors(korvel::sensors::ISensorManager& manager, SensorType type)
{
    // The configurations are read afresh on each call, so a sensor switched on or off counts from
    // the next send without a restart.
    std::vector<SensorConfig> configs;
    manager.getSensorConfigs(configs);
    std::vector<std::string> ids;
    for (const auto& config : configs) {
        if (config.active && config.type == static_cast<int>(type))
            ids.push_back(config.id);
    }
    return ids;
}

// The two strings are literals, so the pointers stay valid for the life of the program and can be
// copied freely.
struct ImageFormat
{
    const char* extension;
    const char* contentType;
};

// Maps the stored format setting to a file suffix and the MIME type given to the VDR. A code
// outside 1 to 3, including the 0 that an unreadable setting converts to, gives ".jpg".
ImageFormat imageFormat(int code)
{
    switch (code) {
    case 1: return {".png", "image/png"};
    case 2: return {".bmp", "image/x-ms-bmp"};
    case 3: return {".jpeg", "image/jpeg"};
    default: return {".jpg", "image/jpg"};
    }
}

// Sub-millisecond digits are cut off, as QDateTime holds no more. The result is in UTC, so file
// names and headers do not move with the local time zone.
QDateTime utc(std::chrono::system_clock::time_point time)
{
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(time.time_since_epoch());
    return QDateTime::fromMSecsSinceEpoch(ms.count(), Qt::UTC);
}

// Cuts the fraction off rather than rounding: 12.9 s gives 12. Slot comparisons therefore work on
// seconds that have fully begun.
int64_t wholeSeconds(std::chrono::system_clock::time_point time)
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(time.time_since_epoch()).count() / 1000000000;
}

// Returns 0 both when the cell lacks the attribute and when its value is no unsigned number, so a
// caller cannot tell these from a real 0.
uint32_t cellAttribute(const IChartCell& cell, int code)
{
    QVariant value;
    if (!cell.getAttributeValue(code, value))
        return 0;
    bool ok = false;
    const uint number = value.toUInt(&ok);
    return ok ? number : 0;
}

// A cell name comes from chart data: it keeps to its own line of the document.
std::string oneLine(const std::wstring& name)
{
    QString text = QString::fromStdWString(name);
    for (QChar& c : text) {
        if (c.category() == QChar::Other_Control)
            c = QLatin1Char('?');
    }
    return text.toUtf8().toStdString();
}

// Own ship's reference point distance as the SSD carries it: whole metres, rounded up.
int referenceDistance(double metres)
{
    // NaN stands for an unknown distance and must be caught first, since converting it to int is
    // undefined. Otherwise 12.1 m gives 13 and 12.0 m stays 12.
    return std::isnan(metres) ? 0 : static_cast<int>(std::ceil(metres));
}

}  // namespace

DataServer::DataServer(QObject* parent) : DataServer(Environment{}, parent) {}

DataServer::DataServer(Environment environment, QObject* parent) : QObject(parent), m_env(std::move(environment))
{
    // Only the functions left empty are filled in, so a caller can replace single services. The
    // clocks come first because the start times below are read from them.
    if (!m_env.wallClock)
        m_env.wallClock = [] { return std::chrono::system_clock::now(); };
    if (!m_env.steadyClock)
        m_env.steadyClock = [] { return std::chrono::steady_clock::now(); };
    if (!m_env.grabScreen) {
        m_env.grabScreen = [] {
            IGuiRoot* gui = lookup::guiRoot(lookup::quiet);
            return gui ? gui->grabScreen() : QImage();
        };
    }
    if (!m_env.cellsInfo)
        m_env.cellsInfo = &DataServer::mainSceneCells;
    if (!m_env.voyageArrival) {
        m_env.voyageArrival = [] {
            IVoyageState* voyage = lookup::voyageState(lookup::quiet);
            return voyage ? voyage->arrival() : IVoyageState::Arrival{};
        };
    }
    // Starting all marks at the present means nothing is sent at once: the first screenshot waits
    // for the next slot, and the first tick sees no false clock step.
    const auto steady = steadyNow();
    m_lastOperatorActionTime = steady;
    m_lastAisDataTime = steady;
    m_lastChartsInfoTime = steady;
    m_lastImageTime = wallNow();
    m_tickWall = m_lastImageTime;
    m_tickSteady = steady;
    m_imageThread = std::make_unique<QThreadPool>();
    // One thread keeps picture writing in sequence and off the thread that runs the timer.
    m_imageThread->setMaxThreadCount(1);
    m_timerId = startTimer(1000, Qt::CoarseTimer);
    watchGpio();
}

DataServer::~DataServer()
{
    // A picture being written posts back to this object.
    waitForPool(*m_imageThread);
    // Comes after the wait, so no job is still running when the files of unreported transfers are
    // deleted.
    cleanup();
}

// Nothing reads the GPIO service yet; whether it is there is kept for who will. Followed on the
// module's own connection, which waits for no daemon and comes back with the bus.
void DataServer::watchGpio()
{
    // Without a follow function the availability flag simply keeps its initial value.
    if (m_env.followService)
        m_env.followService(QString::fromLatin1(kGpioService), this,
                            [this](bool present) { m_gpioAvailable = present; });
}

// One tick. The clock step is followed before the slot is tested, because the test relies on the
// corrected time of the last image. An exception skips the rest of this tick only; the timer keeps
// running.
void DataServer::timerEvent(QTimerEvent* event)
{
    if (!event || event->timerId() != m_timerId)
        return;
    try {
        dropStaleTransfers();
        followWallClock();
        if (sheduleVDR())
            processVdr();
        const auto now = steadyNow();
        if (now > m_lastAisDataTime + kAisDataInterval) {
            // Set before sending, so a failed or throwing send waits for the next full interval
            // instead of being repeated every second.
            m_lastAisDataTime = now;
            const bool sent = sendDataToAis();
            LOG_T << "Ais data sent " << (sent ? "successful" : "failed");
        }
    } catch (...) {
        // Nothing thrown by a host service may leave through the host's event loop.
        LOG_E << "data server tick failed";
    }
}

// --- VDR feed

// The slots are the wall clock's, the time between screenshots is the steady clock's: when the
// clock is stepped (the time setting from GNSS does so) the last screenshot moves with it, so
// that the next one still comes within one interval.
void DataServer::followWallClock()
{
    const auto wall = wallNow();
    const auto steady = steadyNow();
    // Both differences cover the same tick, so what remains is the jump of the wall clock. If the
    // wall clock moved 3601 s while the steady clock moved 1 s, the step is 3600 s; a clock set
    // back gives a negative step.
    const auto step = std::chrono::duration_cast<std::chrono::milliseconds>(wall - m_tickWall) -
                      std::chrono::duration_cast<std::chrono::milliseconds>(steady - m_tickSteady);
    // Renewed even when the step is ignored below, so small differences between the clocks are
    // dropped tick by tick and do not add up to a false step.
    m_tickWall = wall;
    m_tickSteady = steady;
    if (std::chrono::abs(step) < kWallClockStep)
        return;
    // The distance between the last image and now is preserved. Without this, a clock set back one
    // hour would hold the next slot off for about an hour.
    m_lastImageTime += step;
    LOG_I << "wall clock stepped by " << step.count() / 1000.0 << " s; the VDR slots follow it";
}

// Tells whether a VDR slot has come since the last image. Slots lie at whole multiples of the
// interval since the epoch, moved by the shift, so they do not depend on when the program started.
// Without sensor settings no slot is ever due.
bool DataServer::sheduleVDR() const
{
    settings::Settings* all = lookup::settings(lookup::quiet);
    settings::SensorSettings* sensor = all ? all->sensorSettings() : nullptr;
    if (!sensor)
        return false;
    using Key = settings::SensorSettings;
    const QVariant intervalSetting = sensor->getSetting(Key::VDR_ACTIVE_INTERVAL);
    int64_t interval = intervalSetting.toLongLong();
    int64_t shift = sensor->getSetting(Key::VDR_START_SHIFT).toLongLong();
    // The loader holds the file to the interval's row, but a value set since may be anything: one
    // below 1 must never reach the division, nor one so large that the slot's arithmetic
    // overflows.
    const settings::SettingRule* row = settings::sensorRules().rule(Key::VDR_ACTIVE_INTERVAL);
    if (interval < row->from || interval > row->to) {
        // Logged once for a run of refused values, since this is evaluated at every tick. A valid
        // value clears the flag, so a later bad one is logged again.
        if (!m_intervalRefused)
            LOG_W << "VDR_ACTIVE_INTERVAL " << intervalSetting.toString().toStdString() << " refused; VDR images every "
                  << kDefaultVdrInterval << " s";
        m_intervalRefused = true;
        interval = kDefaultVdrInterval;
    } else {
        m_intervalRefused = false;
    }
    // A shift of whole intervals gives the same slots: within one interval, nothing overflows.
    shift = (shift % interval + interval) % interval;
    // Finds the first slot strictly after the last image. With interval 15, shift 5 and last 100,
    // (95 / 15 + 1) * 15 + 5 gives 110; with last exactly 110 it gives 125. Several missed slots
    // lead to one image, not to a burst. A shift of -5 was turned into 10 above, which names the
    // same slots.
    const int64_t last = wholeSeconds(m_lastImageTime);
    const int64_t next = ((last - shift) / interval + 1) * interval + shift;
    return wholeSeconds(wallNow()) >= next;
}

// Refreshes the fields used by the image format, the destination and the headers. When it returns
// false some or all of them keep their earlier values.
bool DataServer::readVdrSettings()
{
    settings::Settings* all = lookup::settings(lookup::quiet);
    settings::SensorSettings* sensor = all ? all->sensorSettings() : nullptr;
    if (!sensor)
        return false;
    try {
        using Key = settings::SensorSettings;
        m_imageFormat = sensor->getSetting(Key::VDR_IMAGE_FORMAT).toInt();
        m_vdrSfi = sensor->getSetting(Key::VDR_SFI).toString().toUtf8().toStdString();
        m_deviceName = sensor->getSetting(Key::DEVICE_NAME).toString().toUtf8().toStdString();
        m_location = sensor->getSetting(Key::LOCATION).toString().toUtf8().toStdString();
        // A station without a master/slave handler counts as active; with one, only the master
        // does.
        m_isActive = true;
        if (MasterSlaveHandler* handler = lookup::masterSlaveHandler(lookup::quiet))
            m_isActive = handler->isMaster();
        return true;
    } catch (const std::exception& e) {
        LOG_E << "readVdrSettings failed: " << e.what();
        return false;
    }
}

// Gives the path without a suffix. The screenshot and the chart list of one cycle add their own,
// for example ".png" and ".txt", and so share a time stamp down to the millisecond.
QString DataServer::makeVdrOutPath() const
{
    const QString dir = m_env.screenshotDir.isEmpty() ? SystemPaths::current().screenshotsDir : m_env.screenshotDir;
    if (!QDir(dir).exists())
        QDir().mkdir(dir);
    return dir + '/' + utc(wallNow()).toString(QStringLiteral("yyMMdd,hhmmss,zzz"));
}

// Starts one VDR cycle and fills m_shot, which screenshotWritten and sendChartsUsed read later.
// Exceptions are logged here, so the AIS part of the same tick still runs.
void DataServer::processVdr()
{
    try {
        // While a picture is being written, m_shot belongs to that cycle. A new one would
        // overwrite the path and sensor that its completion still needs.
        if (m_shot.underWay)
            return;
        auto manager = lookup::sensorManager(lookup::quiet);
        if (!manager)
            return;
        std::vector<SensorConfig> configs;
        manager->getSensorConfigs(configs);
        const SensorConfig* vdr = nullptr;
        for (const auto& config : configs) {
            // The first active VDR in the manager's order is served; further ones are ignored.
            if (config.active && config.type == static_cast<int>(SensorType::Vdr)) {
                vdr = &config;
                break;
            }
        }
        if (!vdr || vdr->id.empty()) {
            // With no VDR configured there is nothing to lose, so an alert left from earlier is
            // ended rather than rectified.
            terminateVdrAlert();
            return;
        }
        readVdrSettings();
        m_shot.manager = manager;
        m_shot.sensorId = vdr->id;
        m_shot.base = makeVdrOutPath();
        // The chart list's spacing is measured from this moment, so the time spent encoding the
        // picture does not count.
        m_shot.started = steadyNow();
        LOG_T << "VDR sent";

        const ImageFormat format = imageFormat(m_imageFormat);
        m_shot.image = m_shot.base + QLatin1String(format.extension);
        m_shot.contentType = format.contentType;
        // Only the grab holds this thread: encoding a full screen takes far longer.
        const QImage shot = m_env.grabScreen();
        if (shot.isNull()) {
            // Not taken: the slot is tried again at the next tick.
            sendChartsUsed();
            m_shot.manager.reset();
            return;
        }
        m_shot.underWay = true;
        // The old slot mark is kept because the new one is set before the outcome is known. Moving
        // it now keeps the following ticks from seeing the same slot as due, and a failed write
        // puts it back.
        m_shot.slotBefore = m_lastImageTime;
        m_lastImageTime = wallNow();
        // The job works on its own copies of the writer, path and image, so it touches no member
        // from the pool thread; the result is posted back.
        startOnPool(*m_imageThread, [this, writer = m_writer, path = m_shot.image, shot] {
            const AtomicWriter::Result written = writeImage(writer, path, shot);
            // The server waits for this thread before it goes; its answer is dropped with the server.
            postTo(this, [this, written] { screenshotWritten(written); });
        });
    } catch (const std::exception& e) {
        LOG_E << "processVdr failed: " << e.what();
    } catch (...) {
        LOG_E << "processVdr failed";
    }
}

// Second half of the cycle, after the picture has been written or has failed. The chart list goes
// out in both cases, and the manager is released last because that list still needs it.
void DataServer::screenshotWritten(const AtomicWriter::Result& written)
{
    try {
        m_shot.underWay = false;
        if (written) {
            sendVdrFile(m_shot.manager, m_shot.sensorId, m_shot.image.toUtf8().toStdString(), m_shot.contentType, true);
        } else {
            // Nothing at the name; the slot is tried again at the next tick.
            LOG_E << "VDR screenshot " << m_shot.image.toStdString() << " not written: " << written.error.toStdString();
            m_lastImageTime = m_shot.slotBefore;
        }
        sendChartsUsed();
        m_shot.manager.reset();
    } catch (const std::exception& e) {
        LOG_E << "VDR screenshot not sent: " << e.what();
    } catch (...) {
        LOG_E << "VDR screenshot not sent";
    }
}

// Sends the chart list when it has changed, or when kChartsInfoRepeat has passed since it was last
// sent. It needs the manager, sensor id, base path and start time in m_shot, so callers must not
// reset these first.
void DataServer::sendChartsUsed()
{
    const auto now = m_shot.started;
    // The comparison is strict: a list may follow the last one sent only after more than two
    // seconds, even if the charts have changed.
    if (!(m_lastChartsInfoTime + kChartsInfoSpacing < now))
        return;
    const std::string document = makeChartsUsedInfo();
    if (document == m_lastChartsInfo && !(m_lastChartsInfoTime + kChartsInfoRepeat < now))
        return;
    const QString file = m_shot.base + QStringLiteral(".txt");
    const auto written = m_writer.write(file, QByteArray::fromStdString(document));
    if (!written) {
        // Not sent and not taken as sent: the next cycle tries again.
        LOG_E << "charts-used file " << file.toStdString() << " not written: " << written.error.toStdString();
        return;
    }
    // A refused document is not taken as sent: the next cycle offers it again.
    if (!sendVdrFile(m_shot.manager, m_shot.sensorId, file.toUtf8().toStdString(), "text/plain", false))
        return;
    // Text and time are recorded together, and only after acceptance; the comparisons above rely
    // on both describing the last list that was sent.
    m_lastChartsInfo = document;
    m_lastChartsInfoTime = now;
}

// Default source of chart cells. Null when there is no main scene, which the caller turns into an
// empty document.
std::shared_ptr<ICellsInfo> DataServer::mainSceneCells()
{
    ISDKScene* sdkScene = mainSdkScene();
    if (!sdkScene)
        return nullptr;
    auto info = sdkScene->getCellsInfo();
    if (!info)
        LOG_E << "info is nullptr";
    return info;
}

std::string DataServer::makeChartsUsedInfo()
{
    try {
        const auto info = m_env.cellsInfo();
        if (!info)
            return {};
        std::string document = "identifier=VDRI\r\nidentifier.version=1.0\r\n";
        std::vector<IChartCellSP> cells;
        info->getCells({}, cells);
        unsigned number = 0;
        for (const auto& cell : cells) {
            if (!cell)
                continue;
            // The number rises only for cells that exist, so the list has no gaps: cell, null,
            // cell gives chart1 and chart2.
            const std::string chart = "chart.chart" + std::to_string(++number);
            std::wstring name;
            cell->getName(name);
            document += chart + "=" + oneLine(name) + "\r\n";
            document += chart + ".edition=" + std::to_string(cellAttribute(*cell, CA_Edition)) + "\r\n";
            document += chart + ".update=" + std::to_string(cellAttribute(*cell, CA_UpdateNumber)) + "\r\n";
        }
        return document;
    } catch (const std::exception& e) {
        LOG_E << "makeChartsUsedInfo failed: " << e.what();
        return {};
    }
}

// Builds the header block sent with each file. Time and milliseconds come from one clock reading,
// so they cannot straddle a second. The C locale keeps day and month names English whatever the
// user's language. Empty source and location are left out.
QByteArray DataServer::vdrHeader(bool withActive) const
{
    const QDateTime time = utc(wallNow());
    QByteArray header = "VDRI/1.0\r\n";
    header += "Time: " + QLocale::c().toString(time, QStringLiteral("ddd, d MMM yyyy hh:mm:ss")).toLatin1() + "\r\n";
    header += "Time-ms: " + time.toString(QStringLiteral("zzz")).toLatin1() + "\r\n";
    if (!m_deviceName.empty())
        header += "Source: " + QByteArray::fromStdString(m_deviceName) + "\r\n";
    if (!m_location.empty())
        header += "Location: " + QByteArray::fromStdString(m_location) + "\r\n";
    if (withActive)
        header += QByteArray("Active: ") + (m_isActive ? "yes" : "no") + "\r\n";
    return header;
}

// Hands a file to the sensor manager and takes over its deletion: at once if the write is refused,
// throws or is already reported, otherwise when the report arrives or the transfer goes stale.
// Returns true when the manager accepted it, even if the transfer has already been reported as
// failed.
bool DataServer::sendVdrFile(const std::shared_ptr<korvel::sensors::ISensorManager>& manager,
                             const std::string& sensorId, const std::string& filePath, const std::string& contentType,
                             bool withActive)
{
    if (!manager)
        return false;
    const std::map<WriteOption, std::any> options{
        {WriteOption::IsFile, true},
        {WriteOption::Destinations, std::vector<std::string>{m_vdrSfi}},
        {WriteOption::MimeType, contentType},
        {WriteOption::Headers, std::vector<std::string>{vdrHeader(withActive).toStdString()}},
    };
    const QString path = QString::fromStdString(filePath);
    {
        std::lock_guard<std::mutex> lock(m_pendingMutex);
        // Tells setSensorsWriteStatus that a number it does not know may belong to a write whose
        // number has not been returned yet, so the report must be kept.
        ++m_writesInFlight;
    }
    // The host may report the write from inside this call, on this thread: no lock held here.
    uint64_t number = 0;
    try {
        number = manager->writeWithOptions(sensorId, filePath, options);
    } catch (...) {
        {
            std::lock_guard<std::mutex> lock(m_pendingMutex);
            // The last write to finish clears the early reports: nobody is left to claim them.
            // While another is in flight they stay, since one may be its own.
            if (--m_writesInFlight == 0)
                m_earlyReports.clear();
        }
        QFile::remove(path);
        vdrWriteRefused(path);
        throw;
    }
    std::optional<bool> reported;
    {
        std::lock_guard<std::mutex> lock(m_pendingMutex);
        // Checking for an early report and registering the transfer happen under one lock. A
        // report therefore either is found here or finds the pending entry; it cannot fall between
        // the two.
        if (number != 0) {
            const auto early = m_earlyReports.find(number);
            if (early != m_earlyReports.end()) {
                reported = early->second;
                m_earlyReports.erase(early);
            } else {
                m_pendingTransfers[number] = {path, steadyNow()};
            }
        }
        if (--m_writesInFlight == 0)
            m_earlyReports.clear();
    }
    // In these cases no pending entry exists, so no later report would delete the file.
    if (number == 0 || reported)
        QFile::remove(path);
    if (number == 0) {
        vdrWriteRefused(path);
        return false;
    }
    // Ends a run of refusals, so the next refusal is logged again. The alert itself is changed
    // only by a report.
    m_vdrRefusing = false;
    if (reported)
        processVdrAlert(*reported);
    return true;
}

// Nothing reaches the VDR: the officer is told as for a transfer that failed.
void DataServer::vdrWriteRefused(const QString& path)
{
    // Only the log line is limited to the first refusal of a run; the alert is raised every time.
    if (!m_vdrRefusing)
        LOG_W << "VDR output refused " << path.toStdString() << "; Lost VDR raised";
    m_vdrRefusing = true;
    processVdrAlert(false);
}

// Takes the host's report on a write. A known number closes its transfer, a number arriving during
// a write is kept for sendVdrFile, and any other, such as one for a transfer already dropped as
// stale, is ignored.
void DataServer::setSensorsWriteStatus(const korvel::sensors::SensorWriteStatus& status)
{
    QString file;
    {
        std::lock_guard<std::mutex> lock(m_pendingMutex);
        auto it = m_pendingTransfers.find(status.messageNumber);
        if (it == m_pendingTransfers.end()) {
            if (m_writesInFlight > 0)
                m_earlyReports[status.messageNumber] = status.success;
            return;
        }
        file = it->second.path;
        m_pendingTransfers.erase(it);
    }
    QFile::remove(file);
    // The alert manager is the host's: not called with the lock held.
    processVdrAlert(status.success);
}

// Gives up transfers that have waited longer than kPendingLimit. They are collected under the
// lock, while file removal, logging and one alert for the whole batch follow after it is released.
void DataServer::dropStaleTransfers()
{
    const auto limit = steadyNow() - kPendingLimit;
    std::vector<std::pair<uint64_t, QString>> stale;
    {
        std::lock_guard<std::mutex> lock(m_pendingMutex);
        for (auto it = m_pendingTransfers.begin(); it != m_pendingTransfers.end();) {
            if (it->second.since < limit) {
                stale.emplace_back(it->first, it->second.path);
                it = m_pendingTransfers.erase(it);
            } else {
                ++it;
            }
        }
    }
    if (stale.empty())
        return;
    // The VDR never answered: its files must not fill the disk, and the officer must know.
    for (const auto& [number, path] : stale) {
        LOG_W << "VDR transfer msg# " << number << " not reported within " << kPendingLimit.count() << " min; "
              << path.toStdString() << " dropped";
        QFile::remove(path);
    }
    processVdrAlert(false);
}

// A success rectifies the alert and a failure raises it, so the latest outcome decides its state.
// Without an alert manager the outcome is dropped.
void DataServer::processVdrAlert(bool success) const
{
    auto alerts = lookup::alertsManager(lookup::quiet);
    if (!alerts)
        return;
    auto key = alerts->createKey("", "lostVDR", kLostVdrAlertId);
    if (!key)
        return;
    if (success) {
        alerts->rectify(key);
    } else {
        const std::wstring text = L"Lost VDR";
        alerts->raise(key, korvel::bam::Caution, korvel::bam::CategoryB, text, text, tr("Lost VDR").toStdWString());
    }
}

void DataServer::terminateVdrAlert() const
{
    auto alerts = lookup::alertsManager(lookup::quiet);
    if (!alerts)
        return;
    if (auto key = alerts->createKey("", "lostVDR", kLostVdrAlertId))
        alerts->terminate(key);
}

void DataServer::addPendingVdrTransfer(uint64_t messageNumber, const QString& filePath)
{
    // Registering a number again replaces its path and restarts its waiting time.
    std::lock_guard<std::mutex> lock(m_pendingMutex);
    m_pendingTransfers[messageNumber] = {filePath, steadyNow()};
}

std::map<uint64_t, QString> DataServer::pendingVdrTransfers() const
{
    // The caller gets a copy made under the lock, so reports arriving later neither change nor
    // invalidate it.
    std::lock_guard<std::mutex> lock(m_pendingMutex);
    std::map<uint64_t, QString> paths;
    for (const auto& [number, pending] : m_pendingTransfers)
        paths.emplace(number, pending.path);
    return paths;
}

// Deletes the files of transfers still waiting for a report, as no report will be handled once the
// object is gone.
void DataServer::cleanup()
{
    std::lock_guard<std::mutex> lock(m_pendingMutex);
    for (const auto& entry : m_pendingTransfers)
        QFile::remove(entry.second.path);
    m_pendingTransfers.clear();
}

// --- Other outputs

bool DataServer::sendDataToAis() const
{
    auto manager = lookup::sensorManager({"sensorManager is nullptr", 0});
    if (!manager)
        return false;
    const auto sensors = enabledSensors(*manager, SensorType::Ais);
    // Having no AIS sensor counts as success: there was nothing to send.
    if (sensors.empty())
        return true;
    settings::Settings* all = lookup::settings({"settings is nullptr", 0});
    if (!all)
        return false;
    settings::VesselSettings* vessel = lookup::present(all->vesselSettings(), {"vessel settings is nullptr", 0});
    if (!vessel)
        return false;
    using Key = settings::VesselSettings;
    const std::string address = "$" + talker;

    ulvaric::nmea::data::NmeaVSD vsd;
    vsd.setAddress(address);
    vsd.setShipType(vessel->getSetting(Key::SHIP_TYPE).toInt());
    double draught = vessel->getSetting(Key::VESSEL_DRAUGHT_CURRENT).toDouble();
    // A barge value is stale once the barge is gone: it counts only while one is pushed.
    if (vessel->getSetting(Key::BARGE_IS_EXIST).toBool())
        draught = std::max(draught, vessel->getSetting(Key::BARGE_DRAUGHT_CURRENT).toDouble());
    vsd.setMaxDraught(draught);
    vsd.setPersonsOnBoard(vessel->getSetting(Key::PEOPLE_ON_BOARD).toInt());
    const IVoyageState::Arrival arrival = m_env.voyageArrival();
    if (!arrival.destination.empty())
        vsd.setDestination(arrival.destination);
    // Zero means no arrival time is known; the fields are then set to empty and 0. An arrival of
    // 3660 s gives "010100.00", day 1, month 1, in UTC.
    if (arrival.etaSeconds != 0) {
        const QDateTime eta = QDateTime::fromSecsSinceEpoch(arrival.etaSeconds, Qt::UTC);
        vsd.setEtaTime(eta.toString(QStringLiteral("hhmmss")).toStdString() + ".00");
        vsd.setEtaDay(eta.date().day());
        vsd.setEtaMonth(eta.date().month());
    } else {
        vsd.setEtaTime({});
        vsd.setEtaDay(0);
        vsd.setEtaMonth(0);
    }
    vsd.setNavigationalStatus(vessel->getSetting(Key::NAVIGATION_STATUS).toInt());
    vsd.setRegionalFlags(0);

    ulvaric::nmea::data::NmeaSSD ssd;
    ssd.setAddress(address);
    ssd.setCallSign(vessel->getSetting(Key::CALL_SIGN).toString().toUtf8().toStdString());
    ssd.setShipName(vessel->getSetting(Key::SHIP_NAME).toString().toUtf8().toStdString());
    // Without own ship the reference distances are left as the sentence object starts with them,
    // and the rest is still sent.
    if (vessel::OwnShip* ownShip = lookup::ownShip(lookup::quiet)) {
        ssd.setRefA(referenceDistance(ownShip->ccrpA()));
        ssd.setRefB(referenceDistance(ownShip->ccrpB()));
        ssd.setRefC(referenceDistance(ownShip->ccrpC()));
        ssd.setRefD(referenceDistance(ownShip->ccrpD()));
    }
    ssd.setDte('1');
    ssd.setSourceId(talker);

    const std::string vsdText = vsd.serialize();
    const std::string ssdText = ssd.serialize();
    // Both sentences must be built before either is written, so no sensor receives just one of
    // them because the other could not be built.
    if (vsdText.empty() || ssdText.empty()) {
        LOG_E << "AIS data not built: talker \"" << talker << "\" unusable";
        return false;
    }
    // One failed write does not stop the others: every sensor is offered both sentences, and the
    // result is true only if none returned 0.
    bool allWritten = true;
    for (const auto& id : sensors) {
        const uint64_t vsdNumber = manager->writeSentence(id, vsdText);
        const uint64_t ssdNumber = manager->writeSentence(id, ssdText);
        if (vsdNumber == 0)
            LOG_E << "VSD written error to " << id;
        if (ssdNumber == 0)
            LOG_E << "SSD written error to " << id;
        allWritten = allWritten && vsdNumber != 0 && ssdNumber != 0;
        LOG_T << "written to " << id << " msg# " << vsdNumber << ", " << ssdNumber;
    }
    return allWritten;
}

// Sends a broadcast text as BBM or an addressed one as ABM. The MMSI and the acknowledgement
// request apply only to the addressed form. The sequential id is set even if the sentence then
// cannot be built, but the message number only once it is offered to the manager.
bool DataServer::sendAisTextMessage(const std::string& sensorId, AISChannel channel, bool broadcast, bool safetyRelated,
                                    bool ackRequired, uint32_t mmsi, const std::string& text, uint64_t& messageNumber,
                                    uint8_t& sequentialId) const
{
    auto manager = lookup::sensorManager(lookup::quiet);
    if (!manager)
        return false;
    const std::string address = "!" + talker;
    std::string sentence;
    size_t replaced = 0;
    if (broadcast) {
        ulvaric::nmea::data::NmeaBBM bbm;
        sequentialId = bbm.sequentialId();
        bbm.setAddress(address);
        bbm.setChannel(channel);
        // AIS message types: 14 is a safety-related broadcast and 8 a binary one; 12 and 6 are
        // their addressed counterparts below.
        bbm.setMessageId(safetyRelated ? 14 : 8);
        bbm.setText(text);
        replaced = bbm.replacedCharacters();
        sentence = bbm.serialize();
    } else {
        ulvaric::nmea::data::NmeaABM abm;
        sequentialId = abm.sequentialId();
        abm.setAddress(address);
        abm.setDestinationMmsi(mmsi);
        abm.setChannel(channel);
        abm.setMessageId(safetyRelated ? 12 : 6);
        abm.setAckRequired(ackRequired);
        abm.setText(text);
        replaced = abm.replacedCharacters();
        sentence = abm.serialize();
    }
    if (sentence.empty()) {
        // An empty text is turned down without a log entry; only real text is reported as too
        // long.
        if (!text.empty())
            LOG_W << "AIS text message of " << text.size() << " characters not sent: too long";
        return false;
    }
    if (replaced > 0)
        LOG_W << "AIS text message: " << replaced << " characters outside the AIS character set sent as '?'";
    messageNumber = manager->writeSentence(sensorId, sentence);
    return messageNumber != 0;
}

// The text goes out unchanged, so the caller must pass a complete sentence. Failures are logged
// per sensor and not returned.
void DataServer::sendDataToBam(const std::string& text) const
{
    auto manager = lookup::sensorManager(lookup::quiet);
    if (!manager)
        return;
    for (const auto& id : enabledSensors(*manager, SensorType::Bam)) {
        const uint64_t number = manager->writeSentence(id, text);
        if (number == 0)
            LOG_E << "Error written to " << id;
        LOG_T << "written to " << id << " msg# " << number;
    }
}

// Reports operator activity to the BNWAS sensors, at most once per spacing, since mouse movement
// alone can bring many events a second.
void DataServer::registerOperatorAction()
{
    const auto now = steadyNow();
    if (!(now - m_lastOperatorActionTime > m_operatorActionSpacing))
        return;
    // Set before the manager is looked up, so an action found without a manager or a sensor uses
    // up the spacing too.
    m_lastOperatorActionTime = now;
    auto manager = lookup::sensorManager(lookup::quiet);
    if (!manager)
        return;
    for (const auto& id : enabledSensors(*manager, SensorType::Bnwas)) {
        ulvaric::nmea::data::NmeaEVE eve;
        eve.setAddress("$" + talker);
        eve.setTime(wallNow());
        eve.setSourceTag(m_eveSourceTag);
        eve.setDescription(m_eveDescription);
        const std::string sentence = eve.serialize();
        LOG_T << "BNWAS: " << sentence;
        const uint64_t number = manager->writeSentence(id, sentence);
        if (number == 0)
            LOG_E << "Error written BNWAS";
        LOG_T << "written to " << id << " msg# " << number;
    }
}

// Observes input without consuming it: the base filter returns false, so the watched object still
// receives the event.
bool DataServer::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::MouseMove:
    case QEvent::KeyPress:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    // Qt does not support exceptions leaving an event handler, so a failed report is logged and
    // the event goes on as usual.
    case QEvent::TouchCancel: try { registerOperatorAction();
        } catch (...) {
            LOG_E << "operator action not registered";
        }
        break;
    default: break;
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace korvel::ecs

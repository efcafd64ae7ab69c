/*
 * Adds up great-circle steps between own-ship positions into a trip and a total counter and keeps
 * both in one JSON file. The threshold setting and the stored counters are read before the timer
 * starts; from then on the timer drives the steps, and a step that counts is saved and signalled.
 * The resets use the same step calculation without the threshold, so both paths share the last
 * counted position. Until initialization has succeeded, steps and resets are refused.
 */
#include "sensors/Odometer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimer>

#include "core/Log.h"
#include "core/Lookup.h"
#include "core/MessageSink.h"
#include "sdk/ISdkManager.h"
#include "sensors/OwnShip.h"
#include "settings/EcsSettings.h"
#include "settings/Settings.h"
#include "core/utils/FileReader.h"

namespace korvel::ecs::vessel {

using settings::EcsSettings;

namespace {

const QString kDataDirName = QStringLiteral("Odometer");
const QString kFileName = QStringLiteral("Odometer");
// The keys of the stored JSON object. A key missing from the file reads as 0, so renaming one here
// would start that counter from zero.
const QString kTripKey = QStringLiteral("Trip");
const QString kTotalKey = QStringLiteral("Full");

}  // namespace

Odometer::Odometer(QObject* parent) : QObject(parent) {}

bool Odometer::initialize(OwnShip* ownShip)
{
    // A second start would count every step twice.
    if (m_initialized)
        return true;
    settings::Settings* settings = lookup::settings("settings is nullptr");
    if (!settings)
        return false;
    EcsSettings* ecs = settings->ecsSettings();
    if (!ecs) {
        LOG_E << "ecs settings is nullptr";
        return false;
    }
    // Replaces the built-in default of m_threshold. A setting that does not convert to a number
    // reads as 0, and then no step is held back.
    m_threshold = ecs->getSetting(EcsSettings::ODOMETER_TRASHHOLD).toDouble();
    connect(ecs, &EcsSettings::settingChanged, this, [this](EcsSettings::E_EcsSettings key, const QVariant& value) {
        if (key == EcsSettings::ODOMETER_TRASHHOLD)
            m_threshold = value.toDouble();
    });

    // Without a data directory the file would land in the root of the file system.
    const QString dataDir = QString::fromStdString(settings->getAppPaths().dataDir);
    const QString dir = dataDir + '/' + kDataDirName;
    if (dataDir.isEmpty() || (!QFileInfo(dir).isDir() && !QDir().mkpath(dir))) {
        LOG_E << "failed to create data dir";
        return false;
    }
    // Set before the first read because reading and saving both use this path.
    m_filePath = dir + '/' + kFileName;
    // The stored counters must be in memory before the timer runs; otherwise the first counted
    // step would save nearly empty counters over them.
    if (!readDistances())
        return false;

    m_ownShip = ownShip;
    if (!m_ownShip) {
        LOG_E << "ownship is nullptr";
        return false;
    }
    m_timer = new QTimer(this);
    m_timer->setInterval(m_interval);
    connect(m_timer, &QTimer::timeout, this, &Odometer::calcDistance);
    m_timer->start();
    // Set last, so a start that failed half way can be tried again and leaves steps and resets
    // refused. The first step comes one interval after the start.
    m_initialized = true;
    return true;
}

// A missing file is a first start: it succeeds and the counters stay at zero. An unreadable file
// stops the odometer, and a readable one without a JSON object is kept aside before counting
// starts from zero.
bool Odometer::readDistances()
{
    const FileRead read = readFile(m_filePath, filekinds::odometer);
    if (read.missing())
        return true;
    if (!read.ok()) {
        // Left as it is, refused or not (the total can only be reset with privileges): the
        // odometer does not run until it can be read.
        if (read.refused())
            LOG_W << read.told();
        LOG_E << "failed to read data file";
        if (IMessageSink* messages = lookup::messages())
            messages->addPermanentMessage(
                QStringLiteral("OdometerNotRead"),
                tr("The odometer does not run: its file cannot be read (%1).").arg(read.reason));
        return false;
    }
    QByteArray bytes = read.data;
    // The text ends at the first zero byte. Anything behind it would make the JSON parser reject
    // the whole document.
    const int end = bytes.indexOf('\0');
    if (end >= 0)
        bytes.truncate(end);
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (!document.isObject()) {
        // The total can only be reset with privileges: never overwrite the one copy of it.
        LOG_E << "failed to parse data file";
        const QString aside = keepAside(m_filePath);
        if (aside.isEmpty()) {
            // Without the copy the odometer must not run, since its next save would replace the
            // file.
            LOG_E << "failed to keep the data file aside";
            return false;
        }
        LOG_W << "data file kept aside as " << aside;
        if (IMessageSink* messages = lookup::messages())
            messages->addQuestion(QStringLiteral("OdometerNotRead"),
                                  tr("The odometer's file could not be read (it holds no distances this console can "
                                     "read): its distances start again from zero. The file as it was is kept beside "
                                     "it; the log names it."),
                                  {tr("Seen")}, this, [](int) {});
        return true;
    }
    const QJsonObject object = document.object();
    m_trip = object.value(kTripKey).toDouble();
    m_total = object.value(kTotalKey).toDouble();
    emit distanceChanged(m_trip, m_total);
    return true;
}

void Odometer::setStepInterval(std::chrono::milliseconds interval)
{
    // Kept in the member too, so an interval set before initialize is used when the timer is
    // created.
    m_interval = interval;
    if (m_timer)
        m_timer->setInterval(m_interval);
}

void Odometer::calcDistance()
{
    if (!m_initialized) {
        LOG_E << "odometer is uninitialized";
        return;
    }
    if (!m_ownShip) {
        LOG_E << "ownship is nullptr";
        return;
    }
    // A step that does not count leaves the file alone and sends no signal, so a ship at rest
    // causes no writes.
    if (!doCalcDistance(true))
        return;
    saveDistances();
    emit distanceChanged(m_trip, m_total);
}

// Measures from the last counted position to the present one and adds the result to both counters.
// False means that nothing was added, whether for a failure, a first position or a step below the
// threshold.
bool Odometer::doCalcDistance(bool useThreshold)
{
    if (!m_ownShip) {
        LOG_E << "ownship is nullptr";
        return false;
    }
    const QGeoCoordinate position = m_ownShip->position();
    // Rebuilt from latitude and longitude alone, so an altitude plays no part.
    const QGeoCoordinate point(position.latitude(), position.longitude());
    // The first step after the start only fixes where counting begins.
    if (!m_lastPosition.isValid()) {
        // An invalid position may be stored here; the validity test above then fails again at the
        // next step, which makes another attempt.
        m_lastPosition = point;
        return false;
    }
    const auto sdk = lookup::sdkManager("sdk is nullptr");
    if (!sdk)
        return false;
    // The last counted position stays as it was, so after a gap the next valid step counts the
    // straight way across it.
    if (!point.isValid()) {
        LOG_E << "ownship coordinates is invalid";
        return false;
    }
    double distance = 0.0;
    double azimuth1 = 0.0;
    double azimuth2 = 0.0;
    if (!sdk->inverseGreatCircle(distance, azimuth1, azimuth2, m_lastPosition.latitude(), m_lastPosition.longitude(),
                                 point.latitude(), point.longitude())) {
        LOG_E << "failed to calc inverseGC";
        return false;
    }
    // Below the threshold the last counted position stays, so slow movement adds up.
    if (useThreshold && m_threshold > distance)
        return false;
    // With a threshold of 0.05, a point 0.03 away is skipped; if the next one is 0.06 from the
    // same last counted position, 0.06 is added. A distance equal to the threshold counts.
    m_lastPosition = point;
    m_trip += distance;
    m_total += distance;
    return true;
}

bool Odometer::resetTripDistance()
{
    if (!m_initialized) {
        LOG_E << "odometer is uninitialized";
        return false;
    }
    reset(m_trip);
    return true;
}

bool Odometer::resetTotalDistance()
{
    if (!m_initialized) {
        LOG_E << "odometer is uninitialized";
        return false;
    }
    reset(m_total);
    return true;
}

// The reference names one of the two counters. The remaining way is added to both first, so the
// counter that is not reset keeps it; the reset goes ahead even if that last step could not be
// measured.
void Odometer::reset(double& counter)
{
    // What was sailed since the last counted step still counts, whatever its size.
    doCalcDistance(false);
    counter = 0.0;
    saveDistances();
    emit distanceChanged(m_trip, m_total);
}

// Both counters are written together. A failed write is only logged: the values stay in memory and
// the next counted step or reset writes them again.
void Odometer::saveDistances() const
{
    const QJsonObject object{{kTripKey, m_trip}, {kTotalKey, m_total}};
    const AtomicWriter::Result result =
        m_writer.write(m_filePath, QJsonDocument(object).toJson(QJsonDocument::Indented));
    if (result)
        return;
    if (result.step == AtomicWriter::Step::Open)
        LOG_E << "failed to create data file";
    else
        LOG_E << "failed to write data file";
    LOG_W << result.error;
}

}  // namespace korvel::ecs::vessel

/*
 * Adds four output sensors to the sensor manager and answers what is written to them. The
 * manager's write hook calls onWrite(), which keeps a copy of VDR files or counts sentences, then
 * posts the answer to this object's event loop, where report() sends the write status after a
 * delay. Counters and the failure switch are shared between the writing threads and the event
 * loop, so m_mutex guards them; files and the log are handled without it.
 */
#include "DemoOutputs.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonObject>
#include <QTimer>

#include "core/utils/HandOver.h"

namespace sim {

using korvel::sensors::SensorConfig;
using korvel::sensors::SensorType;
using korvel::sensors::WriteOption;

namespace {

SensorConfig output(SensorType type, const char* id, const char* name)
{
    SensorConfig config;
    config.type = static_cast<int>(type);
    config.id = id;
    config.name = name;
    config.portType = korvel::sensors::PortNone;
    config.connectionId = id;
    config.active = true;
    config.enabled = true;
    return config;
}

// Gives null both when the option is missing and when it holds another type. The pointer leads
// into the write, so it must not outlive it.
template<class T> const T* optionOf(const FakeSensorManager::Write& write, WriteOption key)
{
    const auto it = write.options.find(key);
    return it == write.options.end() ? nullptr : std::any_cast<T>(&it->second);
}

}  // namespace

DemoOutputs::DemoOutputs(std::shared_ptr<FakeSensorManager> manager, QString vdrDir, FileWriter writer, Log log,
                         QObject* parent)
    : QObject(parent), m_manager(manager), m_vdrDir(std::move(vdrDir)), m_writer(std::move(writer)),
      m_log(std::move(log))
{
    // The outputs are appended to the present list, so the sensors already configured stay in what
    // setConfigs() receives.
    auto configs = manager->configs();
    configs.push_back(output(SensorType::Vdr, kVdr, "VDR"));
    configs.push_back(output(SensorType::Ais, kAis, "AIS transponder"));
    configs.push_back(output(SensorType::Bam, kBam, "Alert management"));
    configs.push_back(output(SensorType::Bnwas, kBnwas, "BNWAS"));
    manager->setConfigs(configs);
    manager->setWriteHook([this](const FakeSensorManager::Write& write) { onWrite(write); });
}

DemoOutputs::~DemoOutputs()
{
    // The hook holds a plain pointer to this object, so it has to be taken off before the object
    // goes.
    if (const auto manager = m_manager.lock())
        manager->setWriteHook({});
}

void DemoOutputs::setVdrFailing(bool failing)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_vdrFailing = failing;
}

void DemoOutputs::onWrite(const FakeSensorManager::Write& write)
{
    // Writes to other sensors, the BAM among them, match no branch below and are reported as
    // successful.
    bool success = true;
    if (write.sensorId == kVdr) {
        keepVdrCopy(write);
        std::lock_guard<std::mutex> lock(m_mutex);
        // Counts the transfer even when no copy could be kept; the copy has no say in the reported
        // result.
        ++m_transferred;
        success = !m_vdrFailing;
    } else if (write.sensorId == kAis || write.sensorId == kBnwas) {
        // One count per sentence: an AIS text message may take several lines.
        size_t start = 0;
        while (start + 6 <= write.data.size()) {
            const size_t end = write.data.find("\r\n", start);
            // Without a closing line break end is npos, and substr() then takes the rest of the
            // data.
            const std::string line = write.data.substr(start, end - start);
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                // Skips the start mark and the two-letter talker: "$AIABK,..." is counted under
                // "ABK".
                ++m_sentences[line.substr(3, 3)];
            }
            if (m_log)
                m_log(write.sensorId + ": " + line);
            if (end == std::string::npos)
                break;
            start = end + 2;
        }
    }
    const uint64_t number = write.messageNumber;
    // Writes come on the module's threads; the answer goes out from the demo's event loop.
    korvel::ecs::postTo(this, [this, number, success] {
        // With this object as context, a pending report is dropped if the object is destroyed
        // first.
        QTimer::singleShot(m_delay, this, [this, number, success] { report(number, success); });
    });
}

void DemoOutputs::keepVdrCopy(const FakeSensorManager::Write& write)
{
    const bool* isFile = optionOf<bool>(write, WriteOption::IsFile);
    if (!isFile || !*isFile)
        return;
    const QString source = QString::fromStdString(write.data);
    // The name comes from the module: only its last part is used, and only a plain one.
    const QString name = QFileInfo(source).fileName();
    // A path ending in '/' gives an empty name, and the dot test also turns away "..".
    if (name.isEmpty() || name.startsWith('.')) {
        if (m_log)
            m_log("VDR: no copy of \"" + write.data + "\"");
        return;
    }
    QFile file(source);
    if (!file.open(QIODevice::ReadOnly)) {
        if (m_log)
            m_log("VDR: cannot read " + write.data);
        return;
    }
    QByteArray copy;
    if (const auto* headers = optionOf<std::vector<std::string>>(write, WriteOption::Headers)) {
        for (const auto& header : *headers)
            copy += QByteArray::fromStdString(header);
    }
    // Headers are joined exactly as given, then a line break parts them from the file's content.
    copy += "\r\n" + file.readAll();
    QDir().mkpath(m_vdrDir);
    const QString error = m_writer(m_vdrDir + '/' + name, copy);
    if (m_log)
        m_log("VDR: " + name.toStdString() + (error.isEmpty() ? " kept" : " not kept: " + error.toStdString()));
}

void DemoOutputs::report(uint64_t messageNumber, bool success)
{
    if (!success) {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Failures are counted when the report goes out, so this can trail m_transferred by the
        // report delay.
        ++m_failed;
    }
    if (const auto manager = m_manager.lock())
        manager->postWriteStatus(messageNumber, success);
}

QJsonValue DemoOutputs::vdrSection() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return QJsonObject{{"transferred", m_transferred}, {"failed", m_failed}};
}

QJsonValue DemoOutputs::outputsSection() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    QJsonObject counts;
    for (const auto& [formatter, count] : m_sentences)
        counts.insert(QString::fromStdString(formatter), count);
    return counts;
}

}  // namespace sim

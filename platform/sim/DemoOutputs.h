#pragma once
// The outputs of the demo's bridge on the sensor manager stand-in: a VDR, an AIS, a BAM and a
// BNWAS beside the NMEA inputs. Each write is answered with event 18 after a short delay (as a
// failure for VDR transfers while failing is switched on); every file handed to the VDR is kept
// with its header; sentences to the AIS and BNWAS are told and counted by formatter.
#include <QJsonValue>
#include <QObject>
#include <QString>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "FakeSensorManager.h"

namespace sim {

class DemoOutputs : public QObject
{
public:
    // Writes the file; an empty answer means written, else why not.
    using FileWriter = std::function<QString(const QString& path, const QByteArray& data)>;
    using Log = std::function<void(const std::string& line)>;

    static constexpr char kVdr[] = "vdr-out";
    static constexpr char kAis[] = "ais-out";
    static constexpr char kBam[] = "bam-out";
    static constexpr char kBnwas[] = "bnwas-out";

    // `vdrDir` receives the copies. Adds the outputs to the manager's configurations.
    DemoOutputs(std::shared_ptr<FakeSensorManager> manager, QString vdrDir, FileWriter writer, Log log = {},
                QObject* parent = nullptr);
    ~DemoOutputs() override;

    void setReportDelay(std::chrono::milliseconds delay) { m_delay = delay; }
    // While set, VDR transfers are reported as failed.
    void setVdrFailing(bool failing);

    // {"transferred": files handed to the VDR, "failed": failed reports}.
    QJsonValue vdrSection() const;
    // {"<formatter>": sentences written to the AIS and BNWAS outputs}.
    QJsonValue outputsSection() const;

private:
    void onWrite(const FakeSensorManager::Write& write);  // any thread
    void keepVdrCopy(const FakeSensorManager::Write& write);
    void report(uint64_t messageNumber, bool success);

    std::weak_ptr<FakeSensorManager> m_manager;
    QString m_vdrDir;
    FileWriter m_writer;
    Log m_log;
    std::chrono::milliseconds m_delay{200};

    mutable std::mutex m_mutex;
    bool m_vdrFailing = false;
    int m_transferred = 0;
    int m_failed = 0;
    std::map<std::string, int> m_sentences;
};

}  // namespace sim

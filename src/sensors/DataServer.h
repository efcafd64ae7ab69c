#pragma once
#include <QImage>
#include <QObject>
#include <QString>
#include <QThreadPool>

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "core/Interfaces.h"
#include "core/utils/AtomicWriter.h"
#include "korvel/sensors/SensorEvents.h"

class ICellsInfo;
class QTimerEvent;

namespace korvel::sensors {
class ISensorManager;
}

namespace korvel::ecs {

// Channel of an AIS text message, as the sentence carries it.
enum AISChannel : int { NoChannelPreference = 0, ChannelA = 1, ChannelB = 2, ChannelAB = 3 };

// Outbound data through the host's sensor manager: screenshots and the charts-used document to
// the VDR at fixed wall-clock slots (a step of the wall clock moves the slots with it, never
// stopping or bunching the feed), voyage and static data to the AIS every 300 s, AIS text
// messages, alert sentences to the BAM, and operator actions (EVE) to the BNWAS.
class DataServer : public QObject
{
    Q_OBJECT
public:
    using WallClock = std::function<std::chrono::system_clock::time_point()>;
    using SteadyClock = std::function<std::chrono::steady_clock::time_point()>;

    // What tests and benchmarks replace; an empty member keeps the console's own.
    struct Environment
    {
        WallClock wallClock;
        SteadyClock steadyClock;
        // A picture of the screen, on the GUI thread (null when none); the GUI root's by default.
        // The data server encodes and writes it on a thread of its own.
        std::function<QImage()> grabScreen;
        // Where the VDR files go; SystemPaths' screenshots directory by default.
        QString screenshotDir;
        // The cells shown in the main scene; the GUI root's "main" scene by default (null, with
        // its log line, when a step is missing).
        std::function<std::shared_ptr<ICellsInfo>()> cellsInfo;
        // The active voyage's destination and arrival; the voyage state's by default.
        std::function<IVoyageState::Arrival()> voyageArrival;
        // Follows a system service for the life of `owner`: `told` whether it is on the system
        // bus, once the bus says and at each change. The composition root gives the module's
        // system bus (this folder does not reach it); without one the GPIO service counts as
        // absent.
        std::function<void(const QString& service, QObject* owner, std::function<void(bool present)> told)>
            followService;
    };

    // The charts-used document is sent again unchanged after this time.
    static constexpr std::chrono::seconds kChartsInfoRepeat{600};
    // A transfer the host never reports on is given up after this time.
    static constexpr std::chrono::minutes kPendingLimit{10};
    // Slot interval used while the setting holds no usable one.
    static constexpr int kDefaultVdrInterval = 15;
    // A wall clock that moved this much more or less than the steady clock between two ticks
    // was stepped.
    static constexpr std::chrono::seconds kWallClockStep{2};

    explicit DataServer(QObject* parent = nullptr);
    explicit DataServer(Environment environment, QObject* parent = nullptr);
    ~DataServer() override;

    // Talker put on every sentence sent; the plug-in switches it to "EI" at start-up.
    std::string talker = "EC";

    // The one-second tick: the VDR cycle when due, the AIS data every 300 s.
    void timerEvent(QTimerEvent* event) override;
    int timerId() const { return m_timerId; }

    // --- VDR feed
    // Whether a VDR cycle is due now.
    bool sheduleVDR() const;
    bool readVdrSettings();
    // "<screenshots>/yyMMdd,hhmmss,zzz" of now (UTC); makes the directory when missing.
    QString makeVdrOutPath() const;
    // A VDR cycle: the screen is grabbed here, then encoded and written on the server's own
    // thread and handed to the VDR when whole, the charts-used document after it. A slot that
    // comes while a picture is still being written waits for the next tick.
    void processVdr();
    // A screenshot is being encoded and written.
    bool screenshotUnderWay() const { return m_shot.underWay; }
    // "identifier=VDRI" … with the main scene's cells; empty when the scene cannot be read.
    std::string makeChartsUsedInfo();
    // Hands the file to the VDR and keeps it until the host reports on it; false (the file
    // deleted, "Lost VDR" raised) when the output refused it.
    bool sendVdrFile(const std::shared_ptr<korvel::sensors::ISensorManager>& manager, const std::string& sensorId,
                     const std::string& filePath, const std::string& contentType, bool withActive);
    // The host's report on a write (event 18); any thread.
    void setSensorsWriteStatus(const korvel::sensors::SensorWriteStatus& status);
    void processVdrAlert(bool success) const;
    void terminateVdrAlert() const;
    // Deletes the file of every pending transfer.
    void cleanup();

    // A VDR file handed to the sensor manager, awaiting its write status.
    void addPendingVdrTransfer(uint64_t messageNumber, const QString& filePath);
    std::map<uint64_t, QString> pendingVdrTransfers() const;
    std::chrono::system_clock::time_point lastImageTime() const { return m_lastImageTime; }
    const std::string& lastChartsInfo() const { return m_lastChartsInfo; }

    // The charts-used file is written through this writer.
    AtomicWriter& writer() { return m_writer; }

    // --- Other outputs
    // VSD and SSD to every enabled AIS; false when something needed is missing or a write failed.
    bool sendDataToAis() const;
    // ABM (addressed) or BBM (broadcast) to one AIS; true when the sentence was handed over.
    bool sendAisTextMessage(const std::string& sensorId, AISChannel channel, bool broadcast, bool safetyRelated,
                            bool ackRequired, uint32_t mmsi, const std::string& text, uint64_t& messageNumber,
                            uint8_t& sequentialId) const;
    // The alert sentence of event 12, unchanged, to every enabled BAM; any thread.
    void sendDataToBam(const std::string& text) const;
    // An EVE to every enabled BNWAS, at most once in 15 s.
    void registerOperatorAction();
    // Touches, mouse moves and key presses on the main window are operator actions; never
    // consumes the event.
    bool eventFilter(QObject* watched, QEvent* event) override;

    // The GPIO service is on the system bus.
    bool gpioAvailable() const { return m_gpioAvailable; }

signals:
    void talkerChanged();

private:
    struct Pending
    {
        QString path;
        std::chrono::steady_clock::time_point since;
    };

    std::chrono::system_clock::time_point wallNow() const { return m_env.wallClock(); }
    std::chrono::steady_clock::time_point steadyNow() const { return m_env.steadyClock(); }
    // Moves the last screenshot's time by a step of the wall clock since the last tick.
    void followWallClock();
    // The picture of the screen was written (or not); back on this thread.
    void screenshotWritten(const AtomicWriter::Result& written);
    // The charts-used document of the cycle, when due, to the VDR.
    void sendChartsUsed();
    // A write the VDR output refused or that failed: "Lost VDR", named once until one goes.
    void vdrWriteRefused(const QString& path);
    QByteArray vdrHeader(bool withActive) const;
    static std::shared_ptr<ICellsInfo> mainSceneCells();
    void dropStaleTransfers();
    void watchGpio();

    Environment m_env;
    int m_timerId = 0;
    std::chrono::steady_clock::time_point m_lastOperatorActionTime;
    std::chrono::seconds m_operatorActionSpacing{15};
    std::string m_eveSourceTag = "ECDIS";
    std::string m_eveDescription = "OPERATOR ACTION";
    std::chrono::steady_clock::time_point m_lastAisDataTime;
    std::string m_deviceName = "ECDIS.1";
    std::string m_location = "E1";
    bool m_isActive = true;

    // Guards the pending transfers against a report handled on another thread; never held
    // across a call to the host.
    mutable std::mutex m_pendingMutex;
    std::map<uint64_t, Pending> m_pendingTransfers;
    // Reports that came while a write was under way and matched nothing yet: a host may report
    // a write before the write call returns.
    std::map<uint64_t, bool> m_earlyReports;
    int m_writesInFlight = 0;

    std::string m_vdrSfi = "VR0001";
    int m_imageFormat = 0;
    std::chrono::system_clock::time_point m_lastImageTime;
    // Both clocks as the last tick read them.
    std::chrono::system_clock::time_point m_tickWall;
    std::chrono::steady_clock::time_point m_tickSteady;
    bool m_vdrRefusing = false;
    std::string m_lastChartsInfo;
    std::chrono::steady_clock::time_point m_lastChartsInfoTime;
    // An unusable interval is named once, until the setting is usable again.
    mutable bool m_intervalRefused = false;
    AtomicWriter m_writer;

    // The VDR cycle under way: its output, file names and the screenshot written off this thread.
    struct Cycle
    {
        bool underWay = false;
        std::shared_ptr<korvel::sensors::ISensorManager> manager;
        std::string sensorId;
        QString base;
        QString image;
        std::string contentType;
        std::chrono::system_clock::time_point slotBefore;
        std::chrono::steady_clock::time_point started;
    } m_shot;
    // One thread that encodes and writes the screenshots; the server waits for it when it goes.
    std::unique_ptr<QThreadPool> m_imageThread;

    bool m_gpioAvailable = false;
};

}  // namespace korvel::ecs

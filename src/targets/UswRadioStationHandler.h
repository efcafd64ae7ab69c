#pragma once
// The vessels reported by the DSC radio station: position reports and distress calls, one record
// per MMSI, drawn on the DSC layer (14) of both scenes, one alarm per ship in distress, kept in
// "uswTargets.json" across restarts. A distress call alarms on its first half with the position
// in whole minutes; the expansion, when it comes, only refines the position. A call without a
// usable position alarms too: the ship stays where it was last known (an earlier report or call,
// or an AIS target of its MMSI), or is listed with its position unknown until one comes.
//
// Ships in distress are drawn whatever the DSC layer setting (RUVANTA_TARGETS_SHOW), which
// shows or hides only the others: an officer must see the ship the alarm is about.
//
// Threads: host events and the timer reach the handler on the main thread, which alone changes
// the records; the target-monitoring worker reads them through getTarget and UswTarget. One
// mutex guards the list, the pending first halves and the record fields; it is never held
// across a call to the alert manager, a layer or another target.
#include <QGeoCoordinate>
#include <QObject>
#include <QVariantMap>

#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "core/utils/AtomicWriter.h"
#include "sdk/ITarget.h"
#include "sensors/SensorReceivers.h"

namespace korvel::bam {
class IAlertKey;
}
namespace korvel::tolvek_sdk {
class IRuvantaTargetsLayer;
}

// One radio-station target. Destroying it removes its marks and ends its alarm, unless the
// handler did so when it dropped the record (on the main thread: a view on the monitoring
// worker may hold the last reference for a moment). It holds no bearing or distance: those are
// own ship's as much as the target's, worked out from own ship's present position when read.
struct UswTargetInfo
{
    UswTargetInfo(uint64_t mmsi, const QGeoCoordinate& position, uint64_t time);
    virtual ~UswTargetInfo();
    UswTargetInfo(const UswTargetInfo&) = delete;
    UswTargetInfo& operator=(const UswTargetInfo&) = delete;
    // Removes the marks on "main" then "overview" and ends the alarm; once.
    void dropMarks();

    uint64_t mmsi = 0;
    QGeoCoordinate position;
    double cog;
    double sog;
    int32_t distCode = -1;  // nature of distress 0-10 or 12; -1 not in distress
    uint64_t time = 0;  // last update, s since the epoch
    uint64_t positionTime = 0;  // when the position was reported, s since the epoch; 0 unknown
    std::shared_ptr<korvel::bam::IAlertKey> alertKey;
    int32_t alarmCode = -1;  // the nature the standing alarm was raised for
    uint64_t calledAt = 0;  // the last distress call, s since the epoch
    uint64_t callOrder = 0;  // the handler's count of calls at the last one: orders calls of one second

private:
    bool m_marksDropped = false;
};

class UswRadioStationHandler : public QObject, public korvel::ecs::sensorsProc::RadioStationReceiver
{
    Q_OBJECT
    Q_PROPERTY(bool hasDistressTarget READ hasDistressTarget WRITE setHasDistressTarget NOTIFY hasDistressTargetChanged)
    // A ship is in distress whose alarm waits for acknowledgement: the banner flashes.
    Q_PROPERTY(bool distressUnacknowledged READ distressUnacknowledged NOTIFY distressUnacknowledgedChanged)
public:
    static constexpr const char* kDirName = "usw_radiostation";
    static constexpr const char* kFileName = "uswTargets.json";
    static constexpr int kTickMs = 15000;
    static constexpr uint64_t kMaxAgeSeconds = 60;
    static constexpr int kAlertId = 3097;
    // How long an announced expansion is waited for; the coarse position stays after that.
    static constexpr uint64_t kExpansionWaitSeconds = 30;
    static constexpr int kLayer = 14;

    using Clock = std::function<uint64_t()>;  // seconds since the epoch

    explicit UswRadioStationHandler(QObject* parent = nullptr);
    ~UswRadioStationHandler() override;

    void initialize();
    QString storageDir() const { return m_storageDir; }
    QString storeFile() const;

    // Host sensor data: a position report (25), a distress call's halves (23, 24).
    void handlePruvsInfo(const korvel::sensors::SensorDataEvent& event) override;
    void addDistressInfo(const korvel::sensors::SensorDataEvent& event) override;
    // A ship in distress whose position is unknown is placed at once where its AIS target is.
    void aisTargetHeard() override;

    // Any thread. A new view of the first record with that MMSI; false when there is none.
    bool getTarget(unsigned long mmsi, std::shared_ptr<ITarget>& target) const;
    // Appends a view of every record, in list order.
    void getAllTargets(std::vector<std::shared_ptr<ITarget>>& targets) const;
    // Any thread. When the ship of that MMSI last called in distress, s since the epoch, as the
    // store keeps it across restarts; 0 when it is in no distress.
    uint64_t distressCalledAt(unsigned long mmsi) const;
    void setTargetSelection(std::shared_ptr<ITarget> target, bool selected);
    QVariantMap targetInfoToMap(const std::shared_ptr<UswTargetInfo>& info) const;

    bool readJson();
    bool saveJson();

    bool hasDistressTarget() const { return m_hasDistressTarget; }
    bool distressUnacknowledged() const { return m_distressUnacknowledged; }
    // The alert manager changed an alert (event 11): an acknowledged distress stops flashing.
    void alertsChanged();
    Q_INVOKABLE QVariantMap getSelectedTargetData() const;
    Q_INVOKABLE void stopSelectedTargetDistress();

    // The timer's work: age out quiet records and expansions no longer awaited, place ships in
    // distress whose position is unknown where an AIS target of theirs is, recompute the distress
    // flag, write the store.
    void tick();
    void setClock(Clock clock) { m_clock = std::move(clock); }
    korvel::ecs::AtomicWriter& writer() { return m_writer; }
    // The shared guard a view takes for one read.
    const std::shared_ptr<std::mutex>& guard() const { return m_mutex; }

public slots:
    void setHasDistressTarget(bool value);
    // The banner's click: selects the ship in distress to look at first, the most recent call
    // whose alarm waits for acknowledgement (else the most recent call), so that its page shows
    // it, and centres the chart on it. Without a ship in distress, centres on the first record.
    void centerOnFirstDistressTarget();

signals:
    void hasDistressTargetChanged(bool hasDistressTarget);
    void distressUnacknowledgedChanged(bool distressUnacknowledged);

protected:
    void timerEvent(QTimerEvent* event) override;

private:
    using Record = std::shared_ptr<UswTargetInfo>;
    struct PendingExpansion
    {
        std::shared_ptr<korvel::sensors::DistressInfo> first;
        uint64_t since = 0;  // s since the epoch
    };

    uint64_t now() const { return m_clock(); }
    Record find(uint64_t mmsi) const;  // the caller holds the mutex
    void handleDistressInfo(const std::shared_ptr<korvel::sensors::DistressInfo>& info);
    void handleDistressAdditionalInfo(const std::shared_ptr<korvel::sensors::DistressAdditionalInfo>& info);
    void refresh(const Record& record);  // layers, distress
    // True when the ship, its position unknown, was placed where its AIS target is.
    bool placeByAis(const Record& record);
    // Every ship in distress whose position is unknown, placed by AIS where it can be; true when
    // one was.
    bool placeUnplacedByAis();
    void updateTargetOnLayers(const Record& record);
    void processDistress(const Record& record);
    void calcHasDistressTarget();
    void calcDistressUnacknowledged();
    void applyChartSettings();
    // The DSC layer setting changed: the records not in distress go on or off the chart.
    void applyLayerSetting();
    // The layer is shown while it has a mark to show.
    void applyLayerVisibility();
    // Draws or removes the mark of the record of that MMSI, when there is one.
    void updateTargetOnLayers(uint64_t mmsi);
    bool onChart(const UswTargetInfo& info) const;  // the caller holds the mutex
    QByteArray serialize() const;

    std::shared_ptr<std::mutex> m_mutex = std::make_shared<std::mutex>();
    std::list<Record> m_targets;
    std::unordered_map<uint64_t, PendingExpansion> m_pendingDistress;
    QString m_storageDir;
    bool m_hasDistressTarget = false;
    bool m_distressUnacknowledged = false;
    bool m_showAll = false;  // RUVANTA_TARGETS_SHOW, read by the main thread only
    uint64_t m_selected = 0;  // the MMSI of the selected record, 0 for none (the guard)
    uint64_t m_calls = 0;
    // A ship in distress may be without a position (under the guard): set where one is left
    // so, cleared by the search that finds none, which every AIS sentence would make otherwise.
    bool m_unplaced = false;
    bool m_loaded = false;
    QByteArray m_written;  // the store's content as last written or read
    Clock m_clock;
    korvel::ecs::AtomicWriter m_writer;
    int m_timer = 0;
};

// One record seen as a chart target (type 2). Holds the record weakly: once it is gone every
// read but the type and the source name answers false.
class UswTarget : public ITarget
{
public:
    UswTarget(std::weak_ptr<UswTargetInfo> info, std::shared_ptr<std::mutex> guard);
    bool isEqual(std::shared_ptr<ITarget> other) const override;
    int getType() const override { return ITarget::RadioStation; }
    bool getId(unsigned long& id) const override;
    // False also while the ship's position is unknown.
    bool getPosition(QGeoCoordinate& position) const override;
    bool getAttributeValue(int code, QVariant& value) const override;
    void resetPastTrack() override {}
    QString getSourceName() const override;

private:
    // Runs `read` on the record under the guard; false when the record is gone.
    bool read(const std::function<void(const UswTargetInfo&)>& read) const;

    std::weak_ptr<UswTargetInfo> m_info;
    std::shared_ptr<std::mutex> m_guard;
};

// A distress call that names no nature of distress, or one DSC does not know, is undesignated.
constexpr int32_t kUndesignatedDistress = 7;
// The nature a call's code stands for: the code itself, or undesignated distress.
int32_t designatedNature(int32_t natureCode);
// The nature-of-distress text of a code (translated); undesignated distress for an unknown one.
QString distressNatureText(int code);

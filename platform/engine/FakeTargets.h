#pragma once
// The engine stand-in's targets. AIS targets come from the transponder's sentences (or are
// injected by tests), ARPA targets from the radar's TTM/TLL; each id has one live target object
// for its whole life. A tick dead-reckons them, works out lost and removal, and raises the
// dangerous-target and lost-target alerts in the host's alert manager. Bearing, distance and
// CPA/TCPA are worked out whenever they are read, from own ship as it is then: own ship moves
// between ticks. The stand-in's own choices (a real engine makes its own) are in README.md.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <QGeoCoordinate>
#include <QJsonValue>
#include <QRectF>
#include <QString>
#include <QVariant>

#include "AisCodec.h"
#include "CallJournal.h"
#include "FakeOwnShip.h"
#include "FakeSDKScene.h"
#include "Gate.h"
#include "ScenePainter.h"
#include "korvel/bam/IAlertsManager.h"
#include "korvel/payloads/EventPayloads.h"
#include "sdk/IAisManager.h"
#include "sdk/IArpaManager.h"
#include "sdk/IChartObject.h"
#include "sdk/ITarget.h"

class ISDKScene;

namespace sim {

class FakeSDKScene;

inline constexpr double kNoValue = std::numeric_limits<double>::quiet_NaN();

// Alert ids and the time a lost target stays before it is dropped.
inline constexpr int kDangerousTargetAlertId = 3050;
inline constexpr int kLostVesselAlertId = 3051;
// A SART, MOB or EPIRB transmitter sending as active (navigational status 14).
inline constexpr int kActiveSartAlertId = 3053;
inline constexpr int64_t kLostTargetKeptMs = 10 * 60 * 1000;

// What the targets' figures relative to own ship are worked out from when they are read: own
// ship as the engine holds it at that moment, the engine's clock and its calculation switches.
// Shared by the engine and its targets; the engine cuts it when it goes, so that a target the
// module still holds reads no own ship of an engine that is gone.
class OwnShipLink
{
public:
    OwnShipLink(std::function<OwnShipSnapshot()> ownShip, std::function<int64_t()> msSinceEpoch);
    OwnShipSnapshot ownShip() const;
    int64_t now() const;
    void setClock(std::function<int64_t()> msSinceEpoch);
    // Own ship no longer read (the engine is going).
    void cut();
    // AIS_NoCpaTcpaCalculation of a manager (ITarget::Ais or ::Arpa).
    bool calculates(int type) const;
    void setCalculates(int type, bool on);

private:
    mutable std::mutex m_mutex;
    std::function<OwnShipSnapshot()> m_ownShip;
    std::function<int64_t()> m_clock;
    std::atomic<bool> m_aisCalculates{true};
    std::atomic<bool> m_arpaCalculates{true};
};

// How a target moves, as its last report and the last tick have it: what its CPA/TCPA are
// worked out from. Without both there is no CPA/TCPA: a figure the radar reported is as old as
// its report and own ship has moved since.
struct TargetMotion
{
    double cog = std::numeric_limits<double>::quiet_NaN();
    double sog = std::numeric_limits<double>::quiet_NaN();
};

// A target's figures relative to own ship at one moment.
struct RelativeFigures
{
    bool placed = false;  // both positions known
    double bearing = std::numeric_limits<double>::quiet_NaN();  // true, degrees
    double relativeBearing = std::numeric_limits<double>::quiet_NaN();  // from own heading
    double distance = std::numeric_limits<double>::quiet_NaN();  // NM
    bool hasEncounter = false;
    double cpa = std::numeric_limits<double>::quiet_NaN();  // NM
    double tcpa = std::numeric_limits<double>::quiet_NaN();  // min, below 0 when passed; NaN undefined
};

// The figures of a target at `position` moving as `motion`, from own ship `own`: bearing and
// distance along the geodesic, CPA/TCPA on the azimuthal equidistant plane centred at own ship
// (where those are the geodesic's too).
RelativeFigures relativeFigures(const QGeoCoordinate& position, const TargetMotion& motion, const OwnShipSnapshot& own,
                                bool calculate);

// One target. The engine writes it; the module's worker, the GUI thread and the renderer read
// it, so its state sits behind its own small lock.
class FakeTarget : public ITarget
{
public:
    // Without a link the target answers no figure relative to own ship (own ship's own target).
    FakeTarget(int type, unsigned long id, QString source, std::shared_ptr<const OwnShipLink> link = nullptr);

    bool isEqual(std::shared_ptr<ITarget> other) const override;
    int getType() const override { return m_type; }
    bool getId(unsigned long& id) const override;
    bool getPosition(QGeoCoordinate& position) const override;
    bool getAttributeValue(int code, QVariant& value) const override;
    void resetPastTrack() override;
    QString getSourceName() const override { return m_source; }

    unsigned long id() const { return m_id; }
    bool isSelected() const;
    bool isActive() const;
    std::wstring atonText() const;
    int pastTrackResets() const;
    // A target that answers no id (tests of the module's failure paths).
    void setIdReadable(bool readable);
    // An attribute answered as given whatever the engine works out (an invalid value: absent).
    void pinAttribute(int code, const QVariant& value);
    // What the renderer draws.
    TargetPicture picture() const;
    // Attribute reads of every target so far (the benchmark's count per refresh).
    static uint64_t attributeReads();

private:
    friend class FakeTargets;

    bool isIdReadable() const;
    void setAttribute(int code, const QVariant& value);
    void setNumber(int code, double value);  // NaN removes the attribute
    // A figure relative to own ship, worked out now; false when it has none.
    bool readFigure(int code, QVariant& value) const;

    const int m_type;
    const unsigned long m_id;
    const QString m_source;
    const std::shared_ptr<const OwnShipLink> m_link;
    mutable std::mutex m_mutex;
    QGeoCoordinate m_position;
    TargetMotion m_motion;
    // The figures last worked out and what from: read again with own ship and the target where
    // they were, they are answered without working them out anew (a view sorting by them, the
    // messages keeping clear of every held target, read them many times between two fixes).
    struct KeptFigures
    {
        bool valid = false;
        bool encounter = false;
        double ownLatitude = 0, ownLongitude = 0, ownHeading = 0, ownCog = 0, ownSog = 0;
        QGeoCoordinate position;
        TargetMotion motion;
        RelativeFigures figures;
    };
    mutable KeptFigures m_kept;
    std::map<int, QVariant> m_attributes;
    std::map<int, QVariant> m_pinned;
    bool m_selected = false;
    bool m_active = false;
    bool m_dangerous = false;
    bool m_idReadable = true;
    std::wstring m_atonText;
    int m_resets = 0;
};

// What a test injects as one report of a target (AIS unless `type` says ARPA).
struct InjectedTarget
{
    int type = ITarget::Ais;
    unsigned long id = 0;  // AIS: the MMSI, with class bits if wanted; ARPA: its id
    int kind = ATK_ClassA;  // AIS
    QGeoCoordinate position;
    double cog = kNoValue;
    double sog = kNoValue;
    double heading = kNoValue;
    int status = 15;  // AIS navigational status (15 none)
    QString name;
    unsigned arpaStatus = ATS_Tracking;
};

// Both target managers' tables, properties, tick and alerts; the managers below are its faces.
class FakeTargets : public std::enable_shared_from_this<FakeTargets>
{
public:
    FakeTargets(CallJournal& journal, std::function<OwnShipSnapshot()> ownShip);
    ~FakeTargets();

    // Either manager's (ITarget::Ais or ::Arpa).
    void setScenes(int type, const std::vector<ISDKScene*>& scenes);
    void setProperty(int type, int property, const QVariant& value);
    bool getTarget(int type, unsigned long id, std::shared_ptr<ITarget>& target);
    void setSelected(int type, unsigned long id, bool selected);

    // AIS manager.
    bool addAisSentences(const std::vector<std::string>& sentences);
    bool getOwnShipTarget(std::shared_ptr<ITarget>& target);
    bool deactivateAllTargets();
    bool getAllAisTargets(std::vector<std::shared_ptr<ITarget>>& targets, std::shared_ptr<ITargetsFilter> filter);
    void setActive(unsigned long id, bool active);
    bool isAtoN(unsigned long mmsi, bool& aton);
    void setUnreadMark(unsigned long mmsi, bool unread);
    void setAtoNText(unsigned long mmsi, const std::wstring& text);

    // ARPA manager.
    bool addArpaSentences(const std::string& sourceId, const std::vector<std::string>& sentences);
    bool getAllArpaTargets(std::vector<std::shared_ptr<ITarget>>& targets);

    // One pass: dead reckoning, lost and removal, alerts (from the figures as they are then).
    void tick(int64_t nowMs);
    // A thread that ticks with the clock once per period, as a real engine's own thread would;
    // only once started. Stopped by stopTicking and the destructor.
    void startTicking(std::chrono::milliseconds period = std::chrono::seconds(1));
    void stopTicking();
    bool isTicking() const;

    // Controls.
    void setAlertsManager(std::weak_ptr<korvel::bam::IAlertsManager> manager);
    // Milliseconds since the epoch: the time of reports and of the ticking thread's ticks.
    void setClock(std::function<int64_t()> msSinceEpoch);
    int64_t now() const;
    // Own ship is no longer read: the engine that holds it is going.
    void detachOwnShip();
    // The list operation of a manager (ITarget::Ais or ::Arpa) answers false.
    void setListFailing(int type, bool failing);
    // The next getAllTargets of the AIS manager waits at this gate before it takes the lock.
    void setListGate(std::shared_ptr<Gate> gate);
    // A report of a target, as from its sentences, at the clock's time; makes the target if new.
    std::shared_ptr<FakeTarget> inject(const InjectedTarget& report);
    // Own ship's AIS target as if its transponder had reported (made once); tests pin its
    // attributes.
    std::shared_ptr<FakeTarget> injectOwnShip(unsigned long mmsi);
    // The rendezvous with an AIS target as the host would report it in event 39: own ship's
    // dead-reckoned position at the closest approach worked out now, its time, TCPA and CPA
    // (warnings 0). Not found while the target is unknown, passed or without a CPA.
    RendezvousInfo rendezvousWith(unsigned long mmsi) const;
    // Drops a target as the engine does when it is gone (its alerts are terminated).
    bool remove(int type, unsigned long id);

    // Inspection.
    size_t count(int type) const;
    std::shared_ptr<FakeTarget> target(int type, unsigned long id) const;
    std::optional<QVariant> property(int type, int property) const;
    ais::Stats aisStats() const;
    // What scenes draw and pick: targets of the types the scene shows, with a position.
    std::vector<TargetPicture> pictures(int types) const;
    std::vector<IChartObjectSP> objectsIn(const QRectF& lonLatRect, int types, const TargetPortrayal& shown) const;

    // Scene types bits.
    static constexpr int kAisBit = 1;
    static constexpr int kArpaBit = 2;

private:
    struct Track
    {
        std::shared_ptr<FakeTarget> target;
        unsigned long mmsi = 0;  // AIS; ARPA: its number
        int kind = 0;  // AIS kind; 0 for ARPA
        QGeoCoordinate reported;  // last reported position (invalid: none)
        int64_t reportMs = 0;  // last position report (or creation)
        double cog = kNoValue;
        double sog = kNoValue;
        double heading = kNoValue;
        int status = 15;
        QString name;
        unsigned arpaStatus = ATS_Tracking;
        bool lost = false;
        int64_t lostSinceMs = 0;
        bool dangerous = false;
        bool alarmRaised = false;  // standing in the alert manager (raise accepted)
        bool alarmEverRaised = false;
        bool lostAlertRaised = false;
        bool lostAlertEverRaised = false;
        bool sartAlertRaised = false;
        bool sartAlertEverRaised = false;
        // The dangerous-target alarm as the alert manager holds it: the symbol flashes while it
        // is not acknowledged.
        std::shared_ptr<korvel::bam::IAlert> alarm;
    };
    using Table = std::map<unsigned long, Track>;

    struct AlertAction
    {
        enum Op { Raise, Rectify };
        static AlertAction plain(Op op, std::string title, int alertId)
        {
            AlertAction a;
            a.op = op;
            a.title = std::move(title);
            a.alertId = alertId;
            return a;
        }
        Op op = Rectify;
        std::string title;
        int alertId = 0;
        int priority = 0;
        int category = 0;
        std::wstring shortText;
        std::wstring description;
        // Whose flag to clear when the raise is refused.
        int type = ITarget::Ais;
        unsigned long id = 0;
        bool lostAlert = false;
        bool sartAlert = false;
    };
    using Actions = std::vector<AlertAction>;

    Table& table(int type) { return type == ITarget::Arpa ? m_arpa : m_ais; }
    const Table& table(int type) const { return type == ITarget::Arpa ? m_arpa : m_ais; }
    std::map<int, QVariant>& properties(int type) { return type == ITarget::Arpa ? m_arpaProps : m_aisProps; }
    const std::map<int, QVariant>& properties(int type) const
    {
        return type == ITarget::Arpa ? m_arpaProps : m_aisProps;
    }
    double numberProperty(int type, int property) const;
    bool flagProperty(int type, int property) const;

    Track& trackFor(int type, unsigned long id, unsigned long mmsi, int kind, int64_t now);
    void applyAis(const ais::Message& m, int64_t now, Actions& actions);
    void applyTtm(const std::string& source, const std::string& line, int64_t now, Actions& actions);
    void applyTll(const std::string& source, const std::string& line, int64_t now, Actions& actions);
    unsigned long arpaId(const std::string& source, int number);
    // A fresh position report: the lost flag goes and a standing lost alert is rectified.
    void reported(int type, Track& track, int64_t now, Actions& actions);
    // One target's pass; false when the target is to be dropped.
    bool update(int type, Track& track, int64_t now, const OwnShipSnapshot& own, Actions& actions);
    void endAlerts(int type, const Track& track, Actions& actions) const;
    std::string alertTitle(const char* prefix, int type, const Track& track) const;
    // True when an alert came or went (a raise taken, a rectify sent).
    bool perform(const Actions& actions);
    // Performs them and tells the scenes.
    void performAndShow(const Actions& actions);
    // The scenes redraw sensor-driven changes (reports, time-outs) at their own pace and the
    // officer's (selection, activation) at once.
    void notifyScenes(FakeSDKScene::Change change = FakeSDKScene::TargetsChanged);
    void run(std::chrono::milliseconds period);

    CallJournal& m_journal;
    const std::shared_ptr<OwnShipLink> m_link;
    mutable std::mutex m_mutex;
    Table m_ais;
    Table m_arpa;
    std::map<int, QVariant> m_aisProps;
    std::map<int, QVariant> m_arpaProps;
    std::shared_ptr<FakeTarget> m_ownAis;
    unsigned long m_ownMmsi = 0;
    // Text messages are decoded too, and left to the transponder's own road (no target).
    ais::Decoder m_decoder{true};
    std::map<std::string, int> m_arpaSources;  // radar source → index
    std::weak_ptr<korvel::bam::IAlertsManager> m_alerts;
    std::vector<std::weak_ptr<FakeSDKScene>> m_aisScenes;
    std::vector<std::weak_ptr<FakeSDKScene>> m_arpaScenes;
    bool m_aisListFails = false;
    bool m_arpaListFails = false;
    std::shared_ptr<Gate> m_listGate;

    std::mutex m_tickMutex;
    std::condition_variable m_tickWake;
    bool m_tickStop = false;
    std::thread m_ticker;
};

// What the two managers do alike, written once: journal lines under the interface's name and
// the tables of the manager's type.
template<class Interface> class FakeTargetsManager : public Interface
{
public:
    void setScenes(const std::vector<ISDKScene*>& scenes) override;
    void setProperty(int property, const QVariant& value) override;
    bool getTarget(unsigned long id, std::shared_ptr<ITarget>& target) override;
    void setSelected(unsigned long id, bool selected) override;
    void notifyTargetSelected(unsigned long id) override;

protected:
    FakeTargetsManager(FakeTargets& targets, CallJournal& journal, int type, const char* name)
        : m_targets(targets), m_journal(journal), m_type(type), m_name(QString::fromLatin1(name))
    {
    }
    void record(const char* method, const QVariantList& args);

    FakeTargets& m_targets;
    CallJournal& m_journal;
    const int m_type;
    const QString m_name;
};

extern template class FakeTargetsManager<IAisManager>;
extern template class FakeTargetsManager<IArpaManager>;

class FakeAisManager : public FakeTargetsManager<IAisManager>
{
public:
    FakeAisManager(FakeTargets& targets, CallJournal& journal)
        : FakeTargetsManager(targets, journal, ITarget::Ais, "IAisManager")
    {
    }
    bool addSentences(const std::vector<std::string>& sentences) override;
    bool getOwnShipTarget(std::shared_ptr<ITarget>& target) override;
    bool deactivateAllTargets() override;
    bool getAllTargets(std::vector<std::shared_ptr<ITarget>>& targets, std::shared_ptr<ITargetsFilter> filter) override;
    void setActive(unsigned long id, bool active) override;
    bool isAtoN(unsigned long mmsi, bool& aton) override;
    void setUnreadMark(unsigned long mmsi, bool unread) override;
    void setAtoNText(unsigned long mmsi, const std::wstring& text) override;
};

class FakeArpaManager : public FakeTargetsManager<IArpaManager>
{
public:
    FakeArpaManager(FakeTargets& targets, CallJournal& journal)
        : FakeTargetsManager(targets, journal, ITarget::Arpa, "IArpaManager")
    {
    }
    bool addSentences(const std::string& sourceId, const std::vector<std::string>& sentences) override;
    bool getAllTargets(std::vector<std::shared_ptr<ITarget>>& targets) override;
};

// CPA (NM) and TCPA (min, below 0 when passed) of a target at `relative` (NM east, north of own
// ship) with both velocities (kn east, north). Below 0.01 kn of relative speed the TCPA is
// undefined (NaN) and the CPA the present distance.
struct Encounter
{
    double cpa = kNoValue;
    double tcpa = kNoValue;
};
Encounter encounter(const QPointF& relative, const QPointF& ownVelocity, const QPointF& targetVelocity);

// The run report's "targets": how many AIS targets the engine holds (0 without an engine).
QJsonValue targetsSection(const FakeTargets* targets);

// Seconds without a position report after which an AIS target of that kind is lost.
double aisLostAfterSeconds(int kind, double sog, int navigationalStatus);

}  // namespace sim

/*
 * Keeps one table of AIS targets and one of radar targets, fed by sentences or injected reports,
 * and moves them on between reports by dead reckoning. A report fills a Track, the tables' own
 * record, and copies what readers need into its FakeTarget; tick() then reckons positions, marks
 * silent targets lost, judges alarms and drops old ones. Alert changes are collected as Actions
 * under the tables' lock and carried out by performAndShow() after it is released, which also
 * tells the scenes. Bearing, distance, CPA and TCPA are worked out on reading, from own ship
 * through the shared OwnShipLink. Locks nest as tables, then target; setAttribute() and
 * setNumber() expect the target's lock to be held already.
 */
#include "FakeTargets.h"

#include <pthread.h>
#include <algorithm>
#include <chrono>
#include <cmath>

#include <GeographicLib/AzimuthalEquidistant.hpp>
#include <GeographicLib/Geodesic.hpp>
#include <GeographicLib/Math.hpp>

#include "FakeChartObjects.h"
#include "FakeSDKScene.h"
#include "FakeSdkManager.h"
#include "ulvaric/nmea/Checksum.h"
#include "Units.h"

namespace sim {

namespace {

bool finite(double v)
{
    return std::isfinite(v);
}

// Brings an angle into 0 up to but not including 360: fmod keeps the sign, so -90 stays -90 and
// becomes 270 by the added turn. NaN fails both comparisons and comes out as NaN.
double wrap360(double degrees)
{
    double a = std::fmod(degrees, 360.0);
    if (a < 0)
        a += 360.0;
    // A tiny negative angle such as -1e-20 rounds to exactly 360.0 when the turn is added, so that
    // result is folded to 0.
    return a >= 360.0 ? 0.0 : a;
}

// Velocity (kn east, north); nothing when the speed is unknown or a moving target has no course.
std::optional<QPointF> velocity(double sog, double cog)
{
    if (!finite(sog) || sog < 0)
        return std::nullopt;
    // Zero speed is answered before the course is looked at, because a ship at rest often reports
    // no course and still has a known velocity.
    if (sog == 0.0)
        return QPointF(0, 0);
    if (!finite(cog))
        return std::nullopt;
    // Courses run clockwise from north, so the sine gives the east part and the cosine the north
    // part: 10 kn on course 90 gives (10, 0).
    const double a = cog * M_PI / 180.0;
    return QPointF(sog * std::sin(a), sog * std::cos(a));
}

bool validPosition(const QGeoCoordinate& c)
{
    return c.isValid() && finite(c.latitude()) && finite(c.longitude());
}

// The fields of a '$' sentence with a right (or no) checksum; empty otherwise.
std::vector<std::string> checkedFields(const std::string& line)
{
    if (line.size() < 7 || line.front() != '$')
        return {};
    std::string_view body = std::string_view(line).substr(1);
    const size_t star = body.find('*');
    if (star != std::string_view::npos) {
        // Two digits have to follow the star. In "AB*4F" the star is at 2 and the size is 5, so 4
        // >= 5 is false and the digits can be read.
        if (star + 2 >= body.size())
            return {};
        const int hi = ulvaric::nmea::hexDigit(body[star + 1]);
        const int lo = ulvaric::nmea::hexDigit(body[star + 2]);
        // The checksum covers the characters between '$' and '*'. The two digits make one byte: 4
        // and F give (4 << 4) | 15 = 79.
        if (hi < 0 || lo < 0 || ulvaric::nmea::nmeaChecksum(body.substr(0, star)) != ((hi << 4) | lo))
            return {};
        // Cutting at the star keeps the checksum out of the last field, which the callers compare
        // with single letters.
        body = body.substr(0, star);
    }
    std::vector<std::string> fields;
    // The views point into the caller's line, so each field is copied into a string of its own.
    for (const std::string_view field : ulvaric::nmea::splitFields(body))
        fields.emplace_back(field);
    return fields;
}

std::optional<double> number(const std::string& field)
{
    if (field.empty())
        return std::nullopt;
    char* end = nullptr;
    const double value = std::strtod(field.c_str(), &end);
    // The whole field has to be a number: "12.5x" stops before the end and is refused. strtod also
    // accepts "nan" and "inf", which the finite test turns away.
    if (end != field.c_str() + field.size() || !finite(value))
        return std::nullopt;
    return value;
}

// ddmm.mm / dddmm.mm with its hemisphere letter.
std::optional<double> angle(const std::string& field, const std::string& hemisphere, int degreeDigits)
{
    const auto value = number(field);
    if (!value || field.size() < size_t(degreeDigits) || hemisphere.size() != 1)
        return std::nullopt;
    // Degrees and minutes share one number, with the degrees from the hundreds up: 5130.50 gives
    // 51 degrees and 30.50 / 60, together 51.5083. South and west make it negative, and any other
    // letter gives no angle.
    const double degrees = std::floor(*value / 100.0);
    const double result = degrees + (*value - degrees * 100.0) / 60.0;
    const char h = hemisphere[0];
    if (h == 'S' || h == 'W')
        return -result;
    if (h == 'N' || h == 'E')
        return result;
    return std::nullopt;
}

// A TTM distance or speed in nautical miles or knots.
double inNauticalUnits(double value, const std::string& unit)
{
    // "K" stands for kilometres, so 18.52 becomes 10, and "S" for statute miles, converted by way
    // of metres. Any other unit, an empty one included, is taken as nautical already.
    if (unit == "K")
        return value / 1.852;
    if (unit == "S")
        return value * 1609.344 / kMetresPerNm;
    return value;
}

// The position source the details page reads: the fixing device's number + 1 (1–8), 10 for an
// internal GNSS (15), 1 for anything else.
int positionSource(int epfd)
{
    if (epfd >= 1 && epfd <= 8)
        return epfd + 1;
    if (epfd == 15)
        return 10;
    return 1;
}

bool isVessel(int kind)
{
    return kind == ATK_ClassA || kind == ATK_ClassB;
}

// The navigational status a SART, MOB or EPIRB sends while active (15 is its test).
constexpr int kSartActiveStatus = 14;

// What the transmitter is, by its MMSI (970 SART, 972 MOB, 974 EPIRB).
QString sartKindText(unsigned long mmsi)
{
    // The division leaves the first three digits of a nine-digit MMSI: 972123456 gives 972.
    switch (mmsi / 1000000) {
    case 972: return QStringLiteral("AIS-MOB");
    case 974: return QStringLiteral("EPIRB-AIS");
    default: return QStringLiteral("AIS-SART");
    }
}

// The MMSI prefix is tested before the message type, since such a device sending a class A
// position report would otherwise be filed as a class A vessel.
int kindOf(const ais::Message& m)
{
    const unsigned prefix = m.mmsi / 1000000;
    // Search-and-rescue transmitters, MOB devices and EPIRBs by their MMSI.
    if (prefix == 970 || prefix == 972 || prefix == 974)
        return ATK_Sart;
    switch (m.type) {
    case 4: return ATK_BaseStation;
    case 9: return ATK_SarAircraft;
    case 21: return m.virtual_aid ? ATK_VirtualAton : ATK_RealAton;
    case 18:
    case 19:
    case 24: return ATK_ClassB;
    default: return ATK_ClassA;
    }
}

}  // namespace

// ---- own ship, as the figures read it ----

OwnShipLink::OwnShipLink(std::function<OwnShipSnapshot()> ownShip, std::function<int64_t()> msSinceEpoch)
    : m_ownShip(std::move(ownShip)), m_clock(std::move(msSinceEpoch))
{
}

OwnShipSnapshot OwnShipLink::ownShip() const
{
    // Read under the lock: cut() returns only once no read of the engine's own ship is left.
    std::lock_guard<std::mutex> lock(m_mutex);
    // The function runs with the link's lock held, so it must not call back into this link. After
    // cut() it is empty and a default snapshot is the answer.
    return m_ownShip ? m_ownShip() : OwnShipSnapshot{};
}

// The clock is copied under the lock and called after its release, so a slow clock holds up no
// reader of own ship. It is called without a test, so setClock() needs a callable function; an
// empty one would throw here.
int64_t OwnShipLink::now() const
{
    std::function<int64_t()> clock;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        clock = m_clock;
    }
    return clock();
}

void OwnShipLink::setClock(std::function<int64_t()> msSinceEpoch)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_clock = std::move(msSinceEpoch);
}

// Targets share ownership of the link and can outlive the tables, so it is emptied rather than
// destroyed: own ship becomes a default snapshot and the clock falls back to the system's.
void OwnShipLink::cut()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_ownShip = nullptr;
    // The engine's clock may go with it too.
    m_clock = [] {
        using namespace std::chrono;
        return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
    };
}

// The flags are atomics outside the link's lock, so setProperty() can change them while it holds
// the tables' lock and readFigure() can test them without taking that lock. Any type but Arpa
// counts as AIS.
bool OwnShipLink::calculates(int type) const
{
    return (type == ITarget::Arpa ? m_arpaCalculates : m_aisCalculates).load();
}

void OwnShipLink::setCalculates(int type, bool on)
{
    (type == ITarget::Arpa ? m_arpaCalculates : m_aisCalculates).store(on);
}

// Works in two independent stages: distance and bearings need two valid positions, and the
// encounter also needs both velocities. What can't be worked out keeps its default, with `placed`
// and `hasEncounter` telling which stages succeeded.
RelativeFigures relativeFigures(const QGeoCoordinate& position, const TargetMotion& motion, const OwnShipSnapshot& own,
                                bool calculate)
{
    RelativeFigures f;
    QPointF relative;
    if (validPosition(position) && validPosition(own.position)) {
        // The plane's distance and direction from its centre are the geodesic's.
        static const GeographicLib::AzimuthalEquidistant plane(GeographicLib::Geodesic::WGS84());
        // The plane is centred on own ship, with x to the east and y to the north in metres, so
        // the encounter can be solved as flat geometry in nautical miles.
        double x = 0, y = 0;
        plane.Forward(own.position.latitude(), own.position.longitude(), position.latitude(), position.longitude(), x,
                      y);
        relative = QPointF(x, y) / kMetresPerNm;
        f.distance = std::hypot(relative.x(), relative.y());
        // atan2 takes east first here, which turns its angle into a bearing clockwise from north:
        // 3 nm east and 4 nm north give distance 5 and bearing 36.87.
        f.bearing = wrap360(std::atan2(relative.x(), relative.y()) * 180.0 / M_PI);
        // The relative bearing is counted clockwise from the bow: bearing 10 with heading 350
        // gives -340, wrapped to 20. It needs the heading, not the course.
        if (finite(own.heading))
            f.relativeBearing = wrap360(f.bearing - wrap360(own.heading));
        f.placed = true;
    }
    // With calculation switched off, distance and bearings are still returned; only CPA and TCPA
    // are held back.
    if (!calculate)
        return f;
    const auto ownVelocity = velocity(own.sog, own.cog);
    const auto targetVelocity = velocity(motion.sog, motion.cog);
    if (f.placed && ownVelocity && targetVelocity) {
        const Encounter e = encounter(relative, *ownVelocity, *targetVelocity);
        f.hasEncounter = true;
        f.cpa = e.cpa;
        f.tcpa = e.tcpa;
    }
    return f;
}

// ---- one target ----

FakeTarget::FakeTarget(int type, unsigned long id, QString source, std::shared_ptr<const OwnShipLink> link)
    : m_type(type), m_id(id), m_source(std::move(source)), m_link(std::move(link))
{
}

// The same object is equal to itself even while its id can't be read. Two different objects are
// equal only when both ids are readable and both kind and id match; null equals nothing.
bool FakeTarget::isEqual(std::shared_ptr<ITarget> other) const
{
    if (!other)
        return false;
    if (other.get() == this)
        return true;
    unsigned long id = 0;
    return other->getType() == m_type && other->getId(id) && id == m_id && isIdReadable();
}

bool FakeTarget::isIdReadable() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_idReadable;
}

bool FakeTarget::getId(unsigned long& id) const
{
    if (!isIdReadable())
        return false;
    id = m_id;
    return true;
}

// On false the caller's coordinate is left as it was.
bool FakeTarget::getPosition(QGeoCoordinate& position) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_position.isValid())
        return false;
    position = m_position;
    return true;
}

namespace {
// One counter for the whole process, shared by all targets; it counts every getAttributeValue()
// call, including those that answer false.
std::atomic<uint64_t> g_targetAttributeReads{0};
}  // namespace

uint64_t FakeTarget::attributeReads()
{
    return g_targetAttributeReads.load();
}

// Looks in three places in turn: pinned values, attributes stored from reports, then figures
// worked out from own ship. The first one that has the code decides.
bool FakeTarget::getAttributeValue(int code, QVariant& value) const
{
    ++g_targetAttributeReads;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        const auto pinned = m_pinned.find(code);
        if (pinned != m_pinned.end()) {
            // A code pinned to an invalid QVariant is reported as absent, and the search ends
            // there, so a stored value can be hidden as well as replaced.
            if (!pinned->second.isValid())
                return false;
            value = pinned->second;
            return true;
        }
        const auto it = m_attributes.find(code);
        if (it != m_attributes.end()) {
            value = it->second;
            return true;
        }
    }
    // Called after the lock's scope has ended, because readFigure() locks the same non-recursive
    // mutex and first reads own ship.
    return readFigure(code, value);
}

// Works out one bearing, distance, CPA or TCPA from the position now shown and own ship now. CPA
// and TCPA have separate codes for each kind, so the AIS code asked of a radar target answers
// false. The last figures are kept and used again while their inputs are unchanged.
bool FakeTarget::readFigure(int code, QVariant& value) const
{
    const bool arpa = m_type == ITarget::Arpa;
    const int cpaCode = arpa ? TA_ArpaCpa : TA_AisCpa;
    const int tcpaCode = arpa ? TA_ArpaTcpa : TA_AisTcpa;
    if (!m_link || (code != TA_TrueBearing && code != TA_RelativeBearing && code != TA_Distance && code != cpaCode &&
                    code != tcpaCode))
        return false;
    // Own ship first, without the target's lock: the engine's tick takes them the other way.
    const OwnShipSnapshot own = m_link->ownShip();
    if (!validPosition(own.position))
        return false;
    // The encounter only for the figures that need it: a row reads each figure apart.
    const bool encounter = (code == cpaCode || code == tcpaCode) && m_link->calculates(m_type);
    // NaN is unequal to itself, so a plain comparison would treat an unknown heading or course as
    // changed on each read and the kept figures would never be used.
    const auto same = [](double a, double b) { return a == b || (std::isnan(a) && std::isnan(b)); };
    RelativeFigures f;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        KeptFigures& k = m_kept;
        // Kept figures worked out with the encounter answer a read without it, never the other
        // way, and never once the engine stops working encounters out for this kind.
        const bool kept =
            k.valid && (encounter ? k.encounter : !k.encounter || (code != cpaCode && code != tcpaCode)) &&
            k.position == m_position && same(k.motion.cog, m_motion.cog) && same(k.motion.sog, m_motion.sog) &&
            same(k.ownLatitude, own.position.latitude()) && same(k.ownLongitude, own.position.longitude()) &&
            same(k.ownHeading, own.heading) && same(k.ownCog, own.cog) && same(k.ownSog, own.sog);
        // A table row reads bearing, distance and CPA one after another. While neither ship has
        // moved, the geodesic is worked out once for such a run of reads, plus once more when the
        // first CPA or TCPA read needs the encounter.
        if (kept) {
            f = k.figures;
        } else {
            f = relativeFigures(m_position, m_motion, own, encounter);
            // The inputs are stored beside the figures, with the flag for whether the encounter
            // was asked for. A new input to relativeFigures() has to be added here and to the
            // comparison above, or stale figures would be returned.
            k = {true,
                 encounter,
                 own.position.latitude(),
                 own.position.longitude(),
                 own.heading,
                 own.cog,
                 own.sog,
                 m_position,
                 m_motion,
                 f};
        }
    }
    double figure = kNoValue;
    // Codes other than these were refused at the start, so the last branch can only be TCPA. CPA
    // and TCPA answer false without an encounter, for example when own ship's speed is unknown.
    if (code == TA_TrueBearing)
        figure = f.bearing;
    else if (code == TA_RelativeBearing)
        figure = f.relativeBearing;
    else if (code == TA_Distance)
        figure = f.distance;
    else if (!f.hasEncounter)
        return false;
    else if (code == cpaCode)
        figure = f.cpa;
    else
        figure = f.tcpa;
    // An undefined TCPA is answered, as NaN; any other unknown figure is absent.
    if (!finite(figure) && code != tcpaCode)
        return false;
    value = figure;
    return true;
}

// Only counts the call; pastTrackResets() reads the count back.
void FakeTarget::resetPastTrack()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    ++m_resets;
}

bool FakeTarget::isSelected() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_selected;
}

bool FakeTarget::isActive() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_active;
}

std::wstring FakeTarget::atonText() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_atonText;
}

int FakeTarget::pastTrackResets() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_resets;
}

void FakeTarget::setIdReadable(bool readable)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_idReadable = readable;
}

// A pinned value wins over both stored and calculated ones until it is pinned anew, while reports
// go on updating the stored value beneath it. picture() reads the stored attributes, so a pin
// changes what attribute reads answer but not what is drawn.
void FakeTarget::pinAttribute(int code, const QVariant& value)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_pinned[code] = value;
}

// Copies everything the drawing needs under one lock, so position, course and flags belong to the
// same moment.
TargetPicture FakeTarget::picture() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    TargetPicture p;
    p.type = m_type;
    p.position = m_position;
    // An attribute that was never set or was erased comes out as kNoValue, so a missing heading
    // isn't drawn as a heading of 0.
    auto number = [this](int code) {
        const auto it = m_attributes.find(code);
        return it == m_attributes.end() ? kNoValue : it->second.toDouble();
    };
    const auto kind = m_attributes.find(TA_AisKind);
    p.kind = kind == m_attributes.end() ? 0 : kind->second.toInt();
    p.heading = number(TA_Heading);
    p.cog = number(TA_Cog);
    p.sog = number(TA_Sog);
    const auto lost = m_attributes.find(TA_Lost);
    p.lost = lost != m_attributes.end() && lost->second.toBool();
    p.active = m_active;
    p.selected = m_selected;
    p.dangerous = m_dangerous;
    const auto unread = m_attributes.find(TA_UnreadMessages);
    p.unread = unread != m_attributes.end() && unread->second.toBool();
    return p;
}

// Takes no lock: the caller must hold this target's m_mutex. Locking here would deadlock, since
// callers set many attributes under one lock.
void FakeTarget::setAttribute(int code, const QVariant& value)
{
    m_attributes[code] = value;
}

// A value that isn't finite removes the attribute, so an earlier speed or heading doesn't outlive
// the report that withdrew it. Like setAttribute(), it needs the target's lock held.
void FakeTarget::setNumber(int code, double value)
{
    if (finite(value))
        m_attributes[code] = value;
    else
        m_attributes.erase(code);
}

// ---- CPA/TCPA and time-outs ----

Encounter encounter(const QPointF& relative, const QPointF& ownVelocity, const QPointF& targetVelocity)
{
    // Treats own ship as fixed and gives the target the difference of the two velocities.
    // Positions are in nautical miles and speeds in knots, so times come out in hours.
    const QPointF v = targetVelocity - ownVelocity;
    const double speed2 = QPointF::dotProduct(v, v);
    Encounter e;
    // Below 0.01 kn of relative speed the distance hardly changes and the division below would
    // blow up. The CPA is then the present distance and the TCPA keeps its undefined default.
    if (speed2 < 0.01 * 0.01) {
        e.cpa = std::hypot(relative.x(), relative.y());
        return e;
    }
    // The time at which relative + v * t is shortest. For a target at rest at (2, 6) and own ship
    // going north at 12 kn, v is (0, -12), so hours = 72 / 144 = 0.5, the closest point is (2, 0),
    // CPA is 2 and TCPA 30 minutes. A target drawing away gets a negative time, with the CPA
    // already behind it.
    const double hours = -QPointF::dotProduct(relative, v) / speed2;
    const QPointF closest = relative + v * hours;
    e.cpa = std::hypot(closest.x(), closest.y());
    e.tcpa = hours * 60.0;
    return e;
}

// Seconds of silence after which a target counts as lost; the limits grow with the longer report
// intervals of slow or resting senders. update() applies this with the speed and status of the
// last position report.
double aisLostAfterSeconds(int kind, double sog, int navigationalStatus)
{
    switch (kind) {
    case ATK_ClassA: {
        const bool atRest = navigationalStatus == 1 || navigationalStatus == 5;  // at anchor, moored
        if (atRest && finite(sog) && sog <= 3.0)
            return 18 * 60;
        // An unknown speed is treated like a slow one. For a class A vessel under way, 14.0 kn
        // gives 60 s, 20 kn gives 36 s and 25 kn gives 30 s.
        if (!finite(sog) || sog <= 14.0)
            return 60;
        return sog <= 23.0 ? 36 : 30;
    }
    case ATK_ClassB: return finite(sog) && sog <= 2.0 ? 18 * 60 : 180;
    case ATK_BaseStation:
    case ATK_SarAircraft: return 60;
    case ATK_Sart: return 6 * 60;
    case ATK_RealAton:
    case ATK_VirtualAton: return 18 * 60;
    default: return 60;
    }
}

QJsonValue targetsSection(const FakeTargets* targets)
{
    // Counts the AIS table only; without tables the report says 0.
    return static_cast<int>(targets ? targets->count(ITarget::Ais) : 0);
}

// ---- the tables ----

FakeTargets::FakeTargets(CallJournal& journal, std::function<OwnShipSnapshot()> ownShip)
    : m_journal(journal), m_link(std::make_shared<OwnShipLink>(std::move(ownShip), [] {
          using namespace std::chrono;
          return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
      }))
{
    // The stand-in's settings until the module passes its own.
    for (auto* props : {&m_aisProps, &m_arpaProps}) {
        (*props)[AIS_Shown] = true;
        (*props)[AIS_CpaLimit] = 2.0;
        (*props)[AIS_TcpaLimit] = 720;
        (*props)[AIS_LostZoneRadius] = 5.0;
        (*props)[AIS_NoCpaTcpaCalculation] = false;
        (*props)[AIS_LostTargetAlert] = true;
        (*props)[AIS_CpaTcpaAlarm] = true;
    }
    // Automatic activation is set for AIS alone, since update() tests it only for AIS targets.
    m_aisProps[AIS_AutoActivation] = true;
    m_aisProps[AIS_AutoActivationRadius] = 3.0;
}

FakeTargets::~FakeTargets()
{
    // The ticking thread works on this object, so it has to be joined before the members are
    // destroyed.
    stopTicking();
}

// Reads the settings without locking, so the caller must hold m_mutex. A property that was never
// set gives kNoValue here and false in flagProperty().
double FakeTargets::numberProperty(int type, int property) const
{
    const auto& props = properties(type);
    const auto it = props.find(property);
    return it == props.end() ? kNoValue : it->second.toDouble();
}

bool FakeTargets::flagProperty(int type, int property) const
{
    const auto& props = properties(type);
    const auto it = props.find(property);
    return it != props.end() && it->second.toBool();
}

int64_t FakeTargets::now() const
{
    return m_link->now();
}

void FakeTargets::setClock(std::function<int64_t()> msSinceEpoch)
{
    m_link->setClock(std::move(msSinceEpoch));
}

void FakeTargets::detachOwnShip()
{
    m_link->cut();
}

// Held weakly, so the tables don't keep the alert manager alive; perform() looks it up anew for
// each batch of actions.
void FakeTargets::setAlertsManager(std::weak_ptr<korvel::bam::IAlertsManager> manager)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_alerts = std::move(manager);
}

void FakeTargets::setListFailing(int type, bool failing)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    (type == ITarget::Arpa ? m_arpaListFails : m_aisListFails) = failing;
}

// The gate serves one call: getAllAisTargets() takes it out before waiting, so later callers pass
// freely until another is set.
void FakeTargets::setListGate(std::shared_ptr<Gate> gate)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_listGate = std::move(gate);
}

// Finds the track or creates it. An existing track is returned unchanged: `mmsi`, `kind` and `now`
// count only on creation. For radar targets `mmsi` carries the radar's target number while `id`
// also holds the source. The caller must hold m_mutex, and the reference ends when the entry is
// erased.
FakeTargets::Track& FakeTargets::trackFor(int type, unsigned long id, unsigned long mmsi, int kind, int64_t now)
{
    Table& t = table(type);
    auto it = t.find(id);
    if (it == t.end()) {
        Track track;
        track.target = std::make_shared<FakeTarget>(
            type, id, type == ITarget::Arpa ? QStringLiteral("ARPA") : QStringLiteral("AIS"), m_link);
        track.mmsi = mmsi;
        track.kind = kind;
        track.reportMs = now;
        std::lock_guard<std::mutex> lock(track.target->m_mutex);
        FakeTarget& target = *track.target;
        target.setAttribute(TA_Lost, false);
        if (type == ITarget::Ais) {
            target.setAttribute(TA_Mmsi, static_cast<uint>(mmsi));
            target.setAttribute(TA_AisKind, kind);
            target.setAttribute(TA_UnreadMessages, false);
        } else {
            target.setAttribute(TA_ArpaNumber, static_cast<int>(mmsi));
        }
        // The entry goes in only after its first attributes are set. The lock above stays good
        // through the move, because the mutex sits in the FakeTarget, which the table's copy of
        // the pointer now keeps alive.
        it = t.emplace(id, std::move(track)).first;
    }
    return it->second;
}

// Common end of a position report. The caller must first have put the new position, course and
// speed into the track, and must not hold the target's lock, which is taken here.
void FakeTargets::reported(int type, Track& track, int64_t now, Actions& actions)
{
    track.reportMs = now;
    if (track.lost) {
        track.lost = false;
        std::lock_guard<std::mutex> lock(track.target->m_mutex);
        track.target->setAttribute(TA_Lost, false);
    }
    // A target heard again has its lost alert rectified at once rather than on the next tick.
    // lostAlertEverRaised stays set, so endAlerts() still knows that the alert existed.
    if (track.lostAlertRaised) {
        track.lostAlertRaised = false;
        actions.push_back(
            AlertAction::plain(AlertAction::Rectify, alertTitle("LostVessel", type, track), kLostVesselAlertId));
    }
    std::lock_guard<std::mutex> lock(track.target->m_mutex);
    // Shows the reported position and motion straight away; the next tick replaces the position
    // with the reckoned one. The report time is stored in whole seconds, with a negative clock
    // held at 0.
    track.target->m_position = track.reported;
    track.target->m_motion = {track.cog, track.sog};
    track.target->setAttribute(TA_LastReport,
                               QVariant::fromValue<qulonglong>(qulonglong(std::max<int64_t>(now, 0) / 1000)));
}

void FakeTargets::applyAis(const ais::Message& m, int64_t now, Actions& actions)
{
    // These types carry binary data or safety text, not a report about the sender as a target, so
    // they create no track.
    if (m.type == 6 || m.type == 8 || m.type == 12 || m.type == 14)
        return;
    // Static data in types 5 and 24 carries no position. It fills in attributes but doesn't reach
    // reported(), so a vessel that sends nothing else still times out.
    const bool position = m.type != 5 && m.type != 24;
    if (m.own) {
        if (m.type == 4 || m.type == 9 || m.type == 21)
            return;
        m_ownMmsi = m.mmsi;
        if (!m_ownAis)
            m_ownAis = std::make_shared<FakeTarget>(ITarget::Ais, m.mmsi, QStringLiteral("AIS"));
        // Own ship's echo never stays a target of its own.
        const auto echo = m_ais.find(m.mmsi);
        // Own ship may have entered the table before its MMSI was known. Its alerts are rectified
        // before the entry is erased, since the titles are built from the track.
        if (echo != m_ais.end()) {
            endAlerts(ITarget::Ais, echo->second, actions);
            m_ais.erase(echo);
        }
    } else if (m.mmsi == m_ownMmsi && m_ownMmsi != 0) {
        // Own ship can also be heard over the air as if it were another vessel; once its MMSI is
        // known such messages are dropped. 0 means that it isn't known yet.
        return;
    }

    // Own ship has no entry in the tables. The scratch track takes the writes meant for one, so
    // the code shared below needs no special case.
    Track scratch;
    Track* track = &scratch;
    FakeTarget* target = m_ownAis.get();
    if (!m.own) {
        track = &trackFor(ITarget::Ais, m.mmsi, m.mmsi, kindOf(m), now);
        target = track->target.get();
        if (position) {
            track->kind = kindOf(m);
            // Cleared first, so a position report whose coordinates are unavailable leaves the
            // target without a position instead of at its old one.
            track->reported = QGeoCoordinate();
            const double lat = m.latitude(), lon = m.longitude();
            if (finite(lat) && finite(lon))
                track->reported = QGeoCoordinate(lat, lon);
            track->sog = m.speedKnots();
            track->cog = m.courseDegrees();
            track->heading = m.headingDegrees();
            // Only types 1 to 3 carry a navigational status here; other reports keep the earlier
            // one, which also sets the time-out and the SART alarm.
            if (m.type <= 3)
                track->status = m.status;
            reported(ITarget::Ais, *track, now, actions);
        }
    }

    // Locked only now, because reported() above takes the same mutex and it isn't recursive.
    std::lock_guard<std::mutex> lock(target->m_mutex);
    FakeTarget& t = *target;
    if (position) {
        if (m.own) {
            const double lat = m.latitude(), lon = m.longitude();
            t.m_position = finite(lat) && finite(lon) ? QGeoCoordinate(lat, lon) : QGeoCoordinate();
        }
        // Own ship's kind follows from the message type: 18 and 19 are class B reports, while the
        // remaining types that get here count as class A.
        t.setAttribute(TA_AisKind, m.own ? (m.type >= 18 ? ATK_ClassB : ATK_ClassA) : track->kind);
        t.setNumber(TA_Sog, m.speedKnots());
        t.setNumber(TA_Cog, m.courseDegrees());
        t.setNumber(TA_Heading, m.headingDegrees());
        t.setAttribute(TA_PositionAccuracy, m.accuracy);
        t.setAttribute(TA_Raim, m.raim);
        if (m.type <= 3) {
            t.setNumber(TA_RateOfTurn, m.rateOfTurn());
            // 15 means that the status is not defined, so the attribute is removed and an earlier
            // status isn't shown on.
            if (m.status != 15)
                t.setAttribute(TA_NavigationalStatus, m.status);
            else
                t.m_attributes.erase(TA_NavigationalStatus);
        }
        if (m.type == 9) {
            // An unavailable altitude leaves the last known one in place, unlike speed and course,
            // which setNumber() removes.
            if (m.alt != ais::kAltitudeUnavailable)
                t.setAttribute(TA_Altitude, double(m.alt));
            t.setAttribute(TA_AltitudeSource, 1);
        }
        if (m.type == 21) {
            t.setAttribute(TA_AtonType, m.aid_type);
            t.setAttribute(TA_VirtualAton, m.virtual_aid);
        }
    } else if (m.own) {
        t.setAttribute(TA_AisKind, m.type == 24 ? ATK_ClassB : ATK_ClassA);
    }
    t.setAttribute(TA_Mmsi, static_cast<uint>(m.mmsi));
    if (m.type == 4 || m.type == 5 || m.type == 19 || m.type == 21)
        t.setAttribute(TA_PositionSource, positionSource(m.epfd));
    // The flag is inverted in the message: 0 says that the terminal is available.
    if (m.type == 5 || m.type == 9 || m.type == 19)
        t.setAttribute(TA_DteAvailable, m.dte == 0);
    const std::string& name = m.type == 21 ? m.name : m.shipname;
    // Type 24 comes in two parts, the name in part 0 and the ship type, call sign and dimensions
    // in part 1. An empty name doesn't wipe out one already known.
    if (!name.empty() && (m.type == 5 || m.type == 19 || m.type == 21 || (m.type == 24 && m.partno == 0))) {
        t.setAttribute(TA_Name, QString::fromStdString(name));
        track->name = QString::fromStdString(name);
    }
    const bool dimensions = m.type == 5 || m.type == 19 || m.type == 21 || (m.type == 24 && m.partno == 1);
    // For an auxiliary craft, type 24 uses the dimension bits for the mother ship's MMSI, so no
    // dimensions are taken from such a message.
    if (dimensions && m.mothership_mmsi == 0) {
        const int dims[] = {m.to_bow, m.to_stern, m.to_port, m.to_starboard};
        // TA_DimensionA and the three codes after it must stay consecutive, in the order bow,
        // stern, port, starboard. A dimension of 0 is not stored, so an earlier value remains.
        for (int i = 0; i < 4; ++i) {
            if (dims[i] > 0)
                t.setAttribute(TA_DimensionA + i, dims[i]);
        }
    }
    if (m.type == 5 || m.type == 19 || (m.type == 24 && m.partno == 1))
        t.setAttribute(TA_ShipType, m.shiptype);
    if ((m.type == 5 || (m.type == 24 && m.partno == 1)) && !m.callsign.empty())
        t.setAttribute(TA_CallSign, QString::fromStdString(m.callsign));
    if (m.type == 5) {
        if (m.imo != 0)
            t.setAttribute(TA_Imo, static_cast<uint>(m.imo));
        t.setNumber(TA_Draught, m.draughtMetres());
        if (!m.destination.empty())
            t.setAttribute(TA_Destination, QString::fromStdString(m.destination));
        // Each part of the arrival time is checked alone. A value out of range, such as hour 24 or
        // minute 60, becomes -1 and removes its attribute, so a new report can withdraw part of an
        // earlier one.
        const std::pair<int, int> eta[] = {{TA_EtaMonth, m.eta.month >= 1 && m.eta.month <= 12 ? m.eta.month : -1},
                                           {TA_EtaDay, m.eta.day >= 1 && m.eta.day <= 31 ? m.eta.day : -1},
                                           {TA_EtaHour, m.eta.hour <= 23 ? m.eta.hour : -1},
                                           {TA_EtaMinute, m.eta.minute <= 59 ? m.eta.minute : -1}};
        for (const auto& [code, value] : eta) {
            if (value >= 0)
                t.setAttribute(code, value);
            else
                t.m_attributes.erase(code);
        }
    }
}

// Radars number their targets independently, so the id joins a source index in the upper bits with
// the number in the lower 16. Target 7 of the second source gets (1 << 16) | 7 = 65543. A known
// source keeps its index, because emplace() then returns the existing entry. Both callers limit
// numbers to 999, well inside the 16 bits.
unsigned long FakeTargets::arpaId(const std::string& source, int number)
{
    const auto it = m_arpaSources.emplace(source, int(m_arpaSources.size())).first;
    return (static_cast<unsigned long>(it->second) << 16) | static_cast<unsigned long>(number);
}

// Places a radar target from its range and bearing, so it needs own ship's position, and the
// heading too when the bearing is relative. A sentence that lacks any of these is dropped before a
// track is made.
void FakeTargets::applyTtm(const std::string& source, const std::string& line, int64_t now, Actions& actions)
{
    const auto f = checkedFields(line);
    // Thirteen fields are needed because f[12], the status, is read without a further test. The
    // address is two characters of talker followed by "TTM".
    if (f.size() < 13 || f[0].size() != 5 || f[0].substr(2) != "TTM")
        return;
    const auto targetNumber = number(f[1]);
    const auto distance = number(f[2]);
    const auto bearing = number(f[3]);
    const OwnShipSnapshot own = m_link->ownShip();
    // Without range and bearing from a known own position there is nothing to place.
    if (!targetNumber || *targetNumber < 0 || *targetNumber > 999 || !distance || !bearing ||
        !validPosition(own.position))
        return;
    const bool relative = f[4] == "R";
    if (relative && !finite(own.heading))
        return;
    const std::string& units = f[10];
    double lat = 0, lon = 0;
    // Goes from own ship along the true bearing: a relative bearing of 30 with heading 350 makes
    // 380, wrapped to 20.
    GeographicLib::Geodesic::WGS84().Direct(own.position.latitude(), own.position.longitude(),
                                            wrap360(*bearing + (relative ? own.heading : 0.0)),
                                            inNauticalUnits(*distance, units) * kMetresPerNm, lat, lon);
    const int n = static_cast<int>(*targetNumber);
    Track& track = trackFor(ITarget::Arpa, arpaId(source, n), static_cast<unsigned long>(n), 0, now);
    // QGeoCoordinate is invalid for a longitude beyond 180, so the longitude is normalised first.
    track.reported = QGeoCoordinate(lat, GeographicLib::Math::AngNormalize(lon));
    const auto speed = number(f[5]);
    const auto course = number(f[6]);
    const bool courseRelative = f[7] == "R";
    // Field 10 is the unit for both range and speed, so the same conversion serves both.
    track.sog = speed ? inNauticalUnits(*speed, units) : kNoValue;
    // A relative course without a known heading can't be made true and counts as unknown, which
    // leaves the target without dead reckoning and without an encounter.
    track.cog = course && (!courseRelative || finite(own.heading))
                    ? wrap360(*course + (courseRelative ? own.heading : 0.0))
                    : kNoValue;
    // Fields 8 and 9, the radar's CPA and TCPA, are as old as the sentence: the figures are
    // worked out from own ship when they are read.
    track.arpaStatus = f[12] == "L" ? ATS_Lost : f[12] == "Q" ? ATS_Query : ATS_Tracking;
    // An empty name field keeps the name from an earlier sentence.
    if (!f[11].empty())
        track.name = QString::fromStdString(f[11]);
    // Field 13 comes after the required ones, so its presence is tested before it is read.
    const bool reference = f.size() > 13 && f[13] == "R";
    reported(ITarget::Arpa, track, now, actions);
    std::lock_guard<std::mutex> lock(track.target->m_mutex);
    FakeTarget& t = *track.target;
    t.setNumber(TA_Sog, track.sog);
    t.setNumber(TA_Cog, track.cog);
    t.setAttribute(TA_ArpaStatus, track.arpaStatus);
    t.setAttribute(TA_ArpaReference, reference);
    t.setAttribute(TA_ArpaReferenceValue, reference ? 1u : 0u);
    if (!track.name.isEmpty())
        t.setAttribute(TA_Name, track.name);
}

// Places a radar target by its own latitude and longitude, so own ship isn't needed. The sentence
// has no speed or course; those of an earlier TTM stay in the track and go on driving the dead
// reckoning.
void FakeTargets::applyTll(const std::string& source, const std::string& line, int64_t now, Actions& actions)
{
    const auto f = checkedFields(line);
    if (f.size() < 9 || f[0].size() != 5 || f[0].substr(2) != "TLL")
        return;
    const auto targetNumber = number(f[1]);
    const auto lat = angle(f[2], f[3], 2);
    const auto lon = angle(f[4], f[5], 3);
    if (!targetNumber || *targetNumber < 0 || *targetNumber > 999 || !lat || !lon || std::abs(*lat) > 90 ||
        std::abs(*lon) > 180)
        return;
    const int n = static_cast<int>(*targetNumber);
    Track& track = trackFor(ITarget::Arpa, arpaId(source, n), static_cast<unsigned long>(n), 0, now);
    track.reported = QGeoCoordinate(*lat, *lon);
    // "L" makes update() mark the target lost on its next pass, without waiting for the time-out.
    // Anything but "L" or "Q" counts as tracking.
    track.arpaStatus = f[8] == "L" ? ATS_Lost : f[8] == "Q" ? ATS_Query : ATS_Tracking;
    if (!f[6].empty())
        track.name = QString::fromStdString(f[6]);
    reported(ITarget::Arpa, track, now, actions);
    std::lock_guard<std::mutex> lock(track.target->m_mutex);
    track.target->setAttribute(TA_ArpaStatus, track.arpaStatus);
    if (!track.name.isEmpty())
        track.target->setAttribute(TA_Name, track.name);
}

// The title is part of the key by which an alert is found again, so raising and rectifying must
// build it alike. Radar targets use the combined id, as in "CPA-ARPA65543", because two radars may
// both have a target 7; AIS titles use the MMSI.
std::string FakeTargets::alertTitle(const char* prefix, int type, const Track& track) const
{
    if (type == ITarget::Arpa)
        return std::string(prefix) + "-ARPA" + std::to_string(track.target->id());
    return prefix + std::to_string(track.mmsi);
}

// A target the engine drops rectifies its alerts: an alarm or warning the officer has not
// acknowledged stays, rectified, until acknowledged; the alert manager removes the rest.
void FakeTargets::endAlerts(int type, const Track& track, Actions& actions) const
{
    // The "ever" flags are tested, not the current ones, so an alert that was already rectified
    // while the target lived is rectified again here.
    if (track.alarmEverRaised)
        actions.push_back(
            AlertAction::plain(AlertAction::Rectify, alertTitle("CPA", type, track), kDangerousTargetAlertId));
    if (track.lostAlertEverRaised)
        actions.push_back(
            AlertAction::plain(AlertAction::Rectify, alertTitle("LostVessel", type, track), kLostVesselAlertId));
    if (track.sartAlertEverRaised)
        actions.push_back(
            AlertAction::plain(AlertAction::Rectify, alertTitle("SART", type, track), kActiveSartAlertId));
}

// Brings one track to the time `now`: lost state, reckoned position, the three alerts, then the
// values that readers see. It only adds to `actions`, since the caller holds m_mutex and alerts
// are raised without it. False means that the track has been lost long enough to drop, and the
// caller then ends its alerts and erases it.
bool FakeTargets::update(int type, Track& track, int64_t now, const OwnShipSnapshot& own, Actions& actions)
{
    const bool isAis = type == ITarget::Ais;
    // Lost after the kind's time-out without a report, or when the radar says so.
    const auto timeoutMs =
        static_cast<int64_t>(1000 * (isAis ? aisLostAfterSeconds(track.kind, track.sog, track.status) : 60.0));
    const bool radarLost = !isAis && track.arpaStatus == ATS_Lost;
    if (!track.lost && (radarLost || now - track.reportMs >= timeoutMs)) {
        track.lost = true;
        // Dated from the end of the time-out, not from the tick that noticed it, so the tick's
        // spacing doesn't matter. A last report at 100000 ms with a 60 s time-out gives 160000,
        // even when the tick comes at 160900.
        track.lostSinceMs = radarLost ? track.reportMs : track.reportMs + timeoutMs;
    }
    if (track.lost && now - track.lostSinceMs >= kLostTargetKeptMs)
        return false;

    // Dead reckoning from the last report; a lost target stays where it was lost.
    QGeoCoordinate position = track.reported;
    // Capping the time at the moment of loss makes each later tick reckon the same final position.
    const int64_t until = track.lost ? std::min(now, track.lostSinceMs) : now;
    if (validPosition(position) && finite(track.sog) && track.sog > 0 && finite(track.cog) && until > track.reportMs) {
        double lat = 0, lon = 0;
        // Knots times milliseconds over 3600000 give nautical miles: 12 kn for 300000 ms is 1.0
        // nm. Reckoning starts from the reported position each time, so errors don't add up from
        // tick to tick.
        const double nm = track.sog * double(until - track.reportMs) / 3600000.0;
        GeographicLib::Geodesic::WGS84().Direct(position.latitude(), position.longitude(), track.cog, nm * kMetresPerNm,
                                                lat, lon);
        position = QGeoCoordinate(lat, GeographicLib::Math::AngNormalize(lon));
    }

    // The alarms judge the figures as they are at this tick; a read works them out anew.
    const bool noCalculation = flagProperty(type, AIS_NoCpaTcpaCalculation);
    const TargetMotion motion{track.cog, track.sog};
    const RelativeFigures figures = relativeFigures(position, motion, own, !noCalculation);
    const double distance = figures.distance;
    const bool hasEncounter = figures.hasEncounter;
    Encounter e;
    e.cpa = figures.cpa;
    e.tcpa = figures.tcpa;

    // The dangerous-target alarm: once on entering, over when the target has passed, opened
    // beyond 5 % over the CPA limit, is lost, or the alarm is switched off.
    const bool candidate = isAis ? isVessel(track.kind) : track.arpaStatus == ATS_Tracking;
    const bool alarmOn = flagProperty(type, AIS_CpaTcpaAlarm) && !noCalculation;
    const double cpaLimit = numberProperty(type, AIS_CpaLimit);
    // The setting is in seconds and the TCPA in minutes: the default 720 allows 12 minutes.
    const double tcpaLimit = numberProperty(type, AIS_TcpaLimit) / 60.0;
    if (track.dangerous) {
        // The alarm ends at a wider limit than it starts, so a CPA hovering at the limit doesn't
        // raise it over and over: with a limit of 2.0 it starts at 2.0 and ends only above 2.1.
        // The negated comparison also ends it for a CPA that is NaN. A TCPA that grows past its
        // limit doesn't end it.
        const bool over = !alarmOn || !candidate || track.lost || !hasEncounter || !finite(e.tcpa) || e.tcpa < 0 ||
                          !(e.cpa <= 1.05 * cpaLimit);
        if (over) {
            track.dangerous = false;
            track.alarm.reset();
            // alarmRaised is false when the alert manager refused the raise, and then there is no
            // alert to rectify.
            if (track.alarmRaised) {
                track.alarmRaised = false;
                actions.push_back(
                    AlertAction::plain(AlertAction::Rectify, alertTitle("CPA", type, track), kDangerousTargetAlertId));
            }
        }
    } else if (candidate && alarmOn && !track.lost && hasEncounter && finite(e.tcpa) && e.cpa <= cpaLimit &&
               e.tcpa >= 0 && e.tcpa <= tcpaLimit) {
        track.dangerous = true;
    }
    // Kept apart from becoming dangerous: perform() clears alarmRaised after a refused raise, so a
    // target that is still dangerous asks again on the next tick.
    if (track.dangerous && !track.alarmRaised) {
        track.alarmRaised = track.alarmEverRaised = true;
        QString who = isAis ? QString::number(track.mmsi) : QStringLiteral("ARPA ") + QString::number(track.mmsi);
        if (!track.name.isEmpty())
            who += QLatin1Char(' ') + track.name;
        AlertAction raise =
            AlertAction::plain(AlertAction::Raise, alertTitle("CPA", type, track), kDangerousTargetAlertId);
        raise.priority = 2;
        raise.category = 0;
        raise.shortText = L"CPA/TCPA";
        raise.description = (QStringLiteral("Dangerous target ") + who).toStdWString();
        // Type and id let perform() find the track again after the lock has been released; a
        // pointer to the track might no longer be valid by then.
        raise.type = type;
        raise.id = track.target->id();
        actions.push_back(std::move(raise));
    }

    // The lost-target alert for vessels and radar targets inside the lost zone.
    const bool lostAlertOn = flagProperty(type, AIS_LostTargetAlert);
    // Switching the setting off rectifies an alert that is already up; switching it on again
    // raises it anew for a target still lost inside the zone.
    if (track.lostAlertRaised && !lostAlertOn) {
        track.lostAlertRaised = false;
        actions.push_back(
            AlertAction::plain(AlertAction::Rectify, alertTitle("LostVessel", type, track), kLostVesselAlertId));
    }
    // Tested on each tick while the target is lost, with own ship's present position, so the alert
    // can also come later, when own ship approaches the place where the target was lost.
    if (track.lost && !track.lostAlertRaised && lostAlertOn && (!isAis || isVessel(track.kind)) &&
        distance <= numberProperty(type, AIS_LostZoneRadius)) {
        track.lostAlertRaised = track.lostAlertEverRaised = true;
        const QString who = isAis ? QString::number(track.mmsi) : QStringLiteral("ARPA ") + QString::number(track.mmsi);
        AlertAction raise =
            AlertAction::plain(AlertAction::Raise, alertTitle("LostVessel", type, track), kLostVesselAlertId);
        raise.priority = 1;
        raise.category = 1;
        raise.shortText = L"Lost target";
        raise.description = (QStringLiteral("Lost target ") + who).toStdWString();
        raise.type = type;
        raise.id = track.target->id();
        // Tells perform() which of the track's flags to clear if this raise is refused.
        raise.lostAlert = true;
        actions.push_back(std::move(raise));
    }

    // A SART, MOB or EPIRB sending as active calls for help: an alarm while it does.
    const bool sartActive = isAis && track.kind == ATK_Sart && track.status == kSartActiveStatus && !track.lost;
    // Ends when the device leaves its active status, for example by changing to its test status,
    // or when it is lost.
    if (track.sartAlertRaised && !sartActive) {
        track.sartAlertRaised = false;
        actions.push_back(
            AlertAction::plain(AlertAction::Rectify, alertTitle("SART", type, track), kActiveSartAlertId));
    }
    if (sartActive && !track.sartAlertRaised) {
        track.sartAlertRaised = track.sartAlertEverRaised = true;
        AlertAction raise = AlertAction::plain(AlertAction::Raise, alertTitle("SART", type, track), kActiveSartAlertId);
        raise.priority = 2;
        raise.category = 0;
        raise.shortText = L"AIS-SART";
        raise.description =
            (sartKindText(track.mmsi) + QStringLiteral(" active ") + QString::number(track.mmsi)).toStdWString();
        raise.type = type;
        raise.id = track.target->id();
        raise.sartAlert = true;
        actions.push_back(std::move(raise));
    }

    // Activation works one way: nearness or danger switches a target on, and moving away doesn't
    // switch it off. Only setActive() and deactivateAllTargets() do, and a target still inside the
    // radius becomes active again on the next tick.
    const bool activate = track.dangerous || (isAis && flagProperty(type, AIS_AutoActivation) &&
                                              distance <= numberProperty(type, AIS_AutoActivationRadius));
    // Everything is worked out from the track first and handed over under one short lock, so
    // readers don't see a new position with old flags.
    std::lock_guard<std::mutex> lock(track.target->m_mutex);
    FakeTarget& t = *track.target;
    t.m_position = validPosition(position) ? position : QGeoCoordinate();
    t.m_motion = motion;
    t.setAttribute(TA_Lost, track.lost);
    t.m_dangerous = track.dangerous;
    if (activate)
        t.m_active = true;
    return true;
}

// Carries out the collected alert actions and tells whether any alert was raised or rectified. It
// must be called without m_mutex: it locks that itself, and the alert manager is called outside
// it.
bool FakeTargets::perform(const Actions& actions)
{
    if (actions.empty())
        return false;
    std::shared_ptr<korvel::bam::IAlertsManager> manager;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        manager = m_alerts.lock();
    }
    bool changed = false;
    // These pointers lead into `actions`, which the caller keeps alive for the whole call.
    std::vector<const AlertAction*> refused;
    std::vector<std::pair<const AlertAction*, std::shared_ptr<korvel::bam::IAlert>>> alarms;
    for (const AlertAction& a : actions) {
        // Without an alert manager the key is null: raises count as refused and are tried again,
        // while rectifications are passed over.
        const auto key = manager ? manager->createKey("", a.title, a.alertId) : nullptr;
        switch (a.op) {
        case AlertAction::Raise:
            if (!key || !manager->raise(key, a.priority, a.category, a.shortText, a.description, a.description)) {
                refused.push_back(&a);
                break;
            }
            changed = true;
            // Only the dangerous-target alert is kept, because pictures() asks it whether the
            // target should still flash.
            if (a.alertId == kDangerousTargetAlertId)
                alarms.emplace_back(&a, manager->findAlert(key));
            break;
        case AlertAction::Rectify:
            if (key) {
                manager->rectify(key);
                changed = true;
            }
            break;
        }
    }
    if (refused.empty() && alarms.empty())
        return changed;
    std::lock_guard<std::mutex> lock(m_mutex);
    for (const auto& [a, alert] : alarms) {
        Table& t = table(a->type);
        const auto it = t.find(a->id);
        // The lock was free while the alerts were raised, so the target may have been removed or
        // may have passed in the meantime; the alert is attached only if it is still dangerous.
        if (it != t.end() && it->second.dangerous)
            it->second.alarm = alert;
    }
    // A refused raise is tried again on the next tick.
    for (const AlertAction* a : refused) {
        Table& t = table(a->type);
        const auto it = t.find(a->id);
        if (it == t.end())
            continue;
        (a->lostAlert   ? it->second.lostAlertRaised
         : a->sartAlert ? it->second.sartAlertRaised
                        : it->second.alarmRaised) = false;
    }
    return changed;
}

void FakeTargets::performAndShow(const Actions& actions)
{
    // A target that raises or clears an alert is on the chart with its alert row, not on the
    // targets' pace.
    notifyScenes(perform(actions) ? FakeSDKScene::AlertChanged : FakeSDKScene::TargetsChanged);
}

// Updates both tables with one own-ship snapshot, so all targets in a tick are judged against the
// same position. Alerts and scenes follow after the lock is released.
void FakeTargets::tick(int64_t nowMs)
{
    Actions actions;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        const OwnShipSnapshot own = m_link->ownShip();
        for (int type : {int(ITarget::Ais), int(ITarget::Arpa)}) {
            Table& t = table(type);
            for (auto it = t.begin(); it != t.end();) {
                if (update(type, it->second, nowMs, own, actions)) {
                    ++it;
                } else {
                    // The alerts are ended before the erase, because their titles are built from
                    // the track that goes away.
                    endAlerts(type, it->second, actions);
                    it = t.erase(it);
                }
            }
        }
    }
    performAndShow(actions);
}

void FakeTargets::run(std::chrono::milliseconds period)
{
    std::unique_lock<std::mutex> lock(m_tickMutex);
    while (!m_tickStop) {
        // The predicate covers early wake-ups, and a stop that came before the wait began. The
        // period runs from the end of one tick to the start of the next.
        m_tickWake.wait_for(lock, period, [this] { return m_tickStop; });
        if (m_tickStop)
            break;
        // The tick runs without m_tickMutex, so stopTicking() can set its flag meanwhile and the
        // loop sees it on the next turn.
        lock.unlock();
        tick(now());
        lock.lock();
    }
}

// While a thread is running, a second call does nothing, so the first period stays in force. After
// stopTicking() it can be started again.
void FakeTargets::startTicking(std::chrono::milliseconds period)
{
    std::lock_guard<std::mutex> lock(m_tickMutex);
    if (m_ticker.joinable())
        return;
    m_tickStop = false;
    m_ticker = std::thread([this, period] {
        pthread_setname_np(pthread_self(), "sim targets");
        run(period);
    });
}

void FakeTargets::stopTicking()
{
    {
        std::lock_guard<std::mutex> lock(m_tickMutex);
        // Set under the mutex so that the ticking thread can't miss it between testing the flag
        // and going to sleep.
        m_tickStop = true;
    }
    m_tickWake.notify_all();
    // A thread can't join itself, so a call from within a tick only sets the flag and leaves the
    // joining to a later call from another thread.
    if (m_ticker.joinable() && m_ticker.get_id() != std::this_thread::get_id())
        m_ticker.join();
}

bool FakeTargets::isTicking() const
{
    return m_ticker.joinable();
}

// ---- what the managers answer ----

bool FakeTargets::addAisSentences(const std::vector<std::string>& sentences)
{
    // The decoder is used only under m_mutex. One time serves the whole batch, and the scenes are
    // told once at its end. A sentence that yields no message is passed over, and the answer is
    // true all the same.
    Actions actions;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        const int64_t now = m_link->now();
        for (const std::string& sentence : sentences) {
            if (const auto message = m_decoder.decode(sentence))
                applyAis(*message, now, actions);
        }
    }
    performAndShow(actions);
    return true;
}

bool FakeTargets::addArpaSentences(const std::string& sourceId, const std::vector<std::string>& sentences)
{
    Actions actions;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        const int64_t now = m_link->now();
        for (const std::string& sentence : sentences) {
            // At least 6 characters are needed for the formatter at positions 3 to 5: "$RATTM"
            // gives "TTM". Other lines are skipped without stopping the batch.
            if (sentence.size() > ais::kMaxLineLength || sentence.size() < 6)
                continue;
            const std::string formatter = sentence.substr(3, 3);
            if (formatter == "TTM")
                applyTtm(sourceId, sentence, now, actions);
            else if (formatter == "TLL")
                applyTll(sourceId, sentence, now, actions);
        }
    }
    performAndShow(actions);
    return true;
}

// Takes a ready-made report past the decoding but through trackFor() and reported(), so lost
// state, alerts and scenes behave as they do for a received sentence.
std::shared_ptr<FakeTarget> FakeTargets::inject(const InjectedTarget& report)
{
    Actions actions;
    std::shared_ptr<FakeTarget> target;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        const int64_t now = m_link->now();
        const bool isAis = report.type != ITarget::Arpa;
        const int type = isAis ? ITarget::Ais : ITarget::Arpa;
        // The table is keyed by the full id; the MMSI that is shown and used in alert titles is
        // the id without its marker bits.
        const unsigned long mmsi = report.id & ~(kAisSyntheticBit | kAisAsmBit | (1ul << 63));
        Track& track = trackFor(type, report.id, mmsi, isAis ? report.kind : 0, now);
        track.kind = isAis ? report.kind : 0;
        track.reported = validPosition(report.position) ? report.position : QGeoCoordinate();
        track.cog = report.cog;
        track.sog = report.sog;
        track.heading = report.heading;
        track.status = report.status;
        track.arpaStatus = report.arpaStatus;
        if (!report.name.isEmpty())
            track.name = report.name;
        reported(type, track, now, actions);
        target = track.target;
        std::lock_guard<std::mutex> targetLock(target->m_mutex);
        FakeTarget& t = *target;
        t.setNumber(TA_Cog, report.cog);
        t.setNumber(TA_Sog, report.sog);
        t.setNumber(TA_Heading, report.heading);
        if (!track.name.isEmpty())
            t.setAttribute(TA_Name, track.name);
        if (isAis) {
            t.setAttribute(TA_AisKind, report.kind);
            // Status 15, not defined, isn't stored; a status attribute from an earlier report
            // stays.
            if (report.status != 15)
                t.setAttribute(TA_NavigationalStatus, report.status);
        } else {
            t.setAttribute(TA_ArpaStatus, report.arpaStatus);
        }
    }
    performAndShow(actions);
    return target;
}

// Returns the existing own-ship target if there is one, and `mmsi` is then ignored. The MMSI that
// applyAis() filters echoes by is not set here.
std::shared_ptr<FakeTarget> FakeTargets::injectOwnShip(unsigned long mmsi)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_ownAis)
        m_ownAis = std::make_shared<FakeTarget>(ITarget::Ais, mmsi, QStringLiteral("AIS"));
    return m_ownAis;
}

// Works out where and when own ship will be at the closest approach to an AIS target. `founded`
// stays unset if the target is unknown, has no CPA or TCPA, or has already passed.
RendezvousInfo FakeTargets::rendezvousWith(unsigned long mmsi) const
{
    RendezvousInfo info;
    info.id = mmsi;
    std::shared_ptr<FakeTarget> target;
    QString name;
    int64_t now = 0;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        const auto it = m_ais.find(mmsi);
        if (it == m_ais.end())
            return info;
        // The shared pointer keeps the target alive after the lock is released, so its figures can
        // be read below without the tables' lock.
        target = it->second.target;
        name = it->second.name;
        now = m_link->now();
    }
    QVariant cpa, tcpa;
    if (!target->getAttributeValue(TA_AisCpa, cpa) || !target->getAttributeValue(TA_AisTcpa, tcpa))
        return info;
    const double minutes = tcpa.toDouble();
    const OwnShipSnapshot own = m_link->ownShip();
    if (!std::isfinite(minutes) || minutes < 0 || !std::isfinite(cpa.toDouble()) || !own.position.isValid())
        return info;
    const double sog = std::isfinite(own.sog) ? own.sog : 0.0;
    const double cog = std::isfinite(own.cog) ? own.cog : 0.0;
    double lat = own.position.latitude(), lon = own.position.longitude();
    // The place lies on own ship's course at the distance sailed until then: 12 kn for 30 minutes
    // is 6 nm ahead.
    GeographicLib::Geodesic::WGS84().Direct(own.position.latitude(), own.position.longitude(), cog,
                                            sog * minutes / 60.0 * kMetresPerNm, lat, lon);
    info.founded = true;
    info.position = QGeoCoordinate(lat, lon);
    // A TCPA of 12.5 minutes gives 750 seconds. The date is the clock's milliseconds cut to whole
    // seconds plus that: 1000000 ms gives 1000 + 750 = 1750.
    info.tcpaSeconds = static_cast<uint64_t>(std::llround(minutes * 60.0));
    info.dateTime = now / 1000 + static_cast<int64_t>(info.tcpaSeconds);
    info.cpaDistance = cpa.toDouble();
    info.shipName = name.toStdWString();
    return info;
}

// Drops a target at once, without waiting for it to be lost, and rectifies its alerts as the tick
// does. An unknown id gives false and tells no scene.
bool FakeTargets::remove(int type, unsigned long id)
{
    Actions actions;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        Table& t = table(type);
        const auto it = t.find(id);
        if (it == t.end())
            return false;
        endAlerts(type, it->second, actions);
        t.erase(it);
    }
    performAndShow(actions);
    return true;
}

bool FakeTargets::getTarget(int type, unsigned long id, std::shared_ptr<ITarget>& target)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const Table& t = table(type);
    const auto it = t.find(id);
    if (it == t.end())
        return false;
    target = it->second.target;
    return true;
}

bool FakeTargets::getOwnShipTarget(std::shared_ptr<ITarget>& target)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_ownAis)
        return false;
    target = m_ownAis;
    return true;
}

// Copies the table under the lock, then filters the copy. The caller's list is replaced only on
// success and keeps its contents on a failure.
bool FakeTargets::getAllAisTargets(std::vector<std::shared_ptr<ITarget>>& targets,
                                   std::shared_ptr<ITargetsFilter> filter)
{
    std::shared_ptr<Gate> gate;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Taken out under the lock but passed outside it, so a caller held at the gate doesn't
        // block the ticks or other readers. The failure flag is read after the gate and can still
        // be changed while the caller waits.
        gate = std::move(m_listGate);
        m_listGate.reset();
    }
    if (gate)
        gate->pass();
    std::vector<std::shared_ptr<ITarget>> all;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_aisListFails)
            return false;
        all.reserve(m_ais.size());
        for (const auto& entry : m_ais)
            all.push_back(entry.second.target);
    }
    // The filter is the caller's code: it runs without the engine's lock.
    if (filter)
        all.erase(std::remove_if(all.begin(), all.end(), [&](const auto& t) { return filter->isExcluded(t); }),
                  all.end());
    targets = std::move(all);
    return true;
}

bool FakeTargets::getAllArpaTargets(std::vector<std::shared_ptr<ITarget>>& targets)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_arpaListFails)
        return false;
    targets.clear();
    for (const auto& entry : m_arpa)
        targets.push_back(entry.second.target);
    return true;
}

// target() releases the tables' lock before the target's is taken, and the shared pointer keeps
// the target alive in between. The scenes are told even when the id is unknown.
void FakeTargets::setSelected(int type, unsigned long id, bool selected)
{
    if (const auto t = target(type, id)) {
        std::lock_guard<std::mutex> lock(t->m_mutex);
        t->m_selected = selected;
    }
    notifyScenes(FakeSDKScene::ContentChanged);
}

void FakeTargets::setActive(unsigned long id, bool active)
{
    if (const auto t = target(ITarget::Ais, id)) {
        std::lock_guard<std::mutex> lock(t->m_mutex);
        t->m_active = active;
    }
    notifyScenes(FakeSDKScene::ContentChanged);
}

bool FakeTargets::deactivateAllTargets()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        for (auto& entry : m_ais) {
            std::lock_guard<std::mutex> targetLock(entry.second.target->m_mutex);
            entry.second.target->m_active = false;
        }
    }
    notifyScenes(FakeSDKScene::ContentChanged);
    return true;
}

// Goes by the kind in the track, taken from the last position report. False means that the target
// is unknown, and `aton` is then left unset.
bool FakeTargets::isAtoN(unsigned long mmsi, bool& aton)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto it = m_ais.find(mmsi);
    if (it == m_ais.end())
        return false;
    aton = it->second.kind == ATK_RealAton || it->second.kind == ATK_VirtualAton;
    return true;
}

// Stores the mark without telling the scenes, so it shows when something else makes them draw
// again. An unknown MMSI is ignored.
void FakeTargets::setUnreadMark(unsigned long mmsi, bool unread)
{
    if (const auto t = target(ITarget::Ais, mmsi)) {
        std::lock_guard<std::mutex> lock(t->m_mutex);
        t->setAttribute(TA_UnreadMessages, unread);
    }
}

void FakeTargets::setAtoNText(unsigned long mmsi, const std::wstring& text)
{
    if (const auto t = target(ITarget::Ais, mmsi)) {
        std::lock_guard<std::mutex> lock(t->m_mutex);
        t->m_atonText = text;
    }
}

void FakeTargets::setProperty(int type, int property, const QVariant& value)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    properties(type)[property] = value;
    // Mirrored, inverted, into the link, because targets ask it when their figures are read and
    // don't have the tables' lock. Without this, reads would go on answering CPA and TCPA after
    // the setting forbids them.
    if (property == AIS_NoCpaTcpaCalculation)
        m_link->setCalculates(type, !flagProperty(type, property));
}

std::optional<QVariant> FakeTargets::property(int type, int property) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto& props = properties(type);
    const auto it = props.find(property);
    return it == props.end() ? std::nullopt : std::optional<QVariant>(it->second);
}

size_t FakeTargets::count(int type) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return table(type).size();
}

std::shared_ptr<FakeTarget> FakeTargets::target(int type, unsigned long id) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const Table& t = table(type);
    const auto it = t.find(id);
    return it == t.end() ? nullptr : it->second.target;
}

ais::Stats FakeTargets::aisStats() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_decoder.stats();
}

// Snapshots for drawing, of the kinds asked for whose setting says shown. Targets without a valid
// position are left out.
std::vector<TargetPicture> FakeTargets::pictures(int types) const
{
    std::vector<TargetPicture> out;
    std::lock_guard<std::mutex> lock(m_mutex);
    for (int type : {int(ITarget::Ais), int(ITarget::Arpa)}) {
        const int bit = type == ITarget::Ais ? kAisBit : kArpaBit;
        if (!(types & bit) || !flagProperty(type, AIS_Shown))
            continue;
        for (const auto& entry : table(type)) {
            const Track& track = entry.second;
            TargetPicture p = track.target->picture();
            if (!p.position.isValid())
                continue;
            // A dangerous target flashes until its alert is acknowledged. Until perform() has
            // attached the alert it doesn't flash.
            p.flashing = p.dangerous && track.alarm && !track.alarm->isAcknowledged();
            p.distress = type == ITarget::Ais && track.kind == ATK_Sart && track.status == kSartActiveStatus && !p.lost;
            out.push_back(p);
        }
    }
    return out;
}

// Turns the targets inside the rectangle into point objects, leaving out those that the portrayal
// settings hide, so a pick on the chart finds only what is drawn.
std::vector<IChartObjectSP> FakeTargets::objectsIn(const QRectF& lonLatRect, int types,
                                                   const TargetPortrayal& shown) const
{
    std::vector<IChartObjectSP> out;
    std::lock_guard<std::mutex> lock(m_mutex);
    for (int type : {int(ITarget::Ais), int(ITarget::Arpa)}) {
        const int bit = type == ITarget::Ais ? kAisBit : kArpaBit;
        if (!(types & bit) || !flagProperty(type, AIS_Shown))
            continue;
        for (const auto& entry : table(type)) {
            QGeoCoordinate at;
            if (!entry.second.target->getPosition(at) || !targetShown(shown, entry.second.target->picture()))
                continue;
            const QPointF point(at.longitude(), at.latitude());
            // The rectangle holds longitude in x and latitude in y, so top() is its lowest
            // latitude. Points on an edge count as inside.
            if (point.x() < lonLatRect.left() || point.x() > lonLatRect.right() || point.y() < lonLatRect.top() ||
                point.y() > lonLatRect.bottom())
                continue;
            auto object = std::make_shared<FakeChartObject>();
            object->classCode = kTargetObjectClass;
            // Only the low 31 bits of the id fit a non-negative int, so marker bits above them are
            // lost; `target` leads back to the full id.
            object->id = static_cast<int>(entry.first & 0x7fffffff);
            object->geometry.type = FeatureGeometry::Point;
            object->geometry.parts = {{point}};
            object->geometry.bounds = QRectF(point, QSizeF(0, 0));
            object->target = entry.second.target;
            out.push_back(std::move(object));
        }
    }
    return out;
}

// Replaces the scenes of one kind. Scenes are held weakly, so one that is destroyed later is
// simply skipped.
void FakeTargets::setScenes(int type, const std::vector<ISDKScene*>& scenes)
{
    const int bit = type == ITarget::Arpa ? kArpaBit : kAisBit;
    std::vector<std::weak_ptr<FakeSDKScene>> fresh;
    for (ISDKScene* scene : scenes) {
        if (auto* fake = dynamic_cast<FakeSDKScene*>(scene))
            fresh.push_back(fake->weak_from_this());
    }
    std::vector<std::weak_ptr<FakeSDKScene>> old;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        auto& list = type == ITarget::Arpa ? m_arpaScenes : m_aisScenes;
        // Only the exchange happens under the lock; the scenes are called after it, so they may
        // read the tables in response.
        old = std::exchange(list, fresh);
    }
    // The old scenes are switched off before the new ones are switched on. A scene in both lists
    // gets false and then true; in the other order it would end up switched off.
    for (const auto& weak : old) {
        if (const auto scene = weak.lock())
            scene->showTargets(weak_from_this(), bit, false);
    }
    for (const auto& weak : fresh) {
        if (const auto scene = weak.lock())
            scene->showTargets(weak_from_this(), bit, true);
    }
}

// Copies both lists and calls the scenes without the lock, since redrawing may lead back to
// pictures(), which takes it. A scene given for both kinds is told twice.
void FakeTargets::notifyScenes(FakeSDKScene::Change change)
{
    std::vector<std::weak_ptr<FakeSDKScene>> scenes;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        scenes = m_aisScenes;
        scenes.insert(scenes.end(), m_arpaScenes.begin(), m_arpaScenes.end());
    }
    for (const auto& weak : scenes) {
        if (const auto scene = weak.lock())
            scene->contentChanged(change);
    }
}

// ---- the managers ----

template<class Interface> void FakeTargetsManager<Interface>::record(const char* method, const QVariantList& args)
{
    m_journal.record(m_name + QStringLiteral("::") + QLatin1String(method), args);
}

template<class Interface> void FakeTargetsManager<Interface>::setScenes(const std::vector<ISDKScene*>& scenes)
{
    record("setScenes", sceneNames(scenes));
    m_targets.setScenes(m_type, scenes);
}

template<class Interface> void FakeTargetsManager<Interface>::setProperty(int property, const QVariant& value)
{
    record("setProperty", {property, value});
    m_targets.setProperty(m_type, property, value);
}

// Calls that only read, such as this one, are not written to the journal; calls that change
// something are recorded before they are carried out.
template<class Interface>
bool FakeTargetsManager<Interface>::getTarget(unsigned long id, std::shared_ptr<ITarget>& target)
{
    return m_targets.getTarget(m_type, id, target);
}

template<class Interface> void FakeTargetsManager<Interface>::setSelected(unsigned long id, bool selected)
{
    record("setSelected", {qulonglong(id), selected});
    m_targets.setSelected(m_type, id, selected);
}

// Journalled only: the selection itself changes through setSelected().
template<class Interface> void FakeTargetsManager<Interface>::notifyTargetSelected(unsigned long id)
{
    record("notifyTargetSelected", {qulonglong(id)});
}

// The template's members are defined in this source file, so both interfaces are instantiated here
// for other sources to link against. A further interface would need its own line.
template class FakeTargetsManager<IAisManager>;
template class FakeTargetsManager<IArpaManager>;

// Records the sentences as received, before decoding, so the journal also holds those that the
// decoder turns down.
bool FakeAisManager::addSentences(const std::vector<std::string>& sentences)
{
    QVariantList args;
    for (const std::string& sentence : sentences)
        args.append(QString::fromStdString(sentence));
    record("addSentences", args);
    return m_targets.addAisSentences(sentences);
}

bool FakeAisManager::getOwnShipTarget(std::shared_ptr<ITarget>& target)
{
    return m_targets.getOwnShipTarget(target);
}

bool FakeAisManager::deactivateAllTargets()
{
    record("deactivateAllTargets", {});
    return m_targets.deactivateAllTargets();
}

bool FakeAisManager::getAllTargets(std::vector<std::shared_ptr<ITarget>>& targets,
                                   std::shared_ptr<ITargetsFilter> filter)
{
    return m_targets.getAllAisTargets(targets, std::move(filter));
}

void FakeAisManager::setActive(unsigned long id, bool active)
{
    record("setActive", {qulonglong(id), active});
    m_targets.setActive(id, active);
}

bool FakeAisManager::isAtoN(unsigned long mmsi, bool& aton)
{
    return m_targets.isAtoN(mmsi, aton);
}

void FakeAisManager::setUnreadMark(unsigned long mmsi, bool unread)
{
    record("setUnreadMark", {qulonglong(mmsi), unread});
    m_targets.setUnreadMark(mmsi, unread);
}

void FakeAisManager::setAtoNText(unsigned long mmsi, const std::wstring& text)
{
    record("setAtoNText", {qulonglong(mmsi), QString::fromStdWString(text)});
    m_targets.setAtoNText(mmsi, text);
}

bool FakeArpaManager::addSentences(const std::string& sourceId, const std::vector<std::string>& sentences)
{
    // The source id comes first in the journal entry, followed by the sentences, so the same
    // target number from two radars can be told apart there too.
    QVariantList args{QString::fromStdString(sourceId)};
    for (const std::string& sentence : sentences)
        args.append(QString::fromStdString(sentence));
    record("addSentences", args);
    return m_targets.addArpaSentences(sourceId, sentences);
}

bool FakeArpaManager::getAllTargets(std::vector<std::shared_ptr<ITarget>>& targets)
{
    return m_targets.getAllArpaTargets(targets);
}

}  // namespace sim

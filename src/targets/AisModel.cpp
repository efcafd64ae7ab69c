/*
 * Gathers the details of the selected AIS target and of own ship into maps for the user interface,
 * and keeps the point of closest approach drawn on the main scene up to date. A key is generally
 * left out of a map when its attribute cannot be read, so a missing key means no value. The
 * rendezvous is stored as received and never overwritten by later figures: rendezvousNow works out
 * a fresh copy from the target's CPA and TCPA and own ship's predicted position. The layer, the
 * information map and the centring all use that copy. Own ship's changes trigger a redraw only
 * after initialize has connected them.
 */
#include "targets/AisModel.h"

#include <QDateTime>
#include <QGeoCoordinate>

#include <algorithm>
#include <chrono>
#include <cmath>

#include "core/GuiRoot.h"
#include "core/Log.h"
#include "core/Lookup.h"
#include "core/utils/HandOver.h"
#include "sdk/CustomLayers.h"
#include "sdk/IAisManager.h"
#include "sdk/IDictionaryManager.h"
#include "sdk/ISDKScene.h"
#include "sdk/ISdkManager.h"
#include "sdk/ITarget.h"
#include "sensors/DataServer.h"
#include "sensors/OwnShip.h"
#include "settings/Settings.h"
#include "targets/TargetReads.h"
#include "targets/Targets.h"
#include "targets/TargetsTableModel.h"

namespace korvel::ecs::gui {

namespace {

using TargetSP = std::shared_ptr<ITarget>;

// Attribute codes for aids to navigation. The value read under kAtonStatusPage decides which of
// the others fillAtoNMap reads.
constexpr int kAtonStatusPage = 52144;
constexpr int kAtonMonitored = 52145;
constexpr int kAtonDirection = 52146;
constexpr int kRacon = 52132;
constexpr int kLight = 52133;
constexpr int kHealth = 52134;

// How a detail key's value is read (the panel's maps: a key goes in whenever the read succeeds).
enum class As { Text, Double, Int, Bool };

// One entry of a details map: the key it goes under, the attribute it comes from and the type it
// is converted to.
struct DetailKey
{
    const char* key;
    int code;
    As as;
};

bool aisRead(const ITarget& target, int code, QVariant& value)
{
    return target.getAttributeValue(code, value);
}

// Only a failed read leaves the key out. A value that reads but does not convert still goes in, as
// empty text, 0 or false.
void aisPut(const ITarget& target, QVariantMap& map, const DetailKey& key)
{
    QVariant value;
    if (!aisRead(target, key.code, value))
        return;
    switch (key.as) {
    case As::Text: map.insert(key.key, value.toString()); break;
    case As::Double: map.insert(key.key, value.toDouble()); break;
    case As::Int: map.insert(key.key, value.toInt()); break;
    case As::Bool: map.insert(key.key, value.toBool()); break;
    }
}

void aisPutAll(const ITarget& target, QVariantMap& map, std::initializer_list<DetailKey> keys)
{
    for (const DetailKey& key : keys)
        aisPut(target, map, key);
}

// The position is wrapped with fromValue because QGeoCoordinate is not one of QVariant's built-in
// types.
void aisPutCoords(const ITarget& target, QVariantMap& map)
{
    QGeoCoordinate position;
    if (target.getPosition(position))
        map.insert("coords", QVariant::fromValue(position));
}

// Own ship's typed reads: the value must convert to the wanted type.
bool ownShipRead(const ITarget& target, int code, int type, QVariant& value)
{
    // canConvert judges by type, not by content: text passes when a number is wanted, even if its
    // characters are not digits.
    return target.getAttributeValue(code, value) && value.canConvert(type);
}

// These entries are shared by the lists below, so an attribute has the same key and type for each
// kind of target.
const DetailKey kName{"name", TA_Name, As::Text};
const DetailKey kBrg{"brg", TA_TrueBearing, As::Double};
const DetailKey kDist{"dist", TA_Distance, As::Double};
const DetailKey kCog{"cog", TA_Cog, As::Double};
const DetailKey kSog{"sog", TA_Sog, As::Double};
const DetailKey kHdg{"hdg", TA_Heading, As::Double};
const DetailKey kRot{"rot", TA_RateOfTurn, As::Double};
const DetailKey kMmsi{"mmsi", TA_Mmsi, As::Int};
const DetailKey kCallSign{"callsign", TA_CallSign, As::Text};
const DetailKey kAcc{"acc", TA_PositionAccuracy, As::Bool};
const DetailKey kRaim{"raim", TA_Raim, As::Bool};
const DetailKey kMsg{"msg", TA_UnreadMessages, As::Bool};

}  // namespace

// The default clock gives wall time in milliseconds, because rendezvousNow turns it into a date; a
// steady clock has no calendar meaning.
AisModel::AisModel(QObject* parent)
    : QObject(parent), m_clock([] {
          using namespace std::chrono;
          return qint64(duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count());
      })
{
}

// Unique connections make a repeated call harmless. If own ship does not exist yet, nothing is
// connected and the drawn point does not follow it until this is called again.
void AisModel::initialize()
{
    lookup::settings("settings is nullptr");
    if (vessel::OwnShip* ownShip = lookup::ownShip(lookup::quiet)) {
        connect(ownShip, &vessel::OwnShip::positionChanged, this, &AisModel::followOwnShip, Qt::UniqueConnection);
        connect(ownShip, &vessel::OwnShip::cogChanged, this, &AisModel::followOwnShip, Qt::UniqueConnection);
        connect(ownShip, &vessel::OwnShip::sogChanged, this, &AisModel::followOwnShip, Qt::UniqueConnection);
    }
}

// The map is empty when nothing is selected, when the kind cannot be read and when the kind has no
// case below.
QVariantMap AisModel::getSelectedTargetData()
{
    QVariantMap map;
    auto* targets = lookup::targets("targets is nullptr");
    const TargetSP target = targets ? targets->getSelectedTarget() : nullptr;
    QVariant kind;
    if (!target || !target->getAttributeValue(TA_AisKind, kind))
        return map;
    switch (const int k = kind.toInt()) {
    // These kinds share one layout. The kind is passed on because fillVesselMap words the status
    // line differently for ATK_Sart.
    case ATK_ClassA:
    case ATK_ClassB:
    case ATK_Sart:
    case 9:
    case 10:
    case 11: fillVesselMap(target, map, k); break;
    case ATK_BaseStation: fillBaseStationMap(target, map); break;
    case ATK_SarAircraft: fillSARMap(target, map); break;
    case ATK_RealAton:
    case ATK_VirtualAton: fillAtoNMap(target, map); break;
    default: break;
    }
    return map;
}

// Returns -1 both when nothing is selected and when the kind cannot be read.
int AisModel::getSelectedTargetType()
{
    auto* targets = lookup::targets("targets is nullptr");
    const TargetSP target = targets ? targets->getSelectedTarget() : nullptr;
    QVariant kind;
    return target && target->getAttributeValue(TA_AisKind, kind) ? kind.toInt() : -1;
}

// The target must not be null, since it is dereferenced at once; getSelectedTargetData checks that
// first.
bool AisModel::fillVesselMap(const TargetSP& target, QVariantMap& map, int kind)
{
    const ITarget& t = *target;
    aisPutAll(t, map,
              {kName,
               {"cpa", TA_AisCpa, As::Double},
               kBrg,
               kDist,
               kCog,
               kSog,
               kHdg,
               kRot,
               kMmsi,
               kCallSign,
               kAcc,
               kRaim,
               kMsg});
    aisPutCoords(t, map);

    // The status line: the device of a SART-like transmitter by its MMSI, else the navigational
    // status.
    const QString caption = kind == ATK_Sart ? tr("Type of device") : tr("Nav.status");
    QString status;
    // Read back from the map, so an MMSI that could not be read becomes 0 and the prefix test is
    // skipped.
    const int mmsi = map.value("mmsi", 0).toInt();
    if (kind == ATK_Sart && mmsi != 0) {
        // The first three digits tell the device: 972123456 gives "972", hence AIS MOB.
        const QString prefix = QString::number(mmsi).left(3);
        if (prefix == "970")
            status = "AIS-SART";
        else if (prefix == "972")
            status = "AIS MOB";
        else if (prefix == "974")
            status = "EPIRB-AIS";
    }
    QVariant code;
    // Also reached by a SART whose prefix matched none of the three. An unreadable attribute
    // leaves the status empty and "sts" out, while a code without a text gives N/D.
    if (status.isEmpty() && aisRead(t, TA_NavigationalStatus, code))
        status = getAtoNStatusString(TA_NavigationalStatus, code.toUInt());
    map.insert("stsnam", caption);
    if (!status.isEmpty())
        map.insert("sts", status);

    QVariant tcpa;
    bool ok = false;
    // TCPA is in minutes with a fraction, negative once the closest approach has passed. The ok
    // flag stays false if the attribute is missing or is not a number, and then no "tcpa" is
    // inserted.
    const double minutesTo = aisRead(t, TA_AisTcpa, tcpa) ? tcpa.toDouble(&ok) : 0.0;
    if (ok && !std::isnan(minutesTo)) {
        const double whole = std::fabs(minutesTo);
        auto minutes = static_cast<long long>(whole);
        auto seconds = static_cast<long long>(std::round((whole - static_cast<double>(minutes)) * 60.0));
        // Rounding can reach 60 seconds, which is carried into the minutes. For -12.995 the whole
        // part is 12 and the rest rounds from 59.7 to 60, so the text becomes "-13min 0sec".
        if (seconds > 59) {
            seconds = 0;
            ++minutes;
        }
        // The sign comes from the original value because fabs removed it. Taken from the whole
        // minutes it would be lost for -0.5, which has to read "-0min 30sec".
        map.insert("tcpa", QString(minutesTo < 0 ? "-" : "") + QString::number(minutes) + tr("min") + " " +
                               QString::number(seconds) + tr("sec"));
    }
    return true;
}

// No course, speed, heading, rate of turn or unread mark is put in for a base station.
bool AisModel::fillBaseStationMap(const TargetSP& target, QVariantMap& map)
{
    aisPutAll(*target, map, {kName, kBrg, kDist, kMmsi, kCallSign, kAcc, kRaim});
    aisPutCoords(*target, map);
    return true;
}

// Adds altitude to the movement values. Its source goes in as the bare number, not as a text.
bool AisModel::fillSARMap(const TargetSP& target, QVariantMap& map)
{
    aisPutAll(*target, map,
              {kName,
               kBrg,
               kDist,
               kCog,
               kSog,
               kHdg,
               kRot,
               kMmsi,
               kAcc,
               kRaim,
               kMsg,
               {"alt", TA_Altitude, As::Double},
               {"altSrc", TA_AltitudeSource, As::Int}});
    aisPutCoords(*target, map);
    return true;
}

bool AisModel::fillAtoNMap(const TargetSP& target, QVariantMap& map)
{
    const ITarget& t = *target;
    aisPutAll(t, map,
              {kName,
               kBrg,
               kDist,
               kCog,
               kSog,
               kHdg,
               kRot,
               kMmsi,
               kCallSign,
               kAcc,
               kRaim,
               kMsg,
               {"virt", TA_VirtualAton, As::Bool}});
    // Inserts the dictionary's text for a coded value: N/D if the code has no text, no key at all
    // if the attribute cannot be read.
    const auto putText = [&](const char* key, int code) {
        QVariant value;
        if (aisRead(t, code, value))
            map.insert(key, getAtoNStatusString(code, value.toUInt()));
    };
    putText("type", TA_AtonType);
    QVariant page;
    if (aisRead(t, kAtonStatusPage, page)) {
        const int number = page.toInt();
        map.insert("page", number);
        map.insert("pageStr", getAtoNStatusString(kAtonStatusPage, static_cast<unsigned>(number)));
        // The further attributes are read only for the page they belong to: page 5 adds direction
        // and monitoring, page 7 adds racon, light and health. Other pages give just their number
        // and text.
        if (number == 5) {
            putText("dir", kAtonDirection);
            QVariant monitored;
            if (aisRead(t, kAtonMonitored, monitored))
                map.insert("mon", monitored.toBool() ? tr("Monitored") : tr("Unmonitored"));
        } else if (number == 7) {
            putText("racon", kRacon);
            putText("light", kLight);
            putText("hlth", kHealth);
        }
    }
    aisPutCoords(t, map);
    return true;
}

// An unknown code gives an empty string here, whereas getAtoNStatusString gives N/D.
QString AisModel::getNavigationalStatusString(unsigned code)
{
    QString text;
    return targets::vesselValueText(TA_NavigationalStatus, static_cast<int>(code), text) ? text : QString();
}

// Serves any attribute code the vessel texts cover, not just those of aids to navigation;
// fillVesselMap uses it for the navigational status.
QString AisModel::getAtoNStatusString(unsigned code, unsigned value)
{
    QString text;
    return targets::vesselValueText(static_cast<int>(code), static_cast<int>(value), text) ? text : tr("N/D");
}

QString AisModel::getAtoNTypeString(unsigned value)
{
    return getAtoNStatusString(TA_AtonType, value);
}

// Codes without a text are skipped, so the map can have gaps. The keys are strings and sort as
// such, with "10" before "2".
QVariantMap AisModel::getVisibleShipTypes()
{
    QVariantMap types;
    const std::shared_ptr<IVesselDictionary> dictionary = targets::vesselDictionary();
    if (!dictionary)
        return types;
    for (int code = 0; code <= 99; ++code) {
        std::wstring text;
        if (dictionary->getValueText(TA_ShipType, code, text))
            types.insert(QString::number(code), QString::fromStdWString(text));
    }
    return types;
}

// False means either that the station is not an aid to navigation or that the engine could not
// tell. The flag is tested last, after isAtoN has had the chance to set it.
bool AisModel::isAisAtonByMmsi(unsigned mmsi)
{
    std::shared_ptr<ISdkManager> sdk = lookup::sdkManager(lookup::quiet);
    IAisManager* ais = sdk ? sdk->aisManager() : nullptr;
    bool aton = false;
    return ais && ais->isAtoN(static_cast<unsigned long>(mmsi), aton) && aton;
}

void AisModel::openTargetDetailedInfoPage()
{
    IGuiRoot* root = lookup::guiRoot("gui is nullptr");
    if (!root)
        return;
    if (auto* table = lookup::present(root->targetsTableModel(), "targets table is nullptr"))
        table->openSelectedTargetDetailedInfo();
}

// A failure is only logged; the caller gets no result to act on.
void AisModel::deactivateAllAisTargets()
{
    std::shared_ptr<ISdkManager> sdk = lookup::sdkManager("sdk manager is nullptr");
    if (!sdk)
        return;
    IAisManager* ais = lookup::present(sdk->aisManager(), "ais manager is nullptr");
    if (ais && !ais->deactivateAllTargets())
        LOG_E << "deactivate all ais targets failed";
}

// Uses the typed reads, and gives latitude and longitude as separate numbers instead of one
// "coords" value.
QVariantMap AisModel::getAisOwnshipData()
{
    QVariantMap map;
    std::shared_ptr<ISdkManager> sdk = lookup::sdkManager("sdk is nullptr");
    if (!sdk)
        return map;
    IAisManager* ais = lookup::present(sdk->aisManager(), "ais manager is nullptr");
    if (!ais)
        return map;
    TargetSP own;
    if (!ais->getOwnShipTarget(own) || !own) {
        // Until own ship's transponder is heard the engine holds no own-ship target: the page's
        // ordinary state (its fields read N/D), asked again every second.
        LOG_D << "failed to get ownship";
        return map;
    }
    const ITarget& t = *own;
    QVariant value;
    if (ownShipRead(t, TA_PositionSource, QMetaType::UInt, value)) {
        // Indexed by the attribute's value: 2 is GPS and 8 is Surveyed. The null entries 0 and 1
        // give N/D, as does anything from 11 up, so the order of the entries must not change.
        static const char* const sources[] = {nullptr,  nullptr, "GPS",      "GLONASS", "GPS/GLONASS",  "Loran-C",
                                              "Chayka", "INS",   "Surveyed", "Galileo", "Internal GNSS"};
        const unsigned source = value.toUInt();
        // The bound is tested before the entry is read, otherwise a large value would index past
        // the array.
        map.insert("src", source < std::size(sources) && sources[source] ? tr(sources[source]) : tr("N/D"));
    }
    // Converts to a fixed type before inserting, so the type under a key does not depend on how
    // the engine stored the value.
    const auto put = [&](const char* key, int code, int type) {
        QVariant read;
        if (!ownShipRead(t, code, type, read))
            return;
        read.convert(type);
        map.insert(key, read);
    };
    put("mmsi", TA_Mmsi, QMetaType::UInt);
    put("imo", TA_Imo, QMetaType::UInt);
    put("callsign", TA_CallSign, QMetaType::QString);
    put("name", TA_Name, QMetaType::QString);
    QGeoCoordinate position;
    if (t.getPosition(position)) {
        map.insert("lat", position.latitude());
        map.insert("lon", position.longitude());
    }
    put("cog", TA_Cog, QMetaType::Double);
    put("sog", TA_Sog, QMetaType::Double);
    put("hdg", TA_Heading, QMetaType::Double);
    put("rot", TA_RateOfTurn, QMetaType::Double);
    put("dest", TA_Destination, QMetaType::QString);
    put("navStatus", TA_NavigationalStatus, QMetaType::UInt);
    put("shipType", TA_ShipType, QMetaType::UInt);
    put("draught", TA_Draught, QMetaType::Double);
    put("ccrpA", TA_DimensionA, QMetaType::Int);
    put("ccrpB", TA_DimensionB, QMetaType::Int);
    put("ccrpC", TA_DimensionC, QMetaType::Int);
    put("ccrpD", TA_DimensionD, QMetaType::Int);

    int eta[4] = {};
    bool all = true;
    // This order fixes the meaning of eta: month, day, hour, minute.
    const int codes[4] = {TA_EtaMonth, TA_EtaDay, TA_EtaHour, TA_EtaMinute};
    for (int i = 0; i < 4; ++i) {
        QVariant part;
        if (ownShipRead(t, codes[i], QMetaType::Int, part))
            eta[i] = part.toInt();
        else
            all = false;
    }
    // All four parts are needed; with one missing, the key is left out instead of showing a
    // partial date.
    if (all) {
        const auto two = [](int n) { return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0')); };
        // Day comes before month, each padded to two digits: month 3, day 9, hour 7, minute 5
        // gives "09.03 07:05".
        map.insert("timeArrival", two(eta[1]) + "." + two(eta[0]) + " " + two(eta[2]) + ":" + two(eta[3]));
    }
    return map;
}

void AisModel::sendDataToAisDevices()
{
    DataServer* server = lookup::dataServer("data server is nullptr");
    if (server && !server->sendDataToAis())
        LOG_E << "failed to send data to AIS";
}

// The information is stored before the layer is looked up, so it is kept even when there is none.
// The signal is sent after the layer has been updated, and not sent without a layer.
void AisModel::setRendezvousInfo(const RendezvousInfo& info)
{
    m_rendezvous = info;
    korvel::tolvek_sdk::IRendezvousLayer* layer = rendezvousLayer(false);
    if (!layer)
        return;
    handLayerNow(*layer);
    emit rendezvousInfoReceived(m_rendezvous.founded);
}

// Null when the scene is missing, or when its layer is absent or of another type. The layer is
// looked up on each use and not kept, and quiet drops the message for calls that repeat with own
// ship's movement.
korvel::tolvek_sdk::IRendezvousLayer* AisModel::rendezvousLayer(bool quiet) const
{
    ISDKScene* scene =
        targets::targetSdkScene(QStringLiteral("main"), quiet ? nullptr : "main scene is nullptr", quiet);
    return scene ? dynamic_cast<korvel::tolvek_sdk::IRendezvousLayer*>(scene->getLayer(CLT_Rendezvous)) : nullptr;
}

// Position, course and speed signals share this slot. The first one posts the work and sets the
// flag; the others return early until that work has run, so one fix costs one redraw.
void AisModel::followOwnShip()
{
    // A fix comes as several values: the point is worked out once they are all in.
    if (!m_rendezvous.founded || m_followPending)
        return;
    m_followPending = true;
    postTo(this, [this] {
        // Cleared before the early return below; a flag left set would stop all later following.
        m_followPending = false;
        // Tested again because the stored rendezvous may have been replaced between posting and
        // running.
        if (!m_rendezvous.founded)
            return;
        if (korvel::tolvek_sdk::IRendezvousLayer* layer = rendezvousLayer(true))
            handLayerNow(*layer);
    });
}

// Only the local copy loses its founded mark. The stored one keeps it, so the next change of own
// ship tries again and the point can reappear.
void AisModel::handLayerNow(korvel::tolvek_sdk::IRendezvousLayer& layer) const
{
    RendezvousInfo now;
    // One that cannot be worked out now is not drawn where it was once.
    if (rendezvousNow(now) != Rendezvous::Found)
        now.founded = false;
    layer.setRendezvous(now);
}

// On any result but Found, the output is still a copy of the stored information with its old
// figures, and founded may be true. Callers must go by the returned value.
AisModel::Rendezvous AisModel::rendezvousNow(RendezvousInfo& now) const
{
    now = m_rendezvous;
    if (!m_rendezvous.founded)
        return Rendezvous::NotFound;
    std::shared_ptr<ISdkManager> sdk = lookup::sdkManager(lookup::quiet);
    IAisManager* ais = sdk ? sdk->aisManager() : nullptr;
    TargetSP target;
    if (!ais || !ais->getTarget(static_cast<unsigned long>(m_rendezvous.id), target) || !target)
        return Rendezvous::TargetGone;
    QVariant cpa, tcpa;
    bool cpaRead = false, tcpaRead = false;
    const double cpaNm = target->getAttributeValue(TA_AisCpa, cpa) ? cpa.toDouble(&cpaRead) : 0.0;
    const double minutes = target->getAttributeValue(TA_AisTcpa, tcpa) ? tcpa.toDouble(&tcpaRead) : 0.0;
    // Infinite or NaN figures are stopped here because the rounding to integers below has no
    // defined result for them.
    if (!cpaRead || !tcpaRead || !std::isfinite(cpaNm) || !std::isfinite(minutes))
        return Rendezvous::FiguresUnknown;
    // A TCPA of exactly 0 still counts as ahead. Turning negatives away also keeps the unsigned
    // conversion of the seconds valid.
    if (minutes < 0)
        return Rendezvous::Passed;
    QGeoCoordinate point;
    // The point is where own ship will be at the closest approach, not where the target will be.
    if (!vessel::ownShipAhead(minutes, point))
        return Rendezvous::FiguresUnknown;
    now.position = point;
    now.cpaDistance = cpaNm;
    // Minutes to whole seconds: 2.5 gives 150.
    now.tcpaSeconds = static_cast<uint64_t>(std::llround(minutes * 60.0));
    // Added in milliseconds and divided once, so fractions of a second are not dropped twice:
    // 10600 ms plus 0.01 min, or 600 ms, is 11200 and gives 11, where separate divisions would
    // give 10.
    now.dateTime = (m_clock() + static_cast<qint64>(std::llround(minutes * 60000.0))) / 1000;
    return Rendezvous::Found;
}

// The map is empty without a rendezvous. Otherwise it has the warning flag and ship name, followed
// by either a NOTE with the reason or the full set of figures, not both.
QVariantMap AisModel::getRendezvousInfo()
{
    QVariantMap map;
    const RendezvousInfo& r = m_rendezvous;
    if (!r.founded)
        return map;
    map.insert("HAS_WARNING", r.warningA != 0 && r.warningB != 0);
    map.insert("SHIP_NAME", QString::fromStdWString(r.shipName));
    RendezvousInfo now;
    switch (rendezvousNow(now)) {
    case Rendezvous::Found: break;
    case Rendezvous::TargetGone: map.insert("NOTE", tr("The target is no longer received")); return map;
    case Rendezvous::Passed: map.insert("NOTE", tr("The closest approach has passed")); return map;
    default: map.insert("NOTE", tr("CPA and TCPA of the target are unknown")); return map;
    }
    const uint64_t n = now.tcpaSeconds;
    const uint64_t m = n / 60;
    QString tcpa;
    // Both limits include 60: 60 seconds reads "60s" and 61 reads "1m 1sec"; 3659 reads "60m
    // 59sec" and 3660 reads "1h 1m", where the seconds are dropped.
    if (n <= 60)
        tcpa = QString::number(n) + tr("s");
    else if (m <= 60)
        tcpa = QString::number(m) + tr("m") + " " + QString::number(n % 60) + tr("sec");
    else
        tcpa = QString::number(m / 60) + tr("h") + " " + QString::number(m % 60) + tr("m");
    map.insert("CPA", now.cpaDistance);
    map.insert("TCPA", tcpa);
    // The stored time is in seconds since the epoch and is shown in the computer's local time
    // zone.
    map.insert("DateTime", QDateTime::fromSecsSinceEpoch(now.dateTime).toLocalTime().toString("hh:mm dd/MM/yyyy"));
    map.insert("LAT", now.position.latitude());
    map.insert("LON", now.position.longitude());
    return map;
}

bool AisModel::centerToRendezvous()
{
    // Information that is not founded but carries an id still centres, on the position it was
    // received with.
    if (!m_rendezvous.founded && m_rendezvous.id == 0)
        return false;
    QGeoCoordinate centre = m_rendezvous.position;
    if (m_rendezvous.founded) {
        // Where the point is now; none while it cannot be worked out (the page says why).
        RendezvousInfo now;
        if (rendezvousNow(now) != Rendezvous::Found)
            return false;
        centre = now.position;
    }
    ISDKScene* scene = targets::targetSdkScene(QStringLiteral("main"), "main scene is nullptr");
    return scene && scene->setCenter(centre);
}

}  // namespace korvel::ecs::gui

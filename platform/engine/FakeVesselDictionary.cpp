/*
 * Answers lookups about target attributes by numeric code: the unit, the display name, and the
 * text of a coded value. The data sits in constant tables inside functions, each built on first
 * use and not changed afterwards. The three public queries follow one path: they go through
 * counted(), which records the call and can turn it into a failure, then search a table, and write
 * the output parameter only on success. Names and units share one attribute table, while value
 * texts are kept in separate tables, so a code can have a name and still no value texts.
 */
#include "FakeDictionary.h"

#include <map>
#include <utility>

#include "sdk/ITarget.h"

namespace sim {

namespace {

using VesselTexts = std::map<int, std::wstring>;

// Values 0 to 15 all have a row, the reserved ones included, so a lookup of 9 succeeds with
// "Reserved" while 16 finds nothing.
const VesselTexts& vesselNavigationalStatus()
{
    static const VesselTexts texts = {
        {0, L"Under way using engine"},
        {1, L"At anchor"},
        {2, L"Not under command"},
        {3, L"Restricted manoeuvrability"},
        {4, L"Constrained by her draught"},
        {5, L"Moored"},
        {6, L"Aground"},
        {7, L"Engaged in fishing"},
        {8, L"Under way sailing"},
        {9, L"Reserved"},
        {10, L"Reserved"},
        {11, L"Reserved"},
        {12, L"Reserved"},
        {13, L"Reserved"},
        {14, L"AIS-SART active"},
        {15, L"Not defined"},
    };
    return texts;
}

// Types 20 to 99; the second digit of the passenger, cargo, tanker and other groups is the
// hazard category.
const VesselTexts& vesselShipTypes()
{
    // The map needs a loop to fill it, so a lambda builds it as the initialiser of the static. It
    // runs once, on the first call, and the language makes other threads arriving meanwhile wait
    // for it.
    static const VesselTexts texts = [] {
        // The thirties and fifties have no entry in the groups below, so each of their types needs
        // its own row here; one left out would have no text.
        VesselTexts t = {
            {20, L"Wing in ground"},
            {30, L"Fishing"},
            {31, L"Towing"},
            {32, L"Towing, large"},
            {33, L"Dredging or underwater operations"},
            {34, L"Diving operations"},
            {35, L"Military operations"},
            {36, L"Sailing"},
            {37, L"Pleasure craft"},
            {38, L"Reserved"},
            {39, L"Reserved"},
            {40, L"High speed craft"},
            {50, L"Pilot vessel"},
            {51, L"Search and rescue vessel"},
            {52, L"Tug"},
            {53, L"Port tender"},
            {54, L"Anti-pollution equipment"},
            {55, L"Law enforcement"},
            {56, L"Local vessel"},
            {57, L"Local vessel"},
            {58, L"Medical transport"},
            {59, L"Noncombatant ship"},
        };
        static const std::pair<int, const wchar_t*> groups[] = {{20, L"Wing in ground"}, {40, L"High speed craft"},
                                                                {60, L"Passenger"},      {70, L"Cargo"},
                                                                {80, L"Tanker"},         {90, L"Other type"}};
        // Indexed by the second digit of the type, so it must keep exactly ten entries in digit
        // order: the loop below reads 0 to 9 without checking a bound.
        static const wchar_t* const categories[] = {L"",
                                                    L", hazardous category A",
                                                    L", hazardous category B",
                                                    L", hazardous category C",
                                                    L", hazardous category D",
                                                    L", reserved",
                                                    L", reserved",
                                                    L", reserved",
                                                    L", reserved",
                                                    L", no additional information"};
        // Each group fills ten consecutive types. Type 73 comes from first = 70 and i = 3, giving
        // "Cargo" plus ", hazardous category C"; type 70 takes the empty suffix and stays "Cargo".
        // emplace leaves an existing key alone, so the rows for 20 and 40 written above are kept.
        for (const auto& [first, name] : groups)
            for (int i = 0; i < 10; ++i)
                t.emplace(first + i, std::wstring(name) + categories[i]);
        return t;
    }();
    return texts;
}

// Covers 0 to 31 without gaps; a value outside that range has no text.
const VesselTexts& vesselAtonTypes()
{
    static const VesselTexts texts = {
        {0, L"Not specified"},
        {1, L"Reference point"},
        {2, L"RACON"},
        {3, L"Fixed structure off shore"},
        {4, L"Spare"},
        {5, L"Light, without sectors"},
        {6, L"Light, with sectors"},
        {7, L"Leading light front"},
        {8, L"Leading light rear"},
        {9, L"Beacon, cardinal N"},
        {10, L"Beacon, cardinal E"},
        {11, L"Beacon, cardinal S"},
        {12, L"Beacon, cardinal W"},
        {13, L"Beacon, port hand"},
        {14, L"Beacon, starboard hand"},
        {15, L"Beacon, preferred channel port hand"},
        {16, L"Beacon, preferred channel starboard hand"},
        {17, L"Beacon, isolated danger"},
        {18, L"Beacon, safe water"},
        {19, L"Beacon, special mark"},
        {20, L"Cardinal mark N"},
        {21, L"Cardinal mark E"},
        {22, L"Cardinal mark S"},
        {23, L"Cardinal mark W"},
        {24, L"Port hand mark"},
        {25, L"Starboard hand mark"},
        {26, L"Preferred channel port hand"},
        {27, L"Preferred channel starboard hand"},
        {28, L"Isolated danger"},
        {29, L"Safe water"},
        {30, L"Special mark"},
        {31, L"Light vessel, LANBY or rig"},
    };
    return texts;
}

// The coded AtoN fields: status page, RACON, light, health, direction of a mobile AtoN.
const std::map<int, VesselTexts>& vesselAtonStatus()
{
    // The outer key is the attribute code, the inner key the value. These codes also have rows in
    // vesselAttributes(), which supplies their names, so a new coded field needs an entry in both
    // tables. Status page 0 has no row, so it is reported as having no text.
    static const std::map<int, VesselTexts> texts = {
        {52144,
         {{1, L"Reserved"},
          {2, L"Reserved"},
          {3, L"Reserved"},
          {4, L"Reserved"},
          {5, L"Mobile AtoN, movement"},
          {6, L"Reserved"},
          {7, L"Light, RACON, health"}}},
        {52132, {{0, L"No RACON"}, {1, L"RACON not monitored"}, {2, L"RACON operational"}, {3, L"RACON error"}}},
        {52133, {{0, L"No light"}, {1, L"Light on"}, {2, L"Light off"}, {3, L"Light error"}}},
        {52134, {{0, L"Good health"}, {1, L"Alarm"}}},
        {52146, {{0, L"On position"}, {1, L"Off position, drifting"}, {2, L"Moving"}}},
    };
    return texts;
}

struct VesselAttribute
{
    // Points at a string literal, which lives as long as the program, so nothing has to free it.
    const wchar_t* name;
    int unit;
};

// Units: 0 course, 1 speed, 2 rate of turn, 3 metres, 4 nautical miles, -1 none.
const std::map<int, VesselAttribute>& vesselAttributes()
{
    // The unit codes include none for time, so the TCPA rows carry "min" in the name and -1 as the
    // unit. Codes must be unique: a map keeps only one of two rows with the same key.
    static const std::map<int, VesselAttribute> table = {
        {TA_Cog, {L"Course over ground", 0}},
        {TA_Heading, {L"Heading", 0}},
        {TA_Sog, {L"Speed over ground", 1}},
        {TA_RateOfTurn, {L"Rate of turn", 2}},
        {TA_DimensionA, {L"Distance to bow", 3}},
        {TA_DimensionB, {L"Distance to stern", 3}},
        {TA_DimensionC, {L"Distance to port", 3}},
        {TA_DimensionD, {L"Distance to starboard", 3}},
        {TA_Draught, {L"Draught", 3}},
        {TA_LastReport, {L"Last report", -1}},
        {TA_Name, {L"Name", -1}},
        {TA_TrueBearing, {L"True bearing", -1}},
        {TA_RelativeBearing, {L"Relative bearing", -1}},
        {TA_Distance, {L"Distance", 4}},
        {TA_ArpaCpa, {L"CPA", 4}},
        {TA_ArpaTcpa, {L"TCPA, min", -1}},
        {TA_AisCpa, {L"CPA", 4}},
        {TA_AisTcpa, {L"TCPA, min", -1}},
        {TA_Lost, {L"Lost", -1}},
        {TA_ArpaNumber, {L"Target number", -1}},
        {TA_ArpaReference, {L"Reference target", -1}},
        {TA_ArpaReferenceValue, {L"Reference value", -1}},
        {TA_ArpaStatus, {L"Tracking state", -1}},
        {TA_Mmsi, {L"MMSI", -1}},
        {TA_AisKind, {L"AIS type", -1}},
        {TA_NavigationalStatus, {L"Navigational status", -1}},
        {TA_PositionAccuracy, {L"Position accuracy", -1}},
        {TA_Raim, {L"RAIM", -1}},
        {TA_Imo, {L"IMO number", -1}},
        {TA_CallSign, {L"Call sign", -1}},
        {TA_ShipType, {L"Ship type", -1}},
        {TA_PositionSource, {L"Position source", -1}},
        {TA_EtaMonth, {L"ETA month", -1}},
        {TA_EtaDay, {L"ETA day", -1}},
        {TA_EtaHour, {L"ETA hour", -1}},
        {TA_EtaMinute, {L"ETA minute", -1}},
        {TA_Destination, {L"Destination", -1}},
        {TA_DteAvailable, {L"DTE available", -1}},
        {TA_Altitude, {L"Altitude", 3}},
        {TA_AltitudeSource, {L"Altitude source", -1}},
        {TA_AtonType, {L"AtoN type", -1}},
        {TA_VirtualAton, {L"Virtual AtoN", -1}},
        {52132, {L"RACON", -1}},
        {52133, {L"Light", -1}},
        {52134, {L"Health", -1}},
        {52144, {L"AtoN status page", -1}},
        {52145, {L"Monitored", -1}},
        {52146, {L"Direction", -1}},
        {TA_Selected, {L"Selected", -1}},
        {TA_UnreadMessages, {L"Unread messages", -1}},
        {TA_DistressCode, {L"Distress", -1}},
    };
    return table;
}

// Finds the value table for an attribute code, or null when the attribute has no coded values, as
// with 52145, which has a name only. The pointer refers to a static table, so the caller must not
// delete it.
const VesselTexts* vesselValueTexts(int code)
{
    switch (code) {
    case TA_NavigationalStatus: return &vesselNavigationalStatus();
    case TA_ShipType: return &vesselShipTypes();
    case TA_AtonType: return &vesselAtonTypes();
    default: break;
    }
    // Codes outside the switch are looked up in the nested map. Comparing with end() from a second
    // call is valid because both calls return the same static object.
    const auto found = vesselAtonStatus().find(code);
    return found == vesselAtonStatus().end() ? nullptr : &found->second;
}

}  // namespace

// Gate for the public queries: each calls it once, before any table is read. False means that the
// query must fail whatever the code is.
bool FakeVesselDictionary::counted() const
{
    // Counted before the failure switch is read, so lookups that are made to fail are included, as
    // are those for unknown codes.
    ++m_lookups;
    return !m_failing.load();
}

// True with a unit of -1 means a known attribute without a unit; false means an unknown code or a
// forced failure, and leaves the caller's unit as it was.
bool FakeVesselDictionary::getAttributeInfo(int code, int& unit) const
{
    if (!counted())
        return false;
    const auto found = vesselAttributes().find(code);
    if (found == vesselAttributes().end())
        return false;
    unit = found->second.unit;
    return true;
}

// False covers three cases: a forced failure, an attribute without coded values, and a value
// missing from its table. Ship type 73 gives "Cargo, hazardous category C", while ship type 15
// gives false because that table starts at 20.
bool FakeVesselDictionary::getValueText(int code, int value, std::wstring& text) const
{
    if (!counted())
        return false;
    const VesselTexts* texts = vesselValueTexts(code);
    if (!texts)
        return false;
    const auto found = texts->find(value);
    if (found == texts->end())
        return false;
    text = found->second;
    return true;
}

// Reads the same table as getAttributeInfo, so without a forced failure the two succeed for the
// same codes.
bool FakeVesselDictionary::getAttributeName(int code, std::wstring& name) const
{
    if (!counted())
        return false;
    const auto found = vesselAttributes().find(code);
    if (found == vesselAttributes().end())
        return false;
    // The assignment copies the characters into the caller's string, which then does not depend on
    // the table.
    name = found->second.name;
    return true;
}

}  // namespace sim

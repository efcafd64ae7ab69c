/*
 * Turns a chart object's numeric feature class into an English display name. The lookup asks the
 * object for its class code, then searches a fixed table that is built on first use and shared by
 * later calls. A null object, an unreadable class and a code outside the table end the same way:
 * the answer is false and the caller's string stays as it was.
 */
#include "FakeDictionary.h"

#include <map>

namespace sim {

namespace {

const std::map<int, const wchar_t*>& classNames()
{
    // As a function-local static the map is built once, even if several threads race to the first
    // call. It is const from then on, so lookups need no lock. The codes have gaps: 9 and 11 have
    // names, 10 has none.
    static const std::map<int, const wchar_t*> names = {
        {4, L"Anchorage area"},
        {5, L"Beacon, cardinal"},
        {6, L"Beacon, isolated danger"},
        {7, L"Beacon, lateral"},
        {8, L"Beacon, safe water"},
        {9, L"Beacon, special purpose"},
        {11, L"Bridge"},
        {12, L"Building, single"},
        {14, L"Buoy, cardinal"},
        {15, L"Buoy, installation"},
        {16, L"Buoy, isolated danger"},
        {17, L"Buoy, lateral"},
        {18, L"Buoy, safe water"},
        {19, L"Buoy, special purpose"},
        {20, L"Cable area"},
        {21, L"Cable, overhead"},
        {23, L"Canal"},
        {25, L"Cargo transhipment area"},
        {27, L"Caution area"},
        {30, L"Coastline"},
        {31, L"Contiguous zone"},
        {33, L"Control point"},
        {34, L"Conveyor"},
        {38, L"Dam"},
        {39, L"Daymark"},
        {40, L"Deep water route centerline"},
        {42, L"Depth area"},
        {43, L"Depth contour"},
        {44, L"Distance mark"},
        {45, L"Dock area"},
        {46, L"Dredged area"},
        {48, L"Dumping ground"},
        {50, L"Exclusive economic zone"},
        {51, L"Fairway"},
        {53, L"Ferry route"},
        {54, L"Fishery zone"},
        {57, L"Floating dock"},
        {61, L"Gate"},
        {66, L"Ice area"},
        {67, L"Incineration area"},
        {68, L"Inshore traffic zone"},
        {69, L"Lake"},
        {71, L"Land area"},
        {74, L"Landmark"},
        {75, L"Light"},
        {76, L"Light float"},
        {79, L"Lock basin"},
        {82, L"Marine farm/culture"},
        {83, L"Military practice area"},
        {84, L"Mooring/warping facility"},
        {86, L"Obstruction"},
        {87, L"Offshore platform"},
        {89, L"Oil barrier"},
        {92, L"Pipeline area"},
        {93, L"Pipeline, overhead"},
        {98, L"Pylon/bridge support"},
        {101, L"Radar reflector"},
        {103, L"Radar transponder beacon"},
        {112, L"Restricted area"},
        {113, L"Retro-reflector"},
        {114, L"River"},
        {119, L"Sea area/named water area"},
        {120, L"Sea-plane landing area"},
        {122, L"Shoreline construction"},
        {129, L"Sounding"},
        {133, L"Submarine transit lane"},
        {144, L"Topmark"},
        {150, L"Traffic separation zone"},
        {153, L"Underwater/awash rock"},
        {154, L"Unsurveyed area"},
        {159, L"Wreck"},
    };
    return names;
}

}  // namespace

bool FakeS57Dictionary::getObjectName(const IChartObjectSP& object, std::wstring& name) const
{
    int classCode = 0;
    // The null test must come first, since the class is read through the pointer.
    if (!object || !object->getFeatureClass(classCode))
        return false;
    // find keeps an unknown code apart from a name: 75 gives "Light", 10 gives end() and so false.
    const auto found = classNames().find(classCode);
    if (found == classNames().end())
        return false;
    name = found->second;
    return true;
}

}  // namespace sim

#pragma once

// Portrayal parameter ids of a scene. Only the ids with a name of their own are listed;
// every other id is passed as its number.
enum PortrayalParameterScene : int {
    PP_DangerInShallowWaters = 10,
    PP_UsePeriodicAttributes = 15,
    PP_SafeHazardsShown = 34,
    PP_SafeDepthsShown = 35,
    PP_HighlightDateDependentObjects = 47,
    PP_UseNationalAttributes = 48,
};

// Bits of the AIS application-specific-message mask (portrayal parameter 3038).
enum AIS_ASMSubLayer : unsigned {
    AIS_ASM_TidalWindow = 1,
    AIS_ASM_WaterLevel = 2,
    AIS_ASM_Current = 4,
    AIS_ASM_Wind = 8,
    AIS_ASM_SeaState = 16,
    AIS_ASM_Weather = 32,
    AIS_ASM_AirGap = 64,
    AIS_ASM_AreaNotice = 128,
    AIS_ASM_BerthingData = 256,
    AIS_ASM_Routing = 512,
    AIS_ASM_SignalStation = 1024,
};

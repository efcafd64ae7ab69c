#pragma once
// The engine's numbers for what a scene shows: portrayal parameters (ISDKScene::
// setPortrayalParameter / getPortrayalParameter) and scene parameters (setSceneParameter /
// getSceneParameter). The numbers are the engine's; name each one here and nowhere else.

// Portrayal parameter ids. Values arrive as the caller stored them (a double after a settings
// load); depths in metres, times in seconds.
enum PortrayalParameterScene : int {
    // Chart
    PP_ShallowContour = 0,  // depth areas shallower are shaded shallow
    PP_DeepContour = 1,  // depth areas deeper are shaded deep
    PP_SafetyContour = 2,  // this contour drawn bold; shallower areas unsafe
    PP_SafetyDepth = 3,  // soundings shallower are drawn black
    PP_ShallowPattern = 4,  // water shallower than the safety contour patterned
    PP_PaperChartSymbols = 5,  // paper-chart symbols (true) or simplified ones
    PP_SymbolizedBoundaries = 6,  // symbolised (true) or plain area boundaries
    PP_ColorMode = 7,  // depth shading: 0 four shades, 1 two
    PP_SymbolSize = 9,  // symbol size step
    PP_DangerInShallowWaters = 10,  // hazards in shallow water shown
    PP_FullLightLines = 13,  // light sector lines at full length
    PP_UsePeriodicAttributes = 15,  // date-dependent objects shown by their periodic dates
    PP_ScaminFilter = 16,  // objects hidden at scales smaller than their SCAMIN
    PP_LatLonGrid = 18,  // latitude/longitude grid drawn
    PP_DateDependentStart = 22,  // viewing date from: QDate, or 0 for today
    PP_DateDependentEnd = 23,  // viewing date to, as 22
    PP_DangerSymbols = 31,  // danger symbols drawn
    PP_SafeHazardsShown = 34,  // hazards marked safe shown
    PP_SafeDepthsShown = 35,  // soundings deeper than the safety depth shown
    PP_HighlightDateDependentObjects = 47,  // date-dependent objects highlighted
    PP_UseNationalAttributes = 48,  // national-language texts (also for area names)
    PP_RadarOverlay = 61,  // radar image laid over the chart
    PP_HideAioHatches = 62,  // hatching of the additional-information overlay hidden

    // Own ship
    PP_OwnShipShown = 37,  // own-ship symbol drawn
    PP_OwnShipPosition = 43,  // QGeoCoordinate: own ship's position at every fix
    PP_OwnShipLength = 63,  // CCRP A + B (m): length of the true-scale outline
    PP_OwnShipTrueScaleOutline = 1000,  // own ship drawn to scale
    PP_OwnShipVectorOverGround = 1001,  // course-over-ground vector
    PP_OwnShipVectorThroughWater = 1002,  // course-through-water vector
    PP_OwnShipVectorLength = 1003,  // vector length (s)
    PP_OwnShipVectorTimeMarks = 1004,  // time marks on the vector every n s, 0 none
    PP_OwnShipPathPredictor = 1005,  // predicted path drawn
    PP_OwnShipPastTrack = 1006,  // past track drawn
    PP_OwnShipTrackTimeLabels = 1007,  // time labels on the past track
    PP_OwnShipTrackTimeLabelStep = 1008,  // seconds between those labels
    PP_Fixed1009 = 1009,  // no setting behind it: 0 after every settings load
    PP_OwnShipPastTrackLength = 1010,  // past track kept (s)
    PP_MisclosureShown = 1011,  // own-ship object 1 drawn as a standby source's misclosure position
    PP_OwnShipHeadingLine = 1033,  // heading line
    PP_AnchorWatchOn = 1041,  // anchor-watch circle drawn and watched
    PP_AnchorWatchRadius = 1042,  // its radius (m)
    PP_AnchorWatchLongitude = 1043,  // its centre
    PP_AnchorWatchLatitude = 1044,
    PP_AnchorWatchReset = 1061,  // false whenever a watch starts (the engine's own use)
    PP_Fixed1057 = 1057,  // no setting behind it: true after every load
    PP_Fixed1062 = 1062,  // likewise
    PP_Fixed1066 = 1066,  // likewise
    PP_OwnShipAuxHeadingLine = 1068,  // auxiliary heading line

    // ARPA targets
    PP_ArpaVectorOverGround = 2000,  // true vectors
    PP_ArpaVectorLength = 2001,  // vector length (s)
    PP_ArpaVectorTimeMarks = 2003,  // time-mark step (s), 0 none
    PP_ArpaPastTrack = 2004,
    PP_ArpaPastTrackInterval = 2005,  // seconds between track points
    PP_ArpaPastTrackLength = 2006,  // track kept (s)
    PP_ArpaAssociatedAsAis = 2007,  // a target associated with an AIS target drawn as AIS
    PP_ArpaRelativeVector = 2012,  // relative vectors

    // AIS targets
    PP_AisActivationMark = 3001,  // auto-activation range drawn
    PP_AisDangerMark = 3002,  // guard zone drawn
    PP_AisTrueScaleOutline = 3003,
    PP_AisVectorOverGround = 3006,  // true vectors
    PP_AisVectorLength = 3007,  // vector length (s)
    PP_AisVectorTimeMarks = 3009,  // time-mark step (s), 0 none
    PP_AisPathPredictor = 3010,
    PP_AisPastTrack = 3011,
    PP_AisPastTrackInterval = 3012,  // seconds between track points
    PP_AisPastTrackLength = 3013,  // track kept (s)
    PP_AisMmsiLabel = 3014,
    PP_AisDataLabel = 3015,
    PP_AisBaseStations = 3016,  // the kinds of target drawn, 3016 to 3039
    PP_AisSarAircraft = 3017,
    PP_AisSart = 3018,
    PP_AisRealAtons = 3019,
    PP_AisVirtualAtons = 3020,
    PP_AisSleepingTargets = 3022,
    PP_AisClassATargets = 3024,
    PP_AisClassBTargets = 3025,
    PP_AisFilterByRange = 3030,  // targets beyond PP_AisFilterRange hidden
    PP_AisFilterRange = 3031,  // NM
    PP_AisFilterEnabled = 3034,  // the display filter applies
    PP_AisRelativeVector = 3036,
    PP_AisAsmMask = 3038,  // application-specific messages drawn: AIS_ASMSubLayer bits
    PP_AisSyntheticTargets = 3039,
};

// Bits of PP_AisAsmMask.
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

// Scene parameter ids.
enum SceneParameter : int {
    SP_DisplayMode = 0,  // int: the engine's display mode (the overview runs in 1)
    SP_Palette = 1,  // int: 0 day, 1 dusk, 2 night
    SP_FixedScale = 2,  // double denominator the scale is held at, 0 = none
    SP_UnitsDistance = 3,  // unit of the distances the engine labels, as the setting holds it
    SP_UnitsSmallDistance = 4,  // small-distance unit, likewise
    SP_PortrayalStyle = 5,  // int: 0 S52, 1 INT1 symbols
};

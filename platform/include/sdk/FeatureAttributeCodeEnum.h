#pragma once

// Attribute codes of chart objects (IChartObject::getAttributeValue). Codes below 8000 follow
// the S-57 attribute catalogue; 8000 and above are the engine's own. Values come as int (E, I),
// QVariantList of int (L), double (F) or QString (A, S).
enum FeatureAttributeCodeEnum : int {
    CATDAM = 20,  // E category of dam
    CATICE = 32,  // E category of ice
    CATLAM = 36,  // E category of lateral mark: port or starboard hand
    CATMOR = 40,  // E category of mooring facility
    CATOBS = 42,  // E category of obstruction
    CATOLB = 44,  // E category of oil barrier
    CATREA = 56,  // L categories of a restricted area
    CATWRK = 71,  // E category of wreck
    CATZOC = 72,  // E zone of confidence: 1 A1, 2 A2, 3 B, 4 C, 5 D, 6 U
    COLOUR = 75,  // L colours of a buoy or beacon
    DRVAL1 = 87,  // F shallow end of a depth range (m)
    DRVAL2 = 88,  // F deep end of a depth range (m)
    EXPSOU = 93,  // E exposition of a sounding
    HEIGHT = 95,  // F height (m)
    HORCLR = 98,  // F horizontal clearance (m)
    INFORM = 102,  // S information text
    NATSUR = 113,  // L nature of the surface
    OBJNAM = 116,  // S object name
    PICREP = 120,  // S picture file, beside the cell's file
    QUASOU = 125,  // L quality of a sounding
    RESTRN = 131,  // L restrictions
    SCAMAX = 132,  // I largest scale denominator shown
    SCAMIN = 133,  // I smallest scale denominator shown
    TXTDSC = 158,  // S text file, beside the cell's file
    VALDCO = 174,  // F depth of a depth contour (m)
    VALSOU = 179,  // F depth of a sounding or a danger (m)
    VERCLR = 181,  // F vertical clearance (m)
    VERCCL = 182,  // F vertical clearance, closed (m)
    VERCOP = 183,  // F vertical clearance, open (m)
    WATLEV = 187,  // E water level effect
    NINFOM = 300,  // S information text in the national language
    NOBJNM = 301,  // S object name in the national language

    // The engine's own.
    HAZARD_PRIORITY = 56004,  // I alert priority of a returned hazard: 1 alarm, 2 warning, 3 caution, 4 emergency alarm
};

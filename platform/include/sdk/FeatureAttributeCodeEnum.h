#pragma once

// Attribute codes of chart objects. Codes below 8000 follow the S-57 attribute catalogue;
// 8000 and above are the engine's own.
enum FeatureAttributeCodeEnum : int {
    CATDAM = 20,
    CATICE = 32,
    CATMOR = 40,
    CATOBS = 42,
    CATOLB = 44,
    CATREA = 56,
    CATZOC = 72,
    DRVAL1 = 87,
    DRVAL2 = 88,
    EXPSOU = 93,
    HEIGHT = 95,
    INFORM = 102,
    OBJNAM = 116,
    PICREP = 120,
    RESTRN = 131,
    SCAMIN = 133,
    TXTDSC = 158,
    VALDCO = 174,
    VALSOU = 179,
    VERCLR = 181,
    WATLEV = 187,
    NINFOM = 300,
    NOBJNM = 301,
};

/*
 * Maps abbreviation numbers to translated explanations and carries the flag that says whether
 * tooltips are switched on. The constructor ties the flag to the settings and fills the text
 * table, which the code here does not change afterwards. Lookups do not consult the flag, so a
 * caller that wants to respect the operator's switch has to read enabled itself. Changes of the
 * flag, from the settings or from QML, meet in setEnabled.
 */
#include "shell/TooltipController.h"

#include "core/Lookup.h"
#include "settings/AppSettings.h"
#include "settings/EcsSettings.h"

namespace korvel::ecs::gui {

TooltipController::TooltipController(QObject* parent) : QObject(parent)
{
    // The setting goes through setEnabled rather than straight into the field, so bindings are
    // told of it. The callback touches nothing but the flag, so it may run before the texts below
    // are filled in.
    settings::followEcsSetting(this, settings::EcsSettings::SYSTEM_DISPLAY_TOOLTIPS,
                               [this](const QVariant& value) { setEnabled(value.toBool()); });
    // tr() runs here, once, so the texts keep the language in force when the controller is built:
    // a translator has to be installed before that. A new abbreviation needs an entry here as well
    // as in the enum, since a key without one yields an empty text.
    m_texts = {
        {ACK, tr("Acknowledge")},
        {AIS, tr("AIS")},
        {BEIDOU, tr("Satellite system BeiDou")},
        {BRG, tr("Bearing")},
        {CATEGORY, tr("Category")},
        {CATZOC, tr("Accuracy")},
        {CCRP, tr("CCRP")},
        {CENTER, tr("Move chart in vessel position")},
        {COG, tr("Course over ground")},
        {CPA, tr("Closest point of approach")},
        {C_UP, tr("CRS STAB")},
        {DIST, tr("Distance")},
        {DPTH, tr("Depth")},
        {ENC, tr("Electronic navigational chart")},
        {EVENT, tr("Event")},
        {GC, tr("Great circle")},
        {GLONASS, tr("GLONASS")},
        {GNSS, tr("GNSS")},
        {GPS, tr("GPS")},
        {GROUND_CH, tr("Grounding Check")},
        {HDG, tr("Heading")},
        {HDOP, tr("Horizontal dilution of position")},
        {H_UP, tr("Course")},
        {ID, tr("Identification")},
        {IMO, tr("International Maritime organization")},
        {LAMBDA, tr("Time zone offset")},
        {MENU, tr("Application main menu")},
        {MMSI, tr("Maritime Mobile Service Identity")},
        {M_ALERTS, tr("Alerts log")},
        {M_ENC, tr("Charts collection")},
        {M_HELP, tr("Users manual")},
        {M_LOGBOOK, tr("Logbook")},
        {M_MARKS, tr("Markers")},
        {M_OBJ, tr("User objects")},
        {M_ROUTES, tr("Routes")},
        {M_SETT, tr("Settings")},
        {M_SHUT, tr("Off | Reboot")},
        {M_WP, tr("Gage house")},
        {N_UP, tr("North")},
        {OFFSET, tr("Offset")},
        {PAL_DAY, tr("Palette: day")},
        {PAL_DUSK, tr("Palette: dusk")},
        {PAL_NIGHT, tr("Palette: night")},
        {RADAR, tr("Radar")},
        {RADAR_INFO, tr("Radar information")},
        {RL, tr("Rhumb Line")},
        {RM, tr("Relative motion")},
        {RMS, tr("Root mean square")},
        {ROT, tr("Speed of rotation")},
        {R_UP, tr("Route leg")},
        {SCAMIN, tr("SCAMIN")},
        {SOG, tr("Speed over ground")},
        {STND_DISP, tr("Set Standard display")},
        {TCPA, tr("Time to closest point of approach")},
        {TM, tr("True motion")},
        {UTC, tr("Coordinated Universal Time")},
        {XTD_L, tr("Port")},
        {XTD_R, tr("Starboard")},
        {M_ANCHOR_WATCH, tr("Anchor watch")},
        {TARGETS_TABLE, tr("Targets table")},
        {MOB, tr("Person overboard")},
        {M_SAR, tr("Search and rescue")},
        {STW, tr("Speed through water")},
        {WATER_LEVEL, tr("Waterlevel")},
        {WATER_AREA, tr("Water area")},
        {POSITION, tr("Position")},
        {BTN_INFO_OBJ, tr("Information objects")},
        {BTN_CATZOC, tr("CATZOC")},
        {BTN_OPER_SETTINGS, tr("Operational settings")},
        {BTN_ONLY_MAP, tr("Only map")},
        {BTN_DR_SETTINGS, tr("DR/Manual input settings")},
        {BTN_ASN, tr("AIS Area Notice")},
        {EXT_NETWORK, tr("Uncontrolled connection")},
        {ENC_IN_USE, tr("ENC in use")},
        {VECTOR_TRUE, tr("Ownship true vector")},
        {VECTOR_RELATIVE, tr("Ownship relative vector")},
        {TIME_MARK, tr("Vector time mark step")},
        {VECTOR_LENGTH, tr("Vector length")},
        {SAFE_DEPTH, tr("Safety depth")},
        {WATER_LEVEL_ELEV, tr("Water level elevation")},
        {GC_LIGHTING, tr("Navigation hazards highlight")},
        {PROH_AND_RAREAS_MONITORING, tr("Prohibited areas monitoring")},
        {SAFETY_COUNTUR, tr("Safety contour")},
        {NAV_HAZARD, tr("Navigational hazards")},
        {AIS_LAYER, tr("AIS layer")},
        {AIS_FILTER, tr("AIS filter")},
        {AIS_FILTER_CLASS_A, tr("AIS filter class A")},
        {AIS_FILTER_CLASS_B, tr("AIS filter class B")},
        {AIS_AUTOACTIVATION, tr("AIS auto activation")},
        {AIS_SLEEPENG_TARGETS, tr("AIS sleeping targets")},
        {AIS_ASM, tr("Application-Specific Messages")},
        {CPA_FILTER, tr("CPA filter")},
        {TCPA_FILTER, tr("TCPA filter")},
        {M_NAVTEX, tr("NAVTEX")},
        {ADD_INFO, tr("Add. info")},
        {AIS_MESSAGE, tr("AIS message")},
        {MASTER_BACKAP, tr("Master/Backup")},
        {SAIL_MODE, tr("River/Sea mode")},
        {RENDEZVOUS_BUTTON, tr("The rendezvous point is calculated")},
        {WIND, tr("Wind")},
        {RADAR_MODE, tr("Radar mode")},
        {OBSERVATION, tr("Manual observation")},
        {FIX_CHART_SCALE, tr("Fix chart scale")},
        {OWNSHIP_CENTERED, tr("Centered")},
        {OWNSHIP_OFF_CENTERED, tr("Off-Centered")},
        {RAIM, tr("Receiver autonomous integrity monitoring")},
        {ALTITUDE, tr("Altitude")},
        {SOURCE, tr("Source")},
        {LAT, tr("Latitude")},
        {LON, tr("Longitude")},
        {POSITION_ACCURACY, tr("Position accuracy")},
        {RADAR_CONTROLS_RADAR_ACTIVITY, tr("Radar transmission")},
        {RADAR_CONTROLS_CHART_VISIBILITY, tr("Chart visibility")},
        {RADAR_CONTROLS_RANGE_RINGS_VISIBILITY, tr("Range rings visibility")},
        {UKC, tr("Under keel clearance")},
    };
}

// Looks the number up as an enum value. ACK is 0 and the rest count up in declaration order, so 9
// is CPA and gives "Closest point of approach", while -1 gives an empty string.
QString TooltipController::getAbbrevStr(int abb) const
{
    // UKC is the upper bound, so LAST_ITEM, one above it, is refused too. An abbreviation added
    // after UKC stays without a text until this bound moves.
    if (abb < ACK || abb > UKC)
        return {};
    return m_texts.value(static_cast<Abbreviation>(abb));
}

// Changes the flag in this object alone and does not write the setting back, so a value set from
// QML lasts until the settings callback brings a different one.
void TooltipController::setEnabled(bool enabled)
{
    // The flag starts false, so a first call with false emits nothing.
    if (enabled == m_enabled)
        return;
    // Stored before the signal, so a handler that reads enabled() gets the new value.
    m_enabled = enabled;
    emit enabledChanged();
}

}  // namespace korvel::ecs::gui

#pragma once
// The explanations of the abbreviations on the console's screens, shown as tooltips while the
// operator's switch (SYSTEM_DISPLAY_TOOLTIPS) is on.
#include <QMap>
#include <QObject>
#include <QString>

namespace korvel::ecs::gui {

class TooltipController : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool enabled READ enabled WRITE setEnabled NOTIFY enabledChanged)
public:
    enum Abbreviation {
        ACK,
        AIS,
        BEIDOU,
        BRG,
        CATEGORY,
        CATZOC,
        CCRP,
        CENTER,
        COG,
        CPA,
        C_UP,
        DIST,
        DPTH,
        ENC,
        EVENT,
        GC,
        GLONASS,
        GNSS,
        GPS,
        GROUND_CH,
        HDG,
        HDOP,
        H_UP,
        ID,
        IMO,
        LAMBDA,
        MENU,
        MMSI,
        M_ALERTS,
        M_ENC,
        M_HELP,
        M_LOGBOOK,
        M_MARKS,
        M_OBJ,
        M_ROUTES,
        M_SETT,
        M_SHUT,
        M_WP,
        N_UP,
        OFFSET,
        PAL_DAY,
        PAL_DUSK,
        PAL_NIGHT,
        RADAR,
        RADAR_INFO,
        RL,
        RM,
        RMS,
        ROT,
        R_UP,
        SCAMIN,
        SOG,
        STND_DISP,
        TCPA,
        TM,
        UTC,
        XTD_L,
        XTD_R,
        M_ANCHOR_WATCH,
        TARGETS_TABLE,
        MOB,
        M_SAR,
        STW,
        WATER_LEVEL,
        WATER_AREA,
        POSITION,
        BTN_INFO_OBJ,
        BTN_CATZOC,
        BTN_OPER_SETTINGS,
        BTN_ONLY_MAP,
        BTN_DR_SETTINGS,
        BTN_ASN,
        EXT_NETWORK,
        ENC_IN_USE,
        VECTOR_TRUE,
        VECTOR_RELATIVE,
        TIME_MARK,
        VECTOR_LENGTH,
        SAFE_DEPTH,
        WATER_LEVEL_ELEV,
        GC_LIGHTING,
        PROH_AND_RAREAS_MONITORING,
        SAFETY_COUNTUR,
        NAV_HAZARD,
        AIS_LAYER,
        AIS_FILTER,
        AIS_FILTER_CLASS_A,
        AIS_FILTER_CLASS_B,
        AIS_AUTOACTIVATION,
        AIS_SLEEPENG_TARGETS,
        AIS_ASM,
        CPA_FILTER,
        TCPA_FILTER,
        M_NAVTEX,
        ADD_INFO,
        AIS_MESSAGE,
        MASTER_BACKAP,
        SAIL_MODE,
        RENDEZVOUS_BUTTON,
        WIND,
        RADAR_MODE,
        OBSERVATION,
        FIX_CHART_SCALE,
        OWNSHIP_CENTERED,
        OWNSHIP_OFF_CENTERED,
        RAIM,
        ALTITUDE,
        SOURCE,
        LAT,
        LON,
        POSITION_ACCURACY,
        RADAR_CONTROLS_RADAR_ACTIVITY,
        RADAR_CONTROLS_CHART_VISIBILITY,
        RADAR_CONTROLS_RANGE_RINGS_VISIBILITY,
        UKC,
        LAST_ITEM
    };
    Q_ENUM(Abbreviation)

    // Reads the switch from the application settings and follows it; without the settings the
    // tooltips stay off.
    explicit TooltipController(QObject* parent = nullptr);

    // The text of `abb` whether tooltips are on or not; "" outside ACK..UKC. An int: QML hands any
    // number (a control's -1 for none), and no enum may hold one outside its range.
    Q_INVOKABLE QString getAbbrevStr(int abb) const;

    bool enabled() const { return m_enabled; }
    void setEnabled(bool enabled);

signals:
    void enabledChanged();

private:
    bool m_enabled = false;
    QMap<Abbreviation, QString> m_texts;
};

}  // namespace korvel::ecs::gui

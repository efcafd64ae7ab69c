/*
 * Gives QML pages and C++ callers one object through which to read, change and follow radar
 * parameters. A parameter is addressed by a radar id and an enumerator number, and the number is
 * turned into its name to find the value in m_settings. Properties and slots serve QML, while the
 * IRadarOverlay overrides offer the same state to C++ code. Until setSettingsMap or a single write
 * has filled the mirror, lookups return invalid or empty values. Two indexes are kept side by
 * side: the radar in use and the radar whose settings page is open.
 */
#pragma once
#include <QMap>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>

#include <functional>

#include "core/Interfaces.h"
#include "korvel/payloads/EventPayloads.h"
#include "targets/RadarTypes.h"

namespace korvel::ecs::gui {

// The module's mirror of every radar's parameters as the radar component reports them, the
// radar in use, the radar being edited and the radar layer switch. Changes go to the radar
// component as host events and are stored at once, so a read right after a write sees it.
class RadarSensorSettingsModel : public QObject, public IRadarOverlay
{
    Q_OBJECT
    Q_PROPERTY(QString radarSource READ radarSource WRITE setRadarSource NOTIFY radarSourceChanged)
    Q_PROPERTY(int currentRadarIndex READ currentRadarIndex WRITE setCurrentRadarIndex NOTIFY currentRadarIndexChanged)
    Q_PROPERTY(bool isEditableRadarMaster READ isEditableRadarMaster WRITE setIsEditableRadarMaster NOTIFY
                   isEditableRadarMasterChanged)
    Q_PROPERTY(bool isMasterConnected READ isMasterConnected WRITE setIsMasterConnected NOTIFY isMasterConnectedChanged)
    Q_PROPERTY(bool isRadarLayerOn READ isRadarLayerOn WRITE setIsRadarLayerOn NOTIFY isRadarLayerOnChanged)
    Q_PROPERTY(bool isArpaTrackerEnabled READ isArpaTrackerEnabled CONSTANT)
    Q_PROPERTY(bool isArpaTrackerAutoDetectEnabled READ isArpaTrackerAutoDetectEnabled CONSTANT)
    Q_PROPERTY(bool isQtDebugEnabled READ isQtDebugEnabled CONSTANT)
public:
    // The parameter numbers shared with the radar component; a value's name is the key under
    // which it travels in the settings map and is mirrored.
    enum E_RadarSettings {
        // No parameter and start
        UNDEF_PARAM = 0,
        // A range marker. The numbers from 1 to 999 have no enumerator, so knownKey rejects them
        // with a log line.
        FIRST_PARAM = 1000,
        // General and lists
        AllDestroy = 1001,
        // Kept in the global entry. setIsRadarLayerOn writes it, setCurrentRadarIndex posts it as
        // true for an index of 0 or more, and followSavedOverlay passes it on as Saved::Overlay.
        OverlayOn = 1002,
        OwnshipPositioningEnabled = 1003,
        // The handler names, kept once in the global entry. Each radar's RadarHandlerType_id is a
        // position in this list, so reordering it would rename radars.
        RadarHandlerType_list = 1004,
        RadarList = 1005,
        // Kept in the global entry. setSettingsMap reads it to choose the current radar and takes
        // a missing value as -1.
        RadarCurrentId = 1006,
        SW_FilterMode_list = 1007,
        SW_FilterShowComponent_list = 1008,
        SW_FilterIR_list = 1009,
        RadarVideoTest_list = 1010,
        Radar_BearingPPR_list = 1011,
        SW_VideoBuffer_SectorsNum_list = 1012,
        SW_VideoBuffer_SectorsLenMax_list = 1013,
        // Radar parameters inside the overlay block
        OVERLAY_SETTINGS_BEGIN = 1014,
        CHANNEL_REJECTED = 1015,
        RadarId = 1016,
        // An E_RadarHandlers number that selects the settings page. It is not the position used
        // for the name shown; that is RadarHandlerType_id.
        RadarHandlerType = 1017,
        RadarHandlerType_id = 1018,
        RadarVideoTest_id = 1019,
        RadarAntennaPos_X = 1020,
        RadarAntennaPos_Y = 1021,
        RadarAdjust_Angle = 1022,
        RadarAdjust_Distance = 1023,
        // Mirrored as a NumericParamPresentation but announced as a list by setRadarSetting, so a
        // listener and a reader of the raw mirror see different types.
        RadarAdjust_DistancePresentation = 1024,
        // Decides whether a radar is listed: getRadarsNames leaves out entries that lack it.
        DisplayedName = 1025,
        OverlayUpdateFrequencyHz = 1026,
        Device_Reconnect = 1027,
        ColorScheme = 1028,
        ColorOpacity = 1029,
        ColorBrightness = 1030,
        ColorContrast = 1031,
        FilterGain = 1032,
        FilterAutoGain = 1033,
        FilterRain = 1034,
        FilterSea = 1035,
        FilterAutoSea = 1036,
        FilterIR_On = 1037,
        SW_FilterShowComponent_id = 1038,
        SW_FilterMode_id = 1039,
        SW_FilterMainBang = 1040,
        SW_FilterS2S = 1041,
        SW_FilterIR_id = 1042,
        SW_FilterPreStc = 1043,
        SW_FilterPreStcDistNm = 1044,
        SW_FilterPreStcForce = 1045,
        // A map from section title to a table or to a further map. The text getters read it from
        // the radar being edited, not from the current one.
        VideoChannelDiagnosticReport = 1046,
        ControlChannelDiagnosticReport = 1047,
        Radar_BearingPPR_id = 1048,
        Radar_BearingPPR = 1049,
        // Writing it through setSetting also moves isEditableRadarMaster. setInfo stores it
        // without touching that flag.
        HW_Master = 1050,
        // Moves isMasterConnected both when written through setSetting and when reported through
        // setInfo.
        HW_ControlEstablished = 1051,
        RadarVideoAlarmFlags = 1052,
        RangeNm = 1053,
        RangeUp = 1054,
        RangeDown = 1055,
        RangeUpEnabled = 1056,
        RangeDownEnabled = 1057,
        RangeNm_list = 1058,
        RangeNm_id = 1059,
        RadarPulse_list = 1060,
        RadarPulse_id = 1061,
        RadarPulseUp = 1062,
        RadarPulseDown = 1063,
        RadarPulseUpEnabled = 1064,
        RadarPulseDownEnabled = 1065,
        BlankSectorEnable = 1066,
        BlankSectorStart = 1067,
        BlankSectorWidth = 1068,
        BlankSectorEnable2 = 1069,
        BlankSectorStart2 = 1070,
        BlankSectorWidth2 = 1071,
        SW_BearingAdjust = 1072,
        SW_DistanceAdjust = 1073,
        SW_VideoBuffer_SectorsNum_id = 1074,
        SW_VideoBuffer_SectorsLenMax_id = 1075,
        SW_VideoBuffer_SectorsNum = 1076,
        SW_VideoBuffer_SectorsLenMax = 1077,
        // RIB6 handler
        RIB6_Connect_Control_IP = 1078,
        RIB6_Connect_Control_IP2 = 1079,
        RIB6_Connect_Control_Port = 1080,
        RIB6_Connect_Video_IP = 1081,
        RIB6_Connect_Video_IP2 = 1082,
        RIB6_Connect_Video_Port = 1083,
        RIB6_Connect_Info_IP = 1084,
        RIB6_Connect_Info_IP2 = 1085,
        RIB6_Connect_Info_Port = 1086,
        RIB6_Simulation = 1087,
        RIB6_BearingOffset = 1088,
        RIB6_DistanceOffset = 1089,
        RIB6_VideoPolarity = 1090,
        RIB6_TriggerEdge = 1091,
        RIB6_HeadingEdge = 1092,
        RIB6_BearingEdge = 1093,
        RIB6_TriggerThrs = 1094,
        RIB6_HeadingThrs = 1095,
        RIB6_BearingThrs = 1096,
        RIB6_VideoPrescaler = 1097,
        RIB6_VideoADCref = 1098,
        RIB6_VideoOffset = 1099,
        RIB6_IR = 1100,
        // RPU (radar processing unit)
        RPU_Connect_Control_IP = 1101,
        RPU_Connect_Control_Port = 1102,
        RPU_Connect_DataDest_Port = 1103,
        RPU_Connect_OscilDest_Port = 1104,
        RPU_PulseMap_SP_TriggerPRF = 1105,
        RPU_PulseMap_SP_Pulse_id = 1106,
        RPU_PulseMap_MP_TriggerPRF = 1107,
        RPU_PulseMap_MP_Pulse_id = 1108,
        RPU_PulseMap_LP_TriggerPRF = 1109,
        RPU_PulseMap_LP_Pulse_id = 1110,
        RPU_Info_AntennaRPM = 1111,
        RPU_Info_TriggerPeriod = 1112,
        RPU_Info_TriggerPRF = 1113,
        RPU_Info_BearingsPPR = 1114,
        RPU_Info_LinesNPR = 1115,
        RPU_Info_Alert_Video = 1116,
        RPU_Info_Alert_Heading = 1117,
        RPU_Info_Alert_Bearing = 1118,
        RPU_Info_Alert_Trigger = 1119,
        RPU_BearingOffset = 1120,
        RPU_DistanceOffset = 1121,
        RPU_AutoTriggerDecimation = 1122,
        RPU_ApplyDeviceRegistersAsSettings_Cmd = 1123,
        RPU_ApplyDeviceRegistersAsSettingsByMasterOn_Flag = 1124,
        RPU_SaveDeviceRegistersByMasterOff_Flag = 1125,
        RPU_Reset = 1126,
        RPU_Save = 1127,
        RPU_Video_SectorsNum = 1128,
        RPU_Video_SectorsNum_list = 1129,
        RPU_Video_SectorsNum_id = 1130,
        RPU_Video_SectorLen = 1131,
        RPU_Video_SectorLen_list = 1132,
        RPU_Video_SectorLen_id = 1133,
        // RPU device registers
        RPU_REG_FIRST = 1134,
        // Shares 1134 with RPU_REG_FIRST, which is declared first, so this parameter is mirrored
        // under the name "RPU_REG_FIRST". A map entry filed under the longer name would not be
        // found by getSetting.
        RPU_REG00_Composite_osc_full_composite_signal = 1134,
        RPU_REG00_Composite_decoder_mode_id = 1135,
        RPU_REG00_Composite_decoder_mode_list = 1136,
        RPU_REG00_Composite_trigger_decode_threshold = 1137,
        RPU_REG00_Composite_bearing_decode_threshold = 1138,
        RPU_REG00_Composite_atlas_dataheader_threshold = 1139,
        RPU_REG04_signal_id = 1140,
        RPU_REG04_signal_list = 1141,
        RPU_REG04_video_polarity_negative = 1142,
        RPU_REG04_dup_bearings_mode = 1143,
        RPU_REG04_off_indicators = 1144,
        RPU_REG04_video_50_75_Om = 1145,
        RPU_REG04_bearings_divider_id = 1146,
        RPU_REG04_bearings_divider_list = 1147,
        RPU_REG04_timer_decimation_id = 1148,
        RPU_REG04_timer_decimation_list = 1149,
        RPU_REG04_video_attenuator_id = 1150,
        RPU_REG04_video_attenuator_list = 1151,
        RPU_REG1C_async_clutter = 1152,
        RPU_REG1C_filter_HF = 1153,
        RPU_REG1C_farzone_aperture_id = 1154,
        RPU_REG1C_farzone_aperture_list = 1155,
        RPU_REG1C_auto_sea = 1156,
        RPU_REG1C_noise_filter_block = 1157,
        RPU_REG1C_trigger_decimation_id = 1158,
        RPU_REG1C_trigger_decimation_list = 1159,
        RPU_REG1C_noise_filter_on = 1160,
        RPU_REG1C_auto_azimutal_smoothing_mean_on = 1161,
        RPU_REG1C_auto_azimutal_smoothing_noise_on = 1162,
        RPU_REG14_bits_mode_id = 1163,
        RPU_REG14_bits_mode_list = 1164,
        RPU_REG14_heading_filter_id = 1165,
        RPU_REG14_heading_filter_list = 1166,
        RPU_REG14_heading_polarity_neg = 1167,
        RPU_REG14_bearing_filter_id = 1168,
        RPU_REG14_bearing_filter_list = 1169,
        RPU_REG14_bearing_polarity_neg = 1170,
        RPU_REG14_trigger_filter_id = 1171,
        RPU_REG14_trigger_filter_list = 1172,
        RPU_REG14_trigger_polarity_neg = 1173,
        RPU_REG14_rain_filter_on = 1174,
        RPU_REG14_pulse_average_id = 1175,
        RPU_REG14_pulse_average_list = 1176,
        RPU_REG14_aperture_id = 1177,
        RPU_REG14_aperture_list = 1178,
        RPU_REG14_clutter_estimation_polarity_pos = 1179,
        RPU_REG14_oscill_nearzone = 1180,
        RPU_REG14_nearzone_thresholds_compression = 1181,
        RPU_REG18_RAM_DefaultThreshold_low = 1182,
        RPU_REG18_RAM_DefaultThreshold_mid = 1183,
        RPU_REG18_RAM_DefaultThreshold_hi = 1184,
        RPU_REG28_AutoThreshold_delta_mid_min = 1185,
        RPU_REG28_AutoThreshold_delta_hi_min = 1186,
        RPU_REG28_AutoThreshold_koef_noise_estimation = 1187,
        RPU_REG28_AutoThreshold_nearzone_aperture_id = 1188,
        RPU_REG28_AutoThreshold_nearzone_aperture_list = 1189,
        RPU_REG28_AutoThreshold_search_nearzone = 1190,
        RPU_REG28_AutoThreshold_blacklevel_compensation_on = 1191,
        RPU_REG28_AutoThreshold_nearzone_signal_limit_on = 1192,
        RPU_REG28_AutoThreshold_nearzone_thresholds_limit_on = 1193,
        RPU_REG28_AutoThreshold_farzone_thresholds_limit_on = 1194,
        RPU_RAM_StcDistNm = 1195,
        RPU_RAM_StcForce = 1196,
        RPU_REG_END = 1197,
        // ONWA handlers
        ONWA_FIRST = 1198,
        ONWA_dev_name = 1199,
        ONWA_Connect_MAC = 1200,
        ONWA_Connect_Control_IP = 1201,
        ONWA_Connect_Master_IP = 1202,
        ONWA_Connect_Gateway_IP = 1203,
        ONWA_Connect_Mask_IP = 1204,
        ONWA_Connect_ApplyConfig = 1205,
        ONWA_Connect_Config_Port = 1206,
        ONWA_Connect_Control_Port = 1207,
        ONWA_Connect_Status_Port = 1208,
        ONWA_Connect_StatusBroadcast_Port = 1209,
        ONWA_Connect_Video_Port = 1210,
        ONWA_type_info = 1211,
        ONWA_BearingOffset = 1212,
        ONWA_DistanceOffset = 1213,
        ONWA_transmit = 1214,
        ONWA_motor = 1215,
        ONWA_pulse_id = 1216,
        // Its items arrive as codes and are replaced by display texts before they are stored.
        // Their number and order stay the same, so a position means the same before and after.
        ONWA_pulse_list = 1217,
        ONWA_interference_rejection_id = 1218,
        // Translated in the same way as ONWA_pulse_list, for example IR_Off to the text for "off".
        ONWA_interference_rejection_list = 1219,
        ONWA_noise_supression = 1220,
        ONWA_autotune_on = 1221,
        ONWA_autotune_mode_id = 1222,
        ONWA_autotune_mode_list = 1223,
        ONWA_manual_tune = 1224,
        ONWA_autotune_tuning_sp = 1225,
        ONWA_autotune_tuning_mp = 1226,
        ONWA_autotune_tuning_lp = 1227,
        ONWA_echo_strength = 1228,
        ONWA_mainbang_supression = 1229,
        ONWA_simulator_mode = 1230,
        ONWA_zoom_mode = 1231,
        ONWA_stc_level_id = 1232,
        ONWA_stc_level_list = 1233,
        ONWA_adc_buffer_len = 1234,
        ONWA_adc_voltage_id = 1235,
        ONWA_adc_voltage_list = 1236,
        ONWA_simulation_scene_id = 1237,
        ONWA_simulation_scene_list = 1238,
        ONWA_get_version = 1239,
        ONWA_reset = 1240,
        ONWA_Info_AntennaRPM = 1241,
        ONWA_Info_LinesNPR = 1242,
        ONWA_Info_TuneIndicator = 1243,
        ONWA_Range_OffCenterFactor = 1244,
        ONWA_END = 1245,
        // End of the overlay block, oscillograms, state, ARPA tracker, video connection
        END_OVERLAY_SETTINGS = 1246,
        // Read from the edited radar's entry by getOscillogramm; the RPU variant below has its own
        // getter.
        OscillogramData = 1247,
        OscillogramDataRPU = 1248,
        OscillogramUpdate = 1249,
        OscillogramUpdateRPU = 1250,
        NmeaMsg = 1251,
        HandlerIsInitialized = 1252,
        SettingsReset = 1253,
        // Set to false for the old radar when another becomes current. Nothing here turns it on
        // for the new one.
        ARPA_Tracking_ON = 1254,
        ARPA_Tracker_StatusReport = 1255,
        ARPA_UpdatedTargets = 1256,
        ARPA_TrackedTargetsNum = 1257,
        ARPA_DetectedSpotsNum = 1258,
        ARPA_ClickedPosInfo_Mode_list = 1259,
        ARPA_ClickedPosInfo_Mode_id = 1260,
        ARPA_ClickedPosInfo = 1261,
        ARPA_TargetCancelById = 1262,
        ARPA_TargetsLimit = 1263,
        ARPA_AllowAutoAcquisition = 1264,
        ARPA_AllowAisActivationRadiusAsAcqZone = 1265,
        ARPA_OUT_IP = 1266,
        ARPA_OUT_UdpPort = 1267,
        SW_FilterARPA_Gain = 1268,
        SW_FilterARPA_Rain = 1269,
        SW_FilterARPA_Sea = 1270,
        SW_FilterARPA_S2S = 1271,
        SW_FilterARPA_TargetLenMax = 1272,
        SW_FilterARPA_PulseWidth = 1273,
        ARPA_GainAuto = 1274,
        ARPA_SeaAuto = 1275,
        Connect_Video_IP = 1276,
        Connect_Video_Port = 1277,
        Connect_Type = 1278,
        // A marker that closes the numbering. It has a name, so knownKey accepts it like any
        // parameter.
        LAST_PARAM = 1279,
    };
    Q_ENUM(E_RadarSettings)

    enum E_RadarHandlers {
        // Being 0, this is also what an entry without a RadarHandlerType converts to when
        // editRadar looks for a page.
        HandlerDemo = 0,
        HandlerRTE = 1,
        HandlerRib6 = 2,
        HandlerRPU1_3 = 3,
        // The six ONWA types share one settings page, so switching between them changes the edited
        // radar but not radarSource.
        HandlerONWA_KRA_1006 = 4,
        HandlerONWA_KRA_1007 = 5,
        HandlerONWA_KRA_1009 = 6,
        HandlerONWA_KRA_4001 = 7,
        HandlerONWA_KRA_3002 = 8,
        HandlerONWA_KRA_5002 = 9,
        // A new handler type needs a row in m_handlerPages as well, or editRadar falls back to the
        // radar list.
        HandlerAsterix240 = 10,
    };
    Q_ENUM(E_RadarHandlers)

    enum E_RadarVideoFilters {
        RadarVideo_OFF = 0,
        RadarVideo_RAW = 1,
        RadarVideoFilter_CFAR = 2,
        // Counts the distinct values 0, 1 and 2. It must grow with each new filter; the two
        // aliases below do not add to it.
        RadarVideoFilters_COUNT = 3,
        // An alias of value 2. Turning 2 back into text gives RadarVideoFilter_CFAR, the first
        // name declared with it.
        RadarVideoFilter_First = RadarVideoFilter_CFAR,
        RadarVideoFilter_Default = RadarVideoFilter_CFAR,
    };
    Q_ENUM(E_RadarVideoFilters)

    using SettingsMap = QMap<int, QVariantMap>;
    // The map key for values that belong to no single radar. The same -1 means "none" in
    // m_currentRadar and m_editingRadar, so a lookup with either index unset lands in this entry.
    static constexpr int kGlobalEntry = -1;
    // Ends with a slash, because page file names are appended to it directly.
    static const QString kPagesDir;
    static const QString kRadarListPage;
    // The choice lists whose items the radar component sends as codes.
    static const QVector<E_RadarSettings> keys_to_rename;

    explicit RadarSensorSettingsModel(QObject* parent = nullptr);
    void initialize() {}

    // The key a parameter is mirrored under: the first enumerator of that value; empty for a
    // number that names none.
    static QString key(int setting);
    // The diagnostic text of a report: each key, then its section or its table's records.
    static QString toString(const QVariantMap& report);

    QString radarSource() const { return m_radarSource; }
    // Gives -1 when no radar is in use. It is invokable as well as a property, so QML can also
    // call it as a function.
    Q_INVOKABLE int currentRadarIndex() const override { return m_currentRadar; }
    bool isEditableRadarMaster() const { return m_editableMaster; }
    bool isMasterConnected() const { return m_masterConnected; }
    bool isRadarLayerOn() const override { return m_layerOn; }
    // A fixed answer behind a CONSTANT property: QML gets no change signal, so making it variable
    // would also need a NOTIFY.
    bool isArpaTrackerEnabled() const { return true; }
    bool isArpaTrackerAutoDetectEnabled() const { return false; }
    bool isQtDebugEnabled() const { return false; }
    // Reports saves of the overlay switch and the current radar id in the global entry; saves for
    // single radars are filtered out.
    QMetaObject::Connection followSavedOverlay(QObject* receiver,
                                               std::function<void(Saved, const QVariant&)> slot) override;
    // Forwards to the overload with an id, so RadarAdjust_DistancePresentation comes back as
    // stored and not as a list.
    QVariant setting(int radar, int setting) const override { return getSetting(radar, setting); }
    // Reports a switch at once, unlike Saved::CurrentRadar, which waits for the radar component's
    // answer.
    QMetaObject::Connection followCurrentRadar(QObject* receiver, std::function<void()> slot) override;

    // Returns the live map, not a snapshot: its contents change with the next write, so copy it to
    // keep a state.
    const SettingsMap& settingsMap() const { return m_settings; }
    int editingRadarIndex() const { return m_editingRadar; }

public slots:
    // Changes the page only. editRadar and cancelEditing set the edited index together with it, so
    // calling this alone leaves the two out of step.
    void setRadarSource(const QString& radarSource);
    void setCurrentRadarIndex(int index);
    void setIsEditableRadarMaster(bool master);
    void setIsMasterConnected(bool connected);
    // Also stores OverlayOn and passes the switch to the main scene; it returns early when the
    // value is unchanged.
    void setIsRadarLayerOn(bool on);

    // The id comes first, the parameter number second. The shorter overload writes to the current
    // radar, which with none in use means the global entry.
    void setSetting(int id, int key, const QVariant& value);
    void setSetting(int key, const QVariant& value);
    QVariant getSetting(int id, int key) const;
    // For the current radar. It differs from the overload with an id in turning the distance
    // presentation into a list.
    QVariant getSetting(int key) const;
    // Reads the global entry, for example the choice lists. A missing value gives an invalid
    // variant without a log line.
    QVariant getConfigs(int key) const;

    void addNewRadar(int type);
    void deleteRadar(int id);

    // Does not change the current radar: a radar can be edited while another one is in use.
    void editRadar(int index);
    void cancelEditing();
    int getEditingRadarIndex() const { return m_editingRadar; }

    QStringList getRadarsNames() const;
    QString getRadarHandlerTypeName(int id) const;
    QString getEditingRadarHandlerTypeName() const;
    QVariant getOscillogramm() const;
    QVariant getOscillogrammRPU() const;

    // Replaces the mirror whole, so values missing from the new map are gone afterwards. It can
    // post events too, since it goes through the setters for the current radar and the layer.
    void setSettingsMap(const korvel::ecs::gui::RadarSensorSettingsModel::SettingsMap& all);
    // Emits infoChanged for each accepted message, even if the value is the same as before.
    void setInfo(const RadarSettingMsg& msg);
    // Emits settingSaved and, apart from the distance presentation, only when the value differs.
    // It accepts the global id.
    void setRadarSetting(const RadarSettingMsg& msg);

    QString getFullVideoInfo() const;
    QString getFullChannelDiagInfo() const;
    QString getVideoInfo() const;
    QString getChannelInfo() const;
    QString getOscInfo() const;
    // Joins several tables of the video report into one text; sections that are absent add
    // nothing.
    QString getRlsInfo() const;
    QString getChannelInfo_ONWA_Video() const;
    QString getChannelInfo_ONWA_Control() const;
    QString getChannelInfo_ONWA_Status() const;
    QString getChannelInfo_ONWA_StatusBC() const;

signals:
    void radarSourceChanged(QString radarSource);
    void currentRadarIndexChanged(int currentRadarIndex);
    void isEditableRadarMasterChanged(bool isEditableRadarMaster);
    void isMasterConnectedChanged(bool isMasterConnected);
    void isRadarLayerOnChanged(bool isRadarLayerOn);
    // Carries values taken in by setInfo. Listeners to settingSaved do not receive these.
    void infoChanged(int radarId, int key, QVariant value);
    // Sent for values written locally and for those taken in by setRadarSetting. The second
    // argument is the E_RadarSettings number, and the first is -1 for the global entry.
    void settingSaved(int radarId, int radarEn, QVariant value);
    void radarsListChanged();
    // Sent after a new settings map arrives while a radar is being edited, since its handler type
    // may have changed.
    void currentRadarTypeChanged();

private:
    // The key's name, or empty with a log line when it names no parameter.
    static QString knownKey(int setting);
    // Returns the value untouched for a parameter that is not in keys_to_rename; for the others
    // the result is a string list.
    QVariant rename_if_need(int key, const QVariant& value) const;
    QVariantMap editedEntry() const;
    // Gives an empty map when the report is missing, so the text getters need no check of their
    // own.
    QVariantMap report(E_RadarSettings which) const;

    // Radar id to parameters by enumerator name, with the shared values under kGlobalEntry. Go
    // through knownKey before writing, or unknown numbers would meet under one empty name.
    SettingsMap m_settings;
    QString m_radarSource;
    int m_currentRadar = -1;
    // Set by editRadar and back to -1 by cancelEditing. The report and oscillogram getters depend
    // on it.
    int m_editingRadar = -1;
    // This flag and the next describe one radar at a time. editRadar reloads both, and later
    // writes update them without comparing radar ids.
    bool m_editableMaster = false;
    bool m_masterConnected = false;
    bool m_layerOn = false;
    // Filled in the constructor and only read after that.
    QMap<E_RadarHandlers, QString> m_handlerPages;
};

}  // namespace korvel::ecs::gui

#pragma once
#include <QMap>
#include <QObject>
#include <QVariant>

#include "core/Interfaces.h"
#include "korvel/payloads/EventPayloads.h"

namespace korvel::ecs::gui {

// Setting numbers of the radar settings as QML names them.
class RadarSettings : public QObject
{
    Q_OBJECT
public:
    enum E_RadarSettings {
        OverlayOn = 1002,
        RadarCurrentId = 1006,
        RangeNm_list = 1058,  // the radar's ranges, NM, as strings, ascending
        RangeNm_id = 1059,  // index of the radar's range in that list
        ONWA_transmit = 1214,  // transmission on or off
    };
    Q_ENUM(E_RadarSettings)
    // The name a setting is stored under in the settings map.
    static QString keyName(int key);
};

// The radar settings of every radar as the radar component reports them, the radar in use and
// the radar overlay switch.
class RadarSensorSettingsModel : public QObject, public IRadarOverlay
{
    Q_OBJECT
    Q_PROPERTY(int currentRadarIndex READ currentRadarIndex NOTIFY currentRadarIndexChanged)
    Q_PROPERTY(bool isRadarLayerOn READ isRadarLayerOn WRITE setIsRadarLayerOn NOTIFY isRadarLayerOnChanged)
public:
    using SettingsMap = QMap<int, QMap<QString, QVariant>>;
    static constexpr int kGlobalEntry = -1;

    explicit RadarSensorSettingsModel(QObject* parent = nullptr);
    void initialize() {}

    int currentRadarIndex() const override { return m_currentRadar; }
    bool isRadarLayerOn() const override { return m_layerOn; }
    QMetaObject::Connection followSavedOverlay(QObject* receiver,
                                               std::function<void(Saved, const QVariant&)> slot) override;
    void setIsRadarLayerOn(bool on);
    Q_INVOKABLE void setSetting(int radar, int setting, const QVariant& value);
    Q_INVOKABLE QVariant setting(int radar, int setting) const override;
    QMetaObject::Connection followCurrentRadar(QObject* receiver, std::function<void()> slot) override;

    void setSettingsMap(const SettingsMap& all);
    void setInfo(const RadarSettingMsg& msg);
    void setRadarSetting(const RadarSettingMsg& msg);
    const SettingsMap& settingsMap() const { return m_settings; }

signals:
    void currentRadarIndexChanged();
    void isRadarLayerOnChanged();
    void radarsListChanged();
    void infoChanged(int radar, int key, const QVariant& value);
    void settingSaved(int radar, int setting, const QVariant& value);

private:
    void setCurrentRadarIndex(int index);
    SettingsMap m_settings;
    int m_currentRadar = -1;
    bool m_layerOn = false;
};

}  // namespace korvel::ecs::gui

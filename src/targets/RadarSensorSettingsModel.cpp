#include "targets/RadarSensorSettingsModel.h"

#include <QMetaEnum>
#include <QQmlEngine>

#include "core/Log.h"
#include "core/Lookup.h"
#include "sdk/IRadarOverlayManager.h"
#include "sdk/IScene.h"
#include "sdk/ISdkManager.h"

namespace korvel::ecs::gui {

QString RadarSettings::keyName(int key)
{
    const char* name = QMetaEnum::fromType<E_RadarSettings>().valueToKey(key);
    return name ? QString::fromLatin1(name) : QString::number(key);
}

RadarSensorSettingsModel::RadarSensorSettingsModel(QObject* parent) : QObject(parent)
{
    qmlRegisterUncreatableType<RadarSettings>("tolvek.settings", 1, 0, "RadarSettings",
                                              "RadarSettings holds the setting numbers");
}

void RadarSensorSettingsModel::setCurrentRadarIndex(int index)
{
    if (index == m_currentRadar)
        return;
    m_currentRadar = index;
    emit currentRadarIndexChanged();
}

void RadarSensorSettingsModel::setIsRadarLayerOn(bool on)
{
    if (on == m_layerOn)
        return;
    m_layerOn = on;
    auto sdk = lookup::sdkManager(lookup::quiet);
    if (auto* radar = sdk ? sdk->radarManager() : nullptr) {
        std::vector<ISDKScene*> scenes;
        if (IScene* scene = lookup::scene(QStringLiteral("main"), lookup::quiet))
            if (scene->sdkScene() && on)
                scenes.push_back(scene->sdkScene());
        radar->setScenes(scenes);
        radar->setParameter(IRadarOverlayManager::kAllRadars, RadarSettings::OverlayOn, on);
    }
    emit isRadarLayerOnChanged();
    emit settingSaved(kGlobalEntry, RadarSettings::OverlayOn, on);
}

QMetaObject::Connection RadarSensorSettingsModel::followSavedOverlay(QObject* receiver,
                                                                     std::function<void(Saved, const QVariant&)> slot)
{
    return connect(this, &RadarSensorSettingsModel::settingSaved, receiver,
                   [slot = std::move(slot)](int radar, int setting, const QVariant& value) {
                       if (radar != kGlobalEntry)
                           return;
                       if (setting == RadarSettings::OverlayOn)
                           slot(Saved::Overlay, value);
                       else if (setting == RadarSettings::RadarCurrentId)
                           slot(Saved::CurrentRadar, value);
                   });
}

void RadarSensorSettingsModel::setSetting(int radar, int setting, const QVariant& value)
{
    m_settings[radar].insert(RadarSettings::keyName(setting), value);
    emit settingSaved(radar, setting, value);
}

QMetaObject::Connection RadarSensorSettingsModel::followCurrentRadar(QObject* receiver, std::function<void()> slot)
{
    return connect(this, &RadarSensorSettingsModel::currentRadarIndexChanged, receiver, std::move(slot));
}

QVariant RadarSensorSettingsModel::setting(int radar, int setting) const
{
    return m_settings.value(radar).value(RadarSettings::keyName(setting));
}

void RadarSensorSettingsModel::setSettingsMap(const SettingsMap& all)
{
    m_settings = all;
    const auto global = all.value(kGlobalEntry);
    const QVariant current = global.value(RadarSettings::keyName(RadarSettings::RadarCurrentId));
    setCurrentRadarIndex(current.isValid() && !current.isNull() ? current.toInt() : -1);
    setIsRadarLayerOn(global.value(RadarSettings::keyName(RadarSettings::OverlayOn)).toBool());
    emit radarsListChanged();
}

void RadarSensorSettingsModel::setInfo(const RadarSettingMsg& msg)
{
    if (msg.radarId < 0)
        return;
    m_settings[msg.radarId].insert(RadarSettings::keyName(msg.key), msg.value);
    emit infoChanged(msg.radarId, msg.key, msg.value);
}

void RadarSensorSettingsModel::setRadarSetting(const RadarSettingMsg& msg)
{
    const QString name = RadarSettings::keyName(msg.key);
    if (m_settings.value(msg.radarId).value(name) == msg.value)
        return;
    m_settings[msg.radarId].insert(name, msg.value);
    emit settingSaved(msg.radarId, msg.key, msg.value);
}

}  // namespace korvel::ecs::gui

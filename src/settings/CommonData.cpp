#include "settings/CommonData.h"

#include <cmath>

#include <QThread>

#include "core/Interfaces.h"
#include "core/Lookup.h"
#include "core/Log.h"
#include "settings/SettingsQml.h"

namespace korvel::ecs::settings {

namespace {
const StoreTexts kCommonDataTexts{"Common data not found. Creating from resources.",
                                  0,
                                  "Default common data created",
                                  0,
                                  "Cannot create default common data",
                                  "Failed to open file to load common data",
                                  "Failed to open file to load default common data",
                                  "Failed to open file to save commonData",
                                  "Failed to save commonData",
                                  nullptr,
                                  "common_Data current file path: "};
constexpr double kNoPosition = 99999.0;
constexpr int kSaveIntervalMs = 1000;
}  // namespace

CommonData::CommonData(const QString& directory, QObject* parent)
    : QObject(parent),
      SettingsFile(directory, "common_data.json", "~/tamrix/config/modules/application-ecs/common_data.json",
                   ":/common/defaults_settings/common_data.json", kCommonDataTexts, &commonDataRules()),
      m_timer(this)
{
    registerSettingsType<CommonData, CommonData::E_CommonData>("CommonData", "E_CommonData");
}

void CommonData::initialize()
{
    if (IOwnShipPosition* ownShip = lookup::ownShipPosition("ownShip is nullptr")) {
        // Once, however often the common state is started.
        disconnect(m_positionConnection);
        m_positionConnection = ownShip->followPosition(
            this, [this](double latitude, double longitude) { recordPosition(latitude, longitude); });
    }
    m_timer.setInterval(kSaveIntervalMs);
    connect(&m_timer, &QTimer::timeout, this, &CommonData::saveCommonData, Qt::UniqueConnection);
    m_timer.start();
}

QVariant CommonData::getCommonData(E_CommonData key)
{
    return m_store.value(keyName(key), QThread::currentThread() == thread());
}

void CommonData::setCommonData(E_CommonData key, const QVariant& value)
{
    if (m_store.setIfDifferent(keyName(key), value))
        m_dirty = true;
}

void CommonData::recordPosition(double latitude, double longitude)
{
    if (!std::isfinite(latitude) || !std::isfinite(longitude) || latitude == kNoPosition || longitude == kNoPosition)
        return;
    setCommonData(VESSEL_LAST_LAT, latitude);
    setCommonData(VESSEL_LAST_LON, longitude);
}

void CommonData::saveCommonData()
{
    // The flash card is spared the rewrite when nothing changed since the last save.
    if (!m_dirty)
        return;
    if (m_store.save())
        m_dirty = false;
}

bool CommonData::loadCommonData()
{
    QVariantMap file;
    m_store.readFile(file);
    // The bottom panel's height has no default: until the window stores one the panel opens at
    // its own height, which is no fault to report.
    m_store.loadKeys(keysOf<E_CommonData>(), LENGTH, file, SettingsStore::LoadMode::StoreOnly, {},
                     [](int key) { return key == BASEMENT_WIDGET_HEIGHT; });
    // Memory now holds the file's values; what came from the defaults still has to be written.
    if (m_store.needsSave())
        m_dirty = true;
    saveCommonData();
    return true;
}

}  // namespace korvel::ecs::settings

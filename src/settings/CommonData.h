#pragma once
// The module's working state across restarts ("common_data.json"): no signal, saved by a
// 1 s timer once `initialize` ran, and only when something changed.
#include <QObject>
#include <QTimer>
#include <QVariant>

#include "settings/SettingsStore.h"

namespace korvel::ecs::settings {

class CommonData : public QObject, private SettingsFile
{
    Q_OBJECT
public:
    enum E_CommonData {
        ACTIVATED_ROUTE_ID,
        VESSEL_LAST_LAT,
        VESSEL_LAST_LON,
        PREVIOUS_PRESET,
        LOGBOOK_TIME_START,
        LOGBOOK_TIME_STOP,
        LOGBOOK_STDPOS_COLUMNS_VISIBLE,
        LOGBOOK_RAWDATA_COLUMNS_VISIBLE,
        SCENES_SCALES,
        SCENES_POSITION,
        OPENED_BASEMENT_WIDGET,
        OPENED_OVERVIEW_WIDGET_INDEX,
        STANDART_DISPLAY_ENABLED,
        CURRENT_USER,
        BASEMENT_WIDGET_HEIGHT,
        LENGTH
    };
    Q_ENUM(E_CommonData)

    explicit CommonData(const QString& directory = QString(), QObject* parent = nullptr);

    void initialize();
    bool loadCommonData();
    // The type and limits of a stored value, as the window applies them (SettingRules).
    Q_INVOKABLE QVariantMap limits(int key) const { return m_store.limits(key); }
    // Saved by its own timer (saveCommonData); the plain saveSettings stays hidden.
    using SettingsFile::fileName;
    using SettingsFile::getRestoredSettings;
    using SettingsFile::readThisSettingFromDefault;
    using SettingsFile::setConfigDirPath;
    using SettingsFile::store;
    using SettingsFile::writer;

public slots:
    QVariant getCommonData(E_CommonData key);
    void setCommonData(E_CommonData key, const QVariant& value);
    // Writes the file when a value changed since the last successful save.
    void saveCommonData();

    // Own ship's position recorder; 99999 and non-finite values mark no position.
    void recordPosition(double latitude, double longitude);

private:
    QTimer m_timer;
    bool m_dirty = false;
    QMetaObject::Connection m_positionConnection;
};

}  // namespace korvel::ecs::settings

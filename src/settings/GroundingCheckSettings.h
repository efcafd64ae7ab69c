/*
 * Declares the grounding check's keys and a QObject that gives QML and C++ access to them. Values
 * live in the store behind SettingsFile; getSetting and setSetting reach them by enum key, and
 * settingChanged is emitted when one is set or loaded. Two bool properties sum up ranges of area
 * filter switches and are brought up to date by calcSpecialAndUserAreasChecked().
 */
#pragma once
// Grounding-check settings ("groundingCheck.json") with the two area-filter summary flags.
#include <QObject>
#include <QVariant>

#include "settings/SettingsStore.h"

namespace korvel::ecs::settings {

class GroundingCheckSettings : public QObject, public SettingsFile
{
    Q_OBJECT
    Q_PROPERTY(bool specalAreasFullCheck READ specalAreasFullCheck WRITE setSpecalAreasFullCheck NOTIFY
                   specalAreasFullCheckChanged)
    Q_PROPERTY(bool userAreaFullCheck READ userAreaFullCheck WRITE setUserAreaFullCheck NOTIFY userAreaFullCheckChanged)
public:
    // The names, odd spellings included, are the keys looked up in the built-in defaults, and the
    // values index the rule table, so they run from 0 without gaps. The order matters too: the
    // filter ranges and the hazard labels are picked by position.
    enum E_GroundingCheckSettings {
        ALERT_PRIORITY,
        DRAW_SECTOR,
        DRAW_CHECK_ZONE,
        DRAW_ALERT_BEAMS,
        GUARD_ZONE_ANGLE,
        DISTANCE_TYPE,
        DISTANCE_TIME_VALUE,
        DISTANCE_LENGTH_VALUE,
        ALERT_USE_CATZOC,
        ALERT_USE_CATZOC_MANUAL_INPUT,
        ALERT_CATZOC_MANUAL_INPUT_VALUE,
        FILTER_BEGIN,
        FILTER_NAVIGATIONAL_HAZARDS,
        FILTER_AREAS_WITH_SPECIAL_CONDITIONS,
        FILTER_ANCHORAGE_AREA,
        FILTER_CAUTION_AREA,
        FILTER_MILLITARY_PRACTICE_AREA,
        FILTER_MARINE_FARM_CULTURE,
        FILTER_SEA_PLANE_LANDING_AREA,
        FILTER_INSHORE_TRAFFIC_ZONE,
        FILTER_OFFSHORE_PRODUCTION_AREA,
        FILTER_RESTRICTED_AREA,
        FILTER_AREAS_TO_BE_AVIODED,
        FILTER_PARTICULARLY_SENSITIVE_SEA_AREA,
        FILTER_SUBMARINE_TRANSIT_LANE,
        FILTER_TRAFFIC_SEPARATION_ZONE,
        // Key 26 lies between the two ranges, so it counts towards neither summary flag.
        FILTER_SAFETY_CONTOUR,
        FILTER_USER_DEFINED_AREAS_FOR_WHICH_SPECIAL_CONDITION_EXIST,
        FILTER_INFORMATION_AREAS,
        FILTER_PROTECTED_AREAS,
        FILTER_SHIP_ROUTING_SYSTEMS_AND_FERRY_ROUTES,
        FILTER_MISCELLANEOUS,
        FILTER_END,
        // 33, the number of keys and not a key itself; it must stay last.
        LENGTH
    };
    Q_ENUM(E_GroundingCheckSettings)

    explicit GroundingCheckSettings(const QString& directory = QString(), QObject* parent = nullptr);

    // The type and limits of a stored value, as the pages apply them (SettingRules).
    Q_INVOKABLE QVariantMap limits(int key) const { return m_store.limits(key); }
    // The officer took the value in force as it is (a member of it, when named): a refusal of it
    // no longer stands.
    Q_INVOKABLE bool confirm(int key, const QStringList& members = {})
    {
        return confirmPath(QStringList{keyName(keysOf<E_GroundingCheckSettings>(), key)} + members);
    }

    Q_INVOKABLE QVariant getSetting(E_GroundingCheckSettings key);
    // With save false the value is in force at once but this call does not write the file.
    Q_INVOKABLE void setSetting(E_GroundingCheckSettings key, const QVariant& value, bool save);
    Q_INVOKABLE void setSetting(E_GroundingCheckSettings key, const QVariant& value);

    bool loadSettings();

    bool specalAreasFullCheck() const { return m_specialAreasFullCheck; }
    bool userAreaFullCheck() const { return m_userAreaFullCheck; }

public slots:
    void setSpecalAreasFullCheck(bool value);
    void setUserAreaFullCheck(bool value);
    void calcSpecialAndUserAreasChecked();

signals:
    void settingChanged(E_GroundingCheckSettings key, const QVariant& value);
    void specalAreasFullCheckChanged(bool value);
    void userAreaFullCheckChanged(bool value);

private:
    bool allOn(int first, int last);

    // Not stored; both flags start false until calcSpecialAndUserAreasChecked() runs, as at the
    // end of loadSettings().
    bool m_specialAreasFullCheck = false;
    bool m_userAreaFullCheck = false;
};

}  // namespace korvel::ecs::settings

#include "settings/SettingRules.h"

#include <cmath>

#include <QCoreApplication>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QVariantList>

#include "settings/ChartSettings.h"
#include "settings/EchoSettings.h"
#include "settings/EcsSettings.h"
#include "settings/GroundingCheckSettings.h"
#include "settings/TargetsSettings.h"
#include "settings/VesselSettings.h"

namespace korvel::ecs::settings {

namespace {

constexpr const char* kRulesContext = "korvel::ecs::settings::SettingRules";

QString ruleText(const char* text)
{
    return QCoreApplication::translate(kRulesContext, text);
}

#define RULE_LABEL(text) QT_TRANSLATE_NOOP("korvel::ecs::settings::SettingRules", text)

bool isNumeric(const QVariant& value)
{
    switch (value.userType()) {
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::ULong: return true;
    default: return false;
    }
}

QString shortNumber(double value)
{
    return QString::number(value, 'g', 10);
}

SettingRule numberRule(const char* label, double from, double to, int decimals, const char* unit = nullptr)
{
    SettingRule rule;
    rule.kind = SettingRule::Kind::Number;
    rule.label = label;
    rule.from = from;
    rule.to = to;
    rule.decimals = decimals;
    rule.unit = unit;
    return rule;
}

SettingRule choiceRule(const char* label, std::vector<double> choices, const char* unit = nullptr)
{
    SettingRule rule;
    rule.kind = SettingRule::Kind::Choice;
    rule.label = label;
    rule.choices = std::move(choices);
    rule.unit = unit;
    return rule;
}

SettingRule flagRule(const char* label)
{
    SettingRule rule;
    rule.kind = SettingRule::Kind::Flag;
    rule.label = label;
    return rule;
}

SettingRule textRule(const char* label, const char* pattern)
{
    SettingRule rule;
    rule.kind = SettingRule::Kind::Text;
    rule.label = label;
    rule.pattern = QString::fromUtf8(pattern);
    return rule;
}

// A key without a row: the type of its built-in default, any value of it.
SettingRule ruleOfDefault(const QJsonValue& value)
{
    SettingRule rule;
    switch (value.type()) {
    case QJsonValue::Bool: rule.kind = SettingRule::Kind::Flag; break;
    case QJsonValue::Double:
        rule.kind = SettingRule::Kind::Number;
        rule.from = -HUGE_VAL;
        rule.to = HUGE_VAL;
        break;
    case QJsonValue::String: rule.kind = SettingRule::Kind::Text; break;
    case QJsonValue::Array: rule.kind = SettingRule::Kind::List; break;
    case QJsonValue::Object: rule.kind = SettingRule::Kind::Map; break;
    default: rule.kind = SettingRule::Kind::Any; break;
    }
    return rule;
}

}  // namespace

QString SettingRule::refusal(const QVariant& value) const
{
    if (kind == Kind::Any)
        return {};
    if (value.isNull() || !value.isValid())
        return ruleText(RULE_LABEL("it is empty"));
    switch (kind) {
    case Kind::Number: {
        if (!isNumeric(value))
            return ruleText(RULE_LABEL("it is no number"));
        const double number = value.toDouble();
        if (!std::isfinite(number))
            return ruleText(RULE_LABEL("it is no finite number"));
        if (number < from || number > to)
            return ruleText(RULE_LABEL("it is outside %1 to %2")).arg(describe(from), describe(to));
        return {};
    }
    case Kind::Flag:
        // The standard display stores some switches as 0 and 1.
        if (value.userType() == QMetaType::Bool ||
            (isNumeric(value) && (value.toDouble() == 0.0 || value.toDouble() == 1.0)))
            return {};
        return ruleText(RULE_LABEL("it is neither on nor off"));
    case Kind::Choice: {
        if (isNumeric(value)) {
            const double number = value.toDouble();
            for (const double choice : choices)
                if (number == choice)
                    return {};
        }
        QStringList offered;
        for (const double choice : choices)
            offered << shortNumber(choice);
        return ruleText(RULE_LABEL("it is none of %1")).arg(offered.join(QStringLiteral(", ")));
    }
    case Kind::Text: {
        if (value.userType() != QMetaType::QString)
            return ruleText(RULE_LABEL("it is no text"));
        if (pattern.isEmpty())
            return {};
        const QRegularExpression whole(QRegularExpression::anchoredPattern(pattern));
        if (!whole.match(value.toString()).hasMatch())
            return ruleText(RULE_LABEL("it is not of the form the page takes"));
        return {};
    }
    case Kind::List:
        return value.userType() == QMetaType::QVariantList ? QString() : ruleText(RULE_LABEL("it is no list"));
    case Kind::Map:
        return value.userType() == QMetaType::QVariantMap ? QString() : ruleText(RULE_LABEL("it is no set of values"));
    case Kind::Any: break;
    }
    return {};
}

QVariantMap SettingRule::toQml() const
{
    static const char* const kKinds[] = {"any", "number", "flag", "choice", "text", "list", "map"};
    QVariantMap out{{QStringLiteral("kind"), QString::fromLatin1(kKinds[static_cast<int>(kind)])}};
    if (kind == Kind::Number) {
        out.insert(QStringLiteral("from"), from);
        out.insert(QStringLiteral("to"), to);
        out.insert(QStringLiteral("decimals"), decimals);
    } else if (kind == Kind::Choice) {
        QVariantList values;
        for (const double choice : choices)
            values << choice;
        out.insert(QStringLiteral("choices"), values);
    } else if (kind == Kind::Text) {
        out.insert(QStringLiteral("pattern"), pattern);
    }
    return out;
}

QString SettingRule::title(const QString& key) const
{
    return label ? ruleText(label) : key;
}

QString SettingRule::describe(const QVariant& value) const
{
    if (value.isNull() || !value.isValid())
        return QStringLiteral("null");
    if (value.userType() == QMetaType::Bool)
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    if (isNumeric(value)) {
        const QString number = shortNumber(value.toDouble());
        return unit ? number + QLatin1Char(' ') + ruleText(unit) : number;
    }
    QString text;
    if (value.userType() == QMetaType::QString) {
        text = QLatin1Char('"') + value.toString() + QLatin1Char('"');
    } else {
        const QJsonValue json = QJsonValue::fromVariant(value);
        text = json.isArray()    ? QString::fromUtf8(QJsonDocument(json.toArray()).toJson(QJsonDocument::Compact))
               : json.isObject() ? QString::fromUtf8(QJsonDocument(json.toObject()).toJson(QJsonDocument::Compact))
                                 : value.toString();
    }
    // A message line, not the file: a long value is cut.
    constexpr int kLongest = 40;
    return text.size() > kLongest ? text.left(kLongest) + QStringLiteral("…") : text;
}

SettingRules::SettingRules(const QMetaEnum& keys, int length, const QString& defaultsResource,
                           std::map<int, SettingRule> rules)
{
    QFile file(defaultsResource);
    const QJsonObject defaults =
        file.open(QIODevice::ReadOnly) ? QJsonDocument::fromJson(file.readAll()).object() : QJsonObject();
    m_rules.reserve(static_cast<size_t>(length));
    for (int key = 0; key < length; ++key) {
        m_names << QLatin1String(keys.valueToKey(key));
        const auto own = rules.find(key);
        m_rules.push_back(own != rules.end() ? own->second : ruleOfDefault(defaults.value(m_names.last())));
    }
}

const SettingRule* SettingRules::rule(const QString& name) const
{
    return rule(m_names.indexOf(name));
}

const SettingRule* SettingRules::rule(int key) const
{
    return key >= 0 && static_cast<size_t>(key) < m_rules.size() ? &m_rules[static_cast<size_t>(key)] : nullptr;
}

// Lengths and heights in metres, distances along the water in nautical miles, as the files hold
// them; the limits are those of the pages that set the values.
const SettingRules& vesselRules()
{
    using V = VesselSettings;
    static const SettingRules rules(
        keysOf<V::E_VesselSettings>(), V::LENGTH, QStringLiteral(":/Varuvo/defaults_settings/vessel.json"),
        {
            {V::TURN_RADIUS, numberRule(RULE_LABEL("Turn radius"), 0, 10, 4, RULE_LABEL("NM"))},
            {V::ECONOMIC_SPEED, numberRule(RULE_LABEL("Economic speed"), 0, 999, 1, RULE_LABEL("kn"))},
            {V::DEVIATION_STBD, numberRule(RULE_LABEL("Deviation to starboard"), 0, 10, 4, RULE_LABEL("NM"))},
            {V::DEVIATION_PORT, numberRule(RULE_LABEL("Deviation to port"), 0, 10, 4, RULE_LABEL("NM"))},
            {V::MAX_DRIFT_ANGLE, numberRule(RULE_LABEL("Maximum drift angle"), 0, 180, 0, "°")},
            {V::BARGE_IS_EXIST, flagRule(RULE_LABEL("Barge attached"))},
            {V::BARGE_POSITION, choiceRule(RULE_LABEL("Barge position"), {0, 1, 2, 3})},
            {V::VESSEL_CCRP_A, numberRule(RULE_LABEL("To the bow (A)"), 0, 999.9, 1, RULE_LABEL("m"))},
            {V::VESSEL_CCRP_B, numberRule(RULE_LABEL("To the stern (B)"), 0, 999.9, 1, RULE_LABEL("m"))},
            {V::VESSEL_CCRP_C, numberRule(RULE_LABEL("To port (C)"), 0, 999.9, 1, RULE_LABEL("m"))},
            {V::VESSEL_CCRP_D, numberRule(RULE_LABEL("To starboard (D)"), 0, 999.9, 1, RULE_LABEL("m"))},
            {V::VESSEL_HEIGHT_MAX, numberRule(RULE_LABEL("Height above CWL"), 0, 999, 0, RULE_LABEL("m"))},
            {V::VESSEL_DRAUGHT_CURRENT, numberRule(RULE_LABEL("Current draught"), 0, 999.9, 1, RULE_LABEL("m"))},
            {V::VESSEL_DRAUGHT_MAX, numberRule(RULE_LABEL("Maximum draught"), 0, 999.9, 1, RULE_LABEL("m"))},
            {V::VESSEL_CLEARENCE, numberRule(RULE_LABEL("Under keel allowance"), 0, 999.9, 1, RULE_LABEL("m"))},
            {V::VESSEL_DRAUGHT_DESIGNED_WATERLINE,
             numberRule(RULE_LABEL("Draught by CWL"), 0, 999, 0, RULE_LABEL("m"))},
            {V::BARGE_LENGTH, numberRule(RULE_LABEL("Barge length"), 0, 999, 0, RULE_LABEL("m"))},
            {V::BARGE_WIDTH, numberRule(RULE_LABEL("Barge width"), 0, 999, 0, RULE_LABEL("m"))},
            // The barge's heights and draughts enter the safety depth and height as the ship's do.
            {V::BARGE_HEIGHT_MAX, numberRule(RULE_LABEL("Barge height above CWL"), 0, 999, 0, RULE_LABEL("m"))},
            {V::BARGE_DRAUGHT_CURRENT, numberRule(RULE_LABEL("Barge current draught"), 0, 999.9, 1, RULE_LABEL("m"))},
            {V::BARGE_DRAUGHT_MAX, numberRule(RULE_LABEL("Barge maximum draught"), 0, 999.9, 1, RULE_LABEL("m"))},
            {V::BARGE_CLEARENCE, numberRule(RULE_LABEL("Barge under keel allowance"), 0, 999.9, 1, RULE_LABEL("m"))},
            {V::BARGE_DRAUGHT_DESIGNED_WATERLINE,
             numberRule(RULE_LABEL("Barge draught by CWL"), 0, 999, 0, RULE_LABEL("m"))},
            {V::CALL_SIGN, textRule(RULE_LABEL("Call sign"), "[0-9A-Za-zА-Яа-яЁё]{0,32}")},
            {V::SHIP_NAME, textRule(RULE_LABEL("Ship name"), "[0-9A-Za-zА-Яа-яЁё ]{0,64}")},
            // Empty means not set; otherwise nine digits, the first not 0.
            {V::MMSI, textRule(RULE_LABEL("MMSI"), "([1-9][0-9]{8})?")},
            {V::IMO, textRule(RULE_LABEL("IMO"), "([0-9]{7})?")},
            {V::PEOPLE_ON_BOARD, numberRule(RULE_LABEL("Persons on board"), 0, 9999, 0)},
            // The AIS codes: navigational status 0 to 15, type of ship 0 to 99.
            {V::NAVIGATION_STATUS, numberRule(RULE_LABEL("Navigational status"), 0, 15, 0)},
            {V::SHIP_TYPE, numberRule(RULE_LABEL("Ship type"), 0, 99, 0)},
            {V::ANCHOR_X, numberRule(RULE_LABEL("Anchor along the ship"), -999.9, 999.9, 1, RULE_LABEL("m"))},
            {V::ANCHOR_Y, numberRule(RULE_LABEL("Anchor across the ship"), -999.9, 999.9, 1, RULE_LABEL("m"))},
            {V::ANCHOR_WATCH_RADIUS, numberRule(RULE_LABEL("Anchor watch radius"), 1, 9999, 0, RULE_LABEL("m"))},
            {V::ANCHOR_WATCH_LAT, numberRule(RULE_LABEL("Anchor latitude"), -90, 90, 6, "°")},
            {V::ANCHOR_WATCH_LON, numberRule(RULE_LABEL("Anchor longitude"), -180, 180, 6, "°")},
            {V::ANCHOR_WATCH_ENABLED, flagRule(RULE_LABEL("Anchor watch"))},
            {V::VESSEL_IS_INITIALIZED, flagRule(RULE_LABEL("Vessel dimensions set up"))},
            {V::MANUAL_RMS, numberRule(RULE_LABEL("Position accuracy (RMS)"), 0, 999, 1, RULE_LABEL("m"))},
            {V::RMS_FROM_SENSOR, flagRule(RULE_LABEL("RMS from the sensor"))},
        });
    return rules;
}

const SettingRules& groundingCheckRules()
{
    using G = GroundingCheckSettings;
    static const SettingRules rules(
        keysOf<G::E_GroundingCheckSettings>(), G::LENGTH,
        QStringLiteral(":/Varuvo/defaults_settings/groundingCheck.json"),
        {
            {G::ALERT_PRIORITY, choiceRule(RULE_LABEL("Grounding alert priority"), {0, 1})},
            {G::GUARD_ZONE_ANGLE, numberRule(RULE_LABEL("Sector angle"), 0, 70, 0, "°")},
            {G::DISTANCE_TYPE, choiceRule(RULE_LABEL("Zone length"), {0, 1})},
            {G::DISTANCE_TIME_VALUE, numberRule(RULE_LABEL("Detection time"), 0.1, 60, 1, RULE_LABEL("min"))},
            {G::DISTANCE_LENGTH_VALUE, numberRule(RULE_LABEL("Detection range"), 0, 24, 2, RULE_LABEL("NM"))},
            {G::ALERT_CATZOC_MANUAL_INPUT_VALUE, numberRule(RULE_LABEL("Position error"), 0, 500, 0, RULE_LABEL("m"))},
        });
    return rules;
}

const SettingRules& ecsRules()
{
    using E = EcsSettings;
    static const SettingRules rules(
        keysOf<E::E_EcsSettings>(), E::LENGTH, QStringLiteral(":/Varuvo/defaults_settings/ecs.json"),
        {
            {E::UNITS_DISTANCE, choiceRule(RULE_LABEL("Distance unit"), {0, 1})},
            {E::UNITS_SMALL_DISTANCE, choiceRule(RULE_LABEL("Small distance unit"), {0, 1})},
            {E::UNITS_HORIZONTAL_MEASUREMENTS, choiceRule(RULE_LABEL("Horizontal measure unit"), {0, 1, 2})},
            {E::UNITS_VERTICAL_MEASUREMENTS, choiceRule(RULE_LABEL("Vertical measure unit"), {0, 1})},
            {E::UNITS_HEIGHT, choiceRule(RULE_LABEL("Height unit"), {0, 1})},
            {E::UNITS_DEPTH, choiceRule(RULE_LABEL("Depth unit"), {0, 1})},
            {E::UNITS_VESSEL_SPEED, choiceRule(RULE_LABEL("Vessel speed unit"), {0, 1})},
            {E::UNITS_COURSE_SPEED, choiceRule(RULE_LABEL("Course speed unit"), {0, 1})},
            {E::UNITS_WIND_SPEED, choiceRule(RULE_LABEL("Wind speed unit"), {0, 1, 2})},
            {E::UNITS_DATE_FORMAT, choiceRule(RULE_LABEL("Date format"), {0, 1, 2})},
            {E::SYSTEM_DISPLAY_PALETTE, choiceRule(RULE_LABEL("Palette"), {0, 1, 2})},
            {E::SYSTEM_DISPLAY_BRIGHT_DAY, numberRule(RULE_LABEL("Brightness by day"), 0.2, 2.0, 1)},
            {E::SYSTEM_DISPLAY_BRIGHT_DUSK, numberRule(RULE_LABEL("Brightness at dusk"), 0.2, 2.0, 1)},
            {E::SYSTEM_DISPLAY_BRIGHT_NIGHT, numberRule(RULE_LABEL("Brightness by night"), 0.2, 2.0, 1)},
            // The page narrows the widths further to half the chart view.
            {E::OVERVIEW_WIDGET_WIDTH, numberRule(RULE_LABEL("Right widget width"), 150, 7680, 0, RULE_LABEL("px"))},
            // 0 leaves the layout its own width; the page sets 150 and more.
            {E::LEFT_WIDGET_WIDTH, numberRule(RULE_LABEL("Left widget width"), 0, 7680, 0, RULE_LABEL("px"))},
            {E::SYSTEM_LANGUAGE, textRule(RULE_LABEL("Language"), "[a-z]{2}-[A-Z]{2}")},
            {E::MOB_LAT, numberRule(RULE_LABEL("Man overboard latitude"), -90, 90, 6, "°")},
            {E::MOB_LON, numberRule(RULE_LABEL("Man overboard longitude"), -180, 180, 6, "°")},
            {E::INDICATION_LOCATION, choiceRule(RULE_LABEL("Permanent indication zone"), {0, 1})},
            {E::CHART_ORIENTATION, choiceRule(RULE_LABEL("Orientation"), {0, 1, 2, 3})},
            {E::MOTION_MODE, choiceRule(RULE_LABEL("Motion mode"), {0, 1})},
            {E::RESET_DISPLAY_EDGE_PERCENT, numberRule(RULE_LABEL("Reset edge"), 10, 75, 0, "%")},
            {E::RESET_DISPLAY_HDG_STAB_DEVIATION,
             numberRule(RULE_LABEL("Course stabilisation deviation"), 0, 45, 0, "°")},
            {E::ODOMETER_TRASHHOLD, numberRule(RULE_LABEL("Odometer threshold"), 0, 999, 2, RULE_LABEL("NM"))},
            {E::EXCEEDING_WATER_LEVEL, numberRule(RULE_LABEL("Water level correction"), 0, 999.9, 1, RULE_LABEL("m"))},
            {E::WATER_LEVEL_DURATION,
             numberRule(RULE_LABEL("Water level correction period"), 1, 120, 0, RULE_LABEL("min"))},
            {E::ROUTE_ALERT_TIME_DEVIATION_ERROR, numberRule(RULE_LABEL("Time to XTD"), 1, 60, 0, RULE_LABEL("min"))},
            {E::ROUTE_ALERT_TIME_TO_TURN, numberRule(RULE_LABEL("Time to turn"), 10, 1800, 0, RULE_LABEL("s"))},
        });
    return rules;
}

const SettingRules& chartRules()
{
    using C = ChartSettings;
    static const SettingRules rules(
        keysOf<C::E_ChartSettings>(), C::LENGTH, QStringLiteral(":/common/defaults_settings/chart.json"),
        {
            {C::SHALLOW_CONTOUR, numberRule(RULE_LABEL("Shallow contour"), 0, 999.9, 1, RULE_LABEL("m"))},
            {C::SAFETY_CONTOUR, numberRule(RULE_LABEL("Safety contour"), 0, 999.9, 1, RULE_LABEL("m"))},
            {C::DEEP_CONTOUR, numberRule(RULE_LABEL("Deep contour"), 0, 999.9, 1, RULE_LABEL("m"))},
            {C::SAFETY_DEPTH, numberRule(RULE_LABEL("Safety depth"), 0, 999.9, 1, RULE_LABEL("m"))},
            {C::COLOR_MODE, choiceRule(RULE_LABEL("Colours"), {0, 1})},
            {C::PORTRAYAL_STYLE, choiceRule(RULE_LABEL("Portrayal style"), {0, 1})},
            // Seconds in the file, minutes on the page.
            {C::OWNSHIP_VELOCITY_VECTOR_LENGTH,
             choiceRule(RULE_LABEL("Vector length"), {60, 180, 360, 720, 1080, 1440, 1800, 3600}, RULE_LABEL("s"))},
            {C::OWNSHIP_VELOCITY_VECTOR_TIME_MARK_STEP,
             choiceRule(RULE_LABEL("Vector time marks"), {0, 60, 180, 360, 720}, RULE_LABEL("s"))},
            {C::OWNSHIP_PAST_TRACK_LENGTH,
             choiceRule(RULE_LABEL("Past track length"), {600, 1800, 3600, 10800, 21600, 43200}, RULE_LABEL("s"))},
            {C::OWNSHIP_PAST_TRACK_TIME_LABELS_STEP,
             choiceRule(RULE_LABEL("Past track time labels"), {60, 360, 600, 1800, 3600}, RULE_LABEL("s"))},
            {C::AIS_FILTER_VISIBLE_RADIUS, numberRule(RULE_LABEL("AIS visibility range"), 0, 100, 1, RULE_LABEL("NM"))},
        });
    return rules;
}

const SettingRules& targetsRules()
{
    using T = TargetsSettings;
    static const SettingRules rules(
        keysOf<T::E_TargetsSettings>(), T::LENGTH, QStringLiteral(":/Varuvo/defaults_settings/targets.json"),
        {
            {T::AIS_CPA, numberRule(RULE_LABEL("CPA limit"), 0, 100, 1, RULE_LABEL("NM"))},
            // Seconds in the file; the page shows minutes with one decimal.
            {T::AIS_TCPA, numberRule(RULE_LABEL("TCPA limit"), 0, 10800, 1, RULE_LABEL("s"))},
            {T::AIS_AUTOACTIVATION_RADIUS, numberRule(RULE_LABEL("Activation range"), 0, 100, 1, RULE_LABEL("NM"))},
            {T::AIS_DANGER_RADIUS, numberRule(RULE_LABEL("Guard zone radius"), 0, 100, 1, RULE_LABEL("NM"))},
            {T::AIS_LOST_TARGET_RADIUS, numberRule(RULE_LABEL("Lost zone radius"), 0, 100, 1, RULE_LABEL("NM"))},
            {T::AIS_ATON_SART_ALERT_DISTANCE,
             numberRule(RULE_LABEL("Lost AtoN/SART distance"), 0, 100, 1, RULE_LABEL("NM"))},
            {T::AIS_MAX_CAPACITY_AIS, numberRule(RULE_LABEL("AIS targets"), 20, 10000, 0)},
            {T::AIS_MAX_CAPACITY_AIS_SYNTH, numberRule(RULE_LABEL("Synthetic targets"), 20, 10000, 0)},
            {T::AIS_MAX_CAPACITY_ASM, numberRule(RULE_LABEL("ASM"), 20, 10000, 0)},
        });
    return rules;
}

const SettingRules& echoRules()
{
    using S = EchoSettings;
    static const SettingRules rules(
        keysOf<S::E_EchoSettings>(), S::LENGTH, QStringLiteral(":/common/defaults_settings/echo.json"),
        {
            {S::ALARMS_DEPTH_CLEARENCE_APPROACH_DEPTH,
             numberRule(RULE_LABEL("Approach margin"), 0, 100, 1, RULE_LABEL("m"))},
            {S::ALARMS_DEPTH_CONTROL_DEPTH, numberRule(RULE_LABEL("Control depth"), 0, 200, 1, RULE_LABEL("m"))},
        });
    return rules;
}

}  // namespace korvel::ecs::settings

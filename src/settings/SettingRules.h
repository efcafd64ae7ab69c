#pragma once
// What each stored setting may hold: its type and the limits its page applies. The loader
// refuses a stored value outside them, and the pages take their limits from here, so that what
// a page accepts and what a file may bring in are one rule.
#include <map>
#include <vector>

#include <QMetaEnum>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>

namespace korvel::ecs::settings {

struct SettingRule
{
    enum class Kind { Any, Number, Flag, Choice, Text, List, Map };

    Kind kind = Kind::Any;
    // Number: the closed range, in the stored unit.
    double from = 0.0;
    double to = 0.0;
    // Decimals the page shows and takes. A stored value may carry more: one entered in feet is
    // stored in metres.
    int decimals = 0;
    std::vector<double> choices;  // Choice: the only values
    QString pattern;  // Text: what the whole value must match; empty for any text
    const char* label = nullptr;  // what the officer knows the setting by (translated on use)
    const char* unit = nullptr;  // of the stored value

    // Why a stored value is refused, in the officer's words; empty when it is sound.
    QString refusal(const QVariant& value) const;
    // For the pages: kind, from, to, decimals, choices, pattern (what applies to the kind).
    QVariantMap toQml() const;
    // The setting's name for the officer: its label, else the key.
    QString title(const QString& key) const;
    // A stored value as it reads in a message, with the unit.
    QString describe(const QVariant& value) const;
};

// The rules of one settings file. Keys without a row of their own take their built-in
// default's type, without limits.
class SettingRules
{
public:
    SettingRules(const QMetaEnum& keys, int length, const QString& defaultsResource, std::map<int, SettingRule> rules);

    // Null for a key outside the enumeration.
    const SettingRule* rule(int key) const;
    const SettingRule* rule(const QString& name) const;

private:
    std::vector<SettingRule> m_rules;
    QStringList m_names;
};

// The tables, by file.
const SettingRules& vesselRules();
const SettingRules& groundingCheckRules();
const SettingRules& ecsRules();
const SettingRules& chartRules();
const SettingRules& targetsRules();
const SettingRules& echoRules();

}  // namespace korvel::ecs::settings

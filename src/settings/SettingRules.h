#pragma once
// What each stored setting may hold: its type and the limits its page applies, down to the
// members of a stored map or list. The loader refuses a stored value outside them, and the pages
// take their limits from here, so that what a page accepts and what a file may bring in are one
// rule.
#include <map>
#include <vector>

#include <QList>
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
    // Choice: the only values. Number and Text: numbers taken besides, each standing for "none"
    // (0 for a width the layout chooses, -1 for no echo sounder yet).
    std::vector<double> choices;
    QStringList words;  // Text: the only texts, when there are any
    QString pattern;  // Text: what the whole value must match; empty for any text
    // null stands for "nothing written yet" and is taken as it is.
    bool nullable = false;
    // Map: the rows of its members by name; a member without one of its own takes `each`, when
    // its name matches `namePattern`; any other member is no value of ours and is dropped.
    // List: `each` is the row of every item.
    QStringList memberNames;
    std::vector<SettingRule> members;
    std::vector<SettingRule> each;  // none or one
    QString namePattern;
    // A map the built-in defaults lay down as an empty list.
    bool emptyListIsMap = false;
    // A member's value in force when its own is refused; invalid: the member is left out.
    QVariant fallback;
    const char* label = nullptr;  // what the officer knows the setting by (translated on use)
    const char* unit = nullptr;  // of the stored value

    // Why a stored value is refused, in the officer's words; empty when it is sound. Members
    // are not looked at: see `mended`.
    QString refusal(const QVariant& value) const;
    // What a member of a map or an item of a list answers to; null when none.
    const SettingRule* member(const QString& name) const;

    // A refused member: where it is (the key first), how it read and what is in force instead.
    struct Finding
    {
        QStringList path;
        QString title;
        QString stored;  // empty: the member was missing
        QString reason;
        QVariant used;  // invalid: left out
    };
    // `value` (which its own kind takes) with each member its row refuses put right: its fallback
    // in force, else left out; a member no row names is left out without a word, as a key that
    // is none is. Each refusal is appended to `found`.
    QVariant mended(const QVariant& value, const QStringList& path, const QString& title, QList<Finding>& found) const;
    // Whether the value or any of its members would be refused.
    bool sound(const QVariant& value) const;

    // For the pages: kind, from, to, decimals, choices, words, pattern and, for maps and lists,
    // "members" and "each" (what applies to the kind).
    QVariantMap toQml() const;
    // The setting's name for the officer: its label, else the key.
    QString title(const QString& key) const;
    // A stored value as it reads in a message, with the unit.
    QString describe(const QVariant& value) const;
};

// What losing a stored value means to the officer: its file could not be read, the key is gone
// from a file that stood, or its value was refused.
enum class Loss {
    Page,  // told until set, or confirmed on the settings page that shows it
    Told,  // set elsewhere: told until set, or until the officer answers that he has seen it
    Recovered,  // its owner takes it up again from what is left, and tells what it cannot
    Harmless,  // window state, what nothing reads, what the console sets again or shows by itself
};

// The rules of one settings file: a row per key, and the members of the built-in defaults that
// are no key (read by nothing, dropped at the first save).
class SettingRules
{
public:
    // `notOnPage`: the keys no settings page shows (state the console keeps, values set
    // elsewhere), each with what its loss means; the rest are told until set on their page.
    SettingRules(const QMetaEnum& keys, int length, const QString& defaultsResource, std::map<int, SettingRule> rules,
                 QStringList notRead = {}, const std::map<QString, Loss>& notOnPage = {});

    // Null for a key outside the enumeration.
    const SettingRule* rule(int key) const;
    const SettingRule* rule(const QString& name) const;
    // The key has a row of its own, not one made from its default's type.
    bool hasOwnRow(int key) const;
    const QStringList& notRead() const { return m_notRead; }
    // A page shows the key for the officer to set or confirm: a file replaced by its defaults tells
    // it until then.
    bool shownOnPage(int key) const;
    const QStringList& unshown() const { return m_unshown; }
    // What losing the key's value means; Harmless for no key.
    Loss loss(int key) const;
    Loss loss(const QString& name) const { return loss(static_cast<int>(m_names.indexOf(name))); }
    const QStringList& names() const { return m_names; }

private:
    std::vector<SettingRule> m_rules;
    std::vector<bool> m_own;
    QStringList m_names;
    QStringList m_notRead;
    QStringList m_unshown;
    std::vector<Loss> m_losses;
};

// The member of every settings file that remembers the refused values still in force, until the
// officer sets them (SettingsStore), and its row.
inline constexpr const char* kRefusedMember = "REFUSED_UNTIL_SET";
// The member that names the keys the file held a value for when written: one missing from the
// file that is not among them was never held (a key added since, or one with nothing written
// yet), and its default is no loss to the officer.
inline constexpr const char* kKeysMember = "KEYS_WRITTEN";
const SettingRule& refusedRecordRule();

// The numbers of a sensor's configuration that its editor takes (by the name the editor and the
// sensors' model give them): one table for the page's ranges and the model's checks.
const SettingRule* sensorParameterRule(const QString& name);
const QStringList& sensorParameterNames();

// The tables, by file.
const SettingRules& vesselRules();
const SettingRules& groundingCheckRules();
const SettingRules& ecsRules();
const SettingRules& chartRules();
const SettingRules& targetsRules();
const SettingRules& echoRules();
const SettingRules& sensorRules();
const SettingRules& commonDataRules();

}  // namespace korvel::ecs::settings

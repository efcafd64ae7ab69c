/*
 * Says what stored settings may hold and applies it. Rules are built by small helpers; refusal()
 * gives the reason against a value, mended() a copy with bad members replaced or left out, and
 * toQml() the limits as a map. Rules nest, so maps and lists are walked by recursion. For each
 * settings file one function builds a SettingRules table on its first call; the constructor lines
 * up names, rules and losses by enum value and derives a rule from the built-in defaults for a key
 * without a row.
 */
#include "settings/SettingRules.h"

#include <cmath>

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QVariantList>

#include "core/utils/FileReader.h"
#include "settings/ChartSettings.h"
#include "settings/CommonData.h"
#include "settings/EchoSettings.h"
#include "settings/EcsSettings.h"
#include "settings/GroundingCheckSettings.h"
#include "settings/SensorSettings.h"
#include "settings/TargetsSettings.h"
#include "settings/VesselSettings.h"

namespace korvel::ecs::settings {

namespace {

// translate() finds a text only under the context it was marked with, so this string and the one
// spelled out in RULE_LABEL must stay the same; if they differ, the source text is shown
// untranslated.
constexpr const char* kRulesContext = "korvel::ecs::settings::SettingRules";

// Translates at each call and not when the tables are built. The tables are statics made once and
// keep the source texts, so a label or reason asked for after a change of translator comes in the
// new language. Without a matching translation Qt hands back the source text.
QString ruleText(const char* text)
{
    return QCoreApplication::translate(kRulesContext, text);
}

// Expands to the text itself, so it can stand in static tables and initialisers; the translation
// is left to ruleText(). The argument has to be a string literal, not a variable, for the text to
// be marked.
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

// Up to ten significant digits, with no trailing zeros: 0.125 stays 0.125, 4294967295 is still
// written out in full, and 1e13 turns into 1e+13. Ten digits also keep the rounding noise of a
// double out of the text, so 0.1 + 0.2 reads 0.3.
QString shortNumber(double value)
{
    return QString::number(value, 'g', 10);
}

// Compares exactly, without a tolerance. That works for the choices in these tables, which are
// whole numbers or binary fractions such as 0.125 and 0.75; a choice such as 0.1 would match only
// a value rounded in the same way. A value that is no number matches nothing, so callers can ask
// before they check the type.
bool oneOf(const std::vector<double>& choices, const QVariant& value)
{
    if (!isNumeric(value))
        return false;
    const double number = value.toDouble();
    for (const double choice : choices)
        if (number == choice)
            return true;
    return false;
}

// anchoredPattern() ties the pattern to both ends of the text, so the rows are written without ^
// and $. The MMSI form ([1-9][0-9]{8})? thus takes an empty text or exactly nine digits;
// unanchored, its optional group would match an empty stretch of any text and refuse nothing.
bool matchesWhole(const QString& pattern, const QString& text)
{
    const QRegularExpression whole(QRegularExpression::anchoredPattern(pattern));
    return whole.match(text).hasMatch();
}

// Both limits belong to the range. The decimals travel to the page through toQml(); refusal() does
// not look at them, so a finer value within the limits is accepted. The unit is a source text for
// ruleText() and may stay null.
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

// A number of the range, or one of `marks` that stand for "none".
SettingRule numberOrRule(const char* label, double from, double to, int decimals, std::vector<double> marks,
                         const char* unit = nullptr)
{
    SettingRule rule = numberRule(label, from, to, decimals, unit);
    // refusal() looks at the marks only once the number is out of range, so they are meant for
    // numbers beyond it: the left widget's width takes 150 to 7680 or the mark 0, while 100 is
    // refused.
    rule.choices = std::move(marks);
    return rule;
}

// The unit is kept for describe(), which puts it after the refused value; the list of offered
// choices in the reason is written without it.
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

// The pattern is decoded as UTF-8 because some forms list Cyrillic letters, which a Latin-1
// conversion would turn into other characters.
SettingRule textRule(const char* label, const char* pattern)
{
    SettingRule rule;
    rule.kind = SettingRule::Kind::Text;
    rule.label = label;
    rule.pattern = QString::fromUtf8(pattern);
    return rule;
}

// Shares Kind::Text with textRule(): refusal() tests the words first and the pattern second, and
// passes over whichever is empty. The comparison is exact, so "utf-8" is refused where "UTF-8" is
// listed.
SettingRule wordsRule(const char* label, QStringList words)
{
    SettingRule rule;
    rule.kind = SettingRule::Kind::Text;
    rule.label = label;
    rule.words = std::move(words);
    return rule;
}

// Takes the rule by value and returns the changed copy, so it can wrap another helper inside an
// initialiser list. Null then passes refusal() before the kind is looked at.
SettingRule nullableRule(SettingRule rule)
{
    rule.nullable = true;
    return rule;
}

// In mended() the fallback serves a member of a map or list: it replaces a refused value, and it
// also makes a named member one that is put back when it is missing. It has to pass its own rule,
// for mended() tests it with refusal() and does without it otherwise.
SettingRule withFallback(SettingRule rule, const QVariant& fallback)
{
    rule.fallback = fallback;
    return rule;
}

// A map whose members are named here.
SettingRule mapRule(const char* label, std::vector<std::pair<const char*, SettingRule>> members)
{
    SettingRule rule;
    rule.kind = SettingRule::Kind::Map;
    rule.label = label;
    // Names and rules are appended in step, so memberNames[i] belongs to members[i]; member() and
    // toQml() use a place in the one to index the other. The rules can be moved out because the
    // vector is this function's own copy.
    for (auto& [name, member] : members) {
        rule.memberNames << QString::fromLatin1(name);
        rule.members.push_back(std::move(member));
    }
    return rule;
}

// A map of members of free names (matching `namePattern`), each as `each` says.
SettingRule mapOfRule(const char* label, const char* namePattern, SettingRule each)
{
    SettingRule rule;
    rule.kind = SettingRule::Kind::Map;
    rule.label = label;
    rule.namePattern = QString::fromUtf8(namePattern);
    // The common rule sits in a container because a rule cannot hold another rule by value. It has
    // one element here, and member() reads the front.
    rule.each.push_back(std::move(each));
    return rule;
}

// The elements have no names of their own: mended() calls them by index, "0", "1" and so on, and
// member() gives this one rule for each of them.
SettingRule listRule(const char* label, SettingRule each)
{
    SettingRule rule;
    rule.kind = SettingRule::Kind::List;
    rule.label = label;
    rule.each.push_back(std::move(each));
    return rule;
}

// A key without a row: the type of its built-in default, any value of it.
SettingRule ruleOfDefault(const QJsonValue& value)
{
    SettingRule rule;
    // A key missing from the defaults gives an undefined value, which lands with JSON null in the
    // default branch, where refusal() accepts whatever comes. No label is set, so title() shows
    // the key's own name.
    switch (value.type()) {
    case QJsonValue::Bool: rule.kind = SettingRule::Kind::Flag; break;
    case QJsonValue::Double:
        rule.kind = SettingRule::Kind::Number;
        // Infinite limits let every finite number through; refusal() still turns away infinity and
        // NaN, which it tests before the range.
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

// Returns the reason as translated text, or an empty string for a value that is accepted. Only the
// value's own type, range or form is judged: a map or list passes whatever its members hold, and
// those are left to mended(), which asks this method again for each member that has a rule.
QString SettingRule::refusal(const QVariant& value) const
{
    if (kind == Kind::Any)
        return {};
    if (value.isNull() || !value.isValid())
        return nullable ? QString() : ruleText(RULE_LABEL("it is empty"));
    switch (kind) {
    case Kind::Number: {
        if (!isNumeric(value))
            return ruleText(RULE_LABEL("it is no number"));
        const double number = value.toDouble();
        // Must come before the range test: each comparison with NaN is false, so NaN would count
        // as neither below nor above the limits and be accepted.
        if (!std::isfinite(number))
            return ruleText(RULE_LABEL("it is no finite number"));
        if ((number < from || number > to) && !oneOf(choices, value)) {
            if (choices.empty())
                return ruleText(RULE_LABEL("it is outside %1 to %2")).arg(describe(from), describe(to));
            QStringList marks;
            for (const double mark : choices)
                marks << describe(mark);
            // All three markers are filled in one call, so marker-like text inside a replacement
            // is not replaced again. A left widget width of 100 gives "it is outside 150 px to
            // 7680 px and not 0 px".
            return ruleText(RULE_LABEL("it is outside %1 to %2 and not %3"))
                .arg(describe(from), describe(to), marks.join(QStringLiteral(", ")));
        }
        return {};
    }
    case Kind::Flag:
        // The standard display stores some switches as 0 and 1.
        if (value.userType() == QMetaType::Bool ||
            (isNumeric(value) && (value.toDouble() == 0.0 || value.toDouble() == 1.0)))
            return {};
        return ruleText(RULE_LABEL("it is neither on nor off"));
    case Kind::Choice: {
        if (oneOf(choices, value))
            return {};
        // The choices are listed bare: a radar range of 5 gives "it is none of 0.125, 0.25, 0.5,
        // 0.75, 1.5, 3, 6, 12, 24".
        QStringList offered;
        for (const double choice : choices)
            offered << shortNumber(choice);
        return ruleText(RULE_LABEL("it is none of %1")).arg(offered.join(QStringLiteral(", ")));
    }
    case Kind::Text: {
        // A number can be allowed beside the text: the current echo sounder takes -1 as well as an
        // identifier. This is asked first, since the type test below refuses numbers.
        if (oneOf(choices, value))
            return {};
        if (value.userType() != QMetaType::QString)
            return ruleText(RULE_LABEL("it is no text"));
        const QString text = value.toString();
        if (!words.isEmpty() && !words.contains(text))
            return ruleText(RULE_LABEL("it is none of %1")).arg(words.join(QStringLiteral(", ")));
        if (!pattern.isEmpty() && !matchesWhole(pattern, text))
            return ruleText(RULE_LABEL("it is not of the form the page takes"));
        return {};
    }
    case Kind::List:
        return value.userType() == QMetaType::QVariantList ? QString() : ruleText(RULE_LABEL("it is no list"));
    case Kind::Map:
        if (value.userType() == QMetaType::QVariantMap)
            return {};
        // An empty list counts as an empty map only where the rule says so, as for the logbook
        // columns and the chart scenes; a list with elements is refused even there. The value is
        // not converted: mended() hands the empty list back unchanged.
        if (emptyListIsMap && value.userType() == QMetaType::QVariantList && value.toList().isEmpty())
            return {};
        return ruleText(RULE_LABEL("it is no set of values"));
    case Kind::Any: break;
    }
    return {};
}

// Finds the rule for one member, or null when there is none, which makes mended() drop that
// member. It looks one level down; deeper levels are reached by asking the returned rule. The
// pointer leads into this rule, so it holds only as long as the rule lives and its vectors stay as
// they are.
const SettingRule* SettingRule::member(const QString& name) const
{
    // The name is an index here and is not looked at: the elements share one rule, or have none
    // when the container is empty.
    if (kind == Kind::List)
        return each.empty() ? nullptr : &each.front();
    if (kind != Kind::Map)
        return nullptr;
    // Named members are looked up first, so a free-name pattern that happens to fit as well cannot
    // take their place.
    const int at = memberNames.indexOf(name);
    if (at >= 0)
        return &members[static_cast<size_t>(at)];
    if (!each.empty() && (namePattern.isEmpty() || matchesWhole(namePattern, name)))
        return &each.front();
    return nullptr;
}

// Builds a cleaned copy and appends one Finding for each member that is refused or put in as
// missing. The value itself is taken as accepted: refusal() has to be asked first, as the lambda
// does for nested values. Maps and lists go through the lambda, which calls mended() on the
// member's rule, so path and heading grow by one step per level. Earlier entries in the list of
// findings are left alone.
QVariant SettingRule::mended(const QVariant& value, const QStringList& path, const QString& heading,
                             QList<Finding>& found) const
{
    // One member: its own rows, or its fallback when they refuse it; invalid to leave it out.
    const auto one = [&](const QString& name, const QVariant& item) -> QVariant {
        // A member without a rule is dropped, and no Finding tells of it; sound() notices it by
        // comparing the copy with the original.
        const SettingRule* row = member(name);
        if (!row)
            return {};
        const QStringList at = path + QStringList{name};
        // A member of a free name (an echo sounder's identifier) is told by it.
        const QString title = heading + QStringLiteral(", ") + (memberNames.contains(name) ? row->title(name) : name);
        // A refused member is not walked any further: it gives one finding and is replaced or left
        // out as a whole, whatever it holds inside.
        if (const QString why = row->refusal(item); !why.isEmpty()) {
            // The fallback goes through refusal() too, so a row whose fallback breaks its own
            // limits ends with the member left out and not with a bad value in use.
            const QVariant used =
                row->fallback.isValid() && row->refusal(row->fallback).isEmpty() ? row->fallback : QVariant();
            // The last field is invalid when the member is left out, which tells the two outcomes
            // apart. The texts are worked out now, so the finding keeps the language in force at
            // this moment.
            found.append({at, title, row->describe(item), why, used});
            return used;
        }
        // An accepted member can still hold bad ones further in. For a plain number or text this
        // returns the item unchanged.
        return row->mended(item, at, title, found);
    };
    if (kind == Kind::Map && value.userType() == QMetaType::QVariantMap) {
        const QVariantMap in = value.toMap();
        QVariantMap out;
        // Collected into a new map, so nothing is erased while iterating. An invalid QVariant
        // means leave out; a JSON null is a valid QVariant that is null, so one that the rule
        // allows is kept.
        for (auto it = in.cbegin(); it != in.cend(); ++it)
            if (const QVariant kept = one(it.key(), it.value()); kept.isValid())
                out.insert(it.key(), kept);
        // A named member with a value in force of its own is one the readers expect: gone, its
        // fallback stands in and is told, as a missing key's default is. One without may be left out.
        for (const QString& name : memberNames) {
            const SettingRule* row = member(name);
            // A member that was present but refused is still in the input map, so it is not told a
            // second time here. An echo sounder stored as {"ze": 4} comes out with ze at 4 and the
            // other seven members at their fallbacks, each with a finding.
            if (in.contains(name) || !row || !row->fallback.isValid() || !row->refusal(row->fallback).isEmpty())
                continue;
            found.append({path + QStringList{name}, heading + QStringLiteral(", ") + row->title(name), QString(),
                          ruleText(RULE_LABEL("it is missing from the file")), row->fallback});
            out.insert(name, row->fallback);
        }
        return out;
    }
    if (kind == Kind::List && value.userType() == QMetaType::QVariantList) {
        const QVariantList in = value.toList();
        QVariantList out;
        // The index in the path is the place in the list as it was read. When an element is left
        // out, later ones move up in the result: of three elements with the second dropped, the
        // finding says "1" and the third ends at index 1.
        for (int i = 0; i < in.size(); ++i)
            if (const QVariant kept = one(QString::number(i), in[i]); kept.isValid())
                out << kept;
        return out;
    }
    // Plain values, nulls and an empty list accepted as a map end here.
    return value;
}

// True when the value can stand exactly as it is: accepted at the top, nothing mended inside and
// nothing dropped. mended() does the whole walk; its findings are only tested for being there, so
// path and heading can stay empty.
bool SettingRule::sound(const QVariant& value) const
{
    if (!refusal(value).isEmpty())
        return false;
    QList<Finding> found;
    const QVariant kept = mended(value, {}, {}, found);
    // A member no row names is left out: not sound either.
    return found.isEmpty() && kept == value;
}

// Gives the limits as plain maps and lists that QML can read, nested rules included. Only the
// entries that matter to the kind are put in; label, unit, fallback and the nullable flag are not
// among them.
QVariantMap SettingRule::toQml() const
{
    // Indexed by the numeric value of Kind, so the words must follow the order in which Kind lists
    // its values; a kind added there without a word here would shift the names or read past the
    // end.
    static const char* const kKinds[] = {"any", "number", "flag", "choice", "text", "list", "map"};
    QVariantMap out{{QStringLiteral("kind"), QString::fromLatin1(kKinds[static_cast<int>(kind)])}};
    QVariantList numbers;
    for (const double choice : choices)
        numbers << choice;
    if (kind == Kind::Number) {
        out.insert(QStringLiteral("from"), from);
        out.insert(QStringLiteral("to"), to);
        out.insert(QStringLiteral("decimals"), decimals);
        // The marks allowed besides the range, such as 0 for the fixed chart scale; an empty list
        // for an ordinary number.
        out.insert(QStringLiteral("choices"), numbers);
    } else if (kind == Kind::Choice) {
        out.insert(QStringLiteral("choices"), numbers);
    } else if (kind == Kind::Text) {
        out.insert(QStringLiteral("pattern"), pattern);
        out.insert(QStringLiteral("words"), words);
        out.insert(QStringLiteral("choices"), numbers);
    } else if (kind == Kind::Map || kind == Kind::List) {
        QVariantMap named;
        // Relies on mapRule() having filled names and rules in step. A map of free names has no
        // named members, so it gives an empty "members" and its common rule under "each".
        for (int i = 0; i < memberNames.size(); ++i)
            named.insert(memberNames[i], members[static_cast<size_t>(i)].toQml());
        out.insert(QStringLiteral("members"), named);
        if (!each.empty())
            out.insert(QStringLiteral("each"), each.front().toQml());
    }
    return out;
}

// Falls back to the given name, untranslated, so rules from ruleOfDefault() and rows without a
// label still have something to show.
QString SettingRule::title(const QString& key) const
{
    return label ? ruleText(label) : key;
}

// Writes a value for a message or a record. The tests run from the special to the general: null
// first, then bool, then numbers with this rule's unit, and a text is put in quotes so that "5"
// can be told from 5.
QString SettingRule::describe(const QVariant& value) const
{
    if (value.isNull() || !value.isValid())
        return QStringLiteral("null");
    if (value.userType() == QMetaType::Bool)
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    // Numbers return here and do not reach the cut at the end. A detection range of 30 reads "30
    // NM", and the same number under a rule without a unit reads "30".
    if (isNumeric(value)) {
        const QString number = shortNumber(value.toDouble());
        return unit ? number + QLatin1Char(' ') + ruleText(unit) : number;
    }
    QString text;
    if (value.userType() == QMetaType::QString) {
        // A control character is written out, so that the record's own row takes the text back.
        QString shown;
        for (const QChar c : value.toString()) {
            if (c.category() != QChar::Other_Control)
                shown += c;
            else if (c == QLatin1Char('\n'))
                shown += QStringLiteral("\\n");
            else if (c == QLatin1Char('\t'))
                shown += QStringLiteral("\\t");
            else
                shown += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
        }
        text = QLatin1Char('"') + shown + QLatin1Char('"');
    } else {
        // The compact form keeps maps and lists on one line. What JSON holds as neither is written
        // through toString().
        const QJsonValue json = QJsonValue::fromVariant(value);
        text = json.isArray()    ? QString::fromUtf8(QJsonDocument(json.toArray()).toJson(QJsonDocument::Compact))
               : json.isObject() ? QString::fromUtf8(QJsonDocument(json.toObject()).toJson(QJsonDocument::Compact))
                                 : value.toString();
    }
    // A message line, not the file: a long value is cut.
    constexpr int kLongest = 40;
    // The cut is made after quoting, so a text of 50 letters shows the opening quote, 39 letters
    // and the ellipsis, with no closing quote. That makes 41 characters at most, within the 64
    // that the record's "stored" member takes.
    return text.size() > kLongest ? text.left(kLongest) + QStringLiteral("…") : text;
}

// Lays the tables out by enum value: the same place in m_names, m_rules, m_own and m_losses
// belongs to the same setting. The enum therefore has to run from 0 to length - 1 without gaps,
// with length itself being no key.
SettingRules::SettingRules(const QMetaEnum& keys, int length, const QString& defaultsResource,
                           std::map<int, SettingRule> rules, QStringList notRead,
                           const std::map<QString, Loss>& notOnPage)
    : m_notRead(std::move(notRead))
{
    // The defaults are read only for the types of keys without a row. If the resource cannot be
    // read or is not JSON, the object is empty and those keys get Kind::Any; keys with a row are
    // not affected.
    const FileRead file = readFile(defaultsResource, filekinds::builtIn);
    const QJsonObject defaults = file.ok() ? QJsonDocument::fromJson(file.data).object() : QJsonObject();
    m_rules.reserve(static_cast<size_t>(length));
    for (int key = 0; key < length; ++key) {
        // Must be first in the loop: the lookups below take m_names.last() as this key's name.
        m_names << QLatin1String(keys.valueToKey(key));
        const auto own = rules.find(key);
        m_own.push_back(own != rules.end());
        m_rules.push_back(own != rules.end() ? own->second : ruleOfDefault(defaults.value(m_names.last())));
        // Looked up by name, so the spelling in the table must be that of the enumerator. A name
        // that is not listed counts as shown on a page and gets Loss::Page.
        const auto off = notOnPage.find(m_names.last());
        m_losses.push_back(off != notOnPage.end() ? off->second : Loss::Page);
    }
    // Kept by name and apart from the kind of loss: a key listed as Told is off the page just as
    // one listed as Harmless.
    for (const auto& [name, loss] : notOnPage)
        m_unshown << name;
}

// An index outside the table answers Harmless, so a key that was not checked before cannot read
// past the end.
Loss SettingRules::loss(int key) const
{
    return key >= 0 && static_cast<size_t>(key) < m_losses.size() ? m_losses[static_cast<size_t>(key)] : Loss::Harmless;
}

// indexOf() gives -1 for an unknown name, which the overload below turns into null.
const SettingRule* SettingRules::rule(const QString& name) const
{
    return rule(m_names.indexOf(name));
}

// Null for a key outside the table. The pointer leads into m_rules, which the constructor fills,
// and lasts as long as this object; the tables returned by the functions further down are statics
// and stay until the program ends.
const SettingRule* SettingRules::rule(int key) const
{
    return key >= 0 && static_cast<size_t>(key) < m_rules.size() ? &m_rules[static_cast<size_t>(key)] : nullptr;
}

// False both for a key named as off the page and for one outside the table.
bool SettingRules::shownOnPage(int key) const
{
    return key >= 0 && key < m_names.size() && !m_unshown.contains(m_names[key]);
}

// Tells a row written out in a table from one that ruleOfDefault() derived, since rule() returns
// both alike.
bool SettingRules::hasOwnRow(int key) const
{
    return key >= 0 && static_cast<size_t>(key) < m_own.size() && m_own[static_cast<size_t>(key)];
}

// The form of the record of refused values: a list of entries, each with the path of the value,
// what was stored, the reason and further notes. No fallback is set in it, so mended() leaves a
// refused member out and does not add a missing one. It is built once, on the first call.
const SettingRule& refusedRecordRule()
{
    // What the loader wrote; a hand edit may bring anything, and whatever is refused here is
    // forgotten rather than shown.
    static const SettingRule rule = [] {
        // Steps in the manner of the paths that mended() builds, a name or a list index each. A
        // step has 1 to 64 characters, so an empty one is refused.
        SettingRule path = listRule(nullptr, textRule(nullptr, "[^\\p{Cc}]{1,64}"));
        // The members "stored" and "copy" may be empty, "reason" may not. An entry loses a member
        // that breaks its form but stays in the list, because the entry as a map is still
        // accepted.
        SettingRule entry = mapRule(nullptr, {
                                                 {"path", path},
                                                 {"stored", textRule(nullptr, "[^\\p{Cc}]{0,64}")},
                                                 {"reason", textRule(nullptr, "[^\\p{Cc}]{1,200}")},
                                                 {"used", SettingRule()},
                                                 {"copy", textRule(nullptr, "[^/\\p{Cc}]{0,100}")},
                                                 {"unread", flagRule(nullptr)},
                                             });
        return listRule(nullptr, entry);
    }();
    return rule;
}

namespace {

// Keyed by the parameter's name, since these rows stand outside the SettingRules tables and have
// no enum. The functions below hand out pointers into this map, which works because it is a static
// that is not changed after it is built.
const std::map<QString, SettingRule>& sensorParameterRows()
{
    // The two largest limits are written with .0 because the rule holds doubles. 4294967295 is the
    // largest unsigned and 2147483647 the largest signed 32-bit number, and a double holds both
    // exactly.
    static const std::map<QString, SettingRule> rows = [] {
        // One rule copied into five rows, so the port range is changed in one place. 65535 is the
        // highest port number that 16 bits hold.
        const SettingRule port = numberRule(RULE_LABEL("Port"), 0, 65535, 0);
        // Seconds and metres as the editor shows them; the host keeps the time-out in milliseconds.
        return std::map<QString, SettingRule>{
            {QStringLiteral("Priority"), numberRule(RULE_LABEL("Priority"), 0, 9999, 0)},
            {QStringLiteral("Timeout"), numberRule(RULE_LABEL("Timeout"), 0, 3600, 0, RULE_LABEL("s"))},
            {QStringLiteral("PosX"), numberRule(RULE_LABEL("Position X"), -500, 500, 1, RULE_LABEL("m"))},
            {QStringLiteral("PosY"), numberRule(RULE_LABEL("Position Y"), -500, 500, 1, RULE_LABEL("m"))},
            {QStringLiteral("Port"), port},
            {QStringLiteral("TcpPort"), port},
            {QStringLiteral("TcpSrvPort"), port},
            {QStringLiteral("UdpSenderPort"), port},
            {QStringLiteral("UdpReceiverPort"), port},
            {QStringLiteral("Device"), numberRule(RULE_LABEL("Device"), 0, 255, 0)},
            {QStringLiteral("Chanel"), numberRule(RULE_LABEL("Channel"), 0, 255, 0)},
            {QStringLiteral("BaudRate"), numberRule(RULE_LABEL("Baud rate"), 0, 4294967295.0, 0)},
            {QStringLiteral("Bits"), numberRule(RULE_LABEL("Data bits"), 5, 8, 0)},
            {QStringLiteral("Parity"), numberRule(RULE_LABEL("Parity"), 0, 2, 0)},
            {QStringLiteral("StopBits"), numberRule(RULE_LABEL("Stop bits"), 0, 2, 0)},
            {QStringLiteral("Mode"), numberRule(RULE_LABEL("Interface mode"), 0, 2147483647.0, 0)},
        };
    }();
    return rows;
}

}  // namespace

// Null for an unknown name, so the caller has to test the result. Names are matched exactly,
// "Chanel" included. The pointer lasts as long as the program.
const SettingRule* sensorParameterRule(const QString& name)
{
    const auto& rows = sensorParameterRows();
    const auto it = rows.find(name);
    return it == rows.end() ? nullptr : &it->second;
}

// The names come in the map's sorted order and not in that of the rows: BaudRate is first and
// UdpSenderPort last. They are gathered from the same map that sensorParameterRule() asks, so a
// new row shows up in both.
const QStringList& sensorParameterNames()
{
    static const QStringList names = [] {
        QStringList all;
        for (const auto& [name, row] : sensorParameterRows())
            all << name;
        return all;
    }();
    return names;
}

// Lengths and heights in metres, distances along the water in nautical miles, as the files hold
// them; the limits are those of the pages that set the values.
const SettingRules& vesselRules()
{
    using V = VesselSettings;
    // The first call builds the table, which also reads the defaults resource; later calls return
    // the same object. Rows are found by their enum value, so their order is free. Each row is
    // judged alone: a current draught of 12 passes beside a maximum draught of 10, as no row
    // compares one setting with another.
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
        },
        {"VESSEL_MIN_HEIGHT_ABOVE_WATER", "BARGE_MIN_HEIGHT_ABOVE_WATER", "RADAR_ANTENNA_POSITION"},
        // Set by the route and anchor watch pages, the sensors and the vessel's own state: the
        // routes' and the watch's figures are the officer's; the status strip says itself that
        // the dimensions are not set up.
        {{"TURN_RADIUS", Loss::Told},
         {"ECONOMIC_SPEED", Loss::Told},
         {"DEVIATION_STBD", Loss::Told},
         {"DEVIATION_PORT", Loss::Told},
         {"MAX_DRIFT_ANGLE", Loss::Told},
         {"BARGE_POSITION", Loss::Told},
         {"BARGE_HEIGHT_MAX", Loss::Told},
         {"BARGE_DRAUGHT_CURRENT", Loss::Told},
         {"BARGE_DRAUGHT_MAX", Loss::Told},
         {"BARGE_CLEARENCE", Loss::Told},
         {"BARGE_DRAUGHT_DESIGNED_WATERLINE", Loss::Told},
         {"ANCHOR_X", Loss::Told},
         {"ANCHOR_Y", Loss::Told},
         {"ANCHOR_WATCH_RADIUS", Loss::Told},
         {"ANCHOR_WATCH_LAT", Loss::Told},
         {"ANCHOR_WATCH_LON", Loss::Told},
         {"ANCHOR_WATCH_ENABLED", Loss::Told},
         {"VESSEL_IS_INITIALIZED", Loss::Harmless},
         {"MANUAL_RMS", Loss::Told},
         {"RMS_FROM_SENSOR", Loss::Told}});
    return rules;
}

const SettingRules& groundingCheckRules()
{
    using G = GroundingCheckSettings;
    // Rows with a form of their own are written out; the hazard switches are added by the loop
    // below, so this map cannot be const. A detection range of 0 is within its limits, while a
    // detection time of 0 is not, for that one starts at 0.1 min.
    std::map<int, SettingRule> rows{
        {G::ALERT_PRIORITY, choiceRule(RULE_LABEL("Grounding alert priority"), {0, 1})},
        {G::DRAW_SECTOR, flagRule(RULE_LABEL("Draw the check sector"))},
        {G::DRAW_CHECK_ZONE, flagRule(RULE_LABEL("Draw the check zone"))},
        {G::DRAW_ALERT_BEAMS, flagRule(RULE_LABEL("Draw the alert limits"))},
        {G::GUARD_ZONE_ANGLE, numberRule(RULE_LABEL("Sector angle"), 0, 70, 0, "°")},
        {G::DISTANCE_TYPE, choiceRule(RULE_LABEL("Zone length"), {0, 1})},
        {G::DISTANCE_TIME_VALUE, numberRule(RULE_LABEL("Detection time"), 0.1, 60, 1, RULE_LABEL("min"))},
        {G::DISTANCE_LENGTH_VALUE, numberRule(RULE_LABEL("Detection range"), 0, 24, 2, RULE_LABEL("NM"))},
        {G::ALERT_USE_CATZOC, flagRule(RULE_LABEL("Use CATZOC"))},
        {G::ALERT_USE_CATZOC_MANUAL_INPUT, flagRule(RULE_LABEL("Position error entered by hand"))},
        {G::ALERT_CATZOC_MANUAL_INPUT_VALUE, numberRule(RULE_LABEL("Position error"), 0, 500, 0, RULE_LABEL("m"))},
        // No settings: they bracket the hazard switches and always hold 0.
        {G::FILTER_BEGIN, choiceRule(RULE_LABEL("Start of the hazard list"), {0})},
        {G::FILTER_END, choiceRule(RULE_LABEL("End of the hazard list"), {0})},
    };
    // The hazard classes the check watches, each a switch of the area filter page.
    static const char* const kHazards[] = {
        RULE_LABEL("Navigational hazards"),
        RULE_LABEL("Areas with special conditions"),
        RULE_LABEL("Anchorage area"),
        RULE_LABEL("Caution area"),
        RULE_LABEL("Military practice area"),
        RULE_LABEL("Marine farm/culture"),
        RULE_LABEL("Seaplane landing area"),
        RULE_LABEL("Inshore traffic zone"),
        RULE_LABEL("Offshore production area"),
        RULE_LABEL("Restricted area"),
        RULE_LABEL("Area to be avoided"),
        RULE_LABEL("Particularly sensitive sea area"),
        RULE_LABEL("Submarine transit lane"),
        RULE_LABEL("Traffic separation zone"),
        RULE_LABEL("Safety contour"),
        RULE_LABEL("User-defined areas with special conditions"),
        RULE_LABEL("Information areas"),
        RULE_LABEL("Protected areas"),
        RULE_LABEL("Ship routing systems and ferry routes"),
        RULE_LABEL("Miscellaneous"),
    };
    // FILTER_BEGIN is 11 and FILTER_END 32, so there must be 32 - 11 - 1 = 20 labels. A hazard
    // added to the enum without a label, or a label without a hazard, stops the build. The order
    // is not checked: it has to follow the enum by hand, or switches get each other's names.
    static_assert(std::size(kHazards) == G::FILTER_END - G::FILTER_BEGIN - 1);
    // The first hazard, key 12, takes label 0 and the last, key 31, takes label 19. Both brackets
    // stay outside the loop because they have rows of their own.
    for (int key = G::FILTER_BEGIN + 1; key < G::FILTER_END; ++key)
        rows.emplace(key, flagRule(kHazards[key - G::FILTER_BEGIN - 1]));
    // The first call moves the rows into the table, so they must not be read after this statement.
    // Later calls pass over the initialiser and return the finished table.
    static const SettingRules rules(keysOf<G::E_GroundingCheckSettings>(), G::LENGTH,
                                    QStringLiteral(":/Varuvo/defaults_settings/groundingCheck.json"), std::move(rows),
                                    {"HEIGHT_CLEARANCE"},
                                    // Brackets of the hazard switches, always 0: no setting.
                                    {{"FILTER_BEGIN", Loss::Harmless}, {"FILTER_END", Loss::Harmless}});
    return rules;
}

const SettingRules& ecsRules()
{
    using E = EcsSettings;
    // A row of the navigation data widget: its place, whether it shows, the datum it shows
    // (0 COG, 1 HDG, 2 SOG, 3 STW, 4 depth, 5 position, 6 ROT, 7 water area, 8 wind, 9 distance).
    SettingRule navigationRow =
        mapRule(nullptr, {
                             {"index", numberRule(RULE_LABEL("Place"), 0, 9, 0)},
                             {"isVisible", flagRule(RULE_LABEL("Shown"))},
                             {"navigationRole", choiceRule(RULE_LABEL("Datum"), {0, 1, 2, 3, 4, 5, 6, 7, 8, 9})},
                         });
    // A navigation row is judged at three depths: the list, the row and its members. With
    // {"index": 12, "isVisible": true, "navigationRole": 4} as the first element, 12 is above 9
    // and has no fallback, so the index is left out, the finding's path ends in "0", "index", and
    // the row keeps its other two members. An element that is no map is dropped whole. Two rows
    // with the same place or datum are not noticed here.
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
            {E::UNITS_TIME_ZONE, flagRule(RULE_LABEL("Time zone"))},
            // Kept for the host, read by nothing here: an hour's offset.
            {E::UNITS_DAYLIGHT_SAVING_TIME, textRule(RULE_LABEL("Daylight saving time"), "[-+]?[0-9]{1,2}")},
            {E::UNITS_USE_CORRECTION_FROM_GPS, flagRule(RULE_LABEL("Time correction from GNSS"))},
            {E::UNITS_SYSTEM_TIME_CORRECTION, flagRule(RULE_LABEL("System time correction"))},
            {E::UNITS_DATE_FORMAT, choiceRule(RULE_LABEL("Date format"), {0, 1, 2})},
            {E::SYSTEM_USING_CODE,
             wordsRule(RULE_LABEL("Text encoding"), {"Auto", "UTF-8", "UTF-16", "UTF-32", "Windows-1251"})},
            {E::SYSTEM_DISPLAY_PALETTE, choiceRule(RULE_LABEL("Palette"), {0, 1, 2})},
            {E::SYSTEM_SOUND, flagRule(RULE_LABEL("Sound"))},
            {E::SYSTEM_VIRTUALKBD, flagRule(RULE_LABEL("On-screen keyboard"))},
            {E::SYSTEM_IS_TOUCH_SCREEN, flagRule(RULE_LABEL("Touch screen"))},
            {E::SYSTEM_DISPLAY_BRIGHT_DAY, numberRule(RULE_LABEL("Brightness by day"), 0.2, 2.0, 1)},
            {E::SYSTEM_DISPLAY_BRIGHT_DUSK, numberRule(RULE_LABEL("Brightness at dusk"), 0.2, 2.0, 1)},
            {E::SYSTEM_DISPLAY_BRIGHT_NIGHT, numberRule(RULE_LABEL("Brightness by night"), 0.2, 2.0, 1)},
            {E::EVENT_MARKS_SAVE_SCREENSHOT, flagRule(RULE_LABEL("Screenshot with each event mark"))},
            // The page narrows the widths further to half the chart view.
            {E::OVERVIEW_WIDGET_WIDTH, numberRule(RULE_LABEL("Right widget width"), 150, 7680, 0, RULE_LABEL("px"))},
            // 0 leaves the layout its own width.
            {E::LEFT_WIDGET_WIDTH, numberOrRule(RULE_LABEL("Left widget width"), 150, 7680, 0, {0}, RULE_LABEL("px"))},
            {E::SYSTEM_DISPLAY_TOOLTIPS, flagRule(RULE_LABEL("Abbreviation tooltips"))},
            {E::SYSTEM_LANGUAGE, textRule(RULE_LABEL("Language"), "[a-z]{2}-[A-Z]{2}")},
            {E::MOB_ACTIVE, flagRule(RULE_LABEL("Man overboard"))},
            {E::MOB_LAT, numberRule(RULE_LABEL("Man overboard latitude"), -90, 90, 6, "°")},
            {E::MOB_LON, numberRule(RULE_LABEL("Man overboard longitude"), -180, 180, 6, "°")},
            {E::NAV_WIDGET_DATA_ORDER_AND_VISIBLE, listRule(RULE_LABEL("Navigation data rows"), navigationRow)},
            {E::SYNC_TIME_IF_5_SEC_DIFF, flagRule(RULE_LABEL("Clock set from the position sensor"))},
            {E::SHOW_LICENSE_ON_START, flagRule(RULE_LABEL("Licence agreement at start"))},
            {E::USER_CHART_OBJECTS_VISIBLE, flagRule(RULE_LABEL("User chart objects"))},
            {E::INDICATION_LOCATION, choiceRule(RULE_LABEL("Permanent indication zone"), {0, 1})},
            {E::RUVANTA_TARGETS_SHOW, flagRule(RULE_LABEL("DSC targets"))},
            // The system status widget's look; no page sets them.
            {E::SYSTEM_INFO_CONTENT_OPACITY, numberRule(RULE_LABEL("Status widget text opacity"), 0, 1, 2)},
            {E::SYSTEM_INFO_CONTENT_FONT_SIZE,
             numberRule(RULE_LABEL("Status widget font size"), 6, 72, 0, RULE_LABEL("px"))},
            {E::SYSTEM_INFO_BACKGROUND_OPACITY, numberRule(RULE_LABEL("Status widget background opacity"), 0, 1, 2)},
            {E::RADAR_MODE_CHART_VISIBLE, flagRule(RULE_LABEL("Chart in radar mode"))},
            {E::RADAR_MODE_SHOW_RANGES, flagRule(RULE_LABEL("Range rings in radar mode"))},
            // The radar display's ranges, each with its scale (RadarModeManager).
            {E::RADAR_MODE_RANGE,
             choiceRule(RULE_LABEL("Radar range"), {0.125, 0.25, 0.5, 0.75, 1.5, 3, 6, 12, 24}, RULE_LABEL("NM"))},
            {E::APPLICATION_MODE, choiceRule(RULE_LABEL("Display mode"), {0, 1})},
            {E::RADAR_OVERLAY_COLOR, choiceRule(RULE_LABEL("Radar overlay colour"), {0, 1, 2})},
            {E::CHART_ORIENTATION, choiceRule(RULE_LABEL("Orientation"), {0, 1, 2, 3})},
            {E::MOTION_MODE, choiceRule(RULE_LABEL("Motion mode"), {0, 1})},
            {E::OWNSHIP_TRACKING_ENABLED, flagRule(RULE_LABEL("Chart follows own ship"))},
            {E::OVERVIEW_OWNSHIP_TRACKING_ENABLED, flagRule(RULE_LABEL("Overview follows own ship"))},
            {E::RESET_DISPLAY_EDGE_PERCENT, numberRule(RULE_LABEL("Reset edge"), 10, 75, 0, "%")},
            {E::RESET_DISPLAY_HDG_STAB_DEVIATION,
             numberRule(RULE_LABEL("Course stabilisation deviation"), 0, 45, 0, "°")},
            {E::SET_FIXING_POSITION, flagRule(RULE_LABEL("Fixing position set"))},
            // Own ship's offset from the chart's centre: within the widest screen either way.
            {E::FIXING_POSITION_X, numberRule(RULE_LABEL("Fixing position across"), -7680, 7680, 0, RULE_LABEL("px"))},
            {E::FIXING_POSITION_Y, numberRule(RULE_LABEL("Fixing position up"), -7680, 7680, 0, RULE_LABEL("px"))},
            {E::ODOMETER_TRASHHOLD, numberRule(RULE_LABEL("Odometer threshold"), 0, 999, 2, RULE_LABEL("NM"))},
            // Above or below chart datum: the greatest tidal range known is about 16 m, so a level
            // beyond 20 m is a slip of the keyboard, not water.
            {E::EXCEEDING_WATER_LEVEL, numberRule(RULE_LABEL("Water level correction"), -20, 20, 1, RULE_LABEL("m"))},
            {E::WATER_LEVEL_DURATION,
             numberRule(RULE_LABEL("Water level correction period"), 1, 120, 0, RULE_LABEL("min"))},
            {E::WATER_LEVEL_IS_INITIALIZED, flagRule(RULE_LABEL("Water level set"))},
            {E::UKC_MANAGEMENT_ENABLED, flagRule(RULE_LABEL("UKC management"))},
            {E::ROUTE_ALERT_TIME_DEVIATION_ERROR, numberRule(RULE_LABEL("Time to XTD"), 1, 60, 0, RULE_LABEL("min"))},
            {E::ROUTE_ALERT_TIME_TO_TURN, numberRule(RULE_LABEL("Time to turn"), 10, 1800, 0, RULE_LABEL("s"))},
            {E::ROUTE_ALERT_TIME_TO_TURN_IS_WARNING, flagRule(RULE_LABEL("Time to turn as a warning"))},
        },
        {"EVENT_MARKS_SHOW_PERMANENT_MARKS", "OPENED_OVERVIEW_WIDGET_INDEX"},
        // Set by the keys, the chart window, the operational page and the console's own state.
        // The man-overboard mark, the alerts' and the records' choices are the officer's; the
        // time keys are read by nothing here; the display modes, switches and window state show
        // on screen as they are, and the status strip says itself that the water level is unset.
        {{"UNITS_TIME_ZONE", Loss::Harmless},
         {"UNITS_DAYLIGHT_SAVING_TIME", Loss::Harmless},
         {"UNITS_USE_CORRECTION_FROM_GPS", Loss::Harmless},
         {"UNITS_SYSTEM_TIME_CORRECTION", Loss::Harmless},
         {"SYSTEM_USING_CODE", Loss::Harmless},
         {"SYSTEM_SOUND", Loss::Harmless},
         {"EVENT_MARKS_SAVE_SCREENSHOT", Loss::Told},
         {"MOB_ACTIVE", Loss::Told},
         {"MOB_LAT", Loss::Told},
         {"MOB_LON", Loss::Told},
         {"NAV_WIDGET_DATA_ORDER_AND_VISIBLE", Loss::Harmless},
         {"SYNC_TIME_IF_5_SEC_DIFF", Loss::Told},
         {"SHOW_LICENSE_ON_START", Loss::Harmless},
         {"USER_CHART_OBJECTS_VISIBLE", Loss::Harmless},
         {"RUVANTA_TARGETS_SHOW", Loss::Harmless},
         {"SYSTEM_INFO_CONTENT_OPACITY", Loss::Harmless},
         {"SYSTEM_INFO_CONTENT_FONT_SIZE", Loss::Harmless},
         {"SYSTEM_INFO_BACKGROUND_OPACITY", Loss::Harmless},
         {"RADAR_MODE_CHART_VISIBLE", Loss::Harmless},
         {"RADAR_MODE_SHOW_RANGES", Loss::Harmless},
         {"RADAR_MODE_RANGE", Loss::Harmless},
         {"APPLICATION_MODE", Loss::Harmless},
         {"RADAR_OVERLAY_COLOR", Loss::Harmless},
         {"OWNSHIP_TRACKING_ENABLED", Loss::Harmless},
         {"OVERVIEW_OWNSHIP_TRACKING_ENABLED", Loss::Harmless},
         {"SET_FIXING_POSITION", Loss::Harmless},
         {"FIXING_POSITION_X", Loss::Harmless},
         {"FIXING_POSITION_Y", Loss::Harmless},
         {"ODOMETER_TRASHHOLD", Loss::Told},
         {"WATER_LEVEL_IS_INITIALIZED", Loss::Harmless},
         {"ROUTE_ALERT_TIME_TO_TURN_IS_WARNING", Loss::Told}});
    return rules;
}

const SettingRules& chartRules()
{
    using C = ChartSettings;
    // A preset's name becomes its file's name (ChartSettings::isValidPresetName).
    const QString presetName = QStringLiteral("[^/\\\\.\\p{Cc}\\p{Cf}]{1,64}");
    // The pattern follows on the next line because it is already a QString and textRule() takes a
    // C string. It bars slashes, backslashes and dots, so neither a folder nor an extension can be
    // part of the name.
    SettingRule preset = textRule(RULE_LABEL("Display preset"), "");
    preset.pattern = presetName;
    // Two digits, two digits and four digits with dots between, or an empty text. Only the form is
    // checked and not the calendar: a day of 39 fits the pattern.
    const char* const date = "([0-3][0-9]\\.[01][0-9]\\.[0-9]{4})?";
    // Values with ranges, choices or texts are listed here and plain switches further down. Track
    // and vector times are in seconds: 600 is 10 minutes and 43200 is 12 hours. Contours and
    // depths share the range 0 to 999.9 m and are not compared with one another. The fixed chart
    // scale, once it is made nullable below, accepts three things: null, the mark 0, and 1 to 1e9.
    std::map<int, SettingRule> rows{
        {C::SHALLOW_CONTOUR, numberRule(RULE_LABEL("Shallow contour"), 0, 999.9, 1, RULE_LABEL("m"))},
        {C::SAFETY_CONTOUR, numberRule(RULE_LABEL("Safety contour"), 0, 999.9, 1, RULE_LABEL("m"))},
        {C::DEEP_CONTOUR, numberRule(RULE_LABEL("Deep contour"), 0, 999.9, 1, RULE_LABEL("m"))},
        {C::SAFETY_DEPTH, numberRule(RULE_LABEL("Safety depth"), 0, 999.9, 1, RULE_LABEL("m"))},
        {C::SAFETY_DEPTH_INITIALIZED, flagRule(RULE_LABEL("Safety depth set"))},
        {C::COLOR_MODE, choiceRule(RULE_LABEL("Colours"), {0, 1})},
        // The engine's symbol size steps; no page sets it.
        {C::SYMBOL_SIZE, choiceRule(RULE_LABEL("Symbol size"), {1, 2, 3})},
        {C::PORTRAYAL_STYLE, choiceRule(RULE_LABEL("Portrayal style"), {0, 1})},
        {C::CHART_OBJECTS_CURRENT_PRESET, preset},
        {C::CHART_OBJECTS_VIEW_TYPE, choiceRule(RULE_LABEL("Viewing date"), {0, 1, 2})},
        {C::CHART_OBJECTS_START_VIEWING_DATE, textRule(RULE_LABEL("First viewing date"), date)},
        {C::CHART_OBJECTS_END_VIEWING_DATE, textRule(RULE_LABEL("Last viewing date"), date)},
        {C::CHART_OBJECTS_VIEWING_DATE, textRule(RULE_LABEL("Set viewing date"), date)},
        // Seconds in the file, minutes on the page.
        {C::OWNSHIP_PAST_TRACK_LENGTH,
         choiceRule(RULE_LABEL("Past track length"), {600, 1800, 3600, 10800, 21600, 43200}, RULE_LABEL("s"))},
        {C::OWNSHIP_PAST_TRACK_TIME_LABELS_STEP,
         choiceRule(RULE_LABEL("Past track time labels"), {60, 360, 600, 1800, 3600}, RULE_LABEL("s"))},
        {C::OWNSHIP_VELOCITY_VECTOR_LENGTH,
         choiceRule(RULE_LABEL("Vector length"), {60, 180, 360, 720, 1080, 1440, 1800, 3600}, RULE_LABEL("s"))},
        {C::OWNSHIP_VELOCITY_VECTOR_TIME_MARK_STEP,
         choiceRule(RULE_LABEL("Vector time marks"), {0, 60, 180, 360, 720}, RULE_LABEL("s"))},
        // The targets' tracks and vectors no page sets: within own ship's longest.
        {C::AIS_PAST_TRACK_LENGTH, numberRule(RULE_LABEL("AIS track length"), 0, 43200, 0, RULE_LABEL("s"))},
        {C::AIS_PAST_TRACK_INTERVAL, numberRule(RULE_LABEL("AIS track interval"), 0, 3600, 0, RULE_LABEL("s"))},
        {C::AIS_VELOCITY_VECTOR_LENGTH,
         numberRule(RULE_LABEL("DSC target vector length"), 0, 3600, 0, RULE_LABEL("s"))},
        {C::AIS_VELOCITY_VECTOR_TIME_MARK_STEP,
         numberRule(RULE_LABEL("DSC target vector time marks"), 0, 720, 0, RULE_LABEL("s"))},
        {C::AIS_FILTER_VISIBLE_RADIUS, numberRule(RULE_LABEL("AIS visibility range"), 0, 100, 1, RULE_LABEL("NM"))},
        {C::ARPA_PAST_TRACK_INTERVAL, numberRule(RULE_LABEL("ARPA track interval"), 0, 3600, 0, RULE_LABEL("s"))},
        {C::ARPA_PAST_TRACK_LENGTH, numberRule(RULE_LABEL("ARPA track length"), 0, 43200, 0, RULE_LABEL("s"))},
        {C::ARPA_VELOCITY_VECTOR_LENGTH, numberRule(RULE_LABEL("ARPA vector length"), 0, 3600, 0, RULE_LABEL("s"))},
        {C::ARPA_VELOCITY_VECTOR_TIME_MARK_STEP,
         numberRule(RULE_LABEL("ARPA vector time marks"), 0, 720, 0, RULE_LABEL("s"))},
        // A chart's compilation scale, or 0 for none fixed.
        {C::FIX_CHART_SCALE, numberOrRule(RULE_LABEL("Fixed chart scale"), 1, 1e9, 0, {0})},
    };
    // No built-in default: null until the chart window fixes a scale.
    rows[C::FIX_CHART_SCALE].nullable = true;
    // Every switch of the portrayal, vector and AIS filter pages.
    struct Switch
    {
        int key;
        const char* label;
    };
    // These all have the same form, so a key and a label are enough and the loop below applies
    // flagRule(). A new switch belongs here; without an entry it would take its type from the
    // defaults file and have no label, so title() would show the enumerator's name.
    static const Switch kSwitches[] = {
        {C::SYMBOLIZED_BOUNDARIES, RULE_LABEL("Symbolized boundaries")},
        {C::PAPER_CHART_SYMBOLS, RULE_LABEL("Paper chart symbols")},
        {C::DANGER_SYMBOL, RULE_LABEL("Danger symbols")},
        {C::SCAMIN, RULE_LABEL("SCAMIN")},
        {C::SCAMAX, RULE_LABEL("SCAMAX")},
        {C::FULL_LIGHT_LINES, RULE_LABEL("Full light lines")},
        {C::SHALLOW_PATTERN, RULE_LABEL("Shallow pattern")},
        {C::LAT_LON_GRID, RULE_LABEL("Latitude and longitude grid")},
        {C::EVENTS, RULE_LABEL("Event marks")},
        {C::DONT_USE_AIO_HATCHES, RULE_LABEL("No AIO hatching")},
        {C::NATIONAL_LANGUAGE, RULE_LABEL("National language")},
        {C::DANGER_IN_SHALLOW_WATERS, RULE_LABEL("Dangers in shallow water")},
        {C::SAFE_HAZARDS_SHOWN, RULE_LABEL("Safe hazards")},
        {C::SAFE_DEPTHS_SHOWN, RULE_LABEL("Safe depths")},
        {C::USE_PERIODIC_ATTRIBUTES, RULE_LABEL("Periodic attributes")},
        {C::HIGHLIGHT_DATE_DEPENDENT_OBJECTS, RULE_LABEL("Highlight date-dependent objects")},
        {C::OWNSHIP_PAST_TRACK, RULE_LABEL("Own ship past track")},
        {C::OWNSHIP_PAST_TRACK_TIME_LABELS, RULE_LABEL("Past track time labels shown")},
        {C::OWNSHIP_VELOCITY_VECTOR_OVER_GROUND, RULE_LABEL("True vector")},
        {C::OWNSHIP_VELOCITY_VECTOR_TROUGH_WATER, RULE_LABEL("Through-water vector")},
        {C::OWNSHIP_PATH_PREDICTOR, RULE_LABEL("Own ship path predictor")},
        {C::OWNSHIP_TRUE_SCALE_OUTLINE, RULE_LABEL("Own ship true scale outline")},
        {C::OWNSHIP_HDG_LINE, RULE_LABEL("Heading line")},
        {C::OWNSHIP_AUX_HDG_LINE, RULE_LABEL("Auxiliary heading line")},
        {C::AIS_TRUE_SCALE_OUTLINE, RULE_LABEL("AIS true scale outline")},
        {C::AIS_MMSI_LABEL, RULE_LABEL("AIS MMSI label")},
        {C::AIS_PATH_PREDICTOR, RULE_LABEL("AIS path predictor")},
        {C::AIS_DATA_LABEL, RULE_LABEL("AIS data label")},
        {C::AIS_PAST_TRACK, RULE_LABEL("AIS tracks")},
        {C::AIS_VELOCITY_VECTOR_OVER_GROUND, RULE_LABEL("AIS true vectors")},
        {C::AIS_RELATIVE_VECTOR, RULE_LABEL("AIS relative vectors")},
        {C::AIS_FILTER_ENABLED, RULE_LABEL("AIS filter")},
        {C::AIS_FILTER_VISIBILITY_BY_RANGE, RULE_LABEL("AIS filter by range")},
        {C::AIS_SHOW_ACTIVATION_MARK, RULE_LABEL("Activation range shown")},
        {C::AIS_SHOW_DANGER_MARK, RULE_LABEL("Guard zone shown")},
        {C::AIS_SHOW_SLEEPING_TARGETS, RULE_LABEL("Sleeping targets")},
        {C::AIS_SHOW_ACTIVATED_TARGETS, RULE_LABEL("Activated targets")},
        {C::AIS_SHOW_BASE_STATION, RULE_LABEL("Base stations")},
        {C::AIS_SHOW_SAR_AIR, RULE_LABEL("SAR aircraft")},
        {C::AIS_SHOW_SART, RULE_LABEL("SART")},
        {C::AIS_SHOW_REAL_ATONS, RULE_LABEL("Real AtoN")},
        {C::AIS_SHOW_VIRT_ATONS, RULE_LABEL("Virtual AtoN")},
        {C::AIS_SHOW_SYNTHETIC_TARGETS, RULE_LABEL("Synthetic targets")},
        {C::AIS_SHOW_A_CLASS_TARGETS, RULE_LABEL("Class A targets")},
        {C::AIS_SHOW_B_CLASS_TARGETS, RULE_LABEL("Class B targets")},
        {C::AIS_SHOW_ASM, RULE_LABEL("ASM")},
        {C::AIS_SHOW_ASM_TidalWindow, RULE_LABEL("ASM tidal window")},
        {C::AIS_SHOW_ASM_WaterLevel, RULE_LABEL("ASM water level")},
        {C::AIS_SHOW_ASM_Current, RULE_LABEL("ASM current")},
        {C::AIS_SHOW_ASM_Wind, RULE_LABEL("ASM wind")},
        {C::AIS_SHOW_ASM_SeaState, RULE_LABEL("ASM sea state")},
        {C::AIS_SHOW_ASM_Weather, RULE_LABEL("ASM weather")},
        {C::AIS_SHOW_ASM_AirGap, RULE_LABEL("ASM air gap")},
        {C::AIS_SHOW_ASM_AreaNotice, RULE_LABEL("ASM area notice")},
        {C::AIS_SHOW_ASM_BerthingData, RULE_LABEL("ASM berthing data")},
        {C::AIS_SHOW_ASM_Routing, RULE_LABEL("ASM routing")},
        {C::AIS_SHOW_ASM_SignalStation, RULE_LABEL("ASM signal station")},
        {C::ARPA_PAST_TRACK, RULE_LABEL("ARPA tracks")},
        {C::ARPA_VELOCITY_VECTOR_OVER_GROUND, RULE_LABEL("ARPA true vectors")},
        {C::ARPA_RELATIVE_VECTOR, RULE_LABEL("ARPA relative vectors")},
        {C::ARPA_ASSOCIATED_AS_AIS, RULE_LABEL("Associated ARPA as AIS")},
    };
    // emplace() leaves an existing row alone: a key that stands both above and in this table would
    // keep the row written above.
    for (const Switch& s : kSwitches)
        rows.emplace(s.key, flagRule(s.label));
    // Has to come after the switches and the nullable mark are in the rows: the constructor copies
    // each rule into its own table, and later changes to the rows would not reach it.
    static const SettingRules rules(keysOf<C::E_ChartSettings>(), C::LENGTH,
                                    QStringLiteral(":/common/defaults_settings/chart.json"), std::move(rows),
                                    {"AIS_ATON_ALERT", "AIS_SART_ALERT", "AIS_ATON_SART_ALERT_DISTANCE"},
                                    // Set by the chart window, the display presets and the engine:
                                    // what the chart and the targets show is the officer's choice;
                                    // the status strip says itself that the safety depth is unset, no
                                    // page sets the symbol size and the fixed scale shows itself.
                                    {{"SAFETY_DEPTH_INITIALIZED", Loss::Harmless},
                                     {"SYMBOL_SIZE", Loss::Harmless},
                                     {"SCAMAX", Loss::Told},
                                     {"CHART_OBJECTS_CURRENT_PRESET", Loss::Told},
                                     {"CHART_OBJECTS_VIEW_TYPE", Loss::Told},
                                     {"CHART_OBJECTS_START_VIEWING_DATE", Loss::Told},
                                     {"CHART_OBJECTS_END_VIEWING_DATE", Loss::Told},
                                     {"CHART_OBJECTS_VIEWING_DATE", Loss::Told},
                                     {"USE_PERIODIC_ATTRIBUTES", Loss::Told},
                                     {"HIGHLIGHT_DATE_DEPENDENT_OBJECTS", Loss::Told},
                                     {"AIS_TRUE_SCALE_OUTLINE", Loss::Told},
                                     {"AIS_MMSI_LABEL", Loss::Told},
                                     {"AIS_PATH_PREDICTOR", Loss::Told},
                                     {"AIS_DATA_LABEL", Loss::Told},
                                     {"AIS_PAST_TRACK", Loss::Told},
                                     {"AIS_PAST_TRACK_LENGTH", Loss::Told},
                                     {"AIS_PAST_TRACK_INTERVAL", Loss::Told},
                                     {"AIS_VELOCITY_VECTOR_OVER_GROUND", Loss::Told},
                                     {"AIS_RELATIVE_VECTOR", Loss::Told},
                                     {"AIS_VELOCITY_VECTOR_LENGTH", Loss::Told},
                                     {"AIS_VELOCITY_VECTOR_TIME_MARK_STEP", Loss::Told},
                                     {"ARPA_PAST_TRACK", Loss::Told},
                                     {"ARPA_PAST_TRACK_INTERVAL", Loss::Told},
                                     {"ARPA_PAST_TRACK_LENGTH", Loss::Told},
                                     {"ARPA_VELOCITY_VECTOR_OVER_GROUND", Loss::Told},
                                     {"ARPA_RELATIVE_VECTOR", Loss::Told},
                                     {"ARPA_VELOCITY_VECTOR_LENGTH", Loss::Told},
                                     {"ARPA_VELOCITY_VECTOR_TIME_MARK_STEP", Loss::Told},
                                     {"ARPA_ASSOCIATED_AS_AIS", Loss::Told},
                                     {"FIX_CHART_SCALE", Loss::Harmless}});
    return rules;
}

const SettingRules& targetsRules()
{
    using T = TargetsSettings;
    // The TCPA limit of 10800 s is 180 min, and the page's step of 0.1 min is 6 s. The capacities
    // start at 20, so 0 is refused there, while the ranges in nautical miles do take 0. Unlike the
    // other tables, this one lists no settings as off the page.
    static const SettingRules rules(
        keysOf<T::E_TargetsSettings>(), T::LENGTH, QStringLiteral(":/Varuvo/defaults_settings/targets.json"),
        {
            {T::AIS_SHOW, flagRule(RULE_LABEL("AIS targets shown"))},
            {T::AIS_DONT_CALCULATE_CPA_TCPA, flagRule(RULE_LABEL("No CPA/TCPA for sleeping targets"))},
            {T::AIS_CPA, numberRule(RULE_LABEL("CPA limit"), 0, 100, 1, RULE_LABEL("NM"))},
            // Seconds in the file; the page shows minutes with one decimal.
            {T::AIS_TCPA, numberRule(RULE_LABEL("TCPA limit"), 0, 10800, 1, RULE_LABEL("s"))},
            {T::AIS_CPA_TCPA_ALERT, flagRule(RULE_LABEL("CPA/TCPA alarm"))},
            {T::AIS_AUTOACTIVATION, flagRule(RULE_LABEL("Auto activation"))},
            {T::AIS_AUTOACTIVATION_RADIUS, numberRule(RULE_LABEL("Activation range"), 0, 100, 1, RULE_LABEL("NM"))},
            {T::AIS_DANGER_ALERT, flagRule(RULE_LABEL("Guard zone alarm"))},
            {T::AIS_DANGER_RADIUS, numberRule(RULE_LABEL("Guard zone radius"), 0, 100, 1, RULE_LABEL("NM"))},
            {T::AIS_LOST_TARGET_ALERT, flagRule(RULE_LABEL("Lost target alarm"))},
            {T::AIS_LOST_TARGET_RADIUS, numberRule(RULE_LABEL("Lost zone radius"), 0, 100, 1, RULE_LABEL("NM"))},
            {T::AIS_REAL_ATON_PURPOSE_SHOW, flagRule(RULE_LABEL("Purpose of real AtoN"))},
            {T::AIS_MAX_CAPACITY_AIS, numberRule(RULE_LABEL("AIS targets"), 20, 10000, 0)},
            {T::AIS_MAX_CAPACITY_AIS_SYNTH, numberRule(RULE_LABEL("Synthetic targets"), 20, 10000, 0)},
            {T::AIS_MAX_CAPACITY_ASM, numberRule(RULE_LABEL("ASM"), 20, 10000, 0)},
            {T::AIS_ATON_ALERT, flagRule(RULE_LABEL("Lost AtoN alarm"))},
            {T::AIS_SART_ALERT, flagRule(RULE_LABEL("Lost SART alarm"))},
            {T::AIS_ATON_SART_ALERT_DISTANCE,
             numberRule(RULE_LABEL("Lost AtoN/SART distance"), 0, 100, 1, RULE_LABEL("NM"))},
            {T::ARPA_Show, flagRule(RULE_LABEL("ARPA targets shown"))},
            {T::ARPA_TargetsAssociationEnabled, flagRule(RULE_LABEL("Target association"))},
        });
    return rules;
}

const SettingRules& echoRules()
{
    using S = EchoSettings;
    // One echo sounder's offsets, as its page sets them: ze + zk is the construction draught.
    // The further offsets are read by the diagram; the page writes them as zeros.
    SettingRule parameters = mapRule(
        RULE_LABEL("Echo sounder"),
        {
            {"ze",
             withFallback(
                 numberRule(RULE_LABEL("Transducer below the design waterline (ze)"), 0, 30, 2, RULE_LABEL("m")), 0)},
            {"zk",
             withFallback(numberRule(RULE_LABEL("Transducer above the keel (zk)"), -10, 10, 2, RULE_LABEL("m")), 0)},
            {"zt", withFallback(numberRule(RULE_LABEL("Offset zt"), -30, 30, 2, RULE_LABEL("m")), 0)},
            {"zl", withFallback(numberRule(RULE_LABEL("Offset zl"), -30, 30, 2, RULE_LABEL("m")), 0)},
            {"zv", withFallback(numberRule(RULE_LABEL("Offset zv"), -30, 30, 2, RULE_LABEL("m")), 0)},
            {"ztCheck", withFallback(flagRule(RULE_LABEL("Offset zt used")), false)},
            {"zvCheck", withFallback(flagRule(RULE_LABEL("Offset zv used")), false)},
            // 0 DPT, 1 DBT.
            {"sentIndex", withFallback(choiceRule(RULE_LABEL("Depth sentence"), {0, 1}), 0)},
        });
    // Stands in for a whole sounder that is refused, for example a text where a map belongs.
    // Single bad or missing offsets are mended one by one from the members' own fallbacks: with ze
    // at 35, above its limit of 30, ze becomes 0 and the other offsets are kept.
    parameters.fallback = EchoSettings::defaultParameters();
    // The host's sensor identifiers, compared byte for byte.
    const char* const sensorId = "[^\\p{Cc}]{0,64}";
    // An empty text is allowed as well, since the pattern starts at 0 characters. The -1 added
    // below is a number and not the text "-1"; refusal() accepts it ahead of its test for text.
    SettingRule current = textRule(RULE_LABEL("Current echo sounder"), sensorId);
    // The built-in default: no echo sounder heard yet.
    current.choices = {-1};
    // The members are keyed by the sounder's identifier, which needs at least one character here,
    // while the current echo sounder may be empty. A finding about an offset carries that
    // identifier in its path and title.
    SettingRule all = mapOfRule(RULE_LABEL("Echo sounder parameters"), "[^\\p{Cc}]{1,64}", parameters);
    // Null passes refusal(), and mended() hands it back as it is, since it walks only real maps;
    // no empty map is put in its place.
    all.nullable = true;
    // The rules prepared above go in as copies, so their choices, fallback and nullable flag must
    // be set before this. The control depth's limit of 200 m equals the largest of the diagram's
    // ranges, so a change to one calls for a look at the other.
    static const SettingRules rules(
        keysOf<S::E_EchoSettings>(), S::LENGTH, QStringLiteral(":/common/defaults_settings/echo.json"),
        {
            {S::ALARMS_DEPTH_CLEARENCE, flagRule(RULE_LABEL("Minimal under keel clearance alarm"))},
            {S::ALARMS_DEPTH_CLEARENCE_APPROACH, flagRule(RULE_LABEL("Under keel clearance approach alarm"))},
            {S::ALARMS_DEPTH_CLEARENCE_APPROACH_DEPTH,
             numberRule(RULE_LABEL("Approach margin"), 0, 50, 1, RULE_LABEL("m"))},
            {S::ALARMS_DEPTH_SAFETY_DEPTH, flagRule(RULE_LABEL("Safety contour alarm"))},
            {S::ALARMS_DEPTH_INTERSECTION_CONTROL_DEPTH, flagRule(RULE_LABEL("Control depth alarm"))},
            // Within the diagram's deepest range, where its line is dragged.
            {S::ALARMS_DEPTH_CONTROL_DEPTH, numberRule(RULE_LABEL("Control depth"), 0, 200, 1, RULE_LABEL("m"))},
            {S::CURRENT_ECHOSOUNDER, current},
            {S::ECHOSOUNDERS_PARAMS, all},
            // The diagram's depth ranges.
            {S::CURRENT_SCALE,
             choiceRule(RULE_LABEL("Echo sounder range"), {5, 10, 20, 50, 100, 200}, RULE_LABEL("m"))},
        },
        {},
        // Set by the sensor intake and the echo sounder's own views: the offsets are the officer's;
        // the intake takes up the sounder it hears and the range is the view's.
        {{"CURRENT_ECHOSOUNDER", Loss::Harmless},
         {"ECHOSOUNDERS_PARAMS", Loss::Told},
         {"CURRENT_SCALE", Loss::Harmless}});
    return rules;
}

const SettingRules& sensorRules()
{
    using X = SensorSettings;
    // The shifts that SensorSettings sets by station, 8 and 12, lie within 0 to 14. The station
    // number is optional in the pattern, so a name without one gets through to fixDeviceName().
    // The name part takes no dot: "Bridge" and "Bridge.1" pass, "Bridge.0" and "Main.Bridge.1" do
    // not, and splitting an accepted name at the dot gives at most two parts.
    static const SettingRules rules(
        keysOf<X::E_SensorSettings>(), X::LENGTH, QStringLiteral(":/common/defaults_settings/sensors.json"),
        {
            // 1 PNG, 2 BMP, 3 JPEG.
            {X::VDR_IMAGE_FORMAT, choiceRule(RULE_LABEL("VDR image format"), {1, 2, 3})},
            {X::VDR_SFI, textRule(RULE_LABEL("VDR SFI"), "[A-Z]{2}[0-9]{4}")},
            {X::VDR_ACTIVE_INTERVAL, numberRule(RULE_LABEL("VDR screenshot interval"), 1, 15, 0, RULE_LABEL("s"))},
            // Within the longest interval.
            {X::VDR_START_SHIFT, numberRule(RULE_LABEL("VDR start shift"), 0, 14, 0, RULE_LABEL("s"))},
            // A name and a station number 1 to 999 joined by a dot; a name without its number is
            // given ".1" at the load.
            {X::DEVICE_NAME, textRule(RULE_LABEL("Station name"), "[0-9A-Za-zА-Яа-яЁё_]{1,32}(\\.[1-9][0-9]{0,2})?")},
            {X::LOCATION, textRule(RULE_LABEL("Station location"), "[0-9A-Za-zА-Яа-яЁё_ -]{0,32}")},
        },
        {},
        // Set in the sensors' editor and the station's page.
        {{"VDR_IMAGE_FORMAT", Loss::Told},
         {"VDR_SFI", Loss::Told},
         {"VDR_ACTIVE_INTERVAL", Loss::Told},
         {"VDR_START_SHIFT", Loss::Told},
         {"DEVICE_NAME", Loss::Told},
         {"LOCATION", Loss::Told}});
    return rules;
}

const SettingRules& commonDataRules()
{
    using Y = CommonData;
    // The logbook tables' column switches, each named after its column.
    SettingRule columns = mapOfRule(nullptr, "cb[0-9A-Za-zА-Яа-яЁё]{1,32}", flagRule(nullptr));
    // Set before the two copies below are made, so that both column rules have it.
    columns.emptyListIsMap = true;
    // Copied because each table needs a label of its own; the member names have the same form in
    // both, "cb" and then 1 to 32 letters or digits.
    SettingRule stdColumns = columns;
    stdColumns.label = RULE_LABEL("Position table columns");
    SettingRule rawColumns = columns;
    rawColumns.label = RULE_LABEL("Sentence table columns");
    // A chart scene's scale denominator and centre ("latitude;longitude"), by the scene's name.
    SettingRule scales =
        mapOfRule(RULE_LABEL("Chart scales"), "[A-Za-z]{1,32}", numberRule(RULE_LABEL("Scale"), 1, 1e9, 0));
    // An empty list passes for a map without scales. A single scale below 1 or above 1e9 is left
    // out, and the other scenes keep theirs.
    scales.emptyListIsMap = true;
    // Only the form is checked: "59.9;-30.25" passes, while a text with a comma for the semicolon,
    // or without the second number, does not. The first number has up to two digits before the
    // point and the second up to three; neither is compared with 90 or 180 degrees.
    SettingRule positions =
        mapOfRule(RULE_LABEL("Chart centres"), "[A-Za-z]{1,32}",
                  textRule(RULE_LABEL("Centre"), "[-+]?[0-9]{1,2}(\\.[0-9]{1,9})?;[-+]?[0-9]{1,3}(\\.[0-9]{1,9})?"));
    positions.emptyListIsMap = true;
    // The same form as the current preset in chartRules(). The two patterns have to be changed
    // together, or a name accepted there would be refused here.
    SettingRule preset = textRule(RULE_LABEL("Display preset before the standard display"), "");
    preset.pattern = QStringLiteral("[^/\\\\.\\p{Cc}\\p{Cf}]{1,64}");
    // The bottom panel's height takes null as well as 0 to 7680, so null and 0 stay two different
    // values. The current user's name has 1 to 15 letters, digits, underscores or hyphens, so an
    // empty name and one with a slash or a dot are refused. The active route is the only entry
    // with Loss::Recovered.
    static const SettingRules rules(
        keysOf<Y::E_CommonData>(), Y::LENGTH, QStringLiteral(":/common/defaults_settings/common_data.json"),
        {
            // The routes database's identifier, empty while no voyage runs.
            {Y::ACTIVATED_ROUTE_ID, textRule(RULE_LABEL("Active route"), "[^\\p{Cc}]{0,64}")},
            {Y::VESSEL_LAST_LAT, numberRule(RULE_LABEL("Last latitude"), -90, 90, 6, "°")},
            {Y::VESSEL_LAST_LON, numberRule(RULE_LABEL("Last longitude"), -180, 180, 6, "°")},
            {Y::PREVIOUS_PRESET, preset},
            // Kept for the host, read by nothing here: a moment since the epoch.
            {Y::LOGBOOK_TIME_START, numberRule(RULE_LABEL("Logbook start"), 0, 1e13, 0)},
            {Y::LOGBOOK_TIME_STOP, numberRule(RULE_LABEL("Logbook end"), 0, 1e13, 0)},
            {Y::LOGBOOK_STDPOS_COLUMNS_VISIBLE, stdColumns},
            {Y::LOGBOOK_RAWDATA_COLUMNS_VISIBLE, rawColumns},
            {Y::SCENES_SCALES, scales},
            {Y::SCENES_POSITION, positions},
            {Y::OPENED_BASEMENT_WIDGET, textRule(RULE_LABEL("Open bottom page"), "[A-Za-z]{0,40}")},
            {Y::OPENED_OVERVIEW_WIDGET_INDEX, numberRule(RULE_LABEL("Open side page"), 0, 99, 0)},
            {Y::STANDART_DISPLAY_ENABLED, flagRule(RULE_LABEL("Standard display"))},
            // A folder under "users" (Settings::isValidConfigName).
            {Y::CURRENT_USER, textRule(RULE_LABEL("Current user"), "[0-9A-Za-zА-Яа-яёЁ_-]{1,15}")},
            // No built-in default: null until the window stores a height.
            {Y::BASEMENT_WIDGET_HEIGHT,
             nullableRule(numberRule(RULE_LABEL("Bottom panel height"), 0, 7680, 0, RULE_LABEL("px")))},
        },
        {},
        // The console's own state: no page shows it. The voyage takes up the active route again
        // from what is left; the user folder is the installer's; the rest is window state, read
        // by nothing or written again as own ship sails.
        {{"ACTIVATED_ROUTE_ID", Loss::Recovered},
         {"VESSEL_LAST_LAT", Loss::Harmless},
         {"VESSEL_LAST_LON", Loss::Harmless},
         {"PREVIOUS_PRESET", Loss::Harmless},
         {"LOGBOOK_TIME_START", Loss::Harmless},
         {"LOGBOOK_TIME_STOP", Loss::Harmless},
         {"LOGBOOK_STDPOS_COLUMNS_VISIBLE", Loss::Harmless},
         {"LOGBOOK_RAWDATA_COLUMNS_VISIBLE", Loss::Harmless},
         {"SCENES_SCALES", Loss::Harmless},
         {"SCENES_POSITION", Loss::Harmless},
         {"OPENED_BASEMENT_WIDGET", Loss::Harmless},
         {"OPENED_OVERVIEW_WIDGET_INDEX", Loss::Harmless},
         {"STANDART_DISPLAY_ENABLED", Loss::Harmless},
         {"CURRENT_USER", Loss::Told},
         {"BASEMENT_WIDGET_HEIGHT", Loss::Harmless}});
    return rules;
}

}  // namespace korvel::ecs::settings

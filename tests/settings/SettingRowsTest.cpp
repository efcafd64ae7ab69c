// The one table of what a stored value may hold: every key of every settings file, every member
// of the built-in defaults and every member the code reads inside a stored map or list has a row
// of its own (a value without one is taken as whatever its default's type allows), the defaults
// pass their rows, and no page holds a limit of its own for a stored value.
#include <gtest/gtest.h>

#include <QDirIterator>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include "common/TestSupport.h"
#include "settings/ChartSettings.h"
#include "settings/CommonData.h"
#include "settings/EchoSettings.h"
#include "settings/EcsSettings.h"
#include "settings/GroundingCheckSettings.h"
#include "settings/SensorSettings.h"
#include "settings/TargetsSettings.h"
#include "settings/VesselSettings.h"

using namespace korvel::ecs::settings;

namespace {

struct StoredFile
{
    const char* name;
    const SettingRules& (*rules)();
    const QMetaEnum& keys;
    int length;
    const char* defaults;
};

const StoredFile kStoredFiles[] = {
    {"ecs.json", ecsRules, keysOf<EcsSettings::E_EcsSettings>(), EcsSettings::LENGTH,
     ":/Varuvo/defaults_settings/ecs.json"},
    {"chart.json", chartRules, keysOf<ChartSettings::E_ChartSettings>(), ChartSettings::LENGTH,
     ":/common/defaults_settings/chart.json"},
    {"vessel.json", vesselRules, keysOf<VesselSettings::E_VesselSettings>(), VesselSettings::LENGTH,
     ":/Varuvo/defaults_settings/vessel.json"},
    {"groundingCheck.json", groundingCheckRules, keysOf<GroundingCheckSettings::E_GroundingCheckSettings>(),
     GroundingCheckSettings::LENGTH, ":/Varuvo/defaults_settings/groundingCheck.json"},
    {"targets.json", targetsRules, keysOf<TargetsSettings::E_TargetsSettings>(), TargetsSettings::LENGTH,
     ":/Varuvo/defaults_settings/targets.json"},
    {"echo.json", echoRules, keysOf<EchoSettings::E_EchoSettings>(), EchoSettings::LENGTH,
     ":/common/defaults_settings/echo.json"},
    {"sensors.json", sensorRules, keysOf<SensorSettings::E_SensorSettings>(), SensorSettings::LENGTH,
     ":/common/defaults_settings/sensors.json"},
    {"common_data.json", commonDataRules, keysOf<CommonData::E_CommonData>(), CommonData::LENGTH,
     ":/common/defaults_settings/common_data.json"},
};

QJsonObject builtInDefaults(const char* resource)
{
    QFile file(QString::fromLatin1(resource));
    return file.open(QIODevice::ReadOnly) ? QJsonDocument::fromJson(file.readAll()).object() : QJsonObject();
}

// The members of `value` below `path` that no row names.
void unruledMembers(const SettingRule& rule, const QVariant& value, const QString& path, QStringList& out)
{
    const auto visit = [&](const QString& name, const QVariant& member) {
        const SettingRule* row = rule.member(name);
        if (!row)
            out << path + "/" + name;
        else
            unruledMembers(*row, member, path + "/" + name, out);
    };
    if (value.userType() == QMetaType::QVariantMap) {
        const QVariantMap map = value.toMap();
        for (auto it = map.cbegin(); it != map.cend(); ++it)
            visit(it.key(), it.value());
    } else if (value.userType() == QMetaType::QVariantList) {
        const QVariantList list = value.toList();
        for (int i = 0; i < list.size(); ++i)
            visit(QString::number(i), list[i]);
    }
}

TEST(SettingRows, EveryStoredValueAndMemberHasARowOfItsOwn)
{
    QStringList unruled;
    QStringList unsound;
    for (const StoredFile& f : kStoredFiles) {
        const SettingRules& rules = f.rules();
        const QJsonObject defaults = builtInDefaults(f.defaults);
        ASSERT_FALSE(defaults.isEmpty()) << f.defaults;
        const QString file = QString::fromLatin1(f.name);
        for (int key = 0; key < f.length; ++key) {
            const QString name = QString::fromLatin1(f.keys.valueToKey(key));
            if (!rules.hasOwnRow(key))
                unruled << file + ": " + name;
            // A key without a default is held as null until first written, and saved so.
            else if (!defaults.contains(name) && !rules.rule(key)->nullable)
                unsound << file + ": " + name + " (no default, and null refused)";
        }
        // The built-in defaults: each member a key (with its members) or one named as read by
        // nothing, and each default one its row takes, or every first start would refuse it.
        for (auto it = defaults.constBegin(); it != defaults.constEnd(); ++it) {
            const SettingRule* rule = rules.rule(it.key());
            const QVariant value = it.value().toVariant();
            if (!rule) {
                if (!rules.notRead().contains(it.key()))
                    unruled << file + ": " + it.key();
                continue;
            }
            unruledMembers(*rule, value, file + ": " + it.key(), unruled);
            if (!rule->sound(value) && !(rule->nullable && value.isNull()))
                unsound << file + ": " + it.key();
        }
        for (const QString& name : rules.notRead())
            EXPECT_EQ(rules.rule(name), nullptr) << name.toStdString() << " is a key of " << f.name;
    }
    // The members the code reads inside a stored map: an echo sounder's parameters.
    const SettingRule* parameters = echoRules().rule(EchoSettings::ECHOSOUNDERS_PARAMS);
    const QVariantMap oneSounder{{"nmea-echo", EchoSettings::defaultParameters()}};
    unruledMembers(*parameters, oneSounder, "echo.json: ECHOSOUNDERS_PARAMS", unruled);
    if (!parameters->sound(oneSounder))
        unsound << "echo.json: ECHOSOUNDERS_PARAMS/nmea-echo";

    EXPECT_EQ(unruled.join("\n").toStdString(), "");
    EXPECT_EQ(unsound.join("\n").toStdString(), "");
}

// What each kind of row takes and refuses, members included.
TEST(SettingRows, EachKindTakesItsOwnValuesOnly)
{
    struct Case
    {
        const char* what;
        const SettingRule* rule;
        QVariantList sound;
        QVariantList refused;
    };
    const SettingRule* echoParameters = echoRules().rule(EchoSettings::ECHOSOUNDERS_PARAMS);
    const QVariantMap parameters = EchoSettings::defaultParameters();
    const auto withMember = [&parameters](const char* member, const QVariant& value) {
        QVariantMap p = parameters;
        p.insert(member, value);
        return QVariant(QVariantMap{{"nmea-echo", p}});
    };
    const Case cases[] = {
        {"the echo sounder stored by the sensor intake",
         echoRules().rule(EchoSettings::CURRENT_ECHOSOUNDER),
         {"nmea-echo", "", -1, "sensor-1"},
         {-30, 7, true, QVariantList{}, QString(65, 'e'), QStringLiteral("echo\n")}},
        {"the offsets of each echo sounder",
         echoParameters,
         {QVariant(), QVariantMap{}, withMember("zk", 7.5), withMember("zk", -10), withMember("ze", 30)},
         {withMember("zk", "7,5"), withMember("zk", -30), withMember("zk", 1e9), withMember("ze", QVariant()),
          withMember("sentIndex", 2), withMember("ztCheck", "no"), withMember("zo", 1), QVariantMap{{"nmea-echo", 5}},
          QVariantList{}}},
        {"a station name",
         sensorRules().rule(SensorSettings::DEVICE_NAME),
         {"ECDIS.1", "ECDIS", "Bridge_2.999"},
         {QVariantList{1}, ".1", "ECDIS.0", "A.B.1", QString(10000, 'A'), ""}},
        {"the VDR interval", sensorRules().rule(SensorSettings::VDR_ACTIVE_INTERVAL), {1, 15}, {0, 16, 3600, 86400}},
        {"the water level", ecsRules().rule(EcsSettings::EXCEEDING_WATER_LEVEL), {-20, 0, 20}, {20.5, 999.9, -30}},
        {"a width or none", ecsRules().rule(EcsSettings::LEFT_WIDGET_WIDTH), {0, 150, 7680}, {1, 149, 7681}},
        {"the navigation rows",
         ecsRules().rule(EcsSettings::NAV_WIDGET_DATA_ORDER_AND_VISIBLE),
         {QVariantList{}, QVariantList{QVariantMap{{"index", 0}, {"isVisible", true}, {"navigationRole", 9}}}},
         {"[]", QVariantList{QVariantMap{{"index", 0}, {"isVisible", true}, {"navigationRole", 10}}}, QVariantList{7}}},
        {"the column switches",
         commonDataRules().rule(CommonData::LOGBOOK_RAWDATA_COLUMNS_VISIBLE),
         {QVariantList{}, QVariantMap{{"cbUtc", true}}},
         {QVariantList{1}, QVariantMap{{"cbUtc", 1.5}}, QVariantMap{{"../x", true}}}},
        {"a text of fixed words",
         ecsRules().rule(EcsSettings::SYSTEM_USING_CODE),
         {"Auto", "Windows-1251"},
         {"KOI8-R", "", 0}},
        {"the ranges of the radar display",
         ecsRules().rule(EcsSettings::RADAR_MODE_RANGE),
         {0.125, 3, 24},
         {-30, 0, 2, 48}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_NE(c.rule, nullptr);
        for (const QVariant& v : c.sound)
            EXPECT_TRUE(c.rule->sound(v)) << QJsonDocument::fromVariant(QVariantList{v}).toJson().toStdString();
        for (const QVariant& v : c.refused)
            EXPECT_FALSE(c.rule->sound(v)) << QJsonDocument::fromVariant(QVariantList{v}).toJson().toStdString();
    }
}

// The pages take the limits of a stored value from its row: a figure of their own is a second
// limit that drifts from the one the loader applies (a field that takes what the next start
// refuses, or refuses what the file holds). Looked for in every document: a limit written as a
// number in a settings row, or beside a stored key or a sensor parameter the page model checks
// (a field's range, a clamp of the value read).
TEST(SettingRows, NoDocumentHoldsALimitOfItsOwnForAStoredValue)
{
    QStringList keys;
    for (const StoredFile& f : kStoredFiles)
        for (int key = 0; key < f.length; ++key)
            keys << QString::fromLatin1(f.keys.valueToKey(key));
    // And the numbers of a sensor's configuration its editor takes, as the editor reads them from
    // the page model (its labels may share their words).
    const QString sensorNames = sensorParameterNames().join('|');
    const QRegularExpression stored(
        QStringLiteral("\\b(Ecs|Chart|Vessel|GroundingCheck|Targets|Echo|Sensor)Settings\\.[A-Za-z_]+|\\bCommonData\\."
                       "[A-Z_]+|\"(%1)\"|\\bvalue\\(\"(%2)\"|\\bparams\\.(%2)\\b")
            .arg(keys.join('|'), sensorNames));
    const QRegularExpression literalRange(QStringLiteral("\\b(from|to)\\s*:\\s*[-+]?[0-9.]+\\s*($|[;}])"));
    const QRegularExpression clampCall(QStringLiteral("\\b(bounded|Math\\.min|Math\\.max)\\("));
    const QRegularExpression nonZero(QStringLiteral("^[-+]?([1-9][0-9]*(\\.[0-9]*)?|0\\.[0-9]*[1-9][0-9]*)$"));
    // A clamp with a number of its own among its arguments; 0, the floor of an index or a count, aside.
    const auto literalClamp = [&](const QString& line) {
        for (auto call = clampCall.globalMatch(line); call.hasNext();) {
            int depth = 1;
            QStringList arguments{QString()};
            for (int at = call.next().capturedEnd(); at < line.size() && depth > 0; ++at) {
                const QChar c = line[at];
                depth += c == '(' ? 1 : c == ')' ? -1 : 0;
                if (depth == 1 && c == ',')
                    arguments << QString();
                else if (depth > 0)
                    arguments.last() += c;
            }
            for (const QString& argument : arguments)
                if (nonZero.match(argument.trimmed()).hasMatch())
                    return true;
        }
        return false;
    };
    // A row that always edits a stored value, whatever it names.
    const QRegularExpression settingRow(QStringLiteral("^\\s*(SettingNumber|SettingSpinBox)\\s*\\{"));
    QStringList found;
    QDirIterator it(testsupport::sourceDir() + "/qml", {"*.qml", "*.js"}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
        const QStringList lines = QString::fromUtf8(file.readAll()).split('\n');
        const QString name = path.mid(testsupport::sourceDir().size() + 1);
        // The object each line belongs to: its first line, and whether it reads a stored value.
        struct Block
        {
            int depth;
            bool row;
            bool stored;
            QStringList ranges;
        };
        QList<Block> open;
        int depth = 0;
        for (int n = 0; n < lines.size(); ++n) {
            const QString line = lines[n];
            const QString where = QStringLiteral("%1:%2: %3").arg(name).arg(n + 1).arg(line.trimmed());
            if (line.contains(stored) && literalClamp(line))
                found << where;
            if (line.contains(QRegularExpression("\\{\\s*$|\\{[^}]*\\}?\\s*$")) &&
                line.contains(QRegularExpression("^\\s*[A-Z][A-Za-z.]*\\s*\\{")))
                open.append({depth, line.contains(settingRow), false, {}});
            for (Block& b : open) {
                b.stored = b.stored || line.contains(stored);
                if (line.contains(literalRange))
                    b.ranges << where;
            }
            depth += line.count('{') - line.count('}');
            while (!open.isEmpty() && depth <= open.last().depth) {
                const Block b = open.takeLast();
                if (b.row || b.stored)
                    found << b.ranges;
                // A range belongs to the innermost object.
                for (Block& outer : open)
                    for (const QString& r : b.ranges)
                        outer.ranges.removeAll(r);
            }
        }
    }
    found.removeDuplicates();
    EXPECT_EQ(found.join("\n").toStdString(), "");
}

}  // namespace

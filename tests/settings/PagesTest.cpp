// The settings pages offscreen: they load without QML warnings, store what is in range and
// refuse the rest.
#include <algorithm>
#include <cmath>
#include <iterator>
#include <vector>

#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QSignalSpy>

#include "common/ControlStub.h"
#include "StoreFixture.h"
#include "shell/SettingsModel.h"
#include "common/TestSupport.h"

// Drives the settings pages through their own QML functions and checks what reaches the settings
// objects behind them. The fixture opens the settings, publishes them and the menu model to QML,
// and load() puts one page at a time into a window, destroying the page before it. Tests find a
// row by its object name or by the properties it carries, edit it and read the stored value back.
// The two bulk tests at the end walk the rows of many pages: one stores values, reopens the
// settings and compares, the other matches the keys the pages show against the rule tables.
// Unexpected Qt warnings fail a test.
ECS_STARTS_THREADS;

using korvel::ecs::settings::EchoSettings;
using korvel::ecs::settings::EcsSettings;
using korvel::ecs::settings::GroundingCheckSettings;
using korvel::ecs::settings::TargetsSettings;
using korvel::ecs::settings::VesselSettings;
using storetest::Settings;

namespace {

const QString kPages = QStringLiteral("qrc:/common/qml/Settings/TamrixSettingsPages/");

// Holds one engine for the whole test and at most one page window. Pointers to a page or its rows
// are valid until the next load(), so a test that needs two pages must finish with the first
// before it loads the second.
class Pages : public storetest::StoreFixture
{
protected:
    void SetUp() override
    {
        StoreFixture::SetUp();
        // A fatal assertion in the base set-up only returns from that function, so the failure has
        // to be looked up here before the rest builds on a fixture that is not ready.
        if (HasFatalFailure())
            return;
        open();
        // The chart window has loaded the chart settings by the time a page opens.
        ASSERT_TRUE(m_settings->chartSettings()->loadSettings());
        testsupport::installControlStub(m_engine, nullptr, testsupport::sourceDir());
        // The names the pages look up have to be in the context before a page is loaded; its
        // bindings run during creation and would log a reference error for a missing one.
        m_engine.rootContext()->setContextProperty("Settings", m_settings.get());
        m_engine.rootContext()->setContextProperty("SettingsModel", &m_menu);
        // Warnings from the set-up itself are dropped; from here on whatever is logged belongs to
        // the test.
        testsupport::takeQtWarnings();
    }
    void TearDown() override
    {
        // The page goes first, while the settings its bindings refer to still exist, and before
        // the warnings are read, so that what its destruction logs is caught as well.
        delete m_window;
        m_window = nullptr;
        // Joined into one string so that a failure prints the warnings as readable text; no
        // warnings join to an empty string.
        EXPECT_EQ(testsupport::takeQtWarnings().join("\n").toStdString(), "");
        StoreFixture::TearDown();
    }

    // The page inside a window, as the settings menu shows it; null (with the errors) otherwise.
    QObject* load(const QString& page)
    {
        // Ends the life of the previous page and of the pointers tests took from it. Deleting null
        // on the first call is harmless.
        delete m_window;
        QQmlComponent component(&m_engine);
        // The alias makes the loaded page readable as a property of the window. A Loader with a
        // given source loads synchronously by default, so the page is there as soon as create()
        // returns.
        component.setData(QString("import QtQuick 2.15\nimport QtQuick.Window 2.15\n"
                                  "Window { width: 800; height: 600\n"
                                  "  property alias page: loader.item\n"
                                  "  Loader { id: loader; anchors.fill: parent; source: \"%1\" } }\n")
                              .arg(kPages + page)
                              .toUtf8(),
                          QUrl("qrc:/PagesTest.qml"));
        m_window = component.create();
        EXPECT_NE(m_window, nullptr) << component.errorString().toStdString();
        // A page that fails to load leaves the window standing with an empty Loader, so the window
        // and the page are checked apart. The failure is not fatal here: the caller gets null and
        // either asserts on it or hands it to child(), which copes with null.
        QObject* item = m_window ? m_window->property("page").value<QObject*>() : nullptr;
        EXPECT_NE(item, nullptr) << page.toStdString();
        return item;
    }
    // Repeater delegates are found through the item tree only.
    static QObject* find(QObject* root, const QString& name)
    {
        if (!root)
            return nullptr;
        // The QObject tree is tried first, since it also holds objects that are no visual items.
        // The name of `root` itself is not compared, which is why the loop below tests a child
        // before it searches under it.
        if (QObject* found = root->findChild<QObject*>(name))
            return found;
        if (auto* item = qobject_cast<QQuickItem*>(root))
            for (QQuickItem* c : item->childItems()) {
                if (c->objectName() == name)
                    return c;
                if (QObject* found = find(c, name))
                    return found;
            }
        return nullptr;
    }
    // Every item below `root` (in the item tree, the repeaters' delegates among them) that `is`.
    template<typename Is> static QList<QQuickItem*> itemsBelow(QObject* root, const Is& is)
    {
        QList<QQuickItem*> found;
        // A lambda cannot name itself, so it is handed to itself as `self`. The walk goes on below
        // an item that matched, so nested matches are found too, each parent ahead of its
        // children; `root` is not tested.
        const auto walk = [&](const auto& self, QQuickItem* at) -> void {
            for (QQuickItem* child : at->childItems()) {
                if (is(child))
                    found << child;
                self(self, child);
            }
        };
        // Null, or an object that is no item, gives an empty list.
        if (auto* item = qobject_cast<QQuickItem*>(root))
            walk(walk, item);
        return found;
    }
    // The rows of a page that edit a stored value: each names its settings object and key.
    static QList<QQuickItem*> valueRows(QObject* root)
    {
        // property() returns an invalid QVariant for a name the item does not have, so this
        // selects rows by what they carry and needs no list of types or names.
        return itemsBelow(root, [](QQuickItem* item) {
            return item->property("target").isValid() && item->property("key").isValid();
        });
    }
    // Like find(), but a missing object fails the test under its name. It still returns null, so a
    // caller that goes on to use the result directly has to assert on it.
    static QObject* child(QObject* page, const char* name)
    {
        QObject* found = find(page, name);
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
    // Types `text` into the field of a setting row and finishes the entry.
    static bool enter(QObject* row, const QString& text)
    {
        // A row that was not found counts as a refused entry; child() has already reported it.
        if (!row)
            return false;
        QObject* field = row->property("field").value<QObject*>();
        field->setProperty("text", text);
        // The row's commit() answers whether it took the text. If the call does not go through,
        // `accepted` stays invalid and reads as false.
        QVariant accepted;
        QMetaObject::invokeMethod(row, "commit", Q_RETURN_ARG(QVariant, accepted));
        return accepted.toBool();
    }
    // Calls a QML function with one argument or, when `arg` is left out and so is invalid, with
    // none; the two need separate calls because the argument count is part of the match. The
    // return value says whether the function could be called, not what it answered.
    static bool call(QObject* object, const char* function, const QVariant& arg = {})
    {
        QVariant result;
        return arg.isValid()
                   ? QMetaObject::invokeMethod(object, function, Q_RETURN_ARG(QVariant, result), Q_ARG(QVariant, arg))
                   : QMetaObject::invokeMethod(object, function, Q_RETURN_ARG(QVariant, result));
    }

    QQmlEngine m_engine;
    korvel::ecs::gui::SettingsModel m_menu;
    QObject* m_window = nullptr;
};

TEST_F(Pages, EveryPageLoadsWithoutWarnings)
{
    for (const char* page :
         {"SettingsManage.qml", "Units.qml", "Navigation.qml", "Portrayal.qml", "Vectors.qml", "VesselDimensions.qml",
          "Alarms/AlarmFilter.qml", "Alarms/GroundCheck.qml", "Alarms/RoutesAlarms.qml", "TargetsPages/AISFilter.qml",
          "TargetsPages/AISSettings.qml", "TargetsPages/CPA_TCPA.qml"}) {
        SCOPED_TRACE(page);
        // The returned page is not needed, as load() reports a failure itself. Taking the warnings
        // after each page pins them to the page named in the trace; left until TearDown() they
        // would come out as one mixed list.
        load(page);
        EXPECT_EQ(testsupport::takeQtWarnings().join("\n").toStdString(), "");
    }
}

// Own ship keeps the fixing position only in relative motion: only there is it set or reset.
TEST_F(Pages, FixingPositionIsOfferedInRelativeMotionOnly)
{
    EcsSettings* ecs = m_settings->ecsSettings();
    ecs->setSetting(EcsSettings::MOTION_MODE, 0, false);
    QObject* page = load("Navigation.qml");
    ASSERT_TRUE(page);
    // The page stays loaded through the three modes, so the buttons have to follow a change while
    // shown, both appearing (0 to 1) and going away again (1 to 0).
    for (int mode : {0, 1, 0}) {
        ecs->setSetting(EcsSettings::MOTION_MODE, mode, false);
        for (const char* button : {"setFixingPosition", "resetFixingPosition"}) {
            QObject* found = child(page, button);
            ASSERT_TRUE(found);
            EXPECT_EQ(found->property("visible").toBool(), mode == 1) << button << " in mode " << mode;
        }
        // The position itself stays on view in either mode; it is the buttons that come and go.
        EXPECT_TRUE(child(page, "fixingPosition")->property("visible").toBool());
    }
}

TEST_F(Pages, NumbersOutsideTheirRangeAreNeverStored)
{
    // One number row: texts it must refuse, then one it must take. `stored` is a function because
    // the value has to be read anew after each entry, and `expected` is given separately because
    // the file's unit can differ from the text typed.
    struct Case
    {
        const char* page;
        const char* field;
        std::function<QVariant()> stored;
        QStringList refused;
        QString accepted;
        double expected;  // in the file's unit
    };
    Settings& s = *m_settings;
    // Each helper turns a key into a reader for it. The reader keeps the key by value but the
    // settings by reference, so the settings must not be reopened while the cases are in use.
    const auto ecs = [&s](EcsSettings::E_EcsSettings k) { return [&s, k] { return s.ecsSettings()->getSetting(k); }; };
    const auto gc = [&s](GroundingCheckSettings::E_GroundingCheckSettings k) {
        return [&s, k] { return s.groundingCheckSettings()->getSetting(k); };
    };
    const auto targets = [&s](TargetsSettings::E_TargetsSettings k) {
        return [&s, k] { return s.targetsSettings()->getSetting(k); };
    };
    const auto vessel = [&s](VesselSettings::E_VesselSettings k) {
        return [&s, k] { return s.vesselSettings()->getSetting(k); };
    };
    // The refused texts mostly lie just past a limit and the accepted one on or near it: a sector
    // angle of 71 is refused and 70 taken. For `tcpa` the accepted 12.5 minutes are stored as 12.5
    // * 60 = 750 seconds.
    const std::vector<Case> cases = {
        {"Portrayal.qml",
         "waterLevel",
         ecs(EcsSettings::EXCEEDING_WATER_LEVEL),
         {"1000", "20.1", "-20.1", "abc", ""},
         "-20",
         -20},
        {"Portrayal.qml", "waterLevelDuration", ecs(EcsSettings::WATER_LEVEL_DURATION), {"0", "121"}, "120", 120},
        {"Navigation.qml", "resetEdge", ecs(EcsSettings::RESET_DISPLAY_EDGE_PERCENT), {"9", "76"}, "75", 75},
        {"Navigation.qml",
         "stabilisationDeviation",
         ecs(EcsSettings::RESET_DISPLAY_HDG_STAB_DEVIATION),
         {"-1", "46"},
         "0",
         0},
        {"Alarms/RoutesAlarms.qml",
         "timeToXtd",
         ecs(EcsSettings::ROUTE_ALERT_TIME_DEVIATION_ERROR),
         {"0", "61"},
         "60",
         60},
        {"Alarms/RoutesAlarms.qml", "timeToTurn", ecs(EcsSettings::ROUTE_ALERT_TIME_TO_TURN), {"9", "1801"}, "10", 10},
        {"Alarms/AlarmFilter.qml", "sectorAngle", gc(GroundingCheckSettings::GUARD_ZONE_ANGLE), {"71", "-1"}, "70", 70},
        {"Alarms/AlarmFilter.qml",
         "lookAheadTime",
         gc(GroundingCheckSettings::DISTANCE_TIME_VALUE),
         {"0", "60.1"},
         "0.1",
         0.1},
        {"Alarms/AlarmFilter.qml",
         "lookAheadDistance",
         gc(GroundingCheckSettings::DISTANCE_LENGTH_VALUE),
         {"24.01", "-1"},
         "24",
         24},
        {"Alarms/AlarmFilter.qml",
         "catzoc",
         gc(GroundingCheckSettings::ALERT_CATZOC_MANUAL_INPUT_VALUE),
         {"501"},
         "500",
         500},
        {"Alarms/GroundCheck.qml", "sectorAngle", gc(GroundingCheckSettings::GUARD_ZONE_ANGLE), {"71", "-1"}, "70", 70},
        {"Alarms/GroundCheck.qml",
         "detectionTime",
         gc(GroundingCheckSettings::DISTANCE_TIME_VALUE),
         {"0", "60.1"},
         "0.1",
         0.1},
        {"Alarms/GroundCheck.qml",
         "detectionRange",
         gc(GroundingCheckSettings::DISTANCE_LENGTH_VALUE),
         {"24.01", "-1"},
         "24",
         24},
        {"Alarms/GroundCheck.qml",
         "manualCatzoc",
         gc(GroundingCheckSettings::ALERT_CATZOC_MANUAL_INPUT_VALUE),
         {"501", "-1"},
         "500",
         500},
        {"TargetsPages/CPA_TCPA.qml", "cpa", targets(TargetsSettings::AIS_CPA), {"100.1", "-1"}, "100", 100},
        // Minutes on the page, seconds in the file; half-minute steps.
        {"TargetsPages/CPA_TCPA.qml",
         "tcpa",
         targets(TargetsSettings::AIS_TCPA),
         {"180.5", "0.3", "-0.5"},
         "12.5",
         750},
        {"TargetsPages/AISSettings.qml",
         "capacityAis",
         targets(TargetsSettings::AIS_MAX_CAPACITY_AIS),
         {"19", "10001"},
         "10000",
         10000},
        {"TargetsPages/AISSettings.qml",
         "capacityAsm",
         targets(TargetsSettings::AIS_MAX_CAPACITY_ASM),
         {"0"},
         "20",
         20},
        {"VesselDimensions.qml",
         "draught",
         vessel(VesselSettings::VESSEL_DRAUGHT_CURRENT),
         {"1000", "x1"},
         "999.9",
         999.9},
        {"VesselDimensions.qml", "height", vessel(VesselSettings::VESSEL_HEIGHT_MAX), {"999.9", "1000"}, "999", 999},
        {"VesselDimensions.qml", "ccrpA", vessel(VesselSettings::VESSEL_CCRP_A), {"1000"}, "45.5", 45.5},
        {"VesselDimensions.qml",
         "peopleOnBoard",
         vessel(VesselSettings::PEOPLE_ON_BOARD),
         {"10000", "-1"},
         "9999",
         9999},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.page) + " " + c.field);
        QObject* row = child(load(c.page), c.field);
        // Read per case, not assumed to be a default: the cases share one set of settings, and the
        // two alarm pages edit some of the same keys. GUARD_ZONE_ANGLE is already 70 from
        // AlarmFilter.qml when GroundCheck.qml has its turn.
        const QVariant before = c.stored();
        for (const QString& text : c.refused) {
            SCOPED_TRACE(text.toStdString());
            EXPECT_FALSE(enter(row, text));
            // A refusal has to leave the old value in place; a value clamped to the limit would
            // fail here.
            EXPECT_EQ(c.stored(), before);
        }
        EXPECT_TRUE(enter(row, c.accepted));
        EXPECT_NEAR(c.stored().toDouble(), c.expected, 1e-9);
    }
}

TEST_F(Pages, ValuesFollowTheDisplayUnits)
{
    // Depth in feet and distance in kilometres, while the stored values stay in metres and
    // nautical miles. The 10 entered below are feet, 10 * 0.3048 = 3.048 m.
    m_settings->ecsSettings()->setSetting(EcsSettings::UNITS_DEPTH, 1);
    m_settings->ecsSettings()->setSetting(EcsSettings::UNITS_DISTANCE, 1);
    QObject* water = child(load("Portrayal.qml"), "waterLevel");
    EXPECT_TRUE(enter(water, "10"));
    EXPECT_NEAR(m_settings->ecsSettings()->getSetting(EcsSettings::EXCEEDING_WATER_LEVEL).toDouble(), 3.048, 1e-9);

    QObject* cpa = child(load("TargetsPages/CPA_TCPA.qml"), "cpa");
    EXPECT_EQ(cpa->property("field").value<QObject*>()->property("text").toString(), "3.7");  // 2 NM in km
    EXPECT_TRUE(enter(cpa, "1.852"));  // one decimal: 1.9 km
    // The row rounds before it converts: 1.852 km becomes 1.9 km, stored as 1.9 / 1.852, about
    // 1.026 NM and not exactly 1. The 2 NM shown above are 3.704 km, cut to 3.7 by the same single
    // decimal.
    EXPECT_NEAR(m_settings->targetsSettings()->getSetting(TargetsSettings::AIS_CPA).toDouble(), 1.9 / 1.852, 1e-9);
}

TEST_F(Pages, ChoicesStoreOnlyTheListedValues)
{
    // Picks by position in the row's list, not by stored value, and returns whether the row took
    // the choice.
    const auto choose = [](QObject* row, int index) {
        QVariant done;
        QMetaObject::invokeMethod(row, "choose", Q_RETURN_ARG(QVariant, done), Q_ARG(QVariant, index));
        return done.toBool();
    };
    QObject* depth = child(load("Units.qml"), "depth");
    EXPECT_TRUE(choose(depth, 1));
    EXPECT_EQ(m_settings->ecsSettings()->getSetting(EcsSettings::UNITS_DEPTH).toInt(), 1);
    // The depth row has two choices, 0 and 1, so 2 and -1 are the nearest positions off either
    // end. Neither may change the stored 1.
    EXPECT_FALSE(choose(depth, 2));
    EXPECT_FALSE(choose(depth, -1));
    EXPECT_EQ(m_settings->ecsSettings()->getSetting(EcsSettings::UNITS_DEPTH).toInt(), 1);
    // A change made elsewhere shows at once.
    m_settings->ecsSettings()->setSetting(EcsSettings::UNITS_DEPTH, 0);
    EXPECT_EQ(depth->property("box").value<QObject*>()->property("currentIndex").toInt(), 0);

    // Minutes on the page, seconds in the file.
    QObject* vector = child(load("Vectors.qml"), "vectorLength");
    EXPECT_EQ(vector->property("box").value<QObject*>()->property("currentText").toString(), "6 min");
    // Position 3 is the fourth choice, 12 minutes, which the file holds as 12 * 60 = 720 seconds.
    EXPECT_TRUE(choose(vector, 3));
    EXPECT_EQ(m_settings->chartSettings()
                  ->getSetting(korvel::ecs::settings::ChartSettings::OWNSHIP_VELOCITY_VECTOR_LENGTH)
                  .toInt(),
              720);
}

// Every choice a page offers is one the loader takes from the file, and every value the file may
// hold is offered: the page's list and the table of the key are the same values.
TEST_F(Pages, ChoicesOfferWhatTheFileMayHold)
{
    // Counts the rows compared, so that the test cannot pass by finding none, say after a property
    // was renamed.
    int compared = 0;
    for (const char* page : {"Units.qml", "Navigation.qml", "Portrayal.qml", "Vectors.qml", "Alarms/AlarmFilter.qml",
                             "Alarms/GroundCheck.qml"}) {
        SCOPED_TRACE(page);
        QObject* root = load(page);
        ASSERT_TRUE(root);
        const QList<QQuickItem*> rows =
            itemsBelow(root, [](QQuickItem* item) { return item->property("offered").isValid(); });
        for (QQuickItem* row : rows) {
            const QVariantMap limits = row->property("limits").toMap();
            // Rows whose rule is not a list of choices have no table of values to compare with.
            if (limits.value("kind") != "choice")
                continue;
            // Both sides are read as doubles, so an integer in one list equals the same number
            // held as a real in the other.
            QList<double> allowed, listed;
            for (const QVariant& v : limits.value("choices").toList())
                allowed << v.toDouble();
            for (const QVariant& c : row->property("choices").toList())
                listed << c.toMap().value("value").toDouble();
            // A page may offer its choices in any order, so its list is sorted. The table's list
            // is taken as it stands and has to be in ascending order; a value missing, extra or
            // doubled on one side makes the lists differ.
            std::sort(listed.begin(), listed.end());
            EXPECT_EQ(listed, allowed) << row->property("label").toString().toStdString();
            ++compared;
        }
    }
    EXPECT_GT(compared, 0) << "no choice row found";
}

TEST_F(Pages, VesselIdentityTextsMustMatchTheirPatterns)
{
    // As with the numbers, but the text is stored as typed, so what is accepted is also what is
    // expected back.
    struct Case
    {
        const char* field;
        VesselSettings::E_VesselSettings key;
        QStringList refused;
        QString accepted;
    };
    // The refused texts differ from a good one in one respect each: an MMSI with a leading zero,
    // with eight or ten digits, or with a letter; a call sign with a dash or a space, or of 33
    // letters. A ship's name may hold spaces, digits and Cyrillic letters but no slash.
    const std::vector<Case> cases = {
        {"mmsi", VesselSettings::MMSI, {"012345678", "12345678", "1234567890", "12345678a"}, "273123456"},
        {"imo", VesselSettings::IMO, {"123456", "12345678", "12a4567"}, "9074729"},
        {"callSign", VesselSettings::CALL_SIGN, {QString(33, 'A'), "UB-7", "UB 7"}, "UBCD7"},
        {"shipName", VesselSettings::SHIP_NAME, {QString(65, 'a'), "Sea/Star"}, "Морская Звезда 2"},
    };
    QObject* page = load("VesselDimensions.qml");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field);
        QObject* row = child(page, c.field);
        for (const QString& text : c.refused) {
            SCOPED_TRACE(text.toStdString());
            EXPECT_FALSE(enter(row, text));
            // The empty text is the value these keys start with, so the refused texts have to be
            // tried before the accepted one is stored.
            EXPECT_EQ(m_settings->vesselSettings()->getSetting(c.key).toString(), "");
        }
        EXPECT_TRUE(enter(row, c.accepted));
        EXPECT_EQ(m_settings->vesselSettings()->getSetting(c.key).toString(), c.accepted);
    }
}

TEST_F(Pages, AreaGroupSwitchRecomputesTheSummaryFlags)
{
    GroundingCheckSettings* gc = m_settings->groundingCheckSettings();
    // Steps through the keys by number, which relies on the area filters standing next to each
    // other in the enum, from the anchorage area to the traffic separation zone.
    for (int k = GroundingCheckSettings::FILTER_ANCHORAGE_AREA;
         k <= GroundingCheckSettings::FILTER_TRAFFIC_SEPARATION_ZONE; ++k)
        gc->setSetting(static_cast<GroundingCheckSettings::E_GroundingCheckSettings>(k), true);
    QObject* group = child(load("Alarms/AlarmFilter.qml"), "specialAreas");
    // The summary has to be true at this point, or the change to false below would prove nothing.
    ASSERT_TRUE(gc->specalAreasFullCheck());

    // A member switched off elsewhere shows only once the group switch changes.
    gc->setSetting(GroundingCheckSettings::FILTER_CAUTION_AREA, false);
    // The spy starts after the member was switched off, so it counts just the recomputation. Until
    // then the summary keeps its old value, true, although one member is already false; the
    // group's change brings it to false with a single signal.
    QSignalSpy flag(gc, &GroundingCheckSettings::specalAreasFullCheckChanged);
    EXPECT_TRUE(gc->specalAreasFullCheck());
    group->setProperty("checked", false);
    EXPECT_FALSE(gc->specalAreasFullCheck());
    EXPECT_EQ(flag.count(), 1);
}

TEST_F(Pages, SettingsSetsAreManagedFromThePage)
{
    // Results of the page's operations arrive as messages of the menu model. The spy keeps them in
    // order, and lastInfo() gives the first argument of the latest, or an empty string before
    // there is one.
    QSignalSpy info(&m_menu, &korvel::ecs::gui::SettingsModel::showInfo);
    const auto lastInfo = [&info] { return info.isEmpty() ? QString() : info.last().at(0).toString(); };
    QObject* page = load("SettingsManage.qml");
    QObject* activate = child(page, "activate");
    EXPECT_FALSE(activate->property("enabled").toBool());  // no set shown

    // A name the pattern refuses is ignored.
    call(page, "saveNewSet", "../x");
    EXPECT_TRUE(info.isEmpty());
    // The refusal comes before anything touches the disk: not even the directory of the sets
    // exists yet.
    EXPECT_FALSE(QFileInfo::exists(configs()));

    // The draught shows which settings are in force: 4.0 is saved into Alpha, 8.0 is then set over
    // it, activating Alpha has to bring back 4.0, and the factory reset at the end 7.0.
    m_settings->vesselSettings()->setSetting(VesselSettings::VESSEL_DRAUGHT_CURRENT, 4.0);
    call(page, "saveNewSet", "Alpha");
    EXPECT_EQ(lastInfo(), "New settings set saved");
    EXPECT_EQ(page->property("currentSet").toString(), "Alpha");
    EXPECT_TRUE(activate->property("enabled").toBool());

    // An existing name asks first.
    call(page, "saveNewSet", "Alpha");
    // One dialog serves both overwriting and activating; its title tells which question is open,
    // and apply() answers yes.
    QObject* confirm = child(page, "confirm");
    EXPECT_TRUE(confirm->property("visible").toBool());
    EXPECT_EQ(confirm->property("title").toString(), "Overwrite set Alpha?");
    EXPECT_FALSE(activate->property("enabled").toBool());  // everything waits for the dialog
    QMetaObject::invokeMethod(confirm, "apply");
    // Overwriting reports a different message from the first save, so this also shows that the
    // confirmed branch ran.
    EXPECT_EQ(lastInfo(), "Save");

    m_settings->vesselSettings()->setSetting(VesselSettings::VESSEL_DRAUGHT_CURRENT, 8.0);
    // Invoking the signal runs the button's handler without a mouse event. The handler only opens
    // the question; the set is activated by apply() below.
    QMetaObject::invokeMethod(activate, "clicked");
    EXPECT_EQ(confirm->property("title").toString(), "Activate the set Alpha?");
    QMetaObject::invokeMethod(confirm, "apply");
    EXPECT_EQ(lastInfo(), "Set successfully activated");
    EXPECT_DOUBLE_EQ(m_settings->vesselSettings()->getSetting(VesselSettings::VESSEL_DRAUGHT_CURRENT).toDouble(), 4.0);

    // Called directly, past the dialog, to reach the error for a set that does not exist.
    call(page, "activateSet", "Ghost");
    EXPECT_EQ(lastInfo(), "Set activation error");

    call(page, "deleteSet", "Alpha");
    EXPECT_EQ(lastInfo(), "Deleted");
    EXPECT_EQ(page->property("currentSet").toString(), "");
    // The set is gone by now, so the same call has to fail, and say so.
    call(page, "deleteSet", "Alpha");
    EXPECT_EQ(lastInfo(), "Error deleting set");

    call(page, "restoreFactory");
    EXPECT_EQ(lastInfo(), "Restored to Factory Settings");
    EXPECT_DOUBLE_EQ(m_settings->vesselSettings()->getSetting(VesselSettings::VESSEL_DRAUGHT_CURRENT).toDouble(), 7.0);
    testsupport::takeQtWarnings();  // the failed operations' own log lines are no QML warnings
}

namespace {

// The settings pages driven row by row.
const char* const kDrivenPages[] = {"Units.qml",
                                    "Navigation.qml",
                                    "Portrayal.qml",
                                    "Vectors.qml",
                                    "VesselDimensions.qml",
                                    "Odometer.qml",
                                    "Echosounder.qml",
                                    "Alarms/Depth.qml",
                                    "Alarms/AlarmFilter.qml",
                                    "Alarms/GroundCheck.qml",
                                    "Alarms/RoutesAlarms.qml",
                                    "TargetsPages/AISFilter.qml",
                                    "TargetsPages/AISSettings.qml",
                                    "TargetsPages/CPA_TCPA.qml"};

}  // namespace

// Every value a settings page stores loads back at the next start as it was stored, nothing the
// page took refused by the loader: the pages driven as the officer drives them, each number row
// to the least and the most it takes, each choice row through every choice, each switch both
// ways, in either set of display units (a unit's rounding must not carry a value past its row).
TEST_F(Pages, EveryValueAPageStoresLoadsBackUnrefused)
{
    // The values written to the six unit settings before the pages are driven.
    struct Units
    {
        const char* name;
        int distance, smallDistance, depth, vertical, speed, wind;
    };
    // The two sets differ in each of the six units, so every unit is tried in two settings.
    const Units units[] = {{"metric", 0, 1, 0, 0, 0, 0}, {"nautical and imperial", 1, 0, 1, 1, 1, 2}};
    // The offsets of the echo sounder the sensor intake follows.
    m_settings->echoSettings()->setSetting(EchoSettings::CURRENT_ECHOSOUNDER, QStringLiteral("nmea-echo"));
    // A function and not a list, because open() replaces the settings and the old pointers die
    // with them. The order is fixed: position i before the reopening and after it is the same
    // store.
    const auto stores = [this] {
        Settings& s = *m_settings;
        return std::vector<korvel::ecs::settings::SettingsStore*>{&s.ecsSettings()->store(),
                                                                  &s.chartSettings()->store(),
                                                                  &s.vesselSettings()->store(),
                                                                  &s.targetsSettings()->store(),
                                                                  &s.groundingCheckSettings()->store(),
                                                                  &s.echoSettings()->store(),
                                                                  &s.sensorSettings()->store(),
                                                                  &s.commonData()->store()};
    };
    // Each pass sets every row of every page one way; -1 the least, -2 the most, else that choice.
    int rowsDriven = 0;
    for (const Units& u : units) {
        // The negative passes come first and also drive the number rows and switches; from 0 on
        // only choice rows are set. A row of three choices gets index 2, then 0, then 0, 1 and 2.
        // Eight passes reach each choice of a row with up to eight; longer lists would need a
        // higher bound.
        for (int pass = -2; pass < 8; ++pass) {
            SCOPED_TRACE(std::string(u.name) + " pass " + std::to_string(pass));
            EcsSettings* ecs = m_settings->ecsSettings();
            ecs->setSetting(EcsSettings::UNITS_DISTANCE, u.distance);
            ecs->setSetting(EcsSettings::UNITS_SMALL_DISTANCE, u.smallDistance);
            ecs->setSetting(EcsSettings::UNITS_DEPTH, u.depth);
            ecs->setSetting(EcsSettings::UNITS_VERTICAL_MEASUREMENTS, u.vertical);
            ecs->setSetting(EcsSettings::UNITS_VESSEL_SPEED, u.speed);
            ecs->setSetting(EcsSettings::UNITS_WIND_SPEED, u.wind);
            // Records whether some row still has a choice beyond this pass. The negative passes
            // start with true, so the loop cannot end before the choices have been stepped
            // through.
            bool anyChoiceLeft = pass < 0;
            for (const char* page : kDrivenPages) {
                SCOPED_TRACE(page);
                QObject* root = load(page);
                ASSERT_TRUE(root);
                const QList<QQuickItem*> rows = valueRows(root);
                for (QQuickItem* row : rows) {
                    // The units are the pass's.
                    if (QString(page) == "Units.qml")
                        continue;
                    const std::string name = row->objectName().toStdString() + " " +
                                             row->property("label").toString().toStdString() +
                                             row->property("text").toString().toStdString();
                    SCOPED_TRACE(name);
                    // The kind of row is told by the property it has: `offered` for a choice,
                    // `ruled` for a number, `checked` for a switch. Rows with none of these, such
                    // as texts, are left alone and not counted.
                    if (row->property("offered").isValid()) {
                        const int count = row->property("offered").toList().size();
                        const int index = pass == -1 ? 0 : pass == -2 ? count - 1 : pass;
                        anyChoiceLeft = anyChoiceLeft || index < count - 1;
                        // A shorter list has already had its turn in earlier passes.
                        if (index >= count)
                            continue;
                        QVariant done;
                        QMetaObject::invokeMethod(row, "choose", Q_RETURN_ARG(QVariant, done), Q_ARG(QVariant, index));
                        EXPECT_TRUE(done.toBool());
                    } else if (row->property("ruled").isValid()) {
                        if (pass >= 0)
                            continue;
                        // The least or the most the field shows at its decimals.
                        const double scale = std::pow(10.0, row->property("decimals").toInt());
                        // `end` is the limit counted in steps of the last decimal, and rounding
                        // goes inwards so that the text stays within it. A `to` of 44.448 at one
                        // decimal gives 444.48, then 444, typed as 44.4; a `from` of -65.6168
                        // gives -656, typed as -65.6. The 1e-6 absorbs floating-point error: 2.3 *
                        // 100 comes out just under 230, and a bare floor would lose a whole step.
                        const double end = row->property(pass == -1 ? "from" : "to").toDouble() * scale;
                        const double value = (pass == -1 ? std::ceil(end - 1e-6) : std::floor(end + 1e-6)) / scale;
                        EXPECT_TRUE(enter(row, QString::number(value, 'f', row->property("decimals").toInt())))
                            << value;
                    } else if (row->property("checked").isValid()) {
                        if (pass >= 0)
                            continue;
                        QObject* toggle = row->findChild<QObject*>("settingSwitch");
                        ASSERT_TRUE(toggle);
                        // A click toggles, so it is sent only when the switch is not yet in the
                        // wanted state: off in pass -2, on in pass -1.
                        if (row->property("checked").toBool() != (pass == -1))
                            QMetaObject::invokeMethod(toggle, "clicked");
                        EXPECT_EQ(row->property("checked").toBool(), pass == -1);
                    } else {
                        continue;
                    }
                    ++rowsDriven;
                }
            }
            // The page has to go before open() replaces the settings it is bound to. The null
            // keeps the next load() from deleting the window a second time.
            delete m_window;
            m_window = nullptr;
            // What the pages left, against what a fresh start loads.
            std::vector<QVariantMap> written;
            // Copied now, while the old stores still exist.
            for (auto* store : stores())
                written.push_back(store->values());
            open();
            ASSERT_TRUE(m_settings->chartSettings()->loadSettings());
            // Fetched again, since the pointers from before open() belong to the old settings.
            const auto now = stores();
            for (size_t i = 0; i < now.size(); ++i) {
                SCOPED_TRACE(now[i]->fileName().toStdString());
                QStringList refused;
                // A refusal names the path in the file, the text found and the reason; joined into
                // one string, the failure lists them all at once.
                for (const auto& r : now[i]->refusals())
                    refused << r.path.join('/') + " " + r.stored + ": " + r.reason;
                EXPECT_EQ(refused.join("\n").toStdString(), "");
                // Goes through the keys held before the reopening; a key that appears only after
                // loading is not compared.
                for (auto it = written[i].cbegin(); it != written[i].cend(); ++it)
                    EXPECT_EQ(now[i]->value(it.key()), it.value()) << it.key().toStdString();
            }
            EXPECT_TRUE(QDir(current()).entryList({"*.refused-*"}, QDir::Files).isEmpty());
            // The pages again, over the settings just loaded.
            m_engine.rootContext()->setContextProperty("Settings", m_settings.get());
            // Checked at the end, so that the last useful pass is still stored, reloaded and
            // compared.
            if (!anyChoiceLeft)
                break;
        }
    }
    // Guards against a run that finds hardly any rows and so passes without testing much.
    EXPECT_GT(rowsDriven, 100);
}

}  // namespace

namespace {

// The settings pages whose rows set stored values.
std::vector<const char*> valuePages()
{
    std::vector<const char*> pages(std::begin(kDrivenPages), std::end(kDrivenPages));
    // These two pages show stored values as well, so their keys count as shown, though the
    // store-and-reload test does not drive them.
    pages.insert(pages.end(), {"Registration.qml", "Interface.qml"});
    return pages;
}

}  // namespace

// A file replaced by its defaults tells each value a page shows until it is set or confirmed
// there; the rest (state the console keeps, values set elsewhere) no officer can set on a page,
// and told they would stand for good. The table's list of the keys no page shows is the pages'.
TEST_F(Pages, TheKeysNoPageShowsAreThoseTheTableLeavesUntold)
{
    using namespace korvel::ecs::settings;
    Settings& s = *m_settings;
    // A settings object with its rule table. `object` is compared with a row's target to tell
    // which file the row belongs to, and `shown` gathers key names over all the pages, a key on
    // two pages counting once.
    struct File
    {
        QObject* object;
        const SettingRules& rules;
        QString name;
        QSet<QString> shown;
    };
    std::vector<File> files{{s.ecsSettings(), ecsRules(), "ecs.json", {}},
                            {s.chartSettings(), chartRules(), "chart.json", {}},
                            {s.vesselSettings(), vesselRules(), "vessel.json", {}},
                            {s.groundingCheckSettings(), groundingCheckRules(), "groundingCheck.json", {}},
                            {s.targetsSettings(), targetsRules(), "targets.json", {}},
                            {s.echoSettings(), echoRules(), "echo.json", {}},
                            {s.sensorSettings(), sensorRules(), "sensors.json", {}},
                            {s.commonData(), commonDataRules(), "common_data.json", {}}};
    for (const char* page : valuePages()) {
        SCOPED_TRACE(page);
        QObject* root = load(page);
        ASSERT_TRUE(root);
        const QList<QQuickItem*> rows = valueRows(root);
        for (QQuickItem* row : rows) {
            QObject* target = row->property("target").value<QObject*>();
            // Key numbers mean something only together with their settings object, so the target
            // has to match before the key is looked up. A key without a rule in that table is
            // passed over.
            for (File& f : files)
                if (f.object == target && f.rules.rule(row->property("key").toInt()))
                    f.shown.insert(f.rules.names().value(row->property("key").toInt()));
        }
    }
    // Mismatches are gathered and compared once, so a single run names every key that is wrong.
    QStringList wrong;
    for (const File& f : files) {
        for (const QString& name : f.rules.names()) {
            const bool listed = f.rules.unshown().contains(name);
            // Each key has to be either listed as unshown or found on a page, never both and never
            // neither. Equal answers are therefore the error: true and true is a listed key that a
            // page shows, false and false a key that is missing from both.
            if (listed == f.shown.contains(name))
                wrong << f.name + ": " + name + (listed ? " is shown on a page" : " is shown on no page");
        }
    }
    EXPECT_EQ(wrong.join("\n").toStdString(), "");
}

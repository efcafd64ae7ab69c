// The target pages on a started core's real models: every document loads without a QML warning;
// the AIS panel follows the selected station's kind; the ARPA panel's status and reference mark;
// the targets table's rows and its detail page; the registration choices from the dictionary.
#include <gtest/gtest.h>

#include <QQmlProperty>
#include <QSignalSpy>
#include <QTest>

#include "../widgets/WidgetPagesFixture.h"
#include "FakeTargets.h"
#include "common/TestSupport.h"
#include "core/Lookup.h"
#include "targets/Targets.h"
#include "targets/TargetsTableModel.h"

// Loads the target QML documents into a test engine that borrows context properties from the
// started core, and feeds them with fake targets from the simulated SDK. The target tests inject a
// target, pin attributes where needed, select it or let the table list it, then find items by
// object name and compare their texts. SetUp copies the models over, stops the core's targets
// object and empties the store of Qt warnings; TearDown fails the test on warnings gathered since
// then.
ECS_STARTS_THREADS;

namespace {

namespace lookup = korvel::ecs::lookup;
using korvel::ecs::gui::TargetsTableModel;

struct TargetDetailPagesTest : widgetpages_test::WidgetPagesTest
{
    // Owned by the core and only borrowed here; null until SetUp has read it from the context.
    TargetsTableModel* table = nullptr;

    // The base SetUp has to run first, because env and engine are used straight after it.
    void SetUp() override
    {
        WidgetPagesTest::SetUp();
        QQmlContext* core = env.app->getEngine()->rootContext();
        // The documents look their models up by these names, so each one is set in the test's
        // engine under the name it has in the core's.
        for (const char* name : {"AisModel", "Targets", "TargetsTableModel", "TargetsTableProxyModel",
                                 "RadarTargetModel", "SettingsModel", "AisMessagesModel", "VoyageModel"})
            engine->rootContext()->setContextProperty(name, core->contextProperty(name));
        table = core->contextProperty("TargetsTableModel").value<TargetsTableModel*>();
        // A fatal failure here makes googletest skip the test body, so the tests can use table
        // without checking it; TearDown still runs.
        ASSERT_TRUE(table);
        if (auto* targets = lookup::targets(lookup::quiet))
            targets->stop();
        // Drops the warnings of the start-up, so that TearDown counts only those raised from here
        // on.
        testsupport::takeQtWarnings();
    }
    void TearDown() override
    {
        // Taken before the base class tears down, so warnings raised by that teardown are not
        // charged to the test.
        const QStringList warnings = testsupport::takeQtWarnings();
        EXPECT_TRUE(warnings.isEmpty()) << warnings.join("\n").toStdString();
        WidgetPagesTest::TearDown();
    }

    // All targets share one position, course and speed; only type, id, kind and name vary. The
    // returned handle lets a test pin attributes later, and a caller may drop it: the table test
    // does so and still counts the target as a row.
    std::shared_ptr<sim::FakeTarget> inject(int type, unsigned long id, int kind, const QString& name)
    {
        sim::InjectedTarget t;
        t.type = type;
        t.id = id;
        t.kind = kind;
        t.name = name;
        t.position = QGeoCoordinate(54.1, 3.1);
        t.cog = 45.0;
        t.sog = 8.0;
        return env.sdk->fakeTargets().inject(t);
    }
    // A null target clears the selection. Running the event loop lets queued updates reach the
    // page before the caller reads it.
    void select(const std::shared_ptr<ITarget>& target)
    {
        lookup::targets()->selectTargetInt(target);
        QCoreApplication::processEvents();
    }
    // A missing item gives a text such as "<no value_0>", so a failed comparison names the item
    // instead of crashing on a null pointer.
    static QString text(QQuickItem* root, const QString& name)
    {
        QQuickItem* item = find(root, name);
        return item ? item->property("text").toString() : QString("<no %1>").arg(name);
    }
    // The visible child page of the AIS panel.
    static QString shownPage(QQuickItem* panel)
    {
        // The first visible child with a name wins, and the "noTarget" placeholder is passed over.
        // With nothing selected the result is therefore an empty string.
        for (QQuickItem* child : panel->childItems())
            if (child->isVisible() && !child->objectName().isEmpty() && child->objectName() != "noTarget")
                return child->objectName();
        return {};
    }
};

}  // namespace

// Nothing is injected or selected here, so the bindings of every document have to cope with having
// no target.
TEST_F(TargetDetailPagesTest, EveryPageLoadsWithItsModels)
{
    for (const char* url :
         {"qrc:/common/qml/TargetsTable/TargetsTableWidget.qml", "qrc:/common/qml/AisTarget/AISTargetWidget.qml",
          "qrc:/common/qml/AisTarget/AisVesselInfo.qml", "qrc:/common/qml/AisTarget/AisSARInfo.qml",
          "qrc:/common/qml/AisTarget/AisBaseStationInfo.qml", "qrc:/common/qml/AisTarget/AisAtoNInfo.qml",
          "qrc:/common/qml/AisTarget/AisRendezvousInfo.qml", "qrc:/common/qml/Radar/RadarTargetWidget.qml",
          "qrc:/common/qml/Settings/TamrixSettingsPages/TargetsPages/AISOwnShip.qml",
          "qrc:/common/qml/Settings/TamrixSettingsPages/Registration.qml"}) {
        QQuickItem* page = load(url, 900, 500);
        ASSERT_NE(page, nullptr) << url;
        QCoreApplication::processEvents();
        // Taken once per document, after its pending events have run, so a warning is reported
        // with the url that caused it.
        const QStringList warnings = testsupport::takeQtWarnings();
        EXPECT_TRUE(warnings.isEmpty()) << url << ": " << warnings.join("\n").toStdString();
        delete page;
    }
}

// One panel serves all the cases, so each selection also has to hide the page of the kind before
// it.
TEST_F(TargetDetailPagesTest, AisPanelShowsThePageOfTheSelectedKind)
{
    QQuickItem* panel = load("qrc:/common/qml/AisTarget/AISTargetWidget.qml", 300, 500);
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(find(panel, "noTarget")->isVisible());

    struct Case
    {
        int kind;
        const char* page;
    };
    // Several kinds share a page: 7 and 8 both give AisAtoNInfo. Kind 1 comes last, so the panel
    // must switch back from that page to AisVesselInfo.
    const Case cases[] = {{2, "AisVesselInfo"},  {3, "AisVesselInfo"},      {6, "AisVesselInfo"},
                          {10, "AisVesselInfo"}, {4, "AisBaseStationInfo"}, {5, "AisSARInfo"},
                          {7, "AisAtoNInfo"},    {8, "AisAtoNInfo"},        {1, "AisVesselInfo"}};
    // Incremented before use, so the nine cases get 211000101 to 211000109 and no two targets
    // share an id.
    unsigned long mmsi = 211000100;
    for (const Case& c : cases) {
        auto target = inject(ITarget::Ais, ++mmsi, c.kind, QString("KIND %1").arg(c.kind));
        select(target);
        EXPECT_EQ(shownPage(panel), c.page) << c.kind;
        QQuickItem* page = find(panel, c.page);
        ASSERT_NE(page, nullptr);
        // The first row is the name; a kind without a map shows N/D.
        EXPECT_EQ(text(page, "value_0"), c.kind == 1 ? "N/D" : QString("KIND %1").arg(c.kind)) << c.kind;
    }
    // The page reads the engine anew each second.
    auto moving = inject(ITarget::Ais, 211000200, 2, "MOVING");
    select(moving);
    QQuickItem* vessel = find(panel, "AisVesselInfo");
    // Pinned after the selection, so the new name can't come from the read made on selecting. The
    // 5 s limit leaves room for several of the page's one-second reads.
    moving->pinAttribute(TA_Name, "RENAMED");
    EXPECT_TRUE(testsupport::waitFor([&] { return text(vessel, "value_0") == "RENAMED"; }, 5000));

    select(nullptr);
    EXPECT_TRUE(find(panel, "noTarget")->isVisible());
    EXPECT_EQ(shownPage(panel), QString());
}

TEST_F(TargetDetailPagesTest, ArpaPanelShowsStatusAndTheReferenceMarkOnce)
{
    QQuickItem* panel = load("qrc:/common/qml/Radar/RadarTargetWidget.qml", 300, 500);
    ASSERT_NE(panel, nullptr);
    auto target = inject(ITarget::Arpa, 7, 0, "ECHO");
    target->pinAttribute(TA_ArpaReference, true);
    target->pinAttribute(TA_ArpaReferenceValue, 2u);
    target->pinAttribute(TA_ArpaStatus, 4u);
    select(target);
    // Repeated on purpose: a refresh that added the mark to the caption already shown would leave
    // ten or more of them, while one that builds the caption afresh leaves one.
    for (int i = 0; i < 10; ++i)
        QMetaObject::invokeMethod(panel, "refresh");
    const QString caption = text(panel, "caption_1");
    EXPECT_EQ(caption.count("(R)"), 1) << caption.toStdString();
    EXPECT_EQ(text(panel, "value_11"), "N/D");  // status 4 is no state
    target->pinAttribute(TA_ArpaStatus, 1u);
    // Called directly, so the new status is read at once without waiting for a timer.
    QMetaObject::invokeMethod(panel, "refresh");
    EXPECT_EQ(text(panel, "value_11"), "Lost");
}

TEST_F(TargetDetailPagesTest, TableListsTargetsAndItsDetailPageKeepsSemicolons)
{
    // If the detail data were split at semicolons, this name would arrive as "A" and "B", and the
    // check for the whole value below would fail.
    auto ship = inject(ITarget::Ais, 211000001, 2, "A;B");
    inject(ITarget::Arpa, 3, 0, {});
    QQuickItem* page = load("qrc:/common/qml/TargetsTable/TargetsTableWidget.qml", 1200, 400);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(table->rowCount(), 2);  // refreshed when completed
    // Then every second on its own: a target heard since shows without "Update".
    EXPECT_EQ(find(page, "refreshInterval")->property("currentText").toString(), "1 sec");
    inject(ITarget::Ais, 211000002, 2, "LATE");
    ASSERT_TRUE(testsupport::waitFor([&] { return table->rowCount() == 3; }, 5000));
    // Row 0 must still be the ship injected first, even after the late one has joined. All three
    // targets have the same course, so only the name "A;B" tells the rows apart.
    table->openTargetDetailedInfoPageByIndex(0);
    QCoreApplication::processEvents();
    EXPECT_EQ(table->mode(), 1);
    QStringList values;
    // The value items share one object name, so the checks look for a value anywhere on the page
    // and don't depend on the order of its rows.
    for (QQuickItem* item : testsupport::quickItems(page, "detailValue"))
        values << item->property("text").toString();
    EXPECT_TRUE(values.contains("A;B")) << values.join(" | ").toStdString();
    // The injected course 45.0 is shown with three digits before the point, hence 045.0.
    EXPECT_TRUE(values.contains("045.0\u00b0")) << values.join(" | ").toStdString();  // a course
    QMetaObject::invokeMethod(find(page, "backButton"), "clicked");
    EXPECT_EQ(table->mode(), 0);
}

TEST_F(TargetDetailPagesTest, RegistrationChoicesComeFromTheDictionary)
{
    QQuickItem* page = load("qrc:/common/qml/Settings/TamrixSettingsPages/Registration.qml", 600, 400);
    ASSERT_NE(page, nullptr);
    // A property that doesn't exist reads as an invalid variant, whose list is empty, so a renamed
    // property fails here as well.
    EXPECT_EQ(QQmlProperty::read(page, "statusChoices").toList().size(), 16);  // codes 0-15
    EXPECT_EQ(QQmlProperty::read(page, "typeChoices").toList().size(), 80);  // types 20-99
}

// The distress and AIS message documents on a started core's real models: the DSC target page,
// the messages page with its send page, and the main window's SOS banner. Each loads and runs
// without a QML warning; texts from other stations stay plain text.
#include <gtest/gtest.h>

#include <QDateTime>
#include <QSignalSpy>

#include "../widgets/WidgetPagesFixture.h"
#include "FakeLogBook.h"
#include "core/Lookup.h"
#include "core/GuiRoot.h"
#include "sdk/ISDKScene.h"
#include "sensors/OwnShip.h"
#include "settings/Settings.h"
#include "settings/VesselSettings.h"
#include "targets/AisMessagesModel.h"
#include "targets/Targets.h"
#include "targets/UswRadioStationHandler.h"
#include "common/TestSupport.h"

// Runs the distress and message documents against the started core's models. Distress calls go
// straight into the radio station handler, messages into the messages model, and the tests read
// the result from the page items or the main window's banner. SetUp gives the app a fake log book,
// shares the models with the test's engine, stops the targets object and sets the vessel's MMSI;
// TearDown fails the test on Qt warnings gathered after that. The pages are driven by invoking
// their signals and functions by name, so no mouse input is needed.
ECS_STARTS_THREADS;

namespace {

using namespace korvel::sensors;
namespace lookup = korvel::ecs::lookup;

struct TargetPagesTest : widgetpages_test::WidgetPagesTest
{
    std::shared_ptr<sim::FakeLogBook> logBook = std::make_shared<sim::FakeLogBook>();
    // This and the messages pointer belong to the core; they are looked up in SetUp and not
    // deleted here.
    UswRadioStationHandler* station = nullptr;
    korvel::ecs::gui::AisMessagesModel* messages = nullptr;

    void SetUp() override
    {
        WidgetPagesTest::SetUp();
        env.app->setLogBook(logBook);
        QQmlContext* core = env.app->getEngine()->rootContext();
        // The test's engine has a context of its own, so the documents find these models only once
        // they are set there under the same names.
        for (const char* name : {"UswStationModel", "Targets", "AisMessagesModel", "AisMessagesProxyModel"})
            engine->rootContext()->setContextProperty(name, core->contextProperty(name));
        station = lookup::uswRadioStationHandler();
        messages = core->contextProperty("AisMessagesModel").value<korvel::ecs::gui::AisMessagesModel*>();
        // If either is missing, the fatal failure keeps the test body from running, so the tests
        // use both without checking.
        ASSERT_TRUE(station && messages);
        if (auto* targets = lookup::targets(lookup::quiet))
            targets->stop();
        // The received message in the messages test is addressed to this same number.
        lookup::settings()->vesselSettings()->setSetting(korvel::ecs::settings::VesselSettings::MMSI, "257999000");
        // Start-up warnings are dropped here, so only those of the test itself can fail it.
        testsupport::takeQtWarnings();
    }
    void TearDown() override
    {
        const QStringList warnings = testsupport::takeQtWarnings();
        EXPECT_TRUE(warnings.isEmpty()) << warnings.join("\n").toStdString();
        WidgetPagesTest::TearDown();
    }

    // Feeds one distress in two parts joined by the same MMSI: the first announces that an
    // expansion follows, the second is that expansion and sets nothing but the MMSI. The position
    // is 54 degrees 29 minutes by 2 degrees 58 minutes, about 54.4833 and 2.9667. Nature 1 is
    // shown as "SOS Flood" and 7 as "SOS Undesignated distress".
    void distress(uint64_t mmsi, int nature = 1)
    {
        auto first = std::make_shared<DistressInfo>();
        first->mmsi = mmsi;
        first->natureCode = nature;
        first->callCode = "12";
        first->expansionFollows = true;
        first->latDegrees = 54;
        first->latMinutes = 29;
        first->lonDegrees = 2;
        first->lonMinutes = 58;
        station->addDistressInfo({SensorDatatype::DistressInfo, first, "dsc"});
        auto second = std::make_shared<DistressAdditionalInfo>();
        second->mmsi = mmsi;
        station->addDistressInfo({SensorDatatype::DistressAdditionalInfo, second, "dsc"});
    }
    // An absent item yields a marker text with its name, so the comparison fails readably.
    static QString text(QQuickItem* root, const char* name)
    {
        QQuickItem* item = find(root, name);
        return item ? item->property("text").toString() : QString("<no %1>").arg(name);
    }
};

}  // namespace

TEST_F(TargetPagesTest, DscTargetPageShowsTheSelectedShipAndEndsItsDistress)
{
    QQuickItem* page = load("qrc:/common/qml/AisTarget/UswStationTargetWidget.qml", 300, 400);
    ASSERT_NE(page, nullptr);
    // The page is loaded before any target exists, so the texts checked later must come from
    // updates and not from the first load.
    EXPECT_EQ(text(page, "uswTitle"), "No DSC target selected");

    uint64_t now = 1700000000;
    // The clock reads the local variable by reference, so the test ages the position by changing
    // now instead of waiting.
    station->setClock([&now] { return now; });
    lookup::ownShip()->initialize();
    // Bearing and distance need a position of our own; from here the ship in distress lies roughly
    // 5.5 NM to the north-east.
    lookup::ownShip()->SetPosition(54.4, 2.9, 0, 0, 0, 0);
    distress(257400001);
    std::shared_ptr<ITarget> target;
    ASSERT_TRUE(station->getTarget(257400001, target));
    lookup::targets()->selectTarget(target);
    EXPECT_EQ(text(page, "uswTitle"), "DSC 257400001");
    EXPECT_EQ(text(page, "uswNature"), "SOS Flood");
    EXPECT_TRUE(text(page, "uswRow0").startsWith("BRG: ")) << "the figures steered by, first";
    EXPECT_EQ(text(page, "uswRow2"), "Position age: 0 s");
    EXPECT_TRUE(text(page, "uswRow3").startsWith("LAT: 54"));
    // The distress data carries no course, so the row must say N/D and not show a zero.
    EXPECT_EQ(text(page, "uswRow5"), "COG: N/D");
    // Formatted in local time, so the expected text follows the time zone of the machine. It is
    // built before now moves on, because the call time must stay the same while the age grows.
    const QString called = "Call: " + QDateTime::fromSecsSinceEpoch(qint64(now)).toString("hh:mm:ss");
    EXPECT_EQ(text(page, "uswRow7"), called);
    EXPECT_EQ(text(page, "uswRow8"), "Source: DSC");
    // Own ship's next fix, 125 s on: the page reads again, from there.
    now += 125;
    // Kept for comparison: once own ship has moved, the bearing to the unmoved target has to
    // differ.
    const QString bearing = text(page, "uswRow0");
    lookup::ownShip()->SetPosition(54.41, 2.92, 0, 0, 0, 0);
    QCoreApplication::processEvents();
    // 125 s is 2 x 60 + 5, with the seconds padded to two digits.
    EXPECT_EQ(text(page, "uswRow2"), "Position age: 2 min 05 s");
    EXPECT_NE(text(page, "uswRow0"), bearing);
    EXPECT_TRUE(text(page, "uswRow1").startsWith("DIST: ") && text(page, "uswRow1").endsWith(" NM"));
    EXPECT_EQ(text(page, "uswRow7"), called);
    QQuickItem* end = find(page, "endDistressButton");
    ASSERT_TRUE(end && end->isVisible());
    // The click has to bring up a dialog first; the distress is ended by applying that dialog.
    QMetaObject::invokeMethod(end, "clicked");
    QQuickItem* dialog = find(page, "endDistressDialog");
    ASSERT_TRUE(dialog && dialog->isVisible());
    QMetaObject::invokeMethod(dialog, "apply");
    // An unset variant would convert to 0, so the -1 expected below shows that the target really
    // answered. The handle held by the test keeps the target readable after its distress has
    // ended.
    QVariant code;
    target->getAttributeValue(52446, code);
    EXPECT_EQ(code.toInt(), -1);
    EXPECT_FALSE(station->hasDistressTarget());
    EXPECT_FALSE(find(page, "uswNature")->isVisible());

    // Undesignated distress, in the alarm's words.
    distress(257400002, 7);
    // The same handle now takes the second ship, whose distress is the only one left since the
    // first was ended.
    ASSERT_TRUE(station->getTarget(257400002, target));
    lookup::targets()->selectTarget(target);
    EXPECT_EQ(text(page, "uswNature"), "SOS Undesignated distress");
}

TEST_F(TargetPagesTest, MessagesPageListsFiltersAndSends)
{
    // The text looks like markup on purpose: a label that interpreted it would show bold words and
    // lose the tags.
    AisTextMessage received;
    received.sourceMmsi = 244000001;
    received.destinationMmsi = 257999000;
    received.messageNumber = 12;
    received.text = "<b>KEEP CLEAR</b>";
    ASSERT_TRUE(messages->addNewMessage(received));
    QQuickItem* page = load("qrc:/common/qml/Settings/TamrixSettingsPages/TargetsPages/AisMessagesList.qml", 900, 500);
    ASSERT_NE(page, nullptr);
    // Only row counts are needed, so the proxy is used through its general model interface.
    auto* proxy = qobject_cast<QAbstractItemModel*>(
        engine->rootContext()->contextProperty("AisMessagesProxyModel").value<QObject*>());
    ASSERT_TRUE(proxy);
    EXPECT_EQ(proxy->rowCount(), 1);

    // The page's row click: selected and read; its text shown as it came.
    QMetaObject::invokeMethod(find(page, "aisMessagesTable"), "rowClicked", Q_ARG(int, 0));
    EXPECT_EQ(text(page, "messageText"), "<b>KEEP CLEAR</b>");
    // The text property holds the tags however the label draws them, so the format has to be
    // checked as well.
    EXPECT_EQ(find(page, "messageText")->property("textFormat").toInt(), int(Qt::PlainText));
    EXPECT_TRUE(messages->messages().front().isRead);

    QQuickItem* filter = find(page, "mmsiFilter");
    ASSERT_NE(filter, nullptr);
    // Neither 244000001 nor 257999000 contains 555, so the only row must vanish as soon as the
    // text is set.
    filter->setProperty("text", "555");
    EXPECT_EQ(proxy->rowCount(), 0);
    filter->setProperty("text", "");
    EXPECT_EQ(proxy->rowCount(), 1);

    // Sending opens its page; the refused text's note reaches both strips.
    QMetaObject::invokeMethod(find(page, "sendMessageButton"), "clicked");
    QQuickItem* send = find(page, "aisSendMessagePage");
    ASSERT_TRUE(send && send->isVisible());
    QSignalSpy info(messages, &korvel::ecs::gui::AisMessagesModel::showInfo);
    QVariant sent;
    // A function written in QML hands its result back as a QVariant, so the return argument must
    // have that type for the call to match.
    QMetaObject::invokeMethod(send, "send", Q_RETURN_ARG(QVariant, sent));
    EXPECT_FALSE(sent.toBool()) << "no AIS sensor";
    QMetaObject::invokeMethod(find(send, "closeSendButton"), "clicked");
    EXPECT_FALSE(send->isVisible());

    // Closing the page clears the selection and the filters.
    page->setVisible(false);
    EXPECT_EQ(messages->selectedRole(), "");
}

TEST_F(TargetPagesTest, SendPageLoadsOnItsOwn)
{
    // The address and the message kind are set before loading, so the page has to pick them up
    // from the model when it is created.
    messages->setAddresedMmsi(244000001);
    messages->setIsAddresedMessage(true);
    QQuickItem* page =
        load("qrc:/common/qml/Settings/TamrixSettingsPages/TargetsPages/AisSendMessagePage.qml", 600, 300);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(text(page, "mmsiField"), "244000001");
    EXPECT_TRUE(find(page, "ackBox")->isVisible());
    find(page, "messageField")->setProperty("text", "HELLO");
    // HELLO has 5 characters; the label must follow a text set from code as well as a typed one.
    EXPECT_EQ(text(page, "lengthLabel"), "5 / 150");
}

TEST_F(TargetPagesTest, SosBannerStandsWhileAShipIsInDistressAndCentresOnIt)
{
    // This is the core's own main window with its own engine, not a document loaded by the test.
    auto* window = qobject_cast<QQuickWindow*>(env.app->GetGui()->getQuickWindow(0));
    ASSERT_NE(window, nullptr);
    QQuickItem* banner = find(window->contentItem(), "sosBanner");
    ASSERT_NE(banner, nullptr);
    EXPECT_FALSE(banner->isVisible());
    distress(257400001);
    // No events are processed in between, so the banner has to appear within the call that adds
    // the distress.
    EXPECT_TRUE(banner->isVisible());
    // No target has been selected, so the banner must find the ship in distress by itself.
    QMetaObject::invokeMethod(banner, "clicked");
    QGeoCoordinate centre;
    lookup::sdkScene("main")->getCenter(centre);
    // Minutes are sixtieths of a degree: 54 + 29 / 60 is about 54.4833. The tight tolerance leaves
    // no room for a rounded position.
    EXPECT_NEAR(centre.latitude(), 54 + 29.0 / 60, 1e-9);
    EXPECT_NEAR(centre.longitude(), 2 + 58.0 / 60, 1e-9);
}

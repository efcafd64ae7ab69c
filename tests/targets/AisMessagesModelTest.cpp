// AIS text messages: receiving, the class limits, pins, reads and unread marks, sending with its
// acknowledgements, names and centring; the page's view with its filters and order.
#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QSignalSpy>

#include "FakeLogBook.h"
#include "SceneFBO.h"
#include "common/HostFixture.h"
#include "common/TestSupport.h"
#include "core/Lookup.h"
#include "gui/GuiBase.h"
#include "sdk/ISDKScene.h"
#include "settings/Settings.h"
#include "settings/VesselSettings.h"
#include "shell/MessagesModel.h"
#include "targets/AisMessagesModel.h"

// Tests an AIS text message list model and its sorting, filtering view against a fake engine,
// logbook and sensor manager. The fixture builds a fresh core and model for each test, and a test
// then feeds it messages through addNewMessage or the send helper. Results are checked in three
// places: the model's rows, the records in the fake logbook, and the unread marks on injected
// targets together with the GUI status line. Time comes from a fixture field that tests move by
// hand, so stored times and the newest-first order are exact.
ECS_STARTS_THREADS;

using korvel::ecs::gui::AisMessagesModel;
using korvel::ecs::gui::AisMessagesProxyModel;
using korvel::ecs::settings::VesselSettings;
using namespace korvel::sensors;
namespace lookup = korvel::ecs::lookup;

namespace {

// Own ship's MMSI, written to the vessel settings in SetUp. Received messages with this
// destination count as addressed to own ship, and sent rows carry it as their source.
constexpr uint32_t kOwn = 257000000;
// Unix seconds for 14.11.2023 22:13:20 UTC. A test that adds 30 to the clock therefore expects
// 22:13:50 in the list and this value plus 30, times 1000, in the logbook.
constexpr int64_t kStart = 1700000000;

// A destination of 0 makes a broadcast, which is the default. The class counts in these tests
// follow the destination and not the message number, so a number 6 with destination 0 is still a
// broadcast.
AisTextMessage received(uint32_t from, const std::string& text, uint32_t to = 0, int number = 14)
{
    AisTextMessage m;
    m.sourceMmsi = from;
    m.destinationMmsi = to;
    m.text = text;
    m.messageNumber = number;
    return m;
}

// A started core with the logbook, own ship's MMSI and name and an AIS output; the model under
// test on the test's clock, watched by the model tester.
class AisMessagesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Drops warnings left over from earlier, because TearDown expects the collected list to be
        // empty and would otherwise blame this test for them.
        testsupport::takeQtWarnings();
        sim::registerEngineQmlTypes();
        env = std::make_unique<testsupport::HostEnv>();
        // The sensor has to be configured and made active for AIS target data, as sending looks up
        // its output there. A later test clears the active id and sees the send refused.
        env->sensorManager->setConfigs({testsupport::sensor("ais-1", SensorType::Ais)});
        env->sensorManager->setActiveSensorId(SensorType::Ais, SensorDatatype::AisTargetData, "ais-1");
        env->initializeCore();
        env->app->setLogBook(logBook);
        VesselSettings* vessel = lookup::settings()->vesselSettings();
        vessel->setSetting(VesselSettings::MMSI, QString::number(kOwn));
        vessel->setSetting(VesselSettings::SHIP_NAME, "OWN SHIP");
        model = std::make_unique<AisMessagesModel>();
        // The lambda reads the fixture's field at each call, so a test moves the model's time just
        // by changing now.
        model->setClock([this] { return now; });
        // In Warning mode the tester reports a broken model contract as a Qt warning instead of
        // aborting. The check in TearDown turns that warning into a test failure.
        tester = std::make_unique<QAbstractItemModelTester>(model.get(),
                                                            QAbstractItemModelTester::FailureReportingMode::Warning);
    }
    void TearDown() override
    {
        // The tester holds a plain pointer to the model, so it goes first. The model goes before
        // the environment whose services it uses.
        tester.reset();
        model.reset();
        env.reset();
        EXPECT_TRUE(testsupport::takeQtWarnings().isEmpty());
    }

    std::shared_ptr<sim::FakeTarget> inject(uint32_t mmsi, int kind = ATK_ClassA, const QString& name = {})
    {
        sim::InjectedTarget t;
        t.id = mmsi;
        t.kind = kind;
        // The last digit of the MMSI shifts the longitude, so targets stand apart and their place
        // can be worked out: 211000007 gives 3.0 + 7 * 0.01 = 3.07, the value the centring test
        // expects.
        t.position = QGeoCoordinate(54.5, 3.0 + mmsi % 10 * 0.01);
        t.name = name;
        return env->sdk->fakeTargets().inject(t);
    }
    bool unreadMark(const std::shared_ptr<sim::FakeTarget>& t) const
    {
        QVariant v;
        // False both when the attribute cannot be read and when it is unset, so the tests also
        // check for a true mark before they rely on a false one.
        return t->getAttributeValue(TA_UnreadMessages, v) && v.toBool();
    }
    bool statusLine() const
    {
        auto* gui = qobject_cast<korvel::ecs::gui::GuiBase*>(env->app->GetGui());
        // Looks for the permanent message by its key. The result is also false if the GUI is not a
        // GuiBase, which is why tests expect it true at some point before expecting it gone.
        return gui && gui->messagesModel()->hasPermanentMessage("HasUnreadMessage");
    }
    QVariant at(int row, int role) const { return model->index(row, 0).data(role); }
    QString idAt(int row) const { return at(row, AisMessagesModel::IdRole).toString(); }
    // Sends through the data server; the map as the send page builds it.
    bool send(const QString& text, bool broadcast, bool srm = false, bool ack = false)
    {
        // The map keys must match the model's spelling exactly, "aisChanel" included. The
        // addressee is not in the map: it is set beforehand with setAddresedMmsi.
        return model->sendMessage(
            {{"aisChanel", 3}, {"isBroadcast", broadcast}, {"isSrm", srm}, {"isAckRequired", ack}, {"text", text}});
    }

    std::unique_ptr<testsupport::HostEnv> env;
    std::shared_ptr<sim::FakeLogBook> logBook = std::make_shared<sim::FakeLogBook>();
    std::unique_ptr<AisMessagesModel> model;
    std::unique_ptr<QAbstractItemModelTester> tester;
    // Seconds since the epoch, the unit the model's clock returns; the logbook keeps milliseconds.
    int64_t now = kStart;
};

}  // namespace

// Follows one sender through receipt, repeat, refusal and reading. The broadcast and the addressed
// message have the same text and sender, so only the destination and number keep them as two rows.
TEST_F(AisMessagesTest, ReceivedMessagesAreListedStoredAndRepeatsRenewTheirTime)
{
    const auto ferry = inject(211000001);
    EXPECT_TRUE(model->addNewMessage(received(211000001, "KEEP CLEAR")));
    EXPECT_TRUE(model->addNewMessage(received(211000001, "KEEP CLEAR", kOwn, 12)));  // addressed: its own row
    now += 30;
    EXPECT_TRUE(model->addNewMessage(received(211000001, "KEEP CLEAR")));  // a repeat
    // Three accepted adds give two rows: the repeat returns true, but it only moves the time of
    // row 0 forward and leaves the row in its place.
    ASSERT_EQ(model->rowCount(), 2);
    EXPECT_EQ(at(0, AisMessagesModel::TimeRole).toDateTime().toSecsSinceEpoch(), kStart + 30);
    EXPECT_EQ(at(0, AisMessagesModel::TimeUtcRole).toString(), "14.11.2023 22:13:50 UTC");
    // The ferry was injected without a name, so the role gives the placeholder instead of an empty
    // string. Own ship's name comes from the vessel settings.
    EXPECT_EQ(at(0, AisMessagesModel::SourceNameRole).toString(), "N/D");
    EXPECT_EQ(at(1, AisMessagesModel::DestNameRole).toString(), "OWN SHIP");
    EXPECT_EQ(at(1, AisMessagesModel::TypeRole).toInt(), 12);
    EXPECT_FALSE(at(0, 999).isValid());
    EXPECT_EQ(model->columnCount(), 4);

    const auto stored = logBook->aisTextMessages();
    ASSERT_EQ(stored.size(), 2u);
    // The repeat renews the stored record too, so the list and the logbook agree on the time and
    // no third record appears.
    EXPECT_EQ(stored[0].time, uint64_t(kStart + 30) * 1000);
    EXPECT_FALSE(stored[0].sent);
    EXPECT_EQ(stored[0].status, std::optional<uint32_t>(255));
    EXPECT_TRUE(unreadMark(ferry));
    EXPECT_TRUE(statusLine());

    // Another station's addressed message: neither listed nor stored.
    EXPECT_FALSE(model->addNewMessage(received(211000001, "FOR SOMEONE ELSE", 211999999, 12)));
    // A refused add lists nothing.
    logBook->setAisTextAddResult(false);
    EXPECT_FALSE(model->addNewMessage(received(211000002, "LOST")));
    EXPECT_EQ(model->rowCount(), 2);
    EXPECT_EQ(logBook->aisTextMessages().size(), 2u);

    // Reading both rows clears the mark and the status line.
    model->setData(model->index(0, 0), false, AisMessagesModel::IsReadRole);  // any value reads
    EXPECT_TRUE(at(0, AisMessagesModel::IsReadRole).toBool());
    // The mark belongs to the target and not to one message: the sender still has row 1 unread, so
    // it stays until that row is read as well.
    EXPECT_TRUE(unreadMark(ferry));
    model->setData(model->index(1, 0), true, AisMessagesModel::IsReadRole);
    EXPECT_FALSE(unreadMark(ferry));
    EXPECT_FALSE(statusLine());
    EXPECT_TRUE(logBook->aisTextMessages()[1].read);
}

// Takes the prerequisites away one at a time. Each service is put back before the next is removed,
// so every refusal has a single cause.
TEST_F(AisMessagesTest, WithoutOwnMmsiOrServicesNothingIsListed)
{
    lookup::settings()->vesselSettings()->setSetting(VesselSettings::MMSI, "");
    // With no own MMSI there is nothing for the destination to match, so an addressed message is
    // turned down, while the broadcast on the next line needs no such match.
    EXPECT_FALSE(model->addNewMessage(received(211000001, "TO OWN SHIP", kOwn, 12)));
    EXPECT_TRUE(model->addNewMessage(received(211000001, "BROADCAST")));
    env->app->setLogBook({});
    EXPECT_FALSE(model->addNewMessage(received(211000001, "NO LOGBOOK")));
    EXPECT_TRUE(env->logged("Database or sdk is nullptr"));
    EXPECT_FALSE(model->initialize());
    env->app->setLogBook(logBook);
    env->sdk->setAisManagerPresent(false);
    EXPECT_FALSE(model->addNewMessage(received(211000001, "NO AIS")));
    EXPECT_TRUE(env->logged("Ais is nullptr"));
    // Only the broadcast got in; the adds refused for a missing logbook or AIS manager left no row
    // behind.
    EXPECT_EQ(model->rowCount(), 1);
}

// Loads one sent record and two seeded ones, so the direction, id and status of the first can be
// told apart from the others after loading.
TEST_F(AisMessagesTest, StoredMessagesComeBackAndAFailedReadStartsEmpty)
{
    LogRecordAisTextMessage sent;
    sent.time = uint64_t(kStart) * 1000;
    sent.type = 8;
    sent.sourceMmsi = kOwn;
    sent.text = "HELLO";
    sent.sent = true;
    sent.status = 3;
    std::string id;
    // The logbook assigns the id and returns it through the second argument. The model must use
    // that same id for its row, as the id is the key for later updates and removal.
    logBook->addAisTextMessage(sent, id);
    logBook->seedAisTextMessages(2);
    EXPECT_TRUE(model->initialize());
    ASSERT_EQ(model->rowCount(), 3);
    EXPECT_FALSE(at(0, AisMessagesModel::IsIncomingRole).toBool());
    EXPECT_EQ(idAt(0), QString::fromStdString(id));
    EXPECT_EQ(model->messages()[0].status, 3);
    EXPECT_EQ(model->count(AisMessagesModel::Sent), 1);
    EXPECT_TRUE(statusLine()) << "a seeded message is unread";

    // A second model starts without rows, so the zero count shows that the failed read added
    // nothing, and the first model's three rows cannot interfere.
    AisMessagesModel other;
    logBook->setAisTextReadResult(false);
    EXPECT_FALSE(other.initialize());
    EXPECT_TRUE(env->logged("Failed to get messages from database"));
    EXPECT_EQ(other.rowCount(), 0);
}

// Each class has its own limit, and pinned rows form a class of their own. The test fills the
// broadcasts, pins one, refills the free place and then goes one over.
TEST_F(AisMessagesTest, AtTheLimitTheOldestUnpinnedRowOfTheClassGivesWay)
{
    for (int i = 0; i < AisMessagesModel::kLimit; ++i)
        model->addNewMessage(received(211000100 + uint32_t(i), "B" + std::to_string(i)));
    model->addNewMessage(received(211000001, "ADDRESSED", kOwn, 6));
    // Pinning B0 takes it out of the broadcast class, leaving one place there. B90 fills that
    // place without pushing anything out, so the class is full again before NEWEST arrives.
    ASSERT_TRUE(model->setData(model->index(0, 0), true, AisMessagesModel::PinnedRole));
    model->addNewMessage(received(211000190, "B90"));
    // Row 1 holds B1, now the oldest unpinned broadcast and so the next to go. It is selected
    // before the spy is created, so the spy sees only the change caused by its removal.
    const QString second = idAt(1);
    model->setSelectedRole(second);
    QSignalSpy selection(model.get(), &AisMessagesModel::selectedRoleChanged);

    EXPECT_TRUE(model->addNewMessage(received(211000999, "NEWEST")));
    EXPECT_EQ(model->count(AisMessagesModel::IncomingBroadcast), AisMessagesModel::kLimit);
    EXPECT_EQ(model->count(AisMessagesModel::IncomingAddressed), 1);
    EXPECT_EQ(model->count(AisMessagesModel::Pinned), 1);
    // The full broadcast class plus one addressed and one pinned row. NEWEST came in and B1 went
    // out, so the total is the same as before.
    EXPECT_EQ(model->rowCount(), AisMessagesModel::kLimit + 2);
    EXPECT_EQ(at(model->rowCount() - 1, AisMessagesModel::SourceMmsiRole).toUInt(), 211000999u);
    EXPECT_EQ(model->getTextById(second), "") << "the oldest unpinned broadcast went";
    EXPECT_EQ(model->getTextById(idAt(0)), "B0") << "the pinned one stays";
    ASSERT_EQ(selection.count(), 1);
    EXPECT_EQ(model->selectedRole(), "");
    // A received row pushed out by the limit is deleted from the logbook as well. A sent row
    // pushed out the same way stays there, as the sending test shows.
    const auto stored = logBook->aisTextMessages();
    EXPECT_TRUE(
        std::none_of(stored.begin(), stored.end(), [&](const auto& r) { return r.id == second.toStdString(); }));
    // Removing row 1 shifts the rows below it, so the index role must follow the new positions and
    // not the ones given when the rows were added.
    for (int row = 0; row < model->rowCount(); ++row)
        EXPECT_EQ(at(row, AisMessagesModel::IndexRole).toInt(), row);
}

// Pins rows up to the limit, tries one more, then frees a place and tries again. Each row is
// pinned as soon as it is added, so no incoming class fills up and row i stays message i.
TEST_F(AisMessagesTest, PinningIsLimitedMarksReadAndMovesTheClass)
{
    for (int i = 0; i < AisMessagesModel::kLimit + 1; ++i) {
        model->addNewMessage(received(211000100 + uint32_t(i), "P" + std::to_string(i), i % 2 ? kOwn : 0, 6));
        // The first condition is true only for the last message and short-circuits the pin, so
        // that row stays unpinned for the refusal below.
        ASSERT_TRUE(i == AisMessagesModel::kLimit ||
                    model->setData(model->index(i, 0), true, AisMessagesModel::PinnedRole));
    }
    QSignalSpy info(model.get(), &AisMessagesModel::showInfo);
    const int last = AisMessagesModel::kLimit;
    EXPECT_FALSE(model->setData(model->index(last, 0), true, AisMessagesModel::PinnedRole));
    ASSERT_EQ(info.count(), 1);
    EXPECT_EQ(info[0][0].toString(), "The maximum number of pinned messages has been reached.");
    // The refused pin changes nothing on the row; the user only gets the message.
    EXPECT_FALSE(at(last, AisMessagesModel::PinnedRole).toBool());

    EXPECT_TRUE(model->setData(model->index(0, 0), false, AisMessagesModel::PinnedRole));
    EXPECT_TRUE(at(0, AisMessagesModel::IsReadRole).toBool()) << "unpinned, still read";
    EXPECT_EQ(model->count(AisMessagesModel::Pinned), AisMessagesModel::kLimit - 1);
    // Even-numbered messages went to 0, odd ones to own ship. The unpinned row 0 and the last row,
    // which was never pinned, are both even, so both count as broadcasts.
    EXPECT_EQ(model->count(AisMessagesModel::IncomingBroadcast), 2);
    EXPECT_TRUE(model->setData(model->index(last, 0), true, AisMessagesModel::PinnedRole));
    EXPECT_TRUE(logBook->aisTextMessages()[size_t(last)].pinned);
}

// Text from an aid to navigation takes another path: addNewMessage returns true, but the text is
// kept on the target and neither a row nor a logbook record is made.
TEST_F(AisMessagesTest, AidToNavigationTextStaysOnItsTargetUntilRead)
{
    const auto light = inject(992570001, ATK_RealAton);
    EXPECT_TRUE(model->addNewMessage(received(992570001, "LIGHT UNLIT")));
    EXPECT_EQ(model->rowCount(), 0);
    EXPECT_TRUE(logBook->aisTextMessages().empty());
    EXPECT_EQ(light->atonText(), L"LIGHT UNLIT");
    EXPECT_TRUE(unreadMark(light));
    EXPECT_TRUE(statusLine());
    EXPECT_FALSE(model->atonsMessageRead(211000001));
    EXPECT_TRUE(model->atonsMessageRead(992570001));
    EXPECT_FALSE(unreadMark(light));
    EXPECT_FALSE(statusLine());
    // A second call finds nothing unread and returns false, just as the call for an MMSI without
    // such a text did.
    EXPECT_FALSE(model->atonsMessageRead(992570001));
}

// Covers one broadcast and one addressed message, then follows the addressed row's status through
// the acknowledgement codes. Rows are in order of adding: 0 the broadcast, 1 the addressed one, 2
// a received one.
TEST_F(AisMessagesTest, SentMessagesGoOutAndTakeTheirAcknowledgements)
{
    EXPECT_TRUE(send("SAFETY FIRST", true, true));
    auto writes = env->sensorManager->writes();
    ASSERT_EQ(writes.size(), 1u);
    EXPECT_EQ(writes[0].sensorId, "name-ais-1") << "the AIS sensor by its name";
    // An NMEA sentence starts with one character and a two-letter talker, so the formatter begins
    // at offset 3. BBM is the broadcast sentence.
    EXPECT_EQ(writes[0].data.substr(3, 4), "BBM,");
    ASSERT_EQ(model->rowCount(), 1);
    EXPECT_EQ(at(0, AisMessagesModel::TypeRole).toInt(), 14);
    EXPECT_EQ(at(0, AisMessagesModel::SourceMmsiRole).toUInt(), kOwn);
    EXPECT_EQ(at(0, AisMessagesModel::SourceNameRole).toString(), "OWN SHIP");
    EXPECT_EQ(model->getMessageStatusById(idAt(0)), "No acknowledgment required");
    EXPECT_TRUE(logBook->aisTextMessages()[0].sent);

    // Addressed, with an acknowledgement asked for; the addressee's terminal is not ready.
    const auto peer = inject(211000005);
    // An unready terminal does not stop the send. The call still returns true and adds the row,
    // and the user is only told of the DTE state.
    peer->pinAttribute(TA_DteAvailable, false);
    model->setAddresedMmsi(211000005);
    QSignalSpy info(model.get(), &AisMessagesModel::showInfo);
    EXPECT_TRUE(send("MEET AT BUOY 3", false, false, true));
    ASSERT_EQ(info.count(), 1);
    EXPECT_EQ(info[0][0].toString(), "Cannot be transmitted to address (DTE)");
    const QString id = idAt(1);
    EXPECT_EQ(at(1, AisMessagesModel::TypeRole).toInt(), 6);
    EXPECT_EQ(at(1, AisMessagesModel::DestMmsiRole).toUInt(), 211000005u);
    EXPECT_EQ(model->getMessageStatusById(id), "Message sent. No ack.");
    // The identifier is taken from the row because the acknowledgement carries only this number
    // and no message id; it is the sole link back to the row.
    const uint8_t sequence = model->messages()[1].sequenceId;

    // A received message with the same identifier is never acknowledged.
    model->addNewMessage(received(211000005, "HELLO", kOwn, 6));
    model->setSelectedRole(id);
    QSignalSpy status(model.get(), &AisMessagesModel::newMessageStatusReceived);
    AisTextMessageAck ack;
    ack.sequentialId = sequence;
    ack.ackType = 0x100;  // the low 8 bits count
    // 0x100 has low 8 bits of 0, the code for success. Taken whole it would be 256 and match none
    // of the status texts.
    EXPECT_TRUE(model->setMessageReceiveStatus(ack));
    EXPECT_EQ(model->getMessageStatusById(id), "Successfully received");
    ASSERT_EQ(status.count(), 1);
    EXPECT_EQ(status[0][0].toString(), id);
    EXPECT_EQ(logBook->aisTextMessages()[1].status, std::optional<uint32_t>(0));
    EXPECT_EQ(model->getMessageStatusById(idAt(2)), "") << "a received row has no status";
    // Identifiers run from 0 to 3, so 3 wraps to 0. The expectation holds only if the other sent
    // row does not have this identifier, hence the condition.
    ack.sequentialId = uint8_t((sequence + 1) % 4);
    if (model->messages()[0].sequenceId != ack.sequentialId) {
        EXPECT_FALSE(model->setMessageReceiveStatus(ack)) << "no sent row with that identifier";
    }

    struct Status
    {
        uint32_t type;
        const char* text;
    };
    // Repeated acknowledgements for the same identifier keep landing on the same row and replace
    // its status each time. Code 9 stands for a value without a text of its own.
    for (const Status& s : {Status{1, "Broadcast no ack"}, Status{2, "Broadcast restricted"},
                            Status{3, "Broadcast message successfully completed"},
                            Status{4, "Late ack. Valid transaction"}, Status{9, "Status unknown"}}) {
        ack.sequentialId = sequence;
        ack.ackType = s.type;
        model->setMessageReceiveStatus(ack);
        EXPECT_EQ(model->getMessageStatusById(id), s.text);
    }
}

// Identifiers are reused, so one acknowledgement can fit several sent rows. Rows still waiting
// come first, the newest of them before older ones, and an answered row is used only when none is
// waiting.
TEST_F(AisMessagesTest, AcknowledgementsLandOnTheNewestWaitingSentRow)
{
    // Identifiers cycle 0-3: after four sends the fifth shares the first one's.
    for (int i = 0; i < 5; ++i)
        ASSERT_TRUE(send(QString("MESSAGE %1").arg(i), false, false, true));
    // A copy taken before the acknowledgements, good for comparing identifiers. The status checks
    // below fetch the messages again, as this copy does not change.
    const auto rows = model->messages();
    ASSERT_EQ(rows[0].sequenceId, rows[4].sequenceId);
    AisTextMessageAck ack;
    ack.sequentialId = rows[0].sequenceId;
    ack.ackType = 0;
    EXPECT_TRUE(model->setMessageReceiveStatus(ack));
    EXPECT_EQ(model->messages()[4].status, 0);
    // 255 is the status of a row still waiting, so the first acknowledgement left the older row
    // alone.
    EXPECT_EQ(model->messages()[0].status, 255);
    ack.ackType = 4;
    EXPECT_TRUE(model->setMessageReceiveStatus(ack));
    EXPECT_EQ(model->messages()[0].status, 4) << "then the older one still waiting";
    ack.ackType = 1;
    EXPECT_TRUE(model->setMessageReceiveStatus(ack));
    EXPECT_EQ(model->messages()[4].status, 1) << "none waiting: the newest";
}

// Checks the text rules at both edges, then that a full sent class loses its oldest row only once
// the new message has been both written and stored.
TEST_F(AisMessagesTest, SendingRefusesWhatTheUnitCannotSendAndKeepsTheListOnFailure)
{
    QSignalSpy info(model.get(), &AisMessagesModel::showInfo);
    // One text for each reason to refuse: empty, one character over the 150 allowed, lower case,
    // and a character outside the AIS set.
    for (const QString& text : {QString(), QString(151, 'A'), QString("lower case"), QString("EURO \u20ac")}) {
        EXPECT_FALSE(send(text, true)) << text.toStdString();
    }
    EXPECT_EQ(info.count(), 4);
    EXPECT_EQ(info[0][0].toString(), "The text cannot be sent by AIS");
    // Eleven of the 150 letters are replaced by eleven symbols, so the text stays at the longest
    // allowed length and tests the permitted symbols too.
    EXPECT_TRUE(send(QString(150, 'A').replace(0, 11, "#$%&@+*[]()"), true));
    // One write in all, so the four refused texts never reached the sensor.
    EXPECT_TRUE(env->sensorManager->writes().size() == 1);

    // With 90 sent rows, a failed send or add pushes none out.
    for (int i = 1; i < AisMessagesModel::kLimit; ++i)
        ASSERT_TRUE(send(QString("S%1").arg(i), true));
    const QString oldest = idAt(0);
    env->sensorManager->setWritesRefused(true);
    // The sensor refuses the write here, and the logbook refuses the record in the next attempt.
    // Both must leave row 0 and the count alone, so room may be made only after both steps
    // succeed.
    EXPECT_FALSE(send("NOT SENT", true));
    env->sensorManager->setWritesRefused(false);
    logBook->setAisTextAddResult(false);
    EXPECT_FALSE(send("NOT STORED", true));
    logBook->setAisTextAddResult(true);
    EXPECT_EQ(idAt(0), oldest);
    EXPECT_EQ(model->count(AisMessagesModel::Sent), AisMessagesModel::kLimit);
    // The 91st goes, the oldest leaves the list and stays in the logbook.
    EXPECT_TRUE(send("S91", true));
    EXPECT_EQ(model->count(AisMessagesModel::Sent), AisMessagesModel::kLimit);
    EXPECT_NE(idAt(0), oldest);
    EXPECT_EQ(logBook->aisTextMessages().front().id, oldest.toStdString());
    // Removing a sent row lowers the count: the next send pushes none out.
    model->removeMessage(idAt(5));
    const QString first = idAt(0);
    EXPECT_TRUE(send("S92", true));
    EXPECT_EQ(idAt(0), first);

    // No AIS sensor: nothing goes.
    env->sensorManager->setActiveSensorId(SensorType::Ais, SensorDatatype::AisTargetData, "");
    EXPECT_FALSE(send("NO SENSOR", true));
}

// Works on five rows: two from the ferry, one from an unknown station, one reply to the ferry and
// later one broadcast. The row numbers below rely on this order.
TEST_F(AisMessagesTest, NamesSelectionCentringAndRemoval)
{
    const auto ferry = inject(211000007, ATK_ClassA, "SKARVEL FERRY");
    model->addNewMessage(received(211000007, "FIRST"));
    model->addNewMessage(received(211000007, "SECOND"));
    model->addNewMessage(received(211000008, "NAMELESS"));
    model->setAddresedMmsi(211000007);
    ASSERT_TRUE(send("REPLY", false));
    EXPECT_EQ(model->getNameByMmsi(211000007), "SKARVEL FERRY");
    EXPECT_EQ(model->getNameByMmsi(211000008), "");
    // Names are not filled in when they are looked up; this call copies them from the targets into
    // the rows, for senders and addressees, and into the logbook.
    model->checkTargetsNames();
    EXPECT_EQ(at(0, AisMessagesModel::SourceNameRole).toString(), "SKARVEL FERRY");
    EXPECT_EQ(at(3, AisMessagesModel::DestNameRole).toString(), "SKARVEL FERRY");
    EXPECT_EQ(logBook->aisTextMessages()[0].sourceName, "SKARVEL FERRY");

    // The oldest unread message of the sender is read and selected.
    EXPECT_TRUE(model->selectMessageByMmsi(211000007));
    EXPECT_EQ(model->selectedRole(), idAt(0));
    EXPECT_TRUE(model->selectMessageByMmsi(211000007));
    EXPECT_EQ(model->selectedRole(), idAt(1));
    // The sender has no unread message left, so the call still returns true but clears the
    // selection instead of keeping the last one.
    EXPECT_TRUE(model->selectMessageByMmsi(211000007));
    EXPECT_EQ(model->selectedRole(), "");
    EXPECT_FALSE(unreadMark(ferry));

    // Centring: on the sender, on the addressee; a broadcast's addressee is nobody.
    QSignalSpy info(model.get(), &AisMessagesModel::showInfo);
    EXPECT_TRUE(model->centerOnTarget(0));
    QGeoCoordinate centre;
    lookup::sdkScene("main")->getCenter(centre);
    EXPECT_NEAR(centre.longitude(), 3.07, 1e-9);
    // Row 3 was sent by own ship, so the view is centred on its addressee, the ferry, and not on
    // its source.
    EXPECT_TRUE(model->centerOnTarget(3));
    EXPECT_FALSE(model->centerOnTarget(2)) << "no target of that MMSI";
    ASSERT_TRUE(send("ALL SHIPS", true));
    EXPECT_FALSE(model->centerOnTarget(4));
    EXPECT_FALSE(model->centerOnTarget(99));
    // Three centring calls failed but only two showed a message, so one kind of refusal is silent.
    EXPECT_EQ(info.count(), 2);
    EXPECT_EQ(info[0][0].toString(), "Could not center to target");

    model->setSelectedRole(idAt(2));
    const QString removed = idAt(2);
    model->removeMessage(removed);
    EXPECT_EQ(model->selectedRole(), "");
    EXPECT_EQ(model->rowCount(), 4);
    EXPECT_EQ(model->getTextById(removed), "");
    // Three received and two sent messages were stored. Removing a row by hand deletes its record
    // too, which leaves four.
    EXPECT_EQ(logBook->aisTextMessages().size(), 4u);
}

// The unread state is kept in the model's rows, and the mark on the target is only a copy of it,
// so it can be set again from the rows.
TEST_F(AisMessagesTest, RemarkingRepeatsTheUnreadMarks)
{
    const auto ferry = inject(211000007);
    model->addNewMessage(received(211000007, "FIRST"));
    env->sdk->fakeTargets().setUnreadMark(211000007, false);  // the engine forgot, say after a restart
    model->remarkUnread();
    EXPECT_TRUE(unreadMark(ferry));
}

// Three rows with different class, sender and time let each filter be recognised by the rows it
// leaves. The clock moves 10 seconds between them so that the time order is clear.
TEST_F(AisMessagesTest, ViewFiltersAndOrders)
{
    AisMessagesProxyModel proxy;
    proxy.initialize(model.get());
    QAbstractItemModelTester proxyTester(&proxy, QAbstractItemModelTester::FailureReportingMode::Warning);
    inject(211000007, ATK_ClassA, "Skarvel Ferry");
    model->addNewMessage(received(211000007, "ONE", 0, 14));
    now += 10;
    model->addNewMessage(received(244123456, "TWO", kOwn, 6));
    now += 10;
    model->addNewMessage(received(211007000, "THREE", kOwn, 12));
    model->checkTargetsNames();
    // Pinning TWO also marks it as read, so show filter 3 leaves it out and filter 4 shows it
    // alone.
    model->setData(model->index(1, 0), true, AisMessagesModel::PinnedRole);

    // Takes the ids in view order and asks the source model for their texts, so the lists compared
    // below show both which rows passed and their order.
    const auto texts = [&] {
        QStringList out;
        for (int row = 0; row < proxy.rowCount(); ++row)
            out << model->getTextById(proxy.index(row, 0).data(AisMessagesModel::IdRole).toString());
        return out;
    };
    EXPECT_EQ(texts(), (QStringList{"THREE", "TWO", "ONE"})) << "newest first";
    // The starting state counts as ascending although the newest row is on top; the flag turns
    // false when the oldest comes first.
    EXPECT_TRUE(proxy.isSortAsc());

    struct Case
    {
        int show;
        QString mmsi;
        QString name;
        QStringList rows;
    };
    // The filters combine, as the last case shows: "007" is in the MMSI of both ONE and THREE, but
    // show filter 2 lets only addressed messages through, so ONE drops out. Name matching ignores
    // case, so "SKARVEL" finds "Skarvel Ferry".
    const Case cases[] = {
        {1, "", "", {"ONE"}},
        {2, "", "", {"THREE", "TWO"}},
        {3, "", "", {"THREE", "ONE"}},
        {4, "", "", {"TWO"}},
        {0, "1000", "", {"ONE"}},  // anywhere in the MMSI
        {0, "2570", "", {"THREE", "TWO"}},  // the addressee's MMSI
        {0, "", "SKARVEL", {"ONE"}},
        {0, "", "own", {"THREE", "TWO"}},
        {0, "", "n/d", {"THREE", "TWO", "ONE"}},  // every row has an empty name
        {2, "007", "", {"THREE"}},
    };
    QSignalSpy shown(&proxy, &AisMessagesProxyModel::showFilterChanged);
    for (const Case& c : cases) {
        // All three filters are set for each case, so nothing from the case before is left when
        // the rows are compared.
        proxy.setShowFilter(c.show);
        proxy.setFilterMmsi(c.mmsi);
        proxy.setFilterName(c.name);
        EXPECT_EQ(texts(), c.rows) << c.show << " " << c.mmsi.toStdString() << " " << c.name.toStdString();
    }
    const int changes = shown.count();
    // The last case left the show filter at 2, so this sets the value it already has.
    proxy.setShowFilter(2);
    EXPECT_EQ(shown.count(), changes) << "an equal value: no signal";

    proxy.setShowFilter(0);
    proxy.setFilterMmsi("");
    QSignalSpy column(&proxy, &AisMessagesProxyModel::sortColumnChanged);
    // 6 is already the sort column, so setting it again reverses the direction. The column itself
    // does not change, and its signal stays silent through both calls.
    proxy.setSortColumn(6);
    EXPECT_EQ(texts(), (QStringList{"ONE", "TWO", "THREE"}));
    EXPECT_FALSE(proxy.isSortAsc());
    proxy.setSortColumn(6);
    EXPECT_EQ(texts(), (QStringList{"THREE", "TWO", "ONE"}));
    EXPECT_EQ(column.count(), 0);
    proxy.setSortColumn(2);  // another role: the source order
    EXPECT_EQ(texts(), (QStringList{"ONE", "TWO", "THREE"}));
    EXPECT_EQ(column.count(), 1);
}

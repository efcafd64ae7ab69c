// The NAVTEX message table: rows, texts, sorting and filtering, the host store's operations and
// their failures, and the roads of a message into the user object being edited.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTest>

#include <sys/prctl.h>

#include "common/TestSupport.h"
#include "common/ScopedZone.h"
#include "common/ViewModelFixture.h"
#include "core/App.h"
#include "gui/GuiBase.h"
#include "userobjects/ManualUpdates.h"
#include "userobjects/ManualUpdatesAttributesModel.h"
#include "userobjects/ManualUpdatesObjectEditorModel.h"
#include "widgets/NavtexModel.h"

ECS_STARTS_THREADS;

namespace {

using namespace korvel::ecs::gui;
using viewmodels_test::HostEnv;

// The store with a failure switch per operation and a count of the calls.
class FakeFailingNavtex : public sim::FakeNavtex
{
public:
    // Each switch turns one override into a failing host call. With all of them off the store
    // behaves like its base class.
    bool failHeaders = false, failDelete = false, failGet = false, failRead = false, failFilter = false;
    // Counts entries into the five overrides, refused calls included. Other store calls such as
    // addMessage do not move it.
    int calls = 0;
    // Message numbers, not rows. Unlike failDelete it refuses chosen messages only, so one
    // deletion can fail in the middle of several.
    std::vector<int> deleteFailsFor;

    bool getMessageHeaders(std::vector<korvel::NavtexMessageHeader>& headers) override
    {
        ++calls;
        // The base fills the list before the failure is applied, so the caller gets a partly
        // filled list together with false. Two stored messages give one header.
        const bool ok = FakeNavtex::getMessageHeaders(headers);
        if (failHeaders && !headers.empty())
            headers.pop_back();  // what the host put in stays
        return ok && !failHeaders;
    }
    bool deleteMessage(int number) override
    {
        ++calls;
        // A refused deletion returns before the base is reached, so the message stays in the
        // store.
        if (failDelete || std::find(deleteFailsFor.begin(), deleteFailsFor.end(), number) != deleteFailsFor.end())
            return false;
        return FakeNavtex::deleteMessage(number);
    }
    bool getMessage(int number, korvel::NavtexMessage& message) override
    {
        ++calls;
        // With the switch on the base is not called, and the caller's message stays as it was
        // passed in.
        return !failGet && FakeNavtex::getMessage(number, message);
    }
    bool setMessageRead(int number) override
    {
        ++calls;
        return !failRead && FakeNavtex::setMessageRead(number);
    }
    bool getFilter(int frequency, korvel::NavtexFilter& filter) override
    {
        ++calls;
        return !failFilter && FakeNavtex::getFilter(frequency, filter);
    }
};

// Builds a message that starts out unread, which is the last true in the header. The time is in
// seconds since the epoch, and the frequency is cast from a plain int so that tests can pass
// values without a text, such as 7.
korvel::NavtexMessage message(int number, const std::string& code, int frequency, int64_t time, bool valid,
                              const std::string& text = "TEXT")
{
    korvel::NavtexMessage m;
    m.header = {number, code, korvel::NavtexMessageFrequency(frequency), time, valid, true};
    m.text = text;
    return m;
}

// Gives each test its own app, store and model. Members are destroyed in reverse order, so the
// model goes before the store and the app it was using.
struct NavtexTest : ::testing::Test
{
    HostEnv env;
    // The test keeps its own share, so it can flip switches and look at the messages even after
    // the app was given an empty store.
    std::shared_ptr<FakeFailingNavtex> store = std::make_shared<FakeFailingNavtex>();
    std::unique_ptr<NavtexModel> model;
    // Borrowed from the model and valid only as long as the model lives.
    QSortFilterProxyModel* proxy = nullptr;

    void SetUp() override
    {
        env.app->setNavtex(store);
        model = std::make_unique<NavtexModel>();
        proxy = qobject_cast<QSortFilterProxyModel*>(model->getSortFilterProxyModel());
        ASSERT_NE(proxy, nullptr);
    }
    // Goes through the host's header list as the program would. A failed assertion here leaves
    // only this helper, not the test that called it.
    void fill(const std::vector<korvel::NavtexMessage>& messages)
    {
        for (const auto& m : messages)
            store->addMessage(m);
        ASSERT_TRUE(model->refreshHeaders());
    }
    // The proxy's column of one role, top to bottom.
    QStringList shown(int role) const
    {
        QStringList out;
        // Values are compared as text, so a bool reads "true" or "false" and message number 4
        // reads "4". Rows hidden by a filter do not appear.
        for (int row = 0; row < proxy->rowCount(); ++row)
            out << proxy->index(row, 0).data(role).toString();
        return out;
    }
    // Finds where a message stands after sorting and filtering. The result is -1 when it is hidden
    // or gone, a row the model's operations refuse.
    int proxyRowOf(int number) const
    {
        for (int row = 0; row < proxy->rowCount(); ++row)
            if (proxy->index(row, 0).data(NavtexModel::IndexRole).toInt() == number)
                return row;
        return -1;
    }
};

TEST_F(NavtexTest, RowsCarryTheTextsOfCodesAndFrequencies)
{
    // The first character of a code is the transmitter, the second selects the subject and the
    // rest is the number: "FA12" gives "F", "Navigational warnings" and "12". Unknown subject
    // characters (W, 1), frequency 7 and codes that are too short give empty texts. The last code
    // starts with a letter of two UTF-8 bytes that must count as one character, or the subject
    // would be read from the wrong place. Its literal is split because "A12" would otherwise be
    // taken into the hex escape.
    const struct
    {
        std::string code;
        int frequency;
        QString transmitter, subject, number, frequencyText;
    } cases[] = {
        {"FA12", 2, "F", "Navigational warnings", "12", "518 kHz"},
        {"XL03", 0, "X", "Other navigational warnings", "03", "Not over air"},
        {"XZ00", 1, "X", "No message", "00", "490 kHz"},
        {"XN01", 3, "X", "Not used", "01", "4209.5 kHz"},
        {"XW02", 2, "X", "", "02", "518 kHz"},
        {"X102", 2, "X", "", "02", "518 kHz"},
        {"XA05", 7, "X", "Navigational warnings", "05", ""},
        {"F", 2, "F", "", "", "518 kHz"},
        {"", 2, "", "", "", "518 kHz"},
        {"\xc3\x98"
         "A12",
         2, "\u00d8", "Navigational warnings", "12", "518 kHz"},
    };
    int number = 0;
    for (const auto& c : cases) {
        ++number;
        // Rising numbers and times let the checks below derive both from the row: row 0 holds
        // number 1 and time 1001. The source model keeps the store's order, only the proxy sorts.
        store->addMessage(message(number, c.code, c.frequency, 1000 + number, true));
    }
    ASSERT_TRUE(model->refreshHeaders());
    ASSERT_EQ(model->rowCount(), number);
    EXPECT_EQ(model->columnCount(), 7);
    for (int row = 0; row < number; ++row) {
        const auto& c = cases[row];
        SCOPED_TRACE(c.code);
        // Every column serves every role.
        const QModelIndex index = model->index(row, 6);
        EXPECT_EQ(index.data(NavtexModel::TransmitterRole).toString(), c.transmitter);
        EXPECT_EQ(index.data(NavtexModel::SubjectRole).toString(), c.subject);
        EXPECT_EQ(index.data(NavtexModel::NumberRole).toString(), c.number);
        EXPECT_EQ(index.data(NavtexModel::FrequencyRole).toString(), c.frequencyText);
        EXPECT_EQ(index.data(NavtexModel::IndexRole).toInt(), row + 1);
        EXPECT_EQ(index.data(NavtexModel::DateTimeRole).toDateTime().toSecsSinceEpoch(), 1001 + row);
        // The seconds alone would be equal for a UTC value too, so the local time spec is checked
        // separately.
        EXPECT_EQ(index.data(NavtexModel::DateTimeRole).toDateTime().timeSpec(), Qt::LocalTime);
        // Nothing is offered under the display role. Views have to ask for the named roles.
        EXPECT_FALSE(index.data(Qt::DisplayRole).isValid());
    }
    EXPECT_FALSE(model->index(0, 0).data(NavtexModel::TransmitterRole).isNull());
    // The numbers are pinned as literals: Qt::UserRole is 256, so the model's roles run from 257
    // to 264.
    EXPECT_EQ(model->roleNames().value(257), "IndexRole");
    EXPECT_EQ(model->roleNames().value(264), "UnreadRole");
    EXPECT_EQ(model->subjects().size(), 12);
    EXPECT_EQ(model->subjects().front(), "Navigational warnings");
    EXPECT_EQ(model->subjects().back(), "Other navigational warnings");
    // The list position equals the frequency value used in the cases above: 0 is "Not over air"
    // and 3 is "4209.5 kHz".
    EXPECT_EQ(model->frequencies(), QStringList({"Not over air", "490 kHz", "518 kHz", "4209.5 kHz"}));
}

TEST_F(NavtexTest, StartsNewestFirstAndSortsByTheChosenRole)
{
    // The times are out of step with the numbers, so sorting by number cannot pass for sorting by
    // time: 400, 300, 200, 100 belong to messages 4, 1, 3, 2.
    fill({message(1, "BA01", 2, 300, true), message(2, "AW02", 2, 100, false), message(3, "CB03", 2, 200, true),
          message(4, "DE04", 2, 400, false)});
    EXPECT_EQ(shown(NavtexModel::IndexRole), QStringList({"4", "1", "3", "2"})) << "newest first";

    model->sortColumn(0, "StatusRole", Qt::AscendingOrder);
    EXPECT_EQ(proxy->sortRole(), NavtexModel::StatusRole);
    const QStringList status = shown(NavtexModel::StatusRole);
    // Messages 2 and 4 are the invalid ones. Only the status texts are compared, so the order
    // between the two is left open.
    EXPECT_EQ(status.mid(0, 2), QStringList({"false", "false"})) << "invalid messages first";

    model->sortColumn(0, "SubjectRole", Qt::AscendingOrder);
    // Message 2 has the code "AW02", and W has no subject text.
    EXPECT_EQ(shown(NavtexModel::SubjectRole).first(), "") << "an empty subject text sorts first";

    model->sortColumn(0, "TransmitterRole", Qt::DescendingOrder);
    EXPECT_EQ(shown(NavtexModel::TransmitterRole), QStringList({"D", "C", "B", "A"}));

    model->sortColumn(0, "NoSuchRole", Qt::AscendingOrder);
    // An unknown role name falls back to role 0, the display role, and does not keep the previous
    // one.
    EXPECT_EQ(proxy->sortRole(), 0);

    // The order survives a reload.
    model->sortColumn(1, "DateTimeRole", Qt::AscendingOrder);
    // The new message is the oldest, so it has to land on top of the ascending order, not at the
    // end where it was added.
    store->addMessage(message(5, "EA05", 2, 50, true));
    ASSERT_TRUE(model->refreshHeaders());
    EXPECT_EQ(shown(NavtexModel::IndexRole), QStringList({"5", "2", "3", "1", "4"}));
}

TEST_F(NavtexTest, FiltersCompareWithAllOrAContainedText)
{
    fill({message(1, "BA01", 2, 100, true), message(2, "BE02", 1, 200, true), message(3, "CA03", 2, 300, true),
          message(4, "BA04", 7, 400, true)});
    auto* filters = qobject_cast<NavtexSortFilterProxyModel*>(proxy);
    ASSERT_NE(filters, nullptr);
    // An empty text and "All" both let everything through. Other texts are case-sensitive, which
    // is why "b" finds nothing, and the three conditions must hold together: "B" leaves 4, 2, 1
    // and "518 kHz" leaves 3, 1, so both with the subject leave 1. Message 4 has no frequency
    // text, so it passes only while the frequency is not filtered.
    const struct
    {
        QString transmitter, frequency, subject;
        QStringList numbers;
    } cases[] = {
        {"", "", "", {"4", "3", "2", "1"}},
        {"All", "All", "All", {"4", "3", "2", "1"}},
        {"B", "All", "All", {"4", "2", "1"}},
        {"b", "", "", {}},
        {"All", "518 kHz", "All", {"3", "1"}},
        {"All", "All", "Meteorological forecasts", {"2"}},
        {"B", "518 kHz", "Navigational warnings", {"1"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE((c.transmitter + "/" + c.frequency + "/" + c.subject).toStdString());
        // The proxy keeps its filters between cases, so each case has to set all three.
        filters->setTransmitter(c.transmitter);
        filters->setFrequency(c.frequency);
        filters->setSubject(c.subject);
        EXPECT_EQ(shown(NavtexModel::IndexRole), c.numbers);
    }
}

TEST_F(NavtexTest, HostFailuresAndAMissingStore)
{
    fill({message(1, "AA01", 2, 100, true), message(2, "AA02", 2, 200, true)});
    // Created after the fill, so the reset of the first load is not counted.
    QSignalSpy reset(model.get(), &QAbstractItemModel::modelReset);
    store->failHeaders = true;
    // A host failure is only logged. False is kept for a missing store, as the calls further down
    // show.
    EXPECT_TRUE(model->refreshHeaders()) << "the reset still ends";
    EXPECT_EQ(reset.count(), 1);
    EXPECT_EQ(model->rowCount(), 1) << "what the host put in stays";
    EXPECT_TRUE(env.logged("failed to get navtex message headers"));

    // The model notices the change at its next call, without being created again.
    env.app->setNavtex({});
    EXPECT_FALSE(model->refreshHeaders());
    // Row 0 still exists, so this call and the next get past the range check and fail on the
    // missing store.
    EXPECT_FALSE(model->removeMessage(0));
    EXPECT_FALSE(model->loadMessage(0));
    EXPECT_FALSE(model->setFilters(2, "A", "B"));
    EXPECT_TRUE(model->getFilters(2).isEmpty());
    // One line for each of the five calls above. The earlier header failure logged a different
    // text.
    EXPECT_EQ(env.logger->countContaining("navtex is nullptr"), 5u);
    EXPECT_EQ(model->rowCount(), 1) << "the table keeps its rows";
}

TEST_F(NavtexTest, RowsOutOfRangeReachNoHost)
{
    fill({message(1, "AA01", 2, 100, true)});
    // One row is loaded, so only 0 is valid: the values are one below, one past the end and far
    // outside.
    for (int row : {-1, 1, 100}) {
        SCOPED_TRACE(row);
        // Loading the headers in fill was already counted, and so must be cleared.
        store->calls = 0;
        EXPECT_FALSE(model->removeMessage(row));
        EXPECT_FALSE(model->loadMessage(row));
        EXPECT_EQ(store->calls, 0);
    }
    // There is no read message until a load has reached the store.
    EXPECT_EQ(model->getReadMessage(), nullptr);
    EXPECT_EQ(store->messages().size(), 1u);
}

TEST_F(NavtexTest, RemovingOneAndAllIncludingHiddenRows)
{
    fill({message(1, "AA01", 2, 100, true), message(2, "BA02", 2, 200, true), message(3, "BA03", 2, 300, true)});
    // The model's operations take rows as the proxy shows them, so the number has to be translated
    // first.
    EXPECT_TRUE(model->removeMessage(proxyRowOf(2)));
    EXPECT_EQ(model->rowCount(), 2);

    store->failDelete = true;
    EXPECT_FALSE(model->removeMessage(0));
    EXPECT_TRUE(env.logged("failed to delete message"));
    store->failDelete = false;

    store->addMessage(message(4, "BA04", 2, 400, true));
    ASSERT_TRUE(model->refreshHeaders());
    qobject_cast<NavtexSortFilterProxyModel*>(proxy)->setTransmitter("A");
    ASSERT_EQ(proxy->rowCount(), 1);
    // The filter shows message 1 alone and hides 3 and 4. A refusal for 4 must not keep the other
    // two from being deleted.
    store->deleteFailsFor = {4};
    model->deleteAll();
    EXPECT_TRUE(env.logged("failed to delete message4"));
    ASSERT_EQ(store->messages().size(), 1u) << "hidden rows are deleted too";
    EXPECT_EQ(store->messages()[0].header.number, 4);
    // The source model counts message 4 although the filter still hides it.
    EXPECT_EQ(model->rowCount(), 1);
}

TEST_F(NavtexTest, LoadingMakesTheReadMessage)
{
    // The sign follows the POSIX rule, where minus lies east of Greenwich. 1717236300 is 10:05 UTC
    // on 1 June 2024, so the text below must read 12:05.
    testsupport::ScopedZone zone("UTC-02:00");
    fill({message(1, "FA12", 2, 1717236300, false, "54-10.5N 010-20.3E")});
    QSignalSpy loaded(model.get(), &NavtexModel::messageLoaded);
    model->setEditedText("old edit");
    ASSERT_TRUE(model->loadMessage(0));
    EXPECT_EQ(loaded.count(), 1);
    auto* read = qobject_cast<QmlNavtexMessage*>(model->getReadMessage());
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->messageCode(), "FA12");
    EXPECT_EQ(read->messageFrequency(), 2);
    EXPECT_EQ(read->messageDateTime(), "12:05 01/06/2024");
    EXPECT_FALSE(read->messageValid());
    EXPECT_EQ(read->messageBody(), "54-10.5N 010-20.3E");
    // Loading does not search the text, although it holds a position. That takes a separate parse.
    EXPECT_TRUE(read->parsedCoordinates().isEmpty());
    EXPECT_FALSE(store->messages()[0].header.unread) << "marked read";
    EXPECT_TRUE(model->index(0, 0).data(NavtexModel::UnreadRole).toBool()) << "until the next reload";

    // A failed read still counts as loaded; a failed get leaves an empty message.
    store->failRead = true;
    EXPECT_TRUE(model->loadMessage(0));
    EXPECT_TRUE(env.logged("failed to mark message as read"));
    store->failGet = true;
    EXPECT_FALSE(model->loadMessage(0));
    EXPECT_TRUE(env.logged("failed to get navtex message"));
    // Fetched again because a load replaces the read message, and the old pointer must not be used
    // after it.
    read = qobject_cast<QmlNavtexMessage*>(model->getReadMessage());
    ASSERT_NE(read, nullptr);
    EXPECT_TRUE(read->messageCode().isEmpty());
    // The first load and the one with the failed read mark. The failed get sends no signal.
    EXPECT_EQ(loaded.count(), 2);
}

TEST_F(NavtexTest, ReceptionFiltersGoThroughLatin1)
{
    EXPECT_TRUE(model->setFilters(2, "ABX", "ABDL"));
    EXPECT_EQ(model->getFilters(2), QStringList({"ABX", "ABDL"}));
    // This letter takes two bytes in UTF-8 but a single one in Latin-1, so it survives the way to
    // the host and back.
    EXPECT_TRUE(model->setFilters(1, QString::fromUtf8("\xc3\x84"), ""));
    EXPECT_EQ(model->getFilters(1), QStringList({QString::fromUtf8("\xc3\x84"), ""}));

    // A character beyond Latin-1 is refused rather than sent as a 0 byte.
    EXPECT_FALSE(model->setFilters(2, QString::fromUtf8("A\xe2\x82\xac"), "B"));
    // The refusal covers the whole call: the valid "B" is not stored either, and the earlier pair
    // remains.
    EXPECT_EQ(model->getFilters(2), QStringList({"ABX", "ABDL"}));

    // A frequency the receiver does not have: no filter to read.
    EXPECT_TRUE(model->getFilters(7).isEmpty());
    // An empty list means failure. A stored filter comes back as two entries even if one is empty,
    // as for frequency 1 above.
    EXPECT_TRUE(env.logged("failed to get filter"));
}

// With a started core: the object editor of the manual updates takes the text and the positions.
struct NavtexEditorTest : NavtexTest
{
    ManualUpdatesObjectEditorModel* editor = nullptr;
    void SetUp() override
    {
        // This override hides the base set-up, which therefore has to be called by hand, or model
        // and proxy would stay null.
        env.initializeCore();
        NavtexTest::SetUp();
        editor = env.app->GetGui()->manualUpdates()->getManualUpdatesObjectEditorModel();
        ASSERT_NE(editor, nullptr);
        QSignalSpy loadedObject(editor, &ManualUpdatesObjectEditorModel::objectLoaded);
        editor->loadObjectTemplate("Mariners Objects", "Mariner line");
        // Checked without waiting, so the template must be loaded by the time the call returns.
        ASSERT_EQ(loadedObject.count(), 1);
        // Two positions in two notations, with and without dashes, for the parser to find.
        fill({message(1, "FA12", 2, 100, true, "WRECK 54-10.5N 010-20.3E AND 5410N 01020E.")});
        ASSERT_TRUE(model->loadMessage(0));
    }
    // Starts a parse and waits for its end.
    void parse()
    {
        ASSERT_TRUE(model->parseCoordsToUO());
        // Can be checked without a race: the worker's end comes as a queued call, which is not
        // handled before the event loop runs in the wait below.
        EXPECT_TRUE(model->parsingActive());
        QTRY_VERIFY_WITH_TIMEOUT(!model->parsingActive(), 20000);
    }
};

TEST_F(NavtexEditorTest, MessageTextBecomesTheInformationAttribute)
{
    QSignalSpy info(model.get(), &NavtexModel::showInfo);
    model->setEditedText("EDITED TEXT");
    EXPECT_TRUE(model->infoToUO());
    // An attribute leaves the available list once the object has it, which is what makes the
    // second call fail.
    EXPECT_FALSE(editor->objectAttributesModel()->availableAttributes().contains("Information"));
    EXPECT_EQ(info.count(), 0);

    EXPECT_FALSE(model->infoToUO()) << "added already";
    ASSERT_EQ(info.count(), 1);
    // The operator gets the same text whether the attribute is already used or the object type
    // does not offer it.
    EXPECT_EQ(info[0][0].toString(), "The user object has no information attribute");
}

TEST_F(NavtexEditorTest, PositionsOfTheEditedTextGoToTheObject)
{
    QSignalSpy points(editor, &ManualUpdatesObjectEditorModel::pointsChanged);
    QSignalSpy info(model.get(), &NavtexModel::showInfo);
    model->setEditedText("ONLY 5430.0N 00300.0E HERE");
    parse();
    ASSERT_EQ(store->parsedTexts().size(), 1u);
    // The edited text goes to the host in place of the loaded message's own text.
    EXPECT_EQ(store->parsedTexts()[0], "ONLY 5430.0N 00300.0E HERE");
    ASSERT_EQ(points.count(), 1);
    EXPECT_EQ(editor->getGeoPoints().size(), 1);
    auto* read = qobject_cast<QmlNavtexMessage*>(model->getReadMessage());
    ASSERT_EQ(read->parsedCoordinates().size(), 1);
    // 5430.0N is 54 degrees and 30.0 minutes, and 30 / 60 gives 54.5.
    EXPECT_NEAR(read->parsedCoordinates()[0].value<QGeoCoordinate>().latitude(), 54.5, 1e-9);
    EXPECT_EQ(info.count(), 0);

    // The stored text when nothing was edited.
    model->setEditedText("");
    parse();
    EXPECT_EQ(store->parsedTexts().back(), "WRECK 54-10.5N 010-20.3E AND 5410N 01020E.");
    // The same read message takes the new result, and its list is replaced, not extended: two
    // positions, not three.
    EXPECT_EQ(read->parsedCoordinates().size(), 2);
}

TEST_F(NavtexEditorTest, AFailedOrServicelessParseEndsAndTellsTheOperator)
{
    QSignalSpy info(model.get(), &NavtexModel::showInfo);
    // The arrangements add up, since nothing is undone between cases. The missing service must
    // come last, because with it the parse no longer reaches the store.
    const struct
    {
        const char* name;
        std::function<void()> arrange;
    } cases[] = {
        {"no positions", [&] { model->setEditedText("NOTHING TO FIND"); }},
        {"host fails", [&] { store->setParseFailing(true); }},
        {"no service", [&] { env.app->setNavtex({}); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        info.clear();
        c.arrange();
        // The parse has to start in all three cases, even without a service. The failure shows
        // only at its end, through showInfo.
        parse();
        ASSERT_EQ(info.count(), 1);
        EXPECT_EQ(info[0][0].toString(), "There are no recognized coordinates");
    }
    EXPECT_TRUE(env.logged("navtex is nullptr"));
}

TEST(NavtexModelAlone, WithoutAReadMessageOrAnEditorNothingStarts)
{
    HostEnv env;
    NavtexModel model;
    // Without a loaded message the call is refused at once, and the active flag is not left set.
    EXPECT_FALSE(model.parseCoordsToUO());
    EXPECT_FALSE(model.infoToUO());
    EXPECT_FALSE(model.parsingActive());
}

// The parse worker against the model's life: the latch holds the host parser.
TEST(NavtexParseWorkerThreads, ASecondParseWaitsAndADestroyedModelIsNotTouched)
{
    HostEnv env;
    auto store = std::make_shared<sim::FakeNavtex>();
    env.app->setNavtex(store);
    store->addMessage(message(1, "FA12", 2, 100, true, "5410N 01020E"));
    auto model = std::make_unique<NavtexModel>();
    ASSERT_TRUE(model->refreshHeaders());
    ASSERT_TRUE(model->loadMessage(0));
    // Kept for comparing addresses only. The object may be gone after the next load.
    QObject* firstRead = model->getReadMessage();

    store->holdParsing();
    ASSERT_TRUE(model->parseCoordsToUO());
    // Waits until the worker is really inside the host parser. Without it the steps below could
    // run before the worker has started.
    ASSERT_TRUE(store->waitParsingHeld());
    EXPECT_FALSE(model->parseCoordsToUO()) << "one at a time";

    // The worker keeps its name where the system shows it.
    EXPECT_TRUE(testsupport::threadNames().contains("NavtexM parse m"));

    // A new message meanwhile, then the model goes.
    ASSERT_TRUE(model->loadMessage(0));
    EXPECT_NE(model->getReadMessage(), firstRead);
    QPointer<NavtexModel> gone(model.get());
    // The parser is still held here, so a destructor that waited for the worker would hang: the
    // release comes only afterwards.
    model.reset();
    store->releaseParsing();
    // The worker's end arrives as a queued call and finds nothing to touch.
    QTRY_VERIFY_WITH_TIMEOUT(store.use_count() == 1, 20000);
    // Delivers whatever the worker queued, so that a call into the destroyed model would happen
    // within this test.
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents();
    EXPECT_TRUE(gone.isNull());
}

TEST(NavtexParseWorkerThreads, AReplacedReadMessageKeepsNoPositionsOfTheOldOne)
{
    HostEnv env;
    auto store = std::make_shared<sim::FakeNavtex>();
    env.app->setNavtex(store);
    store->addMessage(message(1, "FA12", 2, 100, true, "5410N 01020E"));
    store->addMessage(message(2, "FA13", 2, 200, true, "NO POSITION"));
    NavtexModel model;
    ASSERT_TRUE(model.refreshHeaders());
    ASSERT_TRUE(model.loadMessage(1));  // number 1: the older, second row
    store->holdParsing();
    ASSERT_TRUE(model.parseCoordsToUO());
    ASSERT_TRUE(store->waitParsingHeld());
    // Row 0 is the newer message 2. It replaces the message whose text the worker is still
    // parsing.
    ASSERT_TRUE(model.loadMessage(0));
    store->releaseParsing();
    // The parse still ends in the normal way, although its message is no longer the current one.
    QTRY_VERIFY_WITH_TIMEOUT(!model.parsingActive(), 20000);
    auto* read = qobject_cast<QmlNavtexMessage*>(model.getReadMessage());
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->messageCode(), "FA13");
    // The held parse was given a text with a position, so an empty list shows that its result was
    // not put into the new message.
    EXPECT_TRUE(read->parsedCoordinates().isEmpty());
}

}  // namespace

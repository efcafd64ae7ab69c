// The route exchange's record store alone: every field through JSON and the list files, records
// that do not read, a damaged file kept aside, and a failed save that keeps the old file.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <sys/resource.h>

#include <csignal>

#include "common/LoggedFixture.h"
#include "planning/RouteTransferRecords.h"

namespace {

using korvel::ecs::AtomicWriter;
using korvel::ecs::gui::RouteTranserStruct;
using korvel::ecs::gui::RouteTransferRecords;

// Each test gets its own record store pointed at the temporary directory, so the list files it
// writes, damages or blocks are read back from there through the two helpers.
class RouteTransferRecordsTest : public testsupport::LoggedTest
{
protected:
    void SetUp() override
    {
        LoggedTest::SetUp();
        records.setDirectory(m_tmp.path());
    }

    // Puts raw bytes where load() will look, bypassing save(), so a test can supply content the
    // store would not write itself. The file is closed when the helper returns, which flushes it
    // before any load(). A failed ASSERT here ends only the helper, not the calling test.
    void writeList(bool received, const QByteArray& content)
    {
        QFile file(records.listFile(received));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(content);
    }
    // A file that cannot be opened gives empty bytes, the same as an empty file, so compare
    // against content known to be non-empty.
    QByteArray readList(bool received)
    {
        QFile file(records.listFile(received));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    RouteTransferRecords records;
};

TEST_F(RouteTransferRecordsTest, EveryFieldRoundTripsThroughJsonAndTheListFiles)
{
    RouteTranserStruct full;
    full.TransferStatus = 3;
    // The last character lies beyond U+FFFF: it takes two UTF-16 units in a QString, so a
    // conversion that handles one unit at a time would break it.
    full.RouteName = L"Kj\u00f8ge \u5317 \U0001F6A2";
    full.RouteVersion = -7;
    full.RouteChangedTime = 4'102'444'800;  // 2100
    full.SenderSfi = "EI0001";
    full.PathToFile = "/spool/r\xc3\xa5.rtz";
    full.BlockId = "N1a";
    full.ReceiverSfi = "EI0009";
    full.TimeSent = 2'147'483'648;  // just after 2038
    // Too large even for an unsigned 32-bit integer, whose maximum is 4,294,967,295.
    full.TimeReceived = 9'000'000'000;
    full.IsMonitored = full.IsZipped = full.IsProcessed = true;
    full.MessageId = 123456789;
    RouteTranserStruct notStored = full;  // received, the store refused it: how to store it
    notStored.TransferStatus = RouteTransferRecords::kNotStoredYet;
    notStored.StoreMode = 2;
    notStored.StoreReplaces = "uid-old";
    notStored.StoreName = L"Alpha 北";
    RouteTranserStruct plain;  // defaults, no write pending

    const auto expectSame = [](const RouteTranserStruct& back, const RouteTranserStruct& record) {
        EXPECT_EQ(back.TransferStatus, record.TransferStatus);
        EXPECT_EQ(back.RouteName, record.RouteName);
        EXPECT_EQ(back.RouteVersion, record.RouteVersion);
        EXPECT_EQ(back.RouteChangedTime, record.RouteChangedTime);
        EXPECT_EQ(back.SenderSfi, record.SenderSfi);
        EXPECT_EQ(back.PathToFile, record.PathToFile);
        EXPECT_EQ(back.BlockId, record.BlockId);
        EXPECT_EQ(back.ReceiverSfi, record.ReceiverSfi);
        EXPECT_EQ(back.TimeSent, record.TimeSent);
        EXPECT_EQ(back.TimeReceived, record.TimeReceived);
        EXPECT_EQ(back.IsMonitored, record.IsMonitored);
        EXPECT_EQ(back.IsZipped, record.IsZipped);
        EXPECT_EQ(back.IsProcessed, record.IsProcessed);
        EXPECT_EQ(back.MessageId, record.MessageId);
        EXPECT_EQ(back.StoreMode, record.StoreMode);
        EXPECT_EQ(back.StoreReplaces, record.StoreReplaces);
        EXPECT_EQ(back.StoreName, record.StoreName);
    };
    for (const RouteTranserStruct& record : {full, notStored, plain}) {
        const QJsonObject object = RouteTransferRecords::toJson(record);
        // The three Store fields are written only while the status is kNotStoredYet: 14 keys plus
        // 3 makes 17. A new field changes both counts and needs its own line in expectSame.
        EXPECT_EQ(object.size(), record.TransferStatus == RouteTransferRecords::kNotStoredYet ? 17 : 14);
        const auto back = RouteTransferRecords::fromJson(object);
        ASSERT_TRUE(back);
        expectSame(*back, record);
    }
    // JSON numbers are read here as doubles, which hold 53 significant bits, so 2^64 - 1 rounds up
    // to 2^64. That no longer fits an unsigned 64-bit integer, yet the loop above requires the
    // default id to come back equal.
    EXPECT_EQ(RouteTransferRecords::toJson(plain).value("MessageId").toDouble(), 18446744073709551616.0);

    // Through the files, received and sent apart, in list order.
    records.list(true) = {full, notStored};
    // The two lists differ in their first record, so swapping the received and sent files would
    // show up in the comparison.
    records.list(false) = {plain, full};
    ASSERT_TRUE(records.save(true));
    ASSERT_TRUE(records.save(false));
    // A second store has nothing in memory, so what it returns must come from the files.
    RouteTransferRecords again;
    again.setDirectory(m_tmp.path());
    for (const bool received : {true, false}) {
        const auto loaded = again.load(received);
        ASSERT_TRUE(loaded);
        ASSERT_EQ(loaded->size(), 2u);
        for (size_t i = 0; i < 2; ++i)
            expectSame((*loaded)[i], records.list(received)[i]);
    }
    // Indented by four, keys sorted.
    EXPECT_TRUE(readList(false).startsWith("[\n    {\n        \"BlockId\""));
}

TEST_F(RouteTransferRecordsTest, ReadingDropsBadRecordsAndReadsOddValuesAsDefaults)
{
    RouteTranserStruct record;
    record.RouteName = L"Good";
    const QJsonObject good = RouteTransferRecords::toJson(record);
    // Copies the good record and replaces one key, so a dropped record or a default can be traced
    // to that single value.
    const auto with = [&](const char* key, const QJsonValue& value) {
        QJsonObject o = good;
        o.insert(key, value);
        return o;
    };
    // A missing key drops the whole record, while the same key holding the wrong type, "yes"
    // further down, only reads as false.
    QJsonObject noZipped = good;
    noZipped.remove("IsZipped");
    QJsonObject badStoreMode = with("TransferStatus", RouteTransferRecords::kNotStoredYet);
    badStoreMode.insert("StoreMode", 3);
    const QJsonArray array{good,
                           with("TransferStatus", 7),
                           badStoreMode,
                           with("TransferStatus", -2),
                           noZipped,
                           5,
                           with("RouteVersion", 2.5),
                           with("RouteName", 12),
                           with("IsZipped", "yes"),
                           with("TimeSent", 1e30),
                           with("RouteChangedTime", "1700000000")};
    writeList(true, QJsonDocument(array).toJson());

    const auto read = records.load(true);
    ASSERT_TRUE(read);
    // Eleven entries go in and five are dropped, leaving six in their original order. The indexes
    // below therefore skip the dropped ones: RouteVersion 2.5 is the seventh entry but lands at
    // index 1.
    ASSERT_EQ(read->size(), 6u) << "status 7, a save mode 3, status -2, no IsZipped and a number are dropped";
    EXPECT_EQ((*read)[0].RouteName, L"Good");
    EXPECT_EQ((*read)[1].RouteVersion, 0) << "not integral";
    EXPECT_EQ((*read)[2].RouteName, L"") << "another type";
    EXPECT_FALSE((*read)[3].IsZipped);
    // 1e30 is far above the 64-bit maximum of about 9.2e18, and converting such a double straight
    // to an integer is undefined in C++.
    EXPECT_EQ((*read)[4].TimeSent, 0) << "out of range";
    EXPECT_EQ((*read)[5].RouteChangedTime, 0) << "text";
}

TEST_F(RouteTransferRecordsTest, ADamagedListIsKeptAsideAndReadAsEmpty)
{
    const QDir dir(m_tmp.path());
    // Three kinds of damage: text that is not JSON, an array cut short, and valid JSON whose top
    // level is an object instead of an array.
    for (const QByteArray& content : {QByteArray("garbage"), QByteArray("["), QByteArray("{\"a\": 1}")}) {
        SCOPED_TRACE(content.toStdString());
        // Log lines and set-aside files from the previous round are cleared so that the counts of
        // one below belong to this content alone.
        m_logger->clear();
        for (const QString& old : dir.entryList({"sentRoutes.json.bad-*"}, QDir::Files))
            QFile::remove(dir.filePath(old));
        writeList(false, content);
        const auto read = records.load(false);
        // Damage gives a present but empty list, whereas a file that does not exist gives no value
        // at all. Callers can tell the two apart.
        ASSERT_TRUE(read);
        EXPECT_TRUE(read->empty());
        EXPECT_EQ(m_logger->countContaining("route exchange list unreadable"), 1u);
        const QStringList aside = dir.entryList({"sentRoutes.json.bad-*"}, QDir::Files);
        ASSERT_EQ(aside.size(), 1);
        QFile kept(dir.filePath(aside.first()));
        ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
        EXPECT_EQ(kept.readAll(), content);
        // The damaged file is moved, not copied, so the next load finds no file. The check after
        // the loop relies on this.
        EXPECT_FALSE(QFile::exists(records.listFile(false)));
    }
    // No file, or no folder yet: nothing to read.
    EXPECT_FALSE(records.load(false));
    EXPECT_FALSE(RouteTransferRecords().load(false));
    EXPECT_FALSE(RouteTransferRecords().save(false));
}

TEST_F(RouteTransferRecordsTest, AFailedSaveKeepsTheOldFile)
{
    RouteTranserStruct record;
    record.RouteName = L"Alpha";
    records.list(false) = {record};
    ASSERT_TRUE(records.save(false));
    const QByteArray before = readList(false);
    // The list now holds two records, so a save that got through would change the file. Without
    // this, identical bytes would prove nothing.
    records.list(false).push_front(record);

    records.writer().setFault(AtomicWriter::failAt(AtomicWriter::Step::Write));
    EXPECT_FALSE(records.save(false));
    EXPECT_TRUE(m_logger->contains("failed to write", 4));
    EXPECT_EQ(readList(false), before);
    // Removes the injected fault so that the second failure can come only from the size limit.
    records.writer().setFault({});

    // A file size limit: the write is cut, the old file stays.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit old{};
    getrlimit(RLIMIT_FSIZE, &old);
    rlimit small = old;
    // Two indented records need far more than 64 bytes. With SIGXFSZ ignored, the write fails with
    // an error instead of the signal ending the process. Only the soft limit is lowered, so it can
    // be raised again without privileges.
    small.rlim_cur = 64;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    // The first failure logged the same text, which would otherwise satisfy the check below.
    m_logger->clear();
    // The result is held until the limit is restored, because the limit covers the whole process
    // and an early return would leave it in force for later file writes.
    const bool saved = records.save(false);
    setrlimit(RLIMIT_FSIZE, &old);
    EXPECT_FALSE(saved);
    EXPECT_TRUE(m_logger->contains("failed to write", 4));
    EXPECT_EQ(readList(false), before);
}

}  // namespace

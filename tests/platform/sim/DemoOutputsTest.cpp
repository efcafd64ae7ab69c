/*
 * Checks the simulated output devices behind the fake sensor manager. A write goes in through the
 * manager, the outputs answer it later with a status event, and what they did shows in kept files,
 * counters and log lines. OutputsEnv ties these together and collects statuses and lines, so a
 * test writes, waits for the number of reports it expects and only then compares.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <any>
#include <memory>
#include <vector>

#include "DemoOutputs.h"
#include "FakeSensorManager.h"
#include "common/TestSupport.h"

ECS_STARTS_THREADS;

using korvel::sensors::SensorType;
using korvel::sensors::SensorWriteStatus;
using korvel::sensors::WriteOption;

namespace {

struct OutputsEnv
{
    QTemporaryDir dir;
    std::shared_ptr<sim::FakeSensorManager> manager = std::make_shared<sim::FakeSensorManager>();
    std::vector<SensorWriteStatus> reports;
    std::vector<std::string> lines;
    // Declared last and so destroyed first: its callbacks use the lines and the folder above,
    // which must still exist while it does.
    std::unique_ptr<sim::DemoOutputs> outputs;

    OutputsEnv()
    {
        // Statuses arrive as events with id 18. The sink holds a pointer to this object, so an
        // OutputsEnv must not be copied or moved.
        manager->setEventSink([this](int id, const std::any& payload, const auto&) {
            EXPECT_EQ(id, 18);
            reports.push_back(std::any_cast<SensorWriteStatus>(payload));
        });
        outputs = std::make_unique<sim::DemoOutputs>(
            manager, dir.filePath("vdr"),
            [](const QString& path, const QByteArray& data) {
                // An empty string means success, anything else is the error text. A write that
                // stores fewer bytes than given counts as failed, not only one that returns -1.
                QFile file(path);
                return file.open(QIODevice::WriteOnly) && file.write(data) == data.size() ? QString()
                                                                                          : file.errorString();
            },
            [this](const std::string& line) { lines.push_back(line); });
        outputs->setReportDelay(std::chrono::milliseconds(5));
    }

    // Hands over the path with the IsFile option, not the contents, and the header as a list of
    // one string. The number returned is the one the status report repeats.
    uint64_t sendFile(const QString& name, const std::string& header)
    {
        const QString path = dir.filePath(name);
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write("PNG");
        // Closing flushes the buffer; the outputs read the file by its path and could otherwise
        // find it empty.
        file.close();
        return manager->writeWithOptions(
            sim::DemoOutputs::kVdr, path.toStdString(),
            {{WriteOption::IsFile, true}, {WriteOption::Headers, std::vector<std::string>{header}}});
    }
    bool waitForReports(size_t count)
    {
        return testsupport::waitFor([&] { return reports.size() >= count; }, 5000);
    }
};

}  // namespace

TEST(DemoOutputsTest, OutputsStandBesideTheInputs)
{
    OutputsEnv env;
    std::map<std::string, int> types;
    for (const auto& config : env.manager->configs())
        if (config.active)
            types[config.id] = config.type;
    // Only active configurations were collected, so a missing or inactive output makes at() throw
    // and the test fail.
    EXPECT_EQ(types.at("vdr-out"), int(SensorType::Vdr));
    EXPECT_EQ(types.at("ais-out"), int(SensorType::Ais));
    EXPECT_EQ(types.at("bam-out"), int(SensorType::Bam));
    EXPECT_EQ(types.at("bnwas-out"), int(SensorType::Bnwas));
}

// Every write is answered after a delay; the VDR's files are kept with their header; the
// sentences to the AIS and the BNWAS are counted one per line.
TEST(DemoOutputsTest, AnswersKeepsAndCounts)
{
    OutputsEnv env;
    const uint64_t file = env.sendFile("240305,140308,250.png", "VDRI/1.0\r\nTime-ms: 250\r\n");
    env.manager->writeSentence("ais-out", "$EIVSD,70,,,,,00,00,,*66\r\n");
    // Two sentences in one write: BBM counts 2, but there is a single report. One file and four
    // sentence writes thus give the five reports awaited below.
    env.manager->writeSentence("ais-out", "!EIBBM,2,1,0,3,14,AAAA,0*00\r\n!EIBBM,2,2,0,3,14,BB,2*00\r\n");
    env.manager->writeSentence("bnwas-out", "$EIEVE,140323.25,ECDIS,OPERATOR ACTION*00\r\n");
    env.manager->writeSentence("bam-out", "$EIHBT,60,A,1*2C\r\n");
    EXPECT_TRUE(env.reports.empty()) << "not from inside the write";
    ASSERT_TRUE(env.waitForReports(5));
    for (const auto& report : env.reports)
        EXPECT_TRUE(report.success);
    EXPECT_EQ(env.reports[0].messageNumber, file);

    QFile copy(env.dir.filePath("vdr/240305,140308,250.png"));
    ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
    // The header ends with its own line break and one more follows, so a blank line parts it from
    // the contents.
    EXPECT_EQ(copy.readAll(), QByteArray("VDRI/1.0\r\nTime-ms: 250\r\n\r\nPNG"));
    // The sentence to bam-out is answered like the others but has no counter.
    EXPECT_EQ(env.outputs->outputsSection().toObject(), (QJsonObject{{"VSD", 1}, {"BBM", 2}, {"EVE", 1}}));
    EXPECT_EQ(env.outputs->vdrSection().toObject(), (QJsonObject{{"transferred", 1}, {"failed", 0}}));
    EXPECT_NE(std::find(env.lines.begin(), env.lines.end(), "bnwas-out: $EIEVE,140323.25,ECDIS,OPERATOR ACTION*00"),
              env.lines.end());
}

TEST(DemoOutputsTest, FailingVdrReportsFailures)
{
    OutputsEnv env;
    env.outputs->setVdrFailing(true);
    env.sendFile("a.png", "VDRI/1.0\r\n");
    env.manager->writeSentence("ais-out", "$EIVSD,70,,,,,00,00,,*66\r\n");
    ASSERT_TRUE(env.waitForReports(2));
    EXPECT_FALSE(env.reports[0].success);
    EXPECT_TRUE(env.reports[1].success) << "only the VDR fails";
    // The failed file counts in both numbers: transferred is how many files were taken up, not how
    // many succeeded.
    EXPECT_EQ(env.outputs->vdrSection().toObject(), (QJsonObject{{"transferred", 1}, {"failed", 1}}));
}

// The name of a kept copy is the file's own last part; a hidden name is not kept.
TEST(DemoOutputsTest, CopiesOnlyPlainNames)
{
    OutputsEnv env;
    env.sendFile(".hidden", "VDRI/1.0\r\n");
    // Checked right after the write, the copy could be missing merely because it was too early.
    ASSERT_TRUE(env.waitForReports(1));
    EXPECT_FALSE(QFile::exists(env.dir.filePath("vdr/.hidden")));
}

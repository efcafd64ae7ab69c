// The connection-permission rules: their file in the module's configuration directory, the
// firewall switches through a stand-in sudo, the alert manager stand-in and the core's external
// devices service.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>

#include <csignal>

#include "common/ComponentFixture.h"
#include "common/FakePrograms.h"
#include "common/TestSupport.h"
#include "gui/GuiBase.h"
#include "network/CommunicationModel.h"
#include "shell/MessagesModel.h"
#include "system/ExternalDevices.h"

ECS_STARTS_THREADS;

using korvel::ecs::AtomicWriter;
using korvel::ecs::gui::CommunicationModel;
using testsupport::FakeProgram;

namespace {

// The first argument every sudo run must have; commands() checks it and strips it off.
const QString kTool = QStringLiteral("/opt/korvel/tamrix/bin/tolvek-maintenance");

class CommunicationModelTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_env.initializeCore();
        m_sudo = m_fakes.write({"sudo"});
        // The path depends on the configuration root of the test environment, which is therefore
        // initialized first.
        m_rulesFile = QString::fromStdString(m_env.paths.getApplicationPaths().configRoot) +
                      "/application-ecs/connection_permissions.json";
    }
    void TearDown() override
    {
        // The module's log is printed only for a failed test, where it helps to tell what
        // happened.
        if (HasFailure())
            for (const auto& line : m_env.logger->texts())
                std::cerr << "log: " << line << "\n";
    }

    // A model started on the rules file (if any), its switches run by the stand-in.
    std::unique_ptr<CommunicationModel> start(FakeProgram sudo = {"sudo"})
    {
        // The program is set before initialize() because that begins denying the loaded rules at
        // once. On return those denials have ended. EXPECT is used since ASSERT cannot leave a
        // function that returns a value.
        auto model = std::make_unique<CommunicationModel>();
        model->maintenanceTool().setProgram(m_fakes.write(sudo));
        EXPECT_TRUE(model->initialize());
        waitIdle(*model);
        return model;
    }
    // Takes raw bytes, so a test can also write text that is not valid JSON. The directory is made
    // first, as nothing else may have created it yet.
    void writeRules(const QByteArray& text)
    {
        QDir().mkpath(QFileInfo(m_rulesFile).path());
        QFile file(m_rulesFile);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text);
    }
    QByteArray rulesText() const
    {
        QFile file(m_rulesFile);
        // A missing file reads as empty text.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    static void waitIdle(CommunicationModel& model)
    {
        // Waits for both the model's switch and the tool's process to end, for at most 10 seconds.
        EXPECT_TRUE(testsupport::waitFor(
            [&] { return !model.ruleSwitching() && model.maintenanceTool().running() == 0; }, 10000));
    }
    // Switches a rule and waits for the end.
    static void switchTo(CommunicationModel& model, uint row, bool allow)
    {
        ASSERT_TRUE(model.switchRule(row, allow));
        waitIdle(model);
    }
    QStringList commands() const
    {
        QStringList found;
        for (const auto& run : m_fakes.runs("sudo")) {
            EXPECT_EQ(run.arguments.mid(0, 2), QStringList({kTool, "ufw_command"}));
            found << run.arguments.mid(2).join('|');
        }
        return found;
    }
    QStringList openConnections() const { return m_env.app->GetExternalDevices()->openConnections(); }
    // All rules share one alert id and differ by the name in the title. The result is null when no
    // such alert was raised, so callers test it first.
    std::shared_ptr<sim::FakeAlert> alert(const std::string& name) const
    {
        return m_env.alerts->alert("Connection permission " + name, CommunicationModel::kAlertId);
    }

    // Belongs to the fixture, so it outlives the models, which are local to the test bodies.
    components_test::HostEnv m_env;
    testsupport::FakePrograms m_fakes;
    QString m_sudo;
    QString m_rulesFile;
};

QVariant role(const CommunicationModel& model, int row, int role)
{
    // A row outside the list gives an invalid index, which the model has to answer with an invalid
    // value.
    return model.data(model.index(row), role);
}

}  // namespace

TEST_F(CommunicationModelTest, StartDeniesEveryRuleOneAfterAnotherInKeyOrder)
{
    // Written with Radar first: the expected order Bridge, Chart, Radar comes from the sorted
    // keys, not from the file.
    writeRules(R"({
        "Radar service": {"Ip": "10.0.0.7", "Port": "5900", "Protocol": "TCP"},
        "Bridge printer": {"Ip": "192.168.1.20", "Port": "9100", "Protocol": "UDP"},
        "Chart server": {"Ip": "10.0.0.8", "Port": "443", "Protocol": "TCP"}
    })");
    auto model = std::make_unique<CommunicationModel>();
    // Each run takes 50 ms and exits with 1, so all three denials fail.
    model->maintenanceTool().setProgram(m_fakes.write({"sudo", 1, {}, 50}));
    QList<bool> switching;
    // Connected before initialize(), or the first switch would be missed. Three denials in
    // sequence give three pairs of true and false; overlapping ones would not alternate.
    QObject::connect(model.get(), &CommunicationModel::ruleSwitchingChanged, [&](bool on) { switching << on; });
    ASSERT_TRUE(model->initialize());
    waitIdle(*model);
    // One at a time, and on past each failed one.
    EXPECT_EQ(switching, QList<bool>({true, false, true, false, true, false}));
    EXPECT_EQ(commands(), QStringList({"deny from 192.168.1.20 proto udp to any port 9100",
                                       "deny from 10.0.0.8 proto tcp to any port 443",
                                       "deny from 10.0.0.7 proto tcp to any port 5900"}));

    ASSERT_EQ(model->rowCount(), 3);
    // A row has no children, as the list is flat.
    EXPECT_EQ(model->rowCount(model->index(0)), 0);
    const auto roles = model->roleNames();
    // The numbers start at Qt::UserRole + 1, which is 257, and the last of the five is 261.
    EXPECT_EQ(roles.value(257), "NameRole");
    EXPECT_EQ(roles.value(261), "AllowRole");
    EXPECT_EQ(role(*model, 0, CommunicationModel::NameRole), "Bridge printer");
    EXPECT_EQ(role(*model, 0, CommunicationModel::IpRole), "192.168.1.20");
    // The port is text in the file but an unsigned number in the model.
    EXPECT_EQ(role(*model, 0, CommunicationModel::PortRole), 9100u);
    EXPECT_EQ(role(*model, 0, CommunicationModel::ProtoRole), "UDP");
    EXPECT_EQ(role(*model, 1, CommunicationModel::ProtoRole), "TCP");
    EXPECT_FALSE(role(*model, 3, CommunicationModel::NameRole).isValid());
    EXPECT_FALSE(role(*model, 0, Qt::DisplayRole).isValid());

    // Every denial failed: the firewall may still let each of them through, as it did before the
    // restart. The rows say so and each raises its alert.
    for (int row = 0; row < 3; ++row) {
        const std::string name = role(*model, row, CommunicationModel::NameRole).toString().toStdString();
        SCOPED_TRACE(name);
        EXPECT_EQ(role(*model, row, CommunicationModel::AllowRole), true);
        auto raised = alert(name);
        ASSERT_TRUE(raised);
        EXPECT_TRUE(raised->isActive());
        EXPECT_EQ(raised->shortText(), L"Unct. connection");
    }
    // Three rules may be open, yet the core lists the kind of connection once.
    EXPECT_EQ(openConnections(), QStringList({"Connection rule"}));

    // A denial that works ends it.
    model->maintenanceTool().setProgram(m_fakes.write({"sudo"}));
    for (uint row = 0; row < 3; ++row)
        switchTo(*model, row, false);
    for (int row = 0; row < 3; ++row)
        EXPECT_EQ(role(*model, row, CommunicationModel::AllowRole), false);
    // The entry goes only when no rule is left open, so all three rows are denied first.
    EXPECT_TRUE(openConnections().isEmpty());
}

TEST_F(CommunicationModelTest, StartDenialsThatWorkLeaveEveryRuleDeniedWithoutAlerts)
{
    writeRules(R"({"Radar service": {"Ip": "10.0.0.7", "Port": "5900", "Protocol": "TCP"}})");
    auto model = start();
    EXPECT_EQ(commands(), QStringList({"deny from 10.0.0.7 proto tcp to any port 5900"}));
    EXPECT_EQ(role(*model, 0, CommunicationModel::AllowRole), false);
    // Either no alert was ever raised or it is not active; both are fine.
    EXPECT_FALSE(alert("Radar service") && alert("Radar service")->isActive());
    EXPECT_TRUE(openConnections().isEmpty());
}

TEST_F(CommunicationModelTest, TheFileIsReadEntryByEntry)
{
    // One file and the rules that must come out of it. The last number of a rule is the protocol,
    // 0 for TCP and 1 for UDP.
    struct Case
    {
        const char* name;
        QByteArray file;
        QStringList rules;  // "name ip port proto"
    };
    // Only the exact text "UDP" gives 1: "udp" and a missing protocol both end as 0. A port must
    // be text between "1" and "65535", so the number 22 is skipped although it is in range. The
    // address must be four plain decimal parts, which leaves no room for further firewall words or
    // a second command. The "good" entry sits at the upper limits of both.
    const Case cases[] = {
        {"protocols",
         R"({"a": {"Ip": "1.2.3.4", "Port": "22", "Protocol": "UDP"},
             "b": {"Ip": "1.2.3.5", "Port": "23", "Protocol": "udp"},
             "c": {"Ip": "1.2.3.6", "Port": "24"}})",
         {"a 1.2.3.4 22 1", "b 1.2.3.5 23 0", "c 1.2.3.6 24 0"}},
        // Entries the firewall must not see are skipped, the rest kept.
        {"bad entries",
         R"({"number port": {"Ip": "1.2.3.4", "Port": 22, "Protocol": "TCP"},
             "port 0": {"Ip": "1.2.3.4", "Port": "0"},
             "port 70000": {"Ip": "1.2.3.4", "Port": "70000"},
             "words": {"Ip": "1.2.3.4 to any", "Port": "22"},
             "any": {"Ip": "any", "Port": "22"},
             "zero": {"Ip": "01.2.3.4", "Port": "22"},
             "chained": {"Ip": "1.2.3.4;reboot", "Port": "22"},
             "short": {"Ip": "1.2.3", "Port": "22"},
             "v6": {"Ip": "::1", "Port": "22"},
             "bell\u0007": {"Ip": "1.2.3.4", "Port": "22"},
             "": {"Ip": "1.2.3.4", "Port": "22"},
             "good": {"Ip": "255.255.255.255", "Port": "65535", "Protocol": "TCP"}})",
         {"good 255.255.255.255 65535 0"}},
        {"not an object", "[1, 2]", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeRules(c.file);
        // Runs add up across the cases, so the count below would otherwise include those of the
        // case before.
        m_fakes.clearRuns("sudo");
        auto model = start();
        QStringList got;
        for (const auto& rule : model->rules())
            got << QString("%1 %2 %3 %4").arg(rule.name, rule.ip).arg(rule.port).arg(rule.proto);
        EXPECT_EQ(got, c.rules);
        // One denial for each rule kept: a skipped entry reaches no command line.
        EXPECT_EQ(m_fakes.runs("sudo").size(), size_t(c.rules.size()));
    }
    EXPECT_TRUE(m_env.logged("Communication rule port 70000 skipped", 3));
}

// The connections the file permitted are refused until set again: the officer is told so until he
// has seen it.
TEST_F(CommunicationModelTest, AFileThatCannotBeReadIsKeptAsideAndTold)
{
    // Cut off in the middle of an object, so the parser fails rather than finding no rules.
    writeRules("{ \"a\": {\"Ip\": ");
    auto model = start();
    EXPECT_EQ(model->rowCount(), 0);
    EXPECT_FALSE(QFileInfo::exists(m_rulesFile));
    // The file is renamed with a suffix in the same directory, and there is exactly one such copy.
    const QStringList aside = QDir(QFileInfo(m_rulesFile).path()).entryList({"connection_permissions.json.corrupt-*"});
    ASSERT_EQ(aside.size(), 1);
    auto* board = m_env.app->GetGui()->messagesModel();
    // The message is looked up by a key that contains the file's full path.
    EXPECT_EQ(board->permanentMessage("FileLost:" + m_rulesFile),
              "Connection rules file connection_permissions.json could not be read (unterminated object): the "
              "connections it permitted are refused until set again on the connections page. The file as it was is "
              "kept beside it; the log names it.");
    EXPECT_EQ(board->answersOf("FileLost:" + m_rulesFile), QStringList{"Seen"});
    EXPECT_TRUE(model->addRule("a", "10.0.0.1", 22, 0));
    // The unreadable file was moved out of the way, so the first rule added creates a new one.
    EXPECT_TRUE(QFileInfo::exists(m_rulesFile));
}

TEST_F(CommunicationModelTest, WithoutAFileThereIsNothingToDeny)
{
    auto model = start();
    EXPECT_EQ(model->rowCount(), 0);
    EXPECT_TRUE(m_env.logged("Communication rules file not found", 0));
    EXPECT_TRUE(m_fakes.runs("sudo").empty());
}

TEST(CommunicationModelWithoutSettingsTest, StartsNothing)
{
    // The core is not initialized here, unlike in the fixture. Starting, loading, saving and
    // switching must each refuse by returning false.
    components_test::HostEnv bare;
    CommunicationModel unstarted;
    EXPECT_FALSE(unstarted.initialize());
    EXPECT_FALSE(unstarted.loadRules());
    EXPECT_FALSE(unstarted.saveRules());
    EXPECT_FALSE(unstarted.switchRule(0, true));
}

TEST_F(CommunicationModelTest, AllowingRaisesTheAlertAndOpensTheConnectionDenyingUndoes)
{
    auto model = start();
    ASSERT_TRUE(model->addRule("Service laptop", "10.0.0.5", 5900, 0));
    ASSERT_TRUE(model->addRule("Time server", "10.0.0.6", 123, 1));
    QSignalSpy changed(model.get(), &QAbstractItemModel::dataChanged);

    switchTo(*model, 0, true);
    // Just one command after two added rules: adding runs none, only the switch does.
    EXPECT_EQ(commands(), QStringList({"allow from 10.0.0.5 proto tcp to any port 5900"}));
    EXPECT_EQ(role(*model, 0, CommunicationModel::AllowRole), true);
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed.at(0).at(0).toModelIndex().row(), 0);
    // Only AllowRole is announced, and only for the row that was switched.
    EXPECT_EQ(changed.at(0).at(2).value<QVector<int>>(), QVector<int>({CommunicationModel::AllowRole}));
    auto raised = alert("Service laptop");
    ASSERT_TRUE(raised);
    EXPECT_FALSE(raised->isRemoved());
    EXPECT_EQ(raised->shortText(), L"Unct. connection");
    EXPECT_EQ(raised->message(), L"Connected to uncontrolled network, rule: Service laptop");
    EXPECT_EQ(raised->priority(), 0);
    EXPECT_EQ(raised->category(), 1);
    EXPECT_EQ(openConnections(), QStringList({"Connection rule"}));

    switchTo(*model, 1, true);
    switchTo(*model, 0, false);
    EXPECT_EQ(role(*model, 0, CommunicationModel::AllowRole), false);
    EXPECT_EQ(m_env.alerts->count("rectify", CommunicationModel::kAlertId), 2u);
    // Rule 1 is still allowed, so denying rule 0 must not close the shared entry.
    EXPECT_EQ(openConnections(), QStringList({"Connection rule"})) << "the other rule is allowed";
    switchTo(*model, 1, false);
    EXPECT_EQ(openConnections(), QStringList());
    EXPECT_EQ(commands().last(), "deny from 10.0.0.6 proto udp to any port 123");
    for (const char* name : {"Service laptop", "Time server"}) {
        auto gone = alert(name);
        // The alert may be gone altogether or still be known, as long as it no longer waits to be
        // acknowledged.
        EXPECT_TRUE(!gone || gone->state() != korvel::bam::Unacknowledged) << name;
    }
}

TEST_F(CommunicationModelTest, WithoutAnAlertManagerTheConnectionIsStillReported)
{
    auto model = start();
    // The core now has no alert manager. The list of open connections must not depend on raising
    // an alert first.
    m_env.app->setAlertManager({});
    ASSERT_TRUE(model->addRule("a", "10.0.0.5", 22, 0));
    switchTo(*model, 0, true);
    EXPECT_EQ(openConnections(), QStringList({"Connection rule"}));
    EXPECT_TRUE(m_env.alerts->alerts().empty());
}

TEST_F(CommunicationModelTest, ASwitchThatFailsKeepsTheRuleAndTheNextIsAccepted)
{
    auto model = start();
    ASSERT_TRUE(model->addRule("a", "10.0.0.5", 22, 0));
    // Short enough for the "hangs" case, whose program would take 3000 ms, to be ended by the
    // limit.
    model->maintenanceTool().setTimeLimit(300);
    const struct
    {
        const char* name;
        FakeProgram sudo;
        // False makes the path point to a program that does not exist, so the process never
        // starts.
        bool installed = true;
    } cases[] = {
        {"refused", {"sudo", 1}},
        {"crashed", {"sudo", 0, {}, 0, SIGKILL}},
        {"hangs", {"sudo", 0, {}, 3000}},
        {"cannot start", {"sudo"}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString sudo = m_fakes.write(c.sudo);
        model->maintenanceTool().setProgram(c.installed ? sudo : sudo + "-missing");
        // The switch itself is accepted in every case, and the failure shows only at its end. Each
        // new pass also proves that the failed one before left the model ready.
        switchTo(*model, 0, true);
        EXPECT_EQ(role(*model, 0, CommunicationModel::AllowRole), false);
        EXPECT_FALSE(model->ruleSwitching());
        EXPECT_TRUE(openConnections().isEmpty());
        // Tested in steps because the alert may not exist, may be removed or may be inactive.
        EXPECT_FALSE(alert("a") && !alert("a")->isRemoved() && alert("a")->isActive());
    }
    // Only the hanging case needs the short limit; a loaded machine may take longer to start a run.
    model->maintenanceTool().setTimeLimit(korvel::ecs::MaintenanceTool::kTimeLimitMs);
    model->maintenanceTool().setProgram(m_fakes.write({"sudo"}));
    switchTo(*model, 0, true);
    EXPECT_EQ(role(*model, 0, CommunicationModel::AllowRole), true);
    // Nor does a denial that fails close it: the rule stays allowed and alerted.
    model->maintenanceTool().setProgram(m_fakes.write({"sudo", 1}));
    switchTo(*model, 0, false);
    EXPECT_EQ(role(*model, 0, CommunicationModel::AllowRole), true);
    EXPECT_TRUE(alert("a") && alert("a")->isActive());
    EXPECT_EQ(openConnections(), QStringList({"Connection rule"}));
}

// While a switch runs nothing else changes the rows: its end writes into its own rule.
TEST_F(CommunicationModelTest, NothingElseWhileASwitchRuns)
{
    // Each run takes 300 ms, which keeps the switch open while the calls below are refused.
    auto model = start({"sudo", 0, {}, 300});
    ASSERT_TRUE(model->addRule("a", "10.0.0.5", 22, 0));
    ASSERT_TRUE(model->addRule("b", "10.0.0.6", 23, 0));
    m_fakes.clearRuns("sudo");
    // Row 1 is switched, so a removal of row 0 during the run would shift the rule that the end
    // has to write to.
    ASSERT_TRUE(model->switchRule(1, true));
    EXPECT_TRUE(model->ruleSwitching());
    EXPECT_FALSE(model->switchRule(0, true));
    EXPECT_FALSE(model->addRule("c", "10.0.0.7", 24, 0));
    EXPECT_FALSE(model->removeRule(0));
    EXPECT_FALSE(model->switchRule(7, true));
    waitIdle(*model);
    // A single run: the refused switches were not queued for later either.
    EXPECT_EQ(m_fakes.runs("sudo").size(), 1u);
    EXPECT_EQ(role(*model, 1, CommunicationModel::AllowRole), true);
    EXPECT_EQ(role(*model, 0, CommunicationModel::AllowRole), false);
    EXPECT_EQ(model->rowCount(), 2);
}

TEST_F(CommunicationModelTest, RulesAreCheckedOnAdd)
{
    auto model = start();
    ASSERT_TRUE(model->addRule("Radar service", "10.0.0.7", 5900, 0));
    // The text before the refused calls, to show that none of them rewrites the file.
    const QByteArray saved = rulesText();
    const struct
    {
        const char* why;
        QString name, ip;
        uint port;
        int proto;
    } refused[] = {
        {"words", "x", "1.2.3.4 to any", 22, 0},
        {"any", "x", "any", 22, 0},
        {"leading zero", "x", "01.2.3.4", 22, 0},
        {"command", "x", "1.2.3.4;reboot", 22, 0},
        {"out of range", "x", "1.2.3.256", 22, 0},
        {"port 0", "x", "1.2.3.4", 0, 0},
        {"port 70000", "x", "1.2.3.4", 70000, 0},
        {"protocol", "x", "1.2.3.4", 22, 2},
        {"empty name", "", "1.2.3.4", 22, 0},
        {"blank name", "  ", "1.2.3.4", 22, 0},
        {"repeated name", "Radar service", "1.2.3.4", 22, 0},
        {"control character", "a\nb", "1.2.3.4", 22, 0},
    };
    for (const auto& r : refused) {
        SCOPED_TRACE(r.why);
        EXPECT_FALSE(model->addRule(r.name, r.ip, r.port, r.proto));
    }
    EXPECT_EQ(model->rowCount(), 1);
    EXPECT_EQ(rulesText(), saved);
    EXPECT_TRUE(m_fakes.runs("sudo").empty());
    EXPECT_TRUE(m_env.logged("Communication rule not added: the name is taken", 3));

    ASSERT_TRUE(model->addRule("Bridge printer", "192.168.1.20", 9100, 1));
    const QJsonObject file = QJsonDocument::fromJson(rulesText()).object();
    EXPECT_EQ(file.keys(), QStringList({"Bridge printer", "Radar service"}));
    // Port and protocol are stored as text again, the form in which loading accepts them.
    EXPECT_EQ(file.value("Bridge printer").toObject(),
              QJsonObject({{"Ip", "192.168.1.20"}, {"Port", "9100"}, {"Protocol", "UDP"}}));
    EXPECT_TRUE(rulesText().contains("\n    \"Bridge printer\": {\n")) << "indented";

    // Read back after a restart: rows in key order, all denied.
    auto again = start();
    // A second model on the same file; the rule added last is now row 0 because of its key.
    ASSERT_EQ(again->rowCount(), 2);
    EXPECT_EQ(role(*again, 0, CommunicationModel::NameRole), "Bridge printer");
}

TEST_F(CommunicationModelTest, AnAllowedRuleIsNotRemoved)
{
    auto model = start();
    ASSERT_TRUE(model->addRule("a", "10.0.0.5", 22, 0));
    ASSERT_TRUE(model->addRule("b", "10.0.0.6", 23, 0));
    switchTo(*model, 0, true);
    m_fakes.clearRuns("sudo");
    EXPECT_FALSE(model->removeRule(0));
    // Two rules give rows 0 and 1, so row 2 does not exist.
    EXPECT_FALSE(model->removeRule(2));
    EXPECT_EQ(model->rowCount(), 2);
    EXPECT_TRUE(m_env.logged("Communication rule not removed: the rule is allowed; deny it first", 3));
    EXPECT_TRUE(model->removeRule(1));
    EXPECT_EQ(model->rowCount(), 1);
    // The file follows the removal at once, without a separate save.
    EXPECT_EQ(QJsonDocument::fromJson(rulesText()).object().keys(), QStringList({"a"}));
    EXPECT_TRUE(m_fakes.runs("sudo").empty()) << "removing runs no command";
    switchTo(*model, 0, false);
    EXPECT_TRUE(model->removeRule(0));
    // Removing the last rule leaves a file with an empty object.
    EXPECT_EQ(QJsonDocument::fromJson(rulesText()).object(), QJsonObject());
}

TEST_F(CommunicationModelTest, AFailedSaveKeepsTheFile)
{
    auto model = start();
    ASSERT_TRUE(model->addRule("a", "10.0.0.5", 22, 0));
    const QByteArray saved = rulesText();
    const struct
    {
        AtomicWriter::Step step;
        const char* line;
    } cases[] = {
        {AtomicWriter::Step::Open, "Failed to open file to save communication rules"},
        {AtomicWriter::Step::Write, "Failed to save communication rules"},
        {AtomicWriter::Step::Commit, "Failed to save communication rules"},
    };
    int added = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        // The fault is set anew for each case, as the steps of a save are to fail one at a time.
        model->writer().setFault(AtomicWriter::failAt(c.step, 0, 1));
        // Write and Commit log the same line, so a line left from the case before would pass for
        // the new one.
        m_env.logger->clear();
        // The name has to change each time: a rule stays in the list although its save failed, so
        // a second "b0" would be refused as taken and would never reach the save.
        EXPECT_FALSE(model->addRule(QString("b%1").arg(added++), "10.0.0.6", 23, 0));
        EXPECT_TRUE(m_env.logged(c.line, 4));
        EXPECT_EQ(rulesText(), saved);
    }
    // The list keeps what was added; the next save writes it all.
    EXPECT_TRUE(model->addRule("c", "10.0.0.7", 24, 0));
    // The keys b0, b1 and b2 come from the three calls that returned false.
    EXPECT_EQ(QJsonDocument::fromJson(rulesText()).object().keys(), QStringList({"a", "b0", "b1", "b2", "c"}));
}

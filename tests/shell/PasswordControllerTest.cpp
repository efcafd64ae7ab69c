// The service password file: its format, the default laid down on a console without one,
// changes, damaged or missing files that never open the lock, refused names and failed writes
// that keep the old password.
#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "common/ViewModelFixture.h"
#include "core/utils/AtomicWriter.h"
#include "settings/Settings.h"
#include "shell/PasswordController.h"
#include "common/TestSupport.h"

ECS_STARTS_THREADS;

namespace {

using korvel::ecs::AtomicWriter;
using korvel::ecs::gui::PasswordController;

// The leading dot makes the file hidden, which is why the directory listings below ask for
// QDir::Hidden.
const QString kFile = QStringLiteral(".zomjjusxQkvk");

// Runs the controller against the password directory named by the application's settings. The
// tests lay or read the file directly, to see what the controller left on disk. passwordCheck
// answers 1 for a match, 0 for a wrong password and -1 when there is no usable file to compare
// with.
struct PasswordControllerTest : viewmodels_test::EcsSettingsTest
{
    // Built together with the fixture, so before SetUp has run.
    PasswordController controller;
    QString dir;
    QString file;

    void SetUp() override
    {
        // Has to come first: the settings asked for on the next line belong to the environment of
        // the base fixture.
        EcsSettingsTest::SetUp();
        dir = QString::fromStdString(env.app->GetSettings()->getAppPaths().passwordsDir);
        ASSERT_TRUE(QFileInfo(dir).isDir());
        file = dir + "/" + kFile;
    }
    static QByteArray read(const QString& path)
    {
        QFile f(path);
        // The marker keeps a file that cannot be opened apart from an empty one, which reads as an
        // empty array.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
    }
    static void put(const QString& path, const QByteArray& content)
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // A short write would lay down another content than the case names, so the length is
        // checked too.
        ASSERT_EQ(f.write(content), content.size());
    }
};

TEST_F(PasswordControllerTest, TheFileHoldsTheHashOfTheBase64Text)
{
    // SHA-256 of "VGlybWVsPTM=" and of "0JrQsNC/0LjRgtCw0L0jMQ==" (the UTF-8 of the second).
    EXPECT_EQ(PasswordController::hashOf("Tirmel=3").toHex(),
              "d6cb8cc5c36f96027a285d5c454b872d079f2c33b2c9905f76f3ea11faf4118d");
    // Letters outside ASCII pin the encoding: the seven Cyrillic letters take two bytes each,
    // which with "#1" makes 16 bytes and 24 Base64 characters. Any other encoding changes the
    // digest.
    EXPECT_EQ(PasswordController::hashOf(QString::fromUtf8("Капитан#1")).toHex(),
              "ce4fb29151e10fa7b1b4001d86097d24d102f62e2c178ee7f174b6ee8a502143");
    EXPECT_NE(PasswordController::hashOf("Tirmel=3"), PasswordController::hashOf("tirmel=3"));
}

TEST_F(PasswordControllerTest, AConsoleWithoutAFileGetsTheDefaultPassword)
{
    EXPECT_FALSE(QFile::exists(file));
    // The first check lays the default down and then compares, so a wrong password gets 0 here and
    // not -1.
    EXPECT_EQ(controller.passwordCheck(kFile, "wrong"), 0);
    EXPECT_EQ(read(file), PasswordController::hashOf("Tirmel=3"));
    EXPECT_TRUE(env.logged("the default password was laid down", 3));

    struct Case
    {
        const char* text;
        int answer;
    };
    // The comparison is exact: neither case nor a trailing space is forgiven.
    for (const Case& c :
         {Case{"Tirmel=3", 1}, Case{"tirmel=3", 0}, Case{"TIRMEL=3", 0}, Case{"Tirmel=3 ", 0}, Case{"", 0}}) {
        EXPECT_EQ(controller.passwordCheck(kFile, c.text), c.answer) << c.text;
    }
    // The password file stands alone, so the write left no temporary file behind.
    EXPECT_EQ(QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList{kFile});
}

TEST_F(PasswordControllerTest, AChangeTakesEffectAtTheNextCheck)
{
    // Lays down the default first, so that the changes below replace an existing file.
    ASSERT_EQ(controller.passwordCheck(kFile, "Tirmel=3"), 1);
    for (const QString& password : {QString("Watch#Keep9"), QString::fromUtf8("Капитан#1"), QString()}) {
        ASSERT_TRUE(controller.passwordChange(kFile, password));
        // A SHA-256 digest has 32 bytes whatever the length of the password, the empty one
        // included.
        EXPECT_EQ(QFileInfo(file).size(), 32);
        EXPECT_EQ(controller.passwordCheck(kFile, password), 1) << password.toStdString();
        EXPECT_EQ(controller.passwordCheck(kFile, "Tirmel=3"), 0);
    }
    // The empty password was stored last: only it matches now.
    EXPECT_EQ(controller.passwordCheck(kFile, "Watch#Keep9"), 0);
}

TEST_F(PasswordControllerTest, DamagedFilesNeverOpenTheLock)
{
    const QByteArray hash = PasswordController::hashOf("Tirmel=3");
    struct Case
    {
        const char* name;
        QByteArray content;
    };
    // Near misses built from the right digest: 31, 33 and 64 bytes instead of 32. Comparing only a
    // common beginning, or accepting the hex form, would let the password through.
    const Case cases[] = {
        {"empty", QByteArray()},
        {"31 bytes", hash.left(31)},
        {"with a newline", hash + "\n"},
        {"hex text", hash.toHex()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        put(file, c.content);
        for (const char* text : {"Tirmel=3", "", "x"})
            EXPECT_EQ(controller.passwordCheck(kFile, text), 0) << text;
        // Only a missing file gets the default; a damaged one keeps answering 0 until a password
        // is stored anew.
        EXPECT_EQ(read(file), c.content) << "a damaged file is not replaced";
    }
}

TEST_F(PasswordControllerTest, SomethingElseInThePlaceOfTheFileIsLeftAlone)
{
    ASSERT_TRUE(QDir().mkpath(file));
    EXPECT_EQ(controller.passwordCheck(kFile, "Tirmel=3"), -1);
    EXPECT_FALSE(controller.passwordChange(kFile, "Watch#Keep9"));
    EXPECT_TRUE(QFileInfo(file).isDir());
    // The folder has to go before the link can take its name.
    ASSERT_TRUE(QDir(file).removeRecursively());

    // A link to nowhere is not followed to make a file.
    ASSERT_TRUE(QFile::link(dir + "/nowhere", file));
    // QFile::exists is false for a link whose target is missing, so that test alone would take the
    // link for a missing file and lay down the default through it.
    EXPECT_EQ(controller.passwordCheck(kFile, "Tirmel=3"), -1);
    EXPECT_FALSE(QFile::exists(dir + "/nowhere"));
}

TEST_F(PasswordControllerTest, WithoutTheDirectoryNothingIsCreated)
{
    ASSERT_TRUE(QDir(dir).removeRecursively());
    // The second round shows that the first refusal left nothing behind that changes the answer.
    for (int round = 0; round < 2; ++round) {
        EXPECT_EQ(controller.passwordCheck(kFile, "Tirmel=3"), -1);
        EXPECT_FALSE(controller.passwordChange(kFile, "Watch#Keep9"));
    }
    EXPECT_FALSE(QFileInfo::exists(dir));
    EXPECT_TRUE(env.logged("no password directory"));

    // A file where the directory belongs stays as it was.
    put(dir, "plain file");
    EXPECT_EQ(controller.passwordCheck(kFile, "Tirmel=3"), -1);
    EXPECT_FALSE(controller.passwordChange(kFile, "Watch#Keep9"));
    EXPECT_EQ(read(dir), "plain file");
}

TEST_F(PasswordControllerTest, NamesThatLeaveTheDirectoryAreRefused)
{
    // A file beside the directory holding a known password must stay out of reach.
    const QString outside = QFileInfo(dir).absolutePath() + "/x";
    // The file lies in the parent directory, exactly where "../x" leads. Since its password is the
    // one tried below, a check that reached it would answer 1.
    put(outside, PasswordController::hashOf("Outside#1"));
    // "x..y" has no slash and would stay inside the directory, yet it is refused as well.
    for (const QString& name : {QString(), QString("../x"), QString("a/b"), QString(".."), QString("x..y")}) {
        SCOPED_TRACE(name.toStdString());
        // Cleared for each name, so that the message found below cannot come from the name before.
        env.logger->clear();
        EXPECT_EQ(controller.passwordCheck(name, "Outside#1"), -1);
        EXPECT_FALSE(controller.passwordChange(name, "Watch#Keep9"));
        EXPECT_TRUE(env.logged("refused password file name"));
    }
    EXPECT_EQ(read(outside), PasswordController::hashOf("Outside#1"));
    EXPECT_TRUE(QDir(dir).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
}

TEST_F(PasswordControllerTest, AFailedWriteKeepsTheOldPassword)
{
    ASSERT_TRUE(controller.passwordChange(kFile, "Watch#Keep9"));
    const QByteArray old = read(file);
    for (AtomicWriter::Step step : {AtomicWriter::Step::Open, AtomicWriter::Step::Write, AtomicWriter::Step::Commit}) {
        SCOPED_TRACE(static_cast<int>(step));
        // Fails the write at one stage per round: at opening, at writing and at the final commit.
        // After each the old digest must still be there byte for byte.
        controller.writer().setFault(AtomicWriter::failAt(step));
        env.logger->clear();
        EXPECT_FALSE(controller.passwordChange(kFile, "Other#Pass1"));
        EXPECT_TRUE(env.logged("passwordChange: cannot write"));
        EXPECT_EQ(read(file), old);
    }
    // An empty function takes the fault away, so the limit below meets the real write.
    controller.writer().setFault({});
    EXPECT_EQ(controller.passwordCheck(kFile, "Watch#Keep9"), 1);

    // The file size limit cuts the write short.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit before{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &before), 0);
    rlimit small = before;
    // Half of the 32-byte digest. Only the soft limit is lowered, so the process may raise it
    // again without privileges.
    small.rlim_cur = 16;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const bool changed = controller.passwordChange(kFile, "Other#Pass1");
    // The limit holds for the whole process, so it is lifted before the checks, which may
    // themselves write output.
    setrlimit(RLIMIT_FSIZE, &before);
    EXPECT_FALSE(changed);
    EXPECT_EQ(read(file), old);
    EXPECT_EQ(controller.passwordCheck(kFile, "Watch#Keep9"), 1);
}

TEST_F(PasswordControllerTest, AFirstCheckThatCannotLayDownTheDefaultAnswersOnce)
{
    // The writer fails every time: one answer, no file, no second attempt.
    int attempts = 0;
    controller.writer().setFault([&attempts](AtomicWriter::Step step, const QString&) {
        // One attempt passes through several steps, so only its opening is counted.
        if (step == AtomicWriter::Step::Open)
            ++attempts;
        return QStringLiteral("injected failure");
    });
    EXPECT_EQ(controller.passwordCheck(kFile, "Tirmel=3"), -1);
    // A check that tried again after the failed write would open the file a second time.
    EXPECT_EQ(attempts, 1);
    EXPECT_FALSE(QFile::exists(file));
}

}  // namespace

// Column widths per table: the file round trip, its broken forms, refused identifiers, a failed
// write, and no file access without a current user.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

#include "common/ViewModelFixture.h"
#include "core/utils/AtomicWriter.h"
#include "settings/CommonData.h"
#include "settings/Settings.h"
#include "shell/TableViewManager.h"
#include "common/TestSupport.h"

// Runs a TableViewManager against real files below the directory of a current user that the
// fixture sets up. Widths go in through setColumnsWidth and come back through getColumnsWidth;
// between the two the tests inspect the JSON file, put their own content in its place, or make the
// write fail. Refusals and failures show as an empty list or unchanged widths together with a log
// line, so the log is cleared wherever an earlier message could satisfy a later check.
ECS_STARTS_THREADS;

namespace {

using korvel::ecs::AtomicWriter;
using korvel::ecs::gui::TableViewManager;
using korvel::ecs::settings::CommonData;

struct TableViewManagerTest : viewmodels_test::EcsSettingsTest
{
    TableViewManager manager;
    QString folder;

    void SetUp() override
    {
        EcsSettingsTest::SetUp();
        auto* settings = env.app->GetSettings();
        const QString users = settings->directories().usersDir;
        ASSERT_TRUE(QDir().mkpath(users + "officer"));
        settings->commonData()->setCommonData(CommonData::CURRENT_USER, "officer");
        // With an empty user directory, folder would become a path relative to the working
        // directory, so the set-up stops here instead.
        ASSERT_FALSE(settings->getCurrentUserDir().isEmpty());
        folder = settings->getCurrentUserDir() + "TableViewConfig/";
        // Drops the messages of the set-up, so that the tests search only their own.
        env.logger->clear();
    }
    // Replaces the whole file of LogbookENCsTable, since WriteOnly truncates. The QFile closes and
    // flushes as it leaves the scope, so the manager reads complete content afterwards.
    void writeFile(const QByteArray& content)
    {
        QDir().mkpath(folder);
        QFile file(folder + "LogbookENCsTable.json");
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
    }
};

TEST_F(TableViewManagerTest, WidthsRoundTripInTheirOwnFile)
{
    EXPECT_FALSE(QDir(folder).exists());
    manager.setColumnsWidth("LogbookENCsTable", {100, 200, 50});
    EXPECT_TRUE(QDir(folder).exists());  // made on the first write
    EXPECT_EQ(manager.getColumnsWidth("LogbookENCsTable"), (QVector<int>{100, 200, 50}));

    QFile file(folder + "LogbookENCsTable.json");
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray text = file.readAll();
    // Checked on the raw text, because parsing would lose the indentation.
    EXPECT_TRUE(text.contains("\n    \"columnWidths\": ["));  // indented by four
    const QJsonObject object = QJsonDocument::fromJson(text).object();
    EXPECT_EQ(object.value("version").toString(), "1.0");
    // QJsonObject gives its keys sorted, so the list is alphabetical whatever the order in the
    // file; it also rules out further keys.
    EXPECT_EQ(object.keys(), (QStringList{"columnWidths", "version"}));
}

TEST_F(TableViewManagerTest, BrokenFilesGiveNoWidths)
{
    struct Case
    {
        const char* name;
        QByteArray content;
        QVector<int> widths;
        const char* logged;
    };
    // An array is valid JSON, so it is reported as lacking widths and not as bad JSON. In the
    // mixed list the string and the boolean are dropped, while 7.5 counts as a number but is not
    // whole and becomes 0: five entries give {120, 80, 0}.
    const Case cases[] = {
        {"array", "[1, 2, 3]", {}, "Файл не содержит данных о ширине столбцов"},
        {"not JSON", "columns: 1, 2", {}, "Неверный JSON формат в файле:"},
        {"widths not an array", R"({"columnWidths": 5})", {}, "Файл не содержит данных о ширине столбцов"},
        {"mixed entries", R"({"columnWidths": [120, "x", 80, true, 7.5]})", {120, 80, 0}, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeFile(c.content);
        env.logger->clear();
        EXPECT_EQ(manager.getColumnsWidth("LogbookENCsTable"), c.widths);
        // A null text means the log is not checked for that case, not that it must be empty.
        if (c.logged) {
            EXPECT_TRUE(env.logged(c.logged)) << c.logged;
        }
    }
    // The folder is there, the file is not.
    QFile::remove(folder + "LogbookENCsTable.json");
    EXPECT_TRUE(manager.getColumnsWidth("LogbookENCsTable").isEmpty());
    EXPECT_TRUE(env.logged("Не удалось открыть файл для чтения:" + (folder + "LogbookENCsTable.json").toStdString()));
}

TEST_F(TableViewManagerTest, AFailedWriteKeepsTheOldWidths)
{
    manager.setColumnsWidth("RoutesTable", {40, 60});
    // The write fails at the commit step, yet the message expected is the one for a file that
    // cannot be opened for writing. The {40, 60} saved before must outlive the attempt with {1, 2,
    // 3}.
    manager.writer().setFault(AtomicWriter::failAt(AtomicWriter::Step::Commit));
    manager.setColumnsWidth("RoutesTable", {1, 2, 3});
    EXPECT_TRUE(env.logged("Не удалось открыть файл для записи:" + (folder + "RoutesTable.json").toStdString()));
    manager.writer().setFault({});
    EXPECT_EQ(manager.getColumnsWidth("RoutesTable"), (QVector<int>{40, 60}));

    // A directory where the file should be.
    QDir().mkpath(folder + "Blocked.json");
    // The failed commit above logged the same words; without this the check below would pass on
    // that old message.
    env.logger->clear();
    manager.setColumnsWidth("Blocked", {10});
    EXPECT_TRUE(env.logged("Не удалось открыть файл для записи:"));
}

TEST_F(TableViewManagerTest, IdentifiersThatLeaveTheFolderAreRefused)
{
    // "x..y" would stay inside the folder but is refused too: two dots in a row are not accepted
    // even within a name.
    for (const QString& id : {QString(), QString("../escape"), QString("a/b"), QString(".."), QString("x..y")}) {
        env.logger->clear();
        manager.setColumnsWidth(id, {10, 20});
        EXPECT_TRUE(manager.getColumnsWidth(id).isEmpty());
        EXPECT_TRUE(env.logged("refused table identifier")) << id.toStdString();
    }
    // The refusal comes before the folder is made, so even the first write with such an identifier
    // leaves nothing behind.
    EXPECT_FALSE(QDir(folder).exists());
    EXPECT_FALSE(QFile::exists(folder + "../escape.json"));
}

TEST_F(TableViewManagerTest, NoUserDirectoryNoFiles)
{
    env.app->GetSettings()->commonData()->setCommonData(CommonData::CURRENT_USER, "");
    // With no user directory, a path built without a check would start at the working directory;
    // that is where a stray TableViewConfig is looked for.
    const QString before = QDir::currentPath();
    manager.setColumnsWidth("LogbookENCsTable", {100});
    EXPECT_TRUE(manager.getColumnsWidth("LogbookENCsTable").isEmpty());
    EXPECT_FALSE(QDir(before + "/TableViewConfig").exists());
    EXPECT_TRUE(env.logged("no current user directory"));
}

}  // namespace

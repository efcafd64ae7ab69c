// The shortcut settings table: its rows and roles, capture and apply, reset, and the named sets
// with their checked names, media and import paths.
#include <gtest/gtest.h>

#include <QSignalSpy>

#include "ShortcutsFixture.h"
#include "shell/ShortcutsModel.h"
#include "common/TestSupport.h"

// Drives the shortcuts settings model over a loaded manager and checks the outcome in the model's
// cells, in its signals and in files on disk. A capture goes from the model to the manager, comes
// back through the manager's callback as a signal, and is put into effect by the apply call.
// Export and import move whole sets between the model and the sets directory or a medium, and a
// refused call has to leave bindings and files as they were.
ECS_STARTS_THREADS;

namespace {

using namespace shortcuts_test;
using korvel::ecs::SystemPaths;

struct ShortcutsModelTest : ShortcutsFixture
{
    ShortcutsModel model;
    void SetUp() override
    {
        ShortcutsFixture::SetUp();
        manager->load();
        ASSERT_TRUE(model.initialize(manager.get()));
    }
    QString cell(long row, int role) const
    {
        return model.data(model.index(static_cast<int>(row), 0), role).toString();
    }
    QString setsDir() const { return SystemPaths::current().shortcutsDir; }
    // Makes a directory directly under the media root, where the model looks for media. An
    // existing directory is no error for mkpath.
    QString medium(const QString& name) const
    {
        const QString path = SystemPaths::current().mediaRoot + "/" + name;
        QDir().mkpath(path);
        return path;
    }
};

TEST_F(ShortcutsModelTest, RowsAreTheVisibleActionsWithTheirBindings)
{
    EXPECT_EQ(model.rowCount(), 31);
    EXPECT_EQ(model.columnCount(), 3);
    // Qt::UserRole is 256, so the three roles sit just above it at 257 to 259.
    EXPECT_EQ(model.roleNames(),
              (QHash<int, QByteArray>{{257, "DescriptionRole"}, {258, "KeySequenceRole"}, {259, "MouseButtonsRole"}}));
    EXPECT_EQ(cell(0, ShortcutsModel::DescriptionRole), "Help");
    EXPECT_EQ(cell(0, ShortcutsModel::KeySequenceRole), "F1");
    EXPECT_EQ(cell(0, ShortcutsModel::MouseButtonsRole), "unused");
    EXPECT_FALSE(model.data(model.index(0, 0), Qt::DisplayRole).isValid());
    EXPECT_FALSE(model.data(model.index(31, 0), ShortcutsModel::DescriptionRole).isValid());
    EXPECT_TRUE(QFileInfo(setsDir()).isDir());  // made by initialize

    EXPECT_TRUE(model.dissable(0));
    EXPECT_EQ(cell(0, ShortcutsModel::KeySequenceRole), "Disabled");

    // Never given a manager, so each call has to fail by its return value instead of reaching for
    // one.
    ShortcutsModel detached;
    EXPECT_EQ(detached.rowCount(), 0);
    EXPECT_FALSE(detached.applyCapture());
    EXPECT_FALSE(detached.resetToDefaults());
    EXPECT_FALSE(detached.exportShortcuts("", "set"));
    EXPECT_FALSE(detached.importShortcuts(setsDir() + "/set.kbd"));
}

TEST_F(ShortcutsModelTest, ACapturedCombinationIsConfirmedThenApplied)
{
    EXPECT_FALSE(model.applyCapture());  // no capture yet

    const long zoomIn = rowOf("Zoom In");
    // Loses its binding below: a combination serves one action, so giving Ctrl+G to Zoom In
    // disables the action that held it.
    const long gainOut = rowOf("Radar Gain Out");
    QSignalSpy result(&model, &ShortcutsModel::resultShortcutCaptureSignal);
    QSignalSpy changed(&model, &ShortcutsModel::dataChanged);
    model.capture(static_cast<int>(zoomIn));
    EXPECT_TRUE(manager->isKeyCapture());
    manager->callback()->onCapture(Qt::Key_G, Qt::ControlModifier);
    ASSERT_EQ(result.count(), 1);
    EXPECT_EQ(result[0][0].toString(), "Zoom In");
    EXPECT_EQ(result[0][1].toString(), "Ctrl+G");

    ASSERT_TRUE(model.applyCapture());
    EXPECT_EQ(cell(zoomIn, ShortcutsModel::KeySequenceRole), "Ctrl+G");
    EXPECT_EQ(cell(gainOut, ShortcutsModel::KeySequenceRole), "Disabled");
    // One signal for the row that gained Ctrl+G and one for the row that lost it. Each spans a
    // single cell in column 1, and in Qt an empty role list means that any role may have changed.
    ASSERT_EQ(changed.count(), 2);
    for (const auto& args : changed) {
        const auto index = args[0].toModelIndex();
        EXPECT_EQ(index.column(), 1);
        EXPECT_EQ(args[1].toModelIndex(), index);
        EXPECT_TRUE(args[2].value<QVector<int>>().isEmpty());
    }
    const auto saved = nlohmann::json::parse(readFile(userFile).toStdString());
    for (const auto& item : saved["items"]) {
        if (item["handler_id"] == 32) {
            EXPECT_EQ(item["key"], int(Qt::Key_G));
        }
        if (item["handler_id"] == 103) {
            EXPECT_EQ(item["key"], 0);
        }
    }

    QSignalSpy mouse(&model, &ShortcutsModel::resultMouseCaptureSignal);
    model.captureMouse(2);
    // 8 is the value of Qt::BackButton, which gives the text "Back Button".
    manager->callback()->onMouseCapture(8);
    ASSERT_EQ(mouse.count(), 1);
    EXPECT_EQ(mouse[0][1].toString(), "Back Button");
    EXPECT_TRUE(model.applyCaptureMouse());
    EXPECT_EQ(cell(2, ShortcutsModel::MouseButtonsRole), "Back Button");
    EXPECT_TRUE(model.dissableMouseHandler(2));
    EXPECT_EQ(cell(2, ShortcutsModel::MouseButtonsRole), "unused");

    model.capture(0);
    model.cancelCapture();
    EXPECT_FALSE(manager->isKeyCapture());
    model.captureMouse(0);
    model.cancelCaptureMouse();
    EXPECT_FALSE(manager->isMouseCapture());
}

TEST_F(ShortcutsModelTest, ExportWritesANamedSetWhereAsked)
{
    ASSERT_TRUE(model.exportShortcuts("", "night"));
    EXPECT_TRUE(QFile::exists(setsDir() + "/night.kbd"));
    // Changes a binding between the two exports, so that the second one has different content to
    // write.
    model.dissable(0);
    ASSERT_TRUE(model.exportShortcuts("", "night"));  // overwritten
    EXPECT_TRUE(readFile(setsDir() + "/night.kbd").contains("\"key\": 0"));

    const QString usb = medium("USB1");
    ASSERT_TRUE(model.exportShortcuts(usb, QString::fromUtf8("ночь_2-b")));
    EXPECT_TRUE(QFile::exists(usb + QString::fromUtf8("/ночь_2-b.kbd")));
    // A link the medium holds at the set's name is replaced, never written through.
    ASSERT_TRUE(QFile::link(system.path() + "/victim.kbd", usb + "/day.kbd"));
    ASSERT_TRUE(model.exportShortcuts(usb, "day"));
    EXPECT_FALSE(QFileInfo(usb + "/day.kbd").isSymLink());
    // The link's target never existed, so finding it here would mean the export had followed the
    // link and created it.
    EXPECT_FALSE(QFile::exists(system.path() + "/victim.kbd"));

    // Each entry breaks one rule. The names fail on a path step, a slash, being empty, sixteen
    // characters, a dot or a space; the last two pair a good name with a directory that is no
    // medium, and "USB1/.." is the media root itself.
    const struct
    {
        QString media;
        QString name;
    } refused[] = {{"", "../x"}, {"", "a/b"},          {"", ""},          {"", "abcdefghijklmnop"}, {"", "night.set"},
                   {"", "a b"},  {system.path(), "x"}, {usb + "/..", "x"}};
    for (const auto& c : refused) {
        EXPECT_FALSE(model.exportShortcuts(c.media, c.name)) << c.media.toStdString() << " " << c.name.toStdString();
    }
    EXPECT_FALSE(QFile::exists(system.path() + "/x.kbd"));
    EXPECT_FALSE(QFile::exists(QFileInfo(setsDir()).absolutePath() + "/x.kbd"));
}

TEST_F(ShortcutsModelTest, SetsAreListedByNameSystemDirectoryFirst)
{
    const QString usb = medium("USB1");
    writeFile(usb + "/night.set.kbd", "{}");
    writeFile(usb + "/notes.txt", "x");
    QDir().mkpath(usb + "/deeper");
    writeFile(usb + "/deeper/hidden.kbd", "{}");
    model.exportShortcuts("", "day");
    const QVariantMap sets = model.getListShortcutsOnMedia();
    // notes.txt has another suffix and deeper/hidden.kbd lies below the medium's top level, so
    // neither counts. "night.set.kbd" is listed as "night": the name ends at the first dot.
    EXPECT_EQ(sets.size(), 2);
    EXPECT_EQ(sets.value(QFileInfo(usb + "/night.set.kbd").absoluteFilePath()).toString(), "night");
    EXPECT_EQ(sets.value(QFileInfo(setsDir() + "/day.kbd").absoluteFilePath()).toString(), "day");
    EXPECT_EQ(model.getListMedia(), QStringList{usb});
}

TEST_F(ShortcutsModelTest, ImportReplacesTheBindingsOrChangesNothing)
{
    const QString usb = medium("USB1");
    writeFile(usb + "/short.kbd", R"({"items": [{"key": 70, "modifiers": 0, "handler_id": 1, "mouse_buttons": 0},
        {"key": 71, "modifiers": 0, "handler_id": 72, "mouse_buttons": 0}]})");
    QSignalSpy reset(&model, &ShortcutsModel::modelReset);
    ASSERT_TRUE(model.importShortcuts(usb + "/short.kbd"));
    EXPECT_EQ(reset.count(), 1);
    // Both bindings of the set are saved, yet one row is visible. Key 70 is Qt::Key_F, hence the
    // "F" in that row.
    EXPECT_EQ(model.rowCount(), 1);
    EXPECT_EQ(cell(0, ShortcutsModel::KeySequenceRole), "F");
    EXPECT_EQ(nlohmann::json::parse(readFile(userFile).toStdString())["items"].size(), 2u);

    writeFile(usb + "/broken.kbd", "{\"items\": [");
    writeFile(setsDir() + "/elsewhere.json", readFile(usb + "/short.kbd"));
    QTemporaryDir outside;
    writeFile(outside.filePath("x.kbd"), readFile(usb + "/short.kbd"));
    QDir().mkpath(usb + "/deeper");
    writeFile(usb + "/deeper/x.kbd", readFile(usb + "/short.kbd"));
    // Kept to compare byte for byte after the loop. elsewhere.json and the two x.kbd files are
    // copies of the valid set, so their suffix or place is what gets them refused, not their
    // content.
    const QByteArray before = readFile(userFile);
    for (const QString& path : {usb + "/broken.kbd", setsDir() + "/elsewhere.json", outside.filePath("x.kbd"),
                                usb + "/deeper/x.kbd", usb + "/deeper/../../USB1/../../x.kbd", usb + "/absent.kbd"}) {
        EXPECT_FALSE(model.importShortcuts(path)) << path.toStdString();
        EXPECT_EQ(model.rowCount(), 1);
    }
    EXPECT_EQ(readFile(userFile), before);

    EXPECT_TRUE(model.resetToDefaults());
    EXPECT_EQ(model.rowCount(), 31);
}

}  // namespace

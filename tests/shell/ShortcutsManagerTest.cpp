// The shortcut bindings: the user's file (first start, broken and hostile files, no user),
// editing and its reports, the input filter with captures, and the text forms of a binding.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWindow>

#include "ShortcutsFixture.h"
#include "gui/GuiBase.h"
#include "shell/MessagesModel.h"
#include "core/utils/AtomicWriter.h"
#include "common/HostileFiles.h"
#include "common/TestSupport.h"

ECS_STARTS_THREADS;

namespace {

using namespace shortcuts_test;
using korvel::ecs::AtomicWriter;

// Plain unsigned values rather than Qt's flag types, so that kCtrl | kAlt can be passed to
// setShortcut and a pair made with kShift has the type the callback records. As numbers: Shift
// 33554432, Ctrl 67108864, Alt 134217728.
constexpr unsigned kShift = Qt::ShiftModifier;
constexpr unsigned kCtrl = Qt::ControlModifier;
constexpr unsigned kAlt = Qt::AltModifier;
constexpr unsigned kKeypad = Qt::KeypadModifier;

// Counts the input that got past the filter.
class InputWindow : public QWindow
{
public:
    // An event filter sees an event before the window's own handlers, so a count that stays the
    // same after a press means the filter took it. A release or a double click changes neither
    // number.
    int keys = 0;
    int buttons = 0;

protected:
    void keyPressEvent(QKeyEvent*) override { ++keys; }
    void mousePressEvent(QMouseEvent*) override { ++buttons; }
};

std::vector<int> ids(const ShortcutsManager& manager)
{
    std::vector<int> out;
    for (const auto& h : manager.handlers())
        out.push_back(h->handler_id);
    return out;
}

// The 33 factory ids in ascending order; tests below rely on positions, such as index 6 for id 31
// and index 22 for id 72. Two of them, 51 and 72, are hidden, which leaves 31 rows.
const std::vector<int> kDefaultIds = {1,  2,  3,  4,  5,  30, 31,  32,  33,  34,  35,  36,  37,  38,  39,  50, 51,
                                      52, 53, 54, 70, 71, 72, 100, 101, 102, 103, 104, 105, 106, 107, 108, 109};

using ShortcutsFileTest = ShortcutsFixture;

TEST_F(ShortcutsFileTest, FirstStartWritesTheFactoryBindingsInIdOrder)
{
    manager->load();
    EXPECT_EQ(ids(*manager), kDefaultIds);
    EXPECT_EQ(manager->getCountHandlers(), 31u);
    EXPECT_EQ(rowOf("Alert acknowledge"), -1);
    EXPECT_EQ(rowOf("Reset App Config"), -1);

    const QByteArray text = readFile(userFile);
    ASSERT_FALSE(text.isEmpty());
    EXPECT_TRUE(text.endsWith("}\n"));
    // Indented by four, members in alphabetical order.
    EXPECT_TRUE(text.contains("{\n    \"items\": [\n        {\n            \"handler_id\": 1,\n            \"key\": "
                              "16777264,\n            \"modifiers\": 0,\n            \"mouse_buttons\": 0\n        },"))
        << text.left(300).toStdString();
    const auto document = nlohmann::json::parse(text.toStdString());
    ASSERT_EQ(document["items"].size(), 33u);
    EXPECT_EQ(document["items"][6]["handler_id"], 31);
    EXPECT_EQ(document["items"][6]["modifiers"], 134217728u);  // Alt+H
    EXPECT_TRUE(env.logged(userFile.toStdString() + ":", 0));
    EXPECT_TRUE(env.logged("Shift+F7 Standard Display", 0));

    // The next start reads what was written.
    ShortcutsManager again(nullptr, "shortcuts.json", builder);
    // Equal ids alone would not prove that the file was read, because a rejected file also ends in
    // the defaults. The missing error line is what tells the two apart.
    again.load();
    EXPECT_EQ(ids(again), kDefaultIds);
    EXPECT_FALSE(env.logged("open shorcut config error"));
}

TEST_F(ShortcutsFileTest, BrokenOrHostileFilesGiveTheErrorLineAndTheDefaults)
{
    // A valid item for the oversized case: the document there is sound JSON padded with 70 * 1024
    // = 71680 spaces, above the 65536 bytes of 64 KiB, so only its size can be the reason to
    // refuse it.
    const std::string item = R"({"key": 70, "modifiers": 0, "handler_id": 1, "mouse_buttons": 0})";
    // The format asks for an object with an array under items, the four members in an item, a key
    // that fits int and modifiers that fit 32 unsigned bits. 4294967296 is 2^32, the first value
    // that no longer fits.
    const struct
    {
        const char* what;
        QByteArray content;
    } cases[] = {
        {"empty object", "{}"},
        {"empty array", "[]"},
        {"null", "null"},
        {"items not an array", R"({"items": {"key": 1}})"},
        {"item without mouse_buttons", R"({"items": [{"key": 70, "modifiers": 0, "handler_id": 1}]})"},
        {"text value", R"({"items": [{"key": "F", "modifiers": 0, "handler_id": 1, "mouse_buttons": 0}]})"},
        {"key out of int range", R"({"items": [{"key": 1e20, "modifiers": 0, "handler_id": 1, "mouse_buttons": 0}]})"},
        {"negative modifiers", R"({"items": [{"key": 70, "modifiers": -1, "handler_id": 1, "mouse_buttons": 0}]})"},
        {"modifiers above 32 bits",
         R"({"items": [{"key": 70, "modifiers": 4294967296, "handler_id": 1, "mouse_buttons": 0}]})"},
        {"syntax error", R"({"items": [)"},
        {"larger than 64 KiB",
         QByteArray(R"({"items": [)") + QByteArray::fromStdString(item) + QByteArray(70 * 1024, ' ') + "]}"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        writeFile(userFile, c.content);
        env.logger->clear();
        ShortcutsManager fresh(nullptr, "shortcuts.json", builder);
        fresh.load();
        EXPECT_TRUE(env.logged("open shorcut config error: ")) << c.what;
        EXPECT_EQ(ids(fresh), kDefaultIds);
        EXPECT_EQ(nlohmann::json::parse(readFile(userFile).toStdString())["items"].size(), 33u);

        // Opened while running, the same file changes nothing.
        writeFile(userFile, c.content);
        // Saving the new binding overwrites the content just planted, so it is planted again
        // before open. F9 differs from the factory F1 in this row, which is how the checks below
        // tell kept bindings from reloaded defaults.
        fresh.setShortcut(0, Qt::Key_F9, 0);
        writeFile(userFile, c.content);
        EXPECT_FALSE(fresh.open(userFile.toStdString()));
        EXPECT_EQ(fresh.getKeySequence(0), "F9");
        EXPECT_EQ(fresh.handlers().size(), 33u);
    }
}

// The officer's file damaged (cut short by a power cut, a stray byte after it, what is no file in
// its place): kept aside, the factory bindings in force and told until he sets a binding, resets,
// takes a set or answers that he has seen it, at this start and the next; a sound file tells
// nothing.
TEST_F(ShortcutsFileTest, ADamagedFileIsKeptAsideAndToldUntilTheOfficerActs)
{
    // F12 in row 0 marks the officer's own set. Once his file is damaged, F1 in that row shows
    // that the factory set is in force and that his binding was not picked out of the damaged
    // text.
    manager->load();
    manager->setShortcut(0, Qt::Key_F12, 0);
    const QByteArray sound = readFile(userFile);
    ASSERT_TRUE(sound.contains("16777275"));  // F12
    auto* board = env.app->GetGui()->messagesModel();
    const QString key = "ShortcutsReplaced";
    struct Damage
    {
        const char* what;
        std::function<bool()> plant;
    };
    // The stray byte leaves the bindings themselves intact, and still the document is refused as a
    // whole. The pipe is not a regular file, and opening one for reading can block while nobody
    // writes to it.
    const Damage damages[] = {
        {"cut in half",
         [&] {
             writeFile(userFile, sound.left(sound.size() / 2));
             return true;
         }},
        {"a stray byte after it",
         [&] {
             writeFile(userFile, sound + "x");
             return true;
         }},
        {"a named pipe", [&] { return testsupport::plantHostile(userFile, testsupport::Hostile::Pipe); }},
    };
    struct Act
    {
        const char* what;
        std::function<void(ShortcutsManager&)> act;
    };
    // Three ways to settle the loss, crossed with three kinds of damage: nine rounds. The board
    // takes an answer by position, so the message is looked up by its text first; answer 0 is
    // Seen, the only one offered.
    const Act acts[] = {
        {"answers seen",
         [&](ShortcutsManager&) {
             board->answer(board->permanentMessagesList().indexOf(board->permanentMessage(key)), 0);
         }},
        {"sets a binding", [&](ShortcutsManager& m) { m.setShortcut(0, Qt::Key_F9, 0); }},
        {"resets", [](ShortcutsManager& m) { m.reset(); }},
    };
    for (const Damage& d : damages) {
        for (const Act& a : acts) {
            SCOPED_TRACE(std::string(d.what) + ", the officer " + a.what);
            // The board outlives a round, so a message left from the last one has to go. The
            // directory is emptied too, because exactly one kept-aside copy is expected and older
            // copies would be counted.
            board->removePermanentMessage(key);
            QDir(userDir).removeRecursively();
            ASSERT_TRUE(QDir().mkpath(userDir));
            writeFile(userFile, sound);
            ASSERT_TRUE(d.plant());
            ShortcutsManager first(nullptr, "shortcuts.json", builder);
            first.load();
            EXPECT_EQ(ids(first), kDefaultIds);
            EXPECT_EQ(first.getKeySequence(0), "F1");
            // QDir::System is needed for the pipe: on Unix it makes QDir list entries that are
            // neither regular files nor directories.
            EXPECT_EQ(QDir(userDir).entryList({"shortcuts.json.corrupt-*"}, QDir::AllEntries | QDir::System).size(), 1);
            EXPECT_TRUE(QFileInfo(userFile).isFile());
            EXPECT_TRUE(board->permanentMessage(key).startsWith("Keyboard shortcuts: shortcuts.json could not be "
                                                                "read ("))
                << board->permanentMessage(key).toStdString();
            EXPECT_EQ(board->answersOf(key), QStringList{"Seen"});

            // Restarted before he acted: told again.
            board->removePermanentMessage(key);
            // The first manager has already put a regular file in place, so this one can learn of
            // the loss only from what was left on disk. The message was removed just before, or
            // the old text would pass for a new one.
            ShortcutsManager next(nullptr, "shortcuts.json", builder);
            next.load();
            EXPECT_TRUE(next.bindingsLost());
            EXPECT_FALSE(board->permanentMessage(key).isEmpty());
            a.act(next);
            EXPECT_FALSE(next.bindingsLost());
            EXPECT_FALSE(board->hasPermanentMessage(key));
            // The settled loss must stay settled after a restart. The parsed object has 1 member
            // when items is the only one left, with no mark of the loss beside it.
            ShortcutsManager after(nullptr, "shortcuts.json", builder);
            after.load();
            EXPECT_FALSE(after.bindingsLost());
            EXPECT_FALSE(board->hasPermanentMessage(key));
            // The file forgets the loss.
            EXPECT_EQ(nlohmann::json::parse(readFile(userFile).toStdString()).size(), 1u);
        }
    }
}

// Traced: 70.9 becomes 70, the code of F, and 134217728.0 becomes Alt; false is 0 and true is 1,
// the left button. Id 6 yields no handler. The list comes out by id, so the item written first,
// 34, ends at row 2, and the two items for id 1 keep their file order.
TEST_F(ShortcutsFileTest, NumbersAreTakenWholeAndUnknownActionsVanishAtTheNextSave)
{
    writeFile(userFile, R"({"items": [
        {"key": 70.9, "modifiers": 134217728.0, "handler_id": 34, "mouse_buttons": false},
        {"key": 65, "modifiers": 0, "handler_id": 6, "mouse_buttons": 0},
        {"key": 66, "modifiers": 0, "handler_id": 1, "mouse_buttons": true},
        {"key": 67, "modifiers": 0, "handler_id": 1, "mouse_buttons": 4}]})");
    manager->load();
    ASSERT_EQ(ids(*manager), (std::vector<int>{1, 1, 34}));  // duplicates give two handlers
    EXPECT_EQ(manager->getKeySequence(2), "Alt+F");
    EXPECT_EQ(manager->getMouseButtons(0), "Left Button");
    EXPECT_EQ(manager->getMouseButtons(1), "Middle Button");  // survives the restart
    ASSERT_TRUE(manager->save());
    const auto saved = nlohmann::json::parse(readFile(userFile).toStdString());
    EXPECT_EQ(saved["items"].size(), 3u);
    EXPECT_EQ(saved["items"][2]["key"], 70);
}

// An empty array is a valid choice, unlike the empty object among the broken files, which has no
// items member: no error line, and no defaults until reset brings back the 31 rows.
TEST_F(ShortcutsFileTest, AnEmptyListMeansNoShortcutsUntilAReset)
{
    writeFile(userFile, R"({"items": []})");
    manager->load();
    EXPECT_EQ(manager->getCountHandlers(), 0u);
    EXPECT_FALSE(env.logged("open shorcut config error"));
    EXPECT_TRUE(manager->reset());
    EXPECT_EQ(manager->getCountHandlers(), 31u);
}

TEST_F(ShortcutsFileTest, MissingFilesAndDirectoriesAreNotOpened)
{
    manager->reset();
    EXPECT_FALSE(manager->open((userDir + "absent.json").toStdString()));
    EXPECT_FALSE(env.logged("open shorcut config error"));
    // Something that is no file where a set is asked for is told.
    EXPECT_FALSE(manager->open(userDir.toStdString()));
    EXPECT_EQ(manager->handlers().size(), 33u);
    EXPECT_TRUE(env.logged("it is a directory"));
}

TEST_F(ShortcutsFileTest, WithoutAUserTheDefaultsLiveInMemoryOnly)
{
    env.app->GetSettings()->commonData()->setCommonData(korvel::ecs::settings::CommonData::CURRENT_USER, "");
    // Without a user directory, a save that only joined the names would land at the relative path
    // shortcuts.json. The working directory is moved to an empty temporary one where such a file
    // would be seen, and moved back before that one is removed.
    const QString cwd = QDir::currentPath();
    QTemporaryDir work;
    QDir::setCurrent(work.path());
    manager->load();
    EXPECT_EQ(ids(*manager), kDefaultIds);
    EXPECT_FALSE(manager->setShortcut(0, Qt::Key_F9, 0));  // kept, not written
    EXPECT_EQ(manager->getKeySequence(0), "F9");
    EXPECT_FALSE(QFile::exists(work.filePath("shortcuts.json")));
    EXPECT_TRUE(env.logged("no current user directory"));
    QDir::setCurrent(cwd);
}

TEST(ShortcutsWithoutCoreTest, WithoutSettingsNothingIsLoadedOrSaved)
{
    // initialize refuses a null window but accepts a real one even without settings: the lack is
    // logged and the table stays empty, so the plain builder will do here.
    testsupport::HostEnv env(false);
    ShortcutsManager manager(nullptr, "shortcuts.json", std::make_shared<ShortcutHandlersBuilder>());
    QWindow window;
    EXPECT_FALSE(manager.initialize(nullptr));
    EXPECT_TRUE(manager.initialize(&window));
    EXPECT_TRUE(env.logged("settings nullptr"));
    EXPECT_EQ(manager.handlers().size(), 0u);
    EXPECT_FALSE(manager.save());
}

using ShortcutsEditTest = ShortcutsFixture;

TEST_F(ShortcutsEditTest, ACombinationBelongsToOneActionAndTheChangedRowsAreReported)
{
    manager->load();
    RecordingCallback callback;
    manager->setCallback(&callback);
    const long zoomIn = rowOf("Zoom In");
    const long gainIn = rowOf("Radar Gain In");

    // Alt+G is the factory binding of Radar Gain In, so taking it for Zoom In empties that row.
    // The two rows are reported in ascending order, whichever was edited, hence the sort of the
    // expected pair.
    ASSERT_TRUE(manager->setShortcut(zoomIn, Qt::Key_G, kAlt));
    EXPECT_EQ(manager->getKeySequence(zoomIn), "Alt+G");
    EXPECT_EQ(manager->getKeySequence(gainIn), "");
    std::vector<unsigned long> expected{static_cast<unsigned long>(zoomIn), static_cast<unsigned long>(gainIn)};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(callback.changed, expected);

    // A hidden action loses its binding too, until a reset.
    ASSERT_TRUE(manager->setShortcut(0, Qt::Key_P, kCtrl | kAlt));
    EXPECT_EQ(handler(72)->key, 0);
    ShortcutsManager restarted(nullptr, "shortcuts.json", builder);
    restarted.load();
    EXPECT_EQ(restarted.handlers()[22]->handler_id, 72);
    EXPECT_EQ(restarted.handlers()[22]->key, 0);
    EXPECT_EQ(restarted.getKeySequence(zoomIn), "Alt+G");
    // Reset gives Ctrl+Alt+P back to id 72 and F1 to row 0, which makes the F1 set below the
    // combination already in force.
    manager->reset();
    EXPECT_EQ(handler(72)->key, Qt::Key_P);

    // The same combination again changes nothing and still writes.
    int writes = 0;
    // The empty string returned by the hook lets the writer's step go on. Only Open adds to the
    // count, so one save counts once.
    manager->writer().setFault([&writes](AtomicWriter::Step step, const QString&) {
        writes += step == AtomicWriter::Step::Open;
        return QString();
    });
    EXPECT_TRUE(manager->setShortcut(0, Qt::Key_F1, 0));
    EXPECT_EQ(manager->getKeySequence(0), "F1");
    EXPECT_EQ(writes, 1);
    callback.changed.clear();

    // Clearing touches only its row.
    EXPECT_TRUE(manager->dissable(1));
    EXPECT_EQ(callback.changed, (std::vector<unsigned long>{1}));
    EXPECT_EQ(manager->getKeySequence(1), "");
    EXPECT_EQ(manager->getKeySequence(0), "F1");
}

TEST_F(ShortcutsEditTest, RowsBeyondTheTableAreRefused)
{
    manager->load();
    // This is 31, one past the last row, yet still a valid index into the 33 handlers; the limit
    // has to be the visible rows. Setters answer false and leave the file alone, getters give an
    // empty string.
    const unsigned long count = manager->getCountHandlers();
    const QByteArray before = readFile(userFile);
    EXPECT_FALSE(manager->setShortcut(count, Qt::Key_F9, 0));
    EXPECT_FALSE(manager->setMouseButtons(count, 8));
    EXPECT_FALSE(manager->dissable(count));
    EXPECT_EQ(manager->getDescription(count), "");
    EXPECT_EQ(manager->getKeySequence(count), "");
    EXPECT_EQ(manager->getMouseButtons(count), "");
    EXPECT_EQ(readFile(userFile), before);
}

TEST_F(ShortcutsEditTest, AFailedWriteKeepsTheOldFileAndTheNewBindingInMemory)
{
    manager->load();
    const QByteArray before = readFile(userFile);
    // The fault stops the save before the old file is replaced. False here means not written,
    // while for a bad row it means refused, so the result alone does not tell whether a binding is
    // in force.
    manager->writer().setFault(AtomicWriter::failAt(AtomicWriter::Step::Write));
    EXPECT_FALSE(manager->setShortcut(0, Qt::Key_F9, 0));
    EXPECT_EQ(manager->getKeySequence(0), "F9");
    EXPECT_EQ(readFile(userFile), before);
    EXPECT_TRUE(env.logged("cannot write"));
}

TEST_F(ShortcutsEditTest, AMouseButtonMovesLikeAKey)
{
    manager->load();
    RecordingCallback callback;
    manager->setCallback(&callback);
    ASSERT_TRUE(manager->setMouseButtons(0, 4));
    ASSERT_TRUE(manager->setMouseButtons(3, 4));
    EXPECT_EQ(manager->getMouseButtons(0), "");
    EXPECT_EQ(manager->getMouseButtons(3), "Middle Button");
    // The first call reports row 0. The second takes button 4 from row 0 and gives it to row 3,
    // which reports 0 and then 3.
    EXPECT_EQ(callback.changed, (std::vector<unsigned long>{0, 0, 3}));
    EXPECT_TRUE(manager->dissableMouseHandler(3));
    EXPECT_EQ(manager->getMouseButtons(3), "");
}

struct ShortcutsFilterTest : ShortcutsFixture
{
    InputWindow window;
    RecordingCallback callback;
    void SetUp() override
    {
        ShortcutsFixture::SetUp();
        // initialize also loads the bindings, so load is not called here. Until setReady(true) the
        // filter lets input pass and runs nothing.
        ASSERT_TRUE(manager->initialize(&window));
        manager->setCallback(&callback);
        manager->setReady(true);
    }
    // Sends the press; true when the window got it.
    bool press(int key, unsigned modifiers, const QString& text = QString(), bool repeat = false)
    {
        // sendEvent delivers at once, through the filter and, if that lets the event pass, to the
        // window, so the counts can be compared right after it.
        const int before = window.keys;
        QKeyEvent event(QEvent::KeyPress, key, Qt::KeyboardModifiers(modifiers), text, repeat);
        QCoreApplication::sendEvent(&window, &event);
        return window.keys > before;
    }
    bool click(Qt::MouseButton button, QEvent::Type type = QEvent::MouseButtonPress)
    {
        const int before = window.buttons;
        QMouseEvent event(type, QPointF(5, 5), button, button, Qt::NoModifier);
        QCoreApplication::sendEvent(&window, &event);
        return window.buttons > before;
    }
    std::vector<int>& fired() { return *builder->fired; }
};

TEST_F(ShortcutsFilterTest, KeysRunTheirActionOnlyOnAnExactMatch)
{
    // Modifiers have to match the binding, with some leeway for the signs. A with Ctrl+Shift runs
    // 52 but with Ctrl alone nothing; minus runs 33 from the keypad but 109 with Ctrl. For the
    // equal key Shift decides: without it the key counts as plus, with it as a sign of its own.
    const struct
    {
        const char* what;
        int key;
        unsigned modifiers;
        const char* text;
        int action;  // 0: none, the window gets the key
    } cases[] = {
        {"F1", Qt::Key_F1, 0, "", 1},
        {"Ctrl+Shift+A", Qt::Key_A, kCtrl | kShift, "", 52},
        // Bound to the hidden acknowledgement, which acts on nothing: the field's "select all".
        {"Ctrl+A, bound to no action", Qt::Key_A, kCtrl, "", 0},
        {"plus", Qt::Key_Plus, 0, "+", 32},
        // "+" needs Shift on some layouts and not on others; the keypad's signs are the same keys.
        {"plus arriving with Shift", Qt::Key_Plus, kShift, "+", 32},
        {"keypad plus", Qt::Key_Plus, kKeypad, "+", 32},
        {"keypad minus", Qt::Key_Minus, kKeypad, "-", 33},
        {"equal, the key of a shifted plus", Qt::Key_Equal, 0, "=", 32},
        {"equal typed with Shift, a layout's own equal sign", Qt::Key_Equal, kShift, "=", 0},
        {"F7 without the Shift of its binding", Qt::Key_F7, 0, "", 0},
        {"Ctrl+minus", Qt::Key_Minus, kCtrl, "", 109},
        {"left Windows key", Qt::Key_Super_L, 0, "", 3},
        {"Alt+F3", Qt::Key_F3, kAlt, "", 38},
        {"unbound F9", Qt::Key_F9, 0, "", 0},
        {"a letter", Qt::Key_A, 0, "a", 0},
    };
    for (const auto& c : cases) {
        fired().clear();
        const bool reached = press(c.key, c.modifiers, c.text);
        EXPECT_EQ(reached, c.action == 0) << c.what;
        EXPECT_EQ(fired(), c.action ? std::vector<int>{c.action} : std::vector<int>{}) << c.what;
    }

    // Auto-repeat runs again; releases are not looked at.
    fired().clear();
    press(Qt::Key_F1, 0, "", true);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_F1, Qt::NoModifier);
    QCoreApplication::sendEvent(&window, &release);
    EXPECT_EQ(fired(), (std::vector<int>{1}));

    // Not before the GUI root says so.
    manager->setReady(false);
    fired().clear();
    EXPECT_TRUE(press(Qt::Key_F1, 0));
    EXPECT_TRUE(fired().empty());
}

TEST_F(ShortcutsFilterTest, ExtraMouseButtonsRunTheirActionLeftAndRightNever)
{
    ASSERT_TRUE(manager->setMouseButtons(rowOf("Zoom Out"), Qt::MiddleButton));
    EXPECT_FALSE(click(Qt::MiddleButton));
    EXPECT_EQ(fired(), (std::vector<int>{33}));
    // The result of click is ignored, since the window counts presses only. What matters is that
    // the list stays at the one entry of the first press.
    click(Qt::MiddleButton, QEvent::MouseButtonDblClick);
    EXPECT_EQ(fired().size(), 1u);
    EXPECT_TRUE(click(Qt::BackButton));  // unbound

    // Left and right are never bound in effect, not even captured.
    manager->setMouseButtons(rowOf("Help"), Qt::LeftButton);
    // Help now has the left button stored, and still the click goes to the window and no action
    // runs. Capture passes over both buttons too and stays on until the forward button, value 16,
    // ends it.
    manager->setMouseCapture(true);
    fired().clear();
    EXPECT_TRUE(click(Qt::LeftButton));
    EXPECT_TRUE(click(Qt::RightButton));
    EXPECT_TRUE(fired().empty());
    EXPECT_TRUE(callback.mouseCaptured.empty());
    EXPECT_TRUE(manager->isMouseCapture());

    EXPECT_TRUE(click(Qt::ForwardButton));
    EXPECT_EQ(callback.mouseCaptured, (std::vector<int>{16}));
    EXPECT_FALSE(manager->isMouseCapture());
    EXPECT_TRUE(fired().empty());

    // A file may give the hidden acknowledgement, which acts on nothing, a button: the click
    // stays the window's.
    writeFile(userFile, R"({"items": [{"key": 0, "modifiers": 0, "handler_id": 51, "mouse_buttons": 8}]})");
    manager->load();
    // Without this check the passing click would prove nothing: an id dropped on loading would let
    // it through as well.
    ASSERT_NE(handler(51), nullptr);
    EXPECT_TRUE(click(Qt::BackButton));
    EXPECT_TRUE(fired().empty());
}

TEST_F(ShortcutsFilterTest, KeyCaptureWaitsForARealKeyAndLetsItThrough)
{
    // Lone modifiers and an unknown key are skipped, so a combination can be built up: Shift alone
    // does not end the capture, F9 with Shift does and is reported as that pair.
    manager->setKeyCapture(true);
    for (int lone : {int(Qt::Key_Shift), int(Qt::Key_Control), int(Qt::Key_Alt), int(Qt::Key_unknown)})
        press(lone, kShift);
    EXPECT_TRUE(manager->isKeyCapture());
    EXPECT_TRUE(callback.captured.empty());

    EXPECT_TRUE(press(Qt::Key_F9, kShift));
    EXPECT_FALSE(manager->isKeyCapture());
    ASSERT_EQ(callback.captured.size(), 1u);
    EXPECT_EQ(callback.captured[0], std::make_pair(int(Qt::Key_F9), kShift));

    // A bound key is captured, not run.
    manager->setKeyCapture(true);
    // The left Windows key counts as a real key here, unlike Shift, Ctrl and Alt. It is bound to
    // id 3, so the empty list shows that capture comes before the match.
    EXPECT_TRUE(press(Qt::Key_Super_L, 0));
    EXPECT_EQ(callback.captured.back(), std::make_pair(int(Qt::Key_Super_L), 0u));
    EXPECT_TRUE(fired().empty());
}

TEST(ShortcutTextTest, KeyCombinationsAndMouseButtonsReadAsTheOfficerKnowsThem)
{
    // In Ctrl++ the first sign is the separator and the second the key. The Windows keys keep
    // their side in the name, and key 0 without modifiers gives an empty text, which is how an
    // unbound row reads.
    const struct
    {
        int key;
        unsigned modifiers;
        const char* text;
    } keys[] = {
        {Qt::Key_F1, 0, "F1"},
        {Qt::Key_F7, kShift, "Shift+F7"},
        {Qt::Key_A, kCtrl | kShift, "Ctrl+Shift+A"},
        {Qt::Key_Plus, kCtrl, "Ctrl++"},
        {Qt::Key_F1, kAlt, "Alt+F1"},
        {Qt::Key_Super_L, 0, "Win L"},
        {Qt::Key_Super_L, kCtrl, "Ctrl+Win L"},
        {Qt::Key_Super_R, kShift | kAlt | Qt::MetaModifier, "Meta+Alt+Shift+Win R"},
        {0, 0, ""},
    };
    for (const auto& c : keys)
        EXPECT_EQ(ShortcutsConfigItem::toString(c.key, c.modifiers), c.text);

    // The values are single bits. One past the named buttons falls back to its number, so 64 still
    // gives a readable text.
    const std::pair<int, const char*> buttons[] = {{0, ""},
                                                   {1, "Left Button"},
                                                   {2, "Right Button"},
                                                   {4, "Middle Button"},
                                                   {8, "Back Button"},
                                                   {16, "Forward Button"},
                                                   {32, "Task Button"},
                                                   {64, "Button #64"}};
    for (const auto& [value, text] : buttons)
        EXPECT_EQ(ShortcutsConfigItem::mouseButtonsToString(value), text);
}

TEST(ShortcutBuilderTest, KnownActionsAreBuiltInItemOrder)
{
    const ShortcutHandlersBuilder builder;
    // Items are written as key, modifiers, handler id, mouse buttons. Id 6 has no action and is
    // skipped without leaving a gap, so the third item lands at index 1.
    const auto built = builder.construct({{{Qt::Key_F1, 0, 1, 0}, {0, 0, 6, 0}, {Qt::Key_A, kCtrl | kShift, 52, 8}}});
    ASSERT_EQ(built.size(), 2u);
    EXPECT_EQ(built[0]->getDescription(), "Help");
    EXPECT_EQ(built[1]->getDescription(), "Silence Alerts");
    EXPECT_EQ(built[1]->getMouseButtons(), "Back Button");
    EXPECT_FALSE(built[1]->changed);
    EXPECT_TRUE(builder.construct({{{0, 0, 0, 0}, {0, 0, 110, 0}, {0, 0, -1, 0}}}).empty());

    const auto defaults = builder.construct(korvel::ecs::gui::defaultShortcuts());
    ASSERT_EQ(defaults.size(), 33u);
    int hidden = 0;
    for (const auto& h : defaults)
        hidden += h->isHide();
    EXPECT_EQ(hidden, 2);
}

}  // namespace

// The on-screen keyboard's model on a fake X keyboard extension: the layout names, the discovery
// of the groups, the page following the layout, show and hide requests, key taps.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QKeyEvent>
#include <QSignalSpy>
#include <QTest>
#include <QWindow>

#include "common/TestSupport.h"
#include "FakeXkbBackend.h"
#include "common/ViewModelFixture.h"
#include "shell/VirtualKeyboardModel.h"

// Runs VirtualKeyboardModel on a fake X keyboard whose FakeXkbState is shared between the test and
// the backend: the test changes the active group or breaks the connection as a server would, and
// reads back how often it was opened, closed or locked. The groups are discovered when the model
// is built, so the state is prepared before that. The page is worked out in followLayout, which
// the tests call themselves instead of waiting for the timer. Show and hide requests also need
// initialize and the settings. Taps are checked on a real window, and the last test uses libX11
// without a display.
ECS_STARTS_THREADS;

namespace {

using keyboard_test::FakeXkbBackend;
using keyboard_test::FakeXkbState;
using korvel::ecs::gui::KbdPathes;
using korvel::ecs::gui::VirtualKeyboardModel;
using korvel::ecs::settings::EcsSettings;
using testsupport::HostEnv;

// The state is shared and not handed over: the test can change it while the model runs and still
// read its counters after the model is gone.
std::unique_ptr<VirtualKeyboardModel> keyboardOn(const std::shared_ptr<FakeXkbState>& x)
{
    return std::make_unique<VirtualKeyboardModel>(std::make_unique<FakeXkbBackend>(x));
}

TEST(XkbLayoutNamesTest, SymbolsTextsGiveTheLayoutsInGroupOrder)
{
    struct Case
    {
        const char* symbols;
        QStringList names;
    };
    const QStringList usRu{"us", "ru"};
    // In the first text "pc" is skipped as the keyboard model, "us" is taken, "ru:2" loses its
    // group number, and "inet" and "group" are not layouts, which leaves {us, ru}. An underscore
    // separates parts just as "+" does. The last case shows that "pc", too, is not a layout in a
    // later place.
    const Case cases[] = {
        {"pc+us+ru:2+inet(evdev)+group(alt_shift_toggle)", usRu},
        {"pc+us(intl)+ru+group(alt_shift_toggle)", usRu},
        {"pc+us+ru:2+inet(evdev)", usRu},
        {"pc_us_ru", usRu},
        {"pc+us+us:2", {"us", "us"}},  // duplicates stay: one name per group
        {"pc105+de+inet(evdev)", {"de"}},
        {"us", {}},  // the first part is the keyboard model, never a layout
        {"", {}},
        {"pc+", {}},
        {"pc++us", {"us"}},
        {"pc+us(intl", {"us"}},  // a variant without its end
        {"pc+(((", {}},
        {"pc+1us+ru", {"ru"}},  // a digit ends the name and what follows up to the next "+"
        {"pc+r\u00fcs+de", {"r", "de"}},
        {"pc+group+inet+pc", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(korvel::ecs::gui::xkbLayoutNames(QString::fromUtf8(c.symbols)), c.names) << c.symbols;
}

TEST(VirtualKeyboardDiscoveryTest, GroupsAndNamesComeFromTheOneConnection)
{
    struct Case
    {
        const char* what;
        std::function<void(FakeXkbState&)> setUp;
        int groupCount;
        QStringList names;
        int currentGroup;
        const char* logged;
        int severity;
    };
    // Each setUp changes only what differs from a fresh FakeXkbState, which has the two groups us
    // and ru with us active. When discovery fails, the model falls back to one group without a
    // name, not to zero groups.
    const Case cases[] = {
        {"us and ru, ru active", [](FakeXkbState& x) { x.group = 1; }, 2, {"us", "ru"}, 1, nullptr, 0},
        {"no display", [](FakeXkbState& x) { x.displayOpens = false; }, 1, {}, 0, "Failed to open Display", 3},
        {"no description",
         [](FakeXkbState& x) { x.described = false; },
         1,
         {},
         0,
         "Failed to get keyboard description.",
         4},
        {"no controls: the leading named groups",
         [](FakeXkbState& x) {
             // Without a count from the controls, the named groups are counted from the first up
             // to the first gap: true, true, false, true gives 2, and the fourth is not reached.
             x.controlGroups.reset();
             x.groupNamed = {true, true, false, true};
         },
         2,
         {"us", "ru"},
         0,
         nullptr,
         0},
        {"no controls, four named groups",
         [](FakeXkbState& x) {
             // Four groups but two names: the count and the names come from different sources, so
             // a group index may lie beyond the end of groupNames.
             x.controlGroups.reset();
             x.groupNamed = {true, true, true, true};
         },
         4,
         {"us", "ru"},
         0,
         nullptr,
         0},
        {"three groups", [](FakeXkbState& x) { x.controlGroups = 3; }, 3, {"us", "ru"}, 0, nullptr, 0},
        {"empty symbols name", [](FakeXkbState& x) { x.symbols.clear(); }, 2, {}, 0, nullptr, 0},
        {"odd symbols name", [](FakeXkbState& x) { x.symbols = "+++((("; }, 2, {}, 0, nullptr, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        HostEnv env(false);
        auto x = std::make_shared<FakeXkbState>();
        // Has to come before the model is built, as the constructor already does the discovery.
        c.setUp(*x);
        auto model = keyboardOn(x);
        EXPECT_EQ(model->groupCount(), c.groupCount);
        EXPECT_EQ(model->groupNames(), c.names);
        EXPECT_EQ(model->currentGroup(), c.currentGroup);
        // Kept open for the model's life.
        EXPECT_EQ(x->open, x->displayOpens);
        EXPECT_EQ(x->closes, 0);
        // An upper bound and not an exact count, because without a display there may be no
        // description to ask for.
        EXPECT_LE(x->describes, 1);
        if (c.logged)
            EXPECT_TRUE(env.logged(c.logged, c.severity));
        else
            EXPECT_TRUE(env.logger->lines().empty());
        // The timer runs after a failed discovery as well; the sign pages do not need the server.
        EXPECT_EQ(model->layoutTimer().interval(), 200);
        EXPECT_TRUE(model->layoutTimer().isActive());
        EXPECT_TRUE(model->kbdSource().isEmpty());
        EXPECT_FALSE(model->isKeyboardVisible());
        EXPECT_FALSE(model->isShiftPressed());
        // Destroying the model must close the connection. Only the shared state is left to show
        // it.
        model.reset();
        EXPECT_EQ(x->opens, x->closes);
        EXPECT_FALSE(x->open);
    }
}

TEST(VirtualKeyboardFollowTest, ThePageFollowsTheStateAndTheActiveLayout)
{
    const KbdPathes pages;
    struct Case
    {
        const char* what;
        const char* symbols;
        int state;
        std::function<void(FakeXkbState&)> atTick;
        QUrl page;
    };
    // Matches none of the real pages, so a page left alone can be told from one that was set.
    const QUrl unchanged(QStringLiteral("qrc:/before.qml"));
    // State 0 picks the page by the active layout, and 1 and 2 name a page by themselves, which is
    // why the sign page appears even with the connection broken. "pc+us+ru+de" names groups 0 to
    // 2, so group 3 has no name. Where no page can be chosen the old one stays; it is never
    // cleared.
    const Case cases[] = {
        {"us active", "pc+us+ru+de", 0, [](FakeXkbState&) {}, pages.engPage},
        {"ru active", "pc+us+ru+de", 0, [](FakeXkbState& x) { x.group = 1; }, pages.rusPage},
        {"en active", "pc+en+de", 0, [](FakeXkbState&) {}, pages.engPage},
        {"de active: no page of its own", "pc+us+ru+de", 0, [](FakeXkbState& x) { x.group = 2; }, unchanged},
        {"a group without a name", "pc+us+ru+de", 0, [](FakeXkbState& x) { x.group = 3; }, unchanged},
        {"the connection broke", "pc+us+ru+de", 0, [](FakeXkbState& x) { x.broken = true; }, unchanged},
        {"state unreadable", "pc+us+ru+de", 0, [](FakeXkbState& x) { x.stateReadable = false; }, unchanged},
        {"figure-sign page, whatever the layout", "pc+de", 1, [](FakeXkbState&) {}, pages.figureSignPage},
        {"sign page", "pc+us", 2, [](FakeXkbState& x) { x.broken = true; }, pages.signPage},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        HostEnv env(false);
        auto x = std::make_shared<FakeXkbState>();
        x->controlGroups = 3;
        x->symbols = QString::fromLatin1(c.symbols);
        auto model = keyboardOn(x);
        model->setKbdSource(unchanged);
        model->setState(c.state);
        // Applied after discovery, as a change on the running server would be.
        c.atTick(*x);
        // Created after setKbdSource, so that the signal of the starting page is not counted.
        QSignalSpy changed(model.get(), &VirtualKeyboardModel::kbdSourceChanged);
        model->followLayout();
        // The second call meets the same layout and must not signal again.
        model->followLayout();
        EXPECT_EQ(model->kbdSource(), c.page);
        EXPECT_EQ(changed.count(), c.page == unchanged ? 0 : 1);  // written on a change only
        EXPECT_EQ(x->opens, 1);
    }
}

// The 200 ms tick asks the server nothing: the group comes from what the server told on the one
// connection, however many ticks and requests there are.
TEST(VirtualKeyboardFollowTest, TicksAndRequestsOpenNoConnectionOfTheirOwn)
{
    HostEnv env(false);
    auto x = std::make_shared<FakeXkbState>();
    auto model = keyboardOn(x);
    for (int tick = 0; tick < 50; ++tick) {
        // The layout switches halfway, at tick 25, so the model must notice a new group without
        // opening another connection.
        x->group = tick < 25 ? 0 : 1;
        model->followLayout();
        model->setIsKeyboardVisible(tick % 2 == 0);
    }
    model->changeLayout();
    // The page is still the Russian one: changeLayout only asks for another group, and no tick has
    // run since. With two groups and 1 active, the group asked for is 0.
    EXPECT_EQ(model->kbdSource(), KbdPathes().rusPage);
    EXPECT_EQ(x->locks, std::vector<int>({0}));
    EXPECT_EQ(x->opens, 1);
    EXPECT_EQ(x->closes, 0);
}

struct VirtualKeyboardRequestTest : viewmodels_test::EcsSettingsTest
{
    std::shared_ptr<FakeXkbState> x = std::make_shared<FakeXkbState>();
    std::unique_ptr<VirtualKeyboardModel> model;

    void SetUp() override
    {
        EcsSettingsTest::SetUp();
        // The keyboard is switched on before initialize; while it is off, show requests would be
        // ignored.
        ecs->setSetting(EcsSettings::SYSTEM_VIRTUALKBD, true, false);
        // The third layout, "de", has no page, which the tests of ignored requests need.
        x->controlGroups = 3;
        x->symbols = "pc+us+ru+de";
        model = keyboardOn(x);
        ASSERT_TRUE(model->initialize());
    }
    void request(std::initializer_list<bool> requests)
    {
        for (bool show : requests)
            model->setIsKeyboardVisible(show);
    }
};

TEST_F(VirtualKeyboardRequestTest, ShowsAndHidesAreCountedNeverBelowZero)
{
    struct Case
    {
        const char* what;
        std::initializer_list<bool> requests;
        int count;
    };
    // The count stops at zero, so surplus hides leave no debt: true, false, false, false, true
    // runs 1, 0, 0, 0, 1 and the keyboard shows.
    const Case cases[] = {
        {"one show", {true}, 1},
        {"two shows, one hide", {true, true, false}, 1},
        {"two shows, two hides", {true, true, false, false}, 0},
        {"a hide before any show stays at zero", {false}, 0},
        {"so the next show shows", {false, true}, 1},
        {"hides beyond the shows", {true, false, false, false, true}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The cases share one model, so the count is reset first. It is done before the spy
        // exists, because forceClose signals too.
        model->forceClose();
        QSignalSpy changed(model.get(), &VirtualKeyboardModel::isKeyboardVisibleChanged);
        request(c.requests);
        EXPECT_EQ(model->visibleRequests(), c.count);
        EXPECT_EQ(model->isKeyboardVisible(), c.count > 0);
        EXPECT_EQ(changed.count(), static_cast<int>(c.requests.size()));  // also without a change
    }
    EXPECT_EQ(x->opens, 1);
}

TEST_F(VirtualKeyboardRequestTest, RequestsAreIgnoredWhileDisabledOrOnALayoutWithoutAPage)
{
    QSignalSpy changed(model.get(), &VirtualKeyboardModel::isKeyboardVisibleChanged);
    request({true});
    ASSERT_TRUE(model->isKeyboardVisible());

    // "de" active: the hardware keyboard types; requests change nothing either way.
    x->group = 2;
    // If obeyed, these would take the count from 1 to 0, 0, 1 and 2. The 1 found below therefore
    // means that all four were ignored, and the signal count agrees.
    request({false, false, true, true});
    EXPECT_EQ(model->visibleRequests(), 1);
    EXPECT_TRUE(model->isKeyboardVisible());
    EXPECT_EQ(changed.count(), 1);
    // Without the server the layout cannot be told: requests are obeyed.
    x->broken = true;
    request({false});
    EXPECT_FALSE(model->isKeyboardVisible());
    // Connected again with "us" active, so the following requests are obeyed because the layout
    // has a page, not because it is unknown.
    x->broken = false;
    x->group = 0;

    // Switched off: hidden and reset at once, then requests are ignored.
    request({true, true});
    changed.clear();
    // Two shows are pending, yet switching off drops both at once and signals a single time.
    ecs->setSetting(EcsSettings::SYSTEM_VIRTUALKBD, false, false);
    EXPECT_FALSE(model->isKeyboardVisible());
    EXPECT_EQ(model->visibleRequests(), 0);
    EXPECT_EQ(changed.count(), 1);
    EXPECT_FALSE(model->isKeyboardEnabled());
    request({true});
    EXPECT_FALSE(model->isKeyboardVisible());
    EXPECT_EQ(changed.count(), 1);
    // Another key is no concern of the keyboard.
    ecs->setSetting(EcsSettings::UNITS_VESSEL_SPEED, 1, false);
    EXPECT_EQ(changed.count(), 1);
    // Switched on again: nothing shows by itself; the next request does.
    ecs->setSetting(EcsSettings::SYSTEM_VIRTUALKBD, true, false);
    EXPECT_FALSE(model->isKeyboardVisible());
    request({true});
    EXPECT_TRUE(model->isKeyboardVisible());

    // Force close from any count.
    request({true, true});
    // Three shows are pending here, one from the step before and two new ones; one forceClose
    // clears them all.
    changed.clear();
    model->forceClose();
    EXPECT_FALSE(model->isKeyboardVisible());
    EXPECT_EQ(model->visibleRequests(), 0);
    EXPECT_EQ(changed.count(), 1);
    model->forceClose();
    EXPECT_EQ(changed.count(), 2);  // always signalled
    EXPECT_EQ(x->opens, 1);
}

TEST(VirtualKeyboardWithoutCoreTest, NoSettingsNoKeyboard)
{
    HostEnv env(false);
    auto x = std::make_shared<FakeXkbState>();
    auto model = keyboardOn(x);
    // Without settings initialize fails and the keyboard counts as disabled, so the show request
    // below has no effect.
    EXPECT_FALSE(model->initialize());
    EXPECT_TRUE(env.logged("settings nullptr"));
    model->setIsKeyboardVisible(true);
    EXPECT_FALSE(model->isKeyboardVisible());
}

TEST(VirtualKeyboardLayoutTest, TheLanguageKeyCyclesTheGroups)
{
    struct Case
    {
        const char* what;
        std::function<void(FakeXkbState&)> setUp;
        std::vector<int> locks;
    };
    // The group locked is the one after the active, and 0 after the last: of two groups, 0 leads
    // to 1 and 1 to 0; of three, 2 leads to 0. An empty list means no lock was sent, either for
    // want of groups or because there is no connection to send it on.
    const Case cases[] = {
        {"us to ru", [](FakeXkbState&) {}, {1}},
        {"ru back to us", [](FakeXkbState& x) { x.group = 1; }, {0}},
        {"from de, which has no page",
         [](FakeXkbState& x) {
             x.controlGroups = 3;
             x.symbols = "pc+us+ru+de";
             x.group = 2;
         },
         {0}},
        {"no groups", [](FakeXkbState& x) { x.controlGroups = 0; }, {}},
        {"no display", [](FakeXkbState& x) { x.displayOpens = false; }, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        HostEnv env(false);
        auto x = std::make_shared<FakeXkbState>();
        c.setUp(*x);
        auto model = keyboardOn(x);
        // The language key is a number of the model's own and not a Qt::Key, hence the cast.
        model->btnClicked(static_cast<Qt::Key>(VirtualKeyboardModel::kLanguageKey));
        EXPECT_EQ(x->locks, c.locks);
    }

    // The page follows the switched layout at the next tick.
    HostEnv env(false);
    auto x = std::make_shared<FakeXkbState>();
    auto model = keyboardOn(x);
    model->followLayout();
    EXPECT_EQ(model->kbdSource(), KbdPathes().engPage);
    // The fake makes the locked group the active one, so the next followLayout sees the change
    // just as it would with a server.
    model->changeLayout();
    model->followLayout();
    EXPECT_EQ(model->kbdSource(), KbdPathes().rusPage);
    model->changeLayout();
    model->followLayout();
    EXPECT_EQ(model->kbdSource(), KbdPathes().engPage);
}

// Records the key events the keyboard posts to the focused window.
class KeyRecorder : public QWindow
{
public:
    struct Key
    {
        int key;
        Qt::KeyboardModifiers modifiers;
        QString text;
        bool autoRepeat;
        int count;
    };
    std::vector<Key> keys;
    int releases = 0;

protected:
    bool event(QEvent* e) override
    {
        if (e->type() == QEvent::KeyPress) {
            auto* k = static_cast<QKeyEvent*>(e);
            // The fields are copied, since the event does not outlive its delivery.
            keys.push_back({k->key(), k->modifiers(), k->text(), k->isAutoRepeat(), k->count()});
        } else if (e->type() == QEvent::KeyRelease) {
            ++releases;
        }
        // Recording does not consume the event; the window still handles it as usual.
        return QWindow::event(e);
    }
};

TEST(VirtualKeyboardTapTest, TapsBecomeKeyPressesForTheFocusedItem)
{
    HostEnv env(false);
    auto x = std::make_shared<FakeXkbState>();
    auto model = keyboardOn(x);

    KeyRecorder window;
    window.resize(100, 100);
    window.show();
    window.requestActivate();
    // Taps go to whatever has the focus, and activation by the window system is asynchronous.
    // Without this wait the first tap could find no receiver.
    QTRY_VERIFY_WITH_TIMEOUT(QGuiApplication::focusObject() == &window, 10000);

    model->btnClicked(Qt::Key_A, "a");
    QSignalSpy shift(model.get(), &VirtualKeyboardModel::isShiftPressedChanged);
    // For the shift key the text carries the wanted state, "true" or "false"; it is not a toggle.
    // The second "true" below therefore changes nothing, and of the four shift taps only two
    // signal.
    model->btnClicked(Qt::Key_Shift, "true");
    EXPECT_TRUE(model->isShiftPressed());
    model->btnClicked(Qt::Key_A, "A");
    model->btnClicked(Qt::Key_B, "B");  // shift stays latched
    model->btnClicked(Qt::Key_Shift, "true");
    model->btnClicked(Qt::Key_Shift, "false");
    EXPECT_FALSE(model->isShiftPressed());
    model->btnClicked(Qt::Key_Shift, "TRUE");  // exactly "true"
    EXPECT_FALSE(model->isShiftPressed());
    EXPECT_EQ(shift.count(), 2);
    model->btnClicked(Qt::Key_Escape);
    // A character that has no Qt key travels as key 0 with its text alone.
    model->btnClicked(static_cast<Qt::Key>(0), QStringLiteral("\u221a"));
    // Posted events arrive only when the event loop runs. Nine taps give five presses: a, A, B,
    // Escape and the root sign; the four shift taps only set the latch and send nothing.
    QTRY_COMPARE_WITH_TIMEOUT(window.keys.size(), size_t(5), 10000);

    struct Expected
    {
        int key;
        Qt::KeyboardModifiers modifiers;
        const char* text;
    };
    const Expected expected[] = {{Qt::Key_A, Qt::NoModifier, "a"},
                                 {Qt::Key_A, Qt::ShiftModifier, "A"},
                                 {Qt::Key_B, Qt::ShiftModifier, "B"},
                                 {Qt::Key_Escape, Qt::NoModifier, ""},
                                 {0, Qt::NoModifier, "\u221a"}};
    for (size_t i = 0; i < window.keys.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(window.keys[i].key, expected[i].key);
        EXPECT_EQ(window.keys[i].modifiers, expected[i].modifiers);
        EXPECT_EQ(window.keys[i].text, QString::fromUtf8(expected[i].text));
        EXPECT_FALSE(window.keys[i].autoRepeat);
        EXPECT_EQ(window.keys[i].count, 1);
    }
    // Only presses are sent, without matching releases, and typing never switches the layout.
    EXPECT_EQ(window.releases, 0);
    EXPECT_TRUE(x->locks.empty());
}

TEST(VirtualKeyboardTapTest, PageKeysChangeThePageAtTheNextTick)
{
    HostEnv env(false);
    auto x = std::make_shared<FakeXkbState>();
    // With the Russian layout active, "abc" must lead back to the Russian page, which shows that
    // the letters page is chosen by the layout and not fixed to English.
    x->group = 1;
    auto model = keyboardOn(x);
    const KbdPathes pages;
    struct Step
    {
        const char* text;
        int state;
        QUrl page;
    };
    // The texts decide, whatever the key; the state survives hiding.
    const Step steps[] = {{"?123", 1, pages.figureSignPage},
                          {"=/<", 2, pages.signPage},
                          {"?123", 1, pages.figureSignPage},
                          {"abc", 0, pages.rusPage},
                          {"ABC", 0, pages.rusPage}};
    for (const Step& s : steps) {
        SCOPED_TRACE(s.text);
        model->btnClicked(Qt::Key_A, QString::fromUtf8(s.text));
        EXPECT_EQ(model->state(), s.state);
        // The state changes with the tap and is not reset by hiding; the page itself changes only
        // in the followLayout after it.
        model->forceClose();
        model->followLayout();
        EXPECT_EQ(model->kbdSource(), s.page);
    }
}

}  // namespace

namespace {

// Restores an environment variable when the scope ends.
struct ScopedUnsetEnv
{
    // Members are initialised in the order of their declaration, so the old value is read before
    // the body unsets the variable.
    explicit ScopedUnsetEnv(const char* name) : name(name), had(qEnvironmentVariableIsSet(name)), value(qgetenv(name))
    {
        qunsetenv(name);
    }
    ~ScopedUnsetEnv()
    {
        // qgetenv gives an empty array both for an unset variable and for an empty one; the flag
        // keeps the two apart, and a variable that was not set stays unset.
        if (had)
            qputenv(name, value);
    }
    // Only the pointer is kept, so the name must outlive the object, as a string literal does.
    const char* name;
    bool had;
    QByteArray value;
};

TEST_F(VirtualKeyboardRequestTest, WithoutAnXServerRequestsAreObeyedAndNoPageLoads)
{
    // Unset before the model opens its display, and restored only after the model is destroyed,
    // because locals go in reverse order.
    ScopedUnsetEnv noDisplay("DISPLAY");
    VirtualKeyboardModel real;  // on libX11
    // Succeeds although there is no display: it depends on the settings, which the fixture
    // provides.
    ASSERT_TRUE(real.initialize());
    EXPECT_TRUE(env.logged("Failed to open Display", 3));
    EXPECT_EQ(real.groupCount(), 1);
    EXPECT_TRUE(real.groupNames().isEmpty());
    real.setIsKeyboardVisible(true);
    real.setIsKeyboardVisible(true);
    real.setIsKeyboardVisible(false);
    // Two shows and one hide leave a count of 1. An unknown layout does not block requests; only a
    // known one without a page does.
    EXPECT_TRUE(real.isKeyboardVisible());
    real.changeLayout();
    real.followLayout();
    // With the layout unknown there is no page to choose, so the source stays as empty as it
    // began. The tap below selects a page that needs no layout, and that one does load.
    EXPECT_TRUE(real.kbdSource().isEmpty());
    real.btnClicked(Qt::Key_A, "?123");
    real.followLayout();
    EXPECT_EQ(real.kbdSource(), KbdPathes().figureSignPage);
}

}  // namespace

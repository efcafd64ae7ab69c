// The main window laid out at the host's screen sizes, with and without a touch screen, on a real
// (virtual) display over the host stand-ins: every control the officer can reach shows whole on
// the screen and clear of every other text, with an alarm in the alert row, a voyage in the
// cross-track strip and each bottom page open; a chosen radio or check button is the filled one.
#include <gtest/gtest.h>

#include <QQmlComponent>
#include <QQmlContext>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>

#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "SceneFBO.h"
#include "gui/ConsoleWindowFixture.h"
#include "gui/PageOpener.h"
#include "common/HostFixture.h"
#include "common/ModuleIntake.h"
#include "common/QuickItems.h"
#include "common/TestSupport.h"
#include "core/Lookup.h"
#include "gui/GuiBase.h"
#include "korvel/routes/Route.h"
#include "plugin/EventHandOver.h"
#include "plugin/EventProcessor.h"
#include "routes/VoyageProcessor.h"
#include "sensors/OwnShip.h"
#include "settings/EcsSettings.h"
#include "settings/Settings.h"
#include "shell/SettingsPageNames.h"

ECS_STARTS_THREADS;

namespace {

using korvel::ecs::settings::EcsSettings;
using korvel::event_dispatch::EventIdentity;

// What the officer operates, by class: the controls of the house set derive from these or are
// named below.
bool operatedByOfficer(QQuickItem* item)
{
    static const char* const classes[] = {"QQuickAbstractButton", "QQuickComboBox", "QQuickTextField", "QQuickSlider",
                                          "QQuickSpinBox"};
    for (const char* name : classes)
        if (item->inherits(name))
            return true;
    static const char* const types[] = {"CheckBoxZintra",    "SwitchZintra",        "SpinBoxZintra",
                                        "SpinBoxLoopZintra", "LatitudeEdit",        "LongitudeEdit",
                                        "ListButtonZintra",  "TableButtonZintra",   "ImageButton",
                                        "ImageButtonZintra", "IndicationBackGround"};
    const QString type = QString(item->metaObject()->className()).section("_QML", 0, 0);
    for (const char* name : types)
        if (type == name)
            return true;
    // A cell of the indication panels is its background's own type.
    for (const QMetaObject* meta = item->metaObject(); meta; meta = meta->superClass())
        if (QString(meta->className()).startsWith("IndicationBackGround_QML"))
            return true;
    return false;
}

bool showsText(QQuickItem* item)
{
    return item->inherits("QQuickText") || item->inherits("QQuickTextInput") || item->inherits("QQuickTextEdit");
}

// A shown item as the walk finds it: where it is in the window, and the part of it the items
// that clip it leave; for a text, where its letters are.
struct ShownItem
{
    QQuickItem* item = nullptr;
    QRectF whole;  // the item's rectangle in the window
    QRectF shown;  // the part of it its clipping ancestors leave
    QQuickItem* cutBy = nullptr;  // the innermost clipping ancestor, when it cuts the item
    QQuickItem* control = nullptr;  // the outermost control it belongs to (itself, for a control)
    QQuickItem* layer = nullptr;  // what it stands on over the rest, if anything (a dialog, a notice)
};

// Items laid over the rest on purpose, for a while: a dialog, a page's notice strip, a popup, the
// main menu slid out over the chart. What stands on one is only weighed against what stands on
// the same.
bool isOverlay(QQuickItem* item)
{
    return item->property("dialogFace").toBool() || item->inherits("QQuickPopupItem") ||
           QString(item->metaObject()->className()).startsWith("ShowInfoZintra_QML") ||
           item->objectName() == "mainMenu";
}

// Where the letters of a text item are, in its own coordinates: its content's size placed by its
// alignment within its paddings.
QRectF lettersOf(QQuickItem* text)
{
    const double left = text->property("leftPadding").toDouble();
    const double right = text->property("rightPadding").toDouble();
    const double top = text->property("topPadding").toDouble();
    const double bottom = text->property("bottomPadding").toDouble();
    const double w = std::min(text->property("contentWidth").toDouble(), text->width() - left - right);
    const double h = std::min(text->property("contentHeight").toDouble(), text->height() - top - bottom);
    const int horizontal = text->property("effectiveHorizontalAlignment").toInt();
    const int vertical = text->property("verticalAlignment").toInt();
    const double roomX = text->width() - left - right - w;
    const double roomY = text->height() - top - bottom - h;
    const double x = left + (horizontal & Qt::AlignRight ? roomX : horizontal & Qt::AlignHCenter ? roomX / 2 : 0);
    const double y = top + (vertical & Qt::AlignBottom ? roomY : vertical & Qt::AlignVCenter ? roomY / 2 : 0);
    return QRectF(x, y, std::max(0.0, w), std::max(0.0, h));
}

// Whether a clipping item lets what it cuts be scrolled into view.
bool scrollsIntoView(QQuickItem* clipper)
{
    if (!clipper->inherits("QQuickFlickable"))
        return false;
    return clipper->property("contentHeight").toDouble() > clipper->height() + 0.5 ||
           clipper->property("contentWidth").toDouble() > clipper->width() + 0.5;
}

std::string itemName(QQuickItem* item)
{
    const QString type = QString(item->metaObject()->className()).section("_QML", 0, 0);
    QString text = item->property("text").toString().left(24).replace('\n', ' ');
    QString owner;
    for (QQuickItem* p = item->parentItem(); p && owner.isEmpty(); p = p->parentItem())
        if (!p->objectName().isEmpty())
            owner = p->objectName();
    return QString("%1%2%3 in %4")
        .arg(type, item->objectName().isEmpty() ? QString() : " " + item->objectName(),
             text.isEmpty() ? QString() : " \"" + text + "\"", owner)
        .toStdString();
}

std::string placeText(const QRectF& r)
{
    return QString("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height()).toStdString();
}

// Walks the items below `root` that show: visible, not faded out, not wholly cut away.
void walkShown(QQuickItem* root, QQuickItem* control, QQuickItem* layer, QRectF clip, QQuickItem* clipper,
               double opacity, std::vector<ShownItem>& controls, std::vector<ShownItem>& texts)
{
    if (!root->isVisible() || root->width() <= 0 || root->height() <= 0)
        return;
    opacity *= root->opacity();
    if (opacity < 0.05)
        return;
    const QRectF whole = root->mapRectToScene(QRectF(0, 0, root->width(), root->height()));
    if (root->clip()) {
        clip &= whole;
        clipper = root;
    }
    if (clip.isEmpty())
        return;
    if (isOverlay(root))
        layer = root;
    const bool own = !control && operatedByOfficer(root);
    if (own) {
        control = root;
        const QRectF shown = whole & clip;
        if (!shown.isEmpty())
            controls.push_back({root, whole, shown, shown != whole ? clipper : nullptr, root, layer});
    } else if (showsText(root) && !root->property("text").toString().trimmed().isEmpty()) {
        const QRectF letters = root->mapRectToScene(lettersOf(root));
        if (!(letters & clip).isEmpty())
            texts.push_back({root, letters, letters & clip, nullptr, control, layer});
    }
    for (QQuickItem* child : root->childItems())
        walkShown(child, control, layer, clip, clipper, opacity, controls, texts);
}

void walkWindow(QQuickWindow* window, std::vector<ShownItem>& controls, std::vector<ShownItem>& texts)
{
    const double far = 1e6;
    walkShown(window->contentItem(), nullptr, nullptr, QRectF(-far, -far, 2 * far, 2 * far), nullptr, 1.0, controls,
              texts);
}

// Everything that is wrong with the window's layout, one line each: a control that reaches out
// of the window, or is cut by an item that does not scroll it into view; a control over another
// control or another's text; two texts of different owners over each other.
std::vector<std::string> layoutFaults(QQuickWindow* window)
{
    std::vector<ShownItem> controls, texts;
    walkWindow(window, controls, texts);
    const QRectF screen(0, 0, window->width(), window->height());
    std::vector<std::string> faults;
    const auto overlap = [&](const ShownItem& a, const ShownItem& b) {
        const QRectF common = a.shown & b.shown & screen;
        // A pixel's touch at an edge is no overlap.
        return a.layer == b.layer && common.width() > 1.0 && common.height() > 1.0;
    };
    for (const ShownItem& c : controls) {
        if (!screen.contains(c.shown.adjusted(0.5, 0.5, -0.5, -0.5))) {
            faults.push_back(itemName(c.item) + " reaches out of the window");
            continue;
        }
        const bool cut = c.shown.width() < c.whole.width() - 0.5 || c.shown.height() < c.whole.height() - 0.5;
        if (cut && c.cutBy && !scrollsIntoView(c.cutBy)) {
            const QRectF by = c.cutBy->mapRectToScene(QRectF(0, 0, c.cutBy->width(), c.cutBy->height()));
            faults.push_back(itemName(c.item) + " is cut by " + itemName(c.cutBy) + " (" + placeText(c.whole) + " in " +
                             placeText(by) + ")");
        }
        for (const ShownItem& t : texts)
            if (t.control != c.item && overlap(c, t))
                faults.push_back(itemName(c.item) + " lies over " + itemName(t.item) + " (" + placeText(c.shown) +
                                 " over " + placeText(t.shown) + ")");
    }
    for (size_t i = 0; i < controls.size(); ++i)
        for (size_t j = i + 1; j < controls.size(); ++j)
            if (overlap(controls[i], controls[j]))
                faults.push_back(itemName(controls[i].item) + " lies over " + itemName(controls[j].item) + " (" +
                                 placeText(controls[i].shown) + " over " + placeText(controls[j].shown) + ")");
    for (size_t i = 0; i < texts.size(); ++i)
        for (size_t j = i + 1; j < texts.size(); ++j)
            if ((!texts[i].control || texts[i].control != texts[j].control) && overlap(texts[i], texts[j]))
                faults.push_back(itemName(texts[i].item) + " runs into " + itemName(texts[j].item));
    return faults;
}

class WholeOnScreen : public ConsoleWindowTest
{
protected:
    void SetUp() override
    {
        ConsoleWindowTest::SetUp();
        if (HasFatalFailure())
            return;
        testsupport::takeQtWarnings();
    }
    void setTouch(bool touch) const
    {
        env.app->GetSettings()->ecsSettings()->setSetting(EcsSettings::SYSTEM_IS_TOUCH_SCREEN, touch, false);
    }
    // The main window at one of the host's screen sizes, drawn.
    bool showAt(const QSize& size) const
    {
        window->showNormal();
        window->resize(size);
        if (!testsupport::waitFor([&] { return window->contentItem()->size() == QSizeF(size); }, 5000))
            return false;
        return testsupport::waitFrames(window);
    }
    // Own ship a little to starboard of the first leg of a route east along 54° N, the voyage
    // under way: the cross-track strip shows a side and a course.
    void startVoyage() const
    {
        auto* ship = env.app->GetOwnShip();
        ship->SetPosition(53.9995, 3.02, 0, 0, 0, 0);
        ship->setSog(10.0);
        ship->setCog(90.0);
        ship->setHdg(90.0, 0);
        auto route = std::make_shared<Route>();
        route->uid = L"sound";
        route->name = L"Sound";
        route->checkStatus = RCS_Clear;
        for (const auto& [lat, lon] : {std::pair{54.0, 3.0}, {54.0, 3.1}, {54.1, 3.1}}) {
            Waypoint wp;
            wp.position = QGeoCoordinate(lat, lon);
            wp.turnRadius = 0.1;
            wp.xtdStarboard = wp.xtdPort = 0.2;
            route->waypoints.push_back(wp);
        }
        auto* voyage = env.app->GetVoyageProcessor();
        ASSERT_TRUE(voyage->activateVoyage(route, 0));
        ASSERT_TRUE(testsupport::waitFor([&] { return voyage->isVoyageActivated(); }, 20000));
        QQuickItem* xtd = item("channelXtd");
        ASSERT_NE(xtd, nullptr);
        ASSERT_TRUE(testsupport::waitFor([&] { return xtd->property("text").toString().endsWith("Stbd"); }, 20000))
            << xtd->property("text").toString().toStdString();
        // The route page beside the chart, by the arrows under the side pages.
        QQuickItem* panel = item("rightPanel");
        const int routePage = panel->property("pageNames").toStringList().indexOf("Route");
        for (int i = 0; i < 8 && panel->property("shownIndex").toInt() != routePage; ++i) {
            click(item("nextSidePage"));
            testsupport::waitFrames(window, 1);
        }
        ASSERT_EQ(panel->property("shownIndex").toInt(), routePage);
    }
    // An alarm in the alert row, waiting for acknowledgement, with the longest message of the
    // review.
    sim::FakeAlertsManager::Key raiseAlarm() const
    {
        const auto key = env.alerts->createKey("", "CPA257000009", 3050);
        const std::wstring text = L"Dangerous target 257000009 SKARVEL FERRY";
        EXPECT_TRUE(env.alerts->raise(key, korvel::bam::Alarm, korvel::bam::CategoryA, L"CPA/TCPA", text, text));
        QQuickItem* row = item("alertRow");
        EXPECT_TRUE(testsupport::waitFor(
            [&] { return row->property("source").value<QObject*>()->property("flashing").toBool(); }, 5000));
        return key;
    }
    QObject* openPanelPage(const char* name) const
    {
        return testsupport::openPanelPage(window, env.app->GetGui(), item("basement"), name);
    }
    // What a page lays out settles within a few frames of its opening (flows and nested layouts
    // are placed frame by frame): a fault counts when it is still there after that.
    void expectWhole(const std::string& where) const
    {
        std::vector<std::string> faults;
        testsupport::waitFor(
            [&] {
                testsupport::waitFrames(window, 1);
                faults = layoutFaults(window);
                return faults.empty();
            },
            2000);
        for (const std::string& fault : faults)
            ADD_FAILURE() << where << ": " << fault;
    }
    // On a touch screen what a finger operates is 9 mm across (34 pixels at 96 dpi): every
    // control shown, and every row of a table.
    void expectFingerSized(const std::string& where) const
    {
        std::vector<ShownItem> controls, texts;
        walkWindow(window, controls, texts);
        for (const ShownItem& c : controls) {
            EXPECT_GE(c.whole.width(), 34.0) << where << ": " << itemName(c.item);
            EXPECT_GE(c.whole.height(), 34.0) << where << ": " << itemName(c.item);
        }
        for (const char* name : {"tableRow", "alertListRow"}) {
            for (QQuickItem* row : testsupport::quickItems(window->contentItem(), name)) {
                if (row->isVisible() && row->width() > 0) {
                    EXPECT_GE(row->height(), 34.0) << where << ": " << itemName(row);
                }
            }
        }
    }
};

struct ScreenLayout
{
    QSize size;
    bool touch;
    std::string name() const
    {
        return std::to_string(size.width()) + "x" + std::to_string(size.height()) + (touch ? " touch" : "");
    }
};
const ScreenLayout kScreenLayouts[] = {
    {{1920, 1080}, false}, {{1920, 1080}, true}, {{1280, 800}, false}, {{1280, 800}, true}};

// The chart with the route page beside it, a voyage under way and an alarm waiting, then
// acknowledged: the alert row's buttons, the strips and the side page whole and apart.
TEST_F(WholeOnScreen, TheRightPanelAndTheAlertRowShowWhole)
{
    ASSERT_NO_FATAL_FAILURE(startVoyage());
    const auto alarm = raiseAlarm();
    for (const ScreenLayout& layout : kScreenLayouts) {
        SCOPED_TRACE(layout.name());
        setTouch(layout.touch);
        ASSERT_TRUE(showAt(layout.size));
        expectWhole(layout.name() + ", alarm waiting");
        if (layout.touch)
            expectFingerSized(layout.name() + ", alarm waiting");
        testsupport::screenshotIfAsked(window, ("whole-" + layout.name() + "-alarm").c_str());
        env.alerts->acknowledge(alarm);
        QObject* source = item("alertRow")->property("source").value<QObject*>();
        ASSERT_TRUE(testsupport::waitFor([&] { return !source->property("awaitsAction").toBool(); }, 5000));
        testsupport::waitFrames(window);
        expectWhole(layout.name() + ", alarm acknowledged");
        testsupport::screenshotIfAsked(window, ("whole-" + layout.name() + "-acknowledged").c_str());

        // The main menu opened over it.
        QQuickItem* menu = item("mainMenu");
        click(item("menuButton"));
        ASSERT_TRUE(testsupport::waitFor([&] { return menu->isVisible() && menu->opacity() == 1.0; }, 5000));
        expectWhole(layout.name() + ", main menu");
        testsupport::screenshotIfAsked(window, ("whole-" + layout.name() + "-menu").c_str());
        click(item("menuButton"));
        ASSERT_TRUE(testsupport::waitFor([&] { return !menu->isVisible(); }, 5000));
        ASSERT_TRUE(env.alerts->raise(alarm, korvel::bam::Alarm, korvel::bam::CategoryA, L"CPA/TCPA",
                                      L"Dangerous target 257000009 SKARVEL FERRY",
                                      L"Dangerous target 257000009 SKARVEL FERRY"));
    }
    setTouch(false);
}

// A dialog of a bottom page taller than the page (the stations a route goes to, from a panel at
// its lowest): whole in the window and over everything it reaches into, the voyage strip and the
// chart's overlays above the panel among them.
TEST_F(WholeOnScreen, ADialogTallerThanItsBottomPageShowsWholeOverTheStrips)
{
    ASSERT_NO_FATAL_FAILURE(startVoyage());
    auto* page = qobject_cast<QQuickItem*>(openPanelPage("Routes"));
    ASSERT_NE(page, nullptr);
    QQuickItem* panel = item("basement");
    for (const ScreenLayout& layout : {kScreenLayouts[2], kScreenLayouts[3]}) {
        SCOPED_TRACE(layout.name());
        setTouch(layout.touch);
        ASSERT_TRUE(showAt(layout.size));
        panel->setProperty("storedHeight", 0);
        ASSERT_TRUE(testsupport::waitFrames(window));
        QQmlComponent component(env.app->getEngine());
        component.setData("import QtQuick 2.15\nimport \"qrc:/common/qml/Components/Dialogs\"\n"
                          "ListDialog { title: \"Select recipients:\"\n"
                          "    listModel: { var rows = []; for (var i = 0; i < 12; ++i) rows.push(\"ECDIS \" + i); "
                          "return rows } }",
                          QUrl("qrc:/test/StationsDialog.qml"));
        std::unique_ptr<QQuickItem> dialog(qobject_cast<QQuickItem*>(component.create(qmlContext(page))));
        ASSERT_TRUE(dialog) << component.errorString().toStdString();
        dialog->setParentItem(page);
        QMetaObject::invokeMethod(dialog.get(), "open");
        ASSERT_TRUE(testsupport::waitFor([&] { return dialog->isVisible() && dialog->scale() == 1.0; }, 5000));
        ASSERT_TRUE(testsupport::waitFrames(window));
        const QRectF shown = dialog->mapRectToScene(QRectF(0, 0, dialog->width(), dialog->height()));
        ASSERT_GT(shown.height(), panel->height()) << "taller than the panel";
        EXPECT_TRUE(QRectF(0, 0, window->width(), window->height()).contains(shown))
            << placeText(shown) << " in " << window->width() << "x" << window->height();
        // The window's own items stack in their z order, then in their order: none that the dialog
        // reaches into lies above the one it belongs to.
        QQuickItem* root = window->contentItem();
        QQuickItem* own = dialog.get();
        while (own->parentItem() != root)
            own = own->parentItem();
        const QList<QQuickItem*> tops = root->childItems();
        for (QQuickItem* other : tops) {
            if (other == own || !other->isVisible() || isOverlay(other))
                continue;
            const QRectF at = other->mapRectToScene(QRectF(0, 0, other->width(), other->height()));
            const bool above =
                other->z() > own->z() || (other->z() == own->z() && tops.indexOf(other) > tops.indexOf(own));
            EXPECT_FALSE(above && (at & shown).height() > 1 && (at & shown).width() > 1)
                << itemName(other) << " over the dialog";
        }
        expectWhole(layout.name() + ", a tall dialog open");
        QMetaObject::invokeMethod(dialog.get(), "close");
        ASSERT_TRUE(testsupport::waitFor([&] { return !dialog->isVisible(); }, 5000));
    }
    setTouch(false);
}

// Each bottom page the host opens, a third of the window high, at each size and mode.
TEST_F(WholeOnScreen, EveryBottomPageShowsWhole)
{
    raiseAlarm();
    for (const ScreenLayout& layout : kScreenLayouts) {
        SCOPED_TRACE(layout.name());
        setTouch(layout.touch);
        ASSERT_TRUE(showAt(layout.size));
        for (const char* name : korvel::ecs::gui::kPanelPageNames) {
            if (std::string_view(name) == "Settings")
                continue;
            openPanelPage(name);
            expectWhole(layout.name() + ", " + name);
            if (layout.touch)
                expectFingerSized(layout.name() + ", " + name);
        }
        QObject* settings = openPanelPage("Settings");
        ASSERT_NE(settings, nullptr);
        for (const char* name : korvel::ecs::gui::kSettingsPageNames) {
            testsupport::openSettingsPage(window, settings, name);
            expectWhole(layout.name() + ", Settings/" + name);
            if (layout.touch)
                expectFingerSized(layout.name() + ", Settings/" + name);
        }
    }
    setTouch(false);
}

}  // namespace

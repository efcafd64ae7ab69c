// The main window laid out at the host's screen sizes, with and without a touch screen, on a real
// (virtual) display over the host stand-ins: every control the officer can reach (a rectangle that
// takes clicks among them) shows whole on the screen and clear of every other text, and a button
// whose label is cut short names itself under the pointer, with what stands over the pages shown
// (an alarm in the alert row, a ship in distress, messages), a voyage in the cross-track strip,
// each side page and each bottom page open; a chosen radio or check button is the filled one.
#include <gtest/gtest.h>

#include <QGeoCoordinate>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>

#include <cmath>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "FakeTargets.h"
#include "nmea/NmeaDecoder.h"
#include "SceneFBO.h"
#include "gui/ConsoleWindowFixture.h"
#include "gui/PageOpener.h"
#include "common/HostFixture.h"
#include "common/ModuleIntake.h"
#include "common/QuickItems.h"
#include "common/TestSupport.h"
#include "core/Lookup.h"
#include "core/MessageSink.h"
#include "gui/GuiBase.h"
#include "korvel/event_dispatch/Events.h"
#include "korvel/routes/Route.h"
#include "plugin/EventHandOver.h"
#include "plugin/EventProcessor.h"
#include "routes/VoyageProcessor.h"
#include "sdk/ISDKScene.h"
#include "sensors/OwnShip.h"
#include "settings/EcsSettings.h"
#include "settings/Settings.h"
#include "shell/SettingsPageNames.h"
#include "targets/Targets.h"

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

// QObject keeps to itself whether a signal has a receiver; QML's handlers (onClicked) count.
struct SignalReceivers : QObject
{
    static bool any(const QObject* object, const char* signal)
    {
        const int index = object->metaObject()->indexOfSignal(signal);
        return index >= 0 && (object->*(&SignalReceivers::isSignalConnected))(object->metaObject()->method(index));
    }
};

// A mouse area that answers the officer's press or click, or a tap handler: not one that only
// follows the pointer for a tooltip or keeps clicks off what lies under a dialog.
bool answersClicks(QObject* object)
{
    if (object->inherits("QQuickTapHandler"))
        return object->property("enabled").toBool();
    auto* area = qobject_cast<QQuickItem*>(object);
    if (!area || !area->inherits("QQuickMouseArea") || !area->isVisible() || !area->isEnabled() ||
        !(area->acceptedMouseButtons() & Qt::LeftButton))
        return false;
    const QObject* drag = area->property("drag").value<QObject*>();
    if (drag && drag->property("target").value<QObject*>())
        return true;
    for (const char* signal :
         {"clicked(QQuickMouseEvent*)", "pressed(QQuickMouseEvent*)", "released(QQuickMouseEvent*)",
          "doubleClicked(QQuickMouseEvent*)", "pressAndHold(QQuickMouseEvent*)"})
        if (SignalReceivers::any(area, signal))
            return true;
    return false;
}

QRectF sceneRect(QQuickItem* item)
{
    return item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
}

// Whether a mouse area reaches over the whole of `item` (and maybe past it, to be easier to hit).
bool coversItem(QQuickItem* area, QQuickItem* item)
{
    return sceneRect(area).adjusted(-0.5, -0.5, 0.5, 0.5).contains(sceneRect(item));
}

bool holdsControl(QQuickItem* item)
{
    for (QQuickItem* child : item->childItems())
        if (operatedByOfficer(child) || holdsControl(child))
            return true;
    return false;
}

// Where an item the officer clicks that is none of the house controls takes its clicks, in the
// window; empty for any other item. It is an item with a mouse area over the whole of it or a tap
// handler (the item is what shows, the area where a click lands), or a mouse area that stands
// alone. A row or a page that takes clicks around controls of its own is not one.
QRectF clickReach(QQuickItem* item)
{
    QRectF reach;
    QQuickItem* parent = item->parentItem();
    if (answersClicks(item) && !(parent && coversItem(item, parent)))
        reach = sceneRect(item);
    for (QQuickItem* child : item->childItems())
        if (answersClicks(child) && coversItem(child, item))
            reach |= sceneRect(child);
    for (QObject* child : item->children())
        if (!qobject_cast<QQuickItem*>(child) && answersClicks(child))
            reach |= sceneRect(item);
    return reach.isEmpty() || holdsControl(item) ? QRectF() : reach;
}

// A control that says what it does by its label; not a field, a drop-down or a value to set.
bool isButton(QQuickItem* control)
{
    static const char* const inputs[] = {"QQuickComboBox", "QQuickTextField", "QQuickSlider", "QQuickSpinBox"};
    for (const char* name : inputs)
        if (control->inherits(name))
            return false;
    const QString type = QString(control->metaObject()->className()).section("_QML", 0, 0);
    return type != "SpinBoxZintra" && type != "SpinBoxLoopZintra" && type != "LatitudeEdit" && type != "LongitudeEdit";
}

// A label cut short: its text needs more room than the label has, and the rest is dropped ("M…");
// a letter a pixel taller than its line is not.
bool cutShort(QQuickItem* text)
{
    if (!text->property("truncated").toBool())
        return false;
    return text->property("wrapMode").toInt() == 0 ? text->implicitWidth() > text->width() + 0.5
                                                   : text->implicitHeight() > text->height() + 0.5;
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
    int order = 0;  // drawn over the items of a lower order
    QRectF reach;  // where a click on it lands, for a rectangle that takes clicks; else empty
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

// Whether a clipping item lets what it cuts be scrolled into view: a view that scrolls, or the
// viewport the older table views clip their scrolling view in.
bool scrollsIntoView(QQuickItem* clipper)
{
    if (!clipper->inherits("QQuickFlickable")) {
        for (QQuickItem* child : clipper->childItems())
            if (child->inherits("QQuickFlickable") && scrollsIntoView(child))
                return true;
        return false;
    }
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

// Walks the items below `root` that show (visible, not faded out, not wholly cut away) in the
// order they are drawn.
void walkShown(QQuickItem* root, QQuickItem* control, QQuickItem* layer, QRectF clip, QQuickItem* clipper,
               double opacity, int& order, std::vector<ShownItem>& controls, std::vector<ShownItem>& texts)
{
    if (!root->isVisible() || root->width() <= 0 || root->height() <= 0)
        return;
    opacity *= root->opacity();
    if (opacity < 0.05)
        return;
    const QRectF whole = sceneRect(root);
    if (root->clip()) {
        clip &= whole;
        clipper = root;
    }
    if (clip.isEmpty())
        return;
    if (isOverlay(root))
        layer = root;
    ++order;
    const QRectF reach = control || operatedByOfficer(root) ? QRectF() : clickReach(root);
    if (!control && (operatedByOfficer(root) || !reach.isEmpty())) {
        control = root;
        const QRectF shown = whole & clip;
        if (!shown.isEmpty())
            controls.push_back({root, whole, shown, shown != whole ? clipper : nullptr, root, layer, order, reach});
    } else if (showsText(root) && !root->property("text").toString().trimmed().isEmpty()) {
        const QRectF letters = root->mapRectToScene(lettersOf(root));
        if (!(letters & clip).isEmpty())
            texts.push_back({root, letters, letters & clip, nullptr, control, layer, order, {}});
    }
    QList<QQuickItem*> children = root->childItems();
    std::stable_sort(children.begin(), children.end(), [](QQuickItem* a, QQuickItem* b) { return a->z() < b->z(); });
    for (QQuickItem* child : children)
        walkShown(child, control, layer, clip, clipper, opacity, order, controls, texts);
}

void walkWindow(QQuickWindow* window, std::vector<ShownItem>& controls, std::vector<ShownItem>& texts)
{
    const double far = 1e6;
    int order = 0;
    walkShown(window->contentItem(), nullptr, nullptr, QRectF(-far, -far, 2 * far, 2 * far), nullptr, 1.0, order,
              controls, texts);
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
    // A rectangle that takes clicks hides what it lies over and takes its clicks; under another
    // item it is the ground that item stands on, unless the item hides the most of it.
    const auto clash = [&](const ShownItem& a, const ShownItem& b) {
        if (!overlap(a, b))
            return false;
        const ShownItem& lower = a.order < b.order ? a : b;
        const ShownItem& upper = a.order < b.order ? b : a;
        if (lower.reach.isEmpty() || !upper.reach.isEmpty())
            return true;
        const QRectF common = lower.shown & upper.shown;
        return common.width() * common.height() > lower.shown.width() * lower.shown.height() / 2;
    };
    const auto over = [](const ShownItem& a, const ShownItem& b) {
        const ShownItem& upper = a.order < b.order ? b : a;
        const ShownItem& lower = a.order < b.order ? a : b;
        return itemName(upper.item) + " lies over " + itemName(lower.item) + " (" + placeText(upper.shown) + " over " +
               placeText(lower.shown) + ")";
    };
    for (const ShownItem& c : controls) {
        if (!screen.contains(c.shown.adjusted(0.5, 0.5, -0.5, -0.5))) {
            faults.push_back(itemName(c.item) + " reaches out of the window");
            continue;
        }
        // A table's row is laid by its view past the columns, under a scroll bar that may never
        // show; its cells are what it shows.
        const bool cut = (c.shown.width() < c.whole.width() - 0.5 || c.shown.height() < c.whole.height() - 0.5) &&
                         c.item->objectName() != "tableRow";
        if (cut && c.cutBy && !scrollsIntoView(c.cutBy)) {
            const QRectF by = c.cutBy->mapRectToScene(QRectF(0, 0, c.cutBy->width(), c.cutBy->height()));
            faults.push_back(itemName(c.item) + " is cut by " + itemName(c.cutBy) + " (" + placeText(c.whole) + " in " +
                             placeText(by) + ")");
        }
        for (const ShownItem& t : texts)
            if (t.control != c.item && clash(c, t))
                faults.push_back(over(c, t));
    }
    for (size_t i = 0; i < controls.size(); ++i)
        for (size_t j = i + 1; j < controls.size(); ++j)
            if (clash(controls[i], controls[j]))
                faults.push_back(over(controls[i], controls[j]));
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
        // The console of the voyages: the log's sensors, the AIS unit and the DSC radio station.
        auto sensors = sim::nmeaSensorConfigs();
        sensors.push_back(testsupport::sensor(sim::NmeaSources().dsc, korvel::sensors::SensorType::DscRadio));
        env.sensorManager->setConfigs(sensors);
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
        ASSERT_NO_FATAL_FAILURE(showSidePage("Route"));
    }
    // The side page of that name beside the chart, by the arrows under the side pages.
    void showSidePage(const QString& name) const
    {
        QQuickItem* panel = item("rightPanel");
        const int page = panel->property("pageNames").toStringList().indexOf(name);
        for (int i = 0; i < 8 && panel->property("shownIndex").toInt() != page; ++i) {
            click(item("nextSidePage"));
            testsupport::waitFrames(window, 1);
        }
        ASSERT_EQ(panel->property("shownIndex").toInt(), page) << name.toStdString();
        testsupport::waitFrames(window);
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
    // A DSC distress call as the radio station reports it: its two sentences, decoded as the host
    // decodes them, through the module's intake. The ship is disabled and drifting, the longest
    // nature of distress in the alarm's text. The banner stands until the distress is ended.
    void raiseDistress() const
    {
        sim::NmeaDecoder decoder;
        for (const char* sentence :
             {"CDDSC,12,2574000010,12,06,00,0540000301,1007,,,S,E", "CDDSE,1,1,A,2574000010,00,48470467"}) {
            const auto decoded = decoder.decode(sim::withChecksum(sentence));
            ASSERT_EQ(decoded.outcome, sim::NmeaDecoder::Outcome::Decoded) << sentence << ": " << decoded.reason;
            for (const auto& event : decoded.events)
                env.dispatcher->deliver(static_cast<int>(Events::SensorData), EventIdentity{}, event);
        }
        QQuickItem* banner = item("sosBanner");
        ASSERT_NE(banner, nullptr);
        ASSERT_TRUE(testsupport::waitFor([&] { return banner->isVisible(); }, 5000)) << "the SOS banner stands";
    }
    // What stands over the pages while the officer works: the alarm of a dangerous target
    // waiting, a ship in distress, a message and a standing line.
    sim::FakeAlertsManager::Key showStandingIndications() const
    {
        const auto alarm = raiseAlarm();
        raiseDistress();
        auto* messages = korvel::ecs::lookup::messages();
        EXPECT_NE(messages, nullptr);
        if (messages) {
            messages->addMessage("Image generation time exceeded 2.5 second", 3600);
            messages->addPermanentMessage("wholeOnScreen", "Unread AIS messages exist");
        }
        return alarm;
    }
    // An AIS target selected, as a click on it does: its page beside the chart.
    void selectAisTarget() const
    {
        sim::InjectedTarget report;
        report.id = 257000009;
        report.name = "SKARVEL FERRY";
        report.position = QGeoCoordinate(54.01, 3.05);
        report.cog = 171.6;
        report.sog = 5.0;
        auto target = env.sdk->fakeTargets().inject(report);
        ASSERT_TRUE(target);
        korvel::ecs::lookup::targets()->selectTarget(target);
        QQuickItem* panel = item("rightPanel");
        const int page = panel->property("pageNames").toStringList().indexOf("AIS");
        ASSERT_TRUE(testsupport::waitFor([&] { return panel->property("shownIndex").toInt() == page; }, 5000));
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
        expectNamed(where);
    }
    // A button whose label is cut short ("M…" beside "Me…") names itself whole (its label or a
    // longer name) while the pointer rests on it.
    void expectNamed(const std::string& where) const
    {
        std::vector<ShownItem> controls, texts;
        walkWindow(window, controls, texts);
        for (const ShownItem& label : texts) {
            if (!label.control || !isButton(label.control) || !cutShort(label.item))
                continue;
            const QString name = label.item->property("text").toString();
            QTest::mouseMove(window, testsupport::centreOf(label.control));
            const bool named = testsupport::waitFor([&] { return namedInPopup(name); }, 3000);
            QTest::mouseMove(window, QPoint(window->width() / 3, window->height() / 3));
            EXPECT_TRUE(named) << where << ": " << itemName(label.control) << " cuts its label short and never shows \""
                               << name.toStdString() << "\" whole";
        }
        // A target's value on its side page is read whole: an MMSI or a name cut short is none.
        for (const ShownItem& value : texts)
            if (value.item->objectName().startsWith("value_") && cutShort(value.item))
                ADD_FAILURE() << where << ": " << itemName(value.item) << " cuts \""
                              << value.item->property("text").toString().toStdString() << "\" short";
    }
    bool namedInPopup(const QString& name) const
    {
        std::vector<ShownItem> controls, texts;
        walkWindow(window, controls, texts);
        for (const ShownItem& text : texts)
            if (text.layer && text.layer->inherits("QQuickPopupItem") &&
                text.item->property("text").toString().contains(name) && !cutShort(text.item))
                return true;
        return false;
    }
    // On a touch screen what a finger operates is 9 mm across (34 pixels at 96 dpi): every
    // control shown, and every row of a table. A notice growing or closing settles first.
    void expectFingerSized(const std::string& where) const
    {
        std::vector<std::string> faults;
        testsupport::waitFor(
            [&] {
                testsupport::waitFrames(window, 1);
                faults = smallForAFinger();
                return faults.empty();
            },
            2000);
        for (const std::string& fault : faults)
            ADD_FAILURE() << where << ": " << fault;
    }
    std::vector<std::string> smallForAFinger() const
    {
        std::vector<ShownItem> controls, texts;
        walkWindow(window, controls, texts);
        std::vector<std::string> faults;
        const auto small = [](const QRectF& r) { return r.width() < 34.0 || r.height() < 34.0; };
        for (const ShownItem& c : controls) {
            // A finger scrolls a view by the view itself; its scroll bar is the pointer's.
            if (QString(c.item->metaObject()->className()).startsWith("ScrollBar_QML"))
                continue;
            const QRectF reach = c.reach.isEmpty() ? c.whole : c.reach;
            if (small(reach))
                faults.push_back(itemName(c.item) + " takes a finger on " + placeText(reach));
        }
        for (const char* name : {"tableRow", "alertListRow"})
            for (QQuickItem* row : testsupport::quickItems(window->contentItem(), name))
                if (row->isVisible() && row->width() > 0 && row->height() < 34.0)
                    faults.push_back(itemName(row) + " is " + std::to_string(row->height()) + " high");
        return faults;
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

// The chart with the route page beside it, a voyage under way, what stands over the pages (an
// alarm waiting, then acknowledged; a ship in distress; messages) and each side page, the AIS
// page with a target selected: the alert row's buttons, the strips and the pages whole and apart.
TEST_F(WholeOnScreen, TheRightPanelShowsWholeUnderEveryStandingIndication)
{
    ASSERT_NO_FATAL_FAILURE(startVoyage());
    const auto alarm = showStandingIndications();
    ASSERT_NO_FATAL_FAILURE(selectAisTarget());
    for (const ScreenLayout& layout : kScreenLayouts) {
        SCOPED_TRACE(layout.name());
        setTouch(layout.touch);
        ASSERT_TRUE(showAt(layout.size));
        // Every side page the console offers, the route page last.
        QQuickItem* panel = item("rightPanel");
        const QStringList names = panel->property("pageNames").toStringList();
        QStringList pages;
        for (const QVariant& index : panel->property("offered").toList())
            pages << names.value(index.toInt());
        ASSERT_TRUE(pages.contains("AIS") && pages.contains("Route")) << pages.join(", ").toStdString();
        pages.removeAll("Route");
        pages << "Route";
        for (const QString& page : pages) {
            ASSERT_NO_FATAL_FAILURE(showSidePage(page));
            const std::string where = layout.name() + ", " + page.toStdString() + " page, alarm waiting";
            expectWhole(where);
            if (layout.touch)
                expectFingerSized(where);
            testsupport::screenshotIfAsked(window,
                                           ("whole-" + layout.name() + "-" + page.toStdString() + "-alarm").c_str());
        }
        // Both alarms, the dangerous target's and the distress, acknowledged.
        for (const auto& raised : env.alerts->alerts())
            env.alerts->acknowledge(raised->key());
        QObject* source = item("alertRow")->property("source").value<QObject*>();
        ASSERT_TRUE(testsupport::waitFor([&] { return !source->property("awaitsAction").toBool(); }, 5000));
        testsupport::waitFrames(window);
        expectWhole(layout.name() + ", alarms acknowledged");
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
        ASSERT_NO_FATAL_FAILURE(raiseDistress());
    }
    setTouch(false);
}

// While a ship is in distress the route page's waypoint list takes the officer's click and the
// choice, and leaves the chart where it is; the banner's own click moves the chart to the ship.
TEST_F(WholeOnScreen, TheRoutePageTakesItsClicksWhileTheDistressBannerStands)
{
    ASSERT_NO_FATAL_FAILURE(startVoyage());
    ASSERT_NO_FATAL_FAILURE(raiseDistress());
    // Where the radio station put the ship: 54°00.4847' N 003°01.0467' E.
    const QGeoCoordinate distress(54 + 0.4847 / 60, 3 + 1.0467 / 60);
    auto* scene = korvel::ecs::lookup::sdkScene("main");
    ASSERT_NE(scene, nullptr);
    const auto centre = [scene] {
        QGeoCoordinate at;
        scene->getCenter(at);
        return at;
    };
    const QGeoCoordinate away(53.9, 2.9);
    for (const ScreenLayout& layout : kScreenLayouts) {
        SCOPED_TRACE(layout.name());
        setTouch(layout.touch);
        ASSERT_TRUE(showAt(layout.size));
        ASSERT_NO_FATAL_FAILURE(showSidePage("Route"));
        scene->setCenter(away);
        QQuickItem* list = item("waypointList");
        ASSERT_NE(list, nullptr);
        // The waypoint after the one steered to, or the one before it.
        const int steered = list->property("currentIndex").toInt();
        const int chosen = steered == 2 ? 1 : 2;
        ASSERT_TRUE(testsupport::chooseInDropDown(window, list, QString::number(chosen + 1)))
            << "the list opened under the click and took the choice";
        EXPECT_TRUE(testsupport::waitFor([&] { return list->property("currentIndex").toInt() == chosen; }, 20000));
        EXPECT_LT(centre().distanceTo(away), 1.0) << "the chart stays";

        click(item("sosBanner"));
        EXPECT_TRUE(testsupport::waitFor([&] { return centre().distanceTo(distress) < 1.0; }, 5000))
            << centre().toString().toStdString();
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

// Each bottom page the host opens, a third of the window high, at each size and mode, under what
// stands over the pages.
TEST_F(WholeOnScreen, EveryBottomPageShowsWhole)
{
    showStandingIndications();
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

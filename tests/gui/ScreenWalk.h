#pragma once
// The walk over what a window shows, for the suites that check that the officer sees and reaches
// every control whole: the items in the order they are drawn, each with the part of it that every
// clipping ancestor leaves, and the item a press at a point reaches as Qt Quick delivers it.
#include <QList>
#include <QMetaMethod>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRectF>
#include <QString>

#include <algorithm>
#include <string>
#include <vector>

namespace screenwalk {

// What the officer operates, by class: the controls of the house set derive from these or are
// named below.
inline bool operatedByOfficer(QQuickItem* item)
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
inline bool answersClicks(QObject* object)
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

inline QRectF sceneRect(QQuickItem* item)
{
    return item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
}

// Whether a mouse area reaches over the whole of `item` (and maybe past it, to be easier to hit).
inline bool coversItem(QQuickItem* area, QQuickItem* item)
{
    return sceneRect(area).adjusted(-0.5, -0.5, 0.5, 0.5).contains(sceneRect(item));
}

inline bool holdsControl(QQuickItem* item)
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
inline QRectF clickReach(QQuickItem* item)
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
inline bool isButton(QQuickItem* control)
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
inline bool cutShort(QQuickItem* text)
{
    if (!text->property("truncated").toBool())
        return false;
    return text->property("wrapMode").toInt() == 0 ? text->implicitWidth() > text->width() + 0.5
                                                   : text->implicitHeight() > text->height() + 0.5;
}

inline bool showsText(QQuickItem* item)
{
    return item->inherits("QQuickText") || item->inherits("QQuickTextInput") || item->inherits("QQuickTextEdit");
}

// A shown item as the walk finds it: where it is in the window, and the part of it the items
// that clip it leave; for a text, where its letters are.
struct ShownItem
{
    QQuickItem* item = nullptr;
    QRectF whole;  // the item's rectangle in the window
    QRectF shown;  // the part of it every clipping ancestor leaves (empty: cut away)
    std::vector<QQuickItem*> cutBy;  // the clipping ancestors that cut it (a text: its letters as drawn)
    QQuickItem* control = nullptr;  // the outermost control it belongs to (itself, for a control)
    QQuickItem* layer = nullptr;  // what it stands on over the rest, if anything (a dialog, a notice)
    int order = 0;  // drawn over the items of a lower order
    QRectF reach;  // where a click on it lands, for a rectangle that takes clicks; else empty
};

// Items laid over the rest on purpose, for a while: a dialog, a page's notice strip, a popup, the
// main menu slid out over the chart, a component opened as modal. What stands on one is only
// weighed against what stands on the same.
inline bool isOverlay(QQuickItem* item)
{
    return item->property("dialogFace").toBool() || item->inherits("QQuickPopupItem") ||
           QString(item->metaObject()->className()).startsWith("ShowInfoZintra_QML") ||
           item->objectName() == "mainMenu" || item->objectName() == "modalLayer";
}

inline QQuickItem* layerOf(QQuickItem* item)
{
    for (QQuickItem* p = item; p; p = p->parentItem())
        if (isOverlay(p))
            return p;
    return nullptr;
}

// Where the letters of a text item are, in its own coordinates: its content's size placed by its
// alignment within its paddings. `within` keeps them to the item (what it is laid out in);
// without, a line that does not fit reaches past the item as it is drawn.
inline QRectF lettersOf(QQuickItem* text, bool within = true)
{
    const double left = text->property("leftPadding").toDouble();
    const double right = text->property("rightPadding").toDouble();
    const double top = text->property("topPadding").toDouble();
    const double bottom = text->property("bottomPadding").toDouble();
    double w = text->property("contentWidth").toDouble();
    double h = text->property("contentHeight").toDouble();
    if (within) {
        w = std::min(w, text->width() - left - right);
        h = std::min(h, text->height() - top - bottom);
    }
    const int horizontal = text->property("effectiveHorizontalAlignment").toInt();
    const int vertical = text->property("verticalAlignment").toInt();
    const double roomX = text->width() - left - right - w;
    const double roomY = text->height() - top - bottom - h;
    const double x = left + (horizontal & Qt::AlignRight ? roomX : horizontal & Qt::AlignHCenter ? roomX / 2 : 0);
    const double y = top + (vertical & Qt::AlignBottom ? roomY : vertical & Qt::AlignVCenter ? roomY / 2 : 0);
    return QRectF(x, y, std::max(0.0, w), std::max(0.0, h));
}

// The view that scrolls what `clipper` cuts: the clipper itself, or the view the older table
// views clip in a viewport of their own.
inline QQuickItem* scrollingView(QQuickItem* clipper)
{
    if (clipper->inherits("QQuickFlickable"))
        return clipper;
    for (QQuickItem* child : clipper->childItems())
        if (child->inherits("QQuickFlickable"))
            return child;
    return nullptr;
}

// Whether `clipper` lets the officer scroll `item` (at `whole` in the window) whole into view: it
// holds it in a view that scrolls the way it is cut, and it is no larger than the view.
inline bool scrollsIntoView(QQuickItem* clipper, QQuickItem* item, const QRectF& whole)
{
    QQuickItem* view = scrollingView(clipper);
    if (!view || !view->isAncestorOf(item))
        return false;
    const QRectF port = sceneRect(clipper);
    const bool vertical = whole.top() < port.top() - 0.5 || whole.bottom() > port.bottom() + 0.5;
    const bool horizontal = whole.left() < port.left() - 0.5 || whole.right() > port.right() + 0.5;
    if (vertical &&
        !(view->property("contentHeight").toDouble() > view->height() + 0.5 && whole.height() <= port.height() + 0.5))
        return false;
    if (horizontal &&
        !(view->property("contentWidth").toDouble() > view->width() + 0.5 && whole.width() <= port.width() + 0.5))
        return false;
    return true;
}

// The clipping ancestors among `clippers` (outermost first) that cut `whole`.
inline std::vector<QQuickItem*> cutters(const std::vector<QQuickItem*>& clippers, const QRectF& whole)
{
    std::vector<QQuickItem*> cut;
    for (QQuickItem* clipper : clippers)
        if (!sceneRect(clipper).adjusted(-0.5, -0.5, 0.5, 0.5).contains(whole))
            cut.push_back(clipper);
    return cut;
}

// The first of the items that cut `item` (outermost first) that keeps part of it from the
// officer for good; null when the views it lies in scroll it whole into view. Scrolled into a
// view, it lies in the view's port, which an item further out may cut in turn.
inline QQuickItem* hidesForGood(const std::vector<QQuickItem*>& cut, QQuickItem* item, const QRectF& whole)
{
    QRectF at = whole;
    for (auto clipper = cut.crbegin(); clipper != cut.crend(); ++clipper) {
        const QRectF port = sceneRect(*clipper);
        if (port.adjusted(-0.5, -0.5, 0.5, 0.5).contains(at))
            continue;
        if (!scrollsIntoView(*clipper, item, at))
            return *clipper;
        at = port;
    }
    return nullptr;
}

inline std::string itemName(QQuickItem* item)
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

inline std::string placeText(const QRectF& r)
{
    return QString("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height()).toStdString();
}

// Walks the items below `root` that show (visible, not faded out) in the order they are drawn;
// what every clipping ancestor cuts away entirely is walked too, so that a control cut away is
// found.
inline void walkShown(QQuickItem* root, QQuickItem* control, QQuickItem* layer, QRectF clip,
                      std::vector<QQuickItem*>& clippers, double opacity, int& order, std::vector<ShownItem>& controls,
                      std::vector<ShownItem>& texts)
{
    if (!root->isVisible() || root->width() <= 0 || root->height() <= 0)
        return;
    opacity *= root->opacity();
    if (opacity < 0.05)
        return;
    const QRectF whole = sceneRect(root);
    if (root->clip()) {
        clip &= whole;
        clippers.push_back(root);
    }
    if (isOverlay(root))
        layer = root;
    ++order;
    const QRectF reach = control || operatedByOfficer(root) ? QRectF() : clickReach(root);
    if (!control && (operatedByOfficer(root) || !reach.isEmpty())) {
        control = root;
        std::vector<QQuickItem*> cut = cutters(clippers, whole);
        // A control's own clip is no cut of it.
        cut.erase(std::remove(cut.begin(), cut.end(), root), cut.end());
        controls.push_back({root, whole, whole & clip, std::move(cut), root, layer, order, reach});
    } else if (showsText(root) && !root->property("text").toString().trimmed().isEmpty()) {
        const QRectF letters = root->mapRectToScene(lettersOf(root));
        // As drawn: a line that does not fit its label runs on past it, where an item may cut it.
        const QRectF drawn = root->mapRectToScene(lettersOf(root, false));
        std::vector<QQuickItem*> cut = cutters(clippers, drawn);
        cut.erase(std::remove(cut.begin(), cut.end(), root), cut.end());
        texts.push_back({root, letters, letters & clip, std::move(cut), control, layer, order, {}});
    }
    QList<QQuickItem*> children = root->childItems();
    std::stable_sort(children.begin(), children.end(), [](QQuickItem* a, QQuickItem* b) { return a->z() < b->z(); });
    for (QQuickItem* child : children)
        walkShown(child, control, layer, clip, clippers, opacity, order, controls, texts);
    if (root->clip())
        clippers.pop_back();
}

inline void walkWindow(QQuickWindow* window, std::vector<ShownItem>& controls, std::vector<ShownItem>& texts)
{
    const double far = 1e6;
    int order = 0;
    std::vector<QQuickItem*> clippers;
    walkShown(window->contentItem(), nullptr, nullptr, QRectF(-far, -far, 2 * far, 2 * far), clippers, 1.0, order,
              controls, texts);
}

// The item a press at `point` (in the window) reaches, as Qt Quick delivers it: the children of an
// item before the item, the last drawn first, inside a clipping item only where it is; visible
// and enabled items only (a faded one takes presses too); the first that takes the left button or
// has a tap handler. Qt Quick Controls' overlay takes a press only for a popup, which is its child;
// a text only on a link, which none of ours has.
inline QQuickItem* pressTaker(QQuickItem* item, const QPointF& point)
{
    const bool inside = item->contains(item->mapFromScene(point));
    if (item->clip() && !inside)
        return nullptr;
    QList<QQuickItem*> children = item->childItems();
    std::stable_sort(children.begin(), children.end(), [](QQuickItem* a, QQuickItem* b) { return a->z() < b->z(); });
    for (auto child = children.crbegin(); child != children.crend(); ++child) {
        if (!(*child)->isVisible() || !(*child)->isEnabled())
            continue;
        if (QQuickItem* taker = pressTaker(*child, point))
            return taker;
    }
    if (!inside || item->inherits("QQuickOverlay") || item->inherits("QQuickText"))
        return nullptr;
    if (item->acceptedMouseButtons() & Qt::LeftButton)
        return item;
    for (QObject* child : item->children())
        if ((child->inherits("QQuickTapHandler") || child->inherits("QQuickDragHandler")) &&
            child->property("enabled").toBool())
            return item;
    return nullptr;
}

// Whether anything under `point` follows the pointer (a tooltip's hover area, a control that
// shows its name while hovered).
inline bool followsPointer(QQuickItem* item, const QPointF& point)
{
    const bool inside = item->contains(item->mapFromScene(point));
    if (item->clip() && !inside)
        return false;
    for (QQuickItem* child : item->childItems())
        if (child->isVisible() && child->isEnabled() && followsPointer(child, point))
            return true;
    if (!inside)
        return false;
    if (item->acceptHoverEvents())
        return true;
    for (QObject* child : item->children())
        if (child->inherits("QQuickHoverHandler") && child->property("enabled").toBool())
            return true;
    return false;
}

}  // namespace screenwalk

#pragma once
// Finding and grabbing QML items in the window tests.
#include <QColor>
#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QList>
#include <QPoint>
#include <QQuickItem>
#include <QQuickWindow>
#include <QString>
#include <QTest>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <memory>

#include "common/TestSupport.h"

namespace testsupport {

// Items of that name below `root`, delegates of views included (they have no QObject parent).
inline QList<QQuickItem*> quickItems(QQuickItem* root, const QString& name)
{
    QList<QQuickItem*> found;
    if (!root)
        return found;
    for (QQuickItem* item : root->childItems()) {
        if (item->objectName() == name)
            found << item;
        found << quickItems(item, name);
    }
    return found;
}

// The first item below `root` whose "text" is `text`.
inline QQuickItem* itemWithText(QQuickItem* root, const QString& text)
{
    if (!root)
        return nullptr;
    for (QQuickItem* child : root->childItems()) {
        if (child->property("text").toString() == text)
            return child;
        if (QQuickItem* found = itemWithText(child, text))
            return found;
    }
    return nullptr;
}

// The main window's radial menu button with that text.
inline QQuickItem* radialButton(QQuickWindow* window, const QString& text)
{
    const auto menus = quickItems(window->contentItem(), QStringLiteral("radialMenu"));
    return menus.isEmpty() ? nullptr : itemWithText(menus.first(), text);
}

// An item's centre in window coordinates, where a click on it lands.
inline QPoint centreOf(QQuickItem* item)
{
    return item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
}

// One row of a house drop-down's open list: the text its delegate holds, where it is in the
// window, and how many of its pixels stand out from its background (0 for a row that shows no
// text).
struct DropDownRow
{
    QString text;
    QRectF rect;
    int inked = 0;
};

// The rows of the open list of the drop-down `box` wholly in view, top to bottom, read from a
// picture of the window.
inline QList<DropDownRow> dropDownRows(QQuickWindow* window, QQuickItem* box)
{
    QList<DropDownRow> rows;
    auto* popup = box ? box->property("popup").value<QObject*>() : nullptr;
    auto* list = popup ? popup->property("contentItem").value<QQuickItem*>() : nullptr;
    auto* content = list ? list->property("contentItem").value<QQuickItem*>() : nullptr;
    if (!content)
        return rows;
    const QImage shot = window->grabWindow();
    const QRectF view = list->mapRectToScene(QRectF(0, 0, list->width(), list->height()));
    for (QQuickItem* row : content->childItems()) {
        auto* text = row->property("contentItem").value<QQuickItem*>();
        auto* face = row->property("background").value<QQuickItem*>();
        // Delegates of the list only (a view holds other items too).
        if (!row->isVisible() || !text || !face)
            continue;
        DropDownRow r;
        r.text = text->property("text").toString();
        r.rect = row->mapRectToScene(QRectF(0, 0, row->width(), row->height()));
        if (!view.contains(r.rect))
            continue;
        const QColor ground = face->property("color").value<QColor>();
        const QRect area = r.rect.toRect().adjusted(2, 2, -2, -2) & shot.rect();
        for (int y = area.top(); y <= area.bottom(); ++y) {
            for (int x = area.left(); x <= area.right(); ++x) {
                const QColor c = shot.pixelColor(x, y);
                const int distance = std::abs(c.red() - ground.red()) + std::abs(c.green() - ground.green()) +
                                     std::abs(c.blue() - ground.blue());
                r.inked += distance > 60;
            }
        }
        rows << r;
    }
    std::sort(rows.begin(), rows.end(),
              [](const DropDownRow& a, const DropDownRow& b) { return a.rect.y() < b.rect.y(); });
    return rows;
}

// Chooses the row of that text in the drop-down `box` as the officer does: a click opens the
// list, a click on the row chooses it. False when the list did not open or close, or has no
// such row in view.
inline bool chooseInDropDown(QQuickWindow* window, QQuickItem* box, const QString& text)
{
    auto* popup = box ? box->property("popup").value<QObject*>() : nullptr;
    if (!popup)
        return false;
    QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier, centreOf(box));
    if (!testsupport::waitFor([popup] { return popup->property("opened").toBool(); }, 3000))
        return false;
    for (const DropDownRow& row : dropDownRows(window, box)) {
        if (row.text == text) {
            // The pointer comes to the row before it presses, as a hand moves it.
            QTest::mouseMove(window, row.rect.center().toPoint());
            QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier, row.rect.center().toPoint());
            return testsupport::waitFor([popup] { return !popup->property("visible").toBool(); }, 3000);
        }
    }
    return false;
}

// Where `item` shows in the window: its rectangle, cut by every clipping item above it.
inline QRect shownRect(QQuickItem* item)
{
    QRectF rect = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
    for (QQuickItem* p = item->parentItem(); p; p = p->parentItem())
        if (p->clip())
            rect &= p->mapRectToScene(QRectF(0, 0, p->width(), p->height()));
    return rect.toAlignedRect();
}

// The contrast of a text against its face as a picture of the window shows them: the face is
// the commonest colour in the text's rectangle, the text its pixel that stands out most.
inline double textContrast(const QImage& image, QQuickItem* text)
{
    const QRect area = shownRect(text) & image.rect();
    std::map<QRgb, int> counts;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            ++counts[image.pixel(x, y)];
    if (counts.empty())
        return 0.0;
    const auto face = std::max_element(counts.begin(), counts.end(),
                                       [](const auto& a, const auto& b) { return a.second < b.second; });
    double best = 1.0;
    for (const auto& entry : counts)
        best = std::max(best, contrastRatio(QColor(face->first), QColor(entry.first)));
    return best;
}

// With ECS_SCREENSHOT_DIR set, the window as `<name>.png` there; true when nothing was asked.
// Until the window has drawn `frames` more frames. A frame starts by polishing the items (the
// layouts place their children then), so what a change laid out is in place once a frame begun
// after it is drawn; the first frame counted may have begun before the change.
inline bool waitFrames(QQuickWindow* window, int frames = 2, int ms = 5000)
{
    // Counted on this thread (a threaded render loop tells from its own) by a receiver that goes
    // with the wait: a call still queued then is dropped with it, and the call the render thread
    // frees holds nothing this thread writes.
    int drawn = 0;
    QObject counter;
    QObject::connect(window, &QQuickWindow::frameSwapped, &counter, [&drawn, window] {
        ++drawn;
        window->update();
    });
    window->update();
    return waitFor([&drawn, frames] { return drawn >= frames; }, ms);
}

// Until every window on screen has drawn `frames` more frames: what the events posted so far
// change is then laid out and drawn everywhere.
inline bool waitFramesEverywhere(int frames = 2, int ms = 5000)
{
    for (QWindow* shown : QGuiApplication::topLevelWindows()) {
        auto* window = qobject_cast<QQuickWindow*>(shown);
        if (window && window->isExposed() && !waitFrames(window, frames, ms))
            return false;
    }
    return true;
}

// Looks after each frame drawn until `done` holds, for `frames` frames and the scaled `ms` at
// least: what is laid out frame by frame (flows, nested layouts) gets its frames however slowly a
// loaded machine draws them, and what moves by the clock (a notice growing) gets its time. For a
// settling whose end may lawfully fall short of `done`; false then. A state that only a fault
// keeps away is waited for until the case's own deadline instead (longestWaitMs).
template<typename Done> bool settles(QQuickWindow* window, Done done, int frames = 30, int ms = 1000)
{
    QElapsedTimer clock;
    clock.start();
    const int least = scaled(ms);
    for (int frame = 1;; ++frame) {
        if (!waitFrames(window, 1) || done())
            return done();
        if (frame >= frames && clock.elapsed() >= least)
            return false;
    }
}

// With ECS_SCREENSHOT_DIR set, the window as `<name>.png` there, once it has drawn what the test
// did (waitFrames); true when nothing was asked.
inline bool screenshotIfAsked(QQuickWindow* window, const char* name)
{
    const QString dir = qEnvironmentVariable("ECS_SCREENSHOT_DIR");
    if (dir.isEmpty() || !window)
        return true;
    if (!waitFrames(window))
        return false;
    QDir().mkpath(dir);
    return window->grabWindow().save(dir + "/" + name + ".png");
}

}  // namespace testsupport

#pragma once
// Finding and grabbing QML items in the window tests.
#include <QDir>
#include <QList>
#include <QPoint>
#include <QQuickItem>
#include <QQuickWindow>
#include <QString>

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

// With ECS_SCREENSHOT_DIR set, the window as `<name>.png` there; true when nothing was asked.
inline bool screenshotIfAsked(QQuickWindow* window, const char* name)
{
    const QString dir = qEnvironmentVariable("ECS_SCREENSHOT_DIR");
    if (dir.isEmpty() || !window)
        return true;
    QDir().mkpath(dir);
    return window->grabWindow().save(dir + "/" + name + ".png");
}

}  // namespace testsupport

#pragma once
// Finding and grabbing QML items in the window tests.
#include <QDir>
#include <QList>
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

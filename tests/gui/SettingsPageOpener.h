#pragma once
// A settings page opened as the host opens it, for the window suites that walk the pages.
#include <gtest/gtest.h>

#include <QQuickItem>
#include <QQuickWindow>
#include <QUrl>
#include <QVariant>

#include "common/QuickItems.h"
#include "common/TestSupport.h"

namespace testsupport {

// The page `name` opened on the settings panel page, once its loader holds it and the window has
// drawn it; its item (null when it did not open).
inline QQuickItem* openSettingsPage(QQuickWindow* window, QObject* settings, const char* name)
{
    QVariant opened;
    QMetaObject::invokeMethod(settings, "open", Q_RETURN_ARG(QVariant, opened), Q_ARG(QVariant, QVariant(name)));
    EXPECT_TRUE(opened.toBool()) << name;
    QQuickItem* loader = quickItems(window->contentItem(), QStringLiteral("settingsPageLoader")).value(0);
    EXPECT_NE(loader, nullptr);
    if (!loader)
        return nullptr;
    EXPECT_TRUE(waitFor(
        [&] {
            return loader->property("source").toUrl().fileName() == QString(name) + ".qml" &&
                   loader->property("item").value<QObject*>() != nullptr;
        },
        5000))
        << name;
    waitFrames(window);
    return loader->property("item").value<QQuickItem*>();
}

}  // namespace testsupport

#pragma once
// The bottom panel's pages and the settings pages opened as the host opens them, for the window
// suites that walk the pages.
#include <gtest/gtest.h>

#include <QQuickItem>
#include <QQuickWindow>
#include <QUrl>
#include <QVariant>

#include "common/QuickItems.h"
#include "common/TestSupport.h"
#include "gui/GuiBase.h"

namespace testsupport {

// The bottom panel's page `name` as the host opens it, the panel a third of the window high,
// drawn; its item (null when it did not open).
inline QObject* openPanelPage(QQuickWindow* window, korvel::ecs::gui::GuiBase* gui, QQuickItem* panel, const char* name)
{
    emit gui->openWidget(name);
    EXPECT_TRUE(waitFor(
        [&] { return panel->property("opened").toBool() && panel->property("currentName").toString() == name; }, 5000));
    panel->setProperty("storedHeight", window->height() / 3);
    QVariant loader;
    QMetaObject::invokeMethod(panel, "page", Q_RETURN_ARG(QVariant, loader), Q_ARG(QVariant, QVariant(name)));
    QObject* loaded = loader.value<QObject*>();
    EXPECT_TRUE(waitFor([&] { return loaded && loaded->property("item").value<QObject*>() != nullptr; }, 5000));
    EXPECT_TRUE(waitFrames(window));
    return loaded ? loaded->property("item").value<QObject*>() : nullptr;
}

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
    EXPECT_TRUE(waitFrames(window));
    return loader->property("item").value<QQuickItem*>();
}

}  // namespace testsupport

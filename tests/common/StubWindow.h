#pragma once
// A document in a shown window of its own on a started core's QML engine, with the main
// window's surroundings (ControlStub.h): the window tests of pages and widgets.
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QSize>
#include <QString>
#include <QTest>
#include <QUrl>

#include <memory>

#include "common/ControlStub.h"
#include "common/TestSupport.h"

namespace testsupport {

// A window of `size` holding `item` (QML text, the lines `imports` above it), shown and exposed;
// null, with the reason in `error`, when it cannot be made or shown.
inline std::unique_ptr<QQuickWindow> stubWindow(QQmlEngine& engine, const QString& imports, const QString& item,
                                                QSize size, QString* error)
{
    installControlStub(engine, engine.rootContext(), sourceDir());
    QQmlComponent component(&engine);
    component.setData(QStringLiteral("import QtQuick 2.15\nimport QtQuick.Window 2.15\n%1\n"
                                     "Window { width: %2; height: %3; visible: true\n%4\n}\n")
                          .arg(imports, QString::number(size.width()), QString::number(size.height()), item)
                          .toUtf8(),
                      QUrl(QStringLiteral("qrc:/test/StubWindow.qml")));
    std::unique_ptr<QQuickWindow> window(qobject_cast<QQuickWindow*>(component.create()));
    if (!window) {
        *error = component.errorString();
        return nullptr;
    }
    if (!testsupport::waitExposed(window.get(), 20000)) {
        *error = QStringLiteral("the window was not exposed");
        return nullptr;
    }
    return window;
}

}  // namespace testsupport

#pragma once
// The surroundings of the house controls in a test engine: the context objects of a started
// core (keyboard, tooltips, column widths, common values, password, settings, GUI root) and the
// stub main window (tests/gui/qml/StubMainWindow.qml) as `sdkView`, `styles` and the fonts.
#include <QQmlComponent>
#include <QQmlApplicationEngine>
#include <QQmlContext>
#include <QQmlEngine>
#include <QString>
#include <QUrl>

namespace testsupport {

inline const char* const kControlContextObjects[] = {
    "KeyboardModel", "TooltipControllerObj", "TableViewManager", "MessagesModel",
    "CommonModel",   "PasswordController",   "Settings",         "Gui"};
// What the indication panels read besides.
inline const char* const kIndicationContextObjects[] = {"SystemStatusModel"};
inline const char* const kStubProperties[] = {"styles",      "fontBold",   "fontSemiBold",
                                              "fontRegular", "fontMedium", "fontDroid"};

// The stub, owned by `engine`; null (with the component's errors in `error`) when it failed.
inline QObject* installControlStub(QQmlEngine& engine, QQmlContext* core, const QString& sourceDir,
                                   QString* error = nullptr)
{
    QQmlContext* root = engine.rootContext();
    auto publish = [&](const char* name) {
        root->setContextProperty(QString::fromLatin1(name),
                                 core ? core->contextProperty(QString::fromLatin1(name)) : QVariant());
    };
    for (const char* name : kControlContextObjects)
        publish(name);
    for (const char* name : kIndicationContextObjects)
        publish(name);
    QQmlComponent component(&engine, QUrl::fromLocalFile(sourceDir + "/tests/gui/qml/StubMainWindow.qml"));
    QObject* stub = component.create();
    if (!stub) {
        if (error)
            *error = component.errorString();
        return nullptr;
    }
    stub->setParent(&engine);
    root->setContextProperty(QStringLiteral("sdkView"), stub);
    for (const char* name : kStubProperties)
        root->setContextProperty(QString::fromLatin1(name), stub->property(name));
    return stub;
}

}  // namespace testsupport

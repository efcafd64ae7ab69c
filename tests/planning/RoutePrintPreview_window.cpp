// The print preview on a real window (xcb under Xvfb): the web engine shows the document's text
// and follows a new document.
#include <gtest/gtest.h>

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QTest>

#include <memory>

#include "common/TestSupport.h"
#include "planning/HTMLFormatter.h"

// Shows HTML documents in a real QML window and reads back the text the web engine rendered. The
// test assigns the output of page() to the window's html alias; after a successful load the QML
// handler runs JavaScript whose callback fills shownText, and the test polls that property. Load
// and script both finish asynchronously, so shownText has to be awaited after an assignment.
ECS_STARTS_THREADS;

namespace {

using korvel::ecs::gui::HTMLFormatter;
using korvel::ecs::gui::TableData;

// The preview in a window, with the page's text read back from the web engine after each load.
const char* const kPreviewWindow = R"(
import QtQuick 2.15
import QtQuick.Window 2.15
import "qrc:/common/qml/Routes"
Window {
    width: 800; height: 600
    visible: true
    property alias html: preview.html
    property string shownText: ""
    RoutePrintPreview {
        id: preview
        anchors.fill: parent
        onLoadingChanged: if (loadRequest.status === 2)
            runJavaScript("document.body.innerText", function(text) { shownText = text })
    }
}
)";

QString page(const QString& header, const QString& cell)
{
    HTMLFormatter f(HTMLFormatter::Styled);
    f.addHeader(header);
    f.addLineBreak();
    TableData table{"Route waypoints", 2, 0, {"Name", "Speed(kn)"}, {}, {{0, {cell, "12.00"}}}};
    f.addTable(table);
    return f.document();
}

TEST(RoutePrintPreviewWindow, TheWebViewShowsTheDocumentAndFollowsIt)
{
    // Takes away the warnings collected so far, so that the check at the end judges this test
    // alone.
    testsupport::takeQtWarnings();
    QQmlEngine engine;
    QQmlComponent component(&engine);
    component.setData(kPreviewWindow, QUrl("qrc:/tests/RoutePrintPreviewWindow.qml"));
    std::unique_ptr<QObject> window(component.create());
    ASSERT_TRUE(window) << component.errorString().toStdString();
    ASSERT_TRUE(testsupport::waitExposed(qobject_cast<QWindow*>(window.get()), 20000));

    // The cell holds HTML entities. innerText returns them decoded, so finding the name with real
    // angle brackets below shows that the engine parsed the markup.
    window->setProperty("html", page("ROUTE INFORMATION", "Outer &lt;Buoy&gt;"));
    QTRY_VERIFY_WITH_TIMEOUT(window->property("shownText").toString().contains("ROUTE INFORMATION"), 60000);
    const QString shown = window->property("shownText").toString();
    EXPECT_TRUE(shown.contains("Outer <Buoy>")) << shown.toStdString();
    EXPECT_TRUE(shown.contains("12.00")) << shown.toStdString();

    window->setProperty("html", page("ROUTE LIST", "Harbour"));
    QTRY_VERIFY_WITH_TIMEOUT(window->property("shownText").toString().contains("ROUTE LIST"), 60000);
    // The window goes first so that warnings from its destruction are counted too.
    window.reset();
    const QStringList warnings = testsupport::takeQtWarnings();
    EXPECT_TRUE(warnings.isEmpty()) << warnings.join("\n").toStdString();
}

}  // namespace

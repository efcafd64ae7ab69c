import QtQuick 2.15
import QtWebEngine 1.10

// The printable page as the officer will get it, drawn by the web engine in its own process, so
// that a long document never holds up the chart.
WebEngineView {
    id: view

    property string html: ""

    objectName: "preview"
    onHtmlChanged: loadHtml(html)
    Component.onCompleted: loadHtml(html)
}

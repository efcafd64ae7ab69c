import QtQuick 2.15
import QtWebEngine 1.10

// A manual's pages, drawn by the web engine in its own process.
WebEngineView {
    objectName: "helpWebView"
}

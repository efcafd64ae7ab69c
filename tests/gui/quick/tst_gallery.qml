import QtQuick 2.15
import QtTest 1.15

// The control gallery in the three palettes; with ECS_SCREENSHOT_DIR set (scripts/gallery) the
// pictures are saved there for review.
Item {
    id: page
    width: 1500
    height: 900

    Loader {
        id: gallery
        source: "file://" + SourceDir + "/tests/gui/qml/Gallery.qml"
    }

    TestCase {
        name: "Gallery"
        when: windowShown

        function test_palettes_data() {
            return [ { tag: "day", palette: 0 }, { tag: "dusk", palette: 1 }, { tag: "night", palette: 2 } ]
        }
        function test_palettes(data) {
            verify(gallery.item)
            sdkView.palette = data.palette
            waitForRendering(gallery.item)
            var image = grabImage(gallery.item)
            compare(String(image.pixel(2, 2)), String(styles.bottomWidget.colorBackground))
            if (ScreenshotDir !== "")
                image.save(ScreenshotDir + "/gallery-" + data.tag + ".png")
            sdkView.palette = -1
        }
    }
}

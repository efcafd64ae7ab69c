// The house controls: a page of 200 controls switching the display palette. Every colour is a
// binding on the palette, so the switch re-evaluates all of them at once; it should fit in a
// frame (16 ms).
#include <benchmark/benchmark.h>

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>

#include <memory>

#include "common/ControlStub.h"

namespace {

// The Repeater makes 25 cells of eight controls each, 200 in all. With index % 2, odd cells get a
// checked box and an active switch, so the page holds both states.
const char* kPage = R"(
import QtQuick 2.15
import "qrc:/common/qml/Components"
Item {
    width: 1920
    height: 1080
    Flow {
        anchors.fill: parent
        Repeater {
            model: 25
            Item {
                width: 380
                height: 60
                ButtonZintra { text: "Apply" }
                LabelZintra { x: 80; text: "COG" }
                CheckBoxZintra { x: 120; checked: index % 2 }
                SwitchZintra { x: 150; active: index % 2 }
                SpinBoxZintra { x: 190; from: 0; to: 100; value: index }
                TextEditZintra { y: 30; width: 100; text: "Route " + index }
                SmartButtonZintra { x: 110; y: 30; text: "Edit" }
                ComboBoxZintra { x: 180; y: 30; model: ["Day", "Dusk", "Night"] }
            }
        }
    }
}
)";

void BM_PaletteSwitch(benchmark::State& state)
{
    QQmlEngine engine;
    // The environment variable, when set, wins over the source path compiled in.
    QString sourceDir = qEnvironmentVariable("ECS_SOURCE_DIR");
    if (sourceDir.isEmpty())
        sourceDir = QStringLiteral(ECS_SOURCE_DIR_DEFAULT);
    QObject* stub = testsupport::installControlStub(engine, nullptr, sourceDir);
    if (!stub) {
        state.SkipWithError("the stub main window did not load");
        return;
    }
    QQmlComponent component(&engine);
    component.setData(kPage, QUrl("qrc:/bench/PaletteSwitch.qml"));
    std::unique_ptr<QObject> page(component.create());
    // create() returns null when the QML has an error, and errorString() then names the cause for
    // the skip message.
    if (!page) {
        state.SkipWithError(qPrintable(component.errorString()));
        return;
    }
    // Joins the page to the stub's item tree. The visual parent does not own it: the unique_ptr
    // does, and deletes it before the component and the engine, which are declared earlier.
    qobject_cast<QQuickItem*>(page.get())->setParentItem(qobject_cast<QQuickItem*>(stub));
    int palette = 0;
    for (auto _ : state) {
        // Runs 1, 2, 0, 1, ..., so no write repeats the one before; an unchanged value would leave
        // the bindings alone.
        palette = (palette + 1) % 3;
        stub->setProperty("palette", palette);
    }
    // A fixed number, 25 cells times 8 controls: change it together with kPage.
    state.counters["controls"] = 200;
}
BENCHMARK(BM_PaletteSwitch)->Unit(benchmark::kMillisecond);

}  // namespace

// The house controls as the officer sees and touches them, on a real (virtual) display: every
// text of the control gallery, on the panels, in a dialog and in an open drop-down, stands out
// from its face in day, dusk and night, measured on the grabbed picture; on a touch screen every
// control a finger operates is 9 mm (34 pixels at 96 dpi) across and answers a touch at its edge.
#include <gtest/gtest.h>

#include <QQmlApplicationEngine>
#include <QQmlContext>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "SceneFBO.h"
#include "common/HostFixture.h"
#include "common/QuickItems.h"
#include "common/StubWindow.h"
#include "common/TestSupport.h"

ECS_STARTS_THREADS;

namespace {

class HouseControlsSeen : public ::testing::Test
{
protected:
    void SetUp() override
    {
        sim::registerEngineQmlTypes();
        m_env.initializeCore();
        testsupport::takeQtWarnings();
        QString error;
        m_window = testsupport::stubWindow(
            *m_env.app->getEngine(), "",
            QString("Loader { objectName: \"gallery\"; source: \"file://%1/tests/gui/qml/Gallery.qml\" }")
                .arg(testsupport::sourceDir()),
            {1500, 900}, &error);
        ASSERT_TRUE(m_window) << error.toStdString();
        m_window->requestActivate();
        ASSERT_TRUE(testsupport::waitActive(m_window.get()));
        ASSERT_NE(item("galleryCombo"), nullptr);
        // The information strip has grown to its text.
        QQuickItem* info = item("galleryInfo");
        QQuickItem* infoText = testsupport::quickItems(info, "infoText").value(0);
        ASSERT_TRUE(info && infoText);
        ASSERT_TRUE(testsupport::waitFor(
            [&] { return info->height() >= infoText->implicitHeight() + infoText->y() * 2 - 0.5; }, 3000));
    }
    void TearDown() override
    {
        m_window.reset();
        EXPECT_EQ(testsupport::takeQtWarnings(), QStringList());
    }

    QObject* stub() const
    {
        return m_env.app->getEngine()->rootContext()->contextProperty("sdkView").value<QObject*>();
    }
    QQuickItem* item(const char* name) const { return testsupport::quickItems(m_window->contentItem(), name).value(0); }
    // The window drawn anew once the controls have taken the stub's change.
    QImage picture() const
    {
        QCoreApplication::processEvents();
        return m_window->grabWindow();
    }
    void click(const QPointF& at) const
    {
        QTest::mouseMove(m_window.get(), at.toPoint());
        QTest::mouseClick(m_window.get(), Qt::LeftButton, Qt::NoModifier, at.toPoint());
    }
    // The open list of the gallery's drop-down, opened by a click on the box.
    QObject* openList() const
    {
        QQuickItem* box = item("galleryCombo");
        auto* popup = box->property("popup").value<QObject*>();
        click(box->mapToScene(QPointF(box->width() / 2, box->height() / 2)));
        EXPECT_TRUE(testsupport::waitFor([popup] { return popup->property("opened").toBool(); }, 3000));
        return popup;
    }

    testsupport::HostEnv m_env;
    std::unique_ptr<QQuickWindow> m_window;
};

// The texts below `root` the officer reads: shown, enabled and at full opacity (a disabled
// control is drawn faded on purpose), with a letter or a figure (a lone sign such as the minutes'
// "'" is too thin for its pixels to reach its colour).
void collectShownTexts(QQuickItem* root, std::vector<QQuickItem*>& out)
{
    if (!root->isVisible() || !root->isEnabled() || root->opacity() < 0.99 || root->width() < 1 || root->height() < 1) {
        return;
    }
    const bool text =
        root->inherits("QQuickText") || root->inherits("QQuickTextInput") || root->inherits("QQuickTextEdit");
    const QString written = root->property("text").toString();
    if (text && std::any_of(written.begin(), written.end(), [](QChar c) { return c.isLetterOrNumber(); }))
        out.push_back(root);
    for (QQuickItem* child : root->childItems())
        collectShownTexts(child, out);
}

std::string describe(QQuickItem* text)
{
    QString owner;
    for (QQuickItem* p = text->parentItem(); p && owner.isEmpty(); p = p->parentItem())
        if (QString(p->metaObject()->className()).contains("_QMLTYPE_"))
            owner = QString(p->metaObject()->className()).section('_', 0, 0);
    return QString("\"%1\" in %2").arg(text->property("text").toString().left(30), owner).toStdString();
}

// Every text on the panels and on a dialog, and every row of an open drop-down, at least 4.5 : 1
// against its face in each palette.
TEST_F(HouseControlsSeen, EveryTextStandsOutFromItsFaceInEveryPalette)
{
    for (int palette : {0, 1, 2}) {
        SCOPED_TRACE(testing::Message() << "palette " << palette);
        stub()->setProperty("palette", palette);
        std::vector<QQuickItem*> texts;
        collectShownTexts(item("gallery"), texts);
        ASSERT_GT(texts.size(), 40u);
        QImage image = picture();
        for (QQuickItem* text : texts)
            EXPECT_GE(testsupport::textContrast(image, text), 4.5) << describe(text);
        testsupport::screenshotIfAsked(m_window.get(), qPrintable(QString("controls-seen-%1").arg(palette)));

        QObject* popup = openList();
        auto* list = popup->property("contentItem").value<QQuickItem*>();
        ASSERT_NE(list, nullptr);
        std::vector<QQuickItem*> rows;
        ASSERT_TRUE(testsupport::waitFor(
            [&] {
                rows.clear();
                collectShownTexts(list, rows);
                return rows.size() == 3u;
            },
            3000));
        image = picture();
        for (QQuickItem* row : rows)
            EXPECT_GE(testsupport::textContrast(image, row), 4.5) << describe(row) << " (open list)";
        testsupport::screenshotIfAsked(m_window.get(), qPrintable(QString("controls-seen-list-%1").arg(palette)));
        QTest::keyClick(m_window.get(), Qt::Key_Escape);
        ASSERT_TRUE(testsupport::waitFor([popup] { return !popup->property("visible").toBool(); }, 3000));
    }
}

// A chosen radio or check button is the filled one, an unchosen one an outline the face shows
// through, on the panels and on a dialog, in day, dusk and night: read on the window's pixels,
// the pointer away from them.
TEST_F(HouseControlsSeen, TheChosenRadioOrCheckButtonIsTheFilledOne)
{
    QTest::mouseMove(m_window.get(), QPoint(m_window->width() - 2, m_window->height() - 2));
    std::vector<std::pair<QQuickItem*, QQuickItem*>> marks;  // control, indicator
    std::vector<QQuickItem*> all{item("gallery")};
    for (size_t i = 0; i < all.size(); ++i) {
        for (QQuickItem* child : all[i]->childItems())
            all.push_back(child);
        if (all[i]->objectName() == "radioIndicator" || all[i]->objectName() == "checkBoxIndicator")
            marks.push_back({all[i]->parentItem(), all[i]});
    }
    const auto chosen = [](QQuickItem* control) { return control->property("checked").toBool(); };
    ASSERT_TRUE(std::any_of(marks.begin(), marks.end(), [&](const auto& m) { return chosen(m.first); }));
    ASSERT_TRUE(std::any_of(marks.begin(), marks.end(), [&](const auto& m) { return !chosen(m.first); }));
    for (int palette : {0, 1, 2}) {
        stub()->setProperty("palette", palette);
        const QImage image = picture();
        for (const auto& [control, indicator] : marks) {
            SCOPED_TRACE(testing::Message()
                         << "palette " << palette << ", " << control->property("text").toString().toStdString()
                         << (chosen(control) ? " (chosen)" : ""));
            const QRectF box = indicator->mapRectToScene(QRectF(0, 0, indicator->width(), indicator->height()));
            // The face it stands on, just left of it; its middle; its outline's left side.
            const QColor face = image.pixelColor(QPoint(int(box.left()) - 2, int(box.center().y())));
            const QColor middle = image.pixelColor(box.center().toPoint());
            const QColor outline = image.pixelColor(QPoint(int(box.left()) + 1, int(box.center().y())));
            EXPECT_GE(testsupport::contrastRatio(outline, face), 3.0)
                << "outline " << outline.name().toStdString() << " on " << face.name().toStdString();
            if (chosen(control)) {
                EXPECT_GE(testsupport::contrastRatio(middle, face), 3.0)
                    << "filled: " << middle.name().toStdString() << " on " << face.name().toStdString();
            } else {
                EXPECT_TRUE(testsupport::similarColour(middle, face))
                    << "empty: " << middle.name().toStdString() << " on " << face.name().toStdString();
            }
        }
        testsupport::screenshotIfAsked(m_window.get(), qPrintable(QString("controls-marks-%1").arg(palette)));
    }
}

// A chosen row stands out from the rows beside it in day, dusk and night: its edge (a frame, or
// its face) at least 3 : 1 against the neighbour's face, in the table and in a dialog's list.
TEST_F(HouseControlsSeen, TheChosenRowStandsOutFromItsNeighbours)
{
    QTest::mouseMove(m_window.get(), QPoint(m_window->width() - 2, m_window->height() - 2));
    const auto byTop = [](QList<QQuickItem*> rows) {
        std::sort(rows.begin(), rows.end(), [](QQuickItem* a, QQuickItem* b) {
            return a->mapToScene({0, 0}).y() < b->mapToScene({0, 0}).y();
        });
        return rows;
    };
    // The gallery's table has row 2 chosen, its dialog list row 1.
    const QList<QQuickItem*> table = byTop(testsupport::quickItems(item("gallery"), "tableRow"));
    ASSERT_GE(table.size(), 4);
    QQuickItem* dialogList = item("dialogList");
    ASSERT_NE(dialogList, nullptr);
    const struct
    {
        const char* where;
        QQuickItem* above;
        QQuickItem* chosen;
        QQuickItem* below;
    } cases[] = {{"table", table[1], table[2], table[3]},
                 {"dialog list", item("listItem0"), item("listItem1"), nullptr}};
    for (int palette : {0, 1, 2}) {
        stub()->setProperty("palette", palette);
        const QImage image = picture();
        for (const auto& c : cases) {
            ASSERT_TRUE(c.above && c.chosen);
            // As far as the view shows it.
            const QRectF chosen = testsupport::shownRect(c.chosen);
            SCOPED_TRACE(testing::Message() << "palette " << palette << ", " << c.where << " at " << chosen.x() << ","
                                            << chosen.y() << " " << chosen.width() << "x" << chosen.height());
            // Right of the texts, in the row's last few pixels across.
            const int x = int(chosen.right()) - 6;
            const QColor edge = image.pixelColor(x, int(chosen.top()) + 1);
            const QColor above = image.pixelColor(x, int(chosen.top()) - 4);
            EXPECT_GE(testsupport::contrastRatio(edge, above), 3.0)
                << edge.name().toStdString() << " under " << above.name().toStdString();
            if (c.below) {
                const QColor bottom = image.pixelColor(x, int(chosen.bottom()) - 2);
                const QColor below = image.pixelColor(x, int(chosen.bottom()) + 3);
                EXPECT_GE(testsupport::contrastRatio(bottom, below), 3.0)
                    << bottom.name().toStdString() << " over " << below.name().toStdString();
            }
        }
        // The open list of a drop-down: its current row (the first) against the one below.
        QObject* popup = openList();
        const auto rows = testsupport::dropDownRows(m_window.get(), item("galleryCombo"));
        ASSERT_GE(rows.size(), 2);
        const QImage open = picture();
        const int x = int(rows[0].rect.right()) - 6;
        const QColor bottom = open.pixelColor(x, int(rows[0].rect.bottom()) - 2);
        const QColor below = open.pixelColor(x, int(rows[0].rect.bottom()) + 3);
        EXPECT_GE(testsupport::contrastRatio(bottom, below), 3.0)
            << "palette " << palette << ", open list: " << bottom.name().toStdString() << " over "
            << below.name().toStdString();
        testsupport::screenshotIfAsked(m_window.get(), qPrintable(QString("controls-rows-%1").arg(palette)));
        QTest::keyClick(m_window.get(), Qt::Key_Escape);
        ASSERT_TRUE(testsupport::waitFor([popup] { return !popup->property("visible").toBool(); }, 3000));
    }
}

// A dialog taller than the page it belongs to (the stations of a route list in the bottom
// panel) opens whole on the screen, not centred on the page with its lower part off the screen.
TEST_F(HouseControlsSeen, ADialogTallerThanItsPageOpensWholeOnTheScreen)
{
    QString error;
    const auto window = testsupport::stubWindow(
        *m_env.app->getEngine(), "import \"qrc:/common/qml/Components/Dialogs\"",
        "Rectangle { objectName: \"lowPage\"; y: 350; width: 600; height: 150\n"
        "    ListDialog { objectName: \"stations\"; title: \"Select recipients:\"\n"
        "        listModel: { var rows = []; for (var i = 0; i < 10; ++i) rows.push(\"ECDIS \" + i); return rows } } }",
        {600, 500}, &error);
    ASSERT_TRUE(window) << error.toStdString();
    QQuickItem* dialog = testsupport::quickItems(window->contentItem(), "stations").value(0);
    ASSERT_NE(dialog, nullptr);
    QMetaObject::invokeMethod(dialog, "open");
    ASSERT_TRUE(testsupport::waitFor([&] { return dialog->isVisible() && dialog->scale() == 1.0; }, 3000));
    ASSERT_GT(dialog->height(), 150) << "taller than its page";
    const QRectF shown = dialog->mapRectToScene(QRectF(0, 0, dialog->width(), dialog->height()));
    EXPECT_TRUE(QRectF(0, 0, window->width(), window->height()).contains(shown))
        << shown.top() << ".." << shown.bottom() << " in a window " << window->height() << " high";
}

// With a touch screen set, what a finger operates is 9 mm across: buttons of every kind, the
// drop-down and the rows of its list, switches, the slider's handle, check and radio buttons,
// text and coordinate fields, the spin box's faces, table rows and the panel's own pictures.
TEST_F(HouseControlsSeen, OnATouchScreenEveryControlIsAFingersSize)
{
    stub()->setProperty("palette", 0);
    stub()->setProperty("touchScreen", true);
    QCoreApplication::processEvents();
    const double finger = 34.0;

    const char* const types[] = {"ButtonZintra",      "BarButtonZintra",  "SmartButtonZintra", "ButtonDialogZintra",
                                 "ListButtonZintra",  "TableSmartButton", "ImageButtonZintra", "TabButtonZintra",
                                 "TextEditZintra",    "ComboBoxZintra",   "LatitudeEdit",      "LongitudeEdit",
                                 "RadioButtonZintra", "CheckBoxZintra"};
    const char* const parts[] = {"switchGroove",   "sliderHandle",   "minusFace",   "plusFace",
                                 "minimizeButton", "maximizeButton", "closeButton", "tableRow"};
    int checked = 0;
    std::vector<QQuickItem*> all{item("gallery")};
    for (size_t i = 0; i < all.size(); ++i) {
        QQuickItem* at = all[i];
        for (QQuickItem* child : at->childItems())
            if (child->isVisible())
                all.push_back(child);
        const QString type = QString(at->metaObject()->className()).section("_QML", 0, 0);
        const bool control = std::find(std::begin(types), std::end(types), type) != std::end(types);
        const bool part = std::find(std::begin(parts), std::end(parts), at->objectName()) != std::end(parts);
        if (!control && !part)
            continue;
        ++checked;
        const std::string name = (control ? type : at->objectName()).toStdString();
        EXPECT_GE(at->height(), finger) << name;
        EXPECT_GE(at->width(), finger) << name;
    }
    EXPECT_GT(checked, 40);

    QObject* popup = openList();
    const auto rows = testsupport::dropDownRows(m_window.get(), item("galleryCombo"));
    ASSERT_EQ(rows.size(), 3);
    for (const auto& row : rows)
        EXPECT_GE(row.rect.height(), finger) << row.text.toStdString();
    // A touch near the lower edge of a row still chooses it.
    click(QPointF(rows[2].rect.center().x(), rows[2].rect.bottom() - 3));
    ASSERT_TRUE(testsupport::waitFor([popup] { return !popup->property("visible").toBool(); }, 3000));
    EXPECT_EQ(item("galleryCombo")->property("currentIndex").toInt(), 2);
    testsupport::screenshotIfAsked(m_window.get(), "controls-touch");
}

// A finger lands off the middle: a touch 15 pixels below a switch's centre still switches it,
// and the slider's handle taken 15 pixels below its centre still moves.
TEST_F(HouseControlsSeen, ATouchAtTheEdgeOfASwitchOrHandleCounts)
{
    stub()->setProperty("touchScreen", true);
    QCoreApplication::processEvents();
    QQuickItem* toggle = item("gallerySwitch");
    QQuickItem* groove = testsupport::quickItems(toggle, "switchGroove").value(0);
    ASSERT_NE(groove, nullptr);
    click(groove->mapToScene(QPointF(groove->width() / 2, groove->height() / 2 + 15)));
    EXPECT_EQ(toggle->property("clicks").toInt(), 1);

    QQuickItem* slider = item("gallerySlider");
    QQuickItem* handle = testsupport::quickItems(slider, "sliderHandle").value(0);
    ASSERT_NE(handle, nullptr);
    const double before = slider->property("value").toDouble();
    const QPoint from = handle->mapToScene(QPointF(handle->width() / 2, handle->height() / 2 + 15)).toPoint();
    QTest::mousePress(m_window.get(), Qt::LeftButton, Qt::NoModifier, from);
    for (int step = 1; step <= 6; ++step)
        QTest::mouseMove(m_window.get(), from + QPoint(step * 10, 0));
    QTest::mouseRelease(m_window.get(), Qt::LeftButton, Qt::NoModifier, from + QPoint(60, 0));
    EXPECT_GT(slider->property("value").toDouble(), before);
    EXPECT_EQ(slider->property("moves").toInt(), 1) << "one change, at the release";
}

}  // namespace

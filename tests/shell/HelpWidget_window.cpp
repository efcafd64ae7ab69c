// The help page on a real window (xcb under Xvfb) over a started core: one button per manual of
// a temporary help folder, a manual opened in the web view also when its path holds "#", "%"
// and spaces, back and forward through its pages, the way back to the list, an entry that
// cannot be split, and the title-bar pictures following the palette.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QQmlApplicationEngine>
#include <QQmlContext>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

#include "common/HostFixture.h"
#include "common/QuickItems.h"
#include "common/StubWindow.h"
#include "common/TestSupport.h"
#include "core/utils/SystemPaths.h"

ECS_STARTS_THREADS;

namespace {

using korvel::ecs::ScopedSystemPaths;
using korvel::ecs::SystemPaths;

// Web pages load in the engine's own process: generous limits, never a fixed wait.
constexpr int kLoadMs = 60000;

class HelpWidgetWindow : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(tmp.isValid());
        help = tmp.filePath("help");
        SystemPaths paths = SystemPaths::current();
        paths.helpDir = help;
        scopedPaths = std::make_unique<ScopedSystemPaths>(paths);
        env.initializeCore();
        testsupport::takeQtWarnings();
    }
    void TearDown() override
    {
        window.reset();
        EXPECT_EQ(testsupport::takeQtWarnings().join("\n").toStdString(), "");
    }

    static void write(const QString& path, const QByteArray& content)
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
        file.write(content);
    }
    // A manual whose pages are titled by their names: "index.html" first.
    QString manual(const QString& folder, const QByteArray& name, const QStringList& pages = {"index"})
    {
        const QString dir = help + "/" + folder;
        EXPECT_TRUE(QDir().mkpath(dir));
        write(dir + "/meta.json", R"({"name": ")" + name + R"("})");
        for (const QString& page : pages)
            write(dir + "/" + page + ".html", "<html><head><title>" + name + " " + page.toUtf8() +
                                                  "</title></head><body><p>" + page.toUtf8() + "</p></body></html>");
        return dir;
    }

    QQuickItem* load()
    {
        QString error;
        window = testsupport::stubWindow(*env.app->getEngine(), QString(),
                                         "property alias item: loader.item\n"
                                         "Loader { id: loader; anchors.fill: parent;"
                                         " source: \"qrc:/common/qml/Help/HelpWidget.qml\" }",
                                         {1000, 500}, &error);
        EXPECT_NE(window, nullptr) << error.toStdString();
        // The stub main window the widget reads its palette from.
        stub = env.app->getEngine()->rootContext()->contextProperty("sdkView").value<QObject*>();
        EXPECT_NE(stub, nullptr);
        if (stub)
            stub->setProperty("palette", 0);
        return window ? window->property("item").value<QQuickItem*>() : nullptr;
    }
    QQuickItem* child(QQuickItem* root, const QString& name) const
    {
        const QList<QQuickItem*> found = testsupport::quickItems(root, name);
        return found.isEmpty() ? nullptr : found.first();
    }
    void click(QQuickItem* item) const
    {
        ASSERT_NE(item, nullptr);
        QTest::mouseClick(window.get(), Qt::LeftButton, Qt::NoModifier, testsupport::centreOf(item));
    }
    static QString shownTitle(QQuickItem* widget)
    {
        auto* web = widget->property("webView").value<QObject*>();
        return web && !web->property("loading").toBool() ? web->property("title").toString() : QString();
    }

    QTemporaryDir tmp;
    QString help;
    std::unique_ptr<ScopedSystemPaths> scopedPaths;
    testsupport::HostEnv env;
    QObject* stub = nullptr;
    std::unique_ptr<QQuickWindow> window;
};

TEST_F(HelpWidgetWindow, AManualOpensInTheWebViewAndTheListComesBack)
{
    manual("b bridge", "Bridge", {"index", "alarms"});
    manual("A deck #2 100%", "Deck");
    manual("c radar", "Radar; ARPA");

    QQuickItem* widget = load();
    ASSERT_NE(widget, nullptr);
    QQuickItem* list = child(widget, "helpList");
    ASSERT_NE(list, nullptr);
    EXPECT_TRUE(list->isVisible());
    EXPECT_EQ(widget->property("webView").value<QObject*>(), nullptr);  // no web engine before a choice
    QTRY_VERIFY(child(widget, "helpManual_2") != nullptr);
    EXPECT_EQ(child(widget, "helpManual_0")->property("text").toString(), "Deck");
    EXPECT_EQ(child(widget, "helpManual_1")->property("text").toString(), "Bridge");
    EXPECT_EQ(child(widget, "helpManual_0")->width(), 250);
    EXPECT_EQ(child(widget, "helpManual_0")->height(), 80);
    EXPECT_EQ(child(widget, "helpManual_1")->y() - child(widget, "helpManual_0")->y(), 90);
    ASSERT_TRUE(testsupport::screenshotIfAsked(window.get(), "help-list"));

    // The entry with ";" in its name splits into three: no name, and a click opens nothing.
    EXPECT_EQ(child(widget, "helpManual_2")->property("text").toString(), "");
    click(child(widget, "helpManual_2"));
    EXPECT_TRUE(list->isVisible());
    EXPECT_EQ(widget->property("webView").value<QObject*>(), nullptr);

    // "#", "%" and spaces in the path: the very page opens.
    click(child(widget, "helpManual_0"));
    QTRY_VERIFY(!list->isVisible());
    QTRY_COMPARE_WITH_TIMEOUT(shownTitle(widget), QString("Deck index"), kLoadMs);
    auto* web = widget->property("webView").value<QObject*>();
    ASSERT_NE(web, nullptr);
    EXPECT_EQ(web->property("url").toUrl().toLocalFile(), help + "/A deck #2 100%/index.html");
    EXPECT_FALSE(child(widget, "helpBack")->isEnabled());

    // Back to the list, then the other manual and through its pages.
    click(child(widget, "helpToList"));
    QTRY_VERIFY(list->isVisible());
    EXPECT_FALSE(child(widget, "helpToList")->isEnabled());
    click(child(widget, "helpManual_1"));
    QTRY_COMPARE_WITH_TIMEOUT(shownTitle(widget), QString("Bridge index"), kLoadMs);
    web->setProperty("url", QUrl::fromLocalFile(help + "/b bridge/alarms.html"));
    QTRY_COMPARE_WITH_TIMEOUT(shownTitle(widget), QString("Bridge alarms"), kLoadMs);
    QTRY_VERIFY(child(widget, "helpBack")->isEnabled());
    click(child(widget, "helpBack"));
    QTRY_COMPARE_WITH_TIMEOUT(shownTitle(widget), QString("Bridge index"), kLoadMs);
    QTRY_VERIFY(child(widget, "helpForward")->isEnabled());
    click(child(widget, "helpForward"));
    QTRY_COMPARE_WITH_TIMEOUT(shownTitle(widget), QString("Bridge alarms"), kLoadMs);

    // Choosing the manual again starts at its first page.
    click(child(widget, "helpToList"));
    QTRY_VERIFY(list->isVisible());
    click(child(widget, "helpManual_1"));
    QTRY_COMPARE_WITH_TIMEOUT(shownTitle(widget), QString("Bridge index"), kLoadMs);
}

TEST_F(HelpWidgetWindow, TheTitleBarFollowsThePalette)
{
    QQuickItem* widget = load();
    ASSERT_NE(widget, nullptr);
    EXPECT_EQ(child(widget, "helpTitleBar")->height(), 24);
    EXPECT_EQ(child(widget, "helpTitle")->property("text").toString(), QString::fromUtf8("User’s manual"));
    EXPECT_EQ(child(widget, "helpManual_0"), nullptr);  // no help folder: no buttons
    const char* const folders[] = {"DAY", "DUSK", "NIGHT"};
    for (int palette = 0; palette < 3; ++palette) {
        stub->setProperty("palette", palette);
        const QString folder = QString("qrc:/common/images/Help/%1/").arg(folders[palette]);
        EXPECT_EQ(child(widget, "helpBack")->property("source").toUrl(), QUrl(folder + "Back.png"));
        EXPECT_EQ(child(widget, "helpForward")->property("source").toUrl(), QUrl(folder + "Forward.png"));
        EXPECT_EQ(child(widget, "helpToList")->property("source").toUrl(), QUrl(folder + "Reload.png"));
        EXPECT_EQ(child(widget, "helpBack")->property("status").toInt(), 1);  // Image.Ready
    }
}

}  // namespace

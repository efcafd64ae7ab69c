// What the officer sees of the settings files: a stored value no page would take is named in
// the window with the value in force, until the setting is set or confirmed on its page; a change
// the disk refuses to store is named too, holds meanwhile and is written once the disk allows.
#include "ConsoleWindowFixture.h"
#include "PageOpener.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "core/utils/AtomicWriter.h"
#include "settings/EcsSettings.h"
#include "settings/Settings.h"
#include "settings/VesselSettings.h"

ECS_STARTS_THREADS;

using korvel::ecs::AtomicWriter;
using korvel::ecs::settings::EcsSettings;
using korvel::ecs::settings::VesselSettings;

namespace {

class StoredSettingsWindow : public ConsoleWindowTest
{
protected:
    QString configDir()
    {
        return QString::fromStdString(env.paths.getApplicationPaths().configRoot) + "/application-ecs/current_config/";
    }
    // A configuration from the built-in defaults with these values changed, before the start.
    // The defaults with `changes`, and without `leftOut` when given.
    void prepare(const char* file, const char* defaults, const QJsonObject& changes, const char* leftOut = nullptr)
    {
        QFile source(QString::fromLatin1(defaults));
        ASSERT_TRUE(source.open(QIODevice::ReadOnly));
        QJsonObject object = QJsonDocument::fromJson(source.readAll()).object();
        for (auto it = changes.begin(); it != changes.end(); ++it)
            object.insert(it.key(), it.value());
        if (leftOut)
            object.remove(QString::fromLatin1(leftOut));
        ASSERT_TRUE(QDir().mkpath(configDir()));
        QFile target(configDir() + file);
        ASSERT_TRUE(target.open(QIODevice::WriteOnly));
        target.write(QJsonDocument(object).toJson());
    }
    QByteArray stored(const char* file)
    {
        QFile f(configDir() + file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // The standing messages as the window lists them once the officer opens the badge.
    QStringList standingMessages()
    {
        QQuickItem* list = item("permanentMessageList");
        if (!list)
            return {};
        if (!list->isVisible())
            click(item("messagesBadgeButton"));
        if (!testsupport::waitFor([list] { return list->isVisible(); }, 3000))
            return {};
        QStringList texts;
        const auto walk = [&texts](const auto& self, QQuickItem* at) -> void {
            for (QQuickItem* child : at->childItems()) {
                if (child->inherits("QQuickText") && child->isVisible())
                    texts << child->property("text").toString();
                self(self, child);
            }
        };
        walk(walk, list);
        return texts;
    }
    bool shown(const QString& part) { return !standingMessages().filter(part).isEmpty(); }
    // The standing messages wider than the list, whose ends the officer cannot read.
    QStringList cutMessages()
    {
        QStringList cut;
        const auto walk = [&cut](const auto& self, QQuickItem* at) -> void {
            for (QQuickItem* child : at->childItems()) {
                if (child->inherits("QQuickText") && child->isVisible() &&
                    child->property("contentWidth").toReal() > child->width() + 0.5)
                    cut << child->property("text").toString();
                self(self, child);
            }
        };
        if (QQuickItem* list = item("permanentMessageList"))
            walk(walk, list);
        return cut;
    }
    QString safetyDepthShown() const { return item("safetyDepthCell")->property("value").toString(); }
    // The file remembers a refusal of the key, for the next start to tell.
    bool recorded(const char* key)
    {
        const QJsonArray record = QJsonDocument::fromJson(stored("vessel.json"))
                                      .object()
                                      .value(korvel::ecs::settings::kRefusedMember)
                                      .toArray();
        for (const QJsonValue& entry : record)
            if (entry.toObject().value("path").toArray().first().toString() == key)
                return true;
        return false;
    }
    // The draught's row on its settings page, opened and scrolled into view as the officer does.
    QQuickItem* draughtRow()
    {
        QQuickItem* panel = item("basement");
        QObject* settings = testsupport::openPanelPage(window, env.app->GetGui(), panel, "Settings");
        QQuickItem* page = settings ? testsupport::openSettingsPage(window, settings, "VesselDimensions") : nullptr;
        QQuickItem* row = page ? testsupport::quickItems(page, "draught").value(0) : nullptr;
        if (!row)
            return nullptr;
        for (QQuickItem* p = row->parentItem(); p; p = p->parentItem()) {
            if (p->inherits("QQuickFlickable")) {
                const QPointF at = row->mapToItem(p->property("contentItem").value<QQuickItem*>(), QPointF(0, 0));
                p->setProperty("contentY", std::max(0.0, at.y() - p->height() / 3));
                break;
            }
        }
        testsupport::waitFrames(window);
        return row;
    }
    VesselSettings* vessel() const { return korvel::ecs::lookup::settings()->vesselSettings(); }
    EcsSettings* ecs() const { return korvel::ecs::lookup::settings()->ecsSettings(); }
};

struct HostileDraught
{
    const char* name;
    QJsonValue draught;  // undefined: the file lacks it
    const char* told;  // the standing message, whole
    int way;  // how the officer settles it
};

class RefusedDraught : public StoredSettingsWindow, public ::testing::WithParamInterface<HostileDraught>
{
protected:
    void SetUp() override
    {
        const QJsonValue draught = GetParam().draught;
        QJsonObject changes{{"VESSEL_IS_INITIALIZED", true}};
        if (!draught.isUndefined())
            changes.insert("VESSEL_DRAUGHT_CURRENT", draught);
        prepare("vessel.json", ":/Varuvo/defaults_settings/vessel.json", changes,
                draught.isUndefined() ? "VESSEL_DRAUGHT_CURRENT" : nullptr);
        if (HasFatalFailure())
            return;
        StoredSettingsWindow::SetUp();
    }
};

// The default draught (7 m) with the default clearance (23 m): a safety depth of 30 m, shown and
// used, and the officer told why (a refused draught, or none in the file), until the draught is set on its page (a tap on "+") or the one
// in force confirmed there (typed again): then the message goes, and the file forgets the refusal.
TEST_P(RefusedDraught, IsToldAndTheDefaultDraughtMakesTheSafetyDepth)
{
    ASSERT_TRUE(testsupport::waitFor([this] { return safetyDepthShown() == "30.0 m"; }, 5000))
        << safetyDepthShown().toStdString();
    const QString told = QString::fromUtf8(GetParam().told);
    EXPECT_TRUE(shown(told)) << standingMessages().join("\n").toStdString();
    EXPECT_TRUE(cutMessages().isEmpty()) << cutMessages().join("\n").toStdString();
    testsupport::screenshotIfAsked(window, (std::string("refused-draught-") + GetParam().name).c_str());
    EXPECT_TRUE(recorded("VESSEL_DRAUGHT_CURRENT"));

    struct Way
    {
        const char* name;
        std::function<void(QQuickItem* row)> act;
        const char* depth;  // the safety depth after
    };
    const Way ways[] = {
        {"set with a tap on +", [this](QQuickItem* row) { click(testsupport::quickItems(row, "plusFace").value(0)); },
         "30.1 m"},
        {"typed again as it is",
         [this](QQuickItem* row) {
             QQuickItem* field = row->property("field").value<QQuickItem*>();
             click(field);
             QTest::keyClick(window, Qt::Key_A, Qt::ControlModifier);
             QTest::keyClick(window, Qt::Key_7, Qt::NoModifier);
             QTest::keyClick(window, Qt::Key_Return);
         },
         "30.0 m"},
    };
    const Way& way = ways[GetParam().way];
    SCOPED_TRACE(way.name);
    QQuickItem* row = draughtRow();
    ASSERT_NE(row, nullptr);
    way.act(row);
    EXPECT_TRUE(testsupport::waitFor([&] { return !shown(told); }, 5000))
        << standingMessages().join("\n").toStdString();
    EXPECT_TRUE(testsupport::waitFor([&] { return safetyDepthShown() == way.depth; }, 5000))
        << safetyDepthShown().toStdString();
    EXPECT_FALSE(recorded("VESSEL_DRAUGHT_CURRENT"));
}

INSTANTIATE_TEST_SUITE_P(
    Draughts, RefusedDraught,
    ::testing::Values(HostileDraught{"comma", QStringLiteral("7,5"),
                                     "Stored settings refused (vessel.json): Current draught \"7,5\" refused: it is no "
                                     "number; 7 m in force. Each holds until it is set on its page. The file as it "
                                     "was is kept beside it; the log names it.",
                                     0},
                      HostileDraught{"negative", -30,
                                     "Stored settings refused (vessel.json): Current draught -30 m refused: it is "
                                     "outside 0 m to 999.9 m; 7 m in force. Each holds until it is set on its page. "
                                     "The file as it was is kept beside it; the log names it.",
                                     1},
                      HostileDraught{"missing", QJsonValue(QJsonValue::Undefined),
                                     "Settings missing from vessel.json: their defaults are in force until each is "
                                     "set or confirmed on its page: Current draught 7 m.",
                                     0}),
    [](const ::testing::TestParamInfo<HostileDraught>& info) { return info.param.name; });

// The palette keys with the disk full or the configuration read-only: the window takes the new
// palette, says it is not stored, and the file keeps the old one until the disk allows.
TEST_F(StoredSettingsWindow, APaletteTheDiskRefusesIsToldAndWrittenLater)
{
    window->requestActivate();
    ASSERT_TRUE(testsupport::waitActive(window));
    // The main window's palette, which every view follows.
    const auto palette = [this] { return window->property("palette").toInt(); };
    ecs()->store().retryTimer().setInterval(3600000);
    struct Case
    {
        const char* name;
        AtomicWriter::Step step;
        Qt::Key key;
        int palette;
        Qt::Key thenKey;  // 0: written by the retry timer
        int thenPalette;
    };
    const Case cases[] = {
        {"disk full", AtomicWriter::Step::Write, Qt::Key_F3, 2, Qt::Key(0), 2},
        {"read-only", AtomicWriter::Step::Open, Qt::Key_F1, 0, Qt::Key_F2, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray before = stored("ecs.json");
        ecs()->writer().setFault(AtomicWriter::failAt(c.step));
        QTest::keyClick(window, c.key, Qt::AltModifier);
        ASSERT_TRUE(testsupport::waitFor([&] { return palette() == c.palette; }, 3000)) << palette();
        const QStringList told = standingMessages().filter("Settings not stored (ecs.json): ");
        ASSERT_EQ(told.size(), 1) << standingMessages().join("\n").toStdString();
        EXPECT_TRUE(told[0].contains("Palette")) << told[0].toStdString();
        EXPECT_EQ(stored("ecs.json"), before);
        testsupport::screenshotIfAsked(window, (std::string("palette-not-stored-") + c.name).c_str());

        ecs()->writer().setFault({});
        if (c.thenKey)
            QTest::keyClick(window, c.thenKey, Qt::AltModifier);
        else
            QMetaObject::invokeMethod(&ecs()->store().retryTimer(), "timeout");
        EXPECT_TRUE(testsupport::waitFor([&] { return palette() == c.thenPalette; }, 3000));
        EXPECT_EQ(QJsonDocument::fromJson(stored("ecs.json")).object().value("SYSTEM_DISPLAY_PALETTE").toInt(),
                  c.thenPalette);
        EXPECT_FALSE(shown("Settings not stored")) << standingMessages().join("\n").toStdString();
        EXPECT_TRUE(env.logged("ecs.json written after", 2));
    }
}

}  // namespace

/*
 * Gives the shortcut tests a manager that works on real files in a temporary directory while its
 * actions are only noted down. The recording builder makes each production handler and wraps it;
 * running the wrapper appends its id to a list shared by the builder and its handlers, so a test
 * reads that list from the builder whichever manager did the running. The callback struct collects
 * what the manager reports after edits and captures. SetUp only constructs the manager: a test
 * first puts the file it wants in place, then calls load or initialize.
 */
#pragma once
// A started core with a current user, the shortcut manager over it, and a builder that records
// which action each matched input ran instead of running it.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <memory>
#include <vector>

#include "common/ViewModelFixture.h"
#include "core/utils/SystemPaths.h"
#include "settings/CommonData.h"
#include "settings/Settings.h"
#include "shell/ShortcutHandlers.h"
#include "shell/ShortcutsManager.h"

namespace shortcuts_test {

using namespace korvel::ecs::gui;

// Keeps the real handler's description, visibility and whether it acts; its action only records
// the id.
class RecordingHandler : public ShortcutHandler
{
public:
    // The base copies the real handler's numbers before m_real is initialised, so the pointer can
    // be moved afterwards. From then on the binding lives in this wrapper's base, and the wrapped
    // handler only answers for its text, visibility and hasAction.
    RecordingHandler(ShortcutHandlerPtr real, std::shared_ptr<std::vector<int>> fired)
        : ShortcutHandler(real->handler_id, {real->key, real->modifiers, real->handler_id, real->mouse_buttons}),
          m_real(std::move(real)), m_fired(std::move(fired))
    {
    }
    QString getDescription() const override { return m_real->getDescription(); }
    bool isHide() const override { return m_real->isHide(); }
    bool hasAction() const override { return m_real->hasAction(); }
    void doRequest() const override { m_fired->push_back(handler_id); }

private:
    ShortcutHandlerPtr m_real;
    std::shared_ptr<std::vector<int>> m_fired;
};

// The qualified call to ShortcutHandlersBuilder skips virtual dispatch; a plain build##Name(item)
// would call this override again without end. An action left out of the list below would keep its
// real handler and really run.
#define ECS_TEST_RECORD(Name)                                                                                          \
    ShortcutHandlerPtr build##Name(const ShortcutsConfigItem& item) const override                                     \
    {                                                                                                                  \
        return std::make_shared<RecordingHandler>(ShortcutHandlersBuilder::build##Name(item), fired);                  \
    }

class RecordingBuilder : public ShortcutHandlersBuilder
{
public:
    std::shared_ptr<std::vector<int>> fired = std::make_shared<std::vector<int>>();

    ECS_TEST_RECORD(OpenHelpHandler)
    ECS_TEST_RECORD(OpenSettingsHandler)
    ECS_TEST_RECORD(AdminPrivelegesHandler)
    ECS_TEST_RECORD(ActivateMobHandler)
    ECS_TEST_RECORD(AheadHandler)
    ECS_TEST_RECORD(StandardDisplayHandler)
    ECS_TEST_RECORD(AckAlertHandler)
    ECS_TEST_RECORD(AddEventMarkHandler)
    ECS_TEST_RECORD(DayPaletteHandler)
    ECS_TEST_RECORD(DuskPaletteHandler)
    ECS_TEST_RECORD(NightPaletteHandler)
    ECS_TEST_RECORD(ArpaOverlayHandler)
    ECS_TEST_RECORD(ZoomInHandler)
    ECS_TEST_RECORD(ZoomOutHandler)
    ECS_TEST_RECORD(OpenMainMenuHandler)
    ECS_TEST_RECORD(SwitchChartOrientationHandler)
    ECS_TEST_RECORD(ArpaGainInHandler)
    ECS_TEST_RECORD(ArpaGainOutHandler)
    ECS_TEST_RECORD(ArpaClutterInHandler)
    ECS_TEST_RECORD(ArpaClutterOutHandler)
    ECS_TEST_RECORD(ArpaSeaInHandler)
    ECS_TEST_RECORD(ArpaSeaOutHandler)
    ECS_TEST_RECORD(RangeRingsHandler)
    ECS_TEST_RECORD(OpenTargetTableHandler)
    ECS_TEST_RECORD(EnableArpaHandler)
    ECS_TEST_RECORD(ArpaRangeUpHandler)
    ECS_TEST_RECORD(ArpaRangeDownHandler)
    ECS_TEST_RECORD(ResetUiConfigHandler)
    ECS_TEST_RECORD(FixScaleHandler)
    ECS_TEST_RECORD(ResetAppConfigHandler)
    ECS_TEST_RECORD(ServiceHandler)
    ECS_TEST_RECORD(OpenRoutesHandler)
    ECS_TEST_RECORD(SilenceAlertsHandler)
};

#undef ECS_TEST_RECORD

// Records what the manager reports to the settings page.
struct RecordingCallback : IShortcutsManagerCallback
{
    // Row numbers in the order reported, repeats included: {0, 0, 3} is three reports.
    std::vector<unsigned long> changed;
    std::vector<std::pair<int, unsigned>> captured;
    std::vector<int> mouseCaptured;
    void onShortcutChanged(unsigned long index) override { changed.push_back(index); }
    void onCapture(int key, unsigned modifiers) override { captured.emplace_back(key, modifiers); }
    void onMouseCapture(int buttons) override { mouseCaptured.push_back(buttons); }
};

struct ShortcutsFixture : viewmodels_test::EcsSettingsTest
{
    // Members are destroyed from the last up, so the manager goes first, then the path override,
    // and the directory it names last.
    QTemporaryDir system;
    std::unique_ptr<korvel::ecs::ScopedSystemPaths> paths;
    std::shared_ptr<RecordingBuilder> builder = std::make_shared<RecordingBuilder>();
    std::unique_ptr<ShortcutsManager> manager;
    QString userDir;
    QString userFile;

    void SetUp() override
    {
        EcsSettingsTest::SetUp();
        paths = std::make_unique<korvel::ecs::ScopedSystemPaths>(korvel::ecs::SystemPaths::under(system.path()));
        QDir().mkpath(korvel::ecs::SystemPaths::current().mediaRoot);
        auto* settings = env.app->GetSettings();
        ASSERT_TRUE(QDir().mkpath(settings->directories().usersDir + "officer"));
        settings->commonData()->setCommonData(korvel::ecs::settings::CommonData::CURRENT_USER, "officer");
        userDir = settings->getCurrentUserDir();
        ASSERT_FALSE(userDir.isEmpty());
        // The name is appended without a separator, so the user directory has to end with one.
        userFile = userDir + "shortcuts.json";
        manager = std::make_unique<ShortcutsManager>(nullptr, "shortcuts.json", builder);
        env.logger->clear();
    }

    static void writeFile(const QString& path, const QByteArray& content)
    {
        // The file is closed when the function returns, so a later read sees the content.
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(content);
    }
    static QByteArray readFile(const QString& path)
    {
        // An empty result stands both for a file that cannot be opened and for an empty one.
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    // The visible row of an action, -1 when it has none.
    long rowOf(const QString& description) const
    {
        for (unsigned long i = 0; i < manager->getCountHandlers(); ++i) {
            if (manager->getDescription(i) == description)
                return static_cast<long>(i);
        }
        return -1;
    }
    // Searches hidden handlers too, which rowOf cannot find, and returns the first when an id
    // occurs twice. The manager keeps ownership of the handler.
    const ShortcutHandler* handler(int id) const
    {
        for (const auto& h : manager->handlers()) {
            if (h->handler_id == id)
                return h.get();
        }
        return nullptr;
    }
};

}  // namespace shortcuts_test

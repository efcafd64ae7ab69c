// Runs the Qt Quick Test cases of the house controls. Each test file gets its own engine with the
// main window's surroundings; any QML warning of any engine fails the run.
#include <QtQuickTest>

#include <QDir>
#include <QQmlContext>
#include <QQmlEngine>
#include <QStringList>

#include <cstdio>
#include <memory>

#include "SceneFBO.h"
#include "common/AddressChecker.h"
#include "common/ControlStub.h"
#include "common/HostFixture.h"
#include "common/ThreadChecker.h"
#include "core/App.h"
#include "settings/EcsSettings.h"
#include "settings/Settings.h"
#include "shell/VirtualKeyboardModel.h"

namespace {

QStringList g_warnings;

QString sourceDir()
{
    const QString dir = qEnvironmentVariable("ECS_SOURCE_DIR");
    return dir.isEmpty() ? QStringLiteral(ECS_SOURCE_DIR_DEFAULT) : dir;
}

class Setup : public QObject
{
    Q_OBJECT
public slots:
    void qmlEngineAvailable(QQmlEngine* engine)
    {
        if (!m_env) {
            sim::registerEngineQmlTypes();
            m_env = std::make_unique<testsupport::HostEnv>();
            m_env->initializeCore();
            // The on-screen keyboard is switched on, so that text entries can ask for it.
            auto* keyboard = qobject_cast<korvel::ecs::gui::VirtualKeyboardModel*>(
                m_env->app->getEngine()->rootContext()->contextProperty("KeyboardModel").value<QObject*>());
            if (keyboard)
                keyboard->initialize();
            m_env->app->GetSettings()->ecsSettings()->setSetting(korvel::ecs::settings::EcsSettings::SYSTEM_VIRTUALKBD,
                                                                 true, false);
        }
        connect(engine, &QQmlEngine::warnings, engine, [](const QList<QQmlError>& warnings) {
            for (const QQmlError& w : warnings)
                g_warnings << w.toString();
        });
        // Where the gallery and the tables save their pictures (scripts/gallery), and the tree.
        engine->rootContext()->setContextProperty("ScreenshotDir", qEnvironmentVariable("ECS_SCREENSHOT_DIR"));
        engine->rootContext()->setContextProperty("SourceDir", sourceDir());
        QString error;
        if (!testsupport::installControlStub(*engine, m_env->app->getEngine()->rootContext(), sourceDir(), &error))
            g_warnings << "stub main window: " + error;
    }
    void cleanupTestCase() { m_env.reset(); }

private:
    std::unique_ptr<testsupport::HostEnv> m_env;
};

}  // namespace

int main(int argc, char** argv)
{
    // The tests read local dates; they run in one known zone.
    qputenv("TZ", qgetenv("ECS_TEST_TZ").isEmpty() ? QByteArray("Europe/Berlin") : qgetenv("ECS_TEST_TZ"));
    testsupport::prepareForThreadChecker(argv);
    testsupport::prepareForAddressChecker(argv);
    Setup setup;
    int result = quick_test_main_with_setup(argc, argv, "house_controls", QUICK_TEST_SOURCE_DIR, &setup);
    if (!g_warnings.isEmpty()) {
        std::fprintf(stderr, "QML warnings:\n%s\n", qPrintable(g_warnings.join('\n')));
        result = result == 0 ? 1 : result;
    }
    return result;
}

#include "main.moc"
